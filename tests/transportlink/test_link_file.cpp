// The transport link file of whole runs, read back from its layout: the
// header, the records of every step in their order, and the water balance of
// every cell that the records describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "boundaries/stress_model.hpp"
#include "transportlink/link_reader.hpp"

namespace {

using ltest::LinkFile;
using ltest::LinkRecord;

constexpr int NUMCOL = 6, NUMROW = 5, NUMLAY = 2, NRC = NUMCOL * NUMROW;

// Two layers, the upper convertible (its heads below its top), a steady
// period then two transient steps; specified heads along column 1 of the
// upper layer and one inactive cell (row 5, column 6, upper layer) that a
// well and a drain of the lists name.
void transient_model(btest::Model& m, const std::string& link_input) {
    m.dis =
        "2 5 6 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 30.0\nCONSTANT 0.0\nCONSTANT -40.0\n"
        "1.0 1 1.0 SS\n10.0 2 1.0 TR\n";
    m.bas =
        "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 0\n"
        "CONSTANT 1\n-999.0\nCONSTANT 20.0\nCONSTANT 20.0\n";
    m.bcf =
        "0 -1E30 0 0 0 0\n3 0\nCONSTANT 1.0\n"
        "CONSTANT 0.0001\nCONSTANT 5.0\nCONSTANT 0.001\nCONSTANT 0.1\n"
        "CONSTANT 0.0002\nCONSTANT 800.0\n";
    m.oc = "PERIOD 1 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 1\n  PRINT BUDGET\nPERIOD 2 STEP 2\n  PRINT BUDGET\n";
    m.packages = {
        {"WEL", "2 0\n2 0\n2 3 4 -300.0\n1 5 6 -50.0\n2 0\n2 3 4 -3000.0\n1 5 6 -50.0\n"},
        {"DRN", "2 0\n2\n1 2 5 19.5 40.0\n1 5 6 19.0 40.0\n-1\n"},
        {"RIV", "1 0\n1\n1 4 3 22.0 60.0 18.0\n-1\n"},
        {"GHB", "1 0\n1\n2 5 4 15.0 30.0\n-1\n"},
        {"RCH", "1 0\n1\nCONSTANT 0.002\n-1\n"},
        {"LMT6", link_input},
    };
}

const LinkRecord& find(const std::vector<const LinkRecord*>& step, const std::string& label) {
    for (const LinkRecord* r : step)
        if (r->label == label) return *r;
    throw std::runtime_error("no record " + label);
}

// The records of each step, grouped by (period, step).
std::vector<std::vector<const LinkRecord*>> steps_of(const LinkFile& f) {
    std::vector<std::vector<const LinkRecord*>> steps;
    std::pair<int, int> at{-1, -1};
    for (const LinkRecord& r : f.records) {
        if (std::pair{r.PERNUM, r.STEPNUM} != at) steps.emplace_back();
        at = {r.PERNUM, r.STEPNUM};
        steps.back().push_back(&r);
    }
    return steps;
}

int cell(int K, int I, int J) { return (K - 1) * NRC + (I - 1) * NUMCOL + (J - 1); }

const LinkRecord* find_opt(const std::vector<const LinkRecord*>& step, const std::string& label) {
    for (const LinkRecord* r : step)
        if (r->label == label) return r;
    return nullptr;
}

// The budget row of each package record.
const std::map<std::string, std::string> BUDGET_ROWS = {
    {"WEL", "WELLS"},    {"DRN", "DRAINS"},       {"RIV", "RIVER LEAKAGE"},  {"GHB", "HEAD DEP BOUNDS"},
    {"RCH", "RECHARGE"}, {"EVT", "ET"},           {"ETS", "ET SEGMENTS"},    {"FHB", "SPECIFIED FLOWS"},
    {"MNW", "MNW"},      {"DRT", "DRAINS (DRT)"}, {"STR", "STREAM LEAKAGE"}, {"RES", "RESERV. LEAKAGE"}};

// The records of one step describe its water cell by cell: in every active
// cell the face flows in, the storage released and the package flows sum to
// zero within the flow closure (1e-5 of the cell's throughput); each CNH
// value is its cell's net outflow through the faces; with the step's printed
// budget, each package record's inflows and outflows and the storage term
// are its budget rows (1e-4 relative). rows_for renames budget rows (the
// stream's "RIV" record under the standard header); closure widens the
// cell tolerance where the flow model itself closes less tightly.
void expect_step_balances(const std::vector<const LinkRecord*>& step, const vtest::PrintedBudget* table,
                          const std::map<std::string, std::string>& rows_for = {}, double closure = 1e-5) {
    const LinkRecord& thk = find(step, "THKSAT");
    const int nc = thk.NUMCOL, nr = thk.NUMROW, nl = thk.NUMLAY, nrc = nc * nr;
    // A grid of one column, row or layer has no flows across that direction.
    const std::vector<float> none(thk.values.size(), 0.0f);
    const auto faces_of = [&](const char* label) -> const std::vector<float>& {
        const LinkRecord* r = find_opt(step, label);
        return r != nullptr ? r->values : none;
    };
    const auto& qx = faces_of("QXX");
    const auto& qy = faces_of("QYY");
    const auto& qz = faces_of("QZZ");
    const LinkRecord* sto = find_opt(step, "STO");
    std::vector<double> package(static_cast<std::size_t>(nrc) * nl, 0.0);
    const auto in_table = [&](const std::map<std::string, double>& side, const std::string& row) {
        const auto it = side.find(row);
        return it == side.end() ? 0.0 : it->second;
    };
    for (const LinkRecord* r : step) {
        const bool areal = !r->layers.empty();
        const std::string& L = r->label;
        if (L == "THKSAT" || L == "QXX" || L == "QYY" || L == "QZZ" || L == "STO" || L == "CNH") continue;
        double in = 0.0, out = 0.0;
        if (areal) {
            for (int n = 0; n < nrc; ++n) {
                package[static_cast<std::size_t>((r->layers[n] - 1) * nrc + n)] += r->values[n];
                (r->values[n] > 0 ? in : out) += std::abs(r->values[n]);
            }
        }
        for (const auto& e : r->entries) {
            package[static_cast<std::size_t>((e.K - 1) * nrc + (e.I - 1) * nc + (e.J - 1))] += e.Q;
            (e.Q > 0 ? in : out) += std::abs(e.Q);
        }
        if (table == nullptr) continue;
        const auto renamed = rows_for.find(r->label);
        const std::string row = renamed != rows_for.end() ? renamed->second : BUDGET_ROWS.at(r->label);
        EXPECT_NEAR(in, in_table(table->in, row), 1e-4 * (1.0 + in)) << r->label;
        EXPECT_NEAR(out, in_table(table->out, row), 1e-4 * (1.0 + out)) << r->label;
    }
    const auto& cnh = find(step, "CNH").entries;
    double storage_in = 0.0, storage_out = 0.0;
    for (int K = 1; K <= nl; ++K) {
        for (int I = 1; I <= nr; ++I) {
            for (int J = 1; J <= nc; ++J) {
                const int n = (K - 1) * nrc + (I - 1) * nc + (J - 1);
                const double inflow_x = (J > 1 ? qx[n - 1] : 0.0) - qx[n];
                const double inflow_y = (I > 1 ? qy[n - nc] : 0.0) - qy[n];
                const double inflow_z = (K > 1 ? qz[n - nrc] : 0.0) - qz[n];
                const double faces = inflow_x + inflow_y + inflow_z;
                if (thk.values[n] == 1.0e30f) {
                    EXPECT_EQ(faces, 0.0);
                    continue;
                }
                const auto it = std::find_if(cnh.begin(), cnh.end(),
                                             [&](const auto& e) { return e.K == K && e.I == I && e.J == J; });
                if (it != cnh.end()) {  // specified head: its net outflow to the neighbours
                    EXPECT_NEAR(it->Q, -faces, 1e-5 * (1.0 + std::abs(faces)));
                    continue;
                }
                const double s = sto != nullptr ? sto->values[n] : 0.0;
                const double throughput =
                    std::abs(inflow_x) + std::abs(inflow_y) + std::abs(inflow_z) + std::abs(s) + std::abs(package[n]);
                EXPECT_NEAR(faces + s + package[n], 0.0, closure * throughput) << K << " " << I << " " << J;
                (s > 0 ? storage_in : storage_out) += std::abs(s);
            }
        }
    }
    if (table != nullptr) {
        EXPECT_NEAR(storage_in, in_table(table->in, "STORAGE"), 1e-4 * (1.0 + storage_in));
        EXPECT_NEAR(storage_out, in_table(table->out, "STORAGE"), 1e-4 * (1.0 + storage_out));
    }
}

std::vector<std::string> labels_of(const std::vector<const LinkRecord*>& step) {
    std::vector<std::string> labels;
    for (const LinkRecord* r : step) labels.push_back(r->label);
    return labels;
}

TEST(LinkFile, TransientTwoLayerModelBalancesInEveryCell) {
    btest::Model m;
    transient_model(m, "# the defaults but the name\nOUTPUT_FILE_NAME link.ftl\n");
    m.run();
    EXPECT_NE(m.listing.find("\n\n ***Link-MT3DMS Package***\n OPENING LINK-MT3DMS OUTPUT FILE: link.ftl" +
                             std::string(192, ' ') +
                             "\n ON UNIT NUMBER:   333\n FILE TYPE: UNFORMATTED\n HEADER OPTION: STANDARD\n"
                             " ***Link-MT3DMS Package***\n \n"),
              std::string::npos);
    const LinkFile f = ltest::read_binary_link(m.box.path("link.ftl"));
    EXPECT_EQ(f.header_bytes, 47u);
    EXPECT_EQ(f.header.id, "MT3D3.00.99");
    // Units 20.. in the order of the packages; 5 specified heads, not all
    // steady, two periods.
    EXPECT_EQ(f.header.fields, (std::vector<std::int32_t>{20, 21, 24, 0, 22, 23, 5, 0, 2}));

    const auto steps = steps_of(f);
    ASSERT_EQ(steps.size(), 3u);
    const auto tables = btest::printed_budgets(m.listing);
    ASSERT_EQ(tables.size(), 3u);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        const auto& step = steps[s];
        EXPECT_EQ(labels_of(step), (std::vector<std::string>{"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "DRN",
                                                             "RCH", "RIV", "GHB"}));
        const auto& thk = find(step, "THKSAT").values;
        EXPECT_EQ(thk[cell(1, 5, 6)], 1.0e30f);
        EXPECT_EQ(thk[cell(2, 3, 3)], -111.0f);
        EXPECT_GT(thk[cell(1, 3, 3)], 15.0f);  // head minus the bottom 0, under the top 30
        EXPECT_LT(thk[cell(1, 3, 3)], 30.0f);
        if (s == 0) {
            for (const float v : find(step, "STO").values) EXPECT_EQ(v, 0.0f);  // steady period of a transient run
        }
        const auto& wel = find(step, "WEL").entries;
        ASSERT_EQ(wel.size(), 2u);  // the well of the inactive cell is named with rate 0
        EXPECT_EQ(wel[1].Q, 0.0f);
        const LinkRecord& rch = find(step, "RCH");
        for (int n = 0; n < NRC; ++n) EXPECT_EQ(rch.layers[n], 1);
        EXPECT_EQ(rch.values[0], 0.0f);  // a specified-head cell takes no recharge
        EXPECT_EQ(find(step, "CNH").entries.size(), 5u);
        expect_step_balances(step, &tables[s]);
        if (s > 0) {
            EXPECT_GT(tables[s].in.at("STORAGE"), 1.0);  // the pumping draws on storage
        }
    }

