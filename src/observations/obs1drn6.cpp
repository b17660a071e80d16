// Drain flow observations (DROB file): their input and, after every time
// step, the outflows of the drains of each group.
#include "observations/obs1flow_engine.hpp"

namespace vld {

namespace {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// Fields not set here keep their defaults: cells stays grid, and zero_factor_is_one stays false,
// so a factor of 0 is not turned into 1.
const FlowInputTraits& drain_input() {
    static const FlowInputTraits t = [] {
        FlowInputTraits d;
        d.obs_slot = slot::DROB;
        d.package_slot = slot::DRN;
        // Must agree with the code in drain_walk, drain_derivatives and SOBS1DRN6QC: groups are
        // picked by comparing the first IQGRP field with it, and a group with another code is
        // passed over without a message.
        d.group_code = 4;
        d.label = "DRN";
        d.file_type = "DROB";
        d.AL = "OBS1DRN6AL";
        d.RP = "OBS1DRN6RP";
        d.banner =
            "(/,' OBS1DRN6 -- OBSERVATION PROCESS (DRAIN FLOW ','OBSERVATIONS)',/,' VERSION 1.0, 10/15/98',/,"
            "' INPUT READ FROM UNIT ',I4)";
        d.count_lines =
            "(/,' NUMBER OF FLOW-OBSERVATION DRAIN-CELL GROUPS.....: ',I6,/,"
            "'   NUMBER OF CELLS IN DRAIN-CELL GROUPS...........: ',I6,/,"
            "'   NUMBER OF DRAIN-CELL FLOWS.....................: ',I6)";
        d.word = "DRAIN-CELL";
        d.group_heading = DRAIN_GROUP_HEADING;
        d.observation_line = FLOW_OBSERVATION_LINE;
        // The title has 42 characters, the same as the default rule_width of the dashes under it.
        d.covariance_title = "COVARIANCE OF DRAIN-CELL FLOW OBSERVATIONS";
        d.title_width = 50;
        d.zero_value_message =
            "(/,' OBSERVATION ',I6,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION(OBS1DRN6RP)')";
        d.weight_message =
            "(/,' FOR OBS ',I6,' STATISTIC RELATED TO WEIGHT < OR =0',/,"
            "' -- STOP EXECUTION (OBS1DRN6RP)',/)";
        d.package_message = "(/,' DRAIN PACKAGE',' IS NOT OPEN -- STOP EXECUTION (OBS1DRN6RP)')";
        d.cell_message = "(/,' ROW OR COLUMN NUMBER INVALID',' -- STOP EXECUTION (OBS1DRN6RP)',/)";
        d.closing_message = "(/,1X,'ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (OBS1DRN6RP)')";
        // Pointers to members let the shared routines reach the drain counts without naming them.
        d.groups = &Obs1Bas6::NQDR;
        d.cells_declared = &Obs1Bas6::drain_cells_declared;
        d.flows = &Obs1Bas6::NQTDR;
        d.first = &Obs1Bas6::IFIRSTDR;
        d.full = &Obs1Bas6::IFULLDR;
        d.history = &Obs1Bas6::Locations::SSWRDR;
        return d;
    }();
    return t;
}

const FlowWalkTexts& drain_walk() {
    static const FlowWalkTexts t = [] {
        FlowWalkTexts w;
        w.group_code = 4;
        w.routine = "OBS1DRN6FM";
        w.header =
            "(/,' HEADS AT DRAIN CELLS ARE BELOW THE BOTTOM OF THE DRAIN AT THE CELLS LISTED',/,"
            "' BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES',/,"
            "' OF ALL PARAMETERS.  (SEE TEXT FOR MORE INFORMATION).')";
        w.column_heading = GRID_CELL_HEADING;
        w.count_line = REACHES_OR_CELLS_COUNT_LINE;
        w.before_cell = " CELL # ";
        w.before_observation = HEAD_DEPENDENT_OBSERVATION_WORDS;
        w.observation_field = "I6";
        w.not_found = " NOT FOUND IN CELLS LISTED FOR DRAIN PACKAGE";
        return w;
    }();
    return t;
}

const FlowDerivativeTexts& drain_derivatives() {
    static const FlowDerivativeTexts t = [] {
        FlowDerivativeTexts d;
        d.group_code = 4;
        // The trailing blank is part of the text compared with sim.par.PARTYP; only on a match
        // does the derivative routine run SOBS1DRN6QC.
        d.PARTYP = "DRN ";
        d.before_cell = " CELL #";
        d.cell_field = "I5";
        d.before_observation = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#";
        d.observation_field = "I5";
        d.second_line = "DRAIN PACKAGE -- STOP EXECUTION (OBS1DRN6DR)";
        return d;
    }();
    return t;
}

}  // namespace

void OBS1DRN6AL(Simulation& sim) { flow_observation_allocate(sim, drain_input()); }
void OBS1DRN6RP(Simulation& sim) { flow_observation_read(sim, drain_input()); }

// Adds to what OBSSIM already holds, so an observation lying between two steps is completed by the
// second call, and repeating a call for one step would count it twice. With elevation 10,
// conductance 2 and head 12 the flow is (10 - 12) x 2 = -4; time weight 0.75 and factor 0.5 make
// it add -1.5. At head 10 or lower it adds 0 and the cell is listed as affected.
void OBS1DRN6FM(Simulation& sim, const BoundaryList& DRNLIST) {
    boundary_flow_equivalents(sim, drain_walk(), DrainBoundary(DRNLIST, sim));
}
void OBS1DRN6FM(Simulation& sim) { OBS1DRN6FM(sim, boundary_list(sim, sim.drn.list)); }

void SOBS1DRN6QC(Simulation& sim, int IP, const BoundaryList& DRNLIST) {
    match_parameter_cells(sim, 4, IP, DrainBoundary(DRNLIST, sim));
}
// The matching runs before the walk, which reads the group mark and the conductance factor it
// leaves in IQGRP and QCELL. The lambda holds DRNLIST by reference, which is enough because it is
// called only within this call.
void OBS1DRN6DR(Simulation& sim, const BoundaryList& DRNLIST) {
    boundary_flow_derivatives(sim, drain_derivatives(), DrainBoundary(DRNLIST, sim),
                              [&](int IP) { SOBS1DRN6QC(sim, IP, DRNLIST); });
}
void OBS1DRN6DR(Simulation& sim) { OBS1DRN6DR(sim, boundary_list(sim, sim.drn.list)); }

}  // namespace vld
