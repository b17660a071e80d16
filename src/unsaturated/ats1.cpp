#include "unsaturated/ats1.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "context/simulation.hpp"
#include "platform/binary_record.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

constexpr std::string_view ROUTINE = "ATS1AL";

std::string real_text(float v) { return std::string(trim_blanks(fmt::sprint("(1P,G13.6)", v))); }

}  // namespace

void ATS1AL(Simulation& sim) {
    Units& io = sim.io;
    Ats1& ats = sim.ats;
    const int IN = sim.TYPEUNIT[slot::ATS];
    const int out_unit = sim.IULIST;
    const std::string where = " IN THE ATS FILE ON UNIT " + std::to_string(IN) + " -- STOP EXECUTION (ATS1AL)";

    {
        ItemLine line(io, IN, out_unit, "ATS", ROUTINE);
        ats.ATSTIMUNIT = line.integer("ATSTIMUNIT");
        sim.NSTPLIM = line.integer("NSTPLIM");
    }
    if (ats.ATSTIMUNIT < 1) {
        io.write(out_unit, "(1X,'TIME STEP INFORMATION WILL NOT BE SAVED')");
        ats.loc.ATSSTEPS = 1;
    } else {
        io.write(out_unit, "(1X,'TIME STEP INFORMATION WILL BE SAVED ON UNIT',I3)", ats.ATSTIMUNIT);
        if (sim.NSTPLIM < 1)
            stop_with_message(io, out_unit,
                              "NSTPLIM = " + std::to_string(sim.NSTPLIM) +
                                  ": THE STEP-LENGTH TABLE OF THE FILE ON UNIT " + std::to_string(ats.ATSTIMUNIT) +
                                  " NEEDS ROOM FOR AT LEAST ONE STEP" + where);
        // A later estimation pass finds the file open and appends its
        // records to those of the passes before.
        const std::string name = derived_file_name(sim.run.NAMEFILE, ".tim");
        if (!(io.is_open(ats.ATSTIMUNIT) && io.name_of(ats.ATSTIMUNIT) == name))
            open_output_file(io, -ats.ATSTIMUNIT, name, out_unit, "STEP-LENGTH", ROUTINE);
        ats.loc.ATSSTEPS = sim.RX.reserve(sim.NSTPLIM);
        io.write(out_unit, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED BY ATS')", sim.NSTPLIM);
    }

    ItemLine line(io, IN, out_unit, "ATS", ROUTINE);
    ats.ATSMAXDT = line.real("ATSMAXDT");
    ats.ATSMINDT = line.real("ATSMINDT");
    ats.ATSGROW = line.real("ATSGROW");
    ats.ATSSHRINK = line.real("ATSSHRINK");
    // A failed step is shortened until it reaches the minimum length; without
    // a positive minimum and a divisor above 1 it would be solved again
    // without end.
    if (!(ats.ATSMINDT > 0.0f))
        stop_with_message(
            io, out_unit,
            "ATSMINDT = " + real_text(ats.ATSMINDT) + ": THE SMALLEST STEP LENGTH MUST BE POSITIVE" + where);
    if (!(ats.ATSMAXDT >= ats.ATSMINDT))
        stop_with_message(io, out_unit,
                          "ATSMAXDT = " + real_text(ats.ATSMAXDT) + " AND ATSMINDT = " + real_text(ats.ATSMINDT) +
                              ": THE LARGEST STEP LENGTH MUST NOT BE SMALLER THAN THE SMALLEST" + where);
    if (!(ats.ATSSHRINK > 1.0f))
        stop_with_message(io, out_unit,
                          "ATSSHRINK = " + real_text(ats.ATSSHRINK) +
                              ": THE DIVISOR THAT SHORTENS A STEP MUST BE GREATER THAN 1" + where);
}

void ATS1ADV(double PCLOCK, int& STEPNUM, float DTUNIF) {
    const double ratio = PCLOCK / static_cast<double>(DTUNIF);
    // Step numbers stay within what a step counter holds.
    constexpr double largest = static_cast<double>(std::numeric_limits<int>::max() - 1);
    int N = 0;
    if (ratio >= largest)
        N = static_cast<int>(largest);
    else if (ratio > 0.0)
        N = static_cast<int>(ratio);
    const float R = static_cast<float>(ratio);
    const float F = R - static_cast<float>(N);
    STEPNUM = F > 0.9999f ? N + 1 : N;
    if (STEPNUM == 0) STEPNUM = 1;
}

void ATS1ADV(Simulation& sim) { ATS1ADV(sim.PCLOCK, sim.STEPNUM, sim.DTUNIF); }

void ATS1RST(float& DELT, float ATSMINDT, float ATSSHRINK, int& REDOFLG, int CONVFLG, float* ATSSTEPS, int NSTPLIM,
             int STEPNUM, int ATSTIMUNIT, float& TPER, float& TSIM, double& PCLOCK) {
    REDOFLG = 0;
    if (CONVFLG == 1) {
        // A number beyond the table (a table smaller than a period's number
        // of steps) is not recorded; the period's end check stops the run.
        if (ATSTIMUNIT > 0 && STEPNUM >= 1 && STEPNUM <= NSTPLIM) ATSSTEPS[STEPNUM - 1] = DELT;
        return;
    }
    if (DELT <= ATSMINDT) USTOP("Simulation aborted: ATS - Did not converge with minimum time step");
    TPER -= DELT;
    TSIM -= DELT;
    PCLOCK -= static_cast<double>(DELT);
    DELT = DELT / ATSSHRINK;
    if (DELT < ATSMINDT) DELT = ATSMINDT;
    TPER += DELT;
    TSIM += DELT;
    PCLOCK += static_cast<double>(DELT);
    REDOFLG = 1;
}

void restart_from_step_start(double* HNEW, const float* HPREV, const std::int32_t* IBOUND, std::int64_t NUMCELL) {
    for (std::int64_t n = 0; n < NUMCELL; ++n)
        if (IBOUND[n] > 0) HNEW[n] = HPREV[n];
}

void ATS1RST(Simulation& sim) {
    const Ats1& ats = sim.ats;
    ATS1RST(sim.DELT, ats.ATSMINDT, ats.ATSSHRINK, sim.REDOFLG, sim.CONVFLG, sim.RX.ptr(ats.loc.ATSSTEPS), sim.NSTPLIM,
            sim.STEPNUM, ats.ATSTIMUNIT, sim.TPER, sim.TSIM, sim.PCLOCK);
    if (sim.REDOFLG == 1) restart_from_step_start(sim.HNEW(), sim.HPREV(), sim.IBOUND(), sim.NUMCELL);
}

void ATS1ADJ(Units& io, float& DELT, float ATSMAXDT, float ATSMINDT, float ATSGROW, float ATSSHRINK, int ITERNUM,
             int MXITER, float TPER, double PCLOCK, float PERLEN, int& ATSENDPER, int PERNUM, int STEPNUM,
             float* ATSSTEPS, int NSTPLIM, int ATSTIMUNIT, int OCNEXTSTEP, int OCNEXTPER, int NTSTEP) {
    ATSENDPER = 0;
    if (MXITER > 0) {
        const float FRAC = static_cast<float>(ITERNUM) / static_cast<float>(MXITER);
        if (FRAC < 0.35f)
            DELT = DELT * ATSGROW;
        else if (FRAC > 0.65f)
            DELT = DELT / ATSSHRINK;
    }
    if (DELT > ATSMAXDT) DELT = ATSMAXDT;
    if (DELT < ATSMINDT) DELT = ATSMINDT;

    const float TEND = TPER + DELT;
    if (TEND > PERLEN && TPER != PERLEN) DELT = PERLEN - TPER;
    // The end of the nominal step that output control asks for next; a step
    // that would pass it ends there. Only a cut that shortens the step
    // counts: an output step at or before the current time (a repeated
    // block) or beyond the period's end would give a step of no length, or
    // one past the end.
    if (PERNUM == OCNEXTPER && NTSTEP > 0) {
        const float TOC = static_cast<float>(static_cast<float>(OCNEXTSTEP) * (PERLEN / static_cast<float>(NTSTEP)));
        if (TEND > TOC && TOC > TPER && TOC - TPER < DELT) DELT = TOC - TPER;
    }

    // The period ends on one clock: the basic package's TPER, or the
    // driver's PCLOCK, at its end, or TPER short of it by no more than the
    // rounding of single-precision sums (a few units in the last place), so
    // that the record is written and no step of rounding length follows.
    const float rounding = 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(PERLEN);
    const bool at_end = TPER >= PERLEN || PCLOCK >= static_cast<double>(PERLEN) || PERLEN - TPER <= rounding;
    if (!at_end) return;
    ATSENDPER = 1;
    if (ATSTIMUNIT <= 0) return;
    int N = STEPNUM < NSTPLIM ? STEPNUM : NSTPLIM;
    if (N < 0) N = 0;
    MultiPartRecord record(io, ATSTIMUNIT);
    io.write_i32(ATSTIMUNIT, PERNUM);
    io.write_f32(ATSTIMUNIT, PERLEN);
    io.write_i32(ATSTIMUNIT, N);
    for (int i = 0; i < N; ++i) io.write_f32(ATSTIMUNIT, ATSSTEPS[i]);
    record.complete();
    for (int i = 0; i < NSTPLIM; ++i) ATSSTEPS[i] = 0.0f;
}

void ATS1ADJ(Simulation& sim) {
    const Ats1& ats = sim.ats;
    const int P = sim.PERNUM;
    ATS1ADJ(sim.io, sim.DELT, ats.ATSMAXDT, ats.ATSMINDT, ats.ATSGROW, ats.ATSSHRINK, sim.ITERNUM, sim.MXITER, sim.TPER,
            sim.PCLOCK, sim.PERLEN[P], sim.drv.ATSENDPER, P, sim.STEPNUM, sim.RX.ptr(ats.loc.ATSSTEPS), sim.NSTPLIM,
            ats.ATSTIMUNIT, sim.bas.oc.OCSTEP, sim.bas.oc.OCPERIOD, sim.NTSTEP[P]);
}

}  // namespace vld
