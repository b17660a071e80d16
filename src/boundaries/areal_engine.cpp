// The routines that the areal stress packages share.
#include "boundaries/areal_engine.hpp"

#include <algorithm>
#include <string>

#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "global/utl6_cbc.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Checks and reads the input of packages that act on one cell per vertical column, and writes
// their budget; all wording and the option limit come from an ArealPackageTraits. The option is
// checked first, then parameter definitions are read, then for each stress period the flags and
// the arrays they govern. Every array goes through the same gate: a negative flag keeps the values
// in place, otherwise they are read or built anew. The caller holds each was_read flag between
// periods, since it decides whether reuse is possible. ArealBudget gathers one time step's flows
// in the simulation's BUFF until finish writes them out.
std::string routine_name(const ArealPackageTraits& s, std::string_view phase) {
    return std::string(s.routine) + std::string(phase);
}

// "THE <array> OF STRESS PERIOD <n>", where a read of a period's array stops.
std::string array_of_period(const Simulation& sim, std::string_view array) {
    return "THE " + std::string(array) + " OF STRESS PERIOD " + std::to_string(sim.PERNUM);
}

// The period asks to reuse an array that this pass has not read: its
// contents would be whatever the work array held.
[[noreturn]] void nothing_to_reuse(Simulation& sim, const ArealPackageTraits& s, std::string_view flag,
                                   std::string_view array) {
    sim.io.write(stress_message_unit(sim.io, sim.IULIST),
                 "(1X,/1X,'THE ',A,' OF STRESS PERIOD',I4,' OF THE ',A,' FILE ON UNIT',I4,' IS NEGATIVE, BUT NO ',A,"
                 "' HAS BEEN READ TO REUSE',/1X,'-- STOP EXECUTION (',A,')')",
                 flag, sim.PERNUM, s.package_name, sim.TYPEUNIT[s.type_slot], array, routine_name(s, "RPSS"));
    USTOP(" ");
}

}  // namespace

bool reuse_areal_arrays(Simulation& sim, const ArealPackageTraits& s, int flag, bool was_read,
                        std::string_view reuse_line, std::string_view flag_name, std::string_view array_name) {
    // Zero is not a reuse request: flags 0 and 1 both return false and make the caller fill the
    // array, while -1 goes on to the reuse check.
    if (flag >= 0) return false;
    if (!was_read) nothing_to_reuse(sim, s, flag_name, array_name);
    sim.io.write(sim.IULIST, reuse_line);
    return true;
}

// --- allocate phase ---------------------------------------------------------------

void report_areal_option(Simulation& sim, const ArealPackageTraits& s, int option, int CBUNIT) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    // This test has to come before option_lines[option - 1] is used: option 0 would index element
    // -1. The table has three lines, so max_option may not exceed 3.
    if (option < 1 || option > s.max_option) {
        if (s.illegal_option_with_code)
            io.write(out_unit, s.illegal_option, option);
        else
            io.write(out_unit, s.illegal_option);
        USTOP(" ");
    }
    io.write(out_unit, s.option_lines[option - 1]);
    if (CBUNIT > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT ',I4)", CBUNIT);
    // Called for zero and negative units too, unlike the saving line above.
    check_cbc_unit(io, CBUNIT, sim.TYPEUNIT[s.type_slot], out_unit, routine_name(s, "ALP"));
}

// --- parameter definitions --------------------------------------------------------

void read_areal_parameters(Simulation& sim, const ArealPackageTraits& s, int NPAR, int IPASS) {
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IUGLOB;
    // The definitions are gone through once per pass, so the count is written on the first pass
    // only.
    if (IPASS == 1) sim.io.write(out_unit, s.parameter_count_line, NPAR);
    reading_areal_input(sim, s, out_unit, "THE PARAMETER DEFINITIONS", [&] {
        for (int n = 1; n <= NPAR; ++n) {
            int IP = 0;
            FixedStr<4> parameter_type;
            UPARARRRP(sim, IN, out_unit, IP, 0, parameter_type, IPASS, 1, sim.par.NEXTINST);
            // The type is known only once UPARARRRP has read the definition, so a wrong type stops
            // the run after that definition, not before it.
            if (!(parameter_type == s.package_name)) {
                sim.io.write(out_unit, "(1X,'Parameter type must be ',A)", s.package_name);
                USTOP(" ");
            }
        }
    });
}

// --- stress period -----------------------------------------------------------------

void read_areal_flags(Simulation& sim, const ArealPackageTraits& s, std::span<std::int32_t> flags) {
    read_counts(sim, sim.TYPEUNIT[s.type_slot], sim.IULIST, flags,
                "THE FLAGS OF STRESS PERIOD " + std::to_string(sim.PERNUM), routine_name(s, "RPSS"));
}

void read_areal_array(Simulation& sim, const ArealPackageTraits& s, float* a, int flag, bool& was_read,
                      std::string_view label, std::string_view reuse_line, std::string_view flag_name,
                      std::string_view array_name) {
    // On reuse the array is left untouched and was_read stays true, so one reading can serve any
    // number of later periods.
    if (reuse_areal_arrays(sim, s, flag, was_read, reuse_line, flag_name, array_name)) return;
    reading_areal_input(sim, s, sim.IULIST, array_of_period(sim, array_name), [&] {
        U2DREL(sim.io, a, label, sim.NUMROW, sim.NUMCOL, 0, sim.TYPEUNIT[s.type_slot], sim.IULIST);
    });
    was_read = true;
}

