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

#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "observations/obs1bas6_flow.hpp"

namespace vld {

// --- input -------------------------------------------------------------------------

// What one type's input differs in. Texts named as layouts are formats.
struct FlowInputTraits {
    int obs_slot = 0;                   // name-file slot of the observation file
    int package_slot = 0;               // slot of the package that must be active; 0 none
    int group_code = 0;                 // the type code in IQGRP
    std::string_view label;             // "DRN": the boundary type in the echo and the warnings
    std::string_view file_type;         // "DROB"
    std::string_view AL, RP;            // names of the allocate and read routines
    std::string_view banner;            // layout: the input unit
    std::string_view count_lines;       // layout: groups, cells, flows
    std::string_view word;              // "DRAIN-CELL": in the two multiplier lines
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
    int Obs1Bas6::*groups = nullptr;                       // NQxx
    int Obs1Bas6::*cells_declared = nullptr;               // drain_cells_declared ...
    int Obs1Bas6::*flows = nullptr;                        // NQTxx
    int Obs1Bas6::*first = nullptr;                        // IFIRSTxx
    int Obs1Bas6::*full = nullptr;                         // IFULLxx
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

// The walk shared by the simulated equivalents and their sensitivities: for
// every observation of the groups of type GROUP_CODE taken at this step,
// each of its cells searched in the boundary's active entries (on from the
// last match, wrapping once round); cells whose IBOUND is 0 are counted
// inactive and skipped, specified-head cells are taken like active ones.
//
// Boundary gives active() (the active entries) and find(L, q1, q2, q3) (the
// 0-based cell of entry L when it matches the truncated QCELL fields 1 to
// 3, else -1). Body gives begin(J, N, W) for an observation taken with time
// weight W, cell(IQ, q, L, c) for each cell found (q its QCELL record, L the
// entry, c the cell), missing(J, IC) for cell IC that no entry holds (false
// ends the walk, which then returns false) and end(J, N, NC, inactive).
template <class Boundary, class Body>
bool walk_boundary_observations(Simulation& sim, int group_code, const Boundary& b, Body& body) {
    const Obs1Bas6& o = sim.obs;
    if (o.NQ < 1) return true;
    const FlowRecords r = flow_records(sim);
    const int ISTEPALL = sim.bas.ISTEPALL;
    const std::int32_t* IBOUND = sim.IBOUND();
    const int A = b.active();
    int observations_passed = 0, cells_passed = 0;
    for (int IQ = 1; IQ <= o.NQ; ++IQ) {
        const int NT = r.NTGRP[IQ - 1];
        const int NC = r.NCGRP[IQ - 1];
        if (r.IQGRP[2 * (IQ - 1)] == group_code) {
            for (int J = observations_passed + 1; J <= observations_passed + NT; ++J) {
                const int N = o.NHTOT + J;
                const float W = flow_time_weight(r, J, N, ISTEPALL);
                if (W < 0.0f) continue;
                int inactive = 0, P = 0;
                body.begin(J, N, W);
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
                        if (!body.missing(J, cells_passed + 1 + static_cast<int>((q - first) / 5))) return false;
                        continue;
                    }
                    if (IBOUND[c] == 0) {
                        ++inactive;
                        continue;
                    }
                    body.cell(IQ, q, P, c);
                }
                body.end(J, N, NC, inactive);
            }
        }
        observations_passed += NT;
        cells_passed += NC;
    }
    return true;
}

