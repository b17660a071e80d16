// The shipped examples. Each runs twice: in-process through the global
// phases and the phase routines of the basic package and of block-centred
// flow in the order the simulation driver calls them, with the equations
// solved directly in the test (so the heads depend on the packages alone),
// and as a user runs it, the executable on the example's name file with the
// example's solver. The inputs must read cleanly, every budget must close
// and the heads must be those the examples describe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow/flow_model.hpp"
#include "global/glo1bas6.hpp"
#include "support/byte_reader.hpp"

using namespace vld;

namespace {

class ExampleRun {
public:
    explicit ExampleRun(const std::string& folder, const std::string& name_file) : sim_(run_) {
        std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/" + folder, box.dir(),
                              std::filesystem::copy_options::recursive);
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(box.dir());
        run_.io.set_console(std::tmpfile(), nullptr);
        run_.NAMEFILE = name_file;
        EXPECT_TRUE(run_.io.open(run_.IUNAMF, name_file, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
    }
    ~ExampleRun() {
        run_.io.close_all();
        std::filesystem::current_path(old_dir_);
    }

    Simulation& sim() { return sim_; }

    // The phases of one simulation, as the driver sequences them.
    void simulate() {
        Simulation& s = sim_;
        GLO1BAS6DF(s);
        GLO1BAS6AL(s);
        s.GX.allocate(s.GX.used());
        s.GZ.allocate(s.GZ.used());
        s.IG.allocate(s.IG.used());
        GLO1BAS6RP(s);
        GWF1BAS6ALP(s);
        GWF1BCF6ALP(s);
        s.RX.allocate(s.RX.used());
        s.IR.allocate(s.IR.used());
        GWF1BAS6RPP(s);
        GWF1BCF6RPP(s);
        for (s.PERNUM = 1; s.PERNUM <= s.NPER; ++s.PERNUM) {
            GWF1BAS6ST(s);
            for (s.STEPNUM = 1; s.STEPNUM <= s.NTSTEP[s.PERNUM]; ++s.STEPNUM) {
                GWF1BAS6AD(s);
                GWF1BCF6AD(s);
                s.CONVFLG = 0;
                s.SOLVEFLG = 1;
                for (s.ITERNUM = 1; s.ITERNUM <= 100 && s.CONVFLG == 0; ++s.ITERNUM) {
                    GWF1BAS6FM(s);
                    GWF1BCF6FM(s);
                    if (ftest::solve_direct(s) < 1e-4 && s.ITERNUM > 1) s.CONVFLG = 1;
                }
                ASSERT_EQ(s.CONVFLG, 1) << "period " << s.PERNUM << " step " << s.STEPNUM;
                GWF1BAS6OC(s);
                s.NBUDTERM = 1;
                SGWF1BCF6S(s);
                SGWF1BCF6F(s);
                for (int d = 1; d <= 3; ++d) SGWF1BCF6B(s, d);
                GWF1BAS6OT(s);
            }
        }
        s.io.flush_all();
    }

    std::string listing(const std::string& name) { return box.read(name); }

    vtest::Sandbox box;

private:
    Run run_;
    Simulation sim_;
    std::filesystem::path old_dir_;
};

// Every budget table of the listing closes to the last printed digit.
void expect_budgets_close(const std::string& list, int tables) {
    int found = 0;
    std::size_t at = 0;
    const std::string key = " PERCENT DISCREPANCY =";
    while ((at = list.find("\n" + key, at)) != std::string::npos) {
        const std::size_t end = list.find('\n', at + 1);
        const std::string line = list.substr(at + 1, end - at - 1);
        const double volumes = std::stod(line.substr(key.size(), 15));
        const double rates = std::stod(line.substr(line.rfind('=') + 1));
        EXPECT_LE(std::fabs(volumes), 0.005) << line;
        EXPECT_LE(std::fabs(rates), 0.005) << line;
        ++found;
        at = end;
    }
    EXPECT_EQ(found, tables);
}

// Binary head records: (step, period, layer) and the values of each.
struct HeadRecord {
    int step, period, layer;
    std::vector<float> h;
};
std::vector<HeadRecord> read_heads(const std::string& path) {
    vtest::ByteReader r = vtest::ByteReader::from_file(path);
    std::vector<HeadRecord> out;
    while (!r.at_end()) {
        HeadRecord rec;
        rec.step = r.i32();
        rec.period = r.i32();
        r.f32();
        r.f32();
        EXPECT_EQ(r.text(16), "            HEAD");
        const int nc = r.i32(), nr = r.i32();
        rec.layer = r.i32();
        for (int i = 0; i < nc * nr; ++i) rec.h.push_back(r.f32());
        out.push_back(rec);
    }
    return out;
}

// The executable on the example's name file in a scratch copy of its folder.
vtest::RunResult run_example(vtest::Sandbox& box, const std::string& folder, const std::string& name_file) {
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/" + folder, box.dir(),
                          std::filesystem::copy_options::recursive);
    return box.run({name_file});
}

}  // namespace

