// Parameter-estimation process: preparing later passes (rewinding the name
// file's files), the parameter table and parameter-value sets, the reports
// of a flow solution that failed during a pass, and the end-of-run reports.
#include <algorithm>
#include <cmath>
#include <string>

#include "context/simulation.hpp"
#include "estimation/pes1bas6.hpp"
#include "estimation/pes1bas6_arrays.hpp"
#include "estimation/pes1bas6_prior.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "observations/obs1bas6_summary.hpp"
#include "platform/stop.hpp"

namespace vld {

// Lists every parameter of the SEN file, not only the estimated ones; the asterisk tells them
// apart. PES1BAS6RW calls this for each new pass, through iteration_header or directly after
// rewinding the LIST file.
void SPES1BAS6ID(Simulation& sim, int out_unit) {
    Units& io = sim.io;
    const ParameterTables& par = sim.par;
    const std::span<const std::int32_t> ISENS = sensitivity_flags(sim);
    io.write(out_unit,
             "(/,' CURRENT VALUES OF PARAMETERS LISTED IN THE SEN FILE:',/,/,"
             "' PARAMETER   PARAMETER   PARAMETER    FOOT-',/,'    NAME        TYPE       VALUE      NOTE',/,"
             "' ----------  ---------  ------------  -----')");
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    for (int j = 1; j <= NPLIST; ++j) {
        // The parameter tables start at element 1 but ISENS at element 0, hence the shift. A
        // parameter beyond the end of ISENS counts as not estimated.
        const bool estimated =
            static_cast<std::size_t>(j) <= ISENS.size() && ISENS[static_cast<std::size_t>(j - 1)] > 0;
        io.write(out_unit, "(1X,A10,5X,A4,4X,1P,G12.5,4X,A)", par.PARNAM[j], par.PARTYP[j], par.PARVALUE[j],
                 estimated ? "*" : " ");
    }
    io.write(out_unit,
             "(' ------------------------------------------',/,' * INDICATES VALUE ADJUSTABLE BY PARAMETER-',/,"
             "'   ESTIMATION PROCESS',/)");
}

// Does two separate jobs for parameter set k: it writes the set to unit IUPARV when that unit is
// in use, and it stores the values as row k of PARHIST for the final report.
void SPES1BAS6WB(Simulation& sim, int k) {
    Units& io = sim.io;
    const ParameterTables& par = sim.par;
    const SensitivityArrays s = sensitivity_arrays(sim);
    const PesArrays a = pes_arrays(sim);
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    const int IUPVAL = sim.obs.IUPARV;
    if (IUPVAL > 0)
        for (int j = 1; j <= NPLIST; ++j)
            io.write(IUPVAL, "(A10,2(2X,I3),4(2X,G13.6))", par.PARNAM[j], s.ISENS[j - 1], s.LN[j - 1], par.PARVALUE[j],
                     s.BLOWER[j - 1], s.BUPPER[j - 1], s.BSCAL[j - 1]);
    // A set number outside the history table has been written to the unit above but is not stored,
    // since its row would fall among another parameter's values or outside the array.
    if (k < 1 || k > sim.PESMAXIT + 1) return;
    // The 64-bit type makes the index product below 64-bit as well.
    const std::int64_t rows = sim.PESMAXIT + 1;
    // This is the layout that SPES1GAU1PR reads back: passes run fastest. With PESMAXIT = 4 there
    // are 5 rows, so set 2 of parameter 3 goes to element 2 * 5 + 1 = 11. Changing it here means
    // changing it there.
    for (int j = 1; j <= NPLIST; ++j) a.PARHIST[(j - 1) * rows + (k - 1)] = par.PARVALUE[j];
}

// The two blocks are independent. The first acts when ISTEPALL and IPASS are both 1 and stores
// under PESITER; the second acts once ITERFINAL is set and stores under IPASS, so that the pass
// with the final values has its own row too.
void PES1BAS6WB(Simulation& sim) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const ParameterTables& par = sim.par;
    if (sim.bas.ISTEPALL == 1 && d.IPASS == 1) {
        if (sim.obs.IUPARV > 0) io.write(sim.obs.IUPARV, "(' PARAMETER-VALUE SET ',I4,':')", d.PESITER);
        SPES1BAS6WB(sim, d.PESITER);
        // The console shows the estimated parameters only, in estimation order, and only the
        // master process writes them, so a parallel run does not repeat the list.
        if (d.IOSTAR != 1 && sim.run.is_master()) {
            std::vector<FixedStr<10>> names;
            std::vector<float> values;
            // SENORDER is used here with element 0 unused, unlike the ParameterNames view in the
            // history report, where entry 1 is element 0.
            for (int i = 1; i <= d.NPE; ++i) {
                names.push_back(par.PARNAM[par.SENORDER[i]]);
                values.push_back(par.PARVALUE[par.SENORDER[i]]);
            }
            io.write(CONSOLE, "(/,' STARTING VALUES OF REGRESSION PARAMETERS :',/)");
            io.write(CONSOLE, "(6(3X,A10))", std::span<const FixedStr<10>>(names));
            io.write(CONSOLE, "(/,1P,6(2X,G11.4))", std::span<const float>(values));
        }
    }
    // The range check keeps the row inside the PESMAXIT + 1 rows of PARHIST; values of a pass
    // beyond it are not recorded.
    if (d.ITERFINAL > 0 && d.IPASS >= 1 && d.IPASS <= sim.PESMAXIT + 1) {
        const PesArrays a = pes_arrays(sim);
        const std::int64_t rows = sim.PESMAXIT + 1;
        const int NPLIST = std::min(d.NPLIST, MXPAR);
        for (int j = 1; j <= NPLIST; ++j) a.PARHIST[(j - 1) * rows + (d.IPASS - 1)] = par.PARVALUE[j];
    }
}

