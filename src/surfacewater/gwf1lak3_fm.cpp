// Lake package: the formulate phase. Each outer iteration computes the new
// lake stages from the lakes' water budgets with the heads of the previous
// solve: one weighted implicit update in a transient period, Newton
// iterations on the stage with the heads held in a steady period. A closing
// pass then adds the seepage of every interface at the new stages to the
// equations of its aquifer cell, so that the aquifer always sees the stages
// the lakes' budgets give for its heads, and converged heads mean converged
// stages.
#include <cmath>
#include <string>

#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld {

namespace {

using lake::Grid;
using lake::Tables;

// One pass over the interfaces: the seepage sums, wetted areas and
// precipitation and evaporation of every lake at its weighted stage. In
// Newton mode the interfaces of converged lakes are skipped and the seepage
// is summed per lake; with FORMULATE the seepage enters HEADCOEF and
// RIGHTSIDE.
void seepage_pass(Simulation& sim, const Tables& t, const Grid& g, bool newton, bool formulate) {
    const Gwf1Lak3& k = sim.lak;
    const double theta = k.THETA;
    const double* HNEW = sim.HNEW();
    std::int32_t* IBOUND = sim.IBOUND();
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();

    for (int L = 1; L <= k.NLAKES; ++L)
        t.LKCONDSUM(L) = t.LKCHSUM(L) = t.LKEVAPQ(L) = t.LKPRECQ(L) = t.LKSEEPSUM(L) = t.LKSURFAREA(L) = 0.0f;

    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        if (newton && t.LKCONVFLG(f.L) == 1) continue;
        const lake::Geometry x = lake::geometry_of(t, g, f);
        const double Sw = lake::weighted_stage(t, f.L, theta);
        const double C = t.LKIFCOND(n);
        lake::Seepage s;
        if (C != 0.0) {
            s = lake::interface_seepage(t, x, f, g, HNEW, IBOUND, C, Sw, theta);
            if (s.skipped) continue;
            if (x.vertical && s.recv < 0) lake::no_aquifer_under_lake(sim, n, f);
            // A lake standing at or below its bed leaves the cell above the
            // interface inactive.
            if (x.vertical && !s.seeps && f.K > 1) IBOUND[g.cell(f.J, f.I, f.K - 1)] = 0;
            if (formulate && s.seeps) {
                if (s.head_dependent) {
                    HEADCOEF[x.cell] -= s.C;
                    RIGHTSIDE[x.cell] -= Sw * s.C;
                } else if (x.vertical) {
                    RIGHTSIDE[s.recv] -= s.Q;
                }
            }
        }
        if (x.vertical && Sw > x.Bl) {
            t.LKEVAPQ(f.L) += t.LKEVAPR(f.L) * x.A;
            t.LKPRECQ(f.L) += t.LKPRECIP(f.L) * x.A;
            t.LKSURFAREA(f.L) += x.A;
        }
        if (newton) t.LKSEEPSUM(f.L) -= s.Q;
    }
}

// Stops the run on a stage of lake L, or a water balance of the
// steady-state iteration, that is not a finite number: finite rates whose
// balance single precision cannot hold, from the stage S0 the step or the
// iteration starts from.
void require_finite_stage(Simulation& sim, const Tables& t, int L, float S0, float balance, float stage) {
    if (std::isfinite(balance) && std::isfinite(stage)) return;
    auto n = [](float v) { return fmt::message_number(v); };
    const std::string what = std::isfinite(stage) ? "ITS WATER BALANCE AT THE STAGE " + n(S0) + " IS " + n(balance)
                                                  : "ITS STAGE FROM THE STAGE " + n(S0) + " IS " + n(stage);
    sim.io.write(sim.IULIST, "(1X,/1X,A,/1X,A,/1X,'-- STOP EXECUTION (GWF1LAK3FM)')",
                 "LAKE " + std::to_string(L) + " IN TIME STEP " + std::to_string(sim.STEPNUM) + " OF STRESS PERIOD " +
                     std::to_string(sim.PERNUM) + ": " + what + ", NOT A FINITE NUMBER: THE RATES OF ITS WATER BALANCE",
                 "ARE BEYOND SINGLE PRECISION (PRECIPITATION " + n(t.LKPRECQ(L)) + ", EVAPORATION " + n(t.LKEVAPQ(L)) +
                     ", RUNOFF " + n(lake::runoff_rate(t, L)) + ", WITHDRAWAL " + n(t.LKWITHDR(L)) +
                     ", STREAM INFLOW " + n(t.LKSWIN(L)) + ", OUTFLOW " + n(t.LKSWOUT(L)) + ", SEEPAGE " +
                     n(t.LKSEEPSUM(L)) + ", SEEPAGE CONDUCTANCE " + n(t.LKCONDSUM(L)) + ")");
    USTOP(" ");
}

// The transient update of every lake with a wetted area: its water balance
// over the step with the seepage sums of the pass, weighted by THETA.
void transient_update(Simulation& sim, const Tables& t) {
    const Gwf1Lak3& k = sim.lak;
    const float theta = k.THETA;
    for (int L = 1; L <= k.NLAKES; ++L) {
        if (!(t.LKSURFAREA(L) > 0.0f)) continue;
        const float R = lake::runoff_rate(t, L);
        const float D = sim.DELT / t.LKSURFAREA(L);
        t.LKSTAGE(L) =
            (t.LKSTGPREV(L) + D * (t.LKPRECQ(L) - t.LKEVAPQ(L) + R - t.LKWITHDR(L) + t.LKSWIN(L) - t.LKSWOUT(L) -
                                   (1.0f - theta) * t.LKSTGPREV(L) * t.LKCONDSUM(L) + t.LKCHSUM(L))) /
            (1.0f + D * theta * t.LKCONDSUM(L));
        require_finite_stage(sim, t, L, t.LKSTGPREV(L), 0.0f, t.LKSTAGE(L));
    }
}

