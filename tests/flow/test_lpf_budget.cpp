// Layer-property flow budget: storage and constant-head terms, their
// closure, and the cell-by-cell records.
#include <cstring>
#include <string>
#include <vector>

#include "flow/test_lpf_model.hpp"

using namespace vld;
using lpftest::Model;

namespace {

// The budget calls of a time step as the driver makes them.
void storage(Model& m) {
    Simulation& s = m.sim;
    const Gwf1Lpf1& l = m.lpf();
    SGWF1LPF1S(s.io, s.BUDNAM, s.BUDVAL, s.NBUDTERM, s.HNEW(), s.IBOUND(), s.HPREV(), s.X.ptr(l.STOPRIM), s.BOTELEV(),
               s.X.ptr(l.STOSEC), s.DELT, s.SSFLAG[s.PERNUM], s.NUMCOL, s.NUMROW, s.NUMLAY, s.STEPNUM, s.PERNUM,
               l.LPFCBUNIT, s.ICBCFL, s.BUFF(), s.IULIST, s.TPER, s.TSIM, s.NBOTELEV, lpf_tables(s));
}
void constant_head(Model& m, int chtoch = 0) {
    Simulation& s = m.sim;
    SGWF1LPF1F(s.io, s.BUDNAM, s.BUDVAL, s.NBUDTERM, s.HNEW(), s.IBOUND(), s.CR(), s.CC(), s.CV(), s.BOTELEV(), s.DELT,
               s.NUMCOL, s.NUMROW, s.NUMLAY, s.STEPNUM, s.PERNUM, m.lpf().LPFCBUNIT, s.BUFF(), s.IULIST, s.ICBCFL,
               s.TPER, s.TSIM, s.NBOTELEV, chtoch, lpf_tables(s));
}
void faces(Model& m, int dir, int chtoch = 0) {
    Simulation& s = m.sim;
    SGWF1LPF1B(s.io, s.HNEW(), s.IBOUND(), s.CR(), s.CC(), s.CV(), s.BOTELEV(), s.NUMCOL, s.NUMROW, s.NUMLAY, s.STEPNUM,
               s.PERNUM, m.lpf().LPFCBUNIT, s.BUFF(), s.IULIST, s.ICBCFL, s.DELT, s.TPER, s.TSIM, dir, 0, chtoch, 1,
               s.NUMCOL, 1, s.NUMROW, 1, s.NUMLAY, s.NBOTELEV, lpf_tables(s));
}
void budget(Model& m, int chtoch = 0) {
    m.sim.NBUDTERM = 1;
    storage(m);
    constant_head(m, chtoch);
    for (int dir = 1; dir <= 3; ++dir) faces(m, dir, chtoch);
}

// Labels of the records of a cell-by-cell file, in order.
std::vector<std::string> record_labels(const std::string& bytes, int ncell) {
    std::vector<std::string> labels;
    std::size_t at = 0;
    while (at + 36 <= bytes.size()) {
        labels.push_back(bytes.substr(at + 8, 16));
        std::int32_t numlay = 0;
        std::memcpy(&numlay, bytes.data() + at + 32, 4);
        at += 36;
        if (numlay < 0) {  // compact: method, DELT, TPER, TSIM, then the body
            std::int32_t method = 0;
            std::memcpy(&method, bytes.data() + at, 4);
            at += 16;
            if (method == 2) {
                std::int32_t n = 0;
                std::memcpy(&n, bytes.data() + at, 4);
                at += 4 + 8 * static_cast<std::size_t>(n);
                continue;
            }
        }
        at += 4 * static_cast<std::size_t>(ncell);
    }
    return labels;
}

}  // namespace

