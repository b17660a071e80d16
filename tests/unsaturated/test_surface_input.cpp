// The input of adaptive time stepping, ponding, seepage faces, soil
// evaporation and root-zone uptake: bad input stops the run naming the
// package, the item and the line or cell; period arrays are reused on a
// negative flag; output times of the soil-water packages match exactly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unsaturated/ref_model.hpp"

using namespace reftest;

namespace {

// A column of two soil cells of 1 m over a water table, with soil
// evaporation and root uptake in every period.
ColumnModel small_column() {
    ColumnModel m;
    m.NUMLAY = 2;
    m.BCFTYP = 3;
    m.ibound = [](int, int K) { return K == 2 ? -1 : 1; };
    m.start = [](int, int) { return 0.9; };
    m.ref = ref_file("0\n1 50\n2 0 0\n-0.01 -100.0\n", "1\n2.0 2.0\n0.1 0.35\n", 2);
    m.periods = {StressPeriod{1.0, 2, 1.0, false, 0.0}, StressPeriod{1.0, 2, 1.0, false, 0.0}};
    m.extra_entries = "SEV 36 m.sev\nRZE 37 m.rze\n";
    const std::string sev_period = "1 1 1 1\nCONSTANT 0.001\n-100.0\nCONSTANT 1.0\nCONSTANT 1\n";
    const std::string rze_period =
        "1 1 1 1 1 1\nCONSTANT 0.001\nCONSTANT 1.0\nCONSTANT 0.2\nCONSTANT 1.0\nCONSTANT -10.0\nCONSTANT 1\n";
    m.extra_files = {{"m.sev", "0\n" + sev_period + "-1 -1 -1 -1\n"}, {"m.rze", "0\n" + rze_period + rze_period}};
    return m;
}

std::string& file(ColumnModel& m, const std::string& name) {
    for (auto& [n, text] : m.extra_files)
        if (n == name) return text;
    m.extra_files.push_back({name, ""});
    return m.extra_files.back().second;
}

}  // namespace

