#include "global/budget.hpp"

#include <string>

#include "platform/report_stop.hpp"

namespace vld {

int next_budget_row(Units& io, int NBUDTERM, std::string_view TEXT, int IOUT) {
    if (NBUDTERM >= 1 && NBUDTERM <= MXBUD) return NBUDTERM;
    stop_with_message(io, IOUT,
                      "THE VOLUMETRIC BUDGET HOLDS " + std::to_string(MXBUD) + " TERMS: NO ROOM FOR \"" +
                          FixedStr<16>(TEXT).str() + "\" AS TERM " + std::to_string(NBUDTERM) +
                          " -- STOP EXECUTION");
}

void add_budget_term(Units& io, BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM, float DELT,
                     std::string_view TEXT, float RATIN, float RATOUT, int IOUT) {
    const int row = next_budget_row(io, NBUDTERM, TEXT, IOUT);
    std::array<float, 4>& v = BUDVAL[row];
    v[0] = v[0] + RATIN * DELT;
    v[1] = v[1] + RATOUT * DELT;
    v[2] = RATIN;
    v[3] = RATOUT;
    BUDNAM[row] = TEXT;
    NBUDTERM = row + 1;
}

void add_budget_term(GlobalState& sim, std::string_view TEXT, float RATIN, float RATOUT) {
    add_budget_term(sim.io, sim.BUDVAL, sim.BUDNAM, sim.NBUDTERM, sim.DELT, TEXT, RATIN, RATOUT, sim.IULIST);
}

void check_cbc_unit(Units& io, int IUCB, int IN, int IOUT, std::string_view routine) {
    if (IUCB <= 0) return;
    if (io.is_open(IUCB) && io.form_of(IUCB) == FileForm::Binary && io.action_of(IUCB) != FileAction::Read) return;
    std::string file = io.name_of(IN);
    if (file.empty()) file = "NOT OPEN";
    const std::string what = io.is_open(IUCB) ? "IS NOT A FILE OF TYPE DATA(BINARY) IN THE NAME FILE"
                                              : "IS NOT OPENED BY THE NAME FILE";
    stop_with_message(io, IOUT,
                      "CELL-BY-CELL BUDGET UNIT " + std::to_string(IUCB) + " GIVEN IN THE FILE ON UNIT " +
                          std::to_string(IN) + " (" + file + ") " + what + " -- STOP EXECUTION (" +
                          std::string(routine) + ")");
}

}  // namespace vld