    // The formatted form carries the same values.
    btest::Model text;
    transient_model(text, "OUTPUT_FILE_NAME link.txt\noutput_file_format formatted\n");
    text.run();
    const LinkFile g = ltest::read_text_link(text.box.read("link.txt"));
    EXPECT_EQ(g.header.fields, f.header.fields);
    ASSERT_EQ(g.records.size(), f.records.size());
    for (std::size_t r = 0; r < f.records.size(); ++r) {
        EXPECT_EQ(g.records[r].label, f.records[r].label);
        EXPECT_EQ(g.records[r].values, f.records[r].values) << f.records[r].label;
        EXPECT_EQ(g.records[r].layers, f.records[r].layers);
        ASSERT_EQ(g.records[r].entries.size(), f.records[r].entries.size());
        for (std::size_t e = 0; e < f.records[r].entries.size(); ++e)
            EXPECT_EQ(g.records[r].entries[e].Q, f.records[r].entries[e].Q);
    }
}

}  // namespace

namespace {

// The set-up's refusals: each stops the run with its message on the
// listing file and the screen (keyword errors) or the screen alone
// (combinations, which leave the opened link file empty).
TEST(LinkFile, SetUpErrorsStopWithTheirMessages) {
    struct Case {
        std::string input;
        std::vector<std::pair<std::string, std::string>> more;  // further packages
        std::string screen;
        bool on_listing;
    };
    const std::string head = "\n ERROR READING LMT PACKAGE INPUT DATA:\n";
    const std::string extended = " The Link-MT3DMS file must be saved with EXTENDED header.\n";
    const Case cases[] = {
        {"OUTPUT_FILE_UNIT -5\n", {}, head + " INVALID OUTPUT FILE UNIT:    -5\n", true},
        {"OUTPUT_FILE_HEADER long\n", {}, head + " INVALID OUTPUT_FILE_HEADER CODE: LONG\n", true},
        {"OUTPUT_FILE_FORMAT text\n", {}, head + " INVALID OUTPUT_FILE_FORMAT SPECIFIER: TEXT\n", true},
        {" #note\n", {}, head + " UNRECOGNIZED KEYWORD:  #NOTE ", true},
        {"",
         {{"ETS", "1 0 0 1\n0 0 0 0\nCONSTANT 20.5\nCONSTANT 0.0005\nCONSTANT 2.0\n-1 -1 -1 -1\n"}},
         "\n The ETS Pacakge is used in flow simulation;\n" + extended,
         false},
        {"output_file_header extended\n",
         {{"EVT", "1 0\n0 0 0\nCONSTANT 21.0\nCONSTANT 0.001\nCONSTANT 3.0\n-1 -1 -1\n"},
          {"ETS", "1 0 0 1\n0 0 0 0\nCONSTANT 20.5\nCONSTANT 0.0005\nCONSTANT 2.0\n-1 -1 -1 -1\n"}},
         "\n Both EVT and ETS Packages are used in flow simulation;\n"
         " Only one is allowed in the same transport simulation.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        btest::Model m;
        transient_model(m, c.input);
        m.packages.insert(m.packages.begin(), c.more.begin(), c.more.end());
        const vtest::RunResult r = m.start();
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.screen.find(c.screen), std::string::npos) << r.screen;
        const std::string line = c.screen.substr(c.screen.find(head) == 0 ? head.size() : 1);
        EXPECT_EQ(m.listing.find(line.substr(0, line.find('\n'))) != std::string::npos, c.on_listing);
        if (!c.on_listing) {
            ASSERT_TRUE(m.box.exists("m.FTL"));  // the default name, opened and left empty
            EXPECT_EQ(m.box.read("m.FTL"), "");
        }
    }
}

// A link unit that a file of the name file already holds is refused, not
// written over.
TEST(LinkFile, UnitInUseIsRefused) {
    btest::Model m;
    transient_model(m, "OUTPUT_FILE_UNIT 30\n");  // the head file's unit
    const vtest::RunResult r = m.start();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(
        r.screen.find("LINK-MT3DMS OUTPUT FILE UNIT 30 (LMT6 FILE \"m.LMT6\") IS ALREADY IN USE BY FILE \"m.hds\""),
        std::string::npos)
        << r.screen;
}

// The default name: the input file's name up to its first period, the whole
// name when the period leads it.
TEST(LinkFile, DefaultNameFromTheInputFileName) {
    for (const auto& [input, link] : std::vector<std::pair<std::string, std::string>>{
             {"m.LMT6", "m.FTL"}, {"run.old/m.lmt", "run.FTL"}, {"./m.lmt", "./m.lmt.FTL"}}) {
        SCOPED_TRACE(input);
        btest::Model m;
        transient_model(m, "");
        m.packages.pop_back();
        std::filesystem::create_directories(m.box.dir() / "run.old");
        m.box.write(input, "\n# nothing but defaults\n");
        m.more_files = "LMT6 60 " + input + "\n";
        m.run();
        const LinkFile f = ltest::read_binary_link(m.box.path(link));
        EXPECT_EQ(f.header.id, "MT3D3.00.99");
        EXPECT_EQ(f.records.size(), 3u * 11u);
    }
}

// The stream's leakage and the reservoirs' bed leakage on the link file:
// one entry per reach of the stream list (labelled "RIV" in the river's
// place under the standard header, "STR" after the general heads under the
// extended one), and one per cell that a flooded reservoir column leaks
// into, in cell order; each record is its budget term and every cell of
// the example without interbeds balances.
TEST(LinkFile, StreamAndReservoirRecordsMatchTheirBudgets) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "standard");
        vtest::Sandbox box;
        std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/creek_hydrographs", box.dir(),
                              std::filesystem::copy_options::recursive);
        std::string nam = box.read("creek.nam");
        // The standard header cannot carry the interbeds: they are left out there.
        if (!extended) nam.erase(nam.find("IBS "), nam.find('\n', nam.find("IBS ")) - nam.find("IBS ") + 1);
        box.write("creek.lmt6", extended ? "OUTPUT_FILE_HEADER EXTENDED\n" : "");
        // A closure tight enough for the cell balances.
        box.write("creek.pcg", "50 30 1\n1.0E-06 1.0E-04 1.0 2 0 0 1.0\n");
        box.write("creek.nam", nam + "LMT6 90 creek.lmt6\n");
        const vtest::RunResult r = box.run({"creek.nam"});
        ASSERT_EQ(r.status, 0) << r.screen;
        const LinkFile f = ltest::read_binary_link(box.path("creek.FTL"));
        const auto tables = btest::printed_budgets(box.read("creek.lst"));
        const auto steps = steps_of(f);
        ASSERT_EQ(steps.size(), 13u);
        ASSERT_EQ(tables.size(), 2u);  // at the ends of the two periods
        const std::string label = extended ? "STR" : "RIV";
        const std::vector<std::string> expected =
            extended
                ? std::vector<std::string>{"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "RCH", "GHB", "STR"}
                : std::vector<std::string>{"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "RCH", "RIV", "GHB"};
        if (extended) {
            EXPECT_EQ(f.header.fields[4], 0);    // no river
            EXPECT_EQ(f.header.fields[9], 15);   // the stream
            EXPECT_EQ(f.header.fields[15], 16);  // the interbeds: in the header, no records
        } else {
            EXPECT_EQ(f.header.fields[4], 15);  // the stream in the river's field
        }
        for (std::size_t s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s + 1));
            EXPECT_EQ(labels_of(steps[s]), expected);
            EXPECT_FALSE(find(steps[s], label).entries.empty());
            const vtest::PrintedBudget* table = s == 0 ? &tables[0] : s == 12 ? &tables[1] : nullptr;
            if (!extended) {
                // The stream's budget phase routes the flow again with the
                // final heads and recomputes the stages: its reaches' cells
                // close to 1e-4 of their throughput.
                expect_step_balances(steps[s], table, {{"RIV", "STREAM LEAKAGE"}}, 1e-4);
            } else if (table != nullptr) {
                double net = 0.0;
                for (const auto& e : find(steps[s], "STR").entries) net += e.Q;
                const double budget = table->in.at("STREAM LEAKAGE") - table->out.at("STREAM LEAKAGE");
                EXPECT_NEAR(net, budget, 1e-4 * (1.0 + std::abs(budget)));
            }
        }
    }

    // A reservoir over columns 1 to 3 of a strip of six (land 5, 6, 7) whose
    // stage rises from 4 to 8 through five steps: none flooded at the first.
    btest::Model m;
    m.dis = "1 1 6 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n10.0 5 1.3 TR\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n1 1 1 1 1 -1\n-999.0\nINTERNAL 1.0 (FREE) 0\n3 3 3 3 3 0\n";
    m.bcf = "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-3\nCONSTANT 10.0\n";
    for (int s = 1; s <= 5; ++s) m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  PRINT BUDGET\n";
    m.packages = {{"RES",
                   "         1         0         1         0         2\nINTERNAL 1 (FREE) 0\n1 1 1 0 0 0\n"
                   "INTERNAL 1.0 (FREE) 0\n5 6 7 0 0 0\nCONSTANT 0.001\nCONSTANT 1.0\n       4.0       8.0\n"},
                  {"LMT6", "OUTPUT_FILE_HEADER EXTENDED\n"}};
    m.run();
    const LinkFile f = ltest::read_binary_link(m.box.path("m.FTL"));
    EXPECT_EQ(f.header.fields[10], 20);  // the reservoirs
    const auto steps = steps_of(f);
    const auto tables = btest::printed_budgets(m.listing);
    ASSERT_EQ(steps.size(), 5u);
    ASSERT_EQ(tables.size(), 5u);
    EXPECT_TRUE(find(steps[0], "RES").entries.empty());
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        const auto& res = find(steps[s], "RES").entries;
        for (std::size_t e = 0; e < res.size(); ++e) {
            EXPECT_EQ(res[e].J, static_cast<int>(e) + 1);  // the flooded columns in order
            EXPECT_NE(res[e].Q, 0.0f);
        }
        expect_step_balances(steps[s], &tables[s]);
    }
    EXPECT_EQ(find(steps[4], "RES").entries.size(), 3u);  // all three flooded at the end
}

