// The driver's own state of one simulation, and the process settings and
// counts that the driver reads to decide its loops.
//
// The observation, sensitivity and estimation processes and adaptive time
// stepping set the process fields below from their input (their define,
// allocate and read routines); the driver never invents them. The defaults
// are the values their define routines start from, so a simulation without
// those processes runs one plain forward pass. The struct lies in the
// context, below the packages, because the processes that set these fields
// and the packages that read them may not include the driver.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed_str.hpp"
#include "platform/work_array.hpp"

namespace vld {

struct DriverState {
    // --- estimation passes -----------------------------------------------------
    int PESITER = 0;       // current estimation iteration (1 .. trip count)
    int IPASS = 0;         // passes made so far; raised at the top of every pass
    int PESCONV = 0;       // 0 not converged, 1 converged by TOL, 2 by SOSC
    int ITERFINAL = 0;     // iteration whose pass is the final one; 0 until converged
    int PASSCONV = 1;      // 1 while every solve of the pass has converged
    int SINGFLG = 0;       // the estimation update could not be formed
    int BEMORE = 0;        // a further parameter set was read for another pass (IBEFLG 2)
    int IUBE[2] = {0, 0};  // units of the two linearity-measure files, open from their first use

    // --- estimation settings ---------------------------------------------------------
    int IBEFLG = 0;              // linearity-measure post-processor input; 2: one pass per parameter set
    int IYCFLG = -1;             // >= 0: confidence-interval post-processor input; > 0: no update
    int LASTX = 0;               // > 0: sensitivities also in the final pass
    int IOSTAR = 0;              // 1: nothing to the screen from the estimation
    int IPRINT = 0;              // 1: observation statistics printed in every estimation iteration
    int n_prior_equations = 0;   // prior-information equations
    int n_correlated_prior = 0;  // parameters with correlated prior information
    int MPR = 1;                 // dimension of the prior-information equations (count, at least 1)
    int IPR = 1;                 // dimension of the correlated-prior parameters (count, at least 1)
    float SOSC = 0.0f;           // sum-of-squares closure criterion (a fraction; not above 0: no test)
    float SOSR = 0.0f;           // criterion for adding the R matrix; made negative once it is met
    // Per estimation iteration (element 0 is iteration 1), the parameter
    // number the update recorded when it made that iteration's update; 0 (or
    // no element) for an iteration not made.
    std::vector<std::int32_t> ITERPNUM;

    // --- observations ------------------------------------------------------------------
    int ND = 0;   // observations of all types
    int NH = 0;   // head observations
    int NQ = 0;   // flow-observation groups
    int NDD = 1;  // dimension of OBSNAM (ND, at least 1)
    struct FlowObservationCounts {
        int constant_head = 0, drain = 0, drain_return = 0, river = 0, general_head = 0, stream = 0, advective = 0;
    } obs_count;
    FixedStr<200> OUTBASE;  // base name of the observation output files; "NONE" for none

    // --- sensitivities ---------------------------------------------------------------
    int NPE = 1;                               // parameter positions whose sensitivities are solved
    int NPLIST = 1;                            // parameters listed in the sensitivity input
    int IUHEAD = 0;                            // first scratch unit of the stored sensitivities; < 1: kept in XHS
    int MXSEN = 0;                             // positions whose sensitivity arrays are kept
    int ISENPOS = 0;                           // position being solved
    int SENPIDX = 0;                           // its index in the parameter tables
    FixedStr<4> SENPTYP;                       // its parameter type
    float HCLOSESEN = 0.0f, RCLOSESEN = 0.0f;  // its closure criteria
    // Locations of shared process segments that the driver itself hands on.
    std::int32_t HSENS = 1;          // Z: sensitivity heads, NUMCELL values
    std::int32_t OBSSENS = 1;        // X: observation sensitivities, NPE x ND
    std::int32_t LN = 1;             // IX: log-transformation flag of each listed parameter (> 0: logarithm)
    std::int32_t OBSSENS_MERGE = 1;  // X: the per-observation array merged with them after a pass

    // --- adaptive time stepping ------------------------------------------------------
    int ATSENDPER = 0;  // 1: the period's time is used up

    // --- time steps --------------------------------------------------------------------
    // The time steps of the current period begun so far (a redo begins none):
    // 1 during the period's first step, whatever STEPNUM says (under adaptive
    // time stepping several steps carry number 1).
    int period_steps_begun = 0;
    // The largest percent discrepancy of the rates in a time step's
    // volumetric budget so far in the run, and the step, period and pass it
    // was in (step 0 while there is none).
    struct LargestDiscrepancy {
        float percent = 0.0f;
        int step = 0, period = 0, pass = 0;
    } largest_discrepancy;

    // --- transport link --------------------------------------------------------------
    int ALLSTEADY = 0;   // 1: no stress period is transient
    int IULINK = 0;      // unit of the link file; 0 when there is none
    int LINKHDRFLG = 0;  // header form: 0 STANDARD, 1 EXTENDED

    // --- allocated lengths of the work arrays ------------------------------------------
    std::int64_t LENGX = 0, LENGZ = 0, LENIG = 0;
    std::int64_t LENX = 1, LENZ = 1, LENIX = 1, LENXHS = 1;
    std::int64_t LENRX = 1, LENIR = 1;

    // --- name tables ---------------------------------------------------------------
    WorkArray<FixedStr<10>> NIPRNAM{"NIPRNAM"};  // IPR names of correlated-prior parameters
    WorkArray<FixedStr<10>> EQNAM{"EQNAM"};      // MPR names of prior-information equations
    WorkArray<FixedStr<12>> NAMES{"NAMES"};      // ND + IPR + MPR names
    WorkArray<FixedStr<12>> OBSNAM{"OBSNAM"};    // NDD observation names
};

}  // namespace vld
