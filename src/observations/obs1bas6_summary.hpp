// The observation process's summaries over the estimation iterations: the
// end-of-pass summary (the sum-of-squares convergence test, the sensitivity
// tables of the iteration, the starting values and the sums), the final
// residual report and sensitivity tables of a regression that does not
// converge, and the sum-of-squares file "._ss".
#pragma once

#include <span>
#include <string_view>

namespace vld {

class Units;
struct Simulation;

// After the last stress period of a pass. May set PESCONV := 2 and make
// SOSR negative; shifts SSWRTOT1 and SSWRTOT2 while the test is active.
void OBS1BAS6OT(Simulation& sim);
// The final residual report after the estimation update that ends the
// regression.
void OBS1BAS6OH(Simulation& sim);
// The final sensitivity tables of a regression that did not converge.
void OBS1BAS6NC(Simulation& sim);

// NITSS from ITERPNUM and IPASS, and the "._ss" file opened on IUSS (a
// warning on the global file when it cannot be).
void OBS1BAS6PR1(Simulation& sim);
// One block of "._ss": the label line and NITSS values of HISTORY (entry I
// is element I-1), when unit IUSS is open. The type blocks and the prior
// information's block are all written by it.
void write_sum_of_squares_block(Units& io, int IUSS, int NITSS, std::string_view label, std::span<const float> history);
// The block of the observation type in the simulation's slot (HOB, CHOB,
// DROB, DTOB, RVOB, GBOB, STOB, ADV2).
void observation_sum_of_squares_block(Simulation& sim, int type_slot);
// The total block, labelled by whether there is prior information.
void OBS1BAS6PR2(Simulation& sim);

}  // namespace vld
