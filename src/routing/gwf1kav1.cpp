// The stream-routing link's phases: the routing input and the link file, the
// routing steps of a ground-water time step with their boundary inflows, the
// seepage between channels and aquifer in the flow equations, and the budget
// with the routed flows of every node.
#include "routing/gwf1kav1.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/one_record.hpp"
#include "global/utl6_cbc.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Sixteen characters, padded on the left. The same label goes to the listing, the saved
// cell-by-cell records and the budget term, so the three agree.
constexpr std::string_view KAVREN_LABEL = "          KAVREN";
// Step, branch and node, then discharge, area, width and lateral inflow. The record of a last node
// passes the discharge alone and ends there, because no subreach starts at that node.
constexpr const char* RECORD_FORMAT = "(3I5,4E18.5)";

// Seconds in one model time unit of TIMECODE.
float seconds_per_time_unit(int TIMECODE) {
    // The channel side works in volume per second. GWF1KAV1FM and GWF1KAV1BD multiply by this
    // factor to get volume per model time unit. Code 5 takes a year of 365 days: 365 x 86400 =
    // 31536000. Seconds, and a code outside 2 to 5, give 1.
    switch (TIMECODE) {
        case 2: return 60.0f;
        case 3: return 3600.0f;
        case 4: return 86400.0f;
        case 5: return 31536000.0f;
        default: return 1.0f;
    }
}

// The lines of one input file of the link, counted, so that every message
// names the file, the item and the line.
class KavInput final : public fmt::RecordSource {
public:
    // line counts the lines of the file read so far, across calls.
    KavInput(Units& io, int unit, int IULIST, const char* type, int& line)
        : io_(io), unit_(unit), IULIST_(IULIST), type_(type), line_(line) {}

    // The list reader calls this again when a record runs over several lines, so continuation
    // lines are counted too. The view handed out points into last_ and is good until the next
    // read; last_ also supplies the text quoted by unreadable().
    bool next(std::string_view& line) override {
        if (!io_.read_line(unit_, last_).ok()) return false;
        ++line_;
        line = last_;
        return true;
    }
    // A whole line; false at the end of the file (with the message).
    bool line(std::string& out, std::string_view item) {
        // The text is copied out because the next read overwrites the storage behind the view.
        std::string_view v;
        if (!next(v)) return ended(item);
        out.assign(v);
        return true;
    }
    // One line through a format; false (with the message) when it ended or
    // does not read.
    template <class... A>
    bool fixed(std::string_view item, std::string_view format, A&... refs) {
        // The record source is built from this one line and not from *this, so a format read
        // advances the line count by exactly one.
        std::string_view v;
        if (!next(v)) return ended(item);
        OneRecord rec(v);
        const fmt::InItem items[] = {fmt::InItem(refs)...};
        if (!fmt::read_formatted(fmt::compile(format), items, rec).ok()) return unreadable(item);
        return true;
    }
    // A free-format record over as many lines as it needs.
    fmt::ReadStatus free(std::span<const fmt::InItem> items) { return fmt::read_list(items, *this).status; }
    // Unlike fixed(), this passes *this as the source, so a record may span lines. After a failure
    // the message quotes the last line read, which can be a continuation line and not the one the
    // record began on.
    template <class... A>
    bool record(std::string_view item, A&... refs) {
        const fmt::InItem items[] = {fmt::InItem(refs)...};
        const fmt::ReadStatus s = free(items);
        if (s == fmt::ReadStatus::End) return ended(item);
        if (s == fmt::ReadStatus::Error) return unreadable(item);
        return true;
    }

    // Returns false, as unreadable() and invalid() do, so a caller can report and fail in one
    // return statement.
    bool ended(std::string_view item) {
        message("END OF FILE IN " + std::string(item));
        return false;
    }
    bool unreadable(std::string_view item) {
        message("CANNOT READ " + std::string(item) + ": \"" + last_ + "\"");
        return false;
    }
    // An input error of the item just read.
    bool invalid(const std::string& what) {
        message(what);
        return false;
    }

private:
    void message(const std::string& what) {
        io_.write(IULIST_, "(1X,'*** ERROR *** ',A,/,1X,'-- IN THE ',A,' FILE ON UNIT',I4,' (',A,'), LINE',I6)", what,
                  type_, unit_, io_.name_of(unit_), line_);
    }

    Units& io_;
    int unit_, IULIST_;
    const char* type_;
    // Storage behind the view that next() gives out.
    std::string last_;
    // A reference to the caller's counter, because readers are short-lived. STARTKAV and each
    // GETBC call build their own KavInput on st.kav_line, and the numbering of the KAV file runs
    // on through all of them.
    int& line_;
};

std::string branch_node(int b, int i) { return "BRANCH " + std::to_string(b) + " NODE " + std::to_string(i); }

// The channel relations of the subreach from node I of branch B: the area
// AO + A1 x Q**A2 and the width W1 x Q**W2 of a discharge Q above 0, and the
// discharge ((A - AO) / A1)**(1/A2) of a mean flow area A above AO.
float channel_area(const KavState& st, int b, int i, float Q) {
    // Meant for Q above 0; callers handle a dry subreach themselves, with area AO and width 0.
    // With AO = 10, A1 = 2, A2 = 0.5 and Q = 100 the area is 10 + 2 x 10 = 30.
    return st.AO[b][i] + st.A1[b][i] * std::pow(Q, st.A2[b][i]);
}
float channel_width(const KavState& st, int b, int i, float Q) { return st.W1[b][i] * std::pow(Q, st.W2[b][i]); }

// What is wrong with the area and width of discharge Q at node I of branch
// B: nothing when both are finite, else the relation that is not, its
// value and the exponent that took it beyond the largest number.
std::string channel_relations_fault(const KavState& st, int b, int i, float Q, float area, float width) {
    const auto fault = [&](const char* relation, float value, const char* exponent, float e) {
        return std::string("THE ") + relation + " = " + fmt::message_number(value) + " OF " + branch_node(b, i) +
               " FOR THE DISCHARGE Q = " + fmt::message_number(Q) + " IS NOT A FINITE NUMBER: ITS EXPONENT " +
               exponent + " = " + fmt::message_number(e) + " IS TOO LARGE";
    };
    // The area is tested first, so it is the one named when both are beyond range. An empty string
    // means no fault.
    if (!std::isfinite(area)) return fault("AREA AO + A1 x Q**A2", area, "A2", st.A2[b][i]);
    if (!std::isfinite(width)) return fault("WIDTH W1 x Q**W2", width, "W2", st.W2[b][i]);
    return {};
}

// The discharge and width that the mean flow area AREA of the subreach from
// node I of branch B gives (0 and 0 at or below the area at zero flow).
struct ChannelFlow {
    float Q = 0.0f, width = 0.0f;
};
ChannelFlow flow_of_area(const KavState& st, int b, int i, float AREA) {
    ChannelFlow f;
    // The inverse of channel_area. With AO = 10, A1 = 2, A2 = 0.5 an area of 30 gives (20 / 2)**2
    // = 100. The test keeps a negative base out of the power, which would give NaN, and
    // read_branches has made sure that A1 and A2, both divisors here, are above 0.
    if (AREA > st.AO[b][i]) f.Q = std::pow((AREA - st.AO[b][i]) / st.A1[b][i], 1.0f / st.A2[b][i]);
    // The width stays 0 for a dry subreach. Evaluating the power at Q = 0 would give W1 for W2 = 0
    // and infinity for a negative W2.
    if (f.Q > 0.0f) f.width = channel_width(st, b, i, f.Q);
    return f;
}

