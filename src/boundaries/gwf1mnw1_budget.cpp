// Multi-node well package: budget, printed rates, the WEL1, BYNODE and QSUM
// files, and the site files built from them at the end of a pass.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "boundaries/gwf1mnw1.hpp"
#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6_cbc.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// Turns the rates that the outer iterations left in field 3 into a budget term, printed tables and
// text-file lines, and later rebuilds a time series per site from that text. The BYNODE and QSUM
// files are the link between the two halves, so the formats written in GWF1MNW1BD and read in
// GWF1MNW1OT have to change together. GWF1MNW1OT groups the node lines into records and hands them
// to write_record, which gets the unit of the site from IOWELLOUT. GWF1MNW1BD also leaves fields 3
// and 17 in the state from which GWF1MNW1AD starts the next step.
constexpr float SMALL = 1.0E-25f;
const char* const END_MARK = "EndOfFile__EndOfFile__EndOfFile_";

// Flow-weighted water quality of each group into field 11.
void group_water_quality(float* T, int N) {
    // The first loop sums over the nodes that take water from the aquifer, the second hands the
    // group average back. With rates -100 and -300 and qualities 2 and 6, the sums are -400 and
    // -2000 and the average is 5; both sums are negative, so the sign cancels.
    std::unordered_map<int, std::pair<float, float>> sums;  // group: sum(Q), sum(Q QW)
    for (int m = 1; m <= N; ++m) {
        const float Q = mnw(T, m, 3), QW = mnw(T, m, 4);
        mnw(T, m, 12) = 0.0f;
        // A negative quality means that the node has none, and an injecting node says nothing
        // about the water drawn, so neither enters the sums. The -1 stays in field 11 unless the
        // second loop replaces it.
        if (QW < 0.0f || Q > 0.0f) {
            mnw(T, m, 11) = -1.0f;
            continue;
        }
        mnw(T, m, 11) = Q * QW;
        auto& s = sums[IFRL(mnw(T, m, 9))];
        s.first += Q;
        s.second += Q * QW;
    }
    for (int m = 1; m <= N; ++m) {
        const auto it = sums.find(IFRL(mnw(T, m, 9)));
        // An injecting node with a quality of zero or more does get the average of its group here,
        // although its own rate was left out of the sums.
        if (it == sums.end() || mnw(T, m, 4) < 0.0f) continue;
        const float SQ = it->second.first, SQC = it->second.second;
        // Guards the division for a group whose total rate is practically zero.
        mnw(T, m, 11) = SQ * SQ <= 1.0E-25f ? SQC : SQC / SQ;
        mnw(T, m, 12) = 1.0f;
    }
}

}  // namespace

