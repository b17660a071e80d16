// What the six flow-observation types share: the reader of their input
// files, driven by a table of each type's texts and rules, and the walk over
// the groups after a time step that the head-dependent boundaries (drains,
// drain returns, general heads, rivers, streams) run on their own lists.
// Included by the files of the types only.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "observations/obs1bas6_flow.hpp"

namespace vld {

// --- input -------------------------------------------------------------------------

// What one type's input differs in. Texts named as layouts are formats.
struct FlowInputTraits {
    int obs_slot = 0;      // name-file slot of the observation file
    int package_slot = 0;  // slot of the package that must be active; 0 none
    int group_code = 0;    // the type code in IQGRP
    std::string_view label;      // "DRN": the boundary type in the echo and the warnings
    std::string_view file_type;  // "DROB"
    std::string_view AL, RP;     // names of the allocate and read routines
    std::string_view banner;        // layout: the input unit
    std::string_view count_lines;   // layout: groups, cells, flows
    std::string_view word;          // "DRAIN-CELL": in the two multiplier lines
    std::string_view group_heading;     // layout: group, label, cells as read, flows
    std::string_view observation_line;  // layout of one observation of the echo
    enum class Cells { grid, grid_and_layer, reaches } cells = Cells::grid;
    bool zero_factor_is_one = false;    // a factor of exactly 0 is taken as 1
    std::string_view covariance_title;  // printed blank-padded to title_width
    int title_width = 50;
    int rule_width = 42;  // dashes under the title
    // Collected errors (layouts): an observed value of 0 with a coefficient
    // of variation (N), a variance of 0 or less (N), the package not open
    // (empty: no package), a cell outside the grid, and the closing message.
    std::string_view zero_value_message, weight_message, package_message, cell_message, closing_message;
    // The type's counts and statics in Obs1Bas6.
    int Obs1Bas6::*groups = nullptr;        // NQxx
    int Obs1Bas6::*cells_declared = nullptr;  // NQCxx
    int Obs1Bas6::*flows = nullptr;         // NQTxx
    int Obs1Bas6::*first = nullptr;         // IFIRSTxx
    int Obs1Bas6::*full = nullptr;          // IFULLxx
    std::int32_t Obs1Bas6::Locations::*history = nullptr;  // SSWRxx
};

// Layouts several types share: the group heading of the drain files, one
// observation of the echo, and the group heading of the other files, whose
// flow column is FLOW_WORDS (for example "12X,'BOUNDARY FLOW'") and whose
// group number, cell count and flow count take the fields given.
inline constexpr std::string_view DRAIN_GROUP_HEADING =
    "(/,' GROUP NUMBER: ',I6,'    BOUNDARY TYPE: ',A,'    NUMBER OF CELLS IN GROUP: ',I6,/,"
    "' NUMBER OF FLOW OBSERVATIONS: ',I6,/,/,20X,'REFER.',14X,'OBSERVED',/,"
    "7X,'OBSERVATION',2X,'STRESS',4X,'TIME',5X,'DRAIN FLOW',15X,'STATISTIC   PLOT',/,"
    "2X,'OBS#    NAME',6X,'PERIOD   OFFSET',5X,'GAIN (-)',4X,'STATISTIC     TYPE      SYM.')";
inline constexpr std::string_view FLOW_OBSERVATION_LINE = "(I6,1X,A12,2X,I4,2X,G11.4,1X,G11.4,1X,G11.4,2X,A10,1X,I5)";
std::string boundary_group_heading(std::string_view flow_words, std::string_view group_field,
                                   std::string_view cells_field, std::string_view flows_field);

// Item 1 (counts added to NQ, NQC, NQT; the sum history reserved; the first
// observation number); without the OBS file the warning and the type off.
void flow_observation_allocate(Simulation& sim, const FlowInputTraits& t);
// Items 2 to 7 into the flow-observation records and the observation arrays.
void flow_observation_read(Simulation& sim, const FlowInputTraits& t);

// Layer, row, column, segment or reach held as a real, truncated toward
// zero; 0 (never a valid number) for a value that no integer holds.
inline int truncated(float x) { return std::fabs(x) < 2.0e9f ? static_cast<int>(x) : 0; }

// --- simulated equivalents of the head-dependent boundaries ---------------------

// The flow of one cell: Q (positive into the aquifer), whether the cell is
// listed as affected (its head at or below the bottom of the boundary, or a
// stream reach whose leakage takes its inflow), and whether it is such a
// limited reach.
struct BoundaryFlow {
    double Q = 0.0;
    bool affected = false;
    bool limited = false;
};

// Texts several walks share.
inline constexpr std::string_view GRID_CELL_HEADING = "    LAYER   ROW  COLUMN";
inline constexpr std::string_view REACHES_OR_CELLS_COUNT_LINE =
    "(I7,' OF THE',I7,' REACHES OR CELLS USED TO SIMULATE THE GAIN OR LOSS ARE',/,22X,'AFFECTED.')";
inline constexpr std::string_view HEAD_DEPENDENT_OBSERVATION_WORDS = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS# ";

// What the walks of the boundary types differ in besides their list.
struct FlowWalkTexts {
    int group_code = 0;
    std::string_view routine;         // "OBS1DRN6FM"
    std::string_view header;          // layout of the warning header; empty: none
    std::string_view column_heading;  // above the affected cells of an observation
    std::string_view count_line;      // layout: affected count, cells of the group
    // The stop for a cell not in the list: the words before the cell number
    // (I6) and before the observation number (in observation_field), and the
    // second line.
    std::string_view before_cell, before_observation, observation_field, not_found;
};

// The records the walks read, observation N at index N-1.
struct FlowRecords {
    const std::int32_t* IQGRP;
    const std::int32_t* NTGRP;
    const std::int32_t* NCGRP;
    const std::int32_t* IQSTEP;
    const float* QCELL;
    const float* OBSFRAC;
    float* OBSSIM;
    float* FLOWWT;
};
FlowRecords flow_records(Simulation& sim);

// The time weight of flow observation J (observation N) at step ISTEPALL: 1
// - f at its own step, f at the next (f its fraction, 1 when f <= 0); below
// 0 when the observation is not taken at this step.
inline float flow_time_weight(const FlowRecords& r, int J, int N, int ISTEPALL) {
    const float f = r.OBSFRAC[N - 1];
    const int k = r.IQSTEP[J - 1];
    if (k == ISTEPALL) return f > 0.0f ? 1.0f - f : 1.0f;
    if (k == ISTEPALL - 1 && f > 0.0f) return f;
    return -1.0f;
}

// Marks flow observation J omitted for the pass (its weight negative) and
// says so on the listing.
void omit_flow_observation(Simulation& sim, const FlowRecords& r, int J);
// The stop for cell IC of flow observation J, which the package's active
// entries do not hold.
[[noreturn]] void flow_cell_not_found(Simulation& sim, const FlowWalkTexts& t, int IC, int J);
// The warning lines of an affected cell: the header once per call, the
// observation's heading before its first affected cell.
void flow_warning_heading(Simulation& sim, const FlowWalkTexts& t, bool& header_done, int affected, int N);

// The line of an affected cell of a package list: its layer, row and column.
void print_affected_cell(Units& io, int unit, const float* rec);

// The walk after a time step: for every observation of the groups of type
// t.group_code taken at this step, each cell found in the boundary's active
// entries (searched on from the last match), its flow from the head at its
// cell weighted by time and factor into OBSSIM; inactive cells add nothing
// and an observation whose cells are all inactive is omitted for the pass.
//
// Boundary gives active() (the active entries), find(L, q1, q2, q3) (the
// 0-based cell of entry L when it matches the truncated QCELL fields 1 to
// 3, else -1), flow(L, h) and print(io, unit, L, limited) (the line of an
// affected cell).
template <class Boundary>
void boundary_flow_equivalents(Simulation& sim, const FlowWalkTexts& t, const Boundary& b) {
    const Obs1Bas6& o = sim.obs;
    if (o.NQ < 1) return;
    Units& io = sim.io;
    const FlowRecords r = flow_records(sim);
    const int ISTEPALL = sim.bas.ISTEPALL;
    const double* HNEW = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    const int A = b.active();
    bool header_done = false;
    int observations_passed = 0, cells_passed = 0;
    for (int IQ = 1; IQ <= o.NQ; ++IQ) {
        const int NT = r.NTGRP[IQ - 1];
        const int NC = r.NCGRP[IQ - 1];
        if (r.IQGRP[2 * (IQ - 1)] == t.group_code) {
            for (int J = observations_passed + 1; J <= observations_passed + NT; ++J) {
                const int N = o.NHTOT + J;
                const float W = flow_time_weight(r, J, N, ISTEPALL);
                if (W < 0.0f) continue;
                int affected = 0, inactive = 0, P = 0;
                // The equivalent is held in single precision after every cell.
                float simulated = r.OBSSIM[N - 1];
                const float* first = r.QCELL + 5 * static_cast<std::ptrdiff_t>(cells_passed);
                const float* end = first + 5 * static_cast<std::ptrdiff_t>(NC);
                for (const float* q = first; q != end; q += 5) {
                    const int q1 = truncated(q[0]), q2 = truncated(q[1]), q3 = truncated(q[2]);
                    std::int64_t c = -1;
                    for (int e = 0; e < A && c < 0; ++e) {
                        P = P >= A ? 1 : P + 1;
                        c = b.find(P, q1, q2, q3);
                    }
                    if (c < 0) {
                        r.OBSSIM[N - 1] = simulated;
                        flow_cell_not_found(sim, t, cells_passed + 1 + static_cast<int>((q - first) / 5), J);
                    }
                    if (IBOUND[c] == 0) {
                        ++inactive;
                        continue;
                    }
                    const BoundaryFlow f = b.flow(P, HNEW[c]);
                    if (f.affected) {
                        flow_warning_heading(sim, t, header_done, affected, N);
                        ++affected;
                        b.print(io, sim.IULIST, P, f.limited);
                    }
                    simulated = static_cast<float>(static_cast<double>(simulated) +
                                                   f.Q * static_cast<double>(W) * static_cast<double>(q[3]));
                }
                r.OBSSIM[N - 1] = simulated;
                if (affected > 0) io.write(sim.IULIST, t.count_line, affected, NC);
                if (inactive == NC) omit_flow_observation(sim, r, J);
            }
        }
        observations_passed += NT;
        cells_passed += NC;
    }
}

// A boundary of a package list (drains, drain returns, general heads,
// rivers): entries matched by their cell, whose layer, row and column the
// package's reader has checked; FORMULA(rec, h) the flow.
template <BoundaryFlow (*Formula)(const float*, double)>
struct ListBoundary {
    const float* LIST;
    int NACT, RECLEN, NUMCOL, NUMROW;

    ListBoundary(const BoundaryList& list, const Simulation& sim)
        : LIST(list.LIST), NACT(list.NACT), RECLEN(list.RECLEN), NUMCOL(sim.NUMCOL), NUMROW(sim.NUMROW) {}

    const float* rec(int L) const { return LIST + static_cast<std::ptrdiff_t>(L - 1) * RECLEN; }
    int active() const { return NACT; }
    std::int64_t find(int L, int K, int I, int J) const {
        const float* e = rec(L);
        if (static_cast<int>(e[0]) != K || static_cast<int>(e[1]) != I || static_cast<int>(e[2]) != J) return -1;
        return (static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + (J - 1);
    }
    BoundaryFlow flow(int L, double h) const { return Formula(rec(L), h); }
    void print(Units& io, int unit, int L, bool) const { print_affected_cell(io, unit, rec(L)); }
};

// The flow of a drain or drain-return entry: (elevation - h) x conductance
// above the elevation, else 0 with the cell affected.
inline BoundaryFlow drain_flow(const float* rec, double h) {
    const double EL = rec[3];
    if (h > EL) return {(EL - h) * static_cast<double>(rec[4]), false, false};
    return {0.0, true, false};
}

}  // namespace vld
