// A small grid of soil cells for the tests of the Richards-equation
// formulation and budget routines, called with their arguments directly.
//
// Every cell is 10 high (layer K from 10*(NUMLAY-K+1) down to 10*(NUMLAY-K))
// unless a test moves its top or bottom; DELR is 2 and DELC 3. The one soil
// is of the Haverkamp form with separate pairs (ISC -2): relative
// conductivity 1/(1 + s), so that a suction of 4 gives 0.2 and a suction
// of 1 gives 0.5; saturation (1 - Sr) A/(A + s^B) + Sr with A 2, B 1.5,
// Sr 0.1, porosity 0.4. Its tables cover pressure heads from -1e-4 to
// -1e-3 only, so every unsaturated head of a test takes the closed forms.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/units.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/unz1ref1_tables.hpp"

namespace reftest {

using namespace vld;

// The soil of the fixture in double precision, as its formulas stand.
inline double kr_of(double s) { return 1.0 / (1.0 + s); }
inline double sat_of(double s) { return 0.9 * 2.0 / (2.0 + std::pow(s, 1.5)) + 0.1; }
inline double cap_of(double s) {
    const double d = std::pow(s, 1.5) + 2.0;
    return (0.4 - 0.04) * 2.0 * 1.5 * std::pow(s, 0.5) / (d * d);
}

struct Fixture {
    int NC, NR, NL;
    std::int64_t NRC, N;
    std::vector<float> BOTELEV;  // slices 0..NL
    std::vector<int> BOTIDX, LAYHDEP;
    std::vector<double> HNEW;
    std::vector<float> HPREV, STOPRIM, CR, CC, CV, CVSAV, CRSAV, CCSAV, KRCELL, SOLDCELL, HEADCOEF, RIGHTSIDE, DELR,
        DELC, BUFF;
    std::vector<std::int32_t> IBOUND, SOILTYP;
    // The soil and its tables.
    std::vector<float> HTAB{-1e-4f, -1e-3f}, KRTAB{1.0f, 1.0f}, SATTAB{1.0f, 1.0f}, CAPTAB{0.0f, 0.0f};
    std::vector<float> SLOPES{0.0f, 0.0f};  // of every table: the entries are equal
    std::vector<float> SOILPA{1.0f, 2.0f}, SOILPB{1.0f, 1.5f}, SATRES{0.1f}, POROS{0.4f};
    std::vector<std::int32_t> ISC{-2};
    int IKRAVG = 2;
    int CONDSAVED = 0;
    float DELT = 0.5f;
    Units io;

    // clang-format off
    Fixture(int nc, int nr, int nl)
        : NC(nc), NR(nr), NL(nl), NRC(std::int64_t{nc} * nr), N(NRC * nl),
          BOTELEV(static_cast<std::size_t>(NRC * (nl + 1))), BOTIDX(static_cast<std::size_t>(nl)),
          LAYHDEP(static_cast<std::size_t>(nl), 1), HNEW(N, 0.0), HPREV(N, 0.0f), STOPRIM(N, 0.0f),
          CR(N, 0.0f), CC(N, 0.0f), CV(N, 0.0f), CVSAV(N, 0.0f), CRSAV(N, 0.0f), CCSAV(N, 0.0f), KRCELL(N, 1.0f),
          SOLDCELL(N, 0.0f), HEADCOEF(N, 0.0f), RIGHTSIDE(N, 0.0f), DELR(static_cast<std::size_t>(nc), 2.0f),
          DELC(static_cast<std::size_t>(nr), 3.0f), BUFF(N, 0.0f), IBOUND(N, 1), SOILTYP(N, 1) {
        for (int s = 0; s <= nl; ++s)
            for (std::int64_t c = 0; c < NRC; ++c) BOTELEV[s * NRC + c] = 10.0f * static_cast<float>(nl - s);
        for (int K = 1; K <= nl; ++K) BOTIDX[K - 1] = K;
    }
    // clang-format on
    std::int64_t at(int J, int I, int K) const { return (K - 1) * NRC + std::int64_t{I - 1} * NC + (J - 1); }
    float& top(int J, int I, int K) { return BOTELEV[(K - 1) * NRC + std::int64_t{I - 1} * NC + (J - 1)]; }
    float& bottom(int J, int I, int K) { return BOTELEV[K * NRC + std::int64_t{I - 1} * NC + (J - 1)]; }
    float centre(int J, int I, int K) { return (top(J, I, K) + bottom(J, I, K)) / 2.0f; }
    // Sets the head of a cell from its pressure head (0 or more: saturated).
    void pressure(int J, int I, int K, double hp) { HNEW[at(J, I, K)] = centre(J, I, K) + hp; }

    SoilTables soils() const {
        SoilTables t;
        t.NSOIL = 1;
        t.NTAB = 2;
        t.HTAB = HTAB.data();
        t.KRTAB = KRTAB.data();
        t.SATTAB = SATTAB.data();
        t.CAPTAB = CAPTAB.data();
        t.KRSLOPE = t.SATSLOPE = t.CAPSLOPE = SLOPES.data();
        t.SOILPA = SOILPA.data();
        t.SOILPB = SOILPB.data();
        t.SATRES = SATRES.data();
        t.POROS = POROS.data();
        t.ISC = ISC.data();
        t.LOGHTAB1 = std::log10(1e-4f);
        t.DLOGHTAB = std::log10(1e-3f) - t.LOGHTAB1;
        return t;
    }

    // One call of the formulation, after clearing the equations, in outer
    // iteration ITERNUM (the start-of-step saturations are taken in the
    // first).
    int ITERNUM = 1;
    void formulate() {
        std::fill(HEADCOEF.begin(), HEADCOEF.end(), 0.0f);
        std::fill(RIGHTSIDE.begin(), RIGHTSIDE.end(), 0.0f);
        UNZ1REF1FM(io, IBOUND.data(), NC, NR, NL, HNEW.data(), BOTELEV.data(), BOTIDX.data(), CVSAV.data(), CV.data(),
                   IKRAVG, CC.data(), CR.data(), soils(), SOILTYP.data(), DELT, HPREV.data(), STOPRIM.data(),
                   DELR.data(), DELC.data(), HEADCOEF.data(), RIGHTSIDE.data(), 1, 1, ITERNUM, 0, CONDSAVED,
                   CRSAV.data(), CCSAV.data(), LAYHDEP.data(), KRCELL.data(), SOLDCELL.data());
    }
};

}  // namespace reftest
