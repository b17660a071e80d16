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
// that is larger) over the change of B.
struct ObservationDifferences {
    std::size_t ND = 0, NPE = 0;
    std::vector<double> value, rounding;
    double at(std::size_t p, std::size_t n) const { return value[n * NPE + p]; }
    double rounding_at(std::size_t p, std::size_t n) const { return rounding[n * NPE + p]; }
};

// Two forward runs per parameter of M in BOX; ND is the number of
// observations of the solved run. MAGNITUDE is the size of the values from
// which an equivalent is formed when it may be smaller than they are (a head
// change is the difference of two heads).
inline ObservationDifferences observation_differences(const Model& m, const vtest::Sandbox& box, std::size_t ND,
                                                      double magnitude = 0.0) {
    ObservationDifferences d;
    d.ND = ND;
    d.NPE = m.params.size();
    d.value.assign(d.ND * d.NPE, 0.0);
    d.rounding.assign(d.ND * d.NPE, 0.0);
    for (std::size_t p = 0; p < d.NPE; ++p) {
        const CentralRuns runs = central_runs(m, box, p, kObservationPerturbation);
        const RunOutput& plus = runs.plus;
        const RunOutput& minus = runs.minus;
        const double dB = runs.dB;
        EXPECT_EQ(plus.obssim.size(), ND) << plus.stop_message;
        EXPECT_EQ(minus.obssim.size(), ND) << minus.stop_message;
        if (plus.obssim.size() != ND || minus.obssim.size() != ND) continue;
        const double scale = m.params[p].ln > 0 ? static_cast<double>(m.params[p].value) : 1.0;
        for (std::size_t n = 0; n < ND; ++n) {
            const double size = std::max({std::fabs(static_cast<double>(plus.obssim[n])),
                                          std::fabs(static_cast<double>(minus.obssim[n])), magnitude});
            d.value[n * d.NPE + p] = scale * (static_cast<double>(plus.obssim[n]) - minus.obssim[n]) / dB;
            d.rounding[n * d.NPE + p] =
                4.0 * std::numeric_limits<float>::epsilon() * size / std::fabs(dB) * std::fabs(scale);
        }
    }
    return d;
}

// The stored sensitivities of SOLVED against D: within TOL of each
// difference plus its rounding and ABSOLUTE; every parameter moves at least
// one equivalent.
inline void expect_stored_sensitivities_match(const Model& m, const RunOutput& solved,
                                              const ObservationDifferences& d, double tol, double absolute = 0.0) {
    ASSERT_EQ(solved.obssens.size(), d.ND * d.NPE);
    for (std::size_t p = 0; p < d.NPE; ++p) {
        int nonzero = 0;
        for (std::size_t n = 0; n < d.ND; ++n) {
            const double expected = d.at(p, n);
            const double got = solved.obssens[n * d.NPE + p];
            EXPECT_NEAR(got, expected, tol * std::fabs(expected) + d.rounding_at(p, n) + absolute)
                << m.params[p].name << ", observation " << n + 1;
            if (got != 0.0) ++nonzero;
        }
        EXPECT_GT(nonzero, 0) << m.params[p].name;
    }
}

// The run that solves the sensitivities of M, checked against the
// differences of its forward runs. Returns the solved run.
inline RunOutput expect_observation_sensitivities_match(const Model& m, double tol, double absolute = 0.0) {
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    EXPECT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    if (solved.status != 0) return solved;
    const ObservationDifferences d = observation_differences(m, box, solved.obssim.size());
    expect_stored_sensitivities_match(m, solved, d, tol, absolute);
    return solved;
}

}  // namespace stest
