// Rows of the volumetric budget table.
//
// Every budget routine adds its terms to the table BUDVAL/BUDNAM at row
// NBUDTERM and advances NBUDTERM by one per term. The table has MXBUD rows;
// a term that would fall beyond them stops the run with a message naming the
// term, instead of overwriting whatever follows the table.
#pragma once

#include <array>
#include <string_view>

#include "global/global_state.hpp"

namespace vld {

// The row that the next term TEXT takes: NBUDTERM itself, once it is known
// to lie within the table. Beyond the table the message goes to out_unit (the
// listing file, when positive) and the run stops. For routines that fill a
// row themselves.
int next_budget_row(Units& io, int NBUDTERM, std::string_view TEXT, int out_unit);

// Stops the run, naming the term TEXT, when a volume or rate of its row V
// (cumulative in, cumulative out, rate in, rate out) is not a finite number:
// the budget and its discrepancy would be without meaning. The message goes
// to out_unit (the listing file, when positive).
void check_budget_row(Units& io, const std::array<float, 4>& V, std::string_view TEXT, int out_unit);

// Adds the term TEXT with the step's rates in and out (both >= 0): the
// cumulative volumes grow by rate x DELT, the rates are replaced, the label
// is stored, and NBUDTERM advances by one.
void add_budget_term(Units& io, BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM, float DELT,
                     std::string_view TEXT, float RATIN, float RATOUT, int out_unit);
// The same on the simulation's table, with its DELT and listing file.
void add_budget_term(GlobalState& sim, std::string_view TEXT, float RATIN, float RATOUT);

// Checks the cell-by-cell budget unit IUCB that a package read from its
// input file on unit IN, at the moment it reads it: a positive unit must be
// a file that the name file opened as DATA(BINARY) (open, binary, not an
// input file), so that no budget record can land in the listing file, in an
// input file or in a file nobody opened. Otherwise the message names the
// unit and the package file, goes to out_unit and the screen, and the run stops.
// Units of 0 or less ask for no records and are not checked.
void check_cbc_unit(Units& io, int IUCB, int IN, int out_unit, std::string_view routine);
// The same check for any binary output unit IUNIT (units of 0 or less
// included), WHAT naming it in the message (for example "HYDROGRAPH UNIT").
void check_binary_output_unit(Units& io, int IUNIT, std::string_view what, int IN, int out_unit,
                              std::string_view routine);

}  // namespace vld
