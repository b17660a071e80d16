// Lake package: closure of the stages of a transient step, dry and
// rewetting lakes, and connected lakes levelled over their sills.
#include <cmath>

#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_closure.hpp"

namespace vld::lake {

namespace {

// The lake stands dry: it may rewet at the mean head of the aquifer under
// its deepest cells, or from its surface-water inflow.
void test_rewetting(Simulation& sim, const Tables& t, const Grid& g, int L, float W) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();
    float SUMH = 0.0f, SUMA = 0.0f;
    for (int n = 1; n <= sim.lak.NLKIFACE; ++n) {
        const Interface f = interface_at(t, n);
        if (f.L != L || is_horizontal(f.type)) continue;
        // A lake that reaches the bottom of the grid does not rewet.
        if (f.K == g.NUMLAY && IBOUND[g.cell(f.J, f.I, f.K)] == 0) return;
        // Only the deepest lake cells count.
        if (f.K == 1 || g.bottom(f.J, f.I, f.K - 1) > t.LKBOTTOM(L)) continue;
        // The head of the first active head-dependent cell below; without one,
        // the bottom of the last head-dependent layer. A column with no
        // head-dependent layer at or below the interface takes no part.
        int last = 0;
        bool found = false;
        for (int m = f.K; m <= g.NUMLAY; ++m) {
            if (sim.LAYHDEP[m] == 0) continue;
            last = m;
            const std::int64_t c = g.cell(f.J, f.I, m);
            if (IBOUND[c] > 0) {
                SUMH += g.DELR[f.J - 1] * HNEW[c] * g.DELC[f.I - 1];
                found = true;
                break;
            }
        }
        if (last == 0) continue;
        if (!found) SUMH += g.bottom(f.J, f.I, last) * g.DELR[f.J - 1] * g.DELC[f.I - 1];
        SUMA += g.area(f.J, f.I);
    }
    if (!(SUMA > 0.0f)) return;
    const float H = SUMH / SUMA;
    float S = 0.0f;
    if (H >= t.LKBOTTOM(L)) {
        io.write(out_unit, "(/1X,'AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THANLAKE BOTTOM ELEVATION')");
        S = H;
    } else {
        float V = t.LKSWIN(L);
        if (W < 0.0f) V += -W;
        if (!(V > 0.0f)) return;
        io.write(out_unit, "(/1X,'THERE ARE NON-ZERO SURFACE-WATER INFLUXES INTO THE DRY LAKE')");
        S = t.LKBOTTOM(L) + V / SUMA;
    }
    t.LKSTAGE(L) = S;
    t.LKSURFAREA(L) = SUMA;
    t.LKVOLUME(L) = (S - t.LKBOTTOM(L)) * SUMA;
    io.write(out_unit, "(/1X,'LAKE',I3,' HAS REWET.  SET STAGE OF LAKE TO',F10.2,2X,'FT',/)", L, S);
}

// The member lakes 2, 3, ... of system s, up to the first that is not a lake.
template <class F>
void for_each_member(const Tables& t, int s, F&& f) {
    for (int i = 2; i <= t.SYSNLAKE(s); ++i) {
        const int m = t.SYSLAKES(s, i);
        if (m <= 0) break;
        f(i, m);
    }
}

// Connects the members of system s that stand above their sill, or whose
// centre does, to the set being formed.
void connect_members(const Tables& t, int s) {
    const int Lc = t.SYSLAKES(s, 1);
    for_each_member(t, s, [&](int i, int m) {
        const float sill = t.SYSSILL(s, i - 1);
        if (t.LKSTAGE(Lc) > sill || t.LKSTAGE(m) > sill) {
            t.SYSFLG(s, i) = 1;
            t.LKSETFLG(m) = 1;
            t.LKSETSILL(m) = sill;
        }
    });
}

// One connected set: the systems joined to system s, levelled to their
// common stage unless a sill holds a member back. Returns whether a set of
// two or more lakes formed, and then its volume after levelling in V.
bool level_set(Simulation& sim, const Tables& t, int s, bool print, double& V) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int NL = k.NLAKES, NS = k.NLKSYS;

    for (int L = 1; L <= NL; ++L) {
        t.LKSETSILL(L) = 0.0f;
        t.LKSETDONE(L) = 0;
        t.LKSETFLG(L) = 0;
    }
    for (int u = s; u <= NS; ++u)
        for (int i = 1; i <= t.SYSNLAKE(u); ++i)
            if (t.SYSFLG(u, i) == 1) t.SYSFLG(u, i) = 2;
    if (t.SYSFLG(s, 1) >= 2) return false;

