// The post-processor files of whole runs of the executable. A regression of
// two parameters (a recharge rate, and a boundary conductance estimated as
// its logarithm) on five noisy heads and one prior equation writes the
// residual-analysis, confidence-interval and linearity-measure files; they
// must carry the covariance, weights, prior information and estimates the
// run printed, and parameter sets computed here from that covariance. A
// second run in the parameter-set mode reads those sets back and must
// simulate, for each, what a separate forward run with its values gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estimation/estimation_model.hpp"
#include "support/lcg.hpp"

using namespace etest;

namespace {

constexpr int ND = 5, NPE = 2;
constexpr double HEAD_SD = 0.3;

// The numbers of a line, in order, D exponents read as E.
std::vector<double> numbers_of(std::string line) {
    for (char& c : line)
        if (c == 'D') c = 'E';
    return otest::numbers(line);
}

double value_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size(), 20));
}

// RCH_W and C_EDGE (its logarithm) estimated; RCH_E and Q_WELL at their
// values. ISENALL -1 runs forward only.
void write_sen(const Sandbox& box, double rch_w, double c_edge, int isenall) {
    box.write("m.sen", "4 " + std::to_string(isenall) + " 0 4\n0 0 0 0\n" + "RCH_W  1 0 " + number(rch_w) +
                           " 1.0E-6 1.0E4 0.0001\nRCH_E  0 0 0.0005 1.0E-6 1.0E4 0.0001\n"
                           "Q_WELL 0 0 -100.0 -1000.0 0.0 0.0001\nC_EDGE 1 1 " +
                           number(c_edge) + " 1.0E-6 1.0E4 1.0\n");
}

void write_hob(const Sandbox& box, const std::vector<double>& observed) {
    std::string t = std::to_string(ND) + " 0 0\n1.0 1.0\n";
    for (int k = 0; k < ND; ++k) {
        const std::string r = std::to_string(kObserved[k][0]), c = std::to_string(kObserved[k][1]);
        const double h = observed[static_cast<std::size_t>(k)];
        t += "H" + r + "_" + c + " 1 " + r + " " + c + " 1 1.0 0.0 0.0 " + number(h) + " " + number(HEAD_SD) + " 1 1\n";
    }
    box.write("m.hob", t);
}

// The simulated heads of a forward run at the given values, from "._os".
std::vector<double> forward_heads(const Sandbox& box, double rch_w, double c_edge) {
    write_aquifer(box);
    write_hob(box, std::vector<double>(ND, 0.0));
    write_sen(box, rch_w, c_edge, -1);
    write_nam(box, false);
    const vtest::RunResult r = box.run({"m.nam"});
    EXPECT_EQ(r.status, 0) << r.screen;
    std::vector<double> h;
    for (const std::string& l : box.lines("mobs._os")) h.push_back(numbers_of(l).at(0));
    EXPECT_EQ(h.size(), static_cast<std::size_t>(ND));
    return h;
}

// Item 2 of the PES file carries IBEFLG and IYCFLG; one prior equation on
// RCH_W at its true value with a coefficient of variation of 0.1.
std::string pes_file(int ibeflg, int iycflg) {
    return "20 0.5 0.0001 0.0\n" + std::to_string(ibeflg) + " " + std::to_string(iycflg) +
           " 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 1\nPRW 0.001 = RCH_W STAT 0.1 2 5\n";
}

}  // namespace