// The walk after a time step: each cell's flow from the head at its cell
// weighted by time and factor into OBSSIM; an observation whose cells are
// all inactive is omitted for the pass, a cell not found stops the run.
// Besides what the walk needs, Boundary gives flow(L, h) and print(io,
// unit, L, limited) (the line of an affected cell).
template <class Boundary>
void boundary_flow_equivalents(Simulation& sim, const FlowWalkTexts& t, const Boundary& b) {
    struct ValueBody {
        Simulation& sim;
        const FlowWalkTexts& t;
        const Boundary& b;
        const FlowRecords r;
        const double* HNEW;
        bool header_done = false;
        int affected = 0;
        int observation = 0;  // N of the observation being valued
        float W = 0.0f;
        // The equivalent is held in single precision after every cell.
        float simulated = 0.0f;

        void begin(int, int N, float w) {
            observation = N;
            W = w;
            affected = 0;
            simulated = r.OBSSIM[N - 1];
        }
        [[noreturn]] bool missing(int J, int IC) {
            r.OBSSIM[observation - 1] = simulated;
            flow_cell_not_found(sim, t, IC, J);
        }
        void cell(int, const float* q, int L, std::int64_t c) {
            const BoundaryFlow f = b.flow(L, HNEW[c]);
            if (f.affected) {
                flow_warning_heading(sim, t, header_done, affected, observation);
                ++affected;
                b.print(sim.io, sim.IULIST, L, f.limited);
            }
            simulated = static_cast<float>(static_cast<double>(simulated) +
                                           f.Q * static_cast<double>(W) * static_cast<double>(q[3]));
        }
        void end(int J, int N, int NC, int inactive) {
            r.OBSSIM[N - 1] = simulated;
            if (affected > 0) sim.io.write(sim.IULIST, t.count_line, affected, NC);
            if (inactive == NC) omit_flow_observation(sim, r, J);
        }
    };
    if (sim.obs.NQ < 1) return;
    ValueBody body{sim, t, b, flow_records(sim), sim.HNEW()};
    walk_boundary_observations(sim, t.group_code, b, body);
}

// --- sensitivities of the head-dependent boundaries --------------------------------

// What the sensitivity routines of the boundary types differ in besides
// their list: the parameter type whose conductances the package scales, and
// the two lines of a cell not found (the words before the cell number and
// its field, the words before the observation number and its field, then,
// after " NOT FOUND IN CELLS LISTED FOR", the second line).
struct FlowDerivativeTexts {
    int group_code = 0;
    std::string_view PARTYP;  // "DRN "
    std::string_view before_cell, cell_field, before_observation, observation_field, second_line;
};

// The parameter whose sensitivities were just solved: its position, its
// index in the parameter tables and the factor of its derivatives (its
// value when it is log-transformed, else 1).
struct SensitivityParameter {
    int position = 0;
    int IP = 0;
    float scale = 1.0f;
};
SensitivityParameter current_sensitivity_parameter(Simulation& sim);

// A cell of flow observation J (IC among all flow-observation cells) that
// the package's active entries do not hold: the two lines on the global and
// the error file, IFAIL set; the driver ends the run after the step's
// observation sensitivities.
void flow_derivative_not_found(Simulation& sim, const FlowDerivativeTexts& t, int IC, int J);

// The matching of parameter IP to the cells of the groups of type
// GROUP_CODE: for each cell the first definition record of the parameter's
// active instance (Boundary::find(L, ...) >= 0, records 1 to
// Boundary::records()) gives QCELL field 5 its conductance factor
// (Boundary::factor(L)) and marks the group with IP in IQGRP field 2; a
// group of which no cell is covered loses a mark of IP.
template <class Boundary>
void match_parameter_cells(Simulation& sim, int group_code, int IP, const Boundary& b) {
    const Obs1Bas6& o = sim.obs;
    std::int32_t* IQGRP = sim.IX.ptr(o.loc.IQGRP);
    const std::int32_t* NCGRP = sim.IX.ptr(o.loc.NCGRP);
    float* QCELL = sim.X.ptr(o.loc.QCELL);
    const int LISTMAX = b.records();
    int cells_passed = 0;
    for (int IQ = 1; IQ <= o.NQ; ++IQ) {
        const int NC = NCGRP[IQ - 1];
        std::int32_t* group = IQGRP + 2 * (IQ - 1);
        bool found = false;
        if (group[0] == group_code) {
            for (int IC = cells_passed + 1; IC <= cells_passed + NC; ++IC) {
                float* q = QCELL + 5 * static_cast<std::ptrdiff_t>(IC - 1);
                const int q1 = truncated(q[0]), q2 = truncated(q[1]), q3 = truncated(q[2]);
                int hit = 0;
                for_each_active_instance_record(sim.par, IP, LISTMAX, [&](int L) {
                    if (hit == 0 && b.find(L, q1, q2, q3) >= 0) hit = L;
                });
                if (hit == 0) continue;
                group[1] = IP;
                found = true;
                q[4] = b.factor(hit);
            }
        }
        if (!found && group[1] == IP) group[1] = 0;
        cells_passed += NC;
    }
}