    const int Lc = t.SYSLAKES(s, 1);
    t.SYSFLG(s, 1) = 1;
    t.LKSETFLG(Lc) = 1;
    t.LKSETSILL(Lc) = -99999.0f;
    connect_members(t, s);
    // Systems whose centre is a connected member of a lower system.
    for (int u = s + 1; u <= NS; ++u) {
        if (t.SYSFLG(u, 1) == 2) continue;
        for (int v = 1; v < u; ++v)
            for_each_member(t, v, [&](int i, int m) {
                if (t.SYSFLG(v, i) != 1 || m != t.SYSLAKES(u, 1)) return;
                t.SYSFLG(u, 1) = 1;
                t.LKSETFLG(m) = 1;
                connect_members(t, u);
            });
    }

    int n = 0;
    double Atot = 0.0;
    for (int L = 1; L <= NL; ++L) {
        if (t.LKSETFLG(L) != 1) continue;
        ++n;
        Atot += t.LKSURFAREA(L);
        t.LKSETLIST(n) = L;
    }
    ++k.NLKSETS;
    for (int i = 1; i <= n; ++i) t.LKSETS(i, k.NLKSETS) = t.LKSETLIST(i);
    t.LKSETN(k.NLKSETS) = n;
    if (n <= 1) {
        --k.NLKSETS;
        return false;
    }
    if (print)
        io.write(out_unit,
                 "(/1X,80('-'),/1X,'TIME STEP ',I3,5X,'NUMBER OF CONNECTED LAKES IS',I3,5X,'TOTAL AREA = ',D16.9,/)",
                 sim.STEPNUM, n, Atot);

    // Corrections to the area-weighted mean stage of the members still free;
    // the held members give up their correction to the others. A set whose
    // free members have no wetted area has nothing to spread over.
    auto correct = [&] {
        for (int a = 1; a <= n; ++a) {
            const int Li = t.LKSETLIST(a);
            if (t.LKSETDONE(Li) == 1) continue;
            float sum = 0.0f;
            for (int b = 1; b <= n; ++b) {
                const int Lj = t.LKSETLIST(b);
                if (Lj == Li) continue;
                if (t.LKSETDONE(Lj) == 0)
                    sum += (t.LKSTAGE(Lj) - t.LKSTAGE(Li)) * t.LKSURFAREA(Lj);
                else
                    sum += -t.LKSURFAREA(Lj) * t.LKSETDH(Lj);
            }
            t.LKSETDH(Li) = Atot > 0.0 ? static_cast<float>(sum / Atot) : 0.0f;
        }
    };
    correct();

    // Hold at its floor a member that the levelling would lower below it.
    auto hold = [&](int m, float floor) {
        t.LKSETDONE(m) = 1;
        t.LKSETDH(m) = floor - t.LKSTAGE(m);
        t.LKSTAGE(m) = floor;
        t.LKCONNQ(m) = t.LKSETDH(m) * t.LKSURFAREA(m);
        t.LKVOLUME(m) += t.LKCONNQ(m);
        Atot -= t.LKSURFAREA(m);
        t.LKSETFLG(m) = 2;
    };
    constexpr const char* READJUST =
        "(1X,'READJUST STAGE OF LAKE ',I3,' TO LAKE ',I3,' SILL ELEVATION BY ',F5.2,' TO ',F7.2)";
    for (;;) {
        bool changed = false;
        for_each_member(t, s, [&](int, int m) {
            if (t.LKSETDONE(m) == 1 || t.LKSETFLG(m) == 0) return;
            if (t.LKSTAGE(m) >= t.LKSETSILL(m) && t.LKSTAGE(m) + t.LKSETDH(m) < t.LKSETSILL(m)) {
                hold(m, t.LKSETSILL(m));
                changed = true;
                io.write(out_unit, READJUST, m, m, t.LKSETDH(m), t.LKSTAGE(m));
            }
        });
        for (int u = s + 1; u <= NS; ++u) {
            const int Lt = t.SYSLAKES(u, 1);
            if (t.LKSETFLG(Lt) == 0) continue;
            for_each_member(t, u, [&](int, int m) {
                if (t.LKSETDONE(m) == 1 || t.LKSETFLG(m) == 0 || t.LKSTAGE(m) < t.LKSETSILL(m)) return;
                float floor = t.LKSETSILL(m);
                int owner = m;
                if (t.LKSETFLG(Lt) == 2 && t.LKSETSILL(Lt) > floor) {
                    floor = t.LKSETSILL(Lt);
                    owner = Lt;
                }
                if (t.LKSTAGE(m) + t.LKSETDH(m) < floor) {
                    hold(m, floor);
                    changed = true;
                    if (print) io.write(out_unit, READJUST, m, owner, t.LKSETDH(m), t.LKSTAGE(m));
                }
            });
        }
        if (!changed) break;
        correct();
        bool below = false;
        for (int a = 1; a <= n; ++a) {
            const int Li = t.LKSETLIST(a);
            if (t.LKSETDONE(Li) == 0 && t.LKSTAGE(Li) + t.LKSETDH(Li) < t.LKSETSILL(Li)) below = true;
        }
        if (!below) break;
    }

