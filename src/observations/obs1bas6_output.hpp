// The residual output of the observation process (tables, sums, graph-data
// files), the residual analysis (ordered weighted residuals, normal order
// statistics, runs test, smallest and largest residuals), and the output
// files that every part of the process names from OUTBASE.
//
// The routines work on an ObservationArrays view: for a simulation it points
// into the work arrays (observation_arrays); tests and benchmarks build one
// over arrays of their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "observations/obs1bas6.hpp"
#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// --- output files ------------------------------------------------------------------

// The file name of an observation output file: OUTBASE up to its last
// non-blank character followed by the suffix without its trailing blanks
// ("._r " gives "._r"). The name is never cut.
std::string observation_file_name(std::string_view OUTBASE, std::string_view suffix);
// The words an output file named after OUTNAM of the OBS file is opened
// with (Units::open): a later open over it names the file by them.
std::string observation_output_words(const std::string& name);
// Opens NAME, empty, as formatted text on the lowest unit from FIRST_UNIT
// to 1000 that is not open (created, closed with deletion and opened
// again). Returns the unit, or -1 when no unit is free or an open fails;
// CAUSE then holds, for the caller's warning, why an open was refused (the
// file is one that an input reads or another output writes), and is empty
// otherwise.
int open_observation_file(Units& io, const std::string& name, int first_unit, std::string& cause);
// Writes CAUSE, when there is one, on OUT_UNIT after the warning of a file
// that did not open.
void write_open_failure_cause(Units& io, int out_unit, const std::string& cause);

// --- the arrays the output reads --------------------------------------------------------

// Observation number N is element N-1 of each span. FLOWWT and FLOWWTSQ are
// NDMHDIM x NDMHDIM, column by column. A history is empty when the type has
// none; entry ISSWRIT is element ISSWRIT-1.
struct ObservationArrays {
    std::span<const FixedStr<12>> OBSNAM, NAMES;
    std::span<const float> OBSVAL, OBSSIM, OBSWT, OBSTIME;
    std::span<const float> FLOWWT, FLOWWTSQ;
    std::span<const std::int32_t> PLOTSYM;
    std::span<std::int32_t> IOBSUSED;  // ND + MPR + IPR
    std::span<float> WTRESV, NOSVEC;   // ND + MPR + IPR each
    std::span<float> SSWRHD, SSWRDR, SSWRRV, SSWRGB, SSWRST, SSWRCH, SSWRDT, SSWRAD, SSWRPI, SSWRIT;
};

// The view of the simulation's arrays (valid after the work arrays are
// allocated and the observation readers have run).
ObservationArrays observation_arrays(Simulation& sim);

// Whether observation N takes part in the current pass: its weight (OBSWT
// for a head observation, the diagonal of FLOWWT for the others) is not
// negative.
bool observation_used(const Obs1Bas6& obs, const ObservationArrays& a, int N);

// The residual of observation N (observed - simulated) and its weighted
// values. A head observation and one with diagonal weights take the square
// root of its own weight; with a full weight matrix (FULL) N's row of
// FLOWWTSQ mixes the values of the used observations FIRST..LAST.
struct WeightedObservation {
    float residual = 0.0f;
    float root_weight = 0.0f;  // the square-root weight (not with a full matrix)
    float weighted_residual = 0.0f, weighted_simulated = 0.0f, weighted_observed = 0.0f;
};
WeightedObservation weighted_observation(const Obs1Bas6& obs, const ObservationArrays& a, int N, bool full, int first,
                                         int last);

// --- residual output ------------------------------------------------------------------

// Running totals of one residual output, carried from type to type and
// handed to the advective-transport and prior-information writers.
struct ResidualTotals {
    float SSWROBS = 0.0f;  // squared weighted residuals of the observations
    float SUMWR = 0.0f;    // sum of the weighted residuals
    float WRPREV = 0.0f;   // the last weighted residual formed
    int NRESUSED = 0, NRESPOS = 0, NRESNEG = 0, NRUNS = 1;
    int omitted_heads = 0, omitted_flows = 0;
};

// The graph-data files of one residual output, slots 1 to 6: "._os",
// "._ww", "._ws", "._r ", "._w ", "._nm".
struct GraphFiles {
    FixedStr<200> OUTNAM;  // "NONE": no file is written
    std::array<int, 6> IOUTG{};
    bool writing() const { return !(OUTNAM == "NONE"); }
};

// One row in each of the five graph files "._os" .. "._w " (the first with
// TIME as its last value).
void graph_rows(Units& io, const GraphFiles& g, float simulated, float observed, float weighted_simulated,
                float weighted_observed, float residual, float weighted_residual, int symbol, const FixedStr<12>& name,
                float time);