TEST(PostProcessorRuns, RegressionFilesAndTheParameterSetPasses) {
    Sandbox forward, box;
    const std::vector<double> h0 = forward_heads(forward, 0.001, 2.0);
    vtest::Lcg g(44);
    std::vector<double> observed;
    for (const double h : h0) observed.push_back(h + HEAD_SD * 3.4641016 * (g.uniform() - 0.5));

    // The regression, from values off the true ones.
    write_aquifer(box);
    box.write("m.obs", "mobs 0 ALLFILES\n");
    write_hob(box, observed);
    write_sen(box, 0.002, 0.5, 0);
    box.write("m.pes", pes_file(1, 0));
    write_nam(box, true);
    vtest::RunResult r = box.run({"m.nam"});
    std::string lst = box.read("m.lst");
    ASSERT_EQ(r.status, 0) << r.screen << tail_of(lst);
    ASSERT_NE(lst.find(" *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***"), std::string::npos);

    // What the run printed: the error variance and FSTAT (five digits), the
    // covariance (seven digits, "._mv"), the estimates (six digits, "._b").
    const double errvar = value_after(lst, "  CALCULATED ERROR VARIANCE-------------- = ");
    const double fstat = value_after(lst, " F STATISTIC FOR BEALE'S MEASURE SET TO (FSTAT) -------------- = ");
    const std::vector<std::string> mv = box.lines("mobs._mv");
    ASSERT_EQ(mv.size(), 3u);
    std::vector<double> cov;  // column by column; symmetric
    for (int i = 1; i <= NPE; ++i)
        for (const double c : numbers_of(mv[static_cast<std::size_t>(i)])) cov.push_back(c);
    ASSERT_EQ(cov.size(), 4u);
    const auto C = [&](int i, int j) { return cov[static_cast<std::size_t>((j - 1) * NPE + (i - 1))]; };
    // Against the seven digits of "._mv": 1e-6 relative; the six of "._y0": 5e-6.
    const auto near_cov = [&](double got, int i, int j, const std::string& what, double rel = 1e-6) {
        EXPECT_NEAR(got, C(i, j), rel * std::fabs(C(i, j))) << what << " (" << i << "," << j << ")";
    };
    const std::vector<double> estimates = last_values(box);  // by kTrue order: RCH_W, RCH_E, Q_WELL, C_EDGE
    const double b[NPE] = {estimates[0], std::log(estimates[3])};

    // "._rs": the counts, the error variance, the covariance, the root
    // weights 1/0.3, the sensitivity records and the prior row.
    const std::vector<std::string> rs = box.lines("mobs._rs");
    ASSERT_EQ(rs.size(), 11u) << box.read("mobs._rs");
    const std::vector<double> head = numbers_of(rs[0]);
    ASSERT_EQ(head.size(), 9u);
    const std::vector<double> counts(head.begin(), head.begin() + 8);
    EXPECT_EQ(counts, (std::vector<double>{2, 5, 5, 0, 1, 0, 4, 10059}));
    EXPECT_NEAR(head[8], errvar, 1e-4 * errvar);
    EXPECT_EQ(rs[1], "RCH_W      C_EDGE    ");
    near_cov(numbers_of(rs[2]).at(0), 1, 1, "._rs");
    near_cov(numbers_of(rs[2]).at(1), 1, 2, "._rs");
    near_cov(numbers_of(rs[3]).at(0), 2, 2, "._rs");
    for (const double w : numbers_of(rs[4])) EXPECT_NEAR(w, 1.0 / HEAD_SD, 1e-6);
    EXPECT_EQ(numbers_of(rs[4]).size(), 5u);
    const std::vector<double> prior = numbers_of(rs[10]);
    ASSERT_EQ(prior.size(), 3u);
    EXPECT_EQ(prior[0], 1.0);
    EXPECT_EQ(prior[1], 0.0);
    EXPECT_NEAR(prior[2], 1.0 / (0.1 * 0.001), 1e-6 * 1.0e4);

    // "._y0": the counts and the same covariance.
    const std::vector<std::string> y0 = box.lines("mobs._y0");
    ASSERT_EQ(y0.size(), 7u);
    EXPECT_EQ(y0[0], "         5  Item 1: NDCALIB");
    EXPECT_EQ(y0[1], "         1  Item 2: MPR");
    EXPECT_EQ(y0[4], " RCH_W      C_EDGE    ");
    // Fields of 13 columns that a negative value fills to the edge.
    ASSERT_EQ(y0[5].size(), 26u);
    near_cov(numbers_of(y0[5].substr(0, 13)).at(0), 1, 1, "._y0", 5e-6);
    near_cov(numbers_of(y0[5].substr(13)).at(0), 1, 2, "._y0", 5e-6);
    near_cov(numbers_of(y0[6]).at(0), 2, 2, "._y0", 5e-6);

    // "._b1": the estimates as values, the sensitivities of "._rs", and
    // the sets b +/- sqrt(NPE FSTAT) C(:,k) / s_k computed here in regression
    // space.
    const std::vector<std::string> b1 = box.lines("mobs._b1");
    ASSERT_EQ(b1.size(), 19u) << box.read("mobs._b1");
    EXPECT_NEAR(numbers_of(b1[0]).at(5), errvar, 1e-4 * errvar);
    const std::vector<double> values = numbers_of(b1[2]);
    EXPECT_NEAR(values.at(0), estimates[0], 1e-5 * estimates[0]);
    EXPECT_NEAR(values.at(1), estimates[3], 1e-5 * estimates[3]);
    for (int n = 0; n < ND; ++n) {
        const std::vector<double> s6 = numbers_of(b1[static_cast<std::size_t>(7 + n)]);
        const std::vector<double> s8 = numbers_of(rs[static_cast<std::size_t>(5 + n)]);
        for (int k = 0; k < NPE; ++k) EXPECT_NEAR(s6.at(k), s8.at(k), 1e-5 * std::fabs(s8.at(k)) + 1e-12);
    }
    EXPECT_EQ(b1[13], "         0         1");
    EXPECT_EQ(b1[14], " THE PARAMETER SETS FOLLOW");
    const double D = std::sqrt(NPE * fstat);
    std::vector<std::vector<double>> sets;
    for (int k = 1; k <= NPE; ++k) {
        for (const double sign : {-1.0, 1.0}) {
            const std::size_t s = sets.size();
            const std::vector<double> got = numbers_of(b1[15 + s]);
            ASSERT_EQ(got.size(), 2u);
            EXPECT_GT(got[1], 0.0) << "the conductance of set " << s + 1 << " is positive";
            for (int j = 1; j <= NPE; ++j) {
                const double offset = sign * D * C(j, k) / std::sqrt(C(k, k));
                const double want = b[j - 1] + offset;
                // FSTAT printed with five digits, the values with six.
                const double tol = 1e-5 * (std::fabs(b[j - 1]) + std::fabs(offset)) + 1e-6;
                const double in_regression_space = j == 2 ? std::log(got[1]) : got[0];
                EXPECT_NEAR(in_regression_space, want, tol) << "set " << s + 1 << " parameter " << j;
            }
            sets.push_back(got);
        }
    }

    // The parameter-set mode on the completed file: 2 x NPE + 1 passes.
    box.write("m.pes", pes_file(2, -1));
    r = box.run({"m.nam"});
    lst = box.read("m.lst");
    ASSERT_EQ(r.status, 0) << r.screen << tail_of(lst);
    EXPECT_NE(lst.find(" SEN AND PES PROCESSES ARE DEACTIVATED BECAUSE IBEFLG = 2"), std::string::npos);
    EXPECT_EQ(occurrences(lst, " OF PARAMETER-ESTIMATION LOOP"), 2 * NPE);
    const std::vector<std::string> b2 = box.lines("mobs._b2");
    ASSERT_EQ(b2.size(), 2u * sets.size()) << box.read("mobs._b2");
    for (std::size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE("set " + std::to_string(s + 1));
        const std::vector<double> used = numbers_of(b2[2 * s]);
        ASSERT_EQ(used.size(), 2u);
        for (int j = 0; j < NPE; ++j) EXPECT_NEAR(used[j], sets[s][j], 1e-6 * std::fabs(sets[s][j]));
        // Six digits in "._b2", seven in "._os": 6e-6 relative.
        const std::vector<double> heads = numbers_of(b2[2 * s + 1]);
        const std::vector<double> alone = forward_heads(forward, sets[s][0], sets[s][1]);
        ASSERT_EQ(heads.size(), alone.size());
        for (std::size_t n = 0; n < heads.size(); ++n) EXPECT_NEAR(heads[n], alone[n], 6e-6 * std::fabs(alone[n]));
    }
}

