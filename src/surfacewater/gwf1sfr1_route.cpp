// Streamflow-routing package: the routing of flow through the reaches with
// the depth and leakage of each reach (formulate phase), and the routing with
// the final heads of a time step, the budget term and the reach tables
// (budget phase).
#include <algorithm>
#include <cmath>

#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace vld {

namespace {

// Routes streamflow reach by reach, settles each reach's depth, width and leakage, and passes the
// leakage to the groundwater equations or to the budget. Both entry points build a Network and
// take the reaches in table order, because asking for the inflow of a segment's first reach also
// closes the segment before it; the last segment has to be closed after the loop. In the formulate
// phase Channel relates flow to depth, solve_reach_depth iterates where depth and leakage depend
// on each other, and the results go to the reach tables. The budget phase solves no depths: it
// takes stage, conductance and width from those tables, recomputes the leakage with the final
// heads and routes the flow again.
enum class Phase { Formulate, Budget };

// What the routing of one call shares between its reaches.
struct Network {
    Simulation& sim;
    // The routing methods are const, yet they write to the tables: t is only a view whose
    // accessors give references into the shared arrays, so SEGQOUT, SEGQDIV and the LAKQ arrays
    // change through it.
    const SfrTables t;
    const Gwf1Sfr1& s;
    const bool lake;  // the lake package is on
    // The three lake pointers are formed even with the lake package off. Only lake_outflow reads
    // them, and segment_inflow calls it only when lake is true.
    const float* LKSTAGE;
    const float* LKSTGPREV;
    const float* LKVOLUME;
    // The derivative of each lake outflow by the stage (LAKQDRV), which the
    // lake's steady stage solution uses, is formed: in the formulate phase of
    // a steady stress period, whatever the flow package and whatever the
    // other periods.
    const bool outflow_slopes;
    // Apart from setting outflow_slopes, the phase selects only messages: the wording of warnings
    // and the note about a depth beyond a rating table. The flow rules are the same in both
    // phases.
    Phase phase;
    const std::int32_t* IBOUND;
    int NUMLAY;

    Network(Simulation& sm, Phase ph)
        : sim(sm),
          t(sm),
          s(sm.sfr),
          lake(sm.TYPEUNIT[slot::LAK] > 0),
          LKSTAGE(sm.RX.ptr(sm.sfr.lake.LKSTAGE)),
          LKSTGPREV(sm.RX.ptr(sm.sfr.lake.LKSTGPREV)),
          LKVOLUME(sm.RX.ptr(sm.sfr.lake.LKVOLUME)),
          outflow_slopes(ph == Phase::Formulate && sm.SSFLAG[sm.PERNUM] != 0),
          phase(ph),
          IBOUND(sm.IBOUND()),
          NUMLAY(sm.NUMLAY) {}

    // The outflow of segment p is complete: what its last reach passes on,
    // less what its diversions take, each in increasing segment number by
    // its rule; the rest goes to its destination. The last segment's
    // diversions are served too (close_network), so that water drawn from it
    // reaches its diversions, in the next call as they are routed before it.
    void close_segment(int p, float outflow) const {
        // Q refers to the stored segment outflow, so each diversion below lowers it in place and
        // the next one sees only what is left. Under the default rule, two diversions of 6 each
        // from an outflow of 10 receive 6 and 4, so their order decides who runs short.
        float& Q = t.SEGQOUT[p - 1];
        Q = outflow;
        const Gwf1Sfr1::Links& k = s.links;
        for (int i = k.diversion_first[static_cast<std::size_t>(p)];
             i < k.diversion_first[static_cast<std::size_t>(p) + 1]; ++i) {
            const int d = k.diversions[static_cast<std::size_t>(i)];
            float& D = t.SEGQDIV[d - 1];
            // The specified value is kept apart from D, which ends as the flow really diverted.
            // Depending on IPRIOR it is a flow, a fraction, or the flow to leave in the stream.
            const float amount = t.seg(segdata::INFLOW, d);
            D = amount;
            const float A = Q;
            switch (t.link(divlink::IPRIOR, d)) {
                // Q is lowered only when the whole amount is there: 6 wanted from 5 diverts 0 and
                // the 5 flow on.
                case -1: {  // all of it or nothing
                    const float rest = A - D;
                    if (rest < 0.0f)
                        D = 0.0f;
                    else
                        Q = rest;
                    break;
                }
                // With a fraction of 0.25 and a flow of 8, 2 is diverted and 6 flows on. A later
                // diversion by fraction applies to that 6, not to the 8.
                case -2:  // a fraction of the flow
                    D = A * amount;
                    Q = A - D;
                    break;
                // With 3 to be left in the stream, a flow of 10 diverts 7, while a flow of 2
                // diverts nothing and stays whole.
                case -3:  // what exceeds the flow that stays in the stream
                    if (A <= amount) {
                        D = 0.0f;
                    } else {
                        D = A - amount;
                        Q = amount;
                    }
                    break;
                // IPRIOR 0 and values other than -1, -2 and -3 come here. A shortage gives the
                // diversion the remaining flow and leaves the stream with none.
                default: {  // as much of it as there is
                    const float rest = A - D;
                    if (rest < 0.0f) {
                        D = A;
                        Q = 0.0f;
                    } else {
                        Q = rest;
                    }
                    break;
                }
            }
        }
        // The lake takes what is left after the diversions: what they take must not reach the lake as well.
        if (lake) t.LAKQIN[p - 1] = Q;
    }