// A discharge or width of a routed area that is not a finite number stops
// the run, naming the node, the exponent and the routing step: every seepage
// term and routed record after it would be without meaning.
void stop_unless_finite_flow(Units& io, int IULIST, const KavState& st, int b, int i, float AREA,
                             const ChannelFlow& f) {
    if (std::isfinite(f.Q) && std::isfinite(f.width)) return;
    // The discharge is blamed first, because the width is computed from it and a width that fails
    // along with it is just a consequence.
    const bool discharge = !std::isfinite(f.Q);
    stop_with_message(
        io, IULIST,
        std::string("ERROR: THE ") + (discharge ? "DISCHARGE ((A - AO) / A1)**(1/A2)" : "WIDTH W1 x Q**W2") + " = " +
            fmt::message_number(discharge ? f.Q : f.width) + " OF " + branch_node(b, i) +
            " FOR THE MEAN FLOW AREA A = " + fmt::message_number(AREA) + " OF ROUTING STEP " +
            std::to_string(kav_step_number(st)) + " IS NOT A FINITE NUMBER: ITS EXPONENT " + (discharge ? "A2" : "W2") +
            " = " + fmt::message_number(discharge ? st.A2[b][i] : st.W2[b][i]) + " -- STOP EXECUTION (GWF1KAV1)");
}

template <class T>
void clear_nodes(KavNodes<T>& a) {
    for (auto& col : a) col.fill(T{});
}
template <class T>
void clear_parcels(KavParcels<T>& a) {
    for (auto& col : a) col.fill(T{});
}

// Whether the junctions give the branches an order: every branch becomes
// ready in turn as the routing of a step would find it (no cycle, and every
// internal junction a branch leaves is fed by a branch).
bool junctions_have_order(const KavState& st) {
    // open[j] = 1 means that junction j still waits for inflow. Internal junctions, 1 to NUMJUNC,
    // start out waiting; higher numbers are outer ends and can be left at once. Example with
    // NUMJUNC = 1, branch 1 from 2 to 1 and branch 2 from 1 to 3: branch 1 goes first, which
    // releases junction 1, then branch 2 follows.
    KavBranches<int> open{}, pending{};
    for (int j = 1; j <= KAV_MXBR; ++j) open[j] = j <= st.NUMJUNC ? 1 : 0;
    for (int b = 1; b <= st.NUMBRANCH; ++b) pending[b] = 1;
    for (int n = 1; n <= st.NUMBRANCH; ++n) {
        int B = 0;
        for (int b = 1; b <= st.NUMBRANCH && B == 0; ++b)
            if (pending[b] != 0 && open[st.UPJUNC[b]] == 0) B = b;
        // Branches are left over but none can start: they wait on one another, or on a junction
        // that no branch ends at and that therefore stays open.
        if (B == 0) return false;
        pending[B] = 0;
        const int J = st.DNJUNC[B];
        // The junction is released, then taken back if another pending branch still ends at it. A
        // confluence thus opens when its last tributary is done.
        open[J] = 0;
        for (int b = 1; b <= st.NUMBRANCH; ++b)
            if (st.DNJUNC[b] == J && pending[b] != 0) open[J] = 1;
    }
    return true;
}

// Reads the branches and their nodes (false on an input error).
bool read_branches(KavInput& in, KavState& st) {
    for (int b = 1; b <= st.NUMBRANCH; ++b) {
        const std::string br = "BRANCH " + std::to_string(b);
        int nn = 0, up = 0, dn = 0;
        float frac = 0.0f;
        // The branch number is not read from the line: branches are taken in file order, and b is
        // their number from here on.
        if (!in.fixed("THE LINE OF " + br, "(13X,I3,16X,F5.2,16X,I3,8X,I3)", nn, frac, up, dn)) return false;
        if (nn < 2 || nn > KAV_MXND)
            return in.invalid("NODECOUNT " + std::to_string(nn) + " OF " + br + " IS OUTSIDE 2 TO 300");
        if (up < 1 || up > KAV_MXBR || dn < 1 || dn > KAV_MXBR)
            return in.invalid("JUNCTION NUMBERS " + std::to_string(up) + " AND " + std::to_string(dn) + " OF " + br +
                              " MUST LIE FROM 1 TO 5");
        st.NODECOUNT[b] = nn;
        st.JUNCFRAC[b] = frac;
        st.UPJUNC[b] = up;
        st.DNJUNC[b] = dn;
        // The column headings are skipped but still counted as a line.
        std::string skipped;
        if (!in.line(skipped, "THE HEADING LINE OF " + br)) return false;
        for (int m = 1; m <= nn; ++m) {
            const std::string item = "NODE RECORD " + std::to_string(m) + " OF " + br;
            int J = 0, out = 0;
            float pos = 0.0f, q = 0.0f, a1 = 0.0f, a2 = 0.0f, ao = 0.0f, slope = 0.0f, w1 = 0.0f, w2 = 0.0f;
            // The last node closes the branch and starts no subreach, so its record holds a
            // position and an output flag without discharge or channel properties.
            const bool ok =
                m < nn ? in.record(item, J, pos, out, q, a1, a2, ao, slope, w1, w2) : in.record(item, J, pos, out);
            if (!ok) return false;
            // The index comes from the record and not from the loop counter, so node records may
            // stand in another order. That is why the checks between neighbouring nodes wait until
            // the whole branch is read.
            if (J < 1 || J > KAV_MXND)
                return in.invalid("NODE NUMBER " + std::to_string(J) + " OF " + item + " IS OUTSIDE 1 TO 300");
            st.NODEPOS[b][J] = pos;
            st.NODEOUT[b][J] = out;
            if (m < nn) {
                st.PARFLOW[b][J] = q;
                st.A1[b][J] = a1;
                st.A2[b][J] = a2;
                st.AO[b][J] = ao;
                st.BEDSLOPE[b][J] = slope;
                st.W1[b][J] = w1;
                st.W2[b][J] = w2;
                // The channel table of the initial conditions shows the area
                // and width of the initial discharge.
                if (q > 0.0f) {
                    const std::string fault =
                        channel_relations_fault(st, b, J, q, channel_area(st, b, J, q), channel_width(st, b, J, q));
                    if (!fault.empty()) return in.invalid(fault);
                }
            }
        }
        // Rising positions give each subreach a length above 0, by which SEEP and PRTFLW divide.
        // A1 and A2 are divisors in flow_of_area, and W1 above 0 keeps the width of a flowing
        // channel above 0. The tests are written as "not greater" so that a NaN fails them too.
        for (int i = 1; i < nn; ++i) {
            if (!(st.NODEPOS[b][i + 1] > st.NODEPOS[b][i]))
                return in.invalid("POSITION OF " + branch_node(b, i + 1) + " IS NOT BEYOND THAT OF NODE " +
                                  std::to_string(i));
            const char* names[] = {"A1", "A2", "W1", "BEDSLOPE"};
            const float values[] = {st.A1[b][i], st.A2[b][i], st.W1[b][i], st.BEDSLOPE[b][i]};
            for (int v = 0; v < 4; ++v)
                if (!(values[v] > 0.0f))
                    return in.invalid(std::string(names[v]) + " OF " + branch_node(b, i) + " IS NOT ABOVE 0");
        }
    }
    // Runs after the last branch, since the order depends on the junction numbers of all of them.
    if (!junctions_have_order(st))
        return in.invalid(
            "THE JUNCTIONS GIVE THE BRANCHES NO ORDER OF ROUTING (A CYCLE, OR AN INTERNAL JUNCTION "
            "THAT NO BRANCH ENDS AT)");
    return true;
}

}  // namespace

// --- routing input -------------------------------------------------------------------

