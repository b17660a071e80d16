// Sensitivities of simulated equivalents against central finite differences:
// for every parameter B, the equivalents of two forward runs with
// B(1 + 1e-3) and B(1 - 1e-3), differenced over the change of B (times B for
// a log-transformed parameter, whose stored sensitivity is that with respect
// to ln B), against the sensitivities the run that solved them stored.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "sensitivity/sensitivity_run.hpp"

namespace stest {

constexpr double kObservationPerturbation = 1e-3;

// The differences of every parameter position p and observation n
// (element n * NPE + p), with the single-precision rounding they carry: 4
// units of the last place of the larger equivalent (or of MAGNITUDE, when
// that is larger) over the change of B. The positions are those of the
// parameters whose sensitivities are solved, in the order of the SEN file;
// PARAMETER holds the index in the model's list of each.
struct ObservationDifferences {
    std::size_t ND = 0, NPE = 0;
    std::vector<std::size_t> parameter;
    std::vector<double> value, rounding;
    double at(std::size_t p, std::size_t n) const { return value[n * NPE + p]; }
    double rounding_at(std::size_t p, std::size_t n) const { return rounding[n * NPE + p]; }
};

// Two forward runs per solved parameter of M in BOX, at B(1 +- PERTURBATION);
// ND is the number of observations of the solved run. MAGNITUDE is the size
// of the values from which an equivalent is formed when it may be smaller
// than they are (a head change is the difference of two heads).
inline ObservationDifferences observation_differences(const Model& m, const vtest::Sandbox& box, std::size_t ND,
                                                      double magnitude = 0.0,
                                                      double perturbation = kObservationPerturbation) {
    ObservationDifferences d;
    d.ND = ND;
    for (std::size_t i = 0; i < m.params.size(); ++i)
        if (m.params[i].isens > 0) d.parameter.push_back(i);
    d.NPE = d.parameter.size();
    d.value.assign(d.ND * d.NPE, 0.0);
    d.rounding.assign(d.ND * d.NPE, 0.0);
    for (std::size_t position = 0; position < d.NPE; ++position) {
        const std::size_t i = d.parameter[position];
        const CentralRuns runs = central_runs(m, box, i, perturbation);
        const RunOutput& plus = runs.plus;
        const RunOutput& minus = runs.minus;
        const double dB = runs.dB;
        EXPECT_EQ(plus.status, 0) << m.params[i].name << " " << plus.stop_message;
        EXPECT_EQ(minus.status, 0) << m.params[i].name << " " << minus.stop_message;
        EXPECT_EQ(plus.obssim.size(), ND) << plus.stop_message;
        EXPECT_EQ(minus.obssim.size(), ND) << minus.stop_message;
        if (plus.obssim.size() != ND || minus.obssim.size() != ND) continue;
        const double scale = m.params[i].ln > 0 ? static_cast<double>(m.params[i].value) : 1.0;
        for (std::size_t n = 0; n < ND; ++n) {
            const double size = std::max({std::fabs(static_cast<double>(plus.obssim[n])),
                                          std::fabs(static_cast<double>(minus.obssim[n])), magnitude});
            d.value[n * d.NPE + position] = scale * (static_cast<double>(plus.obssim[n]) - minus.obssim[n]) / dB;
            d.rounding[n * d.NPE + position] =
                4.0 * std::numeric_limits<float>::epsilon() * size / std::fabs(dB) * std::fabs(scale);
        }
    }
    return d;
}

// The stored sensitivities of SOLVED against D: within TOL of each
// difference plus its rounding and ABSOLUTE; every parameter moves at least
// one equivalent.
inline void expect_stored_sensitivities_match(const Model& m, const RunOutput& solved, const ObservationDifferences& d,
                                              double tol, double absolute = 0.0) {
    ASSERT_EQ(solved.obssens.size(), d.ND * d.NPE);
    for (std::size_t p = 0; p < d.NPE; ++p) {
        int nonzero = 0;
        for (std::size_t n = 0; n < d.ND; ++n) {
            const double expected = d.at(p, n);
            const double got = solved.obssens[n * d.NPE + p];
            EXPECT_NEAR(got, expected, tol * std::fabs(expected) + d.rounding_at(p, n) + absolute)
                << m.params[d.parameter[p]].name << ", observation " << n + 1;
            if (got != 0.0) ++nonzero;
        }
        EXPECT_GT(nonzero, 0) << m.params[d.parameter[p]].name;
    }
}

// The run that solves the sensitivities of M, checked against the
// differences of its forward runs (at B(1 +- PERTURBATION)). Returns the
// solved run.
inline RunOutput expect_observation_sensitivities_match(const Model& m, double tol, double absolute = 0.0,
                                                        double perturbation = kObservationPerturbation) {
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    EXPECT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    if (solved.status != 0) return solved;
    const ObservationDifferences d = observation_differences(m, box, solved.obssim.size(), 0.0, perturbation);
    expect_stored_sensitivities_match(m, solved, d, tol, absolute);
    return solved;
}

}  // namespace stest