    // Flow out of the lake that segment n draws from, into its first reach
    // (whose slope is S).
    double lake_outflow(int n, double S) const {
        Units& io = sim.io;
        // The source is stored as a negative lake number, so this gives the positive one. The
        // caller has already checked that the link is negative.
        const int k = -t.link(divlink::SOURCE, n);
        const int ICALC = t.code(segcode::ICALC, n);
        const double theta = s.lake.THETA;
        // THETA weights LKSTAGE and the remainder weights LKSTGPREV: with 0.5, values of 12 and 10
        // give 11. The result is rounded to float before the head over the outlet is taken from
        // it.
        const float stage = static_cast<float>(theta * LKSTAGE[k - 1] + (1.0 - theta) * LKSTGPREV[k - 1]);
        const double H = static_cast<double>(stage) - t.seg(segdata::BED_TOP_UP, n);
        float& specified = t.seg(segdata::INFLOW, n);
        float& qout = t.LAKQOUT[n - 1];
        float& qdrv = t.LAKQDRV[n - 1];
        // A specified outflow holds only while the lake has water, and since it does not depend on
        // the stage its slope is 0. When the lake is empty, a positive value is passed over and
        // the outlet relation of ICALC decides instead.
        if (LKVOLUME[k - 1] > 0.0f && specified > 0.0f) {
            qout = specified;
            if (outflow_slopes) qdrv = 0.0f;
            return specified;
        }
        if (specified < 0.0f) {
            if (phase == Phase::Formulate)
                io.write(sim.IULIST,
                         "(/,5X,'*** WARNING *** NEGATIVE LAKE OUTFLOW ','NOT ALLOWED; SEG = ',I6,/,10X,"
                         "'CODE WILL ASSUME FLOW = 0.0',/)",
                         n);
            else
                io.write(sim.IULIST,
                         "(/,5X,'*** WARNING *** NEGATIVE LAKE DIVERSION ','NOT ALLOWED; SEG = ',I6,/,10X,"
                         "'SFR1BD CODE WILL ASSUME FLOW = 0.0',/)",
                         n);
            specified = 0.0f;
            qout = 0.0f;
            if (outflow_slopes) qdrv = 0.0f;
            return 0.0;
        }
        // Specified depth has no relation from head to flow, so nothing leaves the lake unless an
        // outflow was specified.
        if (ICALC == 0) {
            qout = 0.0f;
            if (outflow_slopes) qdrv = 0.0f;
            return 0.0;
        }
        // A lake at or below the outlet's bed gives no flow. LAKQDRV needs no write here, because
        // GWF1SFR1FM zeroes it before routing and slopes are formed only in that phase.
        if (!(H > 0.0)) {
            qout = 0.0f;
            return 0.0;
        }
        // The outlet's flow at a head over the outlet.
        const auto flow_at = [&](double head) {
            // w and p only receive the width and perimeter that the hydraulics functions also
            // return; they are dropped.
            double q = 0.0, w = 0.0, p = 0.0;
            switch (ICALC) {
                case 1:
                    // Manning's equation with the depth standing for the hydraulic radius, so the
                    // flow grows with the 5/3 power of the head: 8 times the head gives 32 times
                    // the flow.
                    q = static_cast<double>(s.MANCONST / t.seg(segdata::CHANNEL_ROUGHNESS, n) *
                                            t.seg(segdata::WIDTH_UP, n)) *
                        std::pow(head, SFR_FIVE_THIRDS) * std::sqrt(S);
                    break;
                case 2:
                    GWF1SFR1FLW(head, t.section(n), s.MANCONST, t.seg(segdata::CHANNEL_ROUGHNESS, n),
                                t.seg(segdata::BANK_ROUGHNESS, n), S, p, q, w);
                    break;
                case 3:
                    // Inverts depth = CDPTH * Q^FDPTH. With both at 0.5, a head of 2 gives (2 /
                    // 0.5)^2 = 16, and 0.5 * 16^0.5 returns 2.
                    q = std::pow(head / t.seg(segdata::CDPTH, n), 1.0 / static_cast<double>(t.seg(segdata::FDPTH, n)));
                    break;
                default: GWF1SFR1TBF(q, t.table(n), head, w, t.code(segcode::TABLE_POINTS, n)); break;
            }
            return q;
        };
        const double Q = flow_at(H);
        qout = static_cast<float>(Q);
        if (outflow_slopes) {
            // For ICALC 1 the flow is proportional to H^(5/3), so its derivative is exactly 5/3 *
            // Q / H. The other relations have no such simple form here and use a difference
            // between heads slightly above and below H.
            if (ICALC == 1)
                qdrv = static_cast<float>(Q * SFR_FIVE_THIRDS / H);
            else
                qdrv = static_cast<float>((flow_at(SFR_1_001 * H) - flow_at(SFR_0_999 * H)) /
                                          (SFR_1_001 * H - SFR_0_999 * H));
        }
        if (phase == Phase::Budget && ICALC == 4) {
            const int N = t.code(segcode::TABLE_POINTS, n);
            // The table holds N flows, then N depths, then N widths, so the last depth is at index
            // 2N - 1, for example 9 with five points. Above it the flow has been extended along
            // the line, in logarithms, through the last two points.
            const float deepest = t.table(n)[2 * N - 1];
            if (H > static_cast<double>(deepest))
                io.write(sim.IULIST,
                         "(/,1X,'NOTE-- WHEN ICALC IS 4, COMPUTED ','DEPTH OF ',1P,E10.3,' FOR LAKE ',I6,' IS ',"
                         "'GREATER THAN THE GREATEST DEPTH IN RATING ','TABLE',E10.3,//,1X,'WILL ASSUME A CONSTANT',"
                         "' RELATION ABOVE THE GREATEST DEPTH',//)",
                         H, t.link(divlink::SOURCE, n), deepest);
        }
        return Q;
    }

    // Flow into reach l: from the reach above, or, for the first reach of a
    // segment, its specified inflow, a lake, a diversion or its tributaries.
    // Completes the segment above when its last reach has been routed.
    double inflow(int l, double S) const {
        // Within a segment the inflow is what the previous row stored as FLOW_OUT in this same
        // call. This needs the reaches of a segment to lie next to each other, in downstream
        // order.
        if (t.rloc(rchloc::REACH, l) != 1) return t.rch(rchdata::FLOW_OUT, l - 1);
        return segment_inflow(l, S);
    }
    double segment_inflow(int l, double S) const {
        const int n = t.rloc(rchloc::SEGMENT, l);
        const int cls = t.code(segcode::CLASS, n);
        const int up = t.link(divlink::SOURCE, n);
        double FLOWIN = 0.0;
        if (cls == SFR_HEADWATER) FLOWIN = t.seg(segdata::INFLOW, n);
        // This must come before SEGQDIV and SEGQOUT are read below: the segment just finished may
        // be the one that this segment is diverted from, or one of its tributaries. Closed later,
        // it would deliver the flows of the previous call.
        if (l > 1) close_segment(t.rloc(rchloc::SEGMENT, l - 1), t.rch(rchdata::FLOW_OUT, l - 1));
        if (up < 0 && lake) FLOWIN = lake_outflow(n, S);
        // A link to a lake has no source when the lake package is off, so the segment starts dry.
        if (up < 0 && !lake) FLOWIN = 0.0;
        // A segment fed by a segment routed after it (a later number, or the
        // last segment) takes what that segment gave in the previous call.
        if (cls == SFR_DIVERSION && up > 0) FLOWIN = t.SEGQDIV[n - 1];
        if (cls == SFR_TRIBUTARY) {
            double sum = 0.0;
            const Gwf1Sfr1::Links& k = s.links;
            for (int i = k.tributary_first[static_cast<std::size_t>(n)];
                 i < k.tributary_first[static_cast<std::size_t>(n) + 1]; ++i)
                sum += t.SEGQOUT[k.tributaries[static_cast<std::size_t>(i)] - 1];
            // The specified inflow is added to the tributaries' flow and may be negative, acting
            // as a withdrawal. Tributaries of 3 and 4 with -10 give -3, which is reset to 0 with a
            // warning, so the shortfall is not carried downstream.
            FLOWIN = sum + t.seg(segdata::INFLOW, n);
            if (FLOWIN < 0.0) {
                FLOWIN = 0.0;
                sim.io.write(sim.IULIST,
                             phase == Phase::Formulate
                                 ? "(//,2X,'*** WARNING *** FLOW INTO TRIBUTARY ','STREAM SEGMENT No. ',I6,"
                                   "' WAS NEGATIVE; ','FLOWIN RE-SET = 0.0',/)"
                                 : "(//,2X,'*** WARNING *** FLOW INTO DIVERSIONARY ','STREAM SEGMENT No. ',I6,"
                                   "' WAS NEGATIVE; ','FLOWIN RE-SET = 0.0',/)",
                             n);
            }
        }
        return FLOWIN;
    }

