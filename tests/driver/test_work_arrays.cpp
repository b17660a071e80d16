// Work arrays of a simulation: allocated at the counted lengths, reported by
// the usage lines, reused by every pass, and refused when they outgrow what
// was allocated or what a 32-bit location can address.
#include "driver/driver_fixture.hpp"

using namespace vtest;

namespace {

// One usage line: a blank, the used count in 10 columns, the text, the
// allocated length in 10 columns.
std::string usage(const char* array, long long used, long long length) {
    char line[96];
    std::snprintf(line, sizeof line, " %10lld  ELEMENTS OF %s ARRAY USED OUT OF %10lld\n", used, array, length);
    return line;
}

class WorkArrays : public DriverTest {
protected:
    // Sensitivities kept in memory (IUHEAD 0) or in scratch files, with the
    // process's own reservations in X, Z and IX.
    void with_sensitivities(int iuhead, int mxsen) {
        model.units[slot::SEN] = 33;
        svc.on("SEN1BAS6DF", [](vld::Simulation& s) { s.SENFLG = 1; });
        svc.on("GLO1BAS6AL", [](vld::Simulation& s) { s.PROCMODE = -2; });
        svc.on("SEN1BAS6AL", [iuhead, mxsen](vld::Simulation& s) {
            s.drv.IUHEAD = iuhead;
            s.drv.MXSEN = mxsen;
            s.drv.HSENS = s.Z.reserve(s.NUMCELL);
            s.X.reserve(50);
            s.IX.reserve(7);
        });
        svc.on("SEN1BAS6RP", [](vld::Simulation& s) { s.drv.NPE = 0; });
    }
};

}  // namespace

TEST_F(WorkArrays, UsageLinesReportTheCountedLengths) {
    model.numcol = 200;  // a 10 x 10 x 2 grid has as many cells
    with_sensitivities(0, 3);
    EXPECT_EQ(simulate(), 0);
    const std::string lst = listing();
    std::string expected = "\n";
    for (const std::string& line : {usage("GX", 400, 400), usage("GZ", 200, 200), usage("IG", 200, 200),
                                    std::string("\n"), usage("X", 50, 50), usage("Z", 200, 200), usage("IX", 7, 7),
                                    usage("XHS", 600, 600), std::string("\n"), usage("RX", 0, 1), usage("IR", 0, 1)})
        expected += line;
    EXPECT_NE(lst.find(expected), std::string::npos) << lst;
    EXPECT_EQ(sim->GX.length(), 400);
    EXPECT_EQ(sim->XHS.length(), 600);
}

TEST_F(WorkArrays, SensitivitiesInScratchFilesNeedNoXhs) {
    model.numcol = 200;
    with_sensitivities(50, 3);
    EXPECT_EQ(simulate(), 0);
    EXPECT_NE(listing().find(usage("XHS", 0, 1)), std::string::npos);
    EXPECT_EQ(sim->XHS.length(), 1);
}

TEST_F(WorkArrays, SimulationWithoutProcessesHasOneElementTablesAndNamesForTwo) {
    EXPECT_EQ(simulate(), 0);
    EXPECT_EQ(sim->Z.length(), 1);
    EXPECT_EQ(sim->XHS.length(), 1);
    EXPECT_EQ(sim->drv.NIPRNAM.length(), 1);
    EXPECT_EQ(sim->drv.EQNAM.length(), 1);
    EXPECT_EQ(sim->drv.NAMES.length(), 2);
    EXPECT_EQ(sim->drv.OBSNAM.length(), 1);
}

TEST_F(WorkArrays, NameTablesAreSizedByTheObservationAndPriorCounts) {
    with_estimation(1);
    svc.on("PES1BAS6AL", [](vld::Simulation& s) {
        s.drv.MPR = 3;
        s.drv.IPR = 2;
    });
    simulate();
    EXPECT_EQ(sim->drv.EQNAM.length(), 3);
    EXPECT_EQ(sim->drv.NIPRNAM.length(), 2);
    EXPECT_EQ(sim->drv.NAMES.length(), 2 + 2 + 3);
    EXPECT_EQ(sim->drv.OBSNAM.length(), 2);
}

TEST_F(WorkArrays, ListArraysAreAllocatedOnceAndEveryPassReusesTheirLayout) {
    with_estimation(2);
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;
    std::vector<std::int32_t> locations;
    svc.on("UNZ1PND1AL", [&](vld::Simulation& s) {
        locations.push_back(s.RX.reserve(7));
        s.IR.reserve(3);
    });
    const float* first_rx = nullptr;
    svc.on("UNZ1PND1RP", [&](vld::Simulation& s) {
        if (first_rx == nullptr) first_rx = s.RX.ptr(1);
        EXPECT_EQ(s.RX.ptr(1), first_rx);  // nothing moved
    });
    simulate();
    EXPECT_EQ(locations, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(occurrences(listing(), std::string("\n").append(usage("RX", 7, 7)).append(usage("IR", 3, 3))), 2);
}

TEST_F(WorkArrays, LaterPassNeedingMoreListSpaceStopsWithTheShortageInTheErrorFile) {
    with_estimation(2);
    model.units[slot::REF] = 41;
    model.units[slot::PND] = 42;
    svc.on("UNZ1PND1AL", [](vld::Simulation& s) { s.RX.reserve(s.drv.IPASS == 1 ? 7 : 9); });
    EXPECT_EQ(simulate(), 1);
    EXPECT_NE(
        listing().find(usage("RX", 9, 7) + usage("IR", 0, 1) + "\n 1 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n"),
        std::string::npos);
    EXPECT_NE(box.read("vldnerr.p00").find(" 1 ARRAY(S) NEED(S) TO BE DIMENSIONED LARGER\n"), std::string::npos);
    EXPECT_EQ(svc.count("UNZ1PND1RP"), 1);  // the second pass stopped before reading
}

TEST_F(WorkArrays, SensitivityArraysBeyondA32BitLocationAreRefusedWithAMessage) {
    model.numcol = 100000;
    with_sensitivities(0, 30000);
    EXPECT_EQ(simulate(), 1);
    EXPECT_NE(stop_message.find("NEED 3000000000 ELEMENTS OF XHS"), std::string::npos) << stop_message;
    EXPECT_FALSE(sim->XHS.allocated());
}