TEST(Examples, SteadyValley) {
    ExampleRun e("steady_valley", "valley.nam");
    e.simulate();
    Simulation& s = e.sim();
    const std::string list = e.listing("valley.lst");
    expect_budgets_close(list, 1);
    EXPECT_NE(list.find("HEAD IN LAYER   1 AT END OF TIME STEP   1 IN STRESS PERIOD    1"), std::string::npos);
    // Between the lake (45) and the river (30), falling towards the river.
    for (int K = 1; K <= 2; ++K)
        for (int I = 3; I <= 15; ++I)
            for (int J = 2; J <= 19; ++J) {
                const double h = s.HNEW()[s.cell(J, I, K)];
                EXPECT_GT(h, 30.0);
                EXPECT_LT(h, 45.0);
                EXPECT_LT(s.HNEW()[s.cell(J + 1, I, K)], h + 1e-6) << J << "," << I << "," << K;
            }
    const std::vector<HeadRecord> heads = read_heads(e.box.path("valley.hds"));
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].layer, 2);
    EXPECT_EQ(heads[0].h[0], -99.0f);  // the inactive corner
    EXPECT_TRUE(e.box.exists("valley.cbc"));
}

TEST(Examples, TransientDrainageRunsToNormalTermination) {
    vtest::Sandbox box;
    const vtest::RunResult r = run_example(box, "transient_drainage", "drain.nam");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find(" Normal termination of VELDRAN"), std::string::npos);
    const std::string list = box.read("drain.lst");
    expect_budgets_close(list, 3);
    // The ridge cells of the upper layer nearest the ditch dry in the last
    // step as the water table falls below their bottom of 45 m; the heads
    // fall towards the ditch stage of 42 m.
    EXPECT_NE(list.find(" CELL CONVERSIONS FOR ITER.=  2  LAYER=  1  STEP= 12  PERIOD=  3   (ROW,COL)\n"
                        "    DRY(  1, 10)   DRY(  1, 11)"),
              std::string::npos);
    const std::vector<HeadRecord> heads = read_heads(box.path("drain.hds"));
    ASSERT_EQ(heads.size(), 6u);
    const HeadRecord& top = heads[4];
    const HeadRecord& lower = heads[5];
    EXPECT_EQ(top.period, 3);
    EXPECT_EQ(top.step, 12);
    EXPECT_EQ(lower.layer, 2);
    const int row5 = 4 * 25;
    EXPECT_EQ(top.h[row5 + 9], -888.0f);  // column 10: dry, at HEADDRY
    EXPECT_GT(top.h[row5 + 11], 45.0f);   // column 12 still wet
    for (int j = 1; j < 25; ++j) {
        EXPECT_GT(lower.h[row5 + j], 42.0f);
        EXPECT_LT(lower.h[row5 + j], 48.0f);
    }
}

TEST(Examples, SteadyValleyRunsToNormalTermination) {
#if !__has_include("solvers/pcg2.hpp")
    GTEST_SKIP() << "the example is solved with the PCG solver, which is not part of this build yet";
#endif
    vtest::Sandbox box;
    const vtest::RunResult r = run_example(box, "steady_valley", "valley.nam");
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("valley.lst");
    expect_budgets_close(list, 1);
    const std::vector<HeadRecord> heads = read_heads(box.path("valley.hds"));
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NEAR(heads[0].h[2 * 20 + 9], 34.59, 0.01);  // row 3, column 10 of the upper layer
}
