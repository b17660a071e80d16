// Storage of compressible interbeds that are in instant equilibrium with the
// head of their cell: elastic while the head stays above the
// preconsolidation (critical) head, inelastic, with a larger storage factor,
// below it; the critical head follows the lowest head reached and the water
// released compacts the beds. The interbed-storage package and the no-delay
// interbeds of the subsidence package both stand on these routines; each
// passes its own blocks and the arithmetic of its right-hand side.
#pragma once

#include <string_view>

namespace vld {

struct Simulation;

// How the right-hand-side change of a cell is evaluated: every operation
// rounded to single precision, or the whole expression in extended
// precision and rounded once.
enum class InterbedArithmetic { single, extended };

// The interbed values of one model layer K, NUMCOL x NUMROW each (column
// fastest).
struct InterbedBlock {
    int K = 1;
    float* HC = nullptr;        // preconsolidation head
    const float* SE = nullptr;  // elastic storage factor times the cell area
    const float* SV = nullptr;  // inelastic storage factor times the cell area
    float* COMPACT = nullptr;   // accumulated compaction
};

// Formulate: at every cell of the layer with IBOUND > 0, with SE' = RDT SE
// and SK = RDT SV when HNEW lies below HC (compared in double precision),
// else SE': RIGHTSIDE -= (SK - SE') HC + SE' HPREV, HEADCOEF -= SK.
void interbed_block_formulate(Simulation& sim, const InterbedBlock& b, float RDT, InterbedArithmetic arithmetic);

// Budget of one step at every cell of the layer with IBOUND > 0: the volume
// released V = SE HPREV + (SK - SE) HC - SK h, with h the new head in single
// precision and SK = SV when h < HC (else SE), evaluated as ARITHMETIC says;
// COMPACT grows by V over the cell area, BUFF (when SAVE) by V RDT; a
// positive V adds to VOLIN, a negative one its size to VOLOUT.
void interbed_block_budget(Simulation& sim, const InterbedBlock& b, float RDT, bool SAVE, float& VOLIN, float& VOLOUT,
                           InterbedArithmetic arithmetic);

// At every cell of the layer with IBOUND > 0: HC := h where the new head h
// (single precision) lies below it.
void interbed_block_lower_critical_heads(Simulation& sim, const InterbedBlock& b);

// The budget row TEXT of volumes released and taken over the step: rates
// VOLIN RDT and VOLOUT RDT, cumulative volumes grown by VOLIN and VOLOUT.
void add_interbed_volume_term(Simulation& sim, std::string_view TEXT, float VOLIN, float VOLOUT, float RDT);

// Prints a layer array of the step: a negative print code in strips of
// columns (ULAPRS) with the code's size, otherwise with ULAPRW.
void print_layer_by_code(Simulation& sim, const float* values, std::string_view TEXT, int layer, int code);

}  // namespace vld
