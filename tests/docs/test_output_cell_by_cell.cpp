// Cell-by-cell budget files read by a reader written from
// docs/output/cell-by-cell.md alone: a 36-byte header whose layer count is
// positive for a full record and negated for a compact one, and for compact
// records a block of budget method code, DELT, TPER and TSIM followed by the body of
// budget method code 1 to 5. One small model writes every kind: the flow package's
// storage, constant-head and face terms, a well with an auxiliary variable,
// recharge to the highest active cell and evapotranspiration from layer 1.
// It runs twice, with full and with compact records; both files must hold
// the same flows, and each saved step's terms must close the budget.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

namespace {

struct Entry {
    int cell;
    float flow;
    std::vector<float> aux;
};

struct BudgetRecord {
    int stepnum = 0, pernum = 0;
    std::string text;
    int numcol = 0, numrow = 0, numlay = 0;  // numlay as written
    int budget_method_code = 0;              // 0 for a full record
    float delt = 0, tper = 0, tsim = 0;
    std::vector<float> values;  // full, budget method code 1, 3 (at the indicated layer) and 4
    std::vector<int> layers;    // budget method code 3
    std::vector<std::string> aux_names;
    std::vector<Entry> entries;  // budget method code 2 and 5
};

std::vector<BudgetRecord> read_budget_file(const std::string& path) {
    vtest::ByteReader in = vtest::ByteReader::from_file(path);
    std::vector<BudgetRecord> out;
    while (!in.at_end()) {
        BudgetRecord r;
        r.stepnum = in.i32();
        r.pernum = in.i32();
        r.text = in.text(16);
        r.numcol = in.i32();
        r.numrow = in.i32();
        r.numlay = in.i32();
        const int plane = r.numcol * r.numrow;
        if (r.numlay > 0) {
            for (int n = 0; n < plane * r.numlay; ++n) r.values.push_back(in.f32());
        } else {
            r.budget_method_code = in.i32();
            r.delt = in.f32();
            r.tper = in.f32();
            r.tsim = in.f32();
            if (r.budget_method_code == 1) {
                for (int n = 0; n < plane * -r.numlay; ++n) r.values.push_back(in.f32());
            } else if (r.budget_method_code == 2 || r.budget_method_code == 5) {
                int nval = 1;
                if (r.budget_method_code == 5) {
                    nval = in.i32();
                    for (int a = 1; a < nval; ++a) r.aux_names.push_back(in.text(16));
                }
                const int nlist = in.i32();
                for (int e = 0; e < nlist; ++e) {
                    Entry en;
                    en.cell = in.i32();
                    en.flow = in.f32();
                    for (int a = 1; a < nval; ++a) en.aux.push_back(in.f32());
                    r.entries.push_back(en);
                }
            } else if (r.budget_method_code == 3) {
                for (int n = 0; n < plane; ++n) r.layers.push_back(in.i32());
                for (int n = 0; n < plane; ++n) r.values.push_back(in.f32());
            } else if (r.budget_method_code == 4) {
                for (int n = 0; n < plane; ++n) r.values.push_back(in.f32());
            } else {
                ADD_FAILURE() << "budget method code " << r.budget_method_code << " is not on the page";
                return out;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

constexpr int NUMCOL = 3, NUMROW = 4, NUMLAY = 2, PLANE = NUMCOL * NUMROW;
int cell(int layer, int row, int col) { return (layer - 1) * PLANE + (row - 1) * NUMCOL + col; }

// The flow of every cell of a record, 0 where the record has none, as the
// page says each body lays it out.
std::vector<float> grid_of(const BudgetRecord& r) {
    std::vector<float> g(static_cast<std::size_t>(PLANE * NUMLAY), 0.0f);
    auto put = [&](int c, float q) { g[static_cast<std::size_t>(c - 1)] += q; };
    if (r.budget_method_code == 0 || r.budget_method_code == 1) {
        for (int n = 0; n < PLANE * NUMLAY; ++n) put(n + 1, r.values[static_cast<std::size_t>(n)]);
    } else if (r.budget_method_code == 2 || r.budget_method_code == 5) {
        for (const Entry& e : r.entries) put(e.cell, e.flow);
    } else if (r.budget_method_code == 3) {
        for (int n = 0; n < PLANE; ++n)
            put((r.layers[static_cast<std::size_t>(n)] - 1) * PLANE + n + 1, r.values[static_cast<std::size_t>(n)]);
    } else if (r.budget_method_code == 4) {
        for (int n = 0; n < PLANE; ++n) put(n + 1, r.values[static_cast<std::size_t>(n)]);
    }
    return g;
}

void write_model(const vtest::Sandbox& s, bool compact) {
    s.write("m.dis",
            "2 4 3 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 20.0\nCONSTANT 10.0\n"
            "CONSTANT 0.0\n1.0 1 1.0 SS\n10.0 2 1.0 TR\n");
    s.write("m.bas",
            "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1\n-1 1 1\n-1 1 1\n-1 1 1\nCONSTANT 1\n-999.0\n"
            "CONSTANT 10.0\nCONSTANT 10.0\n");
    s.write("m.lpf",
            "40 -1.0E30 0\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
            "CONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\n");
    // A well in layer 2, row 3, column 2 pumping 100 m3/d, with WELLID 7.
    s.write("m.wel", "1 40 AUX WELLID\n1\n2 3 2 -100.0 7\n-1\n");
    // 1 mm/d of recharge to the highest active cell.
    s.write("m.rch", "3 40\n1\nCONSTANT 0.001\n-1\n");
    // Evapotranspiration from layer 1: surface 12 m, 0.5 mm/d, 5 m deep.
    s.write("m.evt", "1 40\n0 0 0\nCONSTANT 12.0\nCONSTANT 0.0005\nCONSTANT 5.0\n-1 -1 -1\n");
    s.write("m.pcg", "50 30 1\n1.0E-6 1.0E-5 1.0 2 1 0 1.0\n");
    s.write("m.oc", std::string(compact ? "COMPACT BUDGET AUXILIARY\n" : "") +
                        "PERIOD 1 STEP 1\n  SAVE BUDGET\nPERIOD 2 STEP 2\n  SAVE BUDGET\n");
    s.write("m.nam",
            "LIST 7 m.lst\nDIS 10 m.dis\nBAS6 11 m.bas\nLPF 12 m.lpf\nPCG 13 m.pcg\nOC 14 m.oc\n"
            "WEL 15 m.wel\nRCH 16 m.rch\nEVT 17 m.evt\nDATA(BINARY) 40 m.cbc REPLACE\n");
}

std::vector<BudgetRecord> run_model(bool compact) {
    vtest::Sandbox s;
    write_model(s, compact);
    EXPECT_EQ(s.run({"m.nam"}).status, 0);
    return read_budget_file(s.path("m.cbc"));
}

const std::string STORAGE = "         STORAGE", CONSTANT_HEAD = "   CONSTANT HEAD", RIGHT = "FLOW RIGHT FACE ",
                  FRONT = "FLOW FRONT FACE ", LOWER = "FLOW LOWER FACE ", WELLS = "           WELLS",
                  RECHARGE = "        RECHARGE", ET = "              ET";

// The records of one saved step, by label.
std::map<std::string, const BudgetRecord*> step_records(const std::vector<BudgetRecord>& file, int pernum) {
    std::map<std::string, const BudgetRecord*> out;
    for (const BudgetRecord& r : file)
        if (r.pernum == pernum) out[r.text] = &r;
    return out;
}

}  // namespace

TEST(CellByCellFilesOnThePage, CompactRecordsOfEveryTypeHoldTheTermsOfEachSavedStep) {
    const std::vector<BudgetRecord> file = run_model(true);
    // The steady period saves no storage term; the flow package's terms
    // come first, in the page's order.
    ASSERT_EQ(file.size(), 7u + 8u);
    EXPECT_EQ(file[0].text, CONSTANT_HEAD);
    EXPECT_EQ(file[1].text, RIGHT);
    EXPECT_EQ(file[2].text, FRONT);
    EXPECT_EQ(file[3].text, LOWER);
    EXPECT_EQ(file[7].text, STORAGE);

    const std::map<std::string, int> budget_method_code = {{STORAGE, 1}, {CONSTANT_HEAD, 2}, {RIGHT, 1},    {FRONT, 1},
                                                           {LOWER, 1},   {WELLS, 5},         {RECHARGE, 3}, {ET, 4}};
    struct Step {
        int pernum, stepnum;
        float delt, tper, tsim;
    };
    for (const Step& st : {Step{1, 1, 1.0f, 1.0f, 1.0f}, Step{2, 2, 5.0f, 10.0f, 11.0f}}) {
        const auto terms = step_records(file, st.pernum);
        ASSERT_EQ(terms.size(), st.pernum == 1 ? 7u : 8u);
        for (const auto& [label, r] : terms) {
            SCOPED_TRACE(label);
            EXPECT_EQ(r->stepnum, st.stepnum);
            EXPECT_EQ(r->numcol, NUMCOL);
            EXPECT_EQ(r->numrow, NUMROW);
            EXPECT_EQ(r->numlay, -NUMLAY);
            EXPECT_EQ(r->budget_method_code, budget_method_code.at(label));
            EXPECT_FLOAT_EQ(r->delt, st.delt);
            EXPECT_FLOAT_EQ(r->tper, st.tper);
            EXPECT_FLOAT_EQ(r->tsim, st.tsim);
        }
        // Every specified-head cell, in cell order.
        const BudgetRecord& ch = *terms.at(CONSTANT_HEAD);
        ASSERT_EQ(ch.entries.size(), 4u);
        for (int row = 1; row <= 4; ++row)
            EXPECT_EQ(ch.entries[static_cast<std::size_t>(row - 1)].cell, cell(1, row, 1));
        // The well with its auxiliary value.
        const BudgetRecord& w = *terms.at(WELLS);
        ASSERT_EQ(w.aux_names.size(), 1u);
        EXPECT_EQ(w.aux_names[0], "WELLID          ");
        ASSERT_EQ(w.entries.size(), 1u);
        EXPECT_EQ(w.entries[0].cell, cell(2, 3, 2));
        EXPECT_FLOAT_EQ(w.entries[0].flow, -100.0f);
        ASSERT_EQ(w.entries[0].aux.size(), 1u);
        EXPECT_FLOAT_EQ(w.entries[0].aux[0], 7.0f);
        // Recharge reaches layer 1 (the highest active cell), 1 mm/d over
        // 100 m x 100 m where the cell is active; evapotranspiration only
        // takes water.
        const BudgetRecord& rch = *terms.at(RECHARGE);
        for (int row = 1; row <= NUMROW; ++row)
            for (int col = 2; col <= NUMCOL; ++col) {
                const std::size_t n = static_cast<std::size_t>((row - 1) * NUMCOL + col - 1);
                EXPECT_EQ(rch.layers[n], 1);
                EXPECT_NEAR(rch.values[n], 10.0f, 1e-4f);
            }
        for (float q : terms.at(ET)->values) EXPECT_LE(q, 0.0f);

        // The face terms are 0 on the last column, row and layer, and the
        // water flows down toward the well.
        const std::vector<float> right = grid_of(*terms.at(RIGHT)), front = grid_of(*terms.at(FRONT)),
                                 lower = grid_of(*terms.at(LOWER));
        for (int k = 1; k <= NUMLAY; ++k)
            for (int i = 1; i <= NUMROW; ++i)
                for (int j = 1; j <= NUMCOL; ++j) {
                    const std::size_t c = static_cast<std::size_t>(cell(k, i, j) - 1);
                    if (j == NUMCOL) {
                        EXPECT_EQ(right[c], 0.0f);
                    }
                    if (i == NUMROW) {
                        EXPECT_EQ(front[c], 0.0f);
                    }
                    if (k == NUMLAY) {
                        EXPECT_EQ(lower[c], 0.0f);
                    }
                }
        EXPECT_GT(lower[static_cast<std::size_t>(cell(1, 3, 2) - 1)], 0.0f);

        // The boundary and storage terms balance: their sum over the grid is
        // the budget's IN - OUT, far below the 100 m3/d pumped.
        double net = 0.0;
        for (const auto& [label, r] : terms) {
            if (label == RIGHT || label == FRONT || label == LOWER) continue;
            for (float q : grid_of(*r)) net += q;
        }
        EXPECT_NEAR(net, 0.0, 0.01);
    }
}

TEST(CellByCellFilesOnThePage, FullRecordsHoldTheGridOfTheSameFlows) {
    const std::vector<BudgetRecord> full = run_model(false);
    const std::vector<BudgetRecord> compact = run_model(true);
    ASSERT_EQ(full.size(), compact.size());
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(full[n].text);
        EXPECT_EQ(full[n].text, compact[n].text);
        EXPECT_EQ(full[n].stepnum, compact[n].stepnum);
        EXPECT_EQ(full[n].pernum, compact[n].pernum);
        EXPECT_EQ(full[n].numlay, NUMLAY);
        EXPECT_EQ(full[n].budget_method_code, 0);
        ASSERT_EQ(full[n].values.size(), static_cast<std::size_t>(PLANE * NUMLAY));
        // The same heads give the same flows, cell by cell.
        const std::vector<float> a = grid_of(full[n]), b = grid_of(compact[n]);
        for (std::size_t c = 0; c < a.size(); ++c) EXPECT_EQ(a[c], b[c]) << "cell " << c + 1;
    }
}
