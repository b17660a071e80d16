// The areal stress packages: recharge, evapotranspiration and segmented
// evapotranspiration act on one cell in every vertical column of cells.
//
// Each keeps its values as arrays of NUMCOL x NUMROW elements (column
// fastest, then row) in RX, and the layer of each column's cell in an IR
// array. An option chooses the cell of a column: 1 the top layer, 2 the
// layer the package reads for the column, 3 the highest cell that is not
// inactive. The routines here are what the three packages share: the
// option and cell-by-cell lines of the allocate phase, the array-parameter
// definitions, the arrays of a stress period with their reuse, the cell of
// each column, and the budget output (the full record or the compact
// layer-indicator record, and the budget row). The arithmetic of each column
// stays with its package.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "boundaries/stress_input.hpp"
#include "context/simulation.hpp"
#include "platform/fixed_str.hpp"
#include "platform/stop.hpp"

namespace vld {

// What distinguishes one areal package's texts from another's. Every text
// that is a layout is written as it stands through Units::write.
struct ArealPackageTraits {
    int type_slot = 0;              // name-file slot (the package's input unit)
    std::string_view package_name;  // package name and parameter type, e.g. "RCH"
    std::string_view routine;       // name of the package's routines without the phase, e.g. "GWF1RCH6"
    int max_option = 3;             // options 1 .. max_option

