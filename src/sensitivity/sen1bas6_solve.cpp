// Sensitivity process: the closure criteria and starting values, the reset
// at each pass, and the start, right-hand side and storage of each
// parameter's solve.
#include <algorithm>
#include <cmath>
#include <string>

#include "context/simulation.hpp"
#include "global/para_non.hpp"
#include "global/utl6.hpp"
#include "platform/int_power.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "sensitivity/sen1bas6.hpp"

namespace vld {

namespace {

// The stored array of sensitivity position p, one of the MXSEN blocks of
// NUMCELL values in XHS or the one record of the position's scratch file.
class StoredArrays {
public:
    // Callers build one where they need it. Every access looks at IUHEAD again: below 1 the arrays
    // are in XHS, otherwise in scratch files.
    explicit StoredArrays(Simulation& sim) : sim_(sim), n_(sim.NUMCELL) {}

    void write(int p, const float* values) {
        if (in_memory()) {
            std::copy(values, values + n_, block(p));
            return;
        }
        const int unit = unit_of(p);
        sim_.io.write_bytes(unit, values, static_cast<std::size_t>(n_) * sizeof(float));
        // Rewinding after each transfer leaves the file at its start, so the next read finds this
        // record and the next write replaces it.
        sim_.io.rewind(unit);
    }
    void read(int p, float* values) {
        if (in_memory()) {
            const float* b = block(p);
            std::copy(b, b + n_, values);
            return;
        }
        const int unit = unit_of(p);
        const fmt::ReadResult r = sim_.io.read_bytes(unit, values, static_cast<std::size_t>(n_) * sizeof(float));
        // A short or failed read stops the run, since the next solve would otherwise start from
        // wrong values of the previous step.
        if (!r.ok())
            USTOP("ERROR READING THE SENSITIVITIES OF POSITION " + std::to_string(p) + " FROM SCRATCH FILE ON UNIT " +
                  std::to_string(unit) + ": " + r.message + " -- STOP EXECUTION");
        sim_.io.rewind(unit);
    }

private:
    bool in_memory() const { return sim_.drv.IUHEAD < 1; }
    // Units are consecutive from IUHEAD: with IUHEAD 90, position 3 is on unit 92.
    int unit_of(int p) const { return sim_.drv.IUHEAD + p - 1; }
    float* block(int p) {
        check(p);
        // Locations in XHS count from 1, so with 1000 cells position 2 starts at element 1001.
        return sim_.XHS.ptr(static_cast<std::int64_t>(p - 1) * n_ + 1);
    }
    // A position beyond the blocks allocated would reach past XHS.
    void check(int p) const {
        if (p < 1 || static_cast<std::int64_t>(p) * n_ > sim_.XHS.length())
            USTOP("SENSITIVITY POSITION " + std::to_string(p) + " HAS NO ARRAY IN XHS OF " +
                  std::to_string(sim_.XHS.length()) + " ELEMENTS -- STOP EXECUTION");
    }