// --- later passes -------------------------------------------------------------------------

namespace {

// Written at the current position of IULIST without a rewind, so it separates the passes in a file
// that keeps the output of all of them.
void iteration_header(Simulation& sim) {
    Units& io = sim.io;
    io.write(sim.IULIST, "(//,16X,43('-'),/,16X,'ITERATION ',I4,' OF PARAMETER-ESTIMATION LOOP',/,16X,43('-'))",
             sim.drv.IPASS);
    SPES1BAS6ID(sim, sim.IULIST);
}

}  // namespace

// Reads the name file again from the top and decides line by line whether that file must start
// from its beginning for the next pass. The file type makes the choice: package types follow
// TYPEREW, BAS6 and DATA files are rewound, and the output files depend on whether LIST and GLOBAL
// share a unit.
void PES1BAS6RW(Simulation& sim) {
    Units& io = sim.io;
    Run& run = sim.run;
    const DriverState& d = sim.drv;
    const int IULIST = sim.IULIST, IUGLOB = sim.IUGLOB;
    const auto& TYPENAME = type_names();

    const std::string name(run.NAMEFILE.trimmed());
    // The driver looked at the stop signals before this pass; the name file
    // read again here is no phase of its own to name.
    const SignalsAtReadsOff name_file_read_again(io);
    if (!io.open(run.IUNAMF, name, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok) {
        io.write(IUGLOB,
                 "(/,1X,'ERROR: THE NAME FILE ',A,' CANNOT BE OPENED AGAIN FOR THE NEXT PASS',/,"
                 "' -- STOP EXECUTION (PES1BAS6RW)')",
                 name);
        // Without the name file it is unknown which units to rewind, so the run stops here.
        USTOP(" ");
    }
    for (;;) {
        FixedStr<200> line;
        const fmt::ReadResult r = io.read_line(run.IUNAMF, line);
        if (!r.ok()) break;
        if (line.trimmed().empty() || line[0] == '#') continue;
        int colnext = 1, ityp1 = 0, ityp2 = 0, wordfirst = 0, wordlast = 0, iu = 0, n = 0;
        float rv = 0.0f;
        // The three calls must stay in this order, because each goes on from the column where the
        // last one stopped. For "BAS6 5 model.bas" they give the type, the unit 5 and the file
        // name. The columns of the type have their own variables since the later calls overwrite
        // wordfirst and wordlast.
        URWORD(io, line, colnext, ityp1, ityp2, 1, n, rv, IUGLOB, run.IUNAMF);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, iu, rv, IUGLOB, run.IUNAMF);
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, rv, IUGLOB, run.IUNAMF);
        const std::string type(word_at(line, ityp1, ityp2));
        const std::string file(word_at(line, wordfirst, wordlast));

        bool rewind = false;
        int type_slot = 0;
        // The length test comes before the comparison because FixedStr<4> cuts longer text:
        // "DATA(BINARY)" would shrink to "DATA" and could be taken for a four-letter type.
        for (int s = 1; s <= NIUNIT && type_slot == 0; ++s)
            if (type.size() <= 4 && TYPENAME[s] == FixedStr<4>(type)) type_slot = s;
        if (type_slot > 0) {
            rewind = sim.TYPEREW[type_slot] != 0;
        } else if (type == "BAS6" || type == "DATA" || type == "DATA(BINARY)") {
            rewind = true;
        } else if (type == "LIST") {
            // When the LIST file is also the global file it holds the reports of every pass, so a
            // header is added at its end. A separate LIST file is rewound and then holds the
            // latest pass only.
            if (iu == IUGLOB)
                iteration_header(sim);
            else
                rewind = true;
        } else if (type == "GLOBAL") {
            // A separate global file is never rewound: it keeps the input
            // echo of the first pass, the only echo of the files read once,
            // and the reports of every pass.
            if (iu == IULIST) iteration_header(sim);
        }
        // The name file may list units that are no longer open; those are passed over without a
        // message.
        if (!rewind || !io.is_open(iu)) continue;
        io.rewind(iu);
        // A rewound LIST file has lost its old heading, so the banner, the note on which pass it
        // belongs to and the parameter table are written again before any new output.
        if (type == "LIST") {
            write_banner(io, iu, run.VERSION);
            io.write(iu, "(/,' This model run produced both GLOBAL and LIST files.  This is the LIST file.',/)");
            if (d.ITERFINAL == 0) {
                io.write(iu, "(/,' THIS FILE CONTAINS OUTPUT UNIQUE TO PARAMETER-ESTIMATION ITERATION ',I5)",
                         d.PESITER);
            } else {
                io.write(iu,
                         "(/,' THIS FILE CONTAINS OUTPUT UNIQUE TO FINAL PARAMETER VALUES',/,"
                         "'   --REGRESSION HAS CONVERGED')");
                if (d.LASTX == 0)
                    io.write(iu, "(' SENSITIVITIES ARE CALCULATED USING PREVIOUS SET OF PARAMETER VALUES')");
            }
            SPES1BAS6ID(sim, iu);
        }
        io.write(IULIST, "(/,' REWOUND ',A,/,' FILE TYPE:',A,'   UNIT ',I4)", file, type, iu);
    }
    // Closed so that the next call can open the same unit and read from the first line again.
    if (io.is_open(run.IUNAMF)) io.close(run.IUNAMF);
}