// The node loop has to run before the well loop: it needs the separate node rates in field 3,
// which the well loop replaces by one total per well.
void GWF1MNW1BD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Mnw1& w = sim.mnw;
    // group_water_quality overwrites the conductances in field 11, so the next formulate pass must
    // not reuse them.
    w.formulated_conductances = false;
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NRC = NUMCOL * NUMROW;
    const char* TEXT = "             MNW";
    const int save = w.MNWCB > 0 ? sim.ICBCFL : 0;
    const bool PRT = sim.ICBCFL != 0 && w.MNWCB < 0;
    const std::int32_t* IBOUND = sim.IBOUND();
    const double* HNEW = sim.HNEW();
    float* BUFF = sim.BUFF();
    const float HEADDRY = mnw_headdry(sim);
    const bool last_step = sim.STEPNUM == sim.NTSTEP[sim.PERNUM];
    const int wel1 = w.MNWFILES[0], bynode = w.MNWFILES[1], qsum = w.MNWFILES[2];
    float ratin = 0.0f, ratout = 0.0f;

    // The list header announces NWELL2 entries. The UBDSVB loop further down therefore runs over
    // all nodes, without skipping those in inactive cells.
    if (save == 2)
        UBDSV4(io, sim.STEPNUM, sim.PERNUM, TEXT, 0, nullptr, w.MNWCB, NUMCOL, NUMROW, sim.NUMLAY, w.NWELL2, out_unit,
               sim.DELT, sim.TPER, sim.TSIM, IBOUND);
    // Several nodes may lie in one cell and their rates are added up in BUFF, so it has to start
    // from zero.
    for (int n = 0; n < sim.NUMCELL; ++n) BUFF[n] = 0.0f;
    if (PRT) {
        io.write(out_unit, "(/1X,A16,' PERIOD =',I5,'  STEP =',I5)", TEXT, sim.PERNUM, sim.STEPNUM);
        io.write(out_unit,
                 "(1X,' Entry',' LAY',' ROW',' COL',9X,'Q',6X,'H-Well',7X,'H-Cell',7X,'DD    ',7X,'QW-Avg',6X,"
                 "'s-LINEAR',3X,'s-NonLINEAR')");
    }
    if (last_step && wel1 > 0) io.write(wel1, "(I10)", w.NWELL2);

    if (w.NWELL2 > 0) {
        float* T = w.table(sim);
        group_water_quality(T, w.NWELL2);
        bool multi_met = false;
        float Href = 0.0f;
        const fmt::CompiledFormat& prt = fmt::compile("(1X,I6,3I4,9(1X,G12.6))");
        const fmt::CompiledFormat& byn = fmt::compile("(A32,1X,2I8,6(1X,G14.8))");
        const fmt::CompiledFormat& wl = fmt::compile("(I9,2I10,1X,G10.4,I10,2X,6(1X,G10.4))");
        for (int m = 1; m <= w.NWELL2; ++m) {
            const int n = IFRL(mnw(T, m, 1));
            // Splits the 1-based cell number into layer, row and column. With 20 columns and 10
            // rows, cell 245 gives K = 244 / 200 + 1 = 2, I = 44 / 20 + 1 = 3 and J = 4 + 1 = 5.
            const int K = (n - 1) / NRC + 1, I = ((n - 1) % NRC) / NUMCOL + 1, J = (n - 1) % NUMCOL + 1;
            const bool dry = std::fabs(HNEW[n - 1] - static_cast<double>(HEADDRY)) < SMALL;
            if (dry) mnw(T, m, 3) = 0.0f;
            const float Q = mnw(T, m, 3);
            // Keeps the rate of the single node, because field 3 of a multi-node well is cleared
            // below. GWF1MNW1AD computes the nonlinear loss of the next step from this field.
            mnw(T, m, 17) = Q;
            // A node in a cell that went dry is still listed, with rate zero; one in a cell that
            // is inactive for another reason is left out of the listing, the files and the sums.
            if (!dry && IBOUND[n - 1] == 0) continue;
            if (mnw(T, m, 8) <= 1.0E30f) {
                Href = mnw(T, m, 8);
            } else {
                multi_met = true;
                // Only the last node holds the reference head of a multi-node well. For a well on
                // nodes 4 to 6 in active cells, node 4 has the index 6 in field 7 and fetches
                // field 8 of node 6, node 5 has 1.0E31 in both fields and keeps that value, and
                // node 6 reads its own.
                if (mnw(T, m, 7) < 1.0E30f) Href = mnw(T, IFRL(mnw(T, m, 7)), 8);
            }
            const float HW = mnw(T, m, 10), QWAVG = mnw(T, m, 11);
            const float DD = HW - Href;
            const FixedStr<32>& site = w.MNWSITE[static_cast<std::size_t>(m - 1)];
            if (PRT) {
                const double dh = HNEW[n - 1] - static_cast<double>(HW);
                const float sgn = std::fabs(dh) <= SMALL ? 0.0f : (dh > 0 ? 1.0f : -1.0f);
                // Splits the head difference between cell and well into two losses, the linear one
                // being the remainder. With a cell head of 50, a well head of 44, a rate of -200,
                // a coefficient of 0.0001 and a power of 2, the nonlinear part is 0.0001 * 40000 =
                // 4 and the linear part is 2.
                const float sNL = sgn * mnw(T, m, 16) * std::pow(std::fabs(Q), w.MNWPOWER);
                const float sLIN = static_cast<float>(dh) - sNL;
                io.write(out_unit, prt, m, K, I, J, Q, HW, HNEW[n - 1], DD, QWAVG, sLIN, sNL);
            }
            // A negative unit number stands for ALLTIME and gets lines in every step; a positive
            // one gets them only in steps whose rates are printed. The QSUM file below follows the
            // same rule.
            if (bynode != 0 && (PRT || bynode < 0))
                io.write(std::abs(bynode), byn, site, m, n, sim.TSIM, Q, HW, HNEW[n - 1], QWAVG);
            if (last_step && wel1 > 0)
                io.write(wel1, wl, K, I, J, Q, 0, mnw(T, m, 2), HW, HNEW[n - 1], DD, Href, QWAVG);
            BUFF[n - 1] += Q;
            if (Q < 0.0f)
                ratout -= Q;
            else
                ratin += Q;
        }
        if (PRT && multi_met) {
            io.write(out_unit, "(/5X,' Multi-Node Rates & Average QW ')");
            io.write(out_unit,
                     "(1X,'Site Identifier ',5X,'ENTRY: Begin - End',2X,'Q-Total',7X,'H-Well',7X,'DD    ',7X,"
                     "'QW-Avg')");
        }
        for (int m = 1; m <= w.NWELL2; ++m) {
            // Holds only for the first node of a multi-node well: field 8 is the large marker
            // while field 7 is the index of the last node. Single nodes and last nodes fail the
            // first test, middle nodes the second.
            if (!(mnw(T, m, 8) > 1.0E30f && mnw(T, m, 7) < 1.0E30f)) continue;
            const int IFIRST = m, IEND = IFRL(mnw(T, m, 7));
            float SQ = 0.0f, SQC = 0.0f, QIN = 0.0f, QOUT = 0.0f, QTOT = 0.0f;
            for (int i = IFIRST; i <= IEND; ++i) {
                const int n = IFRL(mnw(T, i, 1));
                if (IBOUND[n - 1] == 0) mnw(T, i, 3) = 0.0f;
                const float q = mnw(T, i, 3), qw = mnw(T, i, 4);
                if (qw >= 0.0f && q <= 0.0f) {
                    SQ += q;
                    SQC += q * qw;
                }
                // QIN and QOUT are seen from the well: a positive rate enters the aquifer and so
                // leaves the well. Node rates of -30, 10 and -20 give QIN = -50, QOUT = 10 and
                // QTOT = -40.
                if (q > 0.0f)
                    QOUT += q;
                else
                    QIN += q;
                QTOT += q;
                mnw(T, i, 3) = 0.0f;
            }
            // The total goes on the last node and zero on the others, so the sum that GWF1MNW1AD
            // forms over the nodes counts it once. The separate rates remain in field 17.
            mnw(T, IEND, 3) = QTOT;
            // Without water drawn from the aquifer there is nothing to average, and the quality
            // given for the last node is shown instead.
            const float QWAVG = SQ * SQ > SMALL ? SQC / SQ : mnw(T, IEND, 4);
            const float HW = mnw(T, IEND, 10), DD = HW - mnw(T, IEND, 8);
            const FixedStr<32>& site = w.MNWSITE[static_cast<std::size_t>(IEND - 1)];
            if (PRT) io.write(out_unit, "(A26,1X,2I6,6(1X,G12.6))", site, IFIRST, IEND, QTOT, HW, DD, QWAVG);
            if (qsum != 0 && (PRT || qsum < 0))
                io.write(std::abs(qsum), "(A32,1X,I5.5,'-',I5.5,12(1X,G14.8))", site, IFIRST, IEND, sim.TSIM, QIN, QOUT,
                         QTOT, HW, QWAVG);
            // Continues after the last node of this well, so its nodes are not visited again.
            m = IEND;
        }
        if (PRT && multi_met) io.print(out_unit);
        if (sim.ICBCFL != 0 && w.MNWCB > 0) {
            if (save == 2) {
                for (int m = 1; m <= w.NWELL2; ++m) {
                    const int n = IFRL(mnw(T, m, 1));
                    const int K = (n - 1) / NRC + 1, I = ((n - 1) % NRC) / NUMCOL + 1, J = (n - 1) % NUMCOL + 1;
                    UBDSVB(io, w.MNWCB, NUMCOL, NUMROW, J, I, K, mnw(T, m, 3), nullptr, 0, 0, 1, IBOUND, sim.NUMLAY);
                }
            } else {
                UBUDSV(io, sim.STEPNUM, sim.PERNUM, TEXT, w.MNWCB, BUFF, NUMCOL, NUMROW, sim.NUMLAY, out_unit);
            }
        }
    }
    // Stands outside the test on NWELL2, so the term is also entered, with zero rates, in a period
    // without wells.
    add_budget_term(sim, TEXT, ratin, ratout);
}