// The transient two-layer model with other flow and stress packages, each
// run read back: the records of every step in their order, every cell's
// balance and every record against its budget row, and what each case adds.
// Packages after the link input take units 26 on; "@U" in a package's text
// stands for its own unit.
TEST(LinkFile, PackageRunsBalanceAndMatchTheirBudgets) {
    const std::vector<std::string> flow_terms = {"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "DRN", "RCH"};
    const auto with = [&](std::vector<std::string> between, std::vector<std::string> after) {
        std::vector<std::string> v = flow_terms;
        v.insert(v.end(), between.begin(), between.end());
        v.insert(v.end(), {"RIV", "GHB"});
        v.insert(v.end(), after.begin(), after.end());
        return v;
    };
    struct Case {
        std::string name, flow_type, flow_input, link_input;
        std::vector<std::pair<std::string, std::string>> more;
        std::vector<std::string> labels;
        std::function<void(const LinkFile&)> check;
        std::string gmg = btest::GMG;
    };
    // clang-format off
    const Case cases[] = {
        {"layer-property flow", "LPF",
         "0 -1E30 0\n1 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
         "CONSTANT 5.0\nCONSTANT 0.5\nCONSTANT 1.0E-5\nCONSTANT 0.1\nCONSTANT 5.0\nCONSTANT 0.5\nCONSTANT 1.0E-5\n",
         "", {}, with({}, {}), nullptr},
        {"hydrogeologic-unit flow", "HUF2",
         "0 -1E30 2 4 0 0\n1 0\n0 0\nU1\nCONSTANT 30.0\nCONSTANT 30.0\nU2\nCONSTANT 0.0\nCONSTANT 40.0\n"
         "ALL 1.0 0\nHK HK 5.0 2\nU1 NONE ALL\nU2 NONE ALL\nVK VK 0.5 2\nU1 NONE ALL\nU2 NONE ALL\n"
         "SS SS 1.0E-5 2\nU1 NONE ALL\nU2 NONE ALL\nSY SY 0.1 2\nU1 NONE ALL\nU2 NONE ALL\n",
         "", {}, with({}, {}), nullptr},
        // clang-format on
        {"evapotranspiration",
         "BCF6",
         "",
         "",
         {{"EVT", "1 0\n0 0 0\nCONSTANT 21.0\nCONSTANT 0.001\nCONSTANT 3.0\n-1 -1 -1\n"}},
         with({"EVT"}, {}),
         [](const LinkFile& f) {
             const LinkRecord& evt = find(steps_of(f).back(), "EVT");
             EXPECT_EQ(evt.layers, std::vector<std::int32_t>(NRC, 1));
             EXPECT_EQ(evt.values[0], 0.0f);  // specified head
             EXPECT_LT(evt.values[cell(1, 3, 3)], 0.0f);
         }},
        // Three single-node wells, a well of three nodes (positions 4 to 6)
        // and one more single node; drains that return half their water to
        // an active cell, to the inactive cell, from the inactive cell, and
        // one that returns none.
        {"extended header with specified flows, multi-node wells and drain returns",
         "BCF6",
         "",
         "OUTPUT_FILE_HEADER EXTENDED\n",
         {{"FHB", "2 1 0 0 0 0 0\n@U 1.0 0\n0.0 100.0\n@U 1.0 0\n2 2 5 0 40.0 60.0\n"},
          {"MNW1",
           "10 0 0 3\nLINEAR\n7\n2 2 2 -20 0 0.1\n2 2 3 -20 0 0.1\n2 2 4 -20 0 0.1\n1 3 3 -30 0 0.1\n"
           "2 3 3 -30 0 0.1 MN\n2 3 4 -30 0 0.1 MN\n2 4 5 -10 0 0.1\n-1\n"},
          {"DRT",
           "4 0 0 0 RETURNFLOW\n4\n1 2 2 19.0 40.0 2 2 3 0.5\n1 3 2 19.0 40.0 1 5 6 0.5\n"
           "1 5 6 19.0 40.0 2 5 6 0.5\n2 4 2 5.0 10.0 0\n-1\n"}},
         with({}, {"FHB", "MNW", "DRT"}),
         [](const LinkFile& f) {
             EXPECT_EQ(f.header.id, "MT3D4.00.00");
             EXPECT_EQ(f.header_bytes, 95u);
             EXPECT_EQ(f.header.fields[(55 - 11) / 4], 26);  // specified flows at byte 55
             EXPECT_EQ(f.header.fields[(59 - 11) / 4], 28);  // drain returns
             EXPECT_EQ(f.header.fields[(79 - 11) / 4], 27);  // multi-node wells
             for (const auto& step : steps_of(f)) {
                 const auto& mnw = find(step, "MNW").entries;
                 std::vector<std::int32_t> groups;
                 for (const auto& e : mnw) groups.push_back(e.extra_int);
                 // The three nodes of the one well share its group, the
                 // position of its last node; single nodes keep their own.
                 EXPECT_EQ(groups, (std::vector<std::int32_t>{1, 2, 3, 6, 6, 6, 7}));
                 EXPECT_EQ(mnw[3].K * 100 + mnw[3].I * 10 + mnw[3].J, 133);
                 EXPECT_EQ(mnw[5].K * 100 + mnw[5].I * 10 + mnw[5].J, 234);
                 const auto& drt = find(step, "DRT").entries;
                 ASSERT_EQ(drt.size(), 7u);  // four drains, three recipients
                 const auto at = [](const ltest::LinkEntry& e) { return e.K * 100 + e.I * 10 + e.J; };
                 EXPECT_EQ(at(drt[0]), 122);
                 EXPECT_EQ(at(drt[1]), 223);
                 EXPECT_LT(drt[0].Q, 0.0f);
                 EXPECT_NEAR(drt[1].Q, -0.5 * drt[0].Q, 1e-5 * std::abs(drt[0].Q));
                 EXPECT_EQ(drt[1].extra_int, cell(1, 2, 2) + 1);  // the drain's cell number
                 EXPECT_EQ(drt[0].extra_int, 0);
                 EXPECT_LT(drt[2].Q, 0.0f);
                 EXPECT_EQ(at(drt[3]), 156);  // an inactive recipient takes nothing
                 EXPECT_EQ(drt[3].Q, 0.0f);
                 EXPECT_EQ(at(drt[4]), 156);  // a drain in the inactive cell drains nothing
                 EXPECT_EQ(drt[4].Q, 0.0f);
                 EXPECT_EQ(drt[5].Q, 0.0f);
                 EXPECT_EQ(drt[5].extra_int, cell(1, 5, 6) + 1);
                 EXPECT_EQ(at(drt[6]), 242);
                 EXPECT_LT(drt[6].Q, 0.0f);
                 EXPECT_EQ(find(step, "FHB").entries.size(), 1u);
             }
         },
         // The well heads of the multi-node wells, single-precision values of
         // the node table, settle to about 1e-6 between outer iterations.
         "1.0E-6 50 1.0E-5 200\n1.0 0 0\n0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        btest::Model m;
        transient_model(m, c.link_input);
        m.flow = c.flow_type;
        m.gmg = c.gmg;
        if (!c.flow_input.empty()) m.bcf = c.flow_input;
        for (auto [type, text] : c.more) {
            const std::string unit = std::to_string(20 + static_cast<int>(m.packages.size()));
            for (std::size_t at = text.find("@U"); at != std::string::npos; at = text.find("@U"))
                text.replace(at, 2, unit);
            m.packages.emplace_back(type, text);
        }
        m.run();
        const LinkFile f = ltest::read_binary_link(m.box.path("m.FTL"));
        const auto steps = steps_of(f);
        const auto tables = btest::printed_budgets(m.listing);
        ASSERT_EQ(steps.size(), 3u);
        ASSERT_EQ(tables.size(), 3u);
        for (std::size_t s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s + 1));
            EXPECT_EQ(labels_of(steps[s]), c.labels);
            expect_step_balances(steps[s], &tables[s]);
        }
        if (c.check) c.check(f);
    }
}

}  // namespace
