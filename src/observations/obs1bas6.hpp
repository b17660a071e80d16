// Observation process: the OBS file, the observation list shared by every
// observation type, the per-pass resets and the end-of-pass statistics, and
// the head observations (HOB file): their input, simulated equivalents and
// sensitivities.
//
// Every observation has a number 1..ND; the types take consecutive blocks in
// the order heads, drain, river, general-head, stream, constant-head and
// drain-return flows, advective-transport coordinates. The arrays live in
// the work arrays X, Z and IX at the locations below; the names OBSNAM and
// NAMES are the driver's (sim.drv). The flow-observation types, the
// advective-transport observations, the sensitivity tables and parameter
// estimation read and extend this state.
//
// The residual output and the residual analysis are declared in
// observations/obs1bas6_output.hpp, the head-observation interpolation in
// observations/obs1bas6_hob.hpp.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fixed_str.hpp"

namespace vld {

namespace fmt {
struct ReadResult;
}
struct Simulation;

// The flow-observation types, in the order of the observation list.
enum class FlowObservationType { Drain, River, GeneralHead, Stream, ConstantHead, DrainReturn };

struct Obs1Bas6 {
    // --- OBS file ---------------------------------------------------------------
    FixedStr<200> OUTBASE;  // base name of the output files; "NONE" for none
    int ISCALOPT = 0;       // which observation-sensitivity tables are printed
    int ALLFLG = 0;         // -1: "ALLFILES", the extended set of output files
    int IUPARV = 0;         // unit of the parameter-value file "._b"; 0 when not open
    float CEV = 1.0f;       // common error variance of all observations

    // --- counts of the observation list ---------------------------------------------
    int ND = 0;                    // observations of all types
    int NH = 0;                    // head observations
    int NHTOT = 0;                 // head observations at the front of the list
    int NDMH = 0;                  // the others: ND - NHTOT
    int NQ = 0, NQC = 0, NQT = 0;  // flow-observation groups, cells, observations
    int NQTDR = 0, NQTRV = 0, NQTGB = 0, NQTST = 0, NQTCH = 0, NQTDT = 0;
    // Flow-observation groups and cells of each type, as its file declares them.
    int NQDR = 0, NQRV = 0, NQGB = 0, NQST = 0, NQCH = 0, NQDT = 0;
    int drain_cells_declared = 0, river_cells_declared = 0, general_head_cells_declared = 0, stream_cells_declared = 0,
        constant_head_cells_declared = 0, drain_return_cells_declared = 0;
    int NOBSADV = 0;  // advective-transport observation points
    int NDADV = 0;    // their entries in the list (NOBSADV x coordinates)
    int MOBS = 0;     // multilayer head observations
    int MAXM = 1;     // most layers of one multilayer head observation (0 read as 1)
    int NEXTOBS = 1;  // next free observation number while the types reserve
    int IFIRSTHD = 1, IFIRSTDR = 1, IFIRSTRV = 1, IFIRSTGB = 1, IFIRSTST = 1, IFIRSTCH = 1, IFIRSTDT = 1, IFIRSTAD = 1;
    int NQTREAD = 0, NQCREAD = 0;  // flow observations and cells read so far
    int NEXTGRP = 1;               // next flow-observation group number
    int NEXTFWT = 1;               // next row of FLOWWT for a type's covariance block
    int IFULLCOV = 0;              // 1: FLOWWT is a full matrix
    int IFULLDR = 0, IFULLRV = 0, IFULLGB = 0, IFULLST = 0, IFULLCH = 0, IFULLDT = 0;
    int IPRNCOV = -1;            // print code of the last covariance matrix
    int LASTOBSSTEP = 0;         // last time step whose heads some observation needs
    int NDDIM = 1, NDMHDIM = 1;  // ND and NDMH, at least 1
    int NQDIM = 1, NQCDIM = 1, NQTDIM = 1, NHDIM = 1, MOBSDIM = 1;
    int NRESWK = 1;  // length of RESWK
    // Logarithm of the determinant of the weight matrix of the non-head
    // observations (FLOWWT after OBS1BAS6QM).
    float QWTLNDET = 0.0f;
    int ISTARTX = 0, ISTARTZ = 0, ISTARTIX = 0;  // counters when the allocation began

    // --- results of the last residual output ------------------------------------------
    float SSWROBS = 0.0f;                    // sum of squared weighted residuals of the observations
    float SSWRTOT = 0.0f;                    // the same with the prior information
    float SSWRTOT1 = 0.0f, SSWRTOT2 = 0.0f;  // SSWRTOT of the two previous iterations
    int NRESUSED = 0, NRESPOS = 0, NRESNEG = 0, NRUNS = 0;

    // --- sum-of-squares file "._ss" ------------------------------------------------------
    // Opened at the end of the regression and left open: the estimation
    // process's final output writes its last line and closes it.
    int IUSS = 0;   // its unit; 0 when it was not opened
    int NITSS = 0;  // iteration lines in each block