void STARTKAV(Units& io, KavState& st, int& IFAIL, int IOUTFLW, int INKAV, int IULIST) {
    // GWF1KAV1AD takes the results of the previous step's last routing step, index RSTEPS, as its
    // start. With 1 here, the first time step finds the initial volumes that GWF1KAV1ALP puts in
    // VOLSTEP[1].
    st.RSTEPS = 1;
    st.NODECOUNT.fill(0);
    st.UPJUNC.fill(0);
    st.DNJUNC.fill(0);
    st.PARCOUNT.fill(0);
    st.PARCOUNTSV.fill(0);
    st.JUNCFRAC.fill(0.0f);
    for (KavNodes<float>* a : {&st.NODEPOS, &st.AO, &st.A1, &st.A2, &st.W1, &st.W2, &st.BEDSLOPE, &st.NODEFLOW,
                               &st.LATQ, &st.LATQSV, &st.REACHVOL, &st.REACHVOLEND})
        clear_nodes(*a);
    clear_nodes(st.NODEOUT);
    for (KavParcels<float>* a : {&st.PARFLOW, &st.PARPOS, &st.PARFLOWSV, &st.PARPOSSV}) clear_parcels(*a);

    // Set to 0 here and nowhere else in these phases: GETBC reads on in the same file and carries
    // the count further.
    st.kav_line = 0;
    KavInput in(io, INKAV, IULIST, "KAV", st.kav_line);
    // By the time this runs the reader has already written its message. A code above 20 makes
    // GWF1KAV1ALP stop.
    auto fail = [&] { IFAIL = 22; };
    std::string title;
    if (!in.line(title, "THE TITLE LINE")) return fail();
    io.write(IULIST, "(1X,A,/)", title.substr(0, 80));

    // Pointers and names must stay in the same order, which is also the order of the header lines.
    // The value stands in columns 21 to 30.
    int* ints[] = {&st.NUMBRANCH, &st.NUMJUNC, &st.RUNSTEPS, &st.STARTSTEP, &st.OUTEVERY, &st.UNITCODE};
    const char* int_names[] = {"NUMBRANCH", "NUMJUNC", "RUNSTEPS", "STARTSTEP", "OUTEVERY", "UNITCODE"};
    for (int n = 0; n < 6; ++n)
        if (!in.fixed(std::string(int_names[n]) + " (HEADER LINE " + std::to_string(n + 1) + ")", "(20X,I10)",
                      *ints[n]))
            return fail();
    float tolerance = 0.0f;
    if (!in.fixed("DT (HEADER LINE 7)", "(20X,F10.3)", st.DT) ||
        !in.fixed("THE FLOW TOLERANCE (HEADER LINE 8)", "(20X,F10.3)", tolerance))
        return fail();
    // The comma writes the message first and then sets IFAIL, so one return statement does both.
    if (st.NUMBRANCH < 1 || st.NUMBRANCH > KAV_MXBR)
        return in.invalid("NUMBRANCH " + std::to_string(st.NUMBRANCH) + " IS OUTSIDE 1 TO 5"), fail();
    if (st.NUMJUNC < 0 || st.NUMJUNC > KAV_MXBR)
        return in.invalid("NUMJUNC " + std::to_string(st.NUMJUNC) + " IS OUTSIDE 0 TO 5"), fail();
    if (!(st.DT > 0.0f)) return in.invalid("DT IS NOT ABOVE 0"), fail();
    if (st.OUTEVERY < 1) return in.invalid("OUTEVERY " + std::to_string(st.OUTEVERY) + " IS BELOW 1"), fail();
    // The volume tolerance is the flow tolerance held over one routing step, with DT turned from
    // hours to seconds. An input of 1 and DT = 0.5 give FLOWTOL = 0.00001 and VOLTOL = 0.00001 x
    // 1800 = 0.018.
    st.FLOWTOL = tolerance / 100000.0f;
    st.VOLTOL = st.FLOWTOL * st.DT * 3600.0f;
    // Half a step before the start. PRTFLW adds DT before it derives the step number, and this
    // offset makes the first routed step come out as number 1.
    st.RCLOCK = (static_cast<float>(st.STARTSTEP) - 0.5f) * st.DT;

    io.write(IULIST,
             "(' The',I3,' Branch Model with',I3,' Internal Junctions',' is run',I5,' Time Steps each',F5.2,"
             "' hours long.')",
             st.NUMBRANCH, st.NUMJUNC, st.RUNSTEPS, st.DT);
    io.write(IULIST, "('The Model starts at',F6.2,' hours past midnight.')", static_cast<float>(st.STARTSTEP) * st.DT);
    io.write(IULIST, "('The node output is given in \"ruvo.out\" every',I4,' time steps.')", st.OUTEVERY);

    if (!read_branches(in, st)) return fail();

    if (st.UNITCODE == 0) {
        io.write(IULIST, "(A)", "Input units are Metric (Meters & river kilometers");
        // Length units per unit of position: metres per kilometre here, feet per mile below. Any
        // UNITCODE other than 0 selects the English units.
        st.LENFACT = 1000.0f;
    } else {
        io.write(IULIST, "(A)", "Input units are English (feet and river miles)");
        st.LENFACT = 5280.0f;
    }
    io.write(IULIST, "(A)", " Cross sectional area = AO+A1(Q**A2)");
    io.write(IULIST, "(A)", " AO = Cross sectional area at zero flow.");
    io.write(IULIST, "(A)", " Width=W1(Q)**W2");
    io.write(IULIST, "(/,28X,'* * *  INITIAL CONDITIONS  * * *')");
    io.write(IULIST,
             "(/,' node   Mi/km  Disch       Area      Width  ',' Slope           A1         A2         W1        ',"
             "' W2         AO')");
    for (int b = 1; b <= st.NUMBRANCH; ++b) {
        const int NN = st.NODECOUNT[b];
        st.PARCOUNT[b] = st.PARCOUNTSV[b] = NN - 1;
        io.write(IULIST,
                 "(/,'Branch',I4,' Extends from JNCT',I3,' to JNCT',I3,' and receives',F5.2,' of flow at JNCT',I3,/)",
                 b, st.UPJUNC[b], st.DNJUNC[b], st.JUNCFRAC[b], st.UPJUNC[b]);
        for (int I = 1; I <= NN - 1; ++I) {
            const float Q = st.PARFLOW[b][I];
            st.PARPOS[b][I] = st.LENFACT * st.NODEPOS[b][I];
            st.PARPOSSV[b][I] = st.PARPOS[b][I];
            st.PARFLOWSV[b][I] = Q;
            float area = st.AO[b][I], width = 0.0f;
            if (Q > 0.0f) {
                area = channel_area(st, b, I, Q);
                width = channel_width(st, b, I, Q);
            }
            // Both positions are still in kilometres or miles here, hence the factor. Nodes at 1.0
            // and 1.5 km with an area of 30 give 30 x 1000 x 0.5 = 15000.
            st.REACHVOL[b][I] = area * st.LENFACT * (st.NODEPOS[b][I + 1] - st.NODEPOS[b][I]);
            // The gain in discharge from one node to the next is taken as steady lateral inflow:
            // 100 followed by 112 gives 12. Node 1 has no node before it and keeps 0.
            if (I > 1) st.LATQ[b][I] = st.LATQSV[b][I] = st.PARFLOW[b][I] - st.PARFLOW[b][I - 1];
            io.write(IULIST, "(I5,F8.2,9G11.4)", I, st.NODEPOS[b][I], Q, area, width, st.BEDSLOPE[b][I], st.A1[b][I],
                     st.A2[b][I], st.W1[b][I], st.W2[b][I], st.AO[b][I]);
            // Step number 0 marks the initial conditions in the flow file; routed steps count from
            // 1.
            io.write(IOUTFLW, RECORD_FORMAT, 0, b, I, Q, area, width, st.LATQ[b][I]);
            // Scaled last in the pass, after the volume has used the raw position. From here on
            // NODEPOS is in metres or feet, which SEEP and PRTFLW rely on; scaling earlier would
            // spoil the volume.
            st.NODEPOS[b][I] = st.LENFACT * st.NODEPOS[b][I];
        }
        // The last node has no discharge of its own in the input and shows that of the subreach
        // ending at it.
        const float Qlast = st.PARFLOW[b][NN - 1];
        io.write(IULIST, "(I5,F8.2,9G11.4)", NN, st.NODEPOS[b][NN], Qlast);
        io.write(IOUTFLW, RECORD_FORMAT, 0, b, NN, Qlast);
        // Scaled after the loop, because the last subreach still needed the raw position.
        st.NODEPOS[b][NN] = st.LENFACT * st.NODEPOS[b][NN];
    }
    io.write(IULIST, "(/,25X,'* * *  OUTPUT  * * *',/)");
}

// --- allocate phase --------------------------------------------------------------------

