// Stream flow observations (STOB file): their input and, after every time
// step, the leakage of the stream reaches of each group.
#include "observations/obs1flow_engine.hpp"

namespace vld {

namespace {

const FlowInputTraits& stream_input() {
    static const std::string heading = boundary_group_heading("13X,'STREAM FLOW'", "I6", "I6", "I6");
    static const FlowInputTraits t = [] {
        FlowInputTraits s;
        s.obs_slot = slot::STOB;
        s.package_slot = slot::STR;
        s.group_code = 3;
        s.label = "STR";
        s.file_type = "STOB";
        s.AL = "OBS1STR6AL";
        s.RP = "OBS1STR6RP";
        s.banner =
            "(/,' OBS1STR6 -- OBSERVATION PROCESS (STREAMFLOW-ROUTING',' FLOW OBSERVATIONS)',/,"
            "' VERSION 1.0, 10/15/98',/,' INPUT READ FROM UNIT ',I4)";
        s.count_lines =
            "(/,' NUMBER OF FLOW-OBSERVATION STREAM-REACH GROUPS...: ',I6,/,"
            "'   NUMBER OF CELLS IN STREAM-REACH GROUPS.........: ',I6,/,"
            "'   NUMBER OF STREAM-REACH FLOWS...................: ',I6)";
        s.word = "STREAMFLOW-ROUTING";
        s.group_heading = heading;
        s.observation_line = FLOW_OBSERVATION_LINE;
        s.cells = FlowInputTraits::Cells::reaches;
        s.covariance_title = "COVARIANCE OF STREAMFLOW-ROUTING FLOW OBSERVATIONS";
        s.title_width = 51;
        s.rule_width = 50;
        s.zero_value_message =
            "(/,' OBSERVATION ',I6,' EQUALS ZERO, THE STATISTIC ','CAN NOT BE A',/,"
            "' COEFFICIENT OF VARIATION (ISTAT=2)',' -- STOP EXECUTION(OBS1STR6RP)')";
        s.weight_message =
            "(/,' FOR OBS ',I6,' STATISTIC RELATED TO WEIGHT < OR =0',/,"
            "' -- STOP EXECUTION (OBS1STR6RP)',/)";
        s.package_message = "(/,' STREAMFLOW-ROUTING PACKAGE',' IS NOT OPEN -- STOP EXECUTION (OBS1STR6RP)')";
        s.closing_message = "(/,1X,'ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)',/,' -- STOP EXECUTION (OBS1STR6RP)')";
        s.groups = &Obs1Bas6::NQST;
        s.cells_declared = &Obs1Bas6::stream_cells_declared;
        s.flows = &Obs1Bas6::NQTST;
        s.first = &Obs1Bas6::IFIRSTST;
        s.full = &Obs1Bas6::IFULLST;
        s.history = &Obs1Bas6::Locations::SSWRST;
        return s;
    }();
    return t;
}

const FlowWalkTexts& stream_walk() {
    static const FlowWalkTexts t = [] {
        FlowWalkTexts w;
        w.group_code = 3;
        w.routine = "OBS1STR6FM";
        w.header =
            "(/,' HEADS AT STREAM CELLS ARE BELOW THE BOTTOM OF THE STREAM BED AT THE CELLS LISTED',/,"
            "' BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES OF',/,"
            "' ALL PARAMETERS EXCEPT THOSE THAT CONTROL THE HYDRAULIC CONDUCTIVITY OF THE',/,"
            "' STREAM BED.  (SEE TEXT FOR MORE INFORMATION).')";
        w.column_heading = "   SEGMENT REACH";
        w.count_line = "(I7,' OF THE ',I6,' REACHES OR CELLS USED TO SIMULATE THE GAIN OR LOSS ARE',/,22X,'AFFECTED.')";
        w.before_cell = " CELL OR REACH # ";
        w.before_observation = HEAD_DEPENDENT_OBSERVATION_WORDS;
        w.observation_field = "I6";
        w.not_found = " NOT FOUND IN CELLS LISTED FOR STREAM PACKAGE";
        return w;
    }();
    return t;
}

// The line of an affected reach: its segment and reach, marked when the
// reach's leakage takes all of its inflow.
void print_reach(Units& io, int unit, const std::int32_t* id, bool limited) {
    if (limited)
        io.write(unit, "(' *',I5,I7)", id[3], id[4]);
    else
        io.write(unit, "(2I7)", id[3], id[4]);
}

// The reaches of the stream list, matched by segment and reach.
struct StreamBoundary {
    const StreamList& reaches;
    const Simulation& sim;

