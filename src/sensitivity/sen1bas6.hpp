// Sensitivity process (name-file type SEN): the derivatives of every head
// with respect to named parameters, by the sensitivity-equation method.
//
// After the flow solution of each time step, every parameter whose
// sensitivities are wanted gets a solve of the step's matrix with a
// right-hand side built from the derivatives of the packages' flow terms
// with respect to the parameter value; the solution is dh/dB at every cell.
// Storage couples the steps, so each parameter's array is kept from one step
// to the next, in the work array XHS or in one scratch file per parameter.
//
// The process keeps its settings and the locations of its segments here (the
// counts the driver itself reads, NPE, NPLIST, IUHEAD, MXSEN, the position
// being solved and the locations of HSENS and LN, are in the driver's state),
// so that the observation, layer-property, unit-flow and estimation processes
// read them where this process left them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vld {

struct Simulation;

struct Sen1Bas6 {
    // Line 2 of the SEN file.
    int IPRINTS = 0;  // 0: output control decides when arrays are written; 1: every time step
    int ISENSU = 0;   // unit the arrays are saved on; < 1 none
    int IPRNSEN = 0;  // unit the arrays are printed on; < 1 none
    int IFMTSEN = 0;  // print code (negative: strips)
    // Time steps of the whole simulation (sum of NTSTEP): the second
    // dimension of SENDISCR.
    int NTOTSTEPS = 0;
    // Factor on both closure criteria of the sensitivity solves; 1.0 unless
    // the estimation process changes it.
    float CRITFAC = 1.0f;
    // Logarithmic determinant of the correlated prior weights, preset here
    // for the estimation process.
    float PRICORLNDET = 0.0f;

    // Locations of the segments (HSENS and LN are the driver's: sim.drv.HSENS,
    // sim.drv.LN, the latter IX, NPLIST: > 0 log-transformed).
    struct Locations {
        std::int32_t HSENSOLD = 1;    // X, NUMCELL: the parameter's array at the end of the previous step
        std::int32_t PARSTART = 1;    // X, NPLIST: starting values (natural log when LN > 0)
        std::int32_t ISENS = 1;       // IX, NPLIST: > 0 sensitivities wanted
        std::int32_t BUPPER = 1;      // X, NPLIST: upper reasonable limits
        std::int32_t BLOWER = 1;      // X, NPLIST: lower reasonable limits
        std::int32_t BSCAL = 1;       // X, NPLIST: alternate scaling factors
        std::int32_t HCLOSEPAR = 1;   // X, NPLIST: head closure criteria
        std::int32_t RCLOSEPAR = 1;   // X, NPLIST: residual closure criteria
        std::int32_t SENDISCR = 1;    // X, NTOTSTEPS x MXSEN: percent discrepancy (leading dimension NPE)
        std::int32_t SENDISCRWK = 1;  // X, NTOTSTEPS: work space of the merge of SENDISCR
    } loc;
};

// The process's arrays (valid after the process work arrays are allocated).
struct SensitivityArrays {
    double* HSENS;
    float* HSENSOLD;
    std::int32_t* LN;
    float* PARSTART;
    std::int32_t* ISENS;
    float* BUPPER;
    float* BLOWER;
    float* BSCAL;
    float* HCLOSEPAR;
    float* RCLOSEPAR;
    float* SENDISCR;
    float* SENDISCRWK;
};
SensitivityArrays sensitivity_arrays(Simulation& sim);

// ISENS of the NPLIST parameters listed in the SEN file, or nothing when the
// process is not active.
std::span<const std::int32_t> sensitivity_flags(const Simulation& sim);

// Whether a parameter type (4 characters) is a property of a flow package
// ("HK  ", "HANI", "VK  ", "VANI", "SS  ", "SY  ", "SYTP", "KDEP", "VKCB",
// "LVDA"): the types whose terms layer-property or hydrogeologic-unit flow
// forms, and whose value the rotated-anisotropy iteration perturbs.
bool flow_property_type(std::string_view parameter_type);

// --- input and parameter table ---------------------------------------------------

// Define phase: presets; SENFLG from the SEN unit; ISENALL from line 1.
void SEN1BAS6DF(Simulation& sim);
// Allocate phase: lines 1 and 2, the switches on the other processes, the
// segments in X, Z and IX, the scratch files.
void SEN1BAS6AL(Simulation& sim);
// Global read phase: the parameter lines into slots 1..NPLIST of the
// parameter table; collects every error of the file, then stops.
void SEN1BAS6RP(Simulation& sim);
// First pass, after every package has defined its parameters: undefined
// parameters, IPARSET, the save unit against the head save format.
void SEN1BAS6CP(Simulation& sim);

// --- the solve cycle ----------------------------------------------------------------

// Once per simulation after the solvers' input: the closure criteria of each
// parameter and the starting values.
void SEN1BAS6CM(Simulation& sim);
// The second half of SEN1BAS6CM: with observations, the simulation ends at
// the last time step an observation needs (NPER, NTSTEP and PERLEN of the
// last period lowered, with a notice); estimation without observations, or
// an observation after the last step, stops the run.
void shorten_to_last_observation(Simulation& sim);
// Start of every pass: the discrepancy table, HSENS, HSENSOLD and every
// stored array to zero.
void SEN1BAS6ZS(Simulation& sim);
// Start of a position: SENPIDX, SENPTYP, the criteria; HSENSOLD from storage
// and HSENS from it.
void SEN1BAS6CC(Simulation& sim);
// Every sensitivity iteration: RIGHTSIDE to zero.
void SEN1BAS6FM(Simulation& sim);
// After the position's solve: HSENS to storage for the next time step.
void SEN1BAS6TM(Simulation& sim);

// --- budget check and output ----------------------------------------------------------

// The budget of the sensitivity equations of the position's solve.
void SEN1BAS6CS(Simulation& sim);
// End of a pass: the largest discrepancy of the pass.
void SEN1BAS6PD(Simulation& sim);
// The one-percent scaled arrays of the position, printed and saved.
void SEN1BAS6OT(Simulation& sim);

}  // namespace vld