namespace {
[[noreturn]] void kavg_file_missing(Units& io, int IULIST) {
    io.write(IULIST, "(1X,A)", "The KAVREN ground-water file (file type KAVG) was");
    io.write(IULIST, "(1X,A)", "not included in the name file");
    USTOP(" ");
}
}  // namespace

void GWF1KAV1ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Kav1& kav = sim.kav;
    KavState& st = kav.area->st;
    KavLink& ln = kav.area->ln;
    const int IULIST = sim.IULIST;
    const int INKAVG = sim.TYPEUNIT[slot::KAVG];
    const int INKAV = sim.TYPEUNIT[slot::KAV];
    const int IOUTFLW = INKAVG + 1;
    int& IFAIL = sim.IFAIL;

    // Checked before any reading, because STARTKAV already writes the step 0 records to this unit.
    const auto flow_entry = sim.ENTRYTYPE.find(IOUTFLW);
    if (IOUTFLW < 1 || !io.is_open(IOUTFLW) || flow_entry == sim.ENTRYTYPE.end()) {
        io.write(IULIST, "(1X,A)", "The KAVREN output flow file was not included in");
        io.write(IULIST, "(1X,A)", "the name file.  This file must be specified as type");
        io.write(IULIST, "(1X,A)", "DATA and the unit must be one greater than the");
        io.write(IULIST, "(1X,A)", "KAVG file.");
        USTOP(" ");
    }
    // The flow records go to the unit after the KAVG unit whatever is open
    // there: on the listing they would mix with its pages, on an input file
    // they could not be written, on a binary file they would not be lines.
    // That unit must be a text output file of its own.
    if (flow_entry->second != "DATA" && flow_entry->second != "DATAGLO") {
        // Without a KAVG entry the unit above it means nothing, so the missing KAVG file is
        // reported in place of the wrong file type.
        if (INKAVG < 1) kavg_file_missing(io, IULIST);
        stop_with_message(io, IULIST,
                          "THE KAVREN OUTPUT FLOW FILE GOES TO THE KAVG UNIT PLUS 1: UNIT " + std::to_string(IOUTFLW) +
                              ", ONE ABOVE THE KAVG ENTRY ON UNIT " + std::to_string(INKAVG) + " (FILE \"" +
                              io.name_of(INKAVG) + "\"), IS THE " + flow_entry->second + " ENTRY OF FILE \"" +
                              io.name_of(IOUTFLW) + "\", NOT A DATA ENTRY OF ITS OWN -- STOP EXECUTION (GWF1KAV1ALP)");
    }
    // A layer of 0 means that a node has no aquifer cell, and zero inflows are the base that
    // GWF1KAV1AD carries forward. Both depend on this clearing.
    IFAIL = 0;
    for (KavNodes<float>* a : {&ln.BEDELEV, &ln.BEDTHICK, &ln.BEDHYDK}) clear_nodes(*a);
    for (KavNodes<int>* a : {&ln.NODELAY, &ln.NODEROW, &ln.NODECOL}) clear_nodes(*a);
    for (int k = 1; k <= KAV_MXRS; ++k)
        for (KavSteps<float>* a : {&ln.TRBSTEP, &ln.FLOWSTEP, &ln.VOLSTEP}) clear_nodes((*a)[k]);
    for (auto& col : st.TRB) col.fill(0.0f);

    STARTKAV(io, st, IFAIL, IOUTFLW, INKAV, IULIST);

    // After a failed STARTKAV the node counts cannot be relied on, so the link file is not read;
    // control falls through to the close and the stop at the end.
    if (IFAIL < 21) {
        if (INKAVG < 1) kavg_file_missing(io, IULIST);
        // The link file is closed after it is read; a later pass opens it
        // again and reads it from its start.
        if (io.is_open(INKAVG))
            kav.link_file = io.name_of(INKAVG);
        else if (!kav.link_file.empty())
            io.open(INKAVG, kav.link_file, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        // A local counter is enough here, because the link file is read to its last record within
        // this call.
        int link_line = 0;
        KavInput in(io, INKAVG, IULIST, "KAVG", link_line);
        bool ok = true;
        for (int t = 1; t <= 3 && ok; ++t) {
            std::string title;
            ok = in.line(title, "TITLE LINE " + std::to_string(t));
            if (ok) io.write(IULIST, "(1X,A)", title.substr(0, 80));
        }
        for (int b = 1; b <= st.NUMBRANCH && ok; ++b) {
            // Node 1 is set apart because link records exist for interior nodes alone, while its
            // subreach needs a starting volume like the others.
            ln.VOLSTEP[1][b][1] = st.REACHVOL[b][1];
            for (int J = 2; J <= st.NODECOUNT[b] - 1 && ok; ++J) {
                ln.VOLSTEP[1][b][J] = st.REACHVOL[b][J];
                const std::string item =
                    "INTERIOR-NODE RECORD " + std::to_string(J - 1) + " OF BRANCH " + std::to_string(b);
                int ib = 0, in_ = 0, lay = 0, row = 0, col = 0;
                float elev = 0.0f, thick = 0.0f, hydk = 0.0f;
                // Branch and node are taken from the record itself, and b and J merely count how
                // many records to expect. They index the link arrays below, so they are checked
                // against the array limits first.
                ok = in.record(item, ib, in_, elev, thick, hydk, lay, row, col);
                if (!ok) break;
                if (ib < 1 || ib > KAV_MXBR || in_ < 1 || in_ > KAV_MXND) {
                    ok = in.invalid(item + " NAMES " + branch_node(ib, in_) +
                                    ": BRANCHES LIE FROM 1 TO 5, NODES FROM 1 TO 300");
                    break;
                }
                io.write(IULIST, "(2I6,2F10.2,G15.3,3I6)", ib, in_, elev, thick, hydk, lay, row, col);
                // Layer 0 leaves the node without a cell, and its row, column and bed values are
                // then not checked. For a linked node the thickness must be above 0, since SEEP
                // divides by it.
                if (lay != 0) {
                    if (lay < 1 || lay > sim.NUMLAY || row < 1 || row > sim.NUMROW || col < 1 || col > sim.NUMCOL) {
                        ok = in.invalid("CELL (LAYER " + std::to_string(lay) + ", ROW " + std::to_string(row) +
                                        ", COLUMN " + std::to_string(col) + ") OF " + branch_node(ib, in_) +
                                        " IS OUTSIDE THE GRID");
                        break;
                    }
                    if (!(thick > 0.0f)) {
                        ok = in.invalid("BEDTHICK OF " + branch_node(ib, in_) + " IS NOT ABOVE 0");
                        break;
                    }
                }
                ln.BEDELEV[ib][in_] = elev;
                ln.BEDTHICK[ib][in_] = thick;
                ln.BEDHYDK[ib][in_] = hydk;
                ln.NODELAY[ib][in_] = lay;
                ln.NODEROW[ib][in_] = row;
                ln.NODECOL[ib][in_] = col;
            }
        }
        if (ok) {
            std::string skipped;
            ok = in.line(skipped, "THE HEADING LINE BEFORE THE LAST RECORD");
        }
        if (ok) {
            // Preset to 0 because a file that ends here is accepted: values not read leave
            // cell-by-cell output and debugging off and select central differencing. An unreadable
            // record is still an error.
            int cbc = 0, debug = 0, back = 0;
            const fmt::InItem items[] = {fmt::InItem(cbc), fmt::InItem(debug), fmt::InItem(back)};
            if (in.free(items) == fmt::ReadStatus::Error)
                ok = in.unreadable("THE LAST RECORD (KAVCBUNIT, DEBUGFLG, BACKDIFF)");
            kav.KAVCBUNIT = cbc;
            st.DEBUGFLG = debug;
            kav.BACKDIFF = back;
        } else {
            kav.KAVCBUNIT = 0;
            st.DEBUGFLG = 0;
            kav.BACKDIFF = 0;
        }
        if (!ok) {
            IFAIL = 22;
        } else {
            check_cbc_unit(io, kav.KAVCBUNIT, INKAVG, IULIST, "GWF1KAV1ALP");
            // The sign of KAVCBUNIT chooses the output: below 0 prints the flows in the listing,
            // above 0 is the unit they are saved on. GWF1KAV1BD makes the same distinction.
            if (kav.KAVCBUNIT < 0) io.write(IULIST, "(A)", " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0");
            if (kav.KAVCBUNIT > 0)
                io.write(IULIST, "(A,I5)", " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT", kav.KAVCBUNIT);
            io.write(IULIST, "(A)", st.DEBUGFLG == 1 ? " KAV debugging is turned on" : " KAV debugging is turned off");
            io.write(IULIST, "(A)",
                     kav.BACKDIFF == 0 ? " KAVREN is using central differencing for ground-water head"
                                       : " KAVREN is using backward differencing for ground-water head");
        }
    }
    if (INKAVG > 0) io.close(INKAVG);
    // Input errors from both files arrive here with their messages already written, so the run
    // stops in one place.
    if (IFAIL > 20) {
        io.write(IULIST, "(A)", " Something wrong in subroutine GWF1KAV1AL");
        USTOP(" ");
    }
}