// --- a failed flow solution ------------------------------------------------------------------

void PES1BAS6NC(Simulation& sim) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const int out_unit = sim.IUGLOB;
    // Only the wording differs: with IBEFLG at 2 the pass number counts Beale's parameter sets.
    // The rate sums that follow are the same for both.
    if (d.IBEFLG == 2)
        io.write(out_unit, "(/,' *** WARNING: FOR BEALE''S PARAMETER SET NUMBER ',I4,', SOLUTION DID NOT CONVERGE')",
                 d.IPASS);
    else
        io.write(out_unit, "(/,' *** WARNING: FOR PARAMETER SET NUMBER ',I4,', SOLUTION DID NOT CONVERGE')", d.IPASS);
    io.write(out_unit, "(' IN SOLVING FOR HEADS IN TIME STEP ',I4,' OF STRESS PERIOD ',I4)", sim.STEPNUM, sim.PERNUM);

    const int NC = sim.NUMCOL, NR = sim.NUMROW, NL = sim.NUMLAY;
    const float* CR = sim.CR();
    const float* CC = sim.CC();
    const float* CV = sim.CV();
    const float* HEADCOEF = sim.HEADCOEF();
    const float* RIGHTSIDE = sim.RIGHTSIDE();
    const double* H = sim.HNEW();
    const std::int32_t* IBOUND = sim.IBOUND();
    // Turns 1-based column, row and layer into an element number, with columns running fastest.
    // For 10 columns and 5 rows, column 3, row 2, layer 2 is 50 + 10 + 2 = 62.
    const auto at = [NC, NR](int j, int i, int k) {
        return static_cast<std::int64_t>(k - 1) * NC * NR + static_cast<std::int64_t>(i - 1) * NC + (j - 1);
    };
    double P = 0.0, N = 0.0;
    // Both sums grow as positive amounts: a rate of -3 adds 3 to N. The net imbalance is therefore
    // P - N.
    const auto add = [&P, &N](double Q) {
        if (Q > 0.0)
            P += Q;
        else
            N -= Q;
    };
    for (int k = 1; k <= NL; ++k)
        for (int i = 1; i <= NR; ++i)
            for (int j = 1; j <= NC; ++j) {
                const std::int64_t c = at(j, i, k);
                // Only cells with a computed head are balanced. As neighbours, however, cells with
                // a negative IBOUND still count, since the tests below ask for nonzero; a
                // fixed-head cell thus supplies or takes water without being balanced itself.
                if (IBOUND[c] <= 0) continue;
                const double h = H[c];
                // A conductance is stored with the lower-numbered cell of the pair, so the face
                // toward column j - 1 takes the neighbour's CR and the face toward j + 1 the
                // cell's own. CC and CV follow the same rule for rows and layers. Flow into the
                // cell is positive.
                if (j > 1 && IBOUND[at(j - 1, i, k)] != 0) add(CR[at(j - 1, i, k)] * (H[at(j - 1, i, k)] - h));
                if (j < NC && IBOUND[at(j + 1, i, k)] != 0) add(CR[c] * (H[at(j + 1, i, k)] - h));
                if (i > 1 && IBOUND[at(j, i - 1, k)] != 0) add(CC[at(j, i - 1, k)] * (H[at(j, i - 1, k)] - h));
                if (i < NR && IBOUND[at(j, i + 1, k)] != 0) add(CC[c] * (H[at(j, i + 1, k)] - h));
                if (k > 1 && IBOUND[at(j, i, k - 1)] != 0) add(CV[at(j, i, k - 1)] * (H[at(j, i, k - 1)] - h));
                if (k < NL && IBOUND[at(j, i, k + 1)] != 0) add(CV[c] * (H[at(j, i, k + 1)] - h));
                // The flow equation of a cell sets the inflow from its neighbours plus HEADCOEF *
                // h equal to RIGHTSIDE. Adding the last two terms with these signs makes the
                // cell's rates sum to 0 when its head solves the equation.
                add(-static_cast<double>(RIGHTSIDE[c]));
                add(static_cast<double>(HEADCOEF[c]) * h);
            }
    io.write(out_unit, "(' SUM OF POSITIVE RATES=',1P,E12.5,'    SUM OF NEGATIVE RATES=',1P,E12.5)", P, N);
    // The flow between two computed cells enters once as a gain and once as an equal loss, so it
    // cancels in D but raises A. With P = 105 and N = 95, D is 10, A is 100 and the discrepancy is
    // 10 percent.
    const float D = static_cast<float>(P - N);
    const float A = static_cast<float>((P + N) / 2.0);
    // With no flow at all there is nothing to divide by, and the percentage line is left out.
    if (A != 0.0f) io.write(out_unit, "(15X,'PERCENT DISCREPANCY=',F8.2)", 100.0f * D / A);
}