    // The last routed segment is complete once every reach is: its outflow
    // and diversions are set as every other segment's, so that a segment it
    // feeds, a diversion from it and the lake it enters receive its water.
    void close_network() const {
        // Segments are closed when the next one starts, and after the last one none does. Without
        // this call its SEGQOUT and the flows of its diversions would stay those of the previous
        // call. With no reaches there is no row to read.
        if (s.NSTRM > 0) close_segment(t.rloc(rchloc::SEGMENT, s.NSTRM), t.rch(rchdata::FLOW_OUT, s.NSTRM));
    }

    // The reach's cell: the first from the reach's own layer downward whose
    // IBOUND is not 0, with its layer; layer 0 and the cell of the reach's
    // own layer when the column has none.
    struct Cell {
        int layer;
        std::int64_t index;
    };
    Cell cell_of(int l) const {
        const int K0 = t.rloc(rchloc::LAYER, l);
        const std::int64_t own = sim.cell(t.rloc(rchloc::COLUMN, l), t.rloc(rchloc::ROW, l), K0);
        // Number of cells in one layer, the step from a cell to the one directly below it.
        const std::int64_t plane = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
        std::int64_t c = own;
        // The search stops at the first nonzero IBOUND, even a negative one. Values of 0, -1, 1
        // downward from layer 1 give layer 2, and since both callers ask for a positive IBOUND,
        // that reach exchanges nothing with the aquifer.
        for (int K = K0; K <= NUMLAY; ++K, c += plane)
            if (IBOUND[c] != 0) return {K, c};
        // The index stays valid although no cell was found, because the budget phase still adds
        // the reach's zero leakage to BUFF at that index.
        return {0, own};
    }
};

// Depth, top width and wetted perimeter from a flow, and the reverse, for
// the segment's way of relating them.
struct Channel {
    int ICALC;
    int seg, reach;
    const float* XSEC;
    const float* TABLE;
    int TABLE_POINTS;
    float MANCONST, CHANNEL_ROUGHNESS, BANK_ROUGHNESS;
    double S;
    double width;  // ICALC 1: the reach's width
    double Kc;     // ICALC 1: conveyance factor
    // These share SEGDATA columns with bed thickness and width, so they mean something only under
    // ICALC 3. channel_of copies them regardless, and only the ICALC 3 branches read them.
    double CDPTH, FDPTH, AWDTH, BWDTH;
    Units* io;
    int out_unit;

    struct Shape {
        double d = 0.0, w = 0.0, P = 0.0;
    };
    struct Flow {
        double Q = 0.0, w = 0.0, P = 0.0;
    };

    // The section relation: no flow has no depth.
    Shape of_flow(double Q) const {
        Shape r;
        // Written as a negated test so that NaN also ends here. Width and perimeter come back as 0
        // too, even under ICALC 1, whose callers use only the depth from this result.
        if (!(Q > 0.0)) return r;
        switch (ICALC) {
            case 1:
                // Solves Q = Kc * d^(5/3) for d: with Kc = 2 and Q = 64 the depth is 32^0.6 = 8.
                r.d = std::pow(Q / Kc, SFR_0_6);
                r.w = r.P = width;
                break;
            case 2: {
                int ITSTR = 0;
                GWF1SFR1DPTH(Q, XSEC, S, MANCONST, seg, reach, CHANNEL_ROUGHNESS, BANK_ROUGHNESS, r.P, r.d, ITSTR, r.w,
                             *io, out_unit);
                break;
            }
            case 3:
                r.d = CDPTH * std::pow(Q, FDPTH);
                r.w = r.P = AWDTH * std::pow(Q, BWDTH);
                break;
            default:
                GWF1SFR1TBD(Q, TABLE, r.d, r.w, TABLE_POINTS);
                // A rating table has no wetted perimeter, so the top width stands in for it when
                // the conductance is computed. The power functions do the same.
                r.P = r.w;
                break;
        }
        return r;
    }