// --- advance phase -----------------------------------------------------------------------

bool GETBC(Units& io, KavState& st, int& IFAIL, int k, int INKAV, int IULIST) {
    // False means that the file has ended and the caller should read no further. A format error
    // returns true with IFAIL set, so the blocks of later routing steps are still read and the
    // stop comes at the end of GWF1KAV1AD.
    KavInput in(io, INKAV, IULIST, "KAV", st.kav_line);
    // Number of the time step's first routing step; block k belongs to step n + k - 1. With n = 41
    // and k = 3 the messages name step 43.
    const int n = kav_step_number(st);
    const std::string block = "THE BOUNDARY-INFLOW BLOCK OF ROUTING STEP " + std::to_string(n + k - 1);
    int count = 0;
    std::string line;
    if (!in.line(line, "THE COUNT LINE OF " + block)) {
        IFAIL = 22;
        return false;
    }
    {
        OneRecord rec(line);
        const fmt::InItem items[] = {fmt::InItem(count)};
        if (!fmt::read_formatted(fmt::compile("(18X,I3)"), items, rec).ok()) {
            IFAIL = 22;
            in.unreadable("THE COUNT LINE OF " + block);
            io.write(IULIST, "('Format error on number of boundary condition for time',I5)", k);
            return true;
        }
    }
    // A count of 0 reads no lines and leaves all inflows as they were.
    for (int m = 1; m <= count; ++m) {
        const std::string item = "INFLOW LINE " + std::to_string(m) + " OF " + block;
        int b = 0, i = 0;
        float q = 0.0f;
        if (!in.line(line, item)) {
            IFAIL = 22;
            return false;
        }
        OneRecord rec(line);
        const fmt::InItem items[] = {fmt::InItem(b), fmt::InItem(i), fmt::InItem(q)};
        if (!fmt::read_formatted(fmt::compile("(10X,I3,5X,I3,3X,G14.5)"), items, rec).ok()) {
            IFAIL = 22;
            in.unreadable(item);
            io.write(IULIST, "('Format error on boundary condition',I5,' Time step',I5)", m, k);
            return true;
        }
        // A wrong node number does not end the block: the remaining lines are read too, so their
        // errors show in the same run and the file stays at the right line.
        if (b < 1 || b > KAV_MXBR || i < 1 || i > KAV_MXND) {
            IFAIL = 22;
            in.invalid(item + " NAMES " + branch_node(b, i) + ": BRANCHES LIE FROM 1 TO 5, NODES FROM 1 TO 300");
            continue;
        }
        // Replaces the inflow carried over from the step before. Nodes not named keep theirs, and
        // if a block names a node twice the later line wins.
        st.TRB[b][i] = q;
        if (b <= st.NUMBRANCH && i == st.NODECOUNT[b])
            io.write(IULIST,
                     "(1X,'WARNING: THE BOUNDARY INFLOW',1P,G12.4,' GIVEN FOR THE LAST NODE',I4,' OF BRANCH',I2,"
                     "' AT ROUTING STEP',I6,' HAS NO EFFECT: A LAST NODE TAKES NO INFLOW')",
                     q, i, b, n + k - 1);
        if (st.DEBUGFLG == 1) io.print(IULIST, "J,N,I,TRB", n, b, i, q);
    }
    return true;
}

void GWF1KAV1AD(Simulation& sim) {
    Units& io = sim.io;
    KavState& st = sim.kav.area->st;
    KavLink& ln = sim.kav.area->ln;
    const int IULIST = sim.IULIST;
    const int INKAV = sim.TYPEUNIT[slot::KAV];
    int& IFAIL = sim.IFAIL;

    // The start of the step: the state and the last routing step's volumes
    // and inflows of the previous step.
    const int previous = st.RSTEPS;
    // This has to come before RSTEPS is set anew, because the last results of the previous step
    // lie at its old value. The SV arrays keep flows and parcels as they stand at the start of the
    // time step, and REACHVOL becomes the volume from which the first routing step starts.
    for (int b = 1; b <= st.NUMBRANCH; ++b) {
        st.PARCOUNTSV[b] = st.PARCOUNT[b];
        for (int i = 1; i <= st.NODECOUNT[b] - 1; ++i) {
            st.LATQSV[b][i] = st.LATQ[b][i];
            st.REACHVOL[b][i] = ln.VOLSTEP[previous][b][i];
            ln.TRBSTEP[1][b][i] = ln.TRBSTEP[previous][b][i];
        }
        for (int p = 1; p <= st.PARCOUNT[b]; ++p) {
            st.PARFLOWSV[b][p] = st.PARFLOW[b][p];
            st.PARPOSSV[b][p] = st.PARPOS[b][p];
        }
    }

    // Routing steps per time step. DT is in hours while DELT is in model time units, so both are
    // brought to one unit: with days, DELT = 1 and DT = 2 give 24 / 2 = 12. An unknown TIMECODE
    // leaves 0, which the range check below turns down.
    float R = 0.0f;
    switch (sim.TIMECODE) {
        case 1: R = sim.DELT / (st.DT * 3600.0f); break;
        case 2: R = sim.DELT / (st.DT * 60.0f); break;
        case 3: R = sim.DELT / st.DT; break;
        case 4: R = sim.DELT * 24.0f / st.DT; break;
        case 5: R = sim.DELT * 24.0f * 365.0f / st.DT; break;
        default: R = 0.0f;
    }
    // The whole number nearest to R: in single precision a ratio of whole
    // steps may come out just below its value (0.9 / 0.3 = 2.9999998).
    const double nearest = std::floor(static_cast<double>(R) + 0.5);
    // Limited before the conversion, because turning a double beyond the range of int into an int
    // is undefined. A limited value is far outside the accepted 1 to 20 in any case.
    const int steps = nearest > 1.0e6 ? 1000000 : nearest < -1.0e6 ? -1000000 : static_cast<int>(nearest);
    // The ratio may miss the whole number by a hundredth of a step: 2.9999998 passes as 3, while
    // 2.5 fails. Written as "not within" so that a NaN fails too.
    if (!(std::fabs(static_cast<double>(R) - steps) <= 0.01)) {
        io.print(IULIST, " VELDRAN time step is not an even multiple of", " the kavren time step.");
        IFAIL = 22;
    }
    io.print(IULIST, " No of KAVREN steps per VELDRAN step = ", steps);
    if (steps < 1 || steps > KAV_MXRS) {
        io.write(IULIST,
                 "(1X,'*** ERROR *** THE TIME STEP HOLDS',I8,' ROUTING STEPS OF DT =',1P,G12.4,' HOURS:',/,1X,"
                 "'A TIME STEP MUST HOLD 1 TO 20 ROUTING STEPS (TIME STEP',I5,', STRESS PERIOD',I5,')')",
                 steps, st.DT, sim.STEPNUM, sim.PERNUM);
        IFAIL = 22;
    } else {
        // RSTEPS changes just when the count fits, since it bounds loops over arrays dimensioned
        // for KAV_MXRS steps.
        st.RSTEPS = steps;
        bool more = true;
        // Inflows persist until they are replaced. Each routing step starts from the inflows of
        // the one before, lets GETBC overwrite the nodes it names and stores the result. An inflow
        // of 5 set at k = 1 and not named at k = 2 is still 5 there, and step 1 itself began with
        // the last inflows of the previous time step.
        for (int k = 1; k <= st.RSTEPS; ++k) {
            for (int b = 1; b <= st.NUMBRANCH; ++b)
                for (int i = 1; i <= st.NODECOUNT[b]; ++i) {
                    if (k > 1) ln.TRBSTEP[k][b][i] = ln.TRBSTEP[k - 1][b][i];
                    st.TRB[b][i] = ln.TRBSTEP[k][b][i];
                }
            // After the end of the file no further block is tried. The loop still runs out, and
            // IFAIL stops the run below.
            if (more) more = GETBC(io, st, IFAIL, k, INKAV, IULIST);
            // The last node is left out, so an inflow given for it is dropped, as GETBC warns.
            for (int b = 1; b <= st.NUMBRANCH; ++b)
                for (int i = 1; i <= st.NODECOUNT[b] - 1; ++i) ln.TRBSTEP[k][b][i] = st.TRB[b][i];
        }
    }
    if (IFAIL > 20) {
        io.write(IULIST, "(' Something wrong in subroutine GWF1KAV1AD for time',I5)", kav_step_number(st));
        USTOP(" ");
    }
}

