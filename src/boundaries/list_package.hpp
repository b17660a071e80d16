// The list engine of the list-based stress packages.
//
// A list package keeps the boundary cells of the current stress period in a
// list in RX: one record of RECLEN reals per entry, its fields numbered from
// 1 as the system numbers them (ISCLOC1, the items of a package's page),
//
//   1 .. 3                      layer, row, column (whole numbers held as
//                               reals; listcell::LAYER, ROW, COLUMN)
//   4 .. 3+NFIELD               the package's own fields (a rate, a head, a
//                               conductance, ...), named in the package's
//                               header (rivlist::STAGE, rivlist::COND, ...)
//   4+NFIELD .. 3+NFIELD+NEXTRA the fields of an option (NEXTRA 0 without)
//   then NAUX values            the auxiliary values, in the order of AUXNAM
//   RECLEN                      with CBCALLOCATE only: the flow of the entry
//                               that the last budget phase computed (with
//                               two allocation columns, RECLEN-1 holds the
//                               flow of the option's fields)
//
// and LISTMAX records in two sections: records 1 .. MXACT for the active
// entries of the period (the NNONPAR entries read for the period, then the
// entries of every parameter activated for it, NACT in all) and records
// PARFIRST = MXACT+1 .. LISTMAX for the definitions of the list parameters
// as read (unscaled by the parameter value), located through PARSPAN. Other
// subsystems (observations, sensitivities, the transport link) read these
// records in this layout; only the budget phase writes the allocation column.
//
// A package whose option adds fields (the drain-return package's recipient
// cell and return proportion) has them after its own fields and before the
// auxiliary values, and with CBCALLOCATE possibly a second allocation column
// (the flow those fields carry) before the last.
//
// A package describes itself once in a ListPackageTraits (its texts, fields,
// scaled fields, parameter type and options) and keeps its state in a
// ListPackage; the engine reads items 0 to 2 (allocate phase), the parameter
// definitions (once per pass), the list and activations of each stress
// period, and writes the budget output: the printed rates, the full record
// or the compact list with auxiliary values, the allocation column and the
// row of the volumetric budget. The arithmetic of each entry stays with the
// package: its formulate phase is its own loop over the active records, and
// its budget phase hands list_package_budget a function (inlined, not a
// virtual call) that gives the flow of one entry in an active cell.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/fixed_str.hpp"

namespace vld {

struct Simulation;
struct ListPackage;

// A package's own list reader, in place of ULSTRD: NLIST entries into records
// LSTBEG onward from unit IN, echoed on out_unit when print_flag is 1.
using ListReader = void (*)(Simulation& sim, ListPackage& p, int NLIST, int LSTBEG, int IN, int out_unit,
                            int print_flag);
// A package's own activation of one list parameter, in place of UPARLSTSUB:
// one activation line from IN; signed_listing_unit < 0 suppresses the echo of the entries.
using ListActivator = void (*)(Simulation& sim, ListPackage& p, int IN, int signed_listing_unit);

inline constexpr int MXLSTAUX = 5;  // auxiliary variables a list package keeps

// The fields every list record begins with: its cell.
namespace listcell {
inline constexpr int LAYER = 1, ROW = 2, COLUMN = 3;
}  // namespace listcell

// Field F (numbered from 1) of record rec: list_field(rec, rivlist::STAGE).
inline float list_field(const float* rec, int F) { return rec[F - 1]; }
inline float& list_field(float* rec, int F) { return rec[F - 1]; }

// A cell of a record: layer, row and column truncated toward zero.
struct ListCell {
    int K, I, J;
};
inline ListCell record_cell(const float* rec) {
    return {static_cast<int>(list_field(rec, listcell::LAYER)), static_cast<int>(list_field(rec, listcell::ROW)),
            static_cast<int>(list_field(rec, listcell::COLUMN))};
}

// The state of one list package between its phases. The system's names of
// the well package are given with each member; the other packages have the
// same members under their own prefixes (RIV..., DRN..., GHB..., CHD...).
struct ListPackage {
    int MXACT = 0;    // MXACTW: most active entries (0 when read below 0)
    int CBUNIT = 0;   // WELCBUNIT: < 0 print, > 0 save on that unit, 0 neither
    int CBALLOC = 0;  // WELCBALLOC: allocation columns, 1 with CBCALLOCATE (2 with an option of its own column too)
    int NEXTRA = 0;   // fields of the option that adds fields, in use (DRTRFLG), 0 without it
    int NAUX = 0;     // NWELAUX
    std::array<FixedStr<16>, MXLSTAUX> AUXNAM;  // WELAUXNAM, upper case
    int NOPRINT = 0;                            // WELNOPRINT
    int NPAR = 0;                               // NWELPAR
    int PARREC = 0;                             // WELPARREC: records reserved for parameter entries
    int RECLEN = 0;                             // WELRECLEN: reals per record; RECLEN of ListLayout, UBDSVB
    int LISTMAX = 0;                            // WELLISTMAX: records in the list
    int PARFIRST = 1;                           // WELPARFIRST: first record of the parameter section
    int NNONPAR = 0;                            // NWELNONPAR: entries read for the period
    int NACT = 0;                               // NWELACT: active entries of the period
    std::int32_t LIST = 1;                      // WELLIST: location of the list in RX
    // The package's own option words read, one bit each as the package's
    // header declares them (ListOption::own_bit); 0 without any.
    std::uint32_t own_options = 0;
    // The entry a package's own reader is at (0 when none), so that a stop
    // of the read can name it.
    int entry_in_hand = 0;