// The walk after a sensitivity solve: for every observation taken at this
// step, each cell's flow derivative from the single-precision head h, the
// head sensitivity s (specified-head cells included: s is what the solve
// holds there, the specified head's own derivative) and A x f, the
// conductance factor of the cell when the group is marked with the current
// parameter, else 0, scaled for a log-transformed parameter and weighted by
// time and factor into OBSSENS. MATCHING(IP), the package's matching, runs
// first when the parameter is of the package's type. A cell not found ends the walk with IFAIL set.
// Besides what the walk needs, Boundary gives derivative(L, h, s, Af, D)
// (false when the cell adds nothing), records() and factor(L).
template <class Boundary, class Matching>
void boundary_flow_derivatives(Simulation& sim, const FlowDerivativeTexts& t, const Boundary& b, Matching&& matching) {
    if (sim.obs.NQ < 1) return;
    const SensitivityParameter p = current_sensitivity_parameter(sim);
    if (p.IP < 1) return;
    if (sim.par.PARTYP[p.IP] == t.PARTYP) matching(p.IP);
    struct DerivativeBody {
        Simulation& sim;
        const FlowDerivativeTexts& t;
        const Boundary& b;
        const SensitivityParameter p;
        const std::int32_t* IQGRP;
        float* OBSSENS;
        const double* HNEW;
        const double* HSENS;
        float W = 0.0f;
        float* value = nullptr;

        void begin(int, int N, float w) {
            W = w;
            value = OBSSENS + static_cast<std::ptrdiff_t>(N - 1) * sim.drv.NPE + (p.position - 1);
        }
        bool missing(int J, int IC) {
            flow_derivative_not_found(sim, t, IC, J);
            return false;
        }
        void cell(int IQ, const float* q, int L, std::int64_t c) {
            const float Af = IQGRP[2 * (IQ - 1) + 1] == p.IP ? q[4] : 0.0f;
            float D = 0.0f;
            if (!b.derivative(L, static_cast<float>(HNEW[c]), HSENS[c], Af, D)) return;
            D *= p.scale;
            *value = static_cast<float>(static_cast<double>(*value) +
                                        static_cast<double>(D) * static_cast<double>(W) * static_cast<double>(q[3]));
        }
        void end(int, int, int, int) {}
    };
    DerivativeBody body{sim,        t,          b, p, sim.IX.ptr(sim.obs.loc.IQGRP), sim.X.ptr(sim.obs.loc.OBSSENS),
                        sim.HNEW(), sim.HSENS()};
    walk_boundary_observations(sim, t.group_code, b, body);
}

// The derivative of a flow -C (h - H) with respect to the parameter: -C x s
// + A x f x (H - h), in single precision.
inline float head_difference_derivative(float C, double s, float Af, float H, float h) {
    return static_cast<float>(-static_cast<double>(C) * s + static_cast<double>(Af * (H - h)));
}

// A boundary of a package list (drains, drain returns, general heads,
// rivers): entries matched by their cell, whose layer, row and column the
// package's reader has checked; FORMULA(rec, h) the flow,
// DERIVATIVE(rec, h, s, Af, D) its derivative and FACTOR the field that
// holds the conductance factor in the parameter section.
template <BoundaryFlow (*Formula)(const float*, double), bool (*Derivative)(const float*, float, double, float, float&),
          int FACTOR>
struct ListBoundary {
    const float* LIST;
    int NACT, RECLEN, NUMCOL, NUMROW;

    int LISTDIM;

    // clang-format off
    ListBoundary(const BoundaryList& list, const Simulation& sim)
        : LIST(list.LIST), NACT(list.NACT), RECLEN(list.RECLEN), NUMCOL(sim.NUMCOL), NUMROW(sim.NUMROW),
          LISTDIM(list.LISTDIM) {}
    // clang-format on

