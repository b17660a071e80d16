// General-head boundary flow observations (GBOB file): their input and,
// after every time step, the flows of the boundary cells of each group.
#include "observations/obs1flow_engine.hpp"

namespace vld {

namespace {

// The table is built on the first call and the same object is returned afterwards, so a reference
// to it stays good until the program ends. Allocation and reading both receive it and therefore
// work on the same slots and counters.
const FlowInputTraits& general_head_input() {
    static const std::string heading = boundary_group_heading("12X,'BOUNDARY FLOW'", "I6", "I6", "I6");
    // The lambda can name heading without capturing it because heading is static; heading stands
    // first so that it is filled before this initialiser copies from it.
    static const FlowInputTraits t = [] {
        FlowInputTraits g;
        g.obs_slot = slot::GBOB;
        g.package_slot = slot::GHB;
        // The same code stands in general_head_walk, in general_head_derivatives and as the
        // literal in SOBS1GHB6QC, and the four must agree; rivers use 1 and streams 3.
        g.group_code = 2;
        g.label = "GHB";
        g.file_type = "GBOB";
        g.AL = "OBS1GHB6AL";
        g.RP = "OBS1GHB6RP";
        g.banner =
            "(/,' OBS1GHB6 -- OBSERVATION PROCESS (GENERAL HEAD',' BOUNDARY FLOW OBSERVATIONS)',/,"
            "' VERSION 1.0, 10/15/98',/,' INPUT READ FROM UNIT ',I4)";
        g.count_lines =
            "(/,' NUMBER OF FLOW-OBSERVATION GENERAL-HEAD-CELL GROUPS: ',I6,/,"
            "'   NUMBER OF CELLS IN GENERAL-HEAD-CELL GROUPS......: ',I6,/,"
            "'   NUMBER OF GENERAL-HEAD-CELL FLOWS................: ',I6)";
        g.word = "GENERAL-HEAD-CELL";
        g.group_heading = heading;
        g.observation_line = FLOW_OBSERVATION_LINE;
        // The title as the system has always printed it.
        g.covariance_title = "COVARIANCE OF GERERAL-HEAD-CELL FLOW OBSERVATIONS";
        // One more than the 49 characters of the title as spelt above; a changed title needs a new
        // count.
        g.title_width = 50;
        g.zero_value_message =
            "(/,' OBSERVATION ',I6,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION (OBS1GHB6RP)')";
        g.weight_message =
            "(/,' FOR OBS ',I6,' STATISTIC RELATED TO WEIGHT < OR =0',/,"
            "' -- STOP EXECUTION (OBS1GHB6RP)',/)";
        g.package_message = "(/,' GENERAL HEAD BOUNDARY PACKAGE',' IS NOT OPEN -- STOP EXECUTION (OBS1GHB6RP)')";
        g.cell_message = "(/,' ROW OR COLUMN NUMBER INVALID',' -- STOP EXECUTION (OBS1GHB6RP)',/)";
        g.closing_message = "(/,1X,'ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (OBS1GHB6RP)')";
        // These are addresses of members, not their values, so a table built once does not freeze
        // the counts.
        g.groups = &Obs1Bas6::NQGB;
        g.cells_declared = &Obs1Bas6::general_head_cells_declared;
        g.flows = &Obs1Bas6::NQTGB;
        g.first = &Obs1Bas6::IFIRSTGB;
        g.full = &Obs1Bas6::IFULLGB;
        g.history = &Obs1Bas6::Locations::SSWRGB;
        return g;
    }();
    return t;
}

// The header, column heading and count line that the river table fills are left at their defaults
// here.
const FlowWalkTexts& general_head_walk() {
    static const FlowWalkTexts t = [] {
        FlowWalkTexts w;
        w.group_code = 2;
        w.routine = "OBS1GHB6FM";
        w.before_cell = " CELL # ";
        w.before_observation = HEAD_DEPENDENT_OBSERVATION_WORDS;
        w.observation_field = "I6";
        w.not_found = " NOT FOUND IN CELLS LISTED FOR GHB PACKAGE";
        return w;
    }();
    return t;
}

using GeneralHeadBoundary =
    ListBoundary<general_head_entry_flow_for_observations, general_head_entry_flow_derivative, ghblist::COND>;

const FlowDerivativeTexts& general_head_derivatives() {
    static const FlowDerivativeTexts t = [] {
        FlowDerivativeTexts d;
        d.group_code = 2;
        d.PARTYP = "GHB ";
        d.before_cell = " CELL # ";
        d.cell_field = "I6";
        d.before_observation = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS# ";
        d.observation_field = "I6";
        d.second_line = " GHB PACKAGE -- STOP EXECUTION (OBS1GHB6DR)";
        return d;
    }();
    return t;
}

}  // namespace

void OBS1GHB6AL(Simulation& sim) { flow_observation_allocate(sim, general_head_input()); }
void OBS1GHB6RP(Simulation& sim) { flow_observation_read(sim, general_head_input()); }

// Takes the list from its caller; the overload below builds it from the simulation's own
// general-head list, as a temporary that lasts until the call returns.
void OBS1GHB6FM(Simulation& sim, const BoundaryList& GHBLIST) {
    boundary_flow_equivalents(sim, general_head_walk(), GeneralHeadBoundary(GHBLIST, sim));
}
void OBS1GHB6FM(Simulation& sim) { OBS1GHB6FM(sim, boundary_list(sim, sim.ghb.list)); }

void SOBS1GHB6QC(Simulation& sim, int IP, const BoundaryList& GHBLIST) {
    match_parameter_cells(sim, 2, IP, GeneralHeadBoundary(GHBLIST, sim));
}
// The callback hands the matching step the same GHBLIST that the derivatives are taken from, so
// entry numbers mean the same in both. It captures by reference and must not be kept after this
// call.
void OBS1GHB6DR(Simulation& sim, const BoundaryList& GHBLIST) {
    boundary_flow_derivatives(sim, general_head_derivatives(), GeneralHeadBoundary(GHBLIST, sim),
                              [&](int IP) { SOBS1GHB6QC(sim, IP, GHBLIST); });
}
void OBS1GHB6DR(Simulation& sim) { OBS1GHB6DR(sim, boundary_list(sim, sim.ghb.list)); }

}  // namespace vld