    int first_aux() const { return RECLEN - CBALLOC - NAUX + 1; }  // column of the first auxiliary value
    int values_read() const { return RECLEN - CBALLOC; }           // columns read and copied per record
    // With CBCALLOCATE, the fields of the allocation columns: the entry's
    // flow of the last budget phase, and before it, with a second column,
    // the flow of the option's fields.
    int flow_field() const { return RECLEN; }
    int option_flow_field() const { return RECLEN - 1; }
    std::int64_t list_size() const { return static_cast<std::int64_t>(LISTMAX) * RECLEN; }
};

// One option word of item 2 (the words after the counts), as a package's
// traits list them; the engine walks the list, and an option word that is
// not in it ends the options. tests/docs/test_option_words.cpp holds the
// Options table of the package's page to the words of the list.
struct ListOption {
    std::string_view word;   // the word, compared whole, e.g. "CBCALLOCATE"
    std::string_view alias;  // a second spelling of it ("CBC"), or empty
    // The line printed when the word is read; an option that names a
    // variable prints it with the name that follows the word.
    std::string_view line;
    // Fields each record gains after the package's own fields (the
    // drain-return package's RETURNFLOW: the recipient cell and the return
    // proportion), 0 for none.
    int fields = 0;
    // The setting the word raises: to `fields` when it adds fields, else to
    // 1; for an option that names a variable, the count of the names kept.
    int ListPackage::*flag = nullptr;
    // The next word is the name of a variable, kept in AUXNAM (MXLSTAUX at
    // the most; a later one is read and ignored).
    bool names_variable = false;
    // With CBCALLOCATE, a second allocation column for the flow that the
    // option's fields carry.
    bool own_allocation_column = false;
    // A word of one package alone raises, in place of flag, its bit of
    // ListPackage::own_options, which the package declares in its header.
    std::uint32_t own_bit = 0;
};

// The options the list packages share: CBCALLOCATE (CBC) for a package
// with a cell-by-cell unit, AUXILIARY (AUX) with the package's line of an
// auxiliary variable, NOPRINT with its line.
inline ListOption cbc_allocate_option() {
    return {"CBCALLOCATE", "CBC", "(1X,'MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS')", 0, &ListPackage::CBALLOC};
}
inline ListOption auxiliary_option(std::string_view line) {
    return {"AUXILIARY", "AUX", line, 0, &ListPackage::NAUX, true};
}
inline ListOption noprint_option(std::string_view line) { return {"NOPRINT", {}, line, 0, &ListPackage::NOPRINT}; }
// A word of the package's own that raises bit `bit` of own_options and prints its line.
inline ListOption own_setting_option(std::string_view word, std::string_view line, std::uint32_t bit) {
    return {word, {}, line, 0, nullptr, false, false, bit};
}

// What distinguishes one list package from another. Every text that is a
// layout is written as it stands through Units::write.
struct ListPackageTraits {
    int type_slot = 0;                // name-file slot of the package (its input unit)
    std::string_view package_name;    // package name in messages, e.g. "WEL"
    std::string_view parameter_type;  // parameter type, e.g. "Q"
    std::string_view routine;         // name of the package's routines without the phase, e.g. "GWF1WEL6"
    int NFIELD = 1;                   // package fields after layer, row and column
    int ISCLOC1 = 4, ISCLOC2 = 4;     // fields scaled by SFAC and by the parameter value
    bool has_cbc = true;              // item 2 holds a cell-by-cell unit
    bool off_when_empty = false;      // a maximum below 1 switches the package off
    // Item 2 (then called item 1) holds, after the maximum and the
    // cell-by-cell unit, the number of list parameters and the entries
    // reserved for them; there is no "PARAMETER" line.
    bool counts_in_item = false;
    // The option words of item 2, in any order.
    std::vector<ListOption> options;
    // The package's own reader and activator (nullptr: ULSTRD and UPARLSTSUB).
    ListReader read_entries = nullptr;
    ListActivator activate_entries = nullptr;

    // Allocate phase. banner takes the input unit, maximum_line MXACT,
    // rx_line the elements reserved.
    std::string_view banner, maximum_line, rx_line;
    std::string_view deactivate_line;  // with off_when_empty
    // Parameter definitions: the count line (I5) on the global file and the
    // heading of the echo of their entries.
    std::string_view parameter_count_line, parameter_heading;
    // Stress period: the heading of the echo of the list, the reuse line,
    // the overflow line (the count and MXACT) and the count line (NACT);
    // count_line_one, when given, serves a count of exactly 1.
    std::string_view period_heading, reuse_line, overflow_line, count_line, count_line_one;
    // Budget: the 16-character label and the printed line of one entry
    // (entry, layer, row, column, rate); recipient_line, the printed line of
    // the flow an entry sends to a second cell (the same items).
    std::string_view budget_label, rate_line, recipient_line;
};

// The flow of one entry whose cell is active: Q as the budget output carries
// it (printed, saved, kept in the allocation column, and written to the
// transport link file) and D, the double-precision amount summed into the
// budget row. A head-dependent package gives the flow of one entry once, in
// a function of its header that its budget phase and the link file call.
struct EntryFlow {
    float Q = 0.0f;
    double D = 0.0;
};

}  // namespace vld
