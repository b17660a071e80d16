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

void add_budget_term(Simulation& sim, std::string_view TEXT, float RATIN, float RATOUT) {
    add_budget_term(sim.io, sim.BUDVAL, sim.BUDNAM, sim.NBUDTERM, sim.DELT, TEXT, RATIN, RATOUT, sim.IULIST);
}

}  // namespace vld