TEST(LpfBudget, TransientDrainageOfAConvertibleLayerCloses) {
    // A strip with a convertible layer (top 10, bottom 0) starting full at
    // head 12 and draining to a constant head of 2: heads fall through the
    // top, so storage mixes the confined capacity (1e-3) and the specific
    // yield (0.2). Water released from storage must leave through the
    // constant-head cell: rates and cumulative volumes agree to 1e-5.
    const int n = 10;
    Model m(n, 1, 1);
    m.lpf().LAYTYP[1] = 1;
    m.allocate();
    m.layer_elevations(1, 10.0f, 0.0f);
    m.sim.SSFLAG[1] = 0;
    m.sim.DELT = 1.0f;
    for (int J = 1; J <= n; ++J) {
        m.stoprim(J, 1, 1) = 1e-3f;
        m.stosec(J, 1, 1) = 0.2f;
    }
    m.all_heads(12.0);
    m.IBOUND(1, 1, 1) = -1;
    m.head(1, 1, 1) = 2.0;
    m.prepare();
    bool crossed_top = false;
    for (int step = 1; step <= 6; ++step) {
        for (int c = 0; c < n; ++c) m.sim.HPREV()[c] = static_cast<float>(m.sim.HNEW()[c]);
        m.sim.STEPNUM = step;
        ASSERT_LE(lpftest::iterate(m.sim, 100, 1e-6), 100);
        budget(m);
        const auto& storage = m.sim.BUDVAL[1];
        const auto& constant_head = m.sim.BUDVAL[2];
        EXPECT_EQ(m.sim.BUDNAM[1], "         STORAGE");
        EXPECT_EQ(m.sim.BUDNAM[2], "   CONSTANT HEAD");
        EXPECT_EQ(m.sim.NBUDTERM, 3);
        EXPECT_GT(storage[2], 0.0f);
        EXPECT_NEAR(storage[2] - storage[3], constant_head[3] - constant_head[2], 1e-5 * storage[2]) << step;
        EXPECT_NEAR(storage[0] - storage[1], constant_head[1] - constant_head[0], 1e-5 * storage[0]) << step;
        crossed_top = crossed_top || (m.sim.HPREV()[n - 1] > 10.0f && m.head(n, 1, 1) < 10.0);
    }
    EXPECT_TRUE(crossed_top);
}

TEST(LpfBudget, SteadyStateAddsAZeroStorageRowAndNoRecord) {
    Model m(2, 1, 1);
    m.allocate();
    m.run.io.open(50, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary);
    m.lpf().LPFCBUNIT = 50;
    m.sim.ICBCFL = 1;
    m.sim.BUDVAL[1] = {3.0f, 4.0f, 5.0f, 6.0f};
    m.all_heads(1.0);
    m.prepare();
    budget(m);
    EXPECT_EQ(m.sim.BUDVAL[1][0], 3.0f);
    EXPECT_EQ(m.sim.BUDVAL[1][1], 4.0f);
    EXPECT_EQ(m.sim.BUDVAL[1][2], 0.0f);
    EXPECT_EQ(m.sim.BUDVAL[1][3], 0.0f);
    m.run.io.flush_all();
    EXPECT_EQ(record_labels(m.box.read("cbc.bin"), 2),
              (std::vector<std::string>{"   CONSTANT HEAD", "FLOW RIGHT FACE "}));
}

TEST(LpfBudget, ConstantHeadExchangeCountsInCellRatesButNotInTheTotals) {
    // Row 1 holds constant heads 10 and 4, row 2 two active cells; with unit
    // conductances the active heads are 8 and 6. The flow of 6 between the
    // two constant-head cells enters their printed rates only with CHTOCH.
    for (int chtoch : {0, 1}) {
        SCOPED_TRACE(chtoch);
        Model m(2, 2, 1);
        m.allocate();
        m.lpf().LPFCBUNIT = -1;
        m.sim.ICBCFL = 1;
        m.sim.PERNUM = 1000;
        m.sim.SSFLAG[1000] = 1;
        m.all_heads(5.0);
        m.IBOUND(1, 1, 1) = m.IBOUND(2, 1, 1) = -1;
        m.head(1, 1, 1) = 10.0;
        m.head(2, 1, 1) = 4.0;
        m.prepare();
        lpftest::iterate(m.sim);
        EXPECT_NEAR(m.head(1, 2, 1), 8.0, 1e-6);
        budget(m, chtoch);
        EXPECT_FLOAT_EQ(m.sim.BUDVAL[2][2], 2.0f);
        EXPECT_FLOAT_EQ(m.sim.BUDVAL[2][3], 2.0f);
        const std::string out = m.listing();
        EXPECT_NE(out.find("\n    CONSTANT HEAD   PERIOD 1000   STEP   1\n"), std::string::npos) << out;
        const std::string rate = chtoch ? "8.00000" : "2.00000";
        EXPECT_NE(out.find(" LAYER   1   ROW     1   COL     1   RATE     " + rate + "    \n"), std::string::npos)
            << out;
        EXPECT_NE(out.find(" LAYER   1   ROW     1   COL     2   RATE    -" + rate + "    \n"), std::string::npos)
            << out;
    }
}