    // The inverse relation. With unit_perimeter (the upper end of the bracket
    // and the iterate of the reach solution), power functions of a flow that
    // is not positive give width 0 and wetted perimeter 1.
    Flow of_depth(double d, bool unit_perimeter = false) const {
        Flow r;
        // A trial depth below 0 counts as dry. Raising a negative number to a fractional power
        // would give NaN and spoil the iteration.
        if (d < 0.0) d = 0.0;
        switch (ICALC) {
            case 1:
                r.Q = Kc * std::pow(d, SFR_FIVE_THIRDS);
                r.w = r.P = width;
                break;
            case 2: GWF1SFR1FLW(d, XSEC, MANCONST, CHANNEL_ROUGHNESS, BANK_ROUGHNESS, S, r.P, r.Q, r.w); break;
            case 3:
                r.Q = std::pow(d / CDPTH, 1.0 / FDPTH);
                // A perimeter of 1 keeps the conductance at K * L / m for a dry channel, so that
                // water from the aquifer can still enter it. A perimeter of 0 would shut off the
                // exchange.
                if (unit_perimeter && !(r.Q > 0.0)) {
                    r.w = 0.0;
                    r.P = 1.0;
                } else {
                    r.w = r.P = AWDTH * std::pow(r.Q, BWDTH);
                }
                break;
            default:
                GWF1SFR1TBF(r.Q, TABLE, d, r.w, TABLE_POINTS);
                r.P = r.w;
                break;
        }
        return r;
    }
};

// The channel of reach l of segment n, whose slope is S.
void channel_of(Channel& c, const Network& net, int l, int n, double S) {
    const SfrTables& t = net.t;
    c.ICALC = t.code(segcode::ICALC, n);
    c.seg = n;
    c.reach = t.rloc(rchloc::REACH, l);
    c.XSEC = t.section(n);
    c.TABLE = t.table(n);
    c.TABLE_POINTS = t.code(segcode::TABLE_POINTS, n);
    c.MANCONST = net.s.MANCONST;
    c.CHANNEL_ROUGHNESS = t.seg(segdata::CHANNEL_ROUGHNESS, n);
    c.BANK_ROUGHNESS = t.seg(segdata::BANK_ROUGHNESS, n);
    c.S = S;
    c.width = t.rch(rchdata::WIDTH, l);
    // Collects the factors of Manning's equation that do not change with depth, rounded to float.
    // A slope of 0.0001, width 10, MANCONST 1 and roughness 0.05 give 0.01 * 10 / 0.05 = 2.
    c.Kc = c.ICALC == 1
               ? static_cast<double>(static_cast<float>(std::sqrt(S) * c.width * c.MANCONST / c.CHANNEL_ROUGHNESS))
               : 0.0;
    c.CDPTH = t.seg(segdata::CDPTH, n);
    c.FDPTH = t.seg(segdata::FDPTH, n);
    c.AWDTH = t.seg(segdata::AWDTH, n);
    c.BWDTH = t.seg(segdata::BWDTH, n);
    c.io = &net.sim.io;
    c.out_unit = net.sim.IULIST;
}

// One reach's solution: its inputs, and the depth, width, wetted
// perimeter, conductance, leakage and flows it ends with.
struct Reach {
    // Inputs that the solution leaves as they are. Under ICALC 1, et and pp are flows for the
    // whole reach; from ICALC 2 on they are rates per unit of width and have to be multiplied by
    // the current width.
    double FLOWIN, L, top, bot, K, m, R, et, pp, h;
    // These enter as first estimates and leave as results. Qav is the flow at the reach's lower
    // end before leakage; Qm is the flow at its midpoint, with half of the runoff and, under ICALC
    // 1, half of the net precipitation.
    double Qav, Qm, d, w, P, C, QL, stage;
};

// The depth at which the section relation of the midpoint flow, after half
// the leakage, gives the depth itself: Newton steps inside a bracket,
// bisection when they fail, at most 100 passes. Kept out of the routing
// loop, which most reaches go through without it.
[[gnu::noinline]] void solve_reach_depth(Reach& r, const Channel& ch, double DELTA, double HDIFFTOL, float* rchflow4,
                                         Simulation& sim, int seg, int reach, std::int64_t& passes) {
    const int ICALC = ch.ICALC;
    const double FLOWIN = r.FLOWIN, L = r.L, top = r.top, bot = r.bot, K = r.K, m = r.m, R = r.R, et = r.et, pp = r.pp,
                 h = r.h;
    // References into r, so assignments to these names are what the caller gets back.
    double &Qav = r.Qav, &Qm = r.Qm, &d = r.d, &w = r.w, &P = r.P, &C = r.C, &QL = r.QL, &stage = r.stage;
    const auto conductance = [&](double perimeter) { return perimeter * K * L / m; };
    // The head counts no lower than the streambed bottom, which limits the loss of a perched
    // stream. With c = 2, top 10, bottom 9 and x = 1, a head of 9.5 gives 3, and a head of 5 gives
    // 4, the same as a head of 9.
    const auto leak = [&](double x, double c) { return c * (top + x - std::max(h, bot)); };
    // dD is the latest correction, at which the leakage is evaluated in advance. The large dDprev
    // keeps the first step from counting as a growing one.
    double dD = DELTA, dDprev = 1.0e6;
    // The depth at which the section relation of the midpoint
    // flow, after half the leakage, gives the depth itself:
    // Newton steps inside a bracket, bisection when they fail.
    double DLO = 0.0, DHI;
    // Leakage into the aquifer makes the stream shallower than the first estimate, so the upper
    // end lies a little under it. A head above the bed adds water, so the end is raised: d = 2
    // with the head 1 above the top gives 1.1 * 3 = 3.3.
    if (d > 0.0)
        DHI = top > h ? SFR_0_9 * d : SFR_1_1 * (d + h - top);
    else
        DHI = top > h ? 1.0 : SFR_0_99 * (h - top);
    // Midpoint flow at depth 0, the lower end of the bracket. A head above the bed adds half of
    // its seepage: Qm = 5, C = 2 and a head 1 above the top give 6.
    const double Qa = h > top ? Qm - (top - h) * C / 2.0 : Qm;
    double Qb = Qm;
    if (ICALC == 1) {
        double QLhi = DHI > 0.0 ? leak(DHI, C) : (h > top ? (top - h) * C : 0.0);
        QLhi = std::min(QLhi, Qav);
        Qb = Qm - QLhi / 2.0;
    } else {
        const Channel::Flow hi = ch.of_depth(DHI, true);
        double E, QLhi;
        if (hi.w > 0.0) {
            E = static_cast<float>((pp - et) * hi.w);
            QLhi = leak(DHI, conductance(hi.P));
        } else {
            E = std::max(static_cast<float>(pp - et), 0.0f);
            QLhi = h > top ? (top - h) * K * L / m : 0.0;
        }
        // If the leakage at the upper end would take the whole flow, the flow falls to nothing
        // along the reach and its midpoint carries half: 4 available against a leakage of 6 gives
        // 2.
        if (Qav + E <= QLhi) Qb = (Qav + E) / 2.0;
    }
    const double D1a = ch.of_flow(Qa).d, D2b = ch.of_flow(Qb).d;
    double FLO = D1a > 0.0 ? DLO - D1a : 0.0;
    // The estimated upper end may be too low. Raising it to the depth that its own flow needs
    // keeps the bracket from cutting off the root.
    if (D2b > DHI) DHI = D2b;
    double DNEW = (DLO + DHI) / 2.0, Dx = DNEW, QLn = 0.0, QLprev = 0.0;
    double cand_w = w, cand_P = P;
    // NSIGN counts successive reversals of the leakage and restarts when one fails to follow. NDIV
    // adds up steps that grow or change sign and is not reset.
    int NSIGN = 0, NDIV = 0;
    float change_prev = 0.0f;
    const auto midpoint = [&] { return (DLO + DHI) / 2.0; };
    // What the reach ends with: its depth and leakage, and with a
    // width from the channel the flows that follow from it.
    const auto settle = [&](double depth, double leakage, double width, double perimeter) {
        d = depth;
        QL = leakage;
        // Under ICALC 1 the flows keep the values they came in with. For the other methods
        // precipitation and evapotranspiration depend on the width, so the flows are formed again
        // with the final one.
        if (ICALC >= 2) {
            w = width, P = perimeter;
            Qav = FLOWIN + R + (pp - et) * w;
            Qm = FLOWIN + (R + (pp - et) * w - QL) / 2.0;
        }
    };
    for (int pass = 1;; ++pass) {
        ++passes;
        // The second depth serves only to get the slope of the flow balance, from a difference
        // over twice DELTA.
        const double D1 = DNEW, D2 = D1 + 2.0 * DELTA;
        bool bisection = false;
        double F1 = 0.0, F2 = 0.0, QL1 = 0.0;
        if (ICALC == 1) {
            const double Q1 = ch.Kc * std::pow(D1, SFR_FIVE_THIRDS), Q2 = ch.Kc * std::pow(D2, SFR_FIVE_THIRDS);
            QL1 = leak(D1 + dD, C);
            const double QL2 = leak(D2 + dD, C);
            // The leakage at this depth would take everything the reach carries, so the depth is
            // too great. It becomes the upper end, and a bisection replaces the Newton step.
            if (QL1 >= Qav) {
                bisection = true;
                DHI = DNEW;
                DNEW = midpoint();
                QLn = leak(DNEW, C);
                if (QLn / 2.0 > Qm) QLn = Qav;
                Dx = std::pow(std::max(Qm - QLn / 2.0, 0.0) / ch.Kc, SFR_0_6);
            } else {
                // What reaches the midpoint after half the leakage, less what the channel carries
                // at that depth. Qm = 10, a leakage of 4 and a channel flow of 5 leave 3, so the
                // depth must rise. The root is where this is 0.
                F1 = Qm - QL1 / 2.0 - Q1;
                F2 = Qm - QL2 / 2.0 - Q2;
            }
        } else {
            // Widths and perimeters at D + dD from their slopes.
            const auto around = [&](double D) {
                // At depth 0 the difference is taken only upward, since there is no channel below
                // the bed. If the two depths round to the same number, the values at D are used
                // without a slope, which avoids 0 / 0.
                const double lo = D > 0.0 ? D - DELTA * D : D, hi = D > 0.0 ? D + DELTA * D : DELTA;
                const Channel::Flow a = ch.of_depth(lo), b = ch.of_depth(hi), c = ch.of_depth(D);
                struct Ahead {
                    Channel::Flow at;
                    double Wa, Pa;
                };
                if (lo == hi) return Ahead{c, c.w, c.P};
                return Ahead{c, c.w + (a.w - b.w) / (lo - hi) * dD, c.P + (a.P - b.P) / (lo - hi) * dD};
            };
            const auto a1 = around(D1), a2 = around(D2);
            const double PE1 = (pp - et) * a1.Wa, PE2 = (pp - et) * a2.Wa;
            QL1 = leak(D1 + dD, conductance(a1.Pa));
            const double QL2 = leak(D2 + dD, conductance(a2.Pa));
            // A dry channel has no width to evaporate from, so only a net gain from precipitation
            // counts.
            const double E = a1.at.w > 0.0 ? static_cast<double>(static_cast<float>(PE1))
                                           : std::max(static_cast<float>(pp - et), 0.0f);
            if (Qav + E < QL1) {
                bisection = true;
                DNEW = midpoint();
                const Channel::Flow nw = ch.of_depth(DNEW, true);
                QLn = std::min(leak(DNEW, conductance(nw.P)), Qav + E);
                const double Qn = Qm + E / 2.0 - QLn / 2.0;
                const Channel::Shape sh = ch.of_flow(Qn);
                Dx = sh.d;
                // The source of the geometry differs by method: the cross section takes width and
                // perimeter from the flow, the rating table takes both from the trial depth, and
                // the power functions take the width from the flow and the perimeter from the
                // depth.
                cand_w = ICALC == 4 ? nw.w : sh.w;
                cand_P = ICALC == 2 ? sh.P : nw.P;
            } else {
                F1 = Qm + (PE1 - QL1) / 2.0 - a1.at.Q;
                F2 = Qm + (PE2 - QL2) / 2.0 - a2.at.Q;
            }
            // A trial depth of exactly 0 ends the solution with a dry reach and no leakage. The
            // perimeter of 1 keeps the conductance computed at the end above 0.
            if (DNEW == 0.0) {
                settle(0.0, 0.0, 0.0, 1.0);
                break;
            }
        }

        if (!bisection) {
            double G = (F1 - F2) / (D1 - D2);
            if (!std::isfinite(G)) {
                // Under a tolerance so small that D2 rounds to D1
                // the slope is not defined: bisect instead.
                DNEW = midpoint();
                bisection = true;
            } else {
                // A slope this small would give a huge step. It is taken as flat, the correction
                // becomes 0, and the pass counts as converged unless a test below switches to
                // bisection.
                if (std::fabs(G) <= HDIFFTOL) G = 0.0;
                dD = G != 0.0 ? -F1 / G : 0.0;
                DNEW = D1 + dD;
                // A step out of the bracket is rejected only if it also goes below 0 or is larger
                // than the last one. In a bracket of 0 to 2, a step of 0.5 to 2.5 stands after one
                // of 0.8, but after one of 0.3 the midpoint 1 is taken.
                if ((DNEW >= DHI || DNEW <= DLO) && (DNEW < 0.0 || std::fabs(dD) > std::fabs(dDprev))) {
                    DNEW = midpoint();
                    bisection = true;
                }
                NSIGN = QL1 * QLprev < 0.0 ? NSIGN + 1 : 0;
                if (std::fabs(dD) > std::fabs(dDprev) || dD * dDprev < 0.0) ++NDIV;
                // Stops Newton steps that swing or diverge. Since NDIV does not go down, once it
                // passes 12 the later Newton steps are replaced by bisections as well.
                if (NSIGN > 7 || NDIV > 12) {
                    DNEW = midpoint();
                    bisection = true;
                }
            }
            if (ICALC == 1) {
                QLn = leak(DNEW, C);
                if (QLn >= Qav) {
                    QLn = Qav;
                    // When the bracket has closed to one point, its midpoint cannot move any more,
                    // so the depth is taken directly from the flow left after the limited leakage.
                    if (DLO == DHI) DNEW = std::pow(std::max(Qm - QLn / 2.0, 0.0) / ch.Kc, SFR_0_6);
                }
                Dx = std::pow(std::max(Qm - QLn / 2.0, 0.0) / ch.Kc, SFR_0_6);
            } else {
                double Qn = 0.0, E = 0.0;
                const auto evaluate = [&] {
                    const Channel::Flow nw = ch.of_depth(DNEW, true);
                    cand_P = nw.P, cand_w = nw.w;
                    E = nw.w > 0.0 ? (pp - et) * nw.w : std::max(pp - et, 0.0);
                    QLn = leak(DNEW, conductance(nw.P));
                    Qn = Qm + E / 2.0 - QLn / 2.0;
                };
                evaluate();
                // The corrected depth may still leak more than the reach holds. The midpoint is
                // then evaluated instead, and its leakage is limited to the available flow.
                if (Qav + E < QLn) {
                    DNEW = midpoint();
                    bisection = true;
                    evaluate();
                    QLn = std::min(QLn, Qav + E);
                }
                Dx = ch.of_flow(Qn).d;
            }
        }

        // Difference between the trial depth and the depth that its own remaining flow needs; 0
        // when the two agree.
        const double Fn = DNEW - Dx;
        double change = dD;
        if (bisection) {
            dD = Fn;
            // Only bisections move the bracket. With FLO = -1.5 at depth 0, a trial of 2 that
            // needs 1.2 gives 0.8, the signs differ, and 2 becomes the upper end. A trial that
            // needs 2.3 gives -0.3, and 2 becomes the lower end.
            if (FLO * Fn < 0.0) {
                DHI = DNEW;
            } else {
                DLO = DNEW;
                FLO = Fn;
            }
            // Either a small difference in depth or a narrow bracket is enough to finish. After a
            // Newton step the size of the correction is tested instead.
            change = std::min(std::fabs(Fn), std::fabs(DHI - DLO));
        }
        const bool converged = std::fabs(change) < HDIFFTOL;
        // After 100 passes the last trial is accepted with a warning and the run goes on.
        if (converged || pass == 100) {
            if (!converged)
                sim.io.write(sim.IULIST,
                             "(//,5X,'*** WARNING *** SFR FAILED TO ','CONVERGE FOR SEGMENT ',I6,"
                             "' REACH NO. ',I6,' VELDRAN ITERATION IS ',I6,' LAST ITERATION ',G20.10,"
                             "' PREVIOUS ITERATION ',G20.10)",
                             seg, reach, sim.ITERNUM, change, change_prev);
            settle(DNEW, QLn, cand_w, cand_P);
        }
        dDprev = dD;
        QLprev = bisection ? QLn : QL1;
        *rchflow4 = static_cast<float>(ICALC >= 2 ? cand_w : w);
        change_prev = static_cast<float>(change);
        if (converged || pass == 100) break;
    }
    stage = top + d;
    // Under ICALC 1 the perimeter is the fixed width, so the conductance that came in still holds.
    if (ICALC >= 2) C = conductance(P);
}

}  // namespace