    Simulation& sim_;
    std::int64_t n_;
};

// A sensitivity closure criterion that is not a finite number stops the
// run, naming the flow criterion NAME (its value FLOW) it came from and
// parameter IP: the solve would close at once, whatever its sensitivities.
// FACTOR is the estimation's factor of the criteria (1 as read).
void stop_unless_finite_criterion(Simulation& sim, const char* name, float flow, int ip, float value, float factor,
                                  const char* routine) {
    // Only infinities and NaN are caught; a finite zero passes.
    if (std::isfinite(value)) return;
    const std::string scaled = factor == 1.0f ? "" : " x " + fmt::message_number(factor);
    stop_with_message(sim.io, sim.IUGLOB,
                      "ERROR: THE SENSITIVITY CLOSURE CRITERION " + std::string(name) + "/(|B| x 100)" + scaled +
                          " OF PARAMETER \"" + std::string(sim.par.PARNAM[ip].trimmed()) + "\" IS " +
                          fmt::message_number(value) + ", NOT A FINITE NUMBER: " + name + " = " +
                          fmt::message_number(flow) + " AND B = " + fmt::message_number(sim.par.PARVALUE[ip]) +
                          " -- STOP EXECUTION (" + routine + ")");
}

}  // namespace

// Comes after all input is read: errors counted in IFAIL end the run here, before any parameter
// value is used. The criteria set here are unscaled; SEN1BAS6CC applies CRITFAC at each position.
void SEN1BAS6CM(Simulation& sim) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const ParameterTables& par = sim.par;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const int out_unit = sim.IUGLOB;
    if (sim.IFAIL > 0) {
        io.write(out_unit,
                 "(//,' EXECUTION TERMINATED DUE TO ERRORS IN',' INPUT FILE(S).',/,"
                 "' SEARCH ABOVE FOR THE PHRASE \"STOP EXECUTION\" TO FIND',' ERROR MESSAGES (SEN1BAS6MS)')");
        PLL1SD(sim.run, sim.IFAIL, sim.run.IUERRF, sim.IULIST, sim.IUGLOB);
    }
    const int NPLIST = std::min(d.NPLIST, MXPAR);

    // Criteria for a one-percent change of each parameter.
    for (int i = 1; i <= NPLIST; ++i) {
        // Parameters without wanted sensitivities keep zero criteria.
        a.HCLOSEPAR[i - 1] = 0.0f;
        a.RCLOSEPAR[i - 1] = 0.0f;
        if (a.ISENS[i - 1] <= 0) continue;
        float A = std::fabs(par.PARVALUE[i]);
        // A value that is practically zero counts as 1, which avoids dividing by zero. With HCLOSE
        // 0.001, B = -20 gives 0.001 / 2000 = 5E-7, and B = 0 gives 1E-5.
        if (A < 1.0E-15f) A = 1.0f;
        a.HCLOSEPAR[i - 1] = sim.HCLOSE / (A * 100.0f);
        a.RCLOSEPAR[i - 1] = sim.RCLOSE / (A * 100.0f);
        stop_unless_finite_criterion(sim, "HCLOSE", sim.HCLOSE, i, a.HCLOSEPAR[i - 1], 1.0f, "SEN1BAS6CM");
        stop_unless_finite_criterion(sim, "RCLOSE", sim.RCLOSE, i, a.RCLOSEPAR[i - 1], 1.0f, "SEN1BAS6CM");
    }
    io.write(out_unit, "(/,' CONVERGENCE CRITERIA FOR SENSITIVITIES')");
    // With the DE4 solver active, the table shows the head criterion alone.
    const bool direct = sim.TYPEUNIT[slot::DE4] > 0;
    if (!direct)
        io.write(out_unit, "(1X,'PARAMETER      HCLOSE        RCLOSE',/,1X,'----------  ------------  ------------')");
    else
        io.write(out_unit, "(1X,'PARAMETER      HCLOSE',/,1X,'----------  ------------')");
    // The table follows the order in which the positions are solved, which SENORDER maps to
    // parameter numbers.
    for (int p = 1; p <= d.NPE; ++p) {
        const int ip = par.SENORDER[p];
        if (ip < 1 || ip > NPLIST) continue;
        if (!direct)
            io.write(out_unit, "(1X,A10,2X,G12.5,2X,G12.5)", par.PARNAM[ip], a.HCLOSEPAR[ip - 1], a.RCLOSEPAR[ip - 1]);
        else
            io.write(out_unit, "(1X,A10,2X,G12.5,2X,G12.5)", par.PARNAM[ip], a.HCLOSEPAR[ip - 1]);
    }
    io.write(out_unit, direct ? "(1X,24('-'))" : "(1X,38('-'))");

    // Starting values, as the estimation takes them.
    for (int i = 1; i <= NPLIST; ++i) {
        a.PARSTART[i - 1] = par.PARVALUE[i];
        // Log-transformed parameters start from the natural log: a value of 100 is kept as about
        // 4.605.
        if (a.LN[i - 1] > 0) a.PARSTART[i - 1] = std::log(par.PARVALUE[i]);
    }
    shorten_to_last_observation(sim);
}

