/*
 * Adds terms to the volumetric budget table and checks the units that budget records are written
 * to. A term first obtains its row, then updates volumes, rates and label, moves NBUDTERM on and
 * has the finished row tested for finite values. The row counter is shared by successive calls, so
 * the order of calls is the order of the table. Failed checks end in stop_with_message.
 */
#include "global/budget.hpp"

#include <cmath>
#include <string>

#include "platform/format.hpp"
#include "platform/report_stop.hpp"

namespace vld {

int next_budget_row(Units& io, int NBUDTERM, std::string_view TEXT, int out_unit) {
    // Rows count from 1, so with MXBUD at 100 a counter of 100 still fits and 101 stops the run.
    if (NBUDTERM >= 1 && NBUDTERM <= MXBUD) return NBUDTERM;
    stop_with_message(io, out_unit,
                      "THE VOLUMETRIC BUDGET HOLDS " + std::to_string(MXBUD) + " TERMS: NO ROOM FOR \"" +
                          FixedStr<16>(TEXT).str() + "\" AS TERM " + std::to_string(NBUDTERM) + " -- STOP EXECUTION");
}

void check_budget_row(Units& io, const std::array<float, 4>& V, std::string_view TEXT, int out_unit) {
    if (std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]) && std::isfinite(V[3])) return;
    stop_with_message(io, out_unit,
                      "THE VOLUMETRIC BUDGET TERM \"" + std::string(trim_blanks(TEXT)) +
                          "\" IS NOT A FINITE NUMBER: RATE IN " + fmt::message_number(V[2]) + ", RATE OUT " +
                          fmt::message_number(V[3]) + ", CUMULATIVE VOLUME IN " + fmt::message_number(V[0]) + ", OUT " +
                          fmt::message_number(V[1]) + " -- STOP EXECUTION");
}

void add_budget_term(Units& io, BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM, float DELT,
                     std::string_view TEXT, float RATIN, float RATOUT, int out_unit) {
    const int row = next_budget_row(io, NBUDTERM, TEXT, out_unit);
    std::array<float, 4>& v = BUDVAL[row];
    // The volumes accumulate while the rates are replaced: with 100 in v[0], RATIN 5 and DELT 2,
    // v[0] becomes 110 and v[2] becomes 5.
    v[0] = v[0] + RATIN * DELT;
    v[1] = v[1] + RATOUT * DELT;
    v[2] = RATIN;
    v[3] = RATOUT;
    BUDNAM[row] = TEXT;
    NBUDTERM = row + 1;
    // Testing after the update also catches a cumulative volume that overflowed although both
    // rates are finite.
    check_budget_row(io, v, TEXT, out_unit);
}

void add_budget_term(GlobalState& sim, std::string_view TEXT, float RATIN, float RATOUT) {
    add_budget_term(sim.io, sim.BUDVAL, sim.BUDNAM, sim.NBUDTERM, sim.DELT, TEXT, RATIN, RATOUT, sim.IULIST);
}

void check_cbc_unit(Units& io, int IUCB, int IN, int out_unit, std::string_view routine) {
    if (IUCB <= 0) return;
    check_binary_output_unit(io, IUCB, "CELL-BY-CELL BUDGET UNIT", IN, out_unit, routine);
}

void check_binary_output_unit(Units& io, int IUNIT, std::string_view what, int IN, int out_unit,
                              std::string_view routine) {
    // The form and action are queried after is_open has confirmed the unit, and a file opened just
    // for reading is refused.
    if (IUNIT > 0 && io.is_open(IUNIT) && io.form_of(IUNIT) == FileForm::Binary &&
        io.action_of(IUNIT) != FileAction::Read)
        return;
    std::string file = io.name_of(IN);
    if (file.empty()) file = "NOT OPEN";
    // A unit that is open but unsuitable gets a different message from one that is not open or not
    // positive.
    const std::string problem = IUNIT > 0 && io.is_open(IUNIT) ? "IS NOT A FILE OF TYPE DATA(BINARY) IN THE NAME FILE"
                                                               : "IS NOT OPENED BY THE NAME FILE";
    stop_with_message(io, out_unit,
                      std::string(what) + " " + std::to_string(IUNIT) + " GIVEN IN THE FILE ON UNIT " +
                          std::to_string(IN) + " (" + file + ") " + problem + " -- STOP EXECUTION (" +
                          std::string(routine) + ")");
}

}  // namespace vld