// --- formulate phase -------------------------------------------------------------------

void GWF1SFR1FM(Simulation& sim) {
    Gwf1Sfr1& s = sim.sfr;
    if (s.NSTRM == 0) return;
    const Network net(sim, Phase::Formulate);
    const SfrTables& t = net.t;
    if (net.lake) {
        // Routing writes these only for segments that close or draw from a lake, so what is left
        // from the previous call has to be cleared first. lake_outflow relies on the zeroed
        // slopes.
        std::fill_n(t.LAKQIN, s.NSS, 0.0f);
        std::fill_n(t.LAKQOUT, s.NSS, 0.0f);
        std::fill_n(t.LAKQDRV, s.NSS, 0.0f);
    }
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    float* HEADCOEF = sim.HEADCOEF();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const double HDIFFTOL = s.HDIFFTOL;
    // Slightly below the closure tolerance, so that the offsets used for slopes shrink with it: a
    // tolerance of 0.001 gives 0.000999.
    const double DELTA = static_cast<double>(0.999f * s.HDIFFTOL);
    std::int64_t passes = 0;

    for (int l = 1; l <= s.NSTRM; ++l) {
        const int n = t.rloc(rchloc::SEGMENT, l);
        const int ICALC = t.code(segcode::ICALC, n);
        const double S = ICALC == 1 || ICALC == 2 ? static_cast<double>(t.rch(rchdata::SLOPE, l)) : 0.0;
        const double FLOWIN = net.inflow(l, S);
        // Specified depths need no channel relations.
        Channel ch;
        // For ICALC 0 ch stays unset, so each later use of it has to be behind a test for ICALC of
        // at least 1.
        if (ICALC >= 1) channel_of(ch, net, l, n, S);

        const Network::Cell found = net.cell_of(l);
        const std::int64_t cell = found.index;
        const bool active = found.layer > 0 && IBOUND[cell] > 0;

        const double L = t.rch(rchdata::LENGTH, l), top = t.rch(rchdata::BED_TOP, l),
                     bot = t.rch(rchdata::BED_BOTTOM, l), K = t.rch(rchdata::BED_K, l),
                     m = t.rch(rchdata::BED_THICKNESS, l);
        const double R = t.rch(rchdata::RUNOFF, l), et = t.rch(rchdata::ET, l), pp = t.rch(rchdata::PRECIPITATION, l);
        const auto conductance = [&](double perimeter) { return perimeter * K * L / m; };
        // Width and conductance start from the stored values. ICALC 0 keeps both, while the
        // methods from ICALC 2 on replace them.
        double Qav = 0.0, Qm = 0.0, QL = 0.0, d = 0.0, w = t.rch(rchdata::WIDTH, l), P = 1.0,
               C = t.rch(rchdata::CONDUCTANCE, l), stage = 0.0;

        if (active) {
            const double h = HNEW[cell];
            d = std::max(static_cast<double>(t.rch(rchdata::DEPTH, l)), 0.0);
            stage = top + d;
            if (ICALC == 0) {
                Qm = std::max(FLOWIN + (R - et + pp) / 2.0, 0.0);
                t.flow(rchflow::WIDTH, l) = static_cast<float>(w);
            } else if (ICALC == 1) {
                t.flow(rchflow::WIDTH, l) = static_cast<float>(w);
                Qav = std::max(FLOWIN + R - et + pp, 0.0);
                Qm = std::max(FLOWIN + (R - et + pp) / 2.0, 0.0);
                d = std::max(std::pow(Qm * static_cast<double>(ch.CHANNEL_ROUGHNESS) / (std::sqrt(S) * w * ch.MANCONST),
                                      SFR_0_6),
                             0.0);
                C = w * K * L / m;
            } else {
                // Precipitation and evapotranspiration are left out at first because they need a
                // width that is not known yet; settle adds them.
                Qm = FLOWIN + R / 2.0;
                Qav = std::max(FLOWIN + R, 0.0);
                if (Qm <= 0.0) Qm = 0.0, d = 0.0, w = 0.0, P = 1.0;
                double first = Qm;
                // With no streamflow but an aquifer above the bed, the seepage through a unit
                // perimeter serves as the flow for the first shape. A head 2 above the top with L
                // = 100, K = 0.01 and m = 1 gives 2.
                if (Qm == 0.0 && h > top) first = std::fabs(top - h) * L * K / m;
                if (first < 0.0) {
                    d = 0.0, w = 1.0, P = 1.0;
                } else {
                    const Channel::Shape sh = ch.of_flow(first);
                    d = sh.d, w = sh.w, P = sh.P;
                }
                C = conductance(P);
            }

            if (ICALC >= 1 && !(Qav <= 0.0 && h <= top)) {
                // The values are matched to the members by position, so this list must keep the
                // order in which Reach declares them.
                Reach r{FLOWIN, L, top, bot, K, m, R, et, pp, h, Qav, Qm, d, w, P, C, QL, stage};
                solve_reach_depth(r, ch, DELTA, HDIFFTOL, &t.flow(rchflow::WIDTH, l), sim, n, t.rloc(rchloc::REACH, l),
                                  passes);
                Qav = r.Qav, Qm = r.Qm, d = r.d, w = r.w, P = r.P, C = r.C, QL = r.QL, stage = r.stage;
            } else {
                // No iteration: ICALC 0, or a reach with no flow above an
                // aquifer that does not rise into its bed.
                Qav = ICALC <= 1 ? FLOWIN + R - et + pp : FLOWIN + R + (pp - et) * w;
                QL = (stage - std::max(h, bot)) * C;
                // A reach without flow has its stage at the top of the bed and can only gain. A
                // head 3 above the top with C = 2 gives a leakage of -6, which leaves the reach as
                // an outflow of 6.
                if (Qav <= 0.0) {
                    Qav = 0.0;
                    stage = top;
                    QL = h >= top ? (top - h) * C : 0.0;
                }
            }
        } else {
            // No active cell below the reach: no exchange with the aquifer.
            QL = 0.0;
            if (ICALC <= 1) {
                Qav = FLOWIN + R - et + pp;
                Qm = FLOWIN + (R - et + pp) / 2.0;
                d = t.rch(rchdata::DEPTH, l);
            } else {
                // w is still the width stored by an earlier call or the input; the new width
                // follows from the flow computed with it.
                Qav = FLOWIN + R + (pp - et) * w;
                Qm = FLOWIN + (R + (pp - et) * w) / 2.0;
                const Channel::Shape sh = ch.of_flow(Qm);
                d = sh.d, w = sh.w, P = sh.P;
                C = ICALC == 2 ? conductance(P) : w * K * L / m;
            }
            Qav = std::max(Qav, 0.0);
            stage = top + d;
        }

        // The leakage cannot take more than the reach carries.
        double Qout = Qav - QL;
        // With 5 available and a leakage of 8, the outflow becomes 0 and the leakage 5. The flow
        // then falls evenly to nothing, so the midpoint carries 2.5 and the shape is taken again
        // from that.
        if (Qout < 0.0) {
            Qout = 0.0;
            QL = Qav;
            Qm = Qav / 2.0;
            if (ICALC >= 1) {
                const Channel::Shape sh = ch.of_flow(Qm);
                d = sh.d;
                if (ICALC >= 2) {
                    w = sh.w, P = sh.P;
                    C = ICALC == 2 ? conductance(P) : w * K * L / m;
                }
            }
        }

        // The next reach's inflow and close_segment read this value, so it must be stored before
        // the loop moves on.
        t.rch(rchdata::FLOW_OUT, l) = static_cast<float>(Qout);
        t.rch(rchdata::FLOW_IN, l) = static_cast<float>(FLOWIN);
        t.rch(rchdata::LEAKAGE, l) = static_cast<float>(QL);
        t.rch(rchdata::STAGE, l) = static_cast<float>(stage);
        t.rch(rchdata::CONDUCTANCE, l) = static_cast<float>(C);
        // Depth under ICALC 0 and width under ICALC 0 and 1 are inputs that later calls read
        // again, so results must not overwrite them.
        if (ICALC >= 1) t.rch(rchdata::DEPTH, l) = static_cast<float>(d);
        if (ICALC >= 2) t.rch(rchdata::WIDTH, l) = static_cast<float>(w);
        t.flow(rchflow::MIDPOINT_FLOW, l) = static_cast<float>(Qm);
        t.flow(rchflow::AVAILABLE_FLOW, l) = static_cast<float>(Qav);
        t.flow(rchflow::LEAKAGE, l) = static_cast<float>(QL);
        t.flow(rchflow::FLOW_IN, l) = static_cast<float>(FLOWIN);

        if (active && QL != 0.0) {
            // In these two cases the leakage does not change with the head, so it goes in as a
            // constant. Otherwise the head stays an unknown: C = 2 and stage 11 subtract 22 and 2,
            // which stands for 2 * (11 - h) and lets the solver move h.
            if (HNEW[cell] <= bot || QL >= Qav) {
                RIGHTSIDE[cell] -= static_cast<float>(QL);
            } else {
                const float Cf = static_cast<float>(C);
                RIGHTSIDE[cell] -= Cf * static_cast<float>(stage);
                HEADCOEF[cell] -= Cf;
            }
        }
    }
    net.close_network();
    s.reach_passes = passes;
}