// OUTBASE NONE: none of the files, and the parameter-set mode makes one pass.
TEST(PostProcessorRuns, BaseNameNoneWritesNoFileAndMakesOnePass) {
    Sandbox box;
    const std::vector<double> observed = forward_heads(box, 0.001, 2.0);
    box.write("m.obs", "NONE 0\n");
    write_hob(box, observed);
    write_sen(box, 0.001, 2.0, 0);
    for (const int ibeflg : {1, 2}) {
        box.write("m.pes", pes_file(ibeflg, ibeflg == 1 ? 0 : -1));
        write_nam(box, true);
        const vtest::RunResult r = box.run({"m.nam"});
        const std::string lst = box.read("m.lst");
        ASSERT_EQ(r.status, 0) << r.screen << tail_of(lst);
        if (ibeflg == 2) {
            EXPECT_EQ(occurrences(lst, " OF PARAMETER-ESTIMATION LOOP"), 0);
        }
    }
    for (const char* suffix : {"._rs", "._y0", "._b1", "._b2"}) {
        EXPECT_FALSE(box.exists(std::string("NONE") + suffix)) << suffix;
        EXPECT_FALSE(box.exists(std::string("mobs") + suffix)) << suffix;
    }
}

// A completed file without the marker line stops the parameter-set mode
// after its first pass through the error stop: status 1, the message in the
// listing and in the error file that is kept.
TEST(PostProcessorRuns, CompletedFileWithoutItsSetsStopsTheRun) {
    Sandbox box;
    write_aquifer(box);
    write_hob(box, std::vector<double>(ND, 20.0));
    write_sen(box, 0.001, 2.0, 0);
    box.write("m.pes", pes_file(2, -1));
    write_nam(box, true);
    box.write("mobs._b1", "         2         5         0         1         0      1.00000\n");
    const vtest::RunResult r = box.run({"m.nam"});
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::string message = "\n\n\n PARAMETER SETS NOT FOUND IN KORBEL.DAT -- STOP EXECUTION\n";
    EXPECT_NE(box.read("m.lst").find(message), std::string::npos) << tail_of(box.read("m.lst"));
    EXPECT_NE(box.read("vldnerr.p00").find(" PARAMETER SETS NOT FOUND IN KORBEL.DAT"), std::string::npos);
    EXPECT_NE(r.screen.find("Error condition or warning reported"), std::string::npos) << r.screen;
    EXPECT_FALSE(box.exists("mobs._b2") && !box.read("mobs._b2").empty());
}