// --- end of the run: site files ------------------------------------------------------------

namespace {

// The highest unit that is free and not reserved: the site files stay open
// for the simulation, clear of the units that input files give.
int highest_free_unit(const Units& io) {
    // Units 96 to 99 are passed over even when they are free. The caller takes the -1 returned
    // when nothing is left as a failed open.
    for (int u = MAX_UNIT; u >= 1; --u)
        if ((u < 96 || u > 99) && !io.is_open(u)) return u;
    return -1;
}

}  // namespace

int IOWELLOUT(Simulation& sim, const FixedStr<32>& SITE) {
    Gwf1Mnw1& w = sim.mnw;
    for (std::size_t k = 0; k < w.site_names.size(); ++k)
        if (w.site_names[k] == SITE) return static_cast<int>(k) + 1;
    // The names are padded with blanks and are cut at the first one: prefix RUN1 and site WELL-A
    // give RUN1.WELL-A.txt.
    const std::string prefix(w.MNWPREFIX.view().substr(0, w.MNWPREFIX.view().find(' ')));
    const std::string site(SITE.view().substr(0, SITE.view().find(' ')));
    const std::string name = prefix + "." + site + ".txt";
    const int unit = highest_free_unit(sim.io);
    const OpenResult r = unit < 1 ? OpenResult{false, "NO UNIT IS FREE"}
                                  : sim.io.open(unit, name, FileStatus::Replace, FileForm::Formatted, FileAction::Write,
                                                "THE SITE FILE OF MULTI-NODE WELL SITE " + site);
    if (!r.ok)
        stop_with_message(sim.io, sim.IULIST,
                          "CANNOT OPEN THE SITE FILE " + name + " OF MULTI-NODE WELL SITE " + site + ": " + r.message +
                              " -- STOP EXECUTION (IOWELLOUT)");
    // The three vectors run in parallel and grow together, only after the file has opened, so an
    // index returned here is valid in all of them.
    w.site_names.push_back(SITE);
    w.site_units.push_back(unit);
    w.site_heading_written.push_back(false);
    return static_cast<int>(w.site_names.size());
}