    const float* values(int L) const { return reaches.STRLIST + 11 * static_cast<std::ptrdiff_t>(L - 1); }
    const std::int32_t* ids(int L) const { return reaches.STRCELL + 5 * static_cast<std::ptrdiff_t>(L - 1); }
    int active() const { return reaches.NSTRACT; }
    std::int64_t find(int L, int segment, int reach, int) const {
        const std::int32_t* id = ids(L);
        return id[3] == segment && id[4] == reach ? sim.cell(id[2], id[1], id[0]) : -1;
    }
    // The stream head is the stage while the reach has inflow, else the top
    // of its bed. Below the bottom of the bed the head is taken there; a
    // reach whose leakage takes all of its inflow gives the inflow.
    BoundaryFlow flow(int L, double h) const {
        const float* s = values(L);
        const double HS = s[9] > 0.0f ? s[1] : s[4];
        const double COND = s[2], BOTTOM = s[3];
        BoundaryFlow f{(HS - h) * COND, false, s[9] - s[10] <= 0.0f};
        if (f.limited || h <= BOTTOM) {
            f.affected = true;
            f.Q = (HS - BOTTOM) * COND;
            if (f.limited) f.Q = s[9];
        }
        return f;
    }
    void print(Units& io, int unit, int L, bool limited) const { print_reach(io, unit, ids(L), limited); }
    // The derivative of the leakage: nothing for a reach without inflow that
    // does not gain from the aquifer; otherwise the head term and the
    // conductance term above the bottom of the bed, the conductance term
    // alone at or below it. A reach whose leakage takes all of its inflow is
    // differentiated as any other.
    bool derivative(int L, float h, double sens, float Af, float& D) const {
        const float* s = values(L);
        if (s[9] <= 0.0f && s[10] >= 0.0f) return false;
        const float HS = s[9] > 0.0f ? s[1] : s[4];
        const float BOTTOM = s[3];
        D = h > BOTTOM ? head_difference_derivative(s[2], sens, Af, HS, h) : Af * (HS - BOTTOM);
        return true;
    }
    int records() const { return reaches.STRLISTDIM; }
    float factor(int L) const { return values(L)[2]; }
};

const FlowDerivativeTexts& stream_derivatives() {
    static const FlowDerivativeTexts t = [] {
        FlowDerivativeTexts d;
        d.group_code = 3;
        d.PARTYP = "STR ";
        d.before_cell = " CELL OR REACH # ";
        d.cell_field = "I6";
        d.before_observation = HEAD_DEPENDENT_OBSERVATION_WORDS;
        d.observation_field = "I6";
        d.second_line = " STREAM PACKAGE -- STOP EXECUTION (OBS1STR6DR)";
        return d;
    }();
    return t;
}

}  // namespace

void OBS1STR6AL(Simulation& sim) { flow_observation_allocate(sim, stream_input()); }
void OBS1STR6RP(Simulation& sim) { flow_observation_read(sim, stream_input()); }

void OBS1STR6FM(Simulation& sim, const StreamList& reaches) {
    boundary_flow_equivalents(sim, stream_walk(), StreamBoundary{reaches, sim});
}

void SOBS1STR6QC(Simulation& sim, int IP, const StreamList& reaches) {
    match_parameter_cells(sim, 3, IP, StreamBoundary{reaches, sim});
}
void OBS1STR6DR(Simulation& sim, const StreamList& reaches) {
    boundary_flow_derivatives(sim, stream_derivatives(), StreamBoundary{reaches, sim},
                              [&](int IP) { SOBS1STR6QC(sim, IP, reaches); });
}

}  // namespace vld