void PES1BAS6ER(Simulation& sim) {
    Units& io = sim.io;
    const ParameterTables& par = sim.par;
    const int NPLIST = std::min(sim.drv.NPLIST, MXPAR);
    io.write(sim.IULIST, "(/,' ERROR RESULTS FROM BEALE''S PARAMETER SET NUMBER ',I3,', WITH VALUES:')", sim.drv.IPASS);
    for (int j = 1; j <= NPLIST; j += 2) {
        if (j + 1 <= NPLIST)
            io.write(sim.IULIST, "(3X,A,' = ',G12.5,24X,3X,A,' = ',G12.5)", par.PARNAM[j], par.PARVALUE[j],
                     par.PARNAM[j + 1], par.PARVALUE[j + 1]);
        else
            io.write(sim.IULIST, "(3X,A,' = ',G12.5)", par.PARNAM[j], par.PARVALUE[j]);
    }
    io.write(sim.IULIST,
             "(/,' THIS SET OF PARAMETER VALUES PRODUCES A PROBLEM THAT THE SELECTED SOLVER',/,"
             "' PACKAGE CANNOT SOLVE. IF HYDRAULIC-CONDUCTIVITY OR CONDUCTANCE PARAMETERS ARE',/,"
             "' NEGATIVE, LOG-TRANSFORM THESE PARAMETERS, RERUN THE REGRESSION, AND CALCULATE',/,"
             "' BEALE''S MEASURE AGAIN. OTHERWISE, CONSIDER USING A DIFFERENT SOLVER. IF THAT',/,"
             "' IS NOT SUCCESSFUL, IT WILL NOT BE POSSIBLE TO OBTAIN A VALUE FOR BEALE''S',/,"
             "' MEASURE AND THE MODEL NEEDS TO BE RATED AS VERY NONLINEAR.')");
}