// One Newton step of every open lake with a wetted area.
void newton_update(Simulation& sim, const Tables& t) {
    const Gwf1Lak3& k = sim.lak;
    for (int L = 1; L <= k.NLAKES; ++L) {
        if (!(t.LKSURFAREA(L) > 0.0f) || t.LKCONVFLG(L) != 0) continue;
        const float R = lake::runoff_rate(t, L);
        const float F = t.LKPRECQ(L) - t.LKEVAPQ(L) + R - t.LKWITHDR(L) + t.LKSWIN(L) - t.LKSWOUT(L) + t.LKSEEPSUM(L);
        const float slope = t.LKDOUTQ(L) + t.LKCONDSUM(L);
        const float S0 = t.LKSTGPREV(L);
        require_finite_stage(sim, t, L, S0, F, S0);
        // Without seepage or outflow that the stage drives there is no
        // Newton step: the stage stays and the lake stays open.
        if (!(slope > 0.0f)) continue;
        t.LKSTGPREV(L) = S0 + F / slope;
        // A stage reset to the middle of its bounds balances nothing: it
        // does not count as converged, so a lake whose balance lies outside
        // its bounds keeps violating them until the limit.
        bool reset = false;
        if (t.LKSTGPREV(L) > t.LKSSMAX(L) || t.LKSTGPREV(L) < t.LKSSMIN(L)) {
            reset = true;
            sim.io.write(sim.IULIST,
                         "(/1X,'ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS SPECIFIED MAXIMUM OR MINIMUM ',F10.2)",
                         t.LKSTGPREV(L));
            t.LKBNDCNT(L) += 1;
            if (t.LKBNDCNT(L) >= 10) {
                sim.io.write(sim.IULIST,
                             "(1X,'LAKE',I3,3X,'STAGE REPEATEDLY EXCEEDS ITS BOUNDS -- STOPPING EXECUTION')", L);
                USTOP(" ");
            }
            t.LKSTGPREV(L) = (t.LKSSMIN(L) + t.LKSSMAX(L)) / 2.0f;
        }
        t.LKSTAGE(L) = t.LKSTGPREV(L);
        if (!reset && std::fabs(t.LKSTGPREV(L) - S0) <= k.SSLKTOL) t.LKCONVFLG(L) = 1;
    }
}

// "DID NOT CONVERGE TO STEADY-STATE" for every lake still open.
void report_unconverged(Simulation& sim, const Tables& t) {
    for (int L = 1; L <= sim.lak.NLAKES; ++L)
        if (t.LKCONVFLG(L) == 0)
            sim.io.write(sim.IULIST,
                         "(1X,'ITERATION ',I3,2X,'LAKE ',I3,2X,'STAGE ',F10.4,2X,'DID NOT CONVERGE TO STEADY-STATE')",
                         sim.ITERNUM, L, t.LKSTGPREV(L));
}

}  // namespace

void GWF1LAK3FM(Simulation& sim) {
    const Gwf1Lak3& k = sim.lak;
    if (k.NLKIFACE == 0) return;
    const Tables t(sim);
    const Grid g(sim);
    const int NL = k.NLAKES;
    const bool steady = sim.SSFLAG[sim.PERNUM] != 0;

    for (int L = 1; L <= NL; ++L) {
        t.LKCONVFLG(L) = 0;
        t.LKBNDCNT(L) = 0;
        t.LKSWIN(L) = t.LKDOUTQ(L) = t.LKSWOUT(L) = 0.0f;
    }
    // Stream segments into and out of each lake.
    for (int L = 1; L <= NL; ++L) {
        for (int i = 1; i <= k.MXLKINSEG; ++i) {
            const int s = t.LKINSEG(L, i);
            if (s > 0) t.LKSWIN(L) += t.LAKQIN(s);
        }
        for (int i = 1; i <= k.MXLKOUTSEG; ++i) {
            const int s = t.LKOUTSEG(L, i);
            if (s <= 0) continue;
            t.LKSWOUT(L) += t.LAKQOUT(s);
            if (steady) t.LKDOUTQ(L) += t.LAKQDRV(s);
        }
    }

    if (!steady) {
        seepage_pass(sim, t, g, false, false);
        transient_update(sim, t);
    } else if (k.NSSLKITER < 1) {
        // Newton passes until every lake with a wetted area has converged.
        report_unconverged(sim, t);
    } else {
        for (int n = 1;; ++n) {
            seepage_pass(sim, t, g, true, false);
            newton_update(sim, t);
            bool open = false;
            for (int L = 1; L <= NL; ++L) open = open || (t.LKCONVFLG(L) == 0 && t.LKSURFAREA(L) > 0.0f);
            if (!open) {
                sim.io.write(sim.IULIST, "(1X,'ALL LAKES CONVERGED TO STEADY-STATE AFTER ',I3,2X,'ITERATIONS')", n);
                sim.io.write(sim.IULIST, "(1X,'LAKE STAGES = ',10F11.3)",
                             std::span<const float>(t.LKSTAGE.data(), static_cast<std::size_t>(NL)));
                break;
            }
            if (n >= k.NSSLKITER) {
                report_unconverged(sim, t);
                break;
            }
        }
    }
    // The closing pass: the seepage at the new stages, no stage change.
    seepage_pass(sim, t, g, false, true);
}

}  // namespace vld