namespace {

struct NodeLine {
    FixedStr<32> site;
    int entry = 0, cell = 0;
    float time = 0, q = 0, hw = 0, hcell = 0, qw = 0;
};
struct SumLine {
    float qin = 0, qout = 0, qnet = 0;
};

// The lines after the heading of a formatted unit, up to the end marker.
std::vector<std::string> lines_of(Units& io, int unit) {
    // The file is complete for this pass: it is closed and read back by name.
    io.write(unit, "(A32)", END_MARK);
    const std::string name = io.name_of(unit);
    io.close(unit);
    std::ifstream in(name);
    std::vector<std::string> out;
    std::string line;
    // Drops the heading line; a file without any line gives an empty result.
    if (!std::getline(in, line)) return out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 32, END_MARK) == 0) break;
        out.push_back(line);
    }
    return out;
}

// Writes one line of a site file from the node lines of one site at one time; rec must not be
// empty. Well head and quality come from the last node line, the flows of a record of several
// nodes from the QSUM sums where they are found.
void write_record(Simulation& sim, const std::vector<NodeLine>& rec,
                  const std::map<std::tuple<std::string, int, int, float>, std::vector<SumLine>>& sums,
                  std::map<std::tuple<std::string, int, int, float>, std::size_t>& used) {
    const NodeLine& last = rec.back();
    const int k = IOWELLOUT(sim, last.site);
    Gwf1Mnw1& w = sim.mnw;
    Units& io = sim.io;
    const int unit = w.site_units[static_cast<std::size_t>(k - 1)];
    // A value and a tab; one that is not a finite number is noted for the
    // line it goes into.
    const auto tabbed = [&](float v) {
        if (!std::isfinite(v)) io.note_non_finite_text(unit, v);
        return fmt::sprint("(G15.8)", v) + "\t";
    };
    const std::size_t NN = rec.size();
    // The heading is written once per site and outlasts the pass, so its node columns follow the
    // first record that the site ever gets.
    if (!w.site_heading_written[static_cast<std::size_t>(k - 1)]) {
        w.site_heading_written[static_cast<std::size_t>(k - 1)] = true;
        std::string h = "TIME\tDischarge\tH-Well\tConcentration";
        if (NN >= 2) {
            h += "\tNet-Inflow\tNet-Outflow";
            for (const NodeLine& nl : rec) h += "\tNode" + fmt::sprint("(I7.7)", nl.cell);
        }
        io.write_line(unit, h);
    }
    std::string d = tabbed(last.time);
    if (NN < 2) {
        d += tabbed(last.q) + tabbed(last.hw) + tabbed(last.qw);
    } else {
        SumLine s;
        // Looks up the time by exact equality of floats. This works because both files write the
        // same simulation time with G14.8 and both values are read back from that text.
        const auto key = std::make_tuple(std::string(last.site.view()), rec.front().entry, last.entry, last.time);
        const auto it = sums.find(key);
        // A key may occur more than once in the QSUM file. The counter starts at zero and hands
        // out its sums in file order, one for each record.
        std::size_t& n_used = used[key];
        if (it != sums.end() && n_used < it->second.size()) {
            s = it->second[n_used++];
        } else {
            // Without a QSUM file, or when no sum is left under the key, the sums are formed from
            // the node lines, with the same signs as in the budget phase.
            for (const NodeLine& nl : rec) {
                if (nl.q > 0.0f)
                    s.qout += nl.q;
                else
                    s.qin += nl.q;
                s.qnet += nl.q;
            }
        }
        d += tabbed(s.qnet) + tabbed(last.hw) + tabbed(last.qw) + tabbed(s.qin) + tabbed(s.qout);
        for (const NodeLine& nl : rec) d += tabbed(nl.q);
    }
    io.write_line(unit, d);
}

}  // namespace