    // --- head observations --------------------------------------------------------------
    float HTOFMULT = 1.0f;  // multiplier of the time offsets
    float HVARMULT = 1.0f;  // multiplier of the variances
    int NHOMIT = 0;         // head observations omitted so far in the pass
    // 1 for a head observation whose interpolation was changed because a
    // neighbouring cell went dry or inactive (index N-1); it stays for the
    // rest of the simulation.
    std::vector<std::uint8_t> HOBMOVED;

    // --- locations (X, Z or IX as noted) ------------------------------------------------
    struct Locations {
        std::int32_t OBSFRAC = 1, OBSSIM = 1, OBSVAL = 1, OBSWT = 1, FLOWWT = 1, FLOWWTSQ = 1;  // X
        std::int32_t PLOTSYM = 1, IOBSUSED = 1, IRESORD = 1;                                    // IX
        std::int32_t SSWRIT = 1, SSWROBSH = 1, SSWRTOTH = 1;                                    // X
        std::int32_t SVDWKM = 1, SVDWKV = 1;                                                    // Z
        std::int32_t OBSSENS = 1, OBSSENSOLD = 1, RESWK = 1, OBSSENSK = 1, OBSTIME = 1;         // X
        std::int32_t IQGRP = 1, NTGRP = 1, NCGRP = 1, IQSTEP = 1;                               // IX
        std::int32_t QCELL = 1;                                                                 // X
        // Sums of squared weighted residuals per estimation iteration (X):
        // heads, the six flow types, advective transport, prior information.
        std::int32_t SSWRHD = 1, SSWRDR = 1, SSWRRV = 1, SSWRGB = 1, SSWRST = 1, SSWRCH = 1, SSWRDT = 1, SSWRAD = 1,
                     SSWRPI = 1;
        // Head observations.
        std::int32_t HOBREC = 1, HOBRDIR = 1, HOBCDIR = 1, MLAY = 1;   // IX
        std::int32_t HOBCOFF = 1, HOBROFF = 1, HOBCOEF = 1, MLPR = 1;  // X
        // Arrays of other packages that the flow-constant-head sensitivities
        // read; preset so that their arguments are valid when absent.
        std::int32_t HFBLIST = 1, HANI = 1;
    } loc;
};

// --- framework ------------------------------------------------------------------------
// Hands the counts the driver's loops read (ND, NH, NQ, the per-type
// counts), OUTBASE and the location of OBSSENS to the driver's state.
void share_observation_counts(Simulation& sim);
// Define: OBSFLG from the OBS unit, every count, number and location preset.
void OBS1BAS6DF(Simulation& sim);
// Reads the OBS file (OUTBASE, ISCALOPT, ALLFILES), opens "._b".
void OBS1BAS6AL(Simulation& sim);
// Adds the flow observations to ND and reserves the observation arrays.
void OBS1BAS6AC(Simulation& sim);
// Presets weights, times and the weight matrices before the type readers.
void OBS1BAS6RP(Simulation& sim);
// Duplicate names and the flow-observation counts, after all type readers.
void OBS1BAS6CK(Simulation& sim);
// Start of a pass: OBSSIM 0, omitted observations restored.
void OBS1BAS6FM(Simulation& sim);
// Start of a pass with sensitivities: OBSSENS 0.
void OBS1BAS6DR(Simulation& sim);
// Before the flow types' sensitivities: field 5 of every QCELL record 0.
void OBS1BAS6IQ(Simulation& sim);
// End of a pass (acts at the last step of the last period): residual output,
// sums per iteration, the total on the screen.
void OBS1BAS6SS(Simulation& sim);

// --- shared by the observation readers -------------------------------------------------
// The ten-character label of a statistic type in the echo tables: 0
// "VARIANCE  ", 1 "STD. DEV. ", 2 "COEF. VAR.", any other blanks.
std::string_view statistic_label(int type);
// Places an observation in time (UOBSTI on the simulation's stress-period
// table): STEP, FRAC and TIME from the reference period IREFSP and the
// offset time_offset x offset_multiplier; first_step_flag 0 for heads, 1 for flows.
void place_observation_in_time(Simulation& sim, const FixedStr<12>& name, int IREFSP, float time_offset,
                               float offset_multiplier, int first_step_flag, std::int32_t& STEP, float& FRAC,
                               float& TIME);
// Ends the run after a record of the observation file of type FILE_TYPE on
// unit IN that did not read: names the item, the file and, in CONTEXT (for
// example " FOR OBSERVATION     5"), what was being read.
[[noreturn]] void stop_on_observation_read_error(Simulation& sim, int IN, std::string_view file_type,
                                                 std::string_view item, std::string_view context,
                                                 std::string_view routine, const fmt::ReadResult& r);

// --- head observations ----------------------------------------------------------------
// Item 1 of the HOB file and the reservation of the head-observation arrays.
void OBS1BAS6HAL(Simulation& sim);
// The rest of the HOB file: observations, times, interpolation, weights.
void OBS1BAS6HRP(Simulation& sim);
// Simulated equivalents of the head observations of the step.
void OBS1BAS6HFM(Simulation& sim);
// Their sensitivities to the parameter of position ISENPOS.
void OBS1BAS6HDR(Simulation& sim);

}  // namespace vld
