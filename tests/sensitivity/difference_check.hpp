// Sensitivities of whole simulations against central finite differences of
// the forward model: for every parameter B whose sensitivities are solved,
// the heads of two forward runs with B(1 + e) and B(1 - e), differenced,
// against the sensitivity the process solved at every time step; and the
// budget of every sensitivity solve closes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sensitivity/sensitivity_run.hpp"

namespace stest {

constexpr double kPerturbation = 1e-3;

// The comparison of one parameter: at every time step and every active cell
// whose sensitivity s is above 1e-3 times the largest of its step, the head
// difference of the two forward runs against s (B+ - B-), within TOL of it
// and ALLOWANCE (m). The heads of a forward run carry the rounding of the
// single-precision equations; where storage and convertible layers make
// them iterate it is a few 1e-7 m, which the allowance covers.
struct Comparison {
    double worst = 0.0;  // the largest relative difference
    std::string where;
    int failures = 0;
    int compared = 0;
    double miss_squares = 0.0;        // the sum over the cells compared of (s dB - dh)^2
    double difference_squares = 0.0;  // and of dh^2
    // The root-mean-square miss relative to that of the head differences.
    double relative_rms() const {
        return difference_squares > 0.0 ? std::sqrt(miss_squares / difference_squares) : 0.0;
    }
};

inline Comparison compare_with_differences(const Model& m, const vtest::Sandbox& box, const RunOutput& solved,
                                           std::size_t p, std::size_t position, double tol, double allowance,
                                           double perturbation = kPerturbation) {
    const CentralRuns runs = central_runs(m, box, p, perturbation);
    const RunOutput& plus = runs.plus;
    const RunOutput& minus = runs.minus;
    const double dB = runs.dB;
    EXPECT_EQ(plus.status, 0) << plus.stop_message << plus.listing;
    EXPECT_EQ(minus.status, 0) << minus.stop_message << minus.listing;
    Comparison w;
    if (plus.heads.size() != solved.heads.size() || minus.heads.size() != solved.heads.size()) {
        ADD_FAILURE() << "the forward runs have other time steps";
        return w;
    }
    for (std::size_t n = 0; n < solved.heads.size(); ++n) {
        const std::vector<double>& s = solved.sens[n][position];
        double smax = 0.0;
        for (double v : s) smax = std::max(smax, std::fabs(v));
        for (std::size_t c = 0; c < s.size(); ++c) {
            if (solved.ibound[c] == 0 || !(std::fabs(s[c]) > 1e-3 * smax)) continue;
            ++w.compared;
            const double dh = plus.heads[n][c] - minus.heads[n][c];
            const double miss = std::fabs(s[c] * dB - dh);
            w.miss_squares += miss * miss;
            w.difference_squares += dh * dh;
            if (miss > tol * std::fabs(s[c] * dB) + allowance) ++w.failures;
            const double rel = miss / std::fabs(s[c] * dB);
            if (rel > w.worst) {
                w.worst = rel;
                w.where = "step " + std::to_string(n + 1) + " cell " + std::to_string(c + 1) + ": solved " +
                          number(s[c]) + ", differences " + number(dh / dB);
            }
        }
    }
    return w;
}

// Every parameter against its differences, and every sensitivity budget
// closed within 0.01 percent. Returns the run that solved them.
inline RunOutput expect_sensitivities_match(const Model& m, double tol, double allowance,
                                            double perturbation = kPerturbation) {
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    EXPECT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    if (solved.status != 0 || solved.sens.empty()) return solved;
    std::size_t positions = 0;
    for (const SenParameter& p : m.params) positions += p.isens > 0 ? 1 : 0;
    for (const auto& step : solved.sens) EXPECT_EQ(step.size(), positions);
    std::size_t position = 0;
    for (std::size_t p = 0; p < m.params.size(); ++p) {
        if (m.params[p].isens <= 0) continue;
        const Comparison w = compare_with_differences(m, box, solved, p, position++, tol, allowance, perturbation);
        EXPECT_GT(w.compared, 0) << m.params[p].name;
        EXPECT_EQ(w.failures, 0) << m.params[p].name << " of " << w.compared << " cells; the largest relative "
                                 << "difference " << w.worst << " at " << w.where;
    }
    const std::vector<double> d = sensitivity_discrepancies(solved.listing);
    EXPECT_EQ(d.size(), solved.sens.size() * positions);
    for (double e : d) EXPECT_LE(std::fabs(e), 0.01);
    return solved;
}

}  // namespace stest