// Replays the time-step lengths of the discretization until the running step count reaches
// LASTOBSSTEP. The period, the step and the time elapsed in that period then become the new end of
// the simulation.
void shorten_to_last_observation(Simulation& sim) {
    if (sim.PROCMODE < -1) return;
    const int out_unit = sim.IUGLOB;
    const int last = sim.obs.LASTOBSSTEP;
    // Zero means that no step is needed by an observation. Only PROCMODE 1 treats that as an
    // error; other modes keep the full simulation.
    if (last == 0) {
        if (sim.PROCMODE == 1) {
            sim.io.write(out_unit, "(' ERROR: OBSERVATIONS ARE REQUIRED -- STOP EXECUTION',' (SEN1BAS6MS)')");
            USTOP(" ");
        }
        return;
    }
    int n = 0, period = 0, step = 0;
    float T = 0.0f;
    for (int k = 1; k <= sim.NPER && period == 0; ++k) {
        // T restarts with each period because it becomes a period length, not a simulation time.
        T = 0.0f;
        // First step of a geometric series; a multiplier of 1 is handled apart because the formula
        // would give 0/0. For PERLEN 70, 3 steps and TSMULT 2 it is (-1 x 70) / (1 - 8) = 10, so
        // the steps are 10, 20 and 40.
        float D = sim.TSMULT[k] == 1.0f
                      ? sim.PERLEN[k] / static_cast<float>(sim.NTSTEP[k])
                      : (1.0f - sim.TSMULT[k]) * sim.PERLEN[k] / (1.0f - int_power(sim.TSMULT[k], sim.NTSTEP[k]));
        for (int s = 1; s <= sim.NTSTEP[k]; ++s) {
            ++n;
            T += D;
            if (n == last) {
                period = k;
                step = s;
                break;
            }
            D *= sim.TSMULT[k];
        }
    }
    if (period == 0) {
        sim.io.write(out_unit,
                     "(' ERROR: AN OBSERVATION TIME IS LATER THAN THE END OF THE',/,"
                     "' FINAL TIME STEP -- STOP EXECUTION (SEN1BAS6MS)')");
        USTOP(" ");
    }
    // The last observation already needs the final step, so nothing is lowered and no notice is
    // given.
    if (period == sim.NPER && step == sim.NTSTEP[sim.NPER]) return;
    sim.NPER = period;
    sim.NTSTEP[period] = step;
    // The shortened length keeps the step lengths as they were. In the example above, stopping at
    // step 2 gives PERLEN 30, and (-1 x 30) / (1 - 4) is again 10.
    sim.PERLEN[period] = T;
    sim.io.write(out_unit,
                 "(/,1X,'*** NOTICE *** THE NUMBER OF STRESS PERIODS AND TIME STEPS ','DEFINED IN THE',/,1X,"
                 "'DISCRETIZATION INPUT FILE ARE NOT ALL NEEDED TO PROVIDE ','SIMULATED EQUIVALENTS',/,1X,"
                 "'TO THE OBSERVATIONS. TO REDUCE EXECUTION TIME, THE TIME ','REPRESENTED BY THE',/,1X,"
                 "'SIMULATION HAS BEEN REDUCED. THE REVISED FINAL STRESS ','PERIOD, NUMBER OF TIME',/,1X,"
                 "'STEPS, AND STRESS-PERIOD LENGTH ARE:',/,3X,'STRESS PERIOD: ',I5,/,3X,'NUMBER OF TIME STEPS: ',I5,"
                 "/,3X,'STRESS PERIOD LENGTH: ',G12.5)",
                 sim.NPER, sim.NTSTEP[sim.NPER], sim.PERLEN[sim.NPER]);
    ++sim.NNOTICE;
}

