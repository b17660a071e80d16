/*
 * Couples a library solver, conjugate gradients with geometric multigrid, to the driver's outer
 * iterations. GMG1ALG reads the input, has the library allocate its arrays and resets the damping
 * and the counters in Gmg1; it must run before GMG1AP, which stops otherwise. Each GMG1AP call
 * assembles the equations at the present heads, solves for a head change, tests closure and adds
 * the damped change to the heads. The damping factor and the largest change stay in Gmg1, because
 * the next outer iteration adapts the damping from them.
 */
#include "solvers/gmg1.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "global/one_record.hpp"
#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"
#include "solvers/mg/gmg_library.hpp"
#include "solvers/solver_support.hpp"

namespace vld {

Gmg1::Gmg1() = default;
Gmg1::~Gmg1() = default;

namespace {

// The standard-output unit of the run: unit 6 when the name file connects
// it, otherwise the screen.
int standard_output(const Units& io) { return io.is_open(6) ? 6 : CONSOLE; }

// Reads the next non-comment line of the GMG file and its items, separated
// by blanks or commas. A line whose items cannot all be read ends the run
// with a message naming the unit, its file, the line and the items expected.
template <class... A>
void read_items(GlobalState& sim, int IN, int line_number, const char* expected, A&... items) {
    std::string line;
    URDCOM(sim.io, IN, sim.IUGLOB, line);
    // Text past column 200 is ignored, so items placed there count as absent.
    if (line.size() > 200) line.resize(200);
    OneRecord src(line);
    const fmt::InItem refs[] = {fmt::InItem(items)...};
    const fmt::ReadResult r = fmt::read_list(std::span<const fmt::InItem>(refs, sizeof...(A)), src);
    if (r.ok()) return;
    const int out = sim.IUGLOB > 0 ? sim.IUGLOB : CONSOLE;
    sim.io.write(out,
                 "(1X,/,1X,'ERROR READING DATA LINE ',I1,' OF THE GMG FILE ON UNIT ',I4,' (FILE \"',A,'\")',"
                 "/,1X,'EXPECTED: ',A,/,1X,'LINE READ: ',A,/,1X,A,' -- STOP EXECUTION (GMG1ALG)')",
                 line_number, IN, sim.io.name_of(IN), expected, trim_right(line),
                 r.status == fmt::ReadStatus::End ? std::string("TOO FEW ITEMS ON THE LINE") : r.message);
    USTOP(" ");
}

constexpr const char* SETTINGS_TABLE =
    "(1X,'-------------------------------------------------'/"
    "1X,'GMG -- PCG GEOMETRIC MULTI-GRID SOLUTION PACKAGE:'/"
    "1X,'-------------------------------------------------'/"
    "1X,'RCLOSE  = ',1P,E8.2,'; INNER CONVERGENCE CRITERION'/"
    "1X,'IITER   = ',I8,'; MAX INNER ITERATIONS            '/"
    "1X,'HCLOSE  = ',1P,E8.2,'; OUTER CONVERGENCE CRITERION'/"
    "1X,'MXIITER = ',I8,'; MAX OUTER ITERATIONS            '/"
    "1X,'DAMP    = ',1P,E8.2,'; DAMPING PARAMETER          '/"
    "1X,'IADAMP  = ',I8,'; ADAPTIVE DAMPING FLAG           '/"
    "1X,'IOUTGMG = ',I8,'; OUTPUT CONTROL FLAG             '/"
    "1X,'ISM     = ',I8,'; SMOOTHER FLAG                   '/"
    "1X,'ISC     = ',I8,'; COARSENING FLAG                 '/"
    "1X,'RELAX   = ',1P,E8.2,'; RELAXATION PARAMETER       '/"
    "1X,'-------------------------------------------------')";

constexpr const char* MEMORY_BLOCK =
    "(1X,'-------------------------------------------------'/"
    "1X,I4,' MEGABYTES OF MEMORY ALLOCATED BY GMG'/"
    "1X,'-------------------------------------------------'/)";

constexpr const char* ITERATION_BLOCK =
    "(1X,'-------------------------------------','--------------------'/"
    "1X,'PCG ITERATIONS                    : ',I4/"
    "1X,'DAMPING                           : ',0P,F5.3/"
    "1X,'L2-NORM OF RESIDUAL               : ',1P,E10.4/"
    "1X,'MAX HEAD CHANGE                   : ',1P,E10.4/"
    "1X,'MAX HEAD CHANGE AT (COL,ROW,LAY)  : (',I6,',',I6,',',I6,')'/"
    "1X,'-------------------------------------','--------------------'/)";

constexpr const char* STEP_BLOCK =
    "(1X,'-------------------------------'/"
    "1X,'TIME STEP            : ',I6/"
    "1X,'STRESS PERIOD        : ',I6/"
    "1X,'GMG CALLS            : ',I6/"
    "1X,'PCG ITERATIONS       : ',I6/"
    "1X,'-------------------------------'/"
    "1X,'TOTAL PCG ITERATIONS : ',I6/"
    "1X,'-------------------------------'/)";

// Cooley's adaptive damping from the largest change of this and of the
// previous outer iteration.
double adapted_damping(double largest, double previous, double damping, float DAMP) {
    double next = 1.0;
    // With no previous change there is no ratio to adapt to; the full
    // change is taken.
    if (previous != 0.0) {
        // The signs matter: a negative ratio means that the change has turned round and the
        // iteration overshoots.
        const double s = largest / previous;
        const double z = s / damping;
        // For z of 0 or more the result is 1, so damping sets in when the sign flips. With damping
        // 1 and a previous change of 4, a change of -2 gives 2.5 / 3.5 = 0.71 and one of -8 gives
        // 0.5 / 2 = 0.25. Both forms meet at 0.5 for z = -1.
        next = z < -1.0 ? 0.5 / std::fabs(z) : (3.0 + z) / (3.0 + std::fabs(z));
    }
    // DAMP is the floor, so the result lies between DAMP and 1.
    if (next < static_cast<double>(DAMP)) next = static_cast<double>(DAMP);
    return next;
}

// A head change or residual that is not a finite number: the message goes
// to the listing file and the error file and IFAIL is set, so that the driver
// ends the run through the error stop, which keeps the error file and points
// the user to it; or, when the flow solution ends as one that does not
// converge, to the listing file alone, saying that the step is solved again.
void report_not_finite(GlobalState& sim, const mg::GmgLibrary& lib) {
    int col = 0, row = 0, lay = 0;
    // When the residual alone is at fault there is no cell to name, and the report leaves that
    // line out.
    const bool located = mg::head_change_not_finite(lib, col, row, lay);
    const bool solved_again = solver::not_finite_ends_unconverged(sim);
    auto report = [&](int unit) {
        sim.io.write(unit,
                     "(/1X,'GMG SOLVER: THE HEAD CHANGE OR THE RESIDUAL IS NOT A FINITE NUMBER',"
                     "/1X,'IN OUTER ITERATION',I5,' OF TIME STEP',I5,' IN STRESS PERIOD',I5)",
                     sim.ITERNUM, sim.STEPNUM, sim.PERNUM);
        if (located)
            sim.io.write(unit, "(1X,'FIRST CELL WITH A NON-FINITE HEAD CHANGE (COL,ROW,LAY): (',I6,',',I6,',',I6,')')",
                         col, row, lay);
        if (solved_again) {
            solver::write_solved_again(sim);
            return;
        }
        sim.io.write(unit,
                     "(1X,'CHECK THE CONDUCTANCES, STORAGE TERMS AND STRESSES OF THE MODEL.',"
                     "'  -- STOP EXECUTION (GMG1AP)')");
    };
    report(sim.IULIST > 0 && sim.io.is_open(sim.IULIST) ? sim.IULIST : CONSOLE);
    if (solved_again) return;
    if (sim.io.is_open(sim.run.IUERRF)) report(sim.run.IUERRF);
    sim.IFAIL = 1;
}

}  // namespace

void RESPRINT(Units& io, int unit, int iteration, double norm, double factor) {
    if (!std::isfinite(norm) || !std::isfinite(factor)) return;
    io.write(unit, "(1X,'ITER:',I4,2X,'RES: ',1P,E10.4,2X,'CFAC: ',0P,F5.3)", iteration, norm, factor);
}

void GMG1ALG(GlobalState& sim, Gmg1& g) {
    const int IN = sim.unit_of(slot::GMG);
    read_items(sim, IN, 1, "RCLOSE, IITER, HCLOSE, MXITER", sim.RCLOSE, g.IITER, sim.HCLOSE, sim.MXITER);
    read_items(sim, IN, 2, "DAMP, IADAMP, IOUTGMG", g.DAMP, g.IADAMP, g.IOUTGMG);
    read_items(sim, IN, 3, "ISM, ISC", g.ISM, g.ISC);
    // RELAX stands on a fourth line that is read for ISC 4 alone; other runs pass 0 to the
    // library.
    g.RELAX = 0.0;
    if (g.ISC == 4) read_items(sim, IN, 4, "RELAX", g.RELAX);
    // Zero, negative values and values above 1 fall back to undamped changes, so adapted_damping
    // can use DAMP as a lower limit that is not above 1.
    if (g.DAMP <= 0.0f || g.DAMP > 1.0f) g.DAMP = 1.0f;
    // IOUTGMG above 2 moves the reports to standard output; GMG1AP makes the same choice with
    // IULIST in place of IUGLOB.
    const int out = g.IOUTGMG > 2 ? standard_output(sim.io) : sim.IUGLOB;

    int megabytes = 0, error = 0;
    mg::GMGALLOC(g.library, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, 0, g.ISM, g.ISC, g.RELAX, megabytes, error);
    if (error != 0) {
        g.library.reset();
        stop_with_message(sim.io, sim.IULIST, "ALLOCATION ERROR IN SUBROUTINE GMG1ALG");
    }

    Units& io = sim.io;
    io.write(out, SETTINGS_TABLE, sim.RCLOSE, g.IITER, sim.HCLOSE, sim.MXITER, g.DAMP, g.IADAMP, g.IOUTGMG, g.ISM,
             g.ISC, g.RELAX);
    if (g.IADAMP != 0) io.write(out, "(1X,A)", "COOLEY'S ADAPTIVE DAMPING METHOD IMPLEMENTED");
    if (g.ISM == 0) io.write(out, "(1X,A)", "ILU SMOOTHING IMPLEMENTED");
    if (g.ISM == 1) io.write(out, "(1X,A)", "SGS SMOOTHING IMPLEMENTED");
    static constexpr const char* coarsening[] = {"FULL COARSENING", "COARSENING ALONG COLUMNS AND ROWS ONLY",
                                                 "COARSENING ALONG ROWS AND LAYERS ONLY",
                                                 "COARSENING ALONG COLUMNS AND LAYERS ONLY", "NO COARSENING"};
    // ISC indexes the table, so a value outside 0..4 prints no line.
    if (g.ISC >= 0 && g.ISC <= 4) io.write(out, "(1X,A)", coarsening[g.ISC]);
    io.write(out, MEMORY_BLOCK, megabytes);

    // Working value, which GMG1AP changes while DAMP stays as read.
    g.damping = g.DAMP;
    g.previous_largest_change = 0.0;
    g.step_iterations = 0;
    g.total_iterations = 0;
}

void GMG1AP(GlobalState& sim, Gmg1& g, double* heads, float head_criterion, float residual_criterion,
            SolvePass /*pass*/) {
    if (!g.library) USTOP("GMG1AP CALLED BEFORE THE GMG SOLVER WAS ALLOCATED");
    mg::GmgLibrary& lib = *g.library;
    sim.CONVFLG = 0;
    const int out = g.IOUTGMG > 2 ? standard_output(sim.io) : sim.IULIST;
    // Each time step starts from the input value, not from the factor the last step ended with.
    if (sim.ITERNUM == 1) g.damping = g.DAMP;

    double R0 = 0.0;
    int error = 0;
    solver::EmptySoilEquations empty(sim);
    std::vector<std::int64_t> empty_soil;
    mg::GMGASSEMBLE(lib, R0, sim.CR(), sim.CC(), sim.CV(), sim.HEADCOEF(), heads, sim.RIGHTSIDE(), sim.HEADINACT,
                    sim.IBOUND(), error, empty.soil_types(), &empty_soil);
    if (error != 0) USTOP("GMG ASSEMBLY ERROR IN SUBROUTINE GMG1AP");

    const double rclose = static_cast<double>(residual_criterion);
    const double hclose = static_cast<double>(head_criterion);
    // A damped iteration keeps part of the old error anyway, so the inner solve need not be exact.
    // With damping 0.5, a residual criterion of 1 and R0 11 the tolerance is 6; with damping 1 it
    // is the criterion itself.
    const double tolerance = g.damping * rclose + (1.0 - g.damping) * R0;
    int iterations = 0;
    double final_norm = 0.0;
    mg::GMGSOLVE(lib, iterations, final_norm, tolerance, g.IITER, g.IOUTGMG, out, &sim.io);
    g.step_iterations += iterations;

    double largest = 0.0;
    int col = 1, row = 1, lay = 1;
    mg::GMGMAXDH(lib, largest, col, row, lay);
    int bad_col = 0, bad_row = 0, bad_lay = 0;
    if (!std::isfinite(R0) || !std::isfinite(final_norm) ||
        mg::head_change_not_finite(lib, bad_col, bad_row, bad_lay)) {
        // The heads keep the values they had before this call.
        report_not_finite(sim, lib);
        return;
    }

    // With a single outer iteration the residual decides alone, because no later iteration could
    // bring the head change below the head criterion.
    if (sim.MXITER == 1 && final_norm <= rclose) {
        g.damping = 1.0;
        sim.CONVFLG = 1;
    } else if (final_norm > rclose || std::fabs(largest) > hclose) {
        // The first outer iteration has no earlier change in the same step to compare with, so it
        // keeps DAMP.
        if (g.IADAMP != 0 && sim.ITERNUM > 1)
            g.damping = adapted_damping(largest, g.previous_largest_change, g.damping, g.DAMP);
    } else {
        // Damping is lifted on convergence, so the last change is added in full.
        g.damping = 1.0;
        sim.CONVFLG = 1;
    }
    for (const std::int64_t n : empty_soil) empty.left_out(n);
    empty.report("GMG1AP");

    // Must come after the choice above: the change is scaled with the new damping, or with 1 once
    // convergence was found.
    mg::GMGUPDATE(lib, heads, g.damping);
    // Stored after adapted_damping has used the old value, and with its sign, which the next ratio
    // needs.
    g.previous_largest_change = largest;

    if (g.IOUTGMG != 0) {
        // The damping shown is the one just applied; the largest change is the value before
        // damping.
        sim.io.write(out, ITERATION_BLOCK, iterations, g.damping, final_norm, std::fabs(largest), col, row, lay);
        if (sim.CONVFLG == 1) {
            // The total takes in the step's count before both are printed, and the count is
            // cleared afterwards so that the next step starts from 0.
            g.total_iterations += g.step_iterations;
            sim.io.write(out, STEP_BLOCK, sim.STEPNUM, sim.PERNUM, sim.ITERNUM, g.step_iterations, g.total_iterations);
            g.step_iterations = 0;
        }
    }
}

void GMGFREE(Gmg1& g) { mg::GMGFREE(g.library); }

}  // namespace vld