// Stops the run, naming the entry NAME (number N of the observations and
// prior information), when its weighted residual WTRES is not a finite
// number or its square takes the sum of squared weighted residuals SUM
// (before it) beyond the largest number: every sum, table and statistic
// after it would be without meaning. The message goes to unit IULIST.
void stop_unless_finite_residual(Units& io, int IULIST, const FixedStr<12>& name, int N, float WTRES, float SUM);

struct ResidualOutputSettings {
    int IULIST = 0;   // unit of the tables
    int IOUTFLG = 0;  // 0 sums only; 1 (or 2) tables and graph files
    int ISSWRIT = 0;  // history slot 1..PESMAXIT+1; 0 or less: nothing stored
    bool master = true;
    int MPR = 0, IPR = 0;  // prior-information equations, correlated-prior parameters
    int PESFLG = 0;
    const struct PriorInformation* prior = nullptr;  // the estimation's prior information, when it has any
};

// The residual output: every observation type's table and sums, the graph
// files, the two sum lines, the runs test and "._nm". Sets SSWROBS,
// SSWRTOT and the residual counts of OBS.
void SOBS1BAS6OH(Units& io, Obs1Bas6& obs, ObservationArrays& a, const ResidualOutputSettings& s);
// The same on the simulation's arrays, the tables on unit out_unit.
void SOBS1BAS6OH(Simulation& sim, int out_unit, int IOUTFLG, int ISSWRIT);

// The head table and sums.
void SOBS1BAS6HOH(Units& io, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t, const GraphFiles& g,
                  int IULIST, int IOUTFLG, int ISSWRIT);

// The table and sums of one flow type (SOBS1DRN6OH, SOBS1RIV6OH,
// SOBS1GHB6OH, SOBS1STR6OH, SOBS1BAS6FOH, SOBS1DRT1OH).
void SOBS1FLOWOH(Units& io, FlowObservationType type, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t,
                 const GraphFiles& g, int IULIST, int IOUTFLG, int ISSWRIT);

// The advective-transport table and sums (points omitted for the pass are
// listed and left out of every sum and graph file).
void SOBS1ADV2O(Units& io, const Obs1Bas6& obs, ObservationArrays& a, ResidualTotals& t, const GraphFiles& g,
                int IULIST, int IOUTFLG, int ISSWRIT);

// --- residual analysis ---------------------------------------------------------------------

// Sorts VALUES ascending exactly as selection with exchange does when it
// takes the last of equal smallest values: three equal values a, b, c end
// as c, a, b. CARRIED moves with VALUES. n log n.
void sort_by_selection_order(std::span<float> values, std::span<std::int32_t> carried);

// The standard normal deviate Z with cumulative probability P (table with
// linear interpolation); stops the run for P outside 0..1.
double SOBS1BAS6UN(double P);
// Sorts WTRESV(1..NRESUSED) with IOBSUSED, fills NOSVEC with the normal
// order statistics and writes "._nm" on unit IUNM.
void SOBS1BAS6OR(Units& io, std::span<float> WTRESV, std::span<float> NOSVEC, int IUNM, int NRESUSED,
                 std::span<std::int32_t> IOBSUSED, std::span<const std::int32_t> PLOTSYM,
                 std::span<const FixedStr<12>> NAMES);
// The runs test on unit out_unit.
void SOBS1BAS6RS(Units& io, float SUMWR, int NRES, int NPOS, int NNEG, int NRUNS, int out_unit);
// Comments on the correlation for ND observations and NPRIOR prior items.
void SOBS1BAS6CO(Units& io, int out_unit, int ND, int NPRIOR);

// The prior information as the residual analysis reads it (the estimation
// process's arrays). PRIEQ is (NPLIST+1) x MPR, PRCWTSQ IPRDIM x IPRDIM,
// both column by column; LN, PARVALUE and PARNAM are indexed by parameter
// (element 0 is parameter 1).
struct PriorInformation {
    int MPR = 0, IPR = 0, NPLIST = 0, IPRDIM = 1;
    std::span<const float> PRIEQ, PRIWT, PRCVAL, PRCWTSQ;
    std::span<const std::int32_t> IPRCPAR, LN;
    std::span<const float> PARVALUE;
    std::span<const FixedStr<10>> PARNAM;
    std::span<const FixedStr<10>> EQNAM, NIPRNAM;  // MPR equation names, IPR parameter names
};

// The residual analysis at the end of the simulation: ordered weighted
// residuals on IULIST; smallest and largest, runs test and correlation on
// IUGLOB (the correlation also on IULIST).
void OBS1BAS6RE(Units& io, const Obs1Bas6& obs, const ObservationArrays& a, const PriorInformation& prior, int IUGLOB,
                int IULIST, int PROCMODE);

}  // namespace vld