// --- end of the run ---------------------------------------------------------------------------

void PES1BAS6PR(Simulation& sim) {
    // The span covers PESMAXIT + 1 entries, the full length of the table; NITSS is passed along
    // separately.
    const PesArrays a = pes_arrays(sim);
    write_sum_of_squares_block(sim.io, sim.obs.IUSS, sim.obs.NITSS, "SSWR-(PRIOR INFORMATION ONLY)",
                               std::span<const float>(a.SSWRPI, static_cast<std::size_t>(sim.PESMAXIT + 1)));
}

void PES1BAS6FO(Simulation& sim) {
    Units& io = sim.io;
    const DriverState& d = sim.drv;
    const int out_unit = sim.IUGLOB;
    // Solver failure and the outcome of the regression are reported independently, so this warning
    // can appear together with a message that the estimation converged.
    if (d.PASSCONV == 0)
        io.write(out_unit,
                 "(/,' **** IN LAST PARAMETER ITERATION, THE SOLVER DID NOT CONVERGE FOR HEADS AND(OR)',/,"
                 "'      SENSITIVITIES.  RESULTS MAY BE UNRELIABLE.',/,"
                 "'      SEARCH ABOVE FOR: \"SOLUTION DID NOT CONVERGE\"')");
    // Values of PESCONV other than 0, 1 and 2 print nothing here, whereas SPES1GAU1PR reports
    // every value but 0 and 1 as SOSC convergence. A new convergence code would need a branch in
    // both places.
    if (d.PESCONV == 0)
        io.write(out_unit, "(/,' PARAMETER ESTIMATION DID NOT CONVERGE IN THE ALLOTTED NUMBER OF ITERATIONS')");
    else if (d.PESCONV == 1)
        io.write(out_unit, "(/,' *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE TOL CRITERION ***')");
    else if (d.PESCONV == 2)
        io.write(out_unit, "(/,' *** PARAMETER ESTIMATION CONVERGED BY SATISFYING THE SOSC CRITERION ***')");
}

}  // namespace vld