    if (print)
        io.write(out_unit,
                 "(//11X,'SURFACE',7X,'SILL',3X,'WATER BUDGET',2X,'STAGE',2X,'CORRECTED',3X,'LAKE VOLUME',/2X,"
                 "'LAKE',7X,'AREA',6X,'ELEVATION',3X,'STAGE',3X,'CORRECTION',2X,'STAGE',5X,'CORRECTION')");
    V = 0.0;
    for (int a = 1; a <= n; ++a) {
        const int Li = t.LKSETLIST(a);
        const bool held = t.LKSETDONE(Li) == 1;
        const float WB = held ? t.LKSTAGE(Li) - t.LKSETDH(Li) : t.LKSTAGE(Li);
        if (!held) {
            t.LKSTAGE(Li) += t.LKSETDH(Li);
            t.LKCONNQ(Li) = t.LKSETDH(Li) * t.LKSURFAREA(Li);
            t.LKVOLUME(Li) += t.LKCONNQ(Li);
            io.write(out_unit, "(1X,80('-'),/)");
        }
        V += t.LKVOLUME(Li);
        if (print)
            io.write(out_unit, "(1X,I3,1X,G15.5,4F10.2,G15.5)", Li, t.LKSURFAREA(Li), t.LKSETSILL(Li), WB,
                     t.LKSETDH(Li), t.LKSTAGE(Li), t.LKCONNQ(Li));
    }
    for (int a = 1; a <= n; ++a) {
        const int Li = t.LKSETLIST(a);
        t.LKDSTGSTEP(Li) = t.LKSTAGE(Li) - t.LKSTGPREV(Li);
        t.LKDSTGCUM(Li) = t.LKSTAGE(Li) - t.LKSTAGE0(Li);
    }
    return true;
}

}  // namespace

void close_transient_stages(Simulation& sim, const Tables& t, const Grid& g, bool print) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int NL = k.NLAKES;
    const double theta = k.THETA;
    const float th = k.THETA;
    const float DELT = sim.DELT;

    // Each lake's stage and volume with the seepage sums of the final heads.
    for (int L = 1; L <= NL; ++L) {
        const double Sw = weighted_stage(t, L, theta);
        const float W = t.LKWITHDR(L) * DELT;
        const float Rv = runoff_rate(t, L) * DELT;
        if (t.LKVOLUME(L) > 0.0f) {
            t.LKSTAGE(L) = (t.LKSTGPREV(L) * t.LKSURFAREA(L) + DELT * t.LKCHSUM(L) +
                            (t.LKPRECQ(L) - t.LKEVAPQ(L) - W + Rv + t.LKSWIN(L) - t.LKSWOUT(L)) -
                            (1.0f - th) * DELT * t.LKSTGPREV(L) * t.LKCONDSUM(L)) /
                           (th * DELT * t.LKCONDSUM(L) + t.LKSURFAREA(L));
            t.LKVOLUME(L) += (t.LKSTAGE(L) - Sw) * t.LKSURFAREA(L);
            if (t.LKVOLUME(L) <= 0.0f) io.write(out_unit, "(1X,'..........LAKE',I3,' HAS JUST GONE DRY..........')", L);
            t.LKDSTGSTEP(L) = t.LKSTAGE(L) - t.LKSTGPREV(L);
            t.LKDSTGCUM(L) = t.LKSTAGE(L) - t.LKSTAGE0(L);
            continue;
        }
        io.write(out_unit, "(1X,'..........LAKE',I3,' IS DRY..........')", L);
        if (g.NUMLAY == 1) continue;
        test_rewetting(sim, t, g, L, W);
    }

    // Connected lakes.
    k.NLKSETS = 0;
    if (k.NLKSYS <= 0) return;
    for (int s = 1; s <= k.NLKSYS; ++s)
        for (int i = 1; i <= k.NLAKES; ++i) t.SYSFLG(s, i) = 0;
    double V = 0.0;
    for (int s = 1; s <= k.NLKSYS; ++s) {
        double v = 0.0;
        if (level_set(sim, t, s, print, v)) V = v;
    }
    // Only a step that levelled a set has a volume to compare the
    // imbalance of the holds with.
    if (!print || k.NLKSETS == 0) return;
    double sum = 0.0;
    for (int L = 1; L <= NL; ++L) sum += t.LKCONNQ(L);
    if (sum >= V / 1.0e6)
        io.write(out_unit, "(/10X,'WARNING -- SUM OF INTERLAKE FLUXES ',F10.0,' EXCEEDS10**6 OF THE TOTAL VOLUME',/)",
                 sum);
}

}  // namespace vld::lake
