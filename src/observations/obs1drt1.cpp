// Flow observations at drains of the drain-return package (DTOB file):
// their input and, after every time step, the outflows of the drains of each
// group; the share a drain returns to its recipient cell is not part of it.
#include "observations/obs1flow_engine.hpp"

namespace vld {

namespace {

const FlowInputTraits& drain_return_input() {
    static const FlowInputTraits t = [] {
        FlowInputTraits d;
        d.obs_slot = slot::DTOB;
        // The package whose absence is reported with package_message; DTOB observations need DRT,
        // not DRN.
        d.package_slot = slot::DRT;
        // Keeps these groups apart from those of the DRN drains, code 4, in the IQGRP records both
        // types share. The walk, the derivatives and SOBS1DRT1QC repeat the 6.
        d.group_code = 6;
        d.label = "DRT";
        d.file_type = "DTOB";
        d.AL = "OBS1DRT1AL";
        d.RP = "OBS1DRT1RP";
        d.banner =
            "(/,' OBS1DRT1 -- OBSERVATION PROCESS (DRAIN FLOW ','OBSERVATIONS: DRAIN RETURN PACKAGE)',/,"
            "' VERSION 1.0, 5/2/2000',/,' INPUT READ FROM UNIT ',I4)";
        // Takes three integers in a fixed order: groups, cells, flows.
        d.count_lines =
            "(/,' FOR DRAIN RETURN PACKAGE:',/,' NUMBER OF FLOW-OBSERVATION DRAIN-CELL GROUPS.....: ',I6,/,"
            "'   NUMBER OF CELLS IN DRAIN-CELL GROUPS...........: ',I6,/,"
            "'   NUMBER OF DRAIN-CELL FLOWS.....................: ',I6)";
        d.word = "DRT-PACKAGE";
        d.group_heading = DRAIN_GROUP_HEADING;
        d.observation_line = FLOW_OBSERVATION_LINE;
        d.covariance_title = "COVARIANCE OF DRT-PACKAGE FLOW OBSERVATIONS";
        d.title_width = 50;
        d.zero_value_message =
            "(/,' OBSERVATION ',I6,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION(OBS1DRT1RP)')";
        d.weight_message =
            "(/,' FOR OBS ',I6,' STATISTIC RELATED TO WEIGHT < OR =0',/,"
            "' -- STOP EXECUTION (OBS1DRT1RP)',/)";
        d.package_message = "(/,' DRAIN RETURN (DRT) PACKAGE',' IS NOT OPEN -- STOP EXECUTION (OBS1DRT1RP)')";
        d.cell_message = "(/,' ROW OR COLUMN NUMBER INVALID',' -- STOP EXECUTION (OBS1DRT1RP)',/)";
        d.closing_message = "(/,1X,'ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (OBS1DRT1RP)')";
        d.groups = &Obs1Bas6::NQDT;
        d.cells_declared = &Obs1Bas6::drain_return_cells_declared;
        d.flows = &Obs1Bas6::NQTDT;
        d.first = &Obs1Bas6::IFIRSTDT;
        d.full = &Obs1Bas6::IFULLDT;
        d.history = &Obs1Bas6::Locations::SSWRDT;
        return d;
    }();
    return t;
}

// Only the texts and the code differ from the DRN walk. The header is printed at most once per
// call, before the first affected cell, because the flag for it starts afresh with each call.
const FlowWalkTexts& drain_return_walk() {
    static const FlowWalkTexts t = [] {
        FlowWalkTexts w;
        w.group_code = 6;
        w.routine = "OBS1DRT1FM";
        w.header =
            "(/,' HEADS AT DRAIN-RETURN CELLS ARE BELOW THE BOTTOM OF THE DRAIN AT THE CELLS LISTED',/,"
            "' BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES',/,"
            "' OF ALL PARAMETERS.')";
        w.column_heading = GRID_CELL_HEADING;
        w.count_line = REACHES_OR_CELLS_COUNT_LINE;
        w.before_cell = " CELL # ";
        w.before_observation = HEAD_DEPENDENT_OBSERVATION_WORDS;
        w.observation_field = "I6";
        w.not_found = " NOT FOUND IN CELLS LISTED FOR DRAIN RETURN PACKAGE";
        return w;
    }();
    return t;
}

const FlowDerivativeTexts& drain_return_derivatives() {
    static const FlowDerivativeTexts t = [] {
        FlowDerivativeTexts d;
        d.group_code = 6;
        d.PARTYP = "DRT ";
        d.before_cell = " CELL # ";
        d.cell_field = "I6";
        d.before_observation = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS# ";
        d.observation_field = "I6";
        d.second_line = "DRAIN RETURN PACKAGE -- STOP EXECUTION (OBS1DRT1DR)";
        return d;
    }();
    return t;
}

}  // namespace

void OBS1DRT1AL(Simulation& sim) { flow_observation_allocate(sim, drain_return_input()); }
void OBS1DRT1RP(Simulation& sim) { flow_observation_read(sim, drain_return_input()); }

// DrainBoundary serves here too because it reads only the cell, elevation and conductance, and
// steps through the entries by the list's own RECLEN. Each search goes on from the last match: if
// entries 3 and 7 lie in one cell and a group names that cell twice, the first takes 3 and the
// second 7. Cells with IBOUND 0 are skipped, and an observation with no other cells is omitted. A
// cell that no entry holds stops the run.
void OBS1DRT1FM(Simulation& sim, const BoundaryList& DRTLIST) {
    boundary_flow_equivalents(sim, drain_return_walk(), DrainBoundary(DRTLIST, sim));
}
void OBS1DRT1FM(Simulation& sim) { OBS1DRT1FM(sim, boundary_list(sim, sim.drt.list)); }

// Searches the parameter's records up to LISTDIM, not just the NACT active entries. The first
// record matching a cell supplies its factor; a group without a match loses its mark if that mark
// was IP.
void SOBS1DRT1QC(Simulation& sim, int IP, const BoundaryList& DRTLIST) {
    match_parameter_cells(sim, 6, IP, DrainBoundary(DRTLIST, sim));
}
// Needs the head sensitivities of the current parameter to be solved already. With conductance 2,
// sensitivity 0.5, factor 3, elevation 10 and head 12 the derivative is -2 x 0.5 + 3 x (10 - 12) =
// -7; in a group not marked with the parameter the factor is 0 and -1 remains. At or below the
// elevation nothing is added. A cell not found sets IFAIL and ends the walk instead of stopping at
// once.
void OBS1DRT1DR(Simulation& sim, const BoundaryList& DRTLIST) {
    boundary_flow_derivatives(sim, drain_return_derivatives(), DrainBoundary(DRTLIST, sim),
                              [&](int IP) { SOBS1DRT1QC(sim, IP, DRTLIST); });
}
void OBS1DRT1DR(Simulation& sim) { OBS1DRT1DR(sim, boundary_list(sim, sim.drt.list)); }

}  // namespace vld