// --- formulate phase ----------------------------------------------------------------------

void SEEP(Simulation& sim, int k) {
    // Each interior node gets its seepage in the form SEEPCOND x (H - SEEPSTAGE) + SEEPFIXED,
    // positive into the channel. LIMSEEP needs this split to part what multiplies the unknown head
    // from what is known. A node takes its stage from the subreach upstream of it.
    KavState& st = sim.kav.area->st;
    KavLink& ln = sim.kav.area->ln;
    const double* HNEW = sim.HNEW();
    const float* HPREV = sim.HPREV();
    const std::int32_t* IBOUND = sim.IBOUND();
    const bool backward = sim.kav.BACKDIFF != 0;
    for (int b = 1; b <= st.NUMBRANCH; ++b) {
        for (int n = 2; n <= st.NODECOUNT[b] - 1; ++n) {
            const int u = n - 1;
            const float L = st.NODEPOS[b][n] - st.NODEPOS[b][u];
            // Zeroed first, so a node skipped below adds nothing from an earlier routing step or
            // iteration.
            ln.SEEPFLOW[b][n] = ln.SEEPFIXED[b][n] = ln.SEEPSTAGE[b][n] = ln.SEEPCOND[b][n] = 0.0f;
            if (ln.NODELAY[b][n] <= 0) continue;
            const std::int64_t c = sim.cell(ln.NODECOL[b][n], ln.NODEROW[b][n], ln.NODELAY[b][n]);
            // Cells of constant head, with IBOUND below 0, do exchange water with the channel.
            // GWF1KAV1FM leaves them out of the equations later, because their head is not solved
            // for.
            if (IBOUND[c] == 0) continue;
            // In the first iteration step k has no routed volume yet, so the volume at the end of
            // the step before stands in: REACHVOL for k = 1, otherwise the one GWF1KAV1FM has just
            // routed. Later iterations use the volume that the previous iteration found for step
            // k.
            const float V =
                sim.ITERNUM == 1 ? (k == 1 ? st.REACHVOL[b][u] : ln.VOLSTEP[k - 1][b][u]) : ln.VOLSTEP[k][b][u];
            const float AREA = V / L;
            const float A1 = st.A1[b][u], A2 = st.A2[b][u], W1 = st.W1[b][u], W2 = st.W2[b][u];
            const ChannelFlow f = flow_of_area(st, b, u, AREA);
            stop_unless_finite_flow(sim.io, sim.IULIST, st, b, u, AREA, f);
            const float W = f.width;
            // Mean depth of the subreach: an area of 30 and a width of 20 give 1.5. A dry subreach
            // has width 0, so the division must be skipped.
            const float D = f.Q > 0.0f ? AREA / W : 0.0f;
            float WET = L * W;
            const double HP = backward ? HNEW[c] : static_cast<double>(HPREV[c]);
            // Head at the middle of routing step k, on a straight line from the old head to the
            // new one. With 4 steps and k = 1 it lies 0.125 of the way. In backward differencing
            // HP equals HNEW, and the result is the new head for every k.
            const float H = static_cast<float>(HP + (k - 0.5) * (HNEW[c] - HP) / st.RSTEPS);
            const float DH = H - ln.BEDELEV[b][n] - D;
            const float thick = ln.BEDTHICK[b][n], K = ln.BEDHYDK[b][n];
            // The sum equals H minus the elevation of the streambed's bottom, so the test asks
            // whether the aquifer reaches the bed. With BEDELEV = 50, thickness 1, D = 0.5 and H =
            // 49.5, DH is -1 and the sum is 0.5: connected.
            if (D + thick + DH >= 0.0f) {
                // A dry channel above the aquifer head exchanges nothing and keeps the zeros.
                if (D > 0.0f || DH > 0.0f) {
                    if (DH > 0.0f) {
                        // The aquifer discharges into the channel: the wetted
                        // area is taken at the aquifer head.
                        if (A2 <= 2.0f * W2) {
                            // The width grows by twice the head difference. A dry channel, with W
                            // = 0, thereby gets a wetted area above 0 and can start to gain water.
                            WET = (2.0f * DH + W) * L;
                            if (st.DEBUGFLG == 1)
                                sim.io.print(sim.IULIST, "Width, Area based on GW head", 2.0f * DH + W, WET);
                        } else {
                            // Solves depth = A1 x Q**A2 / (W1 x Q**W2) for the discharge that
                            // would fill the channel to the aquifer head, leaving out AO. With A1
                            // = 2, W1 = 4, A2 = 0.6, W2 = 0.2 and depth 2, QG = 4**2.5 = 32 and
                            // the width is 4 x 2 = 8. The exponent is finite because this branch
                            // has A2 above 2 x W2, and A2 is above 0.
                            const float QG = std::pow((DH + D) * W1 / A1, 1.0f / (A2 - W2));
                            WET = W1 * std::pow(QG, W2) * L;
                            if (st.DEBUGFLG == 1)
                                sim.io.print(sim.IULIST, "Width, Area based on gw head", W1 * std::pow(QG, W2), WET);
                        }
                    }
                    // Seepage per unit of head difference. DH equals H - SEEPSTAGE, so the flow is
                    // linear in the head, as the solver needs it.
                    ln.SEEPCOND[b][n] = WET * K / thick;
                    ln.SEEPFLOW[b][n] = DH * ln.SEEPCOND[b][n];
                    ln.SEEPSTAGE[b][n] = D + ln.BEDELEV[b][n];
                }
            } else {
                // The head lies below the streambed: a loss under unit
                // gradient that does not depend on the head.
                ln.SEEPFLOW[b][n] = D > 0.0f ? -(D + thick) * K * WET / thick : 0.0f;
                // The whole flow is fixed and SEEPCOND stays 0, so it reaches the right-hand side
                // alone. D = 1.5, thickness 1, K = 0.000001 and WET = 2000 give -2.5 x 0.002 =
                // -0.005.
                ln.SEEPFIXED[b][n] = ln.SEEPFLOW[b][n];
            }
        }
        if (st.DEBUGFLG == 1) {
            sim.io.write(sim.IULIST, "(' For time step ',I5,', branch ',I3,' The requested Seepage =')", k, b);
            // Interior nodes start at index 2; a branch of two nodes has none and prints no
            // values.
            const int nint = st.NODECOUNT[b] - 2;
            if (nint > 0)
                sim.io.write(
                    sim.IULIST, "(10G11.4)",
                    fmt::OutItem(std::span<const float>(ln.SEEPFLOW[b].data() + 2, static_cast<std::size_t>(nint))));
        }
    }
}

