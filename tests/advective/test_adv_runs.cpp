// A run of the executable with advective-transport observations: the
// draining aquifer of the observed_drainage example with a steady first
// period (whose heads are level, so the particles stagnate and their points
// are projected), the path records on the output unit and the residual
// table: the whole chain from the name file to the graph files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sandbox.hpp"

TEST(AdvectiveRuns, ParticlesInTheDrainingAquiferEndToEnd) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/observed_drainage", box.dir(),
                          std::filesystem::copy_options::recursive);
    // First period steady, one step.
    std::string dis = box.read("drain.dis");
    dis.replace(dis.find("10.0 10 1.2 TR"), 14, "1000.0 1 1.0 SS");
    box.write("drain.dis", dis);
    box.write("drain.nam",
              "LIST         10  drain.lst\n"
              "BAS6          1  drain.bas\n"
              "DIS           2  drain.dis\n"
              "BCF6         11  drain.bcf\n"
              "OC           22  drain.oc\n"
              "GMG          19  drain.gmg\n"
              "DATA(BINARY) 50  drain.hds  REPLACE\n"
              "DATA(BINARY) 51  drain.cbc  REPLACE\n"
              "OBS          30  drain.obs\n"
              "ADV2         33  drain.adv\n"
              "DATA         60  drain.pth  REPLACE\n");
    box.write("drain.adv",
              "# two particles released in layer 1, observed after 100 and 500 days\n"
              "2 3 60 1 1 0.0 0.0\n"
              "CONSTANT 0.25\n"
              "CONSTANT 0.25\n"
              "2 1 5 3 0.0 0.0 0.0\n"
              "A1 1 5 4 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 100.0 1\n"
              "A2 1 5 6 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 500.0 1\n"
              "1 2 5 20 0.0 0.0 0.0\n"
              "B1 1 5 18 0.0 0.0 0.0 10.0 1 10.0 1 1.0 1 500.0 2\n"
              "0\n");
    const vtest::RunResult r = box.run({"drain.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << box.read("drain.lst");
    const std::string lst = box.read("drain.lst");
    EXPECT_NE(lst.find("ENTERING PARTICLE TRACKING ROUTINE (OBS1ADV2P)"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" ADVECTIVE-TRANSPORT OBSERVATIONS \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find(" STATISTICS FOR ADVECTIVE-TRANSPORT RESIDUALS :"), std::string::npos) << lst;
    const std::string pth = box.read("drain.pth");
    EXPECT_NE(pth.find("A1          "), std::string::npos) << pth;
    EXPECT_NE(pth.find("B1          "), std::string::npos) << pth;
    EXPECT_EQ(box.lines("drainobs._os").size(), 9u);
}