    // Allocate phase. illegal_option takes the option code when
    // illegal_option_with_code; option_lines are the lines of options 1 to 3.
    std::string_view illegal_option;
    bool illegal_option_with_code = false;
    std::string_view option_lines[3];
    // Parameter definitions: the count line (I5) on the global file.
    std::string_view parameter_count_line;
    // Stress period: the name of the rate array in the heading of its
    // parameters ("RECH array defined by ...") and its 24-character label;
    // the routine the message of a period without parameters names.
    std::string_view rate_array, rate_label, rate_error_routine;
    // The 24-character label of the layer array and its reuse line.
    std::string_view layer_label, layer_reuse_line;
};

// Runs read, part of reading the package's file; a stop in it gets one more
// line on out_unit that names where in which file the input was being read.
template <class F>
void reading_areal_input(Simulation& sim, const ArealPackageTraits& s, int out_unit, std::string_view where, F&& read) {
    naming_the_input(sim.io, out_unit, s.package_name, sim.TYPEUNIT[s.type_slot], where, read);
}

// --- allocate phase ---------------------------------------------------------------

// Stops for an option outside 1 .. max_option; writes the option's line and,
// for a positive cell-by-cell unit, the saving line; checks that unit.
void report_areal_option(Simulation& sim, const ArealPackageTraits& s, int option, int CBUNIT);

// --- parameter definitions --------------------------------------------------------

// The count line on the first pass, then NPAR array-parameter definitions
// without layers, each of the package's type (else "Parameter type must be
// <package_name>" and a stop).
void read_areal_parameters(Simulation& sim, const ArealPackageTraits& s, int NPAR, int IPASS);

// --- stress period -----------------------------------------------------------------

// The flags line of a stress period.
void read_areal_flags(Simulation& sim, const ArealPackageTraits& s, std::span<std::int32_t> flags);

// Whether a period's flag reuses its arrays: with a negative flag the reuse
// line (which carries its own blank line), or a stop when no array has been
// read in this pass (was_read); flag_name and array_name name them in that
// stop.
bool reuse_areal_arrays(Simulation& sim, const ArealPackageTraits& s, int flag, bool was_read,
                        std::string_view reuse_line, std::string_view flag_name, std::string_view array_name);

// One real array of the period: with a negative flag the reuse line (which
// carries its own blank line) and the array as it stands, or a stop when no
// array has been read in this pass (was_read); else the array read by
// U2DREL under label. flag_name and array_name name them in that stop.
void read_areal_array(Simulation& sim, const ArealPackageTraits& s, float* a, int flag, bool& was_read,
                      std::string_view label, std::string_view reuse_line, std::string_view flag_name,
                      std::string_view array_name);

// The maximum-rate array of the period: reused as above, or read by U2DREL
// without parameters, or built from the flag's number of parameters (at
// least one), and then multiplied by the cell areas DELR x DELC.
void read_areal_rates(Simulation& sim, const ArealPackageTraits& s, float* a, int flag, bool& was_read, int NPAR,
                      int& print_code, std::string_view reuse_line, std::string_view flag_name,
                      std::string_view array_name);

// The layer array of option 2: reused as above, or read by U2DINT; a layer
// outside 1 .. NUMLAY stops naming its row and column.
void read_areal_layers(Simulation& sim, const ArealPackageTraits& s, std::int32_t* layers, int flag, bool& was_read,
                       std::string_view flag_name, std::string_view array_name);

// --- the cell of a column -------------------------------------------------------------

// What option 3 records in the layer array in the budget phase.
enum class RecordedLayer {
    receiving,           // the layer of the cell that takes the stress, 1 when none does (recharge)
    first_not_inactive,  // the highest layer whose cell is not inactive, 1 when all are (evapotranspiration)
};

// The highest layer of column ic (0-based in the layer) whose cell is not
// inactive, 0 when every cell of the column is.
inline int highest_not_inactive(const std::int32_t* IBOUND, std::int64_t ic, std::int64_t ncr, int NUMLAY) {
    for (int K = 1; K <= NUMLAY; ++K)
        if (IBOUND[static_cast<std::int64_t>(K - 1) * ncr + ic] != 0) return K;
    return 0;
}

// The cell (0-based) that column ic takes the stress in under option (1, 2
// with the layers array, 3), or -1 when that cell is not active (IBOUND <= 0)
// or there is none; -1 also for a layer outside the grid.
inline std::int64_t areal_cell(int option, const std::int32_t* layers, const std::int32_t* IBOUND, std::int64_t ic,
                               std::int64_t ncr, int NUMLAY) {
    int K = 0;
    switch (option) {
        case 1: K = 1; break;
        case 2: K = layers[ic] >= 1 && layers[ic] <= NUMLAY ? layers[ic] : 0; break;
        case 3: K = highest_not_inactive(IBOUND, ic, ncr, NUMLAY); break;
        default: break;
    }
    if (K < 1) return -1;
    const std::int64_t cell = static_cast<std::int64_t>(K - 1) * ncr + ic;
    return IBOUND[cell] > 0 ? cell : -1;
}

// term(ic, cell) for every column ic (0-based, row by row, column fastest)
// whose cell by option (1, 2 with the layers array, 3) has IBOUND > 0; cell
// is that cell's 0-based index. A column whose cell is a specified-head or
// inactive cell takes no stress. With record (the budget phase), option 3
// writes the layer of every column into layers. The term is the package's
// own arithmetic, inlined here.
template <class Term>
void for_each_areal_cell(Simulation& sim, int option, std::int32_t* layers, bool record, RecordedLayer rule,
                         Term&& term) {
    const std::int32_t* IBOUND = sim.IBOUND();
    const std::int64_t ncr = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const int NUMLAY = sim.NUMLAY;
    switch (option) {
        case 1:
            for (std::int64_t ic = 0; ic < ncr; ++ic)
                if (IBOUND[ic] > 0) term(ic, ic);
            break;
        case 2:
            for (std::int64_t ic = 0; ic < ncr; ++ic) {
                const std::int64_t cell = static_cast<std::int64_t>(layers[ic] - 1) * ncr + ic;
                if (IBOUND[cell] > 0) term(ic, cell);
            }
            break;
        case 3:
            for (std::int64_t ic = 0; ic < ncr; ++ic) {
                const int K = highest_not_inactive(IBOUND, ic, ncr, NUMLAY);
                const std::int64_t cell = static_cast<std::int64_t>(K - 1) * ncr + ic;
                const bool takes = K > 0 && IBOUND[cell] > 0;
                if (record) {
                    const bool recorded = rule == RecordedLayer::first_not_inactive ? K > 0 : takes;
                    layers[ic] = recorded ? K : 1;
                }
                if (takes) term(ic, cell);
            }
            break;
        default: break;
    }
}

// --- budget output ----------------------------------------------------------------------

// The budget output of an areal package at one time step: BUFF cleared, the
// flows of the cells that take the stress, then the record that output
// control asks for (ICBCFL 1 the full record, 2 the compact layer-indicator
// record, or the layer-1 record under option 1) on a positive CBUNIT, and
// the budget row. Sums in double precision.
class ArealBudget {
public:
    ArealBudget(Simulation& sim, int CBUNIT);
    // A flow Q into the cell: positive an inflow, negative an outflow.
    void flow(std::int64_t cell, float Q) {
        BUFF_[cell] = Q;
        if (Q < 0.0f) ratout_ -= static_cast<double>(Q);
        if (Q > 0.0f) ratin_ += static_cast<double>(Q);
    }
    // A withdrawal: Q the flow into the cell (0 or less) as stored, D the
    // same in double precision as summed.
    void withdrawal(std::int64_t cell, float Q, double D) {
        BUFF_[cell] = Q;
        ratout_ -= D;
    }
    // The record with label (16 characters) and the layers of the option,
    // and the budget row.
    void finish(std::string_view label, const std::int32_t* layers, int option);

private:
    Simulation& sim_;
    int CBUNIT_;
    int mode_;
    float* BUFF_;
    double ratin_ = 0.0, ratout_ = 0.0;
};

}  // namespace vld