// Cuts the losses of a node to what the channel could supply, then adds its seepage terms to the
// sums of the time step. It has to follow the routing of branch b, because it compares the demand
// with the value routing left in st.TRB, and it may run once per node and routing step, since the
// sums would otherwise count twice. The node must have a cell.
void LIMSEEP(Simulation& sim, int i, int k, int b) {
    KavState& st = sim.kav.area->st;
    KavLink& ln = sim.kav.area->ln;
    Units& io = sim.io;
    const bool debug = st.DEBUGFLG == 1;
    const float BC = ln.TRBSTEP[k][b][i];
    // The net inflow asked for, which GWF1KAV1FM put into TRB before routing. If TRB now differs,
    // routing has changed it.
    const float TOT = ln.SEEPFLOW[b][i] + BC;
    const char* limited = "(' Channel dry, limited GW seepage to',G12.3,' at time step',I6,' Branch',I4,' Node',I4)";
    const char* reduced = "(' Channel dry, reduced BC withdrawal to',G12.3,' at time step',I6,' Branch',I4,' Node',I4)";
    const int n = kav_step_number(st);
    // Seepage limited by the water at hand no longer follows the aquifer head, so it becomes a
    // constant. Call it after SEEPFLOW has its final value.
    auto fix = [&] {
        ln.SEEPFIXED[b][i] = ln.SEEPFLOW[b][i];
        ln.SEEPCOND[b][i] = 0.0f;
        ln.SEEPSTAGE[b][i] = 0.0f;
    };
    if (TOT < 0.0f) {
        // The part of the demand that could not be met. Differences up to a millionth of the
        // demand count as rounding.
        const float S = st.TRB[b][i] - TOT;
        if (S > 1.0e-6f * (-TOT)) {
            if (BC >= 0.0f) {
                // Without a withdrawal the seepage bears the whole shortfall: SEEPFLOW = -5 and
                // TRB = -3 give S = 2 and leave a seepage of -3.
                ln.SEEPFLOW[b][i] += S;
                fix();
                if (debug) io.write(sim.IULIST, limited, ln.SEEPFLOW[b][i], n, b, i);
            } else if (-BC < S) {
                if (debug) io.write(sim.IULIST, reduced, 0.0f, k, b, i);
                // The withdrawal gives way first and is used up entirely, and the seepage bears
                // the rest. With BC = -2, SEEPFLOW = -5 and TRB = -3, S is 4 and the seepage
                // becomes -5 - 2 + 4 = -3.
                ln.SEEPFLOW[b][i] += BC + S;
                fix();
                if (debug) io.write(sim.IULIST, limited, ln.SEEPFLOW[b][i], n, b, i);
            } else if (debug) {
                // The withdrawal alone covers the shortfall, so the seepage and its dependence on
                // the head stay as they are. BC = -6 and S = 4 leave a withdrawal of -2.
                io.write(sim.IULIST, reduced, BC + S, k, b, i);
            }
        }
    }
    // Weight of the new head, which must match the interpolation in SEEP: k = 3 of 4 steps gives
    // 0.625. With backward differencing it is 1 and the old head drops out.
    const float F = sim.kav.BACKDIFF == 0 ? (static_cast<float>(k) - 0.5f) / static_cast<float>(st.RSTEPS) : 1.0f;
    const std::int64_t c = sim.cell(ln.NODECOL[b][i], ln.NODEROW[b][i], ln.NODELAY[b][i]);
    const float HPREV = sim.HPREV()[c];
    ln.SEEPSUM[b][i] += ln.SEEPFLOW[b][i];
    // The seepage written out with H = (1 - F) x HPREV + F x HNEW: the known parts are summed
    // here, the factor of HNEW in HCOFSUM.
    ln.RHSSUM[b][i] +=
        (1.0f - F) * ln.SEEPCOND[b][i] * HPREV - ln.SEEPSTAGE[b][i] * ln.SEEPCOND[b][i] + ln.SEEPFIXED[b][i];
    ln.HCOFSUM[b][i] += F * ln.SEEPCOND[b][i];
    if (debug && b == 1) io.print(sim.IULIST, "Final I, SEP ", i, ln.SEEPFLOW[b][i]);
}

// Routes the whole time step anew for the heads of the current iteration. Every routing step first
// finds the seepage of all branches, then routes them one by one in junction order with that
// seepage as lateral inflow. The mean of the routing steps finally enters the flow equations.
void GWF1KAV1FM(Simulation& sim) {
    Units& io = sim.io;
    KavArea& a = *sim.kav.area;
    KavState& st = a.st;
    KavLink& ln = a.ln;
    const int IULIST = sim.IULIST;
    int& IFAIL = sim.IFAIL;

    PRERTE(st);
    // LIMSEEP adds to the three sums, so they must start from 0 in each iteration. SEEPFLOW is
    // cleared as well because SEEP does not set the first and last nodes, yet the TRB loop reads
    // them.
    for (KavNodes<float>* v : {&ln.SEEPFLOW, &ln.SEEPSUM, &ln.HCOFSUM, &ln.RHSSUM}) clear_nodes(*v);
    bool warned = false;
    KavBranches<int> JUNCOPEN{}, BRPENDING{};
    int CURBRANCH = 0, CURJUNC = 0;
    for (int k = 1; k <= st.RSTEPS; ++k) {
        // Every routing step passes through all branches again, so the record of open junctions
        // and pending branches is set up anew.
        SETJNVL(st, JUNCOPEN, BRPENDING);
        SEEP(sim, k);
        for (int b = 1; b <= st.NUMBRANCH; ++b)
            for (int i = 1; i <= st.NODECOUNT[b]; ++i) st.TRB[b][i] = ln.TRBSTEP[k][b][i] + ln.SEEPFLOW[b][i];
        for (int n = 1; n <= st.NUMBRANCH; ++n) {
            // The loop counts the branches; which one was routed is known from CURBRANCH after the
            // call.
            RTBR(io, a, IFAIL, IULIST, JUNCOPEN, CURJUNC, CURBRANCH, BRPENDING);
            // Code 1 is a warning and is reported once after the loop, however often it occurs.
            // Codes above 20 stop the run.
            if (IFAIL == 1) warned = true;
            if (IFAIL > 20) {
                const int J = kav_step_number(st);
                io.write(IULIST, "(' Something wrong in subroutine GWF1KAV1FM for time',I5)", J);
                if (IFAIL == 21) io.write(IULIST, "(' Too many waves in branch',I3,' at J=',I5)", CURBRANCH, J);
                USTOP(" ");
            }
            const int b = CURBRANCH;
            const int NN = st.NODECOUNT[b];
            for (int i = 1; i <= NN; ++i) {
                if (i < NN) {
                    // Comes after RTBR, whose TRB it reads. First and last nodes have no link to
                    // the aquifer.
                    if (i > 1 && ln.NODELAY[b][i] > 0) LIMSEEP(sim, i, k, b);
                    const float VOLSTART = k == 1 ? st.REACHVOL[b][i] : ln.VOLSTEP[k - 1][b][i];
                    FGQ(io, st, i, k, IULIST, b, VOLSTART);
                }
                // Kept per routing step for three readers: SEEP in the next iteration, GWF1KAV1BD
                // for its output, and GWF1KAV1AD, which starts the next time step from the last
                // volumes.
                ln.FLOWSTEP[k][b][i] = st.NODEFLOW[b][i];
                ln.VOLSTEP[k][b][i] = st.REACHVOLEND[b][i];
            }
            SETJV2(st, JUNCOPEN, CURJUNC, BRPENDING);
        }
    }
    if (warned) io.write(IULIST, "(A)", " Warning DL>C DT, Increase DT to smooth.");
    // Clears the warning code so that it does not carry over into a later phase.
    IFAIL = 0;

    const float factor = seconds_per_time_unit(sim.TIMECODE);
    const float steps = static_cast<float>(st.RSTEPS);
    const std::int32_t* IBOUND = sim.IBOUND();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    float* HEADCOEF = sim.HEADCOEF();
    for (int b = 1; b <= st.NUMBRANCH; ++b)
        for (int i = 2; i <= st.NODECOUNT[b] - 1; ++i) {
            if (ln.NODELAY[b][i] <= 0) continue;
            const std::int64_t c = sim.cell(ln.NODECOL[b][i], ln.NODEROW[b][i], ln.NODELAY[b][i]);
            if (IBOUND[c] <= 0) continue;
            // The sum over the routing steps divided by their number is the mean rate per second,
            // and the factor turns it into model time: 0.04 over 4 steps in days gives 86400 x
            // 0.01 = 864. Water entering the channel leaves the cell, so the known part is added
            // to the right-hand side and the head coefficient is subtracted.
            RIGHTSIDE[c] += factor * ln.RHSSUM[b][i] / steps;
            HEADCOEF[c] -= factor * ln.HCOFSUM[b][i] / steps;
        }
}