TEST(LpfBudget, FlowIntoAPartlySaturatedLowerCellUsesItsTop) {
    // Constant head 5 over a convertible cell (top 0) whose head is -4: the
    // lower-face flow and the constant-head rate are CV*(5 - 0).
    Model m(1, 1, 2);
    m.lpf().LAYTYP[2] = 1;
    m.allocate();
    m.layer_elevations(1, 10.0f, 0.0f);
    m.layer_elevations(2, 0.0f, -10.0f);
    m.IBOUND(1, 1, 1) = -1;
    m.head(1, 1, 1) = 5.0;
    m.head(1, 1, 2) = -4.0;
    m.prepare();
    m.sim.ITERNUM = 1;
    GWF1LPF1FM(m.sim);
    const float cv = m.cv(1, 1, 1);
    m.run.io.open(50, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary);
    m.lpf().LPFCBUNIT = 50;
    m.sim.ICBCFL = 1;
    m.sim.NBUDTERM = 1;
    storage(m);
    constant_head(m);
    EXPECT_FLOAT_EQ(m.sim.BUDVAL[2][2], 5.0f * cv);  // supplied by the constant head
    faces(m, 3);
    EXPECT_FLOAT_EQ(m.sim.BUFF()[0], 5.0f * cv);
    EXPECT_EQ(m.sim.BUFF()[1], 0.0f);  // the last layer keeps 0
}

TEST(LpfBudget, SavedRecordsFullAndCompact) {
    // A transient 3 x 2 x 2 grid saves storage, constant head and the three
    // face directions; compact saving lists the constant-head cells.
    for (int icbcfl : {1, 2}) {
        SCOPED_TRACE(icbcfl);
        Model m(3, 2, 2);
        m.allocate();
        m.run.io.open(50, m.box.path("cbc.bin"), FileStatus::Replace, FileForm::Binary);
        m.lpf().LPFCBUNIT = 50;
        m.sim.ICBCFL = icbcfl;
        m.sim.SSFLAG[1] = 0;
        m.all_heads(1.0);
        m.IBOUND(1, 1, 1) = m.IBOUND(3, 2, 2) = -1;
        m.head(1, 1, 1) = 2.0;
        m.prepare();
        for (int c = 0; c < 12; ++c) m.sim.HPREV()[c] = 1.0f;
        budget(m);
        m.run.io.flush_all();
        EXPECT_EQ(record_labels(m.box.read("cbc.bin"), 12),
                  (std::vector<std::string>{"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE ",
                                            "FLOW FRONT FACE ", "FLOW LOWER FACE "}));
        if (icbcfl == 2) {
            const std::string bytes = m.box.read("cbc.bin");
            const std::size_t ch = 36 + 16 + 48;  // after the storage record
            std::int32_t count = 0, first = 0;
            std::memcpy(&count, bytes.data() + ch + 36 + 16, 4);
            std::memcpy(&first, bytes.data() + ch + 36 + 20, 4);
            EXPECT_EQ(count, 2);
            EXPECT_EQ(first, 1);
        }
    }
}
