// The list engine of the list-based stress packages: items 0 to 2, the
// parameter definitions, the stress-period lists and the budget output.
#include "boundaries/list_engine.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Line = FixedStr<200>;

std::string routine_name(const ListPackageTraits& s, std::string_view phase) {
    return std::string(s.routine) + std::string(phase);
}

// The layout the list reader and the parameter routines are given.
ListLayout layout_of(const Simulation& sim, const ListPackage& p, const ListPackageTraits& s,
                     std::string_view heading) {
    ListLayout l;
    l.package_name = s.package_name;
    l.parameter_type = s.parameter_type;
    l.RECLEN = p.RECLEN;
    l.IAL = p.CBALLOC;
    l.CAUX = std::span<const FixedStr<16>>(p.AUXNAM);
    l.NAUX = p.NAUX;
    l.ISCLOC1 = s.ISCLOC1;
    l.ISCLOC2 = s.ISCLOC2;
    l.LABEL = heading;
    l.FREEFLG = sim.FREEFLG;
    return l;
}

// Runs read, which reads part of the package file and may stop the run with
// a message of its own; a stop then gets one more line on out_unit that says
// where in which file the input was being read (and at which entry, when the
// package's own reader knows it).
template <class F>
void naming_the_input(Simulation& sim, ListPackage& p, int out_unit, const ListPackageTraits& s, int IN,
                      std::string_view where, F&& read) {
    p.entry_in_hand = 0;
    naming_the_input(sim.io, out_unit, s.package_name, IN, where, read, &p.entry_in_hand);
    p.entry_in_hand = 0;
}

// Reads NLIST entries into records LSTBEG onward from unit IN: by the
// package's own reader, else by ULSTRD with the echo under HEADING.
void read_entries(Simulation& sim, ListPackage& p, const ListPackageTraits& s, int NLIST, int LSTBEG, int IN,
                  int out_unit, int print_flag, std::string_view heading) {
    if (s.read_entries != nullptr) {
        s.read_entries(sim, p, NLIST, LSTBEG, IN, out_unit, print_flag);
        return;
    }
    ULSTRD(sim.io, NLIST, package_list(sim, p), LSTBEG, p.RECLEN, p.LISTMAX, p.CBALLOC, IN, out_unit, heading,
           std::span<const FixedStr<16>>(p.AUXNAM), p.NAUX, sim.FREEFLG, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, s.ISCLOC1,
           s.ISCLOC2, print_flag);
}

std::string period_text(const Simulation& sim) { return "STRESS PERIOD " + std::to_string(sim.PERNUM); }

// The package's option of a word (its word or its alias), or nullptr.
const ListOption* option_of(const ListPackageTraits& s, std::string_view w) {
    for (const ListOption& o : s.options)
        if (w == o.word || (!o.alias.empty() && w == o.alias)) return &o;
    return nullptr;
}

// Whether option o was read: its setting of the shared state above 0, or
// its bit of the package's own raised.
bool option_read(const ListPackage& p, const ListOption& o) {
    return o.own_bit != 0 ? (p.own_options & o.own_bit) != 0 : p.*(o.flag) > 0;
}

}  // namespace

void instance_outside_list(const ParameterTables& par, int IP, int LISTMAX) {
    USTOP("RECORDS OF THE ACTIVE INSTANCE OF PARAMETER " + std::string(par.PARNAM[IP].trimmed()) +
          " LIE OUTSIDE THE LIST OF " + std::to_string(LISTMAX) + " RECORDS -- STOP EXECUTION");
}

// --- allocate phase ------------------------------------------------------------

