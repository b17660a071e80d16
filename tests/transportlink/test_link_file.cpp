// The transport link file of whole runs, read back from its layout: the
// header, the records of every step in their order, and the water balance of
// every cell that the records describe.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "boundaries/stress_model.hpp"
#include "transportlink/link_reader.hpp"

namespace {

using ltest::LinkFile;
using ltest::LinkRecord;

constexpr int NCOL = 6, NROW = 5, NLAY = 2, NRC = NCOL * NROW;

// Two layers, the upper convertible (its heads below its top), a steady
// period then two transient steps; specified heads along column 1 of the
// upper layer and one inactive cell (row 5, column 6, upper layer) that a
// well and a drain of the lists name.
void transient_model(btest::Model& m, const std::string& link_input) {
    m.dis = "2 5 6 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 30.0\nCONSTANT 0.0\nCONSTANT -40.0\n"
            "1.0 1 1.0 SS\n10.0 2 1.0 TR\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 0\n"
            "CONSTANT 1\n-999.0\nCONSTANT 20.0\nCONSTANT 20.0\n";
    m.bcf = "0 -1E30 0 0 0 0\n3 0\nCONSTANT 1.0\n"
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

int cell(int K, int I, int J) { return (K - 1) * NRC + (I - 1) * NCOL + (J - 1); }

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
        std::vector<std::string> labels;
        for (const LinkRecord* r : step) labels.push_back(r->label);
        EXPECT_EQ(labels, (std::vector<std::string>{"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "DRN",
                                                    "RCH", "RIV", "GHB"}));
        const auto& thk = find(step, "THKSAT").values;
        const auto& qx = find(step, "QXX").values;
        const auto& qy = find(step, "QYY").values;
        const auto& qz = find(step, "QZZ").values;
        const auto& sto = find(step, "STO").values;
        EXPECT_EQ(thk[cell(1, 5, 6)], 1.0e30f);
        EXPECT_EQ(thk[cell(2, 3, 3)], -111.0f);
        EXPECT_GT(thk[cell(1, 3, 3)], 15.0f);  // head minus the bottom 0, under the top 30
        EXPECT_LT(thk[cell(1, 3, 3)], 30.0f);
        if (s == 0) {
            for (const float v : sto) EXPECT_EQ(v, 0.0f);  // steady period of a transient run
        }
        // Package flows by cell, and each package's total against its budget row.
        std::vector<double> package(NRC * NLAY, 0.0);
        const std::map<std::string, std::string> rows = {{"WEL", "WELLS"}, {"DRN", "DRAINS"},
                                                         {"RIV", "RIVER LEAKAGE"}, {"GHB", "HEAD DEP BOUNDS"}};
        for (const auto& [label, row] : rows) {
            double in = 0.0, out = 0.0;
            for (const auto& e : find(step, label).entries) {
                package[cell(e.K, e.I, e.J)] += e.Q;
                (e.Q > 0 ? in : out) += std::abs(e.Q);
            }
            EXPECT_NEAR(in, tables[s].in.at(row), 1e-4 * (1.0 + in)) << label;
            EXPECT_NEAR(out, tables[s].out.at(row), 1e-4 * (1.0 + out)) << label;
        }
        const auto& wel = find(step, "WEL").entries;
        ASSERT_EQ(wel.size(), 2u);  // the well of the inactive cell is named with rate 0
        EXPECT_EQ(wel[1].Q, 0.0f);
        const LinkRecord& rch = find(step, "RCH");
        double recharge = 0.0;
        for (int n = 0; n < NRC; ++n) {
            EXPECT_EQ(rch.layers[n], 1);
            package[n] += rch.values[n];
            recharge += rch.values[n];
        }
        EXPECT_NEAR(recharge, tables[s].in.at("RECHARGE"), 1e-4 * recharge);
        EXPECT_EQ(rch.values[0], 0.0f);  // a specified-head cell takes no recharge

        // Every active cell: what the faces bring, the storage released and
        // the packages sum to zero within the flow closure.
        const auto& cnh = find(step, "CNH").entries;
        EXPECT_EQ(cnh.size(), 5u);
        double storage_in = 0.0, storage_out = 0.0;
        for (int K = 1; K <= NLAY; ++K) {
            for (int I = 1; I <= NROW; ++I) {
                for (int J = 1; J <= NCOL; ++J) {
                    const int n = cell(K, I, J);
                    const double inflow_x = (J > 1 ? qx[n - 1] : 0.0) - qx[n];
                    const double inflow_y = (I > 1 ? qy[n - NCOL] : 0.0) - qy[n];
                    const double inflow_z = (K > 1 ? qz[n - NRC] : 0.0) - qz[n];
                    const double faces = inflow_x + inflow_y + inflow_z;
                    if (thk[n] == 1.0e30f) {
                        EXPECT_EQ(faces, 0.0);
                        continue;
                    }
                    if (K == 1 && J == 1) {  // specified head: its net outflow to the neighbours
                        const auto it = std::find_if(cnh.begin(), cnh.end(),
                                                     [&](const auto& e) { return cell(e.K, e.I, e.J) == n; });
                        ASSERT_NE(it, cnh.end());
                        EXPECT_NEAR(it->Q, -faces, 1e-5 * (1.0 + std::abs(faces)));
                        continue;
                    }
                    const double throughput = std::abs(inflow_x) + std::abs(inflow_y) + std::abs(inflow_z) +
                                              std::abs(sto[n]) + std::abs(package[n]);
                    EXPECT_NEAR(faces + sto[n] + package[n], 0.0, 1e-5 * throughput) << K << " " << I << " " << J;
                    (sto[n] > 0 ? storage_in : storage_out) += std::abs(sto[n]);
                }
            }
        }
        EXPECT_NEAR(storage_in, tables[s].in.at("STORAGE"), 1e-4 * (1.0 + storage_in));
        EXPECT_NEAR(storage_out, tables[s].out.at("STORAGE"), 1e-4 * (1.0 + storage_out));
        if (s > 0) EXPECT_GT(storage_in, 1.0);  // the pumping draws on storage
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
        {"", {{"ETS", "1 0 0 1\n0 0 0 0\nCONSTANT 20.5\nCONSTANT 0.0005\nCONSTANT 2.0\n-1 -1 -1 -1\n"}},
         "\n The ETS Pacakge is used in flow simulation;\n" + extended, false},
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
    EXPECT_NE(r.screen.find("LINK-MT3DMS OUTPUT FILE UNIT 30 (LMT6 FILE \"m.LMT6\") IS ALREADY IN USE BY FILE \"m.hds\""),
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

// The stream and reservoir writers are not built: a link file asked for
// beside either package stops the run before anything is written, naming
// the package, instead of leaving its flows out.
TEST(LinkFile, StreamsOrReservoirsStopTheRunInsteadOfBeingLeftOut) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/creek_hydrographs", box.dir(),
                          std::filesystem::copy_options::recursive);
    box.write("creek.lmt6", "OUTPUT_FILE_HEADER EXTENDED\n");
    box.write("creek.nam", box.read("creek.nam") + "LMT6 90 creek.lmt6\n");
    const vtest::RunResult r = box.run({"creek.nam"});
    EXPECT_NE(r.status, 0);
    const std::string text = " THE TRANSPORT LINK FILE OF THIS BUILD DOES NOT CARRY THE FLOWS OF THE STREAM (STR) PACKAGE:\n"
                             " A TRANSPORT SIMULATION WOULD MISS THEM -- STOP EXECUTION (LMT6BAS6)";
    EXPECT_NE(r.screen.find(text), std::string::npos) << r.screen;
    EXPECT_NE(box.read("creek.lst").find(text), std::string::npos);
}

}  // namespace