// --- budget phase ---------------------------------------------------------------------------

void PRTFLW(Units& io, KavState& st, int IOUTFLW, int IULIST) {
    // Each call moves the clock one routing step, and the step number below comes from the clock.
    // Calls must therefore be made once per routing step and in order.
    st.RCLOCK += st.DT;
    // Days count from 1: a clock of 30.25 hours is day 2, hour 6.25.
    const int day = static_cast<int>(st.RCLOCK / 24.0f) + 1;
    const float hour = st.RCLOCK - static_cast<float>(day - 1) * 24.0f;
    // With STARTSTEP = 10 and DT = 0.5 the clock starts at 4.75 and now reads 5.25, so (0.25 +
    // 5.25) / 0.5 = 11 and s = 1. The small addend keeps rounding from truncating the quotient to
    // 10.
    const int s = static_cast<int>((st.DT / 2.0f + st.RCLOCK + 0.0001f) / st.DT) - st.STARTSTEP;
    // OUTEVERY and NODEOUT thin out the listing; the flow file receives every node of every step.
    const bool listed = s % st.OUTEVERY == 0;
    if (listed) io.write(IULIST, "(' Day',I4,'  Hour',F6.2,' Branch  node  Discharge')", day, hour);
    for (int b = 1; b <= st.NUMBRANCH; ++b) {
        const int NN = st.NODECOUNT[b];
        for (int i = 1; i <= NN; ++i) {
            if (listed && st.NODEOUT[b][i] == 1) io.write(IULIST, "(20X,I7,I6,G14.4)", b, i, st.NODEFLOW[b][i]);
            if (i < NN) {
                // TRB was loaded by GWF1KAV1BD from TRBSTEP, so this is the boundary inflow
                // without seepage. At node 1 the column is 0.
                const float lateral = i == 1 ? 0.0f : st.TRB[b][i];
                const float area = st.REACHVOLEND[b][i] / (st.NODEPOS[b][i + 1] - st.NODEPOS[b][i]);
                const ChannelFlow f = flow_of_area(st, b, i, area);
                stop_unless_finite_flow(io, IULIST, st, b, i, area, f);
                io.write(IOUTFLW, RECORD_FORMAT, s, b, i, st.NODEFLOW[b][i], area, f.width, lateral);
            }
        }
        io.write(IOUTFLW, RECORD_FORMAT, s, b, NN, st.NODEFLOW[b][NN]);
    }
}

// Belongs after the last GWF1KAV1FM call of a time step: it takes flows, volumes and SEEPSUM from
// that call and solves nothing itself. Running it twice would advance the routing clock and write
// the flow records again.
void GWF1KAV1BD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Kav1& kav = sim.kav;
    KavState& st = kav.area->st;
    KavLink& ln = kav.area->ln;
    const int IULIST = sim.IULIST;
    const int IOUTFLW = sim.TYPEUNIT[slot::KAVG] + 1;

    // The header of the list is written before its entries, so the count must match the loop over
    // interior nodes below. Branches of 5 and 2 nodes give 3 + 0 = 3.
    int NLIST = 0;
    for (int b = 1; b <= st.NUMBRANCH; ++b) NLIST += st.NODECOUNT[b] - 2;
    // Puts the stored results of each routing step back into the state arrays that PRTFLW reads.
    for (int k = 1; k <= st.RSTEPS; ++k) {
        for (int b = 1; b <= st.NUMBRANCH; ++b)
            for (int i = 1; i <= st.NODECOUNT[b]; ++i) {
                st.NODEFLOW[b][i] = ln.FLOWSTEP[k][b][i];
                st.REACHVOLEND[b][i] = ln.VOLSTEP[k][b][i];
                st.TRB[b][i] = ln.TRBSTEP[k][b][i];
            }
        PRTFLW(io, st, IOUTFLW, IULIST);
    }
    const float factor = seconds_per_time_unit(sim.TIMECODE);
    // -1 prints each rate, 1 saves one array of the whole grid, 2 saves a list of nodes, and 0
    // does neither. When KAVCBUNIT names a unit, ICBCFL chooses among them.
    int mode = 0;
    if (sim.ICBCFL != 0 && kav.KAVCBUNIT < 0) mode = -1;
    if (kav.KAVCBUNIT > 0) mode = sim.ICBCFL;
    const std::int32_t* IBOUND = sim.IBOUND();
    if (mode == 2)
        UBDSV2(io, sim.STEPNUM, sim.PERNUM, KAVREN_LABEL, kav.KAVCBUNIT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, NLIST,
               IULIST, sim.DELT, sim.TPER, sim.TSIM, IBOUND);
    float* BUFF = sim.BUFF();
    // Several nodes may lie in one cell and their rates add up in BUFF, so it has to start from 0.
    std::fill(BUFF, BUFF + sim.NUMCELL, 0.0f);
    double ratin = 0.0, ratout = 0.0;
    bool heading = false;
    for (int b = 1; b <= st.NUMBRANCH; ++b)
        for (int i = 2; i <= st.NODECOUNT[b] - 1; ++i) {
            const int lay = ln.NODELAY[b][i], row = ln.NODEROW[b][i], col = ln.NODECOL[b][i];
            float rate = 0.0f;
            // Location 0 is a placeholder for a node without a cell; the connected test comes
            // first, so it is not used as an index.
            const bool connected = lay >= 1;
            const std::int64_t c = connected ? sim.cell(col, row, lay) : 0;
            if (connected && IBOUND[c] >= 1) {
                // Same mean and unit conversion as in GWF1KAV1FM, but with the sign turned: the
                // budget counts from the aquifer's side, and seepage into the channel is a loss. A
                // SEEPSUM of 0.04 over 4 steps in days gives -864.
                rate = -(factor * ln.SEEPSUM[b][i]) / static_cast<float>(st.RSTEPS);
                if (mode == -1) {
                    if (!heading)
                        io.write(IULIST, "(1X,/,1X,A,'   PERIOD',I3,'   STEP',I3)", KAVREN_LABEL, sim.PERNUM,
                                 sim.STEPNUM);
                    heading = true;
                    io.write(IULIST, "(1X,'REACH',I4,'   LAYER',I3,'   ROW',I4,'   COL',I4,'   RATE',1P,G15.6)", b, lay,
                             row, col, rate);
                }
                BUFF[c] += rate;
                // Gains and losses are summed apart, both as positive totals, and in double so
                // that small rates are not lost in a long sum.
                if (rate > 0.0f)
                    ratin += rate;
                else
                    ratout -= rate;
            }
            // An entry for every interior node keeps the list at NLIST; a
            // node without a cell names cell 1 with rate 0.
            if (mode == 2) {
                if (connected)
                    UBDSVA(io, kav.KAVCBUNIT, sim.NUMCOL, sim.NUMROW, col, row, lay, rate, IBOUND, sim.NUMLAY);
                else
                    UBDSVA(io, kav.KAVCBUNIT, sim.NUMCOL, sim.NUMROW, 1, 1, 1, 0.0f, IBOUND, sim.NUMLAY);
            }
        }
    // Written after the node loop, when BUFF holds the full rate of every cell.
    if (mode == 1)
        UBUDSV(io, sim.STEPNUM, sim.PERNUM, KAVREN_LABEL, kav.KAVCBUNIT, BUFF, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               IULIST);
    add_budget_term(sim, KAVREN_LABEL, static_cast<float>(ratin), static_cast<float>(ratout));
}

}  // namespace vld