// The QSUM file is read completely before the first record, since write_record looks its sums up
// by key. Without a BYNODE file there are no node lines, and nothing is done.
void GWF1MNW1OT(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Mnw1& w = sim.mnw;
    const int bynode = std::abs(w.MNWFILES[1]), qsum = std::abs(w.MNWFILES[2]);
    if (bynode == 0) return;

    // The per-well sums, by site, first and last entry and time.
    std::map<std::tuple<std::string, int, int, float>, std::vector<SumLine>> sums;
    if (qsum != 0) {
        for (const std::string& line : lines_of(io, qsum)) {
            FixedStr<32> site;
            std::int32_t first = 0, last = 0;
            float v[12] = {};
            const fmt::InItem items[] = {fmt::InItem(site), fmt::InItem(first), fmt::InItem(last),
                                         fmt::InItem(std::span<float>(v, 6))};
            // A sum line that cannot be read is passed over, since write_record can add up the
            // node rates itself. A node line has no such substitute, so an unreadable one stops
            // the run below.
            if (!mnw_read_text(line, "(A32,1X,I5.5,1X,I5.5,12(1X,G14.8))", items).ok()) continue;
            sums[std::make_tuple(std::string(site.view()), first, last, v[0])].push_back({v[1], v[2], v[3]});
        }
    }
    std::map<std::tuple<std::string, int, int, float>, std::size_t> used;

    // Records: consecutive node lines of one site and one time.
    std::vector<NodeLine> rec;
    auto complete = [&] {
        if (!rec.empty()) write_record(sim, rec, sums, used);
        rec.clear();
    };
    for (const std::string& line : lines_of(io, bynode)) {
        NodeLine nl;
        float v[6] = {};
        const fmt::InItem items[] = {fmt::InItem(nl.site), fmt::InItem(nl.entry), fmt::InItem(nl.cell),
                                     fmt::InItem(std::span<float>(v, 6))};
        // Each G15.8 covers the blank and the G14.8 value written. Five values were written, so
        // the sixth one read has no data behind it and is not used.
        if (!mnw_read_text(line, "(A32,1X,2I8,6G15.8)", items).ok())
            stop_with_message(io, sim.IULIST,
                              "THE BYNODE FILE " + io.name_of(bynode) + " HOLDS A LINE THAT CANNOT BE READ BACK: " +
                                  line + " -- STOP EXECUTION (GWF1MNW1OT)");
        nl.time = v[0];
        nl.q = v[1];
        nl.hw = v[2];
        nl.hcell = v[3];
        nl.qw = v[4];
        // A change of site or time ends the record. Lines A at time 1, A at time 1, B at time 1
        // and A at time 2 give three records, of two, one and one nodes. The test comes before the
        // NO-PRINT test, so an unnamed node also ends the record before it.
        if (!rec.empty() && !(rec.back().site == nl.site && rec.back().time == nl.time)) complete();
        if (nl.site == "NO-PRINT") continue;
        rec.push_back(nl);
    }
    // The last record has no following line to end it.
    complete();
}

}  // namespace vld