void SEN1BAS6ZS(Simulation& sim) {
    const DriverState& d = sim.drv;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const std::int64_t ncell = sim.NUMCELL;
    // The table is NPE by NTOTSTEPS; a negative NPE counts as zero, so that the fill covers no
    // elements.
    const std::int64_t ndiscr = static_cast<std::int64_t>(std::max(d.NPE, 0)) * sim.sen.NTOTSTEPS;
    std::fill(a.SENDISCR, a.SENDISCR + ndiscr, 0.0f);
    std::fill(a.HSENSOLD, a.HSENSOLD + ncell, 0.0f);
    std::fill(a.HSENS, a.HSENS + ncell, 0.0);
    StoredArrays stored(sim);
    // HSENSOLD, just cleared, serves as the source of zeros. The scratch files need this record
    // too, because SEN1BAS6CC reads one before the first solve has stored anything.
    for (int p = 1; p <= d.NPE; ++p) stored.write(p, a.HSENSOLD);
}

// Pairs with SEN1BAS6TM: what that stored for this position in the previous step is read back
// here. ISENPOS must be set beforehand, and it is checked before it indexes SENORDER.
void SEN1BAS6CC(Simulation& sim) {
    DriverState& d = sim.drv;
    const ParameterTables& par = sim.par;
    const SensitivityArrays a = sensitivity_arrays(sim);
    const int pos = d.ISENPOS;
    if (pos < 1 || pos > std::min(d.NPE, MXPAR))
        USTOP("SENSITIVITY POSITION " + std::to_string(pos) + " OUTSIDE 1 TO " + std::to_string(d.NPE) +
              " -- STOP EXECUTION (SEN1BAS6CC)");
    d.SENPIDX = par.SENORDER[pos];
    // SENPIDX indexes the criteria arrays below, so it must name a listed parameter.
    if (d.SENPIDX < 1 || d.SENPIDX > std::min(d.NPLIST, MXPAR))
        USTOP("SENSITIVITY POSITION " + std::to_string(pos) + " NAMES PARAMETER " + std::to_string(d.SENPIDX) +
              ", NOT ONE OF THE PARAMETERS LISTED -- STOP EXECUTION (SEN1BAS6CC)");
    d.SENPTYP = par.PARTYP[d.SENPIDX];
    d.HCLOSESEN = a.HCLOSEPAR[d.SENPIDX - 1] * sim.sen.CRITFAC;
    d.RCLOSESEN = a.RCLOSEPAR[d.SENPIDX - 1] * sim.sen.CRITFAC;
    // Checked again although SEN1BAS6CM did so, because CRITFAC can make a finite criterion
    // overflow.
    stop_unless_finite_criterion(sim, "HCLOSE", sim.HCLOSE, d.SENPIDX, d.HCLOSESEN, sim.sen.CRITFAC, "SEN1BAS6CC");
    stop_unless_finite_criterion(sim, "RCLOSE", sim.RCLOSE, d.SENPIDX, d.RCLOSESEN, sim.sen.CRITFAC, "SEN1BAS6CC");
    StoredArrays(sim).read(pos, a.HSENSOLD);
    // The previous step's sensitivities become the starting values of this solve, while HSENSOLD
    // keeps them unchanged for the storage terms.
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n) a.HSENS[n] = static_cast<double>(a.HSENSOLD[n]);
}

// Clears what the flow solve or the previous iteration left, so that the terms for this parameter
// are summed from zero.
void SEN1BAS6FM(Simulation& sim) { UPOPRELARR(sim.RIGHTSIDE(), sim.NUMCELL, 0.0f); }

// Must run before ISENPOS moves on, since the position selects where the array is stored.
void SEN1BAS6TM(Simulation& sim) {
    const SensitivityArrays a = sensitivity_arrays(sim);
    float* BUFF = sim.BUFF();
    // Storage is single precision, so HSENS is narrowed through BUFF, whose earlier contents are
    // lost. The next time step therefore starts from the rounded values.
    for (std::int64_t n = 0; n < sim.NUMCELL; ++n) BUFF[n] = static_cast<float>(a.HSENS[n]);
    StoredArrays(sim).write(sim.drv.ISENPOS, BUFF);
}

}  // namespace vld
