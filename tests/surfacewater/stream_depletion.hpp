// Stream depletion by a well: a straight stream along the western edge of a
// confined aquifer (column 1, every row), holding the aquifer at its stage
// through a large bed conductance, and a well at distance d east of it
// pumping Q from t = 0. The stream gives the well the fraction
// erfc(sqrt(S d^2 / (4 T t))) of its pumping (Glover's solution for a stream
// that fully penetrates the aquifer). T = 500 m2/d, S = 0.2, d = 200 m on a
// grid of 50 m cells (days, metres) large enough that its far edges stay
// still. The test adds the stream package and the well.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"
#include "support/world.hpp"

namespace stest {

struct StreamDepletion {
    static constexpr int NUMCOL = 41, NUMROW = 81;
    static constexpr int WELL_ROW = 41, WELL_COL = 5;
    static constexpr double T = 500.0, S = 0.2, d = 200.0, CELL = 50.0;

    std::vector<vtest::Period> periods;

    explicit StreamDepletion(std::vector<vtest::Period> p) : periods(std::move(p)) {}

    // The fraction of the pumping the stream supplies at time t.
    static double fraction(double t) { return std::erfc(std::sqrt(S * d * d / (4.0 * T * t))); }

    // Grid, basic package, block-centred flow and output control (a printed
    // budget at every time step) of the aquifer, heads starting at h0.
    void aquifer(btest::Model& m, double h0) const {
        m.dis = "1 " + std::to_string(NUMROW) + " " + std::to_string(NUMCOL) + " " + std::to_string(periods.size()) +
                " 4 2\n0\nCONSTANT 50.0\nCONSTANT 50.0\nCONSTANT 20.0\nCONSTANT -30.0\n";
        for (const vtest::Period& p : periods)
            m.dis += std::to_string(p.perlen) + " " + std::to_string(p.ntstep) + " " + std::to_string(p.tsmult) +
                     (p.steady != 0 ? " SS\n" : " TR\n");
        m.bas = "FREE\nCONSTANT 1\n-999.0\nCONSTANT " + std::to_string(h0) + "\n";
        m.bcf = "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 0.2\nCONSTANT 500.0\n";
        m.oc.clear();
        for (std::size_t k = 0; k < periods.size(); ++k)
            for (int n = 1; n <= periods[k].ntstep; ++n)
                m.oc += "PERIOD " + std::to_string(k + 1) + " STEP " + std::to_string(n) + "\n  PRINT BUDGET\n";
    }
    // The well's input: Q pumped through every stress period.
    std::string well(double Q) const {
        std::string w =
            "1 0\n1\n1 " + std::to_string(WELL_ROW) + " " + std::to_string(WELL_COL) + " " + std::to_string(-Q) + "\n";
        for (std::size_t k = 1; k < periods.size(); ++k) w += "-1\n";
        return w;
    }
    // The end time of every time step.
    std::vector<double> step_ends() const {
        std::vector<double> ends;
        double t = 0.0;
        for (const vtest::Period& p : periods) {
            const double perlen = p.perlen, tsmult = p.tsmult;
            double dt =
                tsmult == 1.0 ? perlen / p.ntstep : perlen * (tsmult - 1.0) / (std::pow(tsmult, p.ntstep) - 1.0);
            for (int n = 0; n < p.ntstep; ++n, dt *= tsmult) ends.push_back(t += dt);
        }
        return ends;
    }
};

}  // namespace stest