    const float* rec(int L) const { return LIST + static_cast<std::ptrdiff_t>(L - 1) * RECLEN; }
    int active() const { return NACT; }
    std::int64_t find(int L, int K, int I, int J) const {
        const ListCell e = record_cell(rec(L));
        if (e.K != K || e.I != I || e.J != J) return -1;
        return (static_cast<std::int64_t>(K - 1) * NUMROW + (I - 1)) * NUMCOL + (J - 1);
    }
    BoundaryFlow flow(int L, double h) const { return Formula(rec(L), h); }
    bool derivative(int L, float h, double s, float Af, float& D) const { return Derivative(rec(L), h, s, Af, D); }
    int records() const { return LISTDIM; }
    float factor(int L) const { return list_field(rec(L), FACTOR); }
    void print(Units& io, int unit, int L, bool) const { print_affected_cell(io, unit, rec(L)); }
};

// The flows of one entry of the head-dependent list packages and their
// derivatives, each named after the package's own function of one entry
// that it is held to (river_reach_flow, drain_entry_flow,
// general_head_entry_flow). The flows sum in double precision from the
// difference of the two levels (level - h) x conductance, an order other
// than those functions', which round C x level first;
// tests/boundaries/test_entry_flows.cpp holds these forms, and the
// derivatives with no head sensitivity and the conductance as the factor,
// to those functions, at and below the bottom or the elevation.

// The flow of a drain or drain-return entry: (elevation - h) x conductance
// above the elevation, else 0 with the cell affected.
inline BoundaryFlow drain_entry_flow_for_observations(const float* rec, double h) {
    const double EL = list_field(rec, drnlist::ELEVATION);
    if (h > EL) return {(EL - h) * static_cast<double>(list_field(rec, drnlist::COND)), false, false};
    return {0.0, true, false};
}
// Its derivative above the elevation; at or below it the cell adds nothing.
inline bool drain_entry_flow_derivative(const float* rec, float h, double s, float Af, float& D) {
    const float EL = list_field(rec, drnlist::ELEVATION);
    if (!(h > EL)) return false;
    D = head_difference_derivative(list_field(rec, drnlist::COND), s, Af, EL, h);
    return true;
}
// The drains and the drain returns, whose drain fields are the drains'.
using DrainBoundary = ListBoundary<drain_entry_flow_for_observations, drain_entry_flow_derivative, drnlist::COND>;

// The flow of a river reach: (stage - h) x conductance above the bottom of
// the bed; below it the head is taken at the bottom and the cell is affected.
inline BoundaryFlow river_reach_flow_for_observations(const float* rec, double h) {
    const double STAGE = list_field(rec, rivlist::STAGE), COND = list_field(rec, rivlist::COND),
                 BOTTOM = list_field(rec, rivlist::BOTTOM);
    if (h > BOTTOM) return {(STAGE - h) * COND, false, false};
    return {(STAGE - BOTTOM) * COND, true, false};
}
// Its derivative: above the bottom of the bed the head term and the
// conductance term, at or below it the conductance term alone.
inline bool river_reach_flow_derivative(const float* rec, float h, double s, float Af, float& D) {
    const float STAGE = list_field(rec, rivlist::STAGE), BOTTOM = list_field(rec, rivlist::BOTTOM);
    D = h > BOTTOM ? head_difference_derivative(list_field(rec, rivlist::COND), s, Af, STAGE, h)
                   : Af * (STAGE - BOTTOM);
    return true;
}

// The flow of a general-head boundary: (boundary head - h) x conductance at
// every head; no cell is affected.
inline BoundaryFlow general_head_entry_flow_for_observations(const float* rec, double h) {
    return {(static_cast<double>(list_field(rec, ghblist::BOUNDARY_HEAD)) - h) *
                static_cast<double>(list_field(rec, ghblist::COND)),
            false, false};
}
// Its derivative at every head.
inline bool general_head_entry_flow_derivative(const float* rec, float h, double s, float Af, float& D) {
    D = head_difference_derivative(list_field(rec, ghblist::COND), s, Af, list_field(rec, ghblist::BOUNDARY_HEAD), h);
    return true;
}

}  // namespace vld
