// River flow observations (RVOB file): their input and, after every time
// step, the leakage of the river cells of each group.
#include "observations/obs1flow_engine.hpp"

namespace vld {

namespace {

// Holds what sets rivers apart from the other boundaries, so that the shared allocate and read
// routines can serve them without a river version of their own. Built once, on the first call.
const FlowInputTraits& river_input() {
    static const std::string heading = boundary_group_heading("13X,'RIVER FLOW'", "I6", "I6", "I6");
    static const FlowInputTraits t = [] {
        FlowInputTraits r;
        r.obs_slot = slot::RVOB;
        r.package_slot = slot::RIV;
        // Must equal the code in river_walk, in river_derivatives and the literal 1 passed by
        // SOBS1RIV6QC.
        r.group_code = 1;
        r.label = "RIV";
        r.file_type = "RVOB";
        r.AL = "OBS1RIV6AL";
        r.RP = "OBS1RIV6RP";
        r.banner =
            "(/,' OBS1RIV6 -- OBSERVATION PROCESS (RIVER FLOW ','OBSERVATIONS)',/,' VERSION 1.0, 10/15/98',/,"
            "' INPUT READ FROM UNIT ',I4)";
        // Takes three integers, in the order groups, cells, flows; a change to the I6 fields has
        // to keep that number and order.
        r.count_lines =
            "(/,' NUMBER OF FLOW-OBSERVATION RIVER-CELL GROUPS.....: ',I6,/,"
            "'   NUMBER OF CELLS IN RIVER-CELL GROUPS...........: ',I6,/,"
            "'   NUMBER OF RIVER-CELL FLOWS.....................: ',I6)";
        r.word = "RIVER-CELL";
        r.group_heading = heading;
        r.observation_line = FLOW_OBSERVATION_LINE;
        r.covariance_title = "COVARIANCE OF RIVER-CELL FLOW OBSERVATIONS";
        // The title has 42 characters and the width is one more, the same rule as for the
        // general-head title (49 and 50).
        r.title_width = 43;
        r.zero_value_message =
            "(/,' OBSERVATION ',I6,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION(OBS1RIV6RP)')";
        r.weight_message =
            "(/,' FOR OBS ',I6,' STATISTIC RELATED TO WEIGHT < OR =0 --',' STOP EXECUTION (OBS1RIV6RP)',/)";
        r.package_message = "(/,' RIVER PACKAGE',' IS NOT OPEN -- STOP EXECUTION (OBS1RIV6RP)')";
        r.cell_message = "(/,' ROW OR COLUMN NUMBER INVALID',' -- STOP EXECUTION (OBS1RIV6RP)',/)";
        r.closing_message = "(/,1X,'ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (OBS1RIV6RP)')";
        r.groups = &Obs1Bas6::NQRV;
        r.cells_declared = &Obs1Bas6::river_cells_declared;
        r.flows = &Obs1Bas6::NQTRV;
        r.first = &Obs1Bas6::IFIRSTRV;
        r.full = &Obs1Bas6::IFULLRV;
        r.history = &Obs1Bas6::Locations::SSWRRV;
        return r;
    }();
    return t;
}

const FlowWalkTexts& river_walk() {
    static const FlowWalkTexts t = [] {
        FlowWalkTexts w;
        w.group_code = 1;
        w.routine = "OBS1RIV6FM";
        // This text, the column heading and the count line belong to the listing of cells whose
        // head is below the river bed. The general-head table has no such texts.
        w.header =
            "(/,' HEADS AT RIVER CELLS ARE BELOW THE BOTTOM OF THE RIVER BED AT THE CELLS LISTED',/,"
            "' BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES OF',/,"
            "' ALL PARAMETERS EXCEPT THOSE THAT CONTROL THE HYDRAULIC CONDUCTIVITY OF THE',/,"
            "' RIVER BED.  (SEE TEXT FOR MORE INFORMATION).')";
        w.column_heading = GRID_CELL_HEADING;
        // Takes two integers, the affected cells and then the cells used: 3 of 12 gives "3 OF
        // THE", "12 CELLS USED", each number right-aligned in seven columns, with AFFECTED. on a
        // second line after 22 blanks.
        w.count_line = "(I7,' OF THE',I7,' CELLS USED TO SIMULATE THE GAIN OR LOSS ARE',/,22X,'AFFECTED.')";
        w.before_cell = " CELL OR REACH # ";
        w.before_observation = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#";
        // One column narrower than the I6 of the general-head and stream tables, and the text
        // before it ends without a blank; the two belong together, here and in river_derivatives.
        w.observation_field = "I5";
        w.not_found = " NOT FOUND IN CELLS LISTED FOR RIVER PACKAGE";
        return w;
    }();
    return t;
}

using RiverBoundary = ListBoundary<river_reach_flow_for_observations, river_reach_flow_derivative, rivlist::COND>;

const FlowDerivativeTexts& river_derivatives() {
    static const FlowDerivativeTexts t = [] {
        FlowDerivativeTexts d;
        d.group_code = 1;
        d.PARTYP = "RIV ";
        d.before_cell = " CELL OR REACH # ";
        d.cell_field = "I6";
        d.before_observation = " OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#";
        d.observation_field = "I5";
        d.second_line = " RIVER PACKAGE -- STOP EXECUTION (OBS1RIV6DR)";
        return d;
    }();
    return t;
}

}  // namespace

void OBS1RIV6AL(Simulation& sim) { flow_observation_allocate(sim, river_input()); }
void OBS1RIV6RP(Simulation& sim) { flow_observation_read(sim, river_input()); }

// RiverBoundary pairs the river flow function with its derivative, and the flow, matching and
// derivative steps each use that type, so the simulated leakage and its sensitivity come from one
// pair.
void OBS1RIV6FM(Simulation& sim, const BoundaryList& RIVLIST) {
    boundary_flow_equivalents(sim, river_walk(), RiverBoundary(RIVLIST, sim));
}
void OBS1RIV6FM(Simulation& sim) { OBS1RIV6FM(sim, boundary_list(sim, sim.riv.list)); }

void SOBS1RIV6QC(Simulation& sim, int IP, const BoundaryList& RIVLIST) {
    match_parameter_cells(sim, 1, IP, RiverBoundary(RIVLIST, sim));
}
// While the derivatives are computed, the engine can call back with a parameter number IP to have
// that parameter's cells matched against this same RIVLIST.
void OBS1RIV6DR(Simulation& sim, const BoundaryList& RIVLIST) {
    boundary_flow_derivatives(sim, river_derivatives(), RiverBoundary(RIVLIST, sim),
                              [&](int IP) { SOBS1RIV6QC(sim, IP, RIVLIST); });
}
void OBS1RIV6DR(Simulation& sim) { OBS1RIV6DR(sim, boundary_list(sim, sim.riv.list)); }

}  // namespace vld