// MAX-ITER 0 with IYCFLG 1: one pass, and "._y1" holds the counts, the
// names, the simulated values of "._os", the weights and one sensitivity
// record per observation. No residual-analysis file without the update.
TEST(PostProcessorRuns, ConfidenceIntervalFileOfTheObservations) {
    Sandbox box;
    const std::vector<double> heads = forward_heads(box, 0.001, 2.0);
    write_hob(box, heads);
    write_sen(box, 0.001, 2.0, 0);
    box.write("m.pes", "0 0.5 0.0001 0.0\n0 1 1 0 0 0.0 0.001 1.5 0\n0 0 0\n0.08 0.0 0\n0 0 0\n");
    write_nam(box, true);
    const vtest::RunResult r = box.run({"m.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << tail_of(box.read("m.lst"));
    const std::vector<std::string> y1 = box.lines("mobs._y1");
    ASSERT_EQ(y1.size(), 5u + ND) << box.read("mobs._y1");
    EXPECT_EQ(y1[0], "         2         5         5         0  Item 1: NVAR NOBS NHT IFSTAT");
    EXPECT_EQ(y1[1].substr(0, 13), "H1_2         ");
    EXPECT_EQ(numbers_of(y1[2]), (std::vector<double>{1, 1, 1, 1, 1}));
    const std::vector<double> simulated = numbers_of(y1[3]);
    ASSERT_EQ(simulated.size(), heads.size());
    // Six digits against the seven of "._os".
    for (std::size_t n = 0; n < heads.size(); ++n) EXPECT_NEAR(simulated[n], heads[n], 6e-6 * std::fabs(heads[n]));
    for (const double w : numbers_of(y1[4])) EXPECT_NEAR(w, 1.0 / (HEAD_SD * HEAD_SD), 1e-5);
    // More recharge raises every head.
    for (int n = 0; n < ND; ++n) {
        const std::vector<double> s = numbers_of(y1[static_cast<std::size_t>(5 + n)]);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_GT(s[0], 0.0) << "observation " << n + 1;
    }
    EXPECT_FALSE(box.exists("mobs._rs"));
    EXPECT_FALSE(box.exists("mobs._y0"));
}