// --- budget phase ------------------------------------------------------------------------

void GWF1SFR1BD(Simulation& sim) {
    Gwf1Sfr1& s = sim.sfr;
    Units& io = sim.io;
    // There is no early return for a package without reaches: the loop and close_network then do
    // nothing, and a budget term of 0 is still added.
    const Network net(sim, Phase::Budget);
    const SfrTables& t = net.t;
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    constexpr std::string_view LEAKAGE = "  STREAM LEAKAGE";
    constexpr std::string_view FLOWOUT = "STREAMFLOW OUT  ";

    // -1 asks for the printed table, 0 for nothing, and a positive IUSFRCB passes on ICBCFL, where
    // 1 writes one array after the loop and 2 writes a list with an entry per reach.
    int IBD = 0;
    if (sim.ICBCFL != 0 && s.IUSFRCB < 0) IBD = -1;
    if (s.IUSFRCB > 0) IBD = sim.ICBCFL;
    const bool printed = sim.SFRPRTFLG <= 0;
    const bool listing_table = IBD < 0 && printed;
    const bool flow_table = sim.ICBCFL != 0 && s.IUSFRQOUT > 0 && printed;
    double RATIN = 0.0, RATOUT = 0.0;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();
    // The list's header states NSTRM entries, so it must be written before the loop, and the loop
    // must write one entry for each reach, even where the leakage is 0.
    if (IBD == 2)
        UBDSV2(io, sim.STEPNUM, sim.PERNUM, LEAKAGE, s.IUSFRCB, NUMCOL, NUMROW, NUMLAY, s.NSTRM, out_unit, sim.DELT,
               sim.TPER, sim.TSIM, IBOUND);
    float* BUFF = sim.BUFF();
    std::fill_n(BUFF, sim.NUMCELL, 0.0f);
    if (net.lake) {
        // LAKQDRV is not cleared here, because the slopes are formed only in the formulate phase.
        std::fill_n(t.LAKQIN, s.NSS, 0.0f);
        std::fill_n(t.LAKQOUT, s.NSS, 0.0f);
    }

    const auto heading = [&](int unit, std::string_view label) {
        io.write(unit,
                 "(1X,///1X,A,'   PERIOD ',I4,'   STEP ',I3,//1X,'LAYER',1X,'ROW',1X,'COL.',1X,'STREAM',2X,'RCH.',2X,"
                 "'FLOW INTO',4X,'FLOW TO',2X,'FLOW OUT OF',2X,'OVRLND.',3X,'DIRECT',4X,'STREAM',4X,'STREAM',4X,"
                 "'STREAM',4X,'STREAM',2X,'STREAMBED',2X,'STREAMBED',/16X,'SEG.NO.',2X,'NO.',2X,'STRM. RCH.',3X,"
                 "'AQUIFER',3X,'STRM. ','RCH.',2X,'RUNOFF',4X,'PRECIP',6X,'ET',7X,'HEAD',6X,'DEPTH',5X,'WIDTH',2X,"
                 "'CONDCTNC.',2X,' GRADIENT',/)",
                 label, sim.PERNUM, sim.STEPNUM);
    };
    if (s.NSTRM > 0 && listing_table) heading(out_unit, LEAKAGE);
    if (s.NSTRM > 0 && flow_table) heading(s.IUSFRQOUT, FLOWOUT);

    for (int l = 1; l <= s.NSTRM; ++l) {
        const int n = t.rloc(rchloc::SEGMENT, l);
        const int ICALC = t.code(segcode::ICALC, n);
        const double S = ICALC == 1 || ICALC == 2 ? static_cast<double>(t.rch(rchdata::SLOPE, l)) : 0.0;
        const double FLOWIN = net.inflow(l, S);
        const Network::Cell found = net.cell_of(l);
        const int layer = found.layer > 0 ? found.layer : t.rloc(rchloc::LAYER, l);
        const std::int64_t cell = found.index;

        const double stage = t.rch(rchdata::STAGE, l), C = t.rch(rchdata::CONDUCTANCE, l), w = t.rch(rchdata::WIDTH, l),
                     bot = t.rch(rchdata::BED_BOTTOM, l);
        // Under ICALC 0 DEPTH keeps the specified depth, while a reach that ran dry has its stage
        // at the top of the bed. Taking the difference prints 0 for it.
        const double depth = ICALC == 0 ? static_cast<double>(t.rch(rchdata::STAGE, l) - t.rch(rchdata::BED_TOP, l))
                                        : t.rch(rchdata::DEPTH, l);
        double QL = 0.0, dH = 0.0, gradient = 0.0;
        if (found.layer > 0 && IBOUND[cell] > 0) {
            const double h = HNEW[cell];
            // Below the streambed bottom the head no longer matters: stage 11 and bottom 9 give 2
            // for a head of 5 as for one of 8.
            dH = h < bot ? stage - bot : stage - h;
            gradient = dH / static_cast<double>(t.rch(rchdata::BED_THICKNESS, l));
            QL = C * dH;
        }
        const double R = t.rch(rchdata::RUNOFF, l);
        double pp = t.rch(rchdata::PRECIPITATION, l), et = t.rch(rchdata::ET, l);
        // From ICALC 2 on these are rates per unit of width; this makes them flows, as in the
        // formulate phase.
        if (ICALC >= 2) pp *= w, et *= w;

        // Evapotranspiration and leakage take no more than the reach has.
        double Qav = FLOWIN + R + pp - et;
        if (Qav <= 0.0) {
            if (QL >= 0.0) {
                Qav = 0.0;
                // Evapotranspiration is cut to the water that comes in, and nothing is left to
                // leak. An inflow of 2 with precipitation 1 and a demand of 5 gives an
                // evapotranspiration of 3 and an outflow of 0.
                if (FLOWIN + R + pp > 0.0) {
                    et = FLOWIN + R + pp;
                    QL = 0.0;
                } else {
                    et = 0.0;
                }
            } else {
                // The aquifer feeds the reach and can supply the evapotranspiration. With a
                // leakage of -4, a demand of 6 and no other water, et becomes 4, Qav is -4, and
                // the outflow is -4 + 4 = 0.
                et = std::min(et, -QL);
                Qav = FLOWIN + R + pp - et;
            }
        }
        // A leakage of 8 from an available 5 becomes 5, so the outflow does not go below 0.
        QL = std::min(QL, Qav);
        const double Qout = Qav - QL;

        t.rch(rchdata::FLOW_OUT, l) = static_cast<float>(Qout);
        t.rch(rchdata::FLOW_IN, l) = static_cast<float>(FLOWIN);
        t.rch(rchdata::LEAKAGE, l) = static_cast<float>(QL);
        t.rch(rchdata::HEAD_DIFFERENCE, l) = static_cast<float>(dH);
        t.rch(rchdata::GRADIENT, l) = static_cast<float>(gradient);

        const auto row = [&](int unit) {
            io.write(unit, "(1X,I3,I5,I5,2I6,4X,1P,E9.3,2X,E10.3,1X,E10.3,1X,E9.2,7(1X,E9.2))", layer,
                     t.rloc(rchloc::ROW, l), t.rloc(rchloc::COLUMN, l), n, t.rloc(rchloc::REACH, l), FLOWIN, QL, Qout,
                     R, pp, et, t.rch(rchdata::STAGE, l), depth, t.rch(rchdata::WIDTH, l),
                     t.rch(rchdata::CONDUCTANCE, l), gradient);
        };
        if (listing_table) row(out_unit);
        if (flow_table) row(s.IUSFRQOUT);

        // Added rather than assigned because several reaches may lie in one cell.
        BUFF[cell] += static_cast<float>(QL);
        if (QL > 0.0) RATIN += QL;
        // Subtracting a negative leakage keeps the outflow total positive.
        if (QL < 0.0) RATOUT -= QL;
        if (IBD == 2)
            UBDSVA(io, s.IUSFRCB, NUMCOL, NUMROW, t.rloc(rchloc::COLUMN, l), t.rloc(rchloc::ROW, l), layer,
                   static_cast<float>(QL), IBOUND, NUMLAY);
    }
    net.close_network();

    // The array form holds sums per cell, so it can be written only after the loop has added the
    // last reach.
    if (IBD == 1) UBUDSV(io, sim.STEPNUM, sim.PERNUM, LEAKAGE, s.IUSFRCB, BUFF, NUMCOL, NUMROW, NUMLAY, out_unit);
    add_budget_term(sim, LEAKAGE, static_cast<float>(RATIN), static_cast<float>(RATOUT));
    // The stream gages' rows of the step.
    if (sim.TYPEUNIT[slot::GAGE] > 0) SGWF1GAG5SO(sim);
    if (listing_table) io.write(out_unit, "(/)");
}

}  // namespace vld
