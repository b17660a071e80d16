// Bad layer-property input with the Richards-equation package: each stop
// names the file, the item and the cell in the listing, and the run exits
// with status 1 as it does without soil cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "unsaturated/ref_model.hpp"

using namespace reftest;

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(LpfRefInput, BadInputStops) {
    struct Case {
        const char* name;
        ColumnModel::Flow flow;
        std::function<void(vtest::Sandbox&)> spoil;  // applied to the written files
        std::string message;                         // in the listing
    };
    const Case cases[] = {
        {"parameters that leave cells uncovered", ColumnModel::Flow::LpfParameters,
         [](vtest::Sandbox& box) {
             // Without the parameter of the even columns.
             std::string lpf = replaced(box.read("m.lpf"), "51 -888.0 3\n", "51 -888.0 2\n");
             const std::size_t from = lpf.find("HK_EVEN"), to = lpf.find("VK_");
             lpf.erase(from, to - from);
             box.write("m.lpf", lpf);
         },
         "ROW:     1, COLUMN:     2 IN LAYER   1 NOT DEFINED FOR PARAMETER TYPE HK  \n\n PARAMETER DEFINITIONS "
         "INCOMPLETE -- STOP EXECUTION (UPARARRCK)\n"},
        {"anisotropy parameters only, and a layer that gives vertical conductivity", ColumnModel::Flow::LpfParameters,
         [](vtest::Sandbox& box) {
             // Layer 1 gives VKA as an anisotropy ratio, defined by a VANI
             // parameter; the other layers give vertical conductivity, which
             // no VK parameter defines.
             std::string lpf =
                 replaced(box.read("m.lpf"), "1.0 1.0 1.0 1.0 \n0 0 0 0 \n", "1.0 1.0 1.0 1.0 \n1 0 0 0 \n");
             lpf = replaced(lpf, "VK_3 VK 2 4\n1 HALF ALL\n2 HALF ALL\n3 HALF ALL\n4 HALF ALL\n",
                            "ANI VANI 1.0 1\n1 NONE ALL\n");
             box.write("m.lpf", lpf);
         },
         "ROW:     1, COLUMN:     1 IN LAYER   2 NOT DEFINED FOR PARAMETER TYPE VK  \n"},
        {"a negative conductivity of a soil cell", ColumnModel::Flow::Lpf,
         [](vtest::Sandbox& box) {
             box.write("m.lpf", replaced(box.read("m.lpf"), "CONSTANT 1\nCONSTANT 1\n", "CONSTANT -1\nCONSTANT 1\n"));
         },
         "NEGATIVE HYD. COND. ALONG ROWS AT (LAYER,ROW,COL) (1,1,1): -1.0000 SET BY THE LPF FILE \"m.lpf\" ON UNIT 11"},
        {"a soil cell whose bottom lies above its top", ColumnModel::Flow::Lpf,
         [](vtest::Sandbox& box) { box.write("m.dis", replaced(box.read("m.dis"), "CONSTANT 2\n", "CONSTANT 3.5\n")); },
         "\n Negative cell thickness at (layer,row,col)   2,    1,    1\n Top elevation, bottom elevation:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnModel m;
        m.NUMLAY = 4;
        m.NUMCOL = 2;
        m.TOP = 4.0;
        m.BCFTYP = 3;
        m.flow = c.flow;
        m.ibound = [](int, int K) { return K == 4 ? -1 : 1; };
        m.start = [](int, int) { return 0.5; };
        m.periods = {StressPeriod{1.0, 1, 1.0, true, 0.0}};
        m.ref = ref_file("0\n1 10\n2 0 0\n-0.01 -100.0\n", "1\n1.0 2.0\n0.0 0.4\n", 4);
        vtest::Sandbox box;
        m.write(box);
        c.spoil(box);
        const vtest::RunResult run = box.run({"m.nam"});
        EXPECT_EQ(run.status, 1);
        const std::string list = box.read("m.lst");
        EXPECT_NE(list.find(c.message), std::string::npos) << list.substr(list.size() > 1500 ? list.size() - 1500 : 0);
    }
}