void list_package_allocate(Simulation& sim, ListPackage& p, const ListPackageTraits& s) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IULIST;
    const std::string routine = routine_name(s, "ALP");

    io.write(out_unit, s.banner, IN);
    p.NACT = 0;
    p.NNONPAR = 0;

    // Item 0 and the optional PARAMETER line (item 1).
    Line line;
    URDCOM(io, IN, out_unit, line);
    if (!s.counts_in_item) UPARLSTAL(sim, IN, out_unit, line, p.NPAR, p.PARREC);

    // Item 2: the maximum of active entries, the cell-by-cell unit (not for
    // every package), the parameter counts (for some) and the options.
    std::int32_t v[4] = {0, 0, 0, 0};
    const int nfields = (s.has_cbc ? 2 : 1) + (s.counts_in_item ? 2 : 0);
    int colnext = read_item_integers(sim, line, std::span<std::int32_t>(v, static_cast<std::size_t>(nfields)), IN,
                                     out_unit, s.counts_in_item ? "ITEM 1" : "ITEM 2", routine);
    const int mxact = v[0];
    const int cbunit = s.has_cbc ? v[1] : 0;
    io.write(out_unit, s.maximum_line, mxact);
    p.CBUNIT = cbunit;
    if (s.has_cbc) {
        if (cbunit < 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')");
        if (cbunit > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT ',I4)", cbunit);
    }
    if (s.counts_in_item) {
        // Negative counts reserve nothing, as on a PARAMETER line.
        p.NPAR = std::max(v[nfields - 2], 0);
        p.PARREC = std::max(v[nfields - 1], 0);
        if (p.NPAR < 1)
            io.write(out_unit, "(1X,A)", "No named parameters");
        else
            io.write(out_unit, "(1X,I5,' Named Parameters     ',I5,' List entries')", p.NPAR, p.PARREC);
    }

    p.CBALLOC = 0;
    p.NEXTRA = 0;
    p.NAUX = 0;
    p.NOPRINT = 0;
    p.own_options = 0;
    for (const ListOption& o : s.options)
        if (o.own_bit == 0) p.*(o.flag) = 0;
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    // The option words, until a word that is none of the package's.
    for (;;) {
        URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
        const ListOption* o = option_of(s, word_at(line, wordfirst, wordlast));
        if (o == nullptr) break;
        if (o->names_variable) {
            URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
            int& count = p.*(o->flag);
            if (count < MXLSTAUX) {
                FixedStr<16>& name = p.AUXNAM[static_cast<std::size_t>(count++)];
                name = word_at(line, wordfirst, wordlast);
                io.write(out_unit, o->line, name);
            }
        } else {
            if (o->own_bit != 0)
                p.own_options |= o->own_bit;
            else
                p.*(o->flag) = o->fields > 0 ? o->fields : 1;
            io.write(out_unit, o->line);
        }
    }
    for (const ListOption& o : s.options)
        if (o.own_allocation_column && option_read(p, o) && p.CBALLOC == 1) p.CBALLOC = 2;
    // Binary budget records must reach a binary data file of the name file.
    check_cbc_unit(io, p.CBUNIT, IN, out_unit, routine);

    // The list: a maximum below 0 counts as 0, so that the reservation never
    // runs backward and the parameter section starts at record 1 at the lowest.
    p.MXACT = std::max(mxact, 0);
    p.RECLEN = p.CBALLOC + p.NAUX + 3 + s.NFIELD + p.NEXTRA;
    const std::int64_t records = static_cast<std::int64_t>(p.MXACT) + p.PARREC;
    const std::int64_t reals = records * p.RECLEN;
    // A list that a 32-bit location cannot reach stops here, where the
    // message can name the counts and the file they came from.
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    if (sim.RX.used() + reals > limit) {
        io.write(stress_message_unit(sim.io, out_unit),
                 "(1X,/,1X,I11,' ENTRIES OF',I3,' VALUES (',I10,' ACTIVE AT ONE TIME AND',I11,' FOR PARAMETERS)',"
                 "' WOULD TAKE THE RX ARRAY BEYOND ',I10,' ELEMENTS',/,1X,'-- IN ITEMS 1 AND 2 OF THE ',A,"
                 "' FILE ON UNIT',I4,' (',A,') -- STOP EXECUTION (',A,')')",
                 records, p.RECLEN, p.MXACT, p.PARREC, limit, s.package_name, IN, io.name_of(IN), routine);
        USTOP(" ");
    }
    p.LIST = sim.RX.reserve(reals);
    p.LISTMAX = static_cast<int>(records);
    p.PARFIRST = p.MXACT + 1;  // within int: the list fits

    if (s.off_when_empty && mxact < 1) {
        io.write(out_unit, s.deactivate_line);
        sim.TYPEUNIT[s.type_slot] = 0;
    }
    io.write(out_unit, s.rx_line, reals);
}

// --- parameter definitions ---------------------------------------------------------

void list_package_read_parameters(Simulation& sim, ListPackage& p, const ListPackageTraits& s, int IPASS) {
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IUGLOB;
    if (IPASS == 1) sim.io.write(out_unit, s.parameter_count_line, p.NPAR);
    if (p.NPAR < 1) return;
    const int print_flag = p.NOPRINT == 1 ? 99 : IPASS;
    naming_the_input(sim, p, out_unit, s, IN, "THE PARAMETER DEFINITIONS", [&] {
        read_list_parameter_definitions(sim, s.package_name, s.parameter_type, IN, out_unit, p.NPAR, p.LISTMAX,
                                        p.PARFIRST, IPASS, [&](int first, int count) {
                                            read_entries(sim, p, s, count, first, IN, out_unit, print_flag,
                                                         s.parameter_heading);
                                        });
    });
}

// --- stress period ---------------------------------------------------------------------

void list_package_read_period(Simulation& sim, ListPackage& p, const ListPackageTraits& s) {
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[s.type_slot];
    const int out_unit = sim.IULIST;
    const std::string routine = routine_name(s, "RPSS");
    const std::string where = period_text(sim);

    // Item 4: the entry count, and with parameters the number to activate.
    std::int32_t counts[2] = {0, 0};
    read_counts(sim, IN, out_unit, std::span<std::int32_t>(counts, p.NPAR > 0 ? 2 : 1), "THE COUNTS OF " + where,
                routine);
    const int entry_count = counts[0];
    const int NP = counts[1];

    const int print_flag = p.NOPRINT == 1 ? 99 : 1;
    const int signed_listing_unit = p.NOPRINT == 1 ? -out_unit : out_unit;

    if (entry_count < 0) {
        io.write(out_unit, s.reuse_line);
    } else {
        p.NNONPAR = entry_count;
    }
    if (entry_count > 0) {
        const int MXACT = p.PARFIRST - 1;
        if (p.NNONPAR > MXACT) {
            io.write(out_unit, s.overflow_line, p.NNONPAR, MXACT);
            write_input_place(sim.io, out_unit, where, s.package_name, IN);
            USTOP(" ");
        }
        naming_the_input(sim, p, out_unit, s, IN, where,
                         [&] { read_entries(sim, p, s, p.NNONPAR, 1, IN, out_unit, print_flag, s.period_heading); });
    }

    p.NACT = p.NNONPAR;
    const ListLayout layout = layout_of(sim, p, s, s.period_heading);
    naming_the_input(sim, p, out_unit, s, IN, where, [&] {
        if (s.activate_entries == nullptr) {
            activate_list_parameters(sim, layout, IN, signed_listing_unit, NP, package_list(sim, p), p.LISTMAX,
                                     p.PARFIRST - 1, p.NACT);
            return;
        }
        PRESET(sim, s.parameter_type);
        for (int k = 1; k <= NP; ++k) s.activate_entries(sim, p, IN, signed_listing_unit);
    });

    if (p.NACT == 1 && !s.count_line_one.empty())
        io.write(out_unit, s.count_line_one, p.NACT);
    else
        io.write(out_unit, s.count_line, p.NACT);
}

// --- budget output ----------------------------------------------------------------------

ListBudget::ListBudget(Simulation& sim, ListPackage& p, const ListPackageTraits& s, BudgetSides sides,
                       int compact_entries)
    : sim_(sim), p_(p), s_(s), sides_(sides), BUFF_(sim.BUFF()), IBOUND_(sim.IBOUND()) {
    if (p.CBUNIT < 0 && sim.ICBCFL != 0) mode_ = -1;
    if (p.CBUNIT > 0) mode_ = sim.ICBCFL;
    if (mode_ == 2) {
        naux_saved_ = sim.bas.oc.AUXSAVFLG == 0 ? 0 : p.NAUX;
        static_assert(sizeof(FixedStr<16>) == 16, "auxiliary names are written as consecutive 16-byte texts");
        UBDSV4(sim.io, sim.STEPNUM, sim.PERNUM, s.budget_label, naux_saved_, p.AUXNAM[0].data(), p.CBUNIT, sim.NUMCOL,
               sim.NUMROW, sim.NUMLAY, compact_entries, sim.IULIST, sim.DELT, sim.TPER, sim.TSIM, IBOUND_);
    }
    std::fill(BUFF_, BUFF_ + sim.NUMCELL, 0.0f);
}

void ListBudget::heading() {
    if (heading_done_) return;
    sim_.io.write(sim_.IULIST, "(1X,/,1X,A,'   PERIOD ',I4,'   STEP ',I3)", FixedStr<16>(s_.budget_label), sim_.PERNUM,
                  sim_.STEPNUM);
    heading_done_ = true;
}

void ListBudget::entry(int L, float* rec, const ListCell& c, std::int64_t cell, bool active, const EntryFlow& f) {
    if (active) {
        if (mode_ == -1) {
            heading();
            sim_.io.write(sim_.IULIST, s_.rate_line, L, c.K, c.I, c.J, f.Q);
        }
        BUFF_[cell] += f.Q;
        if (sides_ == BudgetSides::outflow_only) {
            ratout_ -= f.D;
        } else if (f.Q < 0.0f) {
            ratout_ -= f.D;
        } else if (f.Q > 0.0f) {
            ratin_ += f.D;
        }
    }
    if (mode_ == 2)
        UBDSVB(sim_.io, p_.CBUNIT, sim_.NUMCOL, sim_.NUMROW, c.J, c.I, c.K, f.Q, rec, p_.RECLEN, naux_saved_,
               p_.first_aux(), IBOUND_, sim_.NUMLAY);
    if (p_.CBALLOC >= 1) list_field(rec, p_.flow_field()) = f.Q;
}

void ListBudget::recipient(int L, const float* rec, const ListCell& c, std::int64_t cell, bool applied, float R) {
    if (!applied) R = 0.0f;
    if (applied) {
        if (mode_ == -1) {
            heading();
            sim_.io.write(sim_.IULIST, s_.recipient_line, L, c.K, c.I, c.J, R);
        }
        BUFF_[cell] += R;
        ratin_ += static_cast<double>(R);
    }
    if (mode_ == 2)
        UBDSVB(sim_.io, p_.CBUNIT, sim_.NUMCOL, sim_.NUMROW, c.J, c.I, c.K, R, rec, p_.RECLEN, naux_saved_,
               p_.first_aux(), IBOUND_, sim_.NUMLAY);
}

void ListBudget::finish() {
    if (mode_ == 1 && p_.NACT != 0)
        UBUDSV(sim_.io, sim_.STEPNUM, sim_.PERNUM, s_.budget_label, p_.CBUNIT, BUFF_, sim_.NUMCOL, sim_.NUMROW,
               sim_.NUMLAY, sim_.IULIST);
    add_budget_term(sim_, s_.budget_label, static_cast<float>(ratin_), static_cast<float>(ratout_));
}

}  // namespace vld