TEST(SurfaceInput, BadInputStopsNamingTheItem) {
    struct Case {
        const char* what;
        std::function<void(ColumnModel&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"evaporation without the Richards-equation package", [](ColumnModel& m) { m.with_ref = false; },
         "THE SOIL-EVAPORATION PACKAGE (SEV, UNIT 36) NEEDS THE RICHARDS-EQUATION PACKAGE (REF) IN THE NAME FILE"},
        {"ponding without the Richards-equation package",
         [](ColumnModel& m) {
             m.with_ref = false;
             m.extra_entries = "PND 32 m.pnd\n";
             file(m, "m.pnd") = "0\nCONSTANT 0.0\n";
         },
         "THE PONDING PACKAGE (PND, UNIT 32) NEEDS THE RICHARDS-EQUATION PACKAGE (REF)"},
        {"evaporating layer below the grid",
         [](ColumnModel& m) { file(m, "m.sev") = "0\n1 1 1 1\nCONSTANT 0.001\n-100.0\nCONSTANT 1.0\nCONSTANT 3\n"; },
         "SEL = 3 AT (ROW,COL) (1,1): THE EVAPORATING LAYER LIES BETWEEN 1 AND NUMLAY = 2 IN THE SEV FILE ON UNIT 36"},
        {"root zone from layer 0",
         [](ColumnModel& m) {
             file(m, "m.rze") =
                 "0\n1 1 1 1 1 1\nCONSTANT 0.001\nCONSTANT 1.0\nCONSTANT 0.2\nCONSTANT 1.0\n"
                 "CONSTANT -10.0\nCONSTANT 0\n";
         },
         "RZL = 0 AT (ROW,COL) (1,1): THE TOP LAYER OF THE ROOT ZONE LIES BETWEEN 1 AND NUMLAY = 2"},
        {"output cell outside the grid", [](ColumnModel& m) { file(m, "m.sev") = "40\n0 1\n2 1\n"; },
         "OUTPUT CELL 1 (COLUMN 2, ROW 1) LIES OUTSIDE THE GRID OF 1 COLUMNS AND 1 ROWS IN THE SEV FILE ON UNIT 36"},
        {"reuse before anything was read", [](ColumnModel& m) { file(m, "m.sev") = "0\n1 -1 1 1\nCONSTANT 0.001\n"; },
         "THE REUSE FLAG OF HA IS -1, BUT NO STRESS PERIOD BEFORE HAS READ HA IN THE SEV FILE ON UNIT 36"},
        {"missing reuse flag", [](ColumnModel& m) { file(m, "m.rze") = "0\n1 1 1 1 1\n"; },
         "ITEM REUSE FLAG OF RZL IS MISSING FROM THE LINE \"1 1 1 1 1\" OF THE RZE FILE ON UNIT 37"},
        {"no smallest step length",
         [](ColumnModel& m) {
             m.extra_entries += "ATS 30 m.ats\n";
             file(m, "m.ats") = "0 10\n1.0 0.0 1.5 2.0\n";
         },
         ": THE SMALLEST STEP LENGTH MUST BE POSITIVE IN THE ATS FILE ON UNIT 30"},
        {"a divisor that does not shorten",
         [](ColumnModel& m) {
             m.extra_entries += "ATS 30 m.ats\n";
             file(m, "m.ats") = "0 10\n1.0 0.1 1.5 1.0\n";
         },
         ": THE DIVISOR THAT SHORTENS A STEP MUST BE GREATER THAN 1 IN THE ATS FILE ON UNIT 30"},
        {"a step-length file without a table",
         [](ColumnModel& m) {
             m.extra_entries += "ATS 30 m.ats\n";
             file(m, "m.ats") = "31 0\n1.0 0.1 1.5 2.0\n";
         },
         "NSTPLIM = 0: THE STEP-LENGTH TABLE OF THE FILE ON UNIT 31 NEEDS ROOM FOR AT LEAST ONE STEP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColumnModel m = small_column();
        c.change(m);
        ModelRun r(m);
        ASSERT_TRUE(r.stopped());
        EXPECT_NE(r.stop_message().find(c.message), std::string::npos) << r.stop_message();
        EXPECT_NE(r.listing().find(c.message), std::string::npos);
    }
}

// A negative flag keeps the previous period's array with a notice; output
// times of soil evaporation match the total time or the step exactly.
TEST(SurfaceInput, PeriodArraysAreReusedAndOutputTimesMatchExactly) {
    ColumnModel m = small_column();
    // Steps end at 0.5 and 1.0 in period 1, 1.5 and 2.0 in period 2. Output
    // is asked for at 1.5 in period 1 (the wrong period), at step 2 of period
    // 1, at 1.7 (no step ends there), at step 2 of period 2.9 (period 2) and
    // at 1.5001 in period 2 (not exactly the end of its step 1).
    std::string& sev = file(m, "m.sev");
    sev = "41\n5 0\n1 1.5\n1 -2\n2 1.7\n2.9 -2\n2 1.5001" + sev.substr(1);
    ModelRun r(m);
    ASSERT_FALSE(r.stopped()) << r.stop_message();
    const std::string list = r.listing();
    for (const char* name : {"PEV", "HA", "SRES", "SEL"})
        EXPECT_NE(list.find(std::string("\n \n REUSING ") + name + " FROM LAST STRESS PERIOD\n"), std::string::npos)
            << name;
    EXPECT_EQ(list.find("REUSING PET"), std::string::npos);
    // Still evaporating in period 2, at most at the kept potential rate.
    EXPECT_GT(r.rates("SOIL EVAPORATION").second, 0.0f);
    EXPECT_LE(r.rates("SOIL EVAPORATION").second, 0.001f);

    std::vector<std::string> headers;
    for (const std::string& line : r.box.lines("m.SEO"))
        if (line.rfind("SOIL EVAPORATION", 0) == 0) headers.push_back(line.substr(16, 24));
    EXPECT_EQ(headers, (std::vector<std::string>{"   PERIOD   1   STEP   2", "   PERIOD   2   STEP   2"}));
}
