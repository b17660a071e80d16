// A regression of ND head observations on NPE parameters for the tests of
// the estimation update: the observation and parameter arrays, the work
// arrays of the update and the problem that points at them. The parameters
// are P1, P2, ... at list positions 1..NPE, of type "Q", not
// log-transformed; the screen goes to a scratch file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "estimation/pes1gau1.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace etest {

struct Regression {
    int ND, NPE;
    // sens and sensold NPE x ND, parameter fastest; value and start by
    // list position.
    std::vector<float> sens, obs, sim, wt, sensold, value, start;
    std::vector<std::int32_t> ln;
    std::vector<int> order;
    std::vector<vld::FixedStr<10>> names;
    std::vector<vld::FixedStr<4>> types;
    std::vector<double> nemat, negrad, scale, step, qn, qngrad, qnwork, qns, histchg;
    std::vector<std::int32_t> histpar;
    std::vector<float> histamp, histmax, histdamp;
    vld::Units io;
    std::FILE* screen = std::tmpfile();

    // clang-format off
    Regression(int nd, int npe)
        : ND(nd), NPE(npe), sens(nd * npe), obs(nd), sim(nd), wt(nd, 1.0f), sensold(nd * npe), value(npe, 1.0f),
          start(npe, 1.0f), ln(npe, 0), order(npe), names(npe), types(npe, vld::FixedStr<4>("Q")), nemat(npe * npe),
          negrad(npe), scale(npe), step(npe), qn(npe * npe), qngrad(npe), qnwork(npe), qns(npe), histchg(10),
          histpar(10), histamp(10), histmax(10), histdamp(10) {
        for (int i = 0; i < npe; ++i) {
            order[i] = i + 1;
            const char name[3] = {'P', static_cast<char>('1' + i), '\0'};
            names[i] = vld::FixedStr<10>(name);
        }
        io.set_console(screen, nullptr);
    }
    // clang-format on
    ~Regression() { std::fclose(screen); }

    vld::RegressionProblem problem() {
        vld::RegressionProblem p;
        p.ND = ND;
        p.NPE = NPE;
        p.NPLIST = NPE;
        p.NHEADOBS = ND;
        p.OBSSENS = sens.data();
        p.OBSVAL = obs.data();
        p.OBSSIM = sim.data();
        p.OBSWT = wt.data();
        p.OBSSENSOLD = sensold.data();
        p.PARVALUE = value.data();
        p.PARSTART = start.data();
        p.LN = ln.data();
        p.SENORDER = order.data();
        p.PARNAM = names.data();
        p.PARTYP = types.data();
        return p;
    }
    vld::UpdateWork work() {
        return vld::UpdateWork{nemat.data(),   negrad.data(),  scale.data(),   step.data(),    qn.data(),
                               qngrad.data(),  qnwork.data(),  qns.data(),     histchg.data(), histpar.data(),
                               histamp.data(), histmax.data(), histdamp.data()};
    }
};

}  // namespace etest