void read_areal_rates(Simulation& sim, const ArealPackageTraits& s, float* a, int flag, bool& was_read, int NPAR,
                      int& print_code, std::string_view reuse_line, std::string_view flag_name,
                      std::string_view array_name) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    // Reused rates stay as they are: already multiplied by the cell areas.
    if (reuse_areal_arrays(sim, s, flag, was_read, reuse_line, flag_name, array_name)) return;
    reading_areal_input(sim, s, out_unit, array_of_period(sim, array_name), [&] {
        if (NPAR == 0) {
            U2DREL(io, a, s.rate_label, NUMROW, NUMCOL, 0, IN, out_unit);
            // Leaves only the lambda, not read_areal_rates, so rates read directly still get the
            // multiplication by cell area below.
            return;
        }
        PRESET(sim, s.package_name);
        io.write(out_unit, "(1X,///1X,A,' array defined by the following parameters:')", s.rate_array);
        // With parameters the flag is the number of parameters to use. Negative values have
        // already returned as reuse, so 0 is the only count left to reject.
        if (flag == 0) {
            io.write(out_unit,
                     "(' ERROR: When parameters are defined for the ',A,' Package, at least one parameter',"
                     "/,' must be specified',' each stress period -- STOP EXECUTION (',A,')')",
                     s.package_name, s.rate_error_routine);
            USTOP(" ");
        }
        UPARARRSUB2(sim, a, NUMCOL, NUMROW, 0, flag, IN, out_unit, s.package_name, s.rate_label, s.package_name,
                    print_code, sim.MULTARR(), sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
    });
    // Rates per area to volumes per time.
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            float& v = a[static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1)];
            // Done once per newly filled array; a second multiplication would scale by the area
            // twice. DELR goes with the column and DELC with the row: a rate of 0.5 in a cell with
            // DELR 100 and DELC 200 becomes 10000.
            v = v * DELR[J - 1] * DELC[I - 1];
        }
    // Set only after the conversion, so true means that the array holds volumes per time, which is
    // what a later reuse relies on.
    was_read = true;
}

void read_areal_layers(Simulation& sim, const ArealPackageTraits& s, std::int32_t* layers, int flag, bool& was_read,
                       std::string_view flag_name, std::string_view array_name) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IULIST;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;
    // Reused layers skip the range check below, having passed it when they were read.
    if (reuse_areal_arrays(sim, s, flag, was_read, s.layer_reuse_line, flag_name, array_name)) return;
    reading_areal_input(sim, s, out_unit, array_of_period(sim, array_name),
                        [&] { U2DINT(io, layers, s.layer_label, NUMROW, NUMCOL, 0, IN, out_unit); });
    // A layer outside the grid would put the stress into some other cell, or
    // outside the grid arrays.
    std::string_view name = s.layer_label;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // for_each_areal_cell indexes IBOUND with these layers under option 2 without a check of its
    // own, so this scan must cover every column. Layer 0 would give an index before the start of
    // the grid arrays.
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            // Elements run along a row first: with NUMCOL 10, row 2, column 3 is element 1 * 10 +
            // 2 = 12.
            const std::int32_t K = layers[static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1)];
            if (K >= 1 && K <= sim.NUMLAY) continue;
            io.write(stress_message_unit(sim.io, out_unit),
                     "(1X,/1X,A,' ',I10,' AT ROW ',I5,', COLUMN ',I5,' IS NOT A LAYER OF THE',"
                     "' GRID (1 TO ',I3,')',/1X,'-- IN STRESS PERIOD',I4,' OF THE ',A,' FILE ON UNIT',I4,"
                     "' -- STOP EXECUTION (',A,')')",
                     name, K, I, J, sim.NUMLAY, sim.PERNUM, s.package_name, IN, routine_name(s, "RPSS"));
            USTOP(" ");
        }
    was_read = true;
}

// --- budget output ----------------------------------------------------------------------

ArealBudget::ArealBudget(Simulation& sim, int CBUNIT)
    : sim_(sim), CBUNIT_(CBUNIT), mode_(CBUNIT > 0 ? sim.ICBCFL : 0), BUFF_(sim.BUFF()) {
    // Only cells that take a flow are written afterwards, so without this the record would carry
    // whatever an earlier use of BUFF left in the other cells.
    std::fill(BUFF_, BUFF_ + sim.NUMCELL, 0.0f);
}

// Call once, after the last flow or withdrawal of the step. The budget row is written in every
// mode; mode_ is 0 without a positive CBUNIT, and then no record is saved.
void ArealBudget::finish(std::string_view label, const std::int32_t* layers, int option) {
    Simulation& sim = sim_;
    if (mode_ == 1)
        UBUDSV(sim.io, sim.STEPNUM, sim.PERNUM, label, CBUNIT_, BUFF_, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IULIST);
    // Under option 3 the layers are those that for_each_areal_cell stored with record set, so that
    // pass must come before this call.
    if (mode_ == 2)
        UBDSV3(sim.io, sim.STEPNUM, sim.PERNUM, label, CBUNIT_, BUFF_, layers, option, sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.IULIST, sim.DELT, sim.TPER, sim.TSIM, sim.IBOUND());
    // Narrowed to single precision only here, after summing in double. Both totals are magnitudes:
    // flows of 3 and -2 give 3 in and 2 out.
    add_budget_term(sim, label, static_cast<float>(ratin_), static_cast<float>(ratout_));
}

}  // namespace vld
