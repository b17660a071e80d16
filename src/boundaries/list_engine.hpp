// The phases of the list engine and the budget output of a list package
// (see list_package.hpp for the layout of the list).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "boundaries/list_package.hpp"
#include "boundaries/stress_input.hpp"
#include "context/simulation.hpp"

namespace vld {

// The whole list of a package, and its record L (1-based).
inline std::span<float> package_list(Simulation& sim, const ListPackage& p) {
    return sim.RX.span(p.LIST, p.list_size());
}
inline float* package_record(Simulation& sim, const ListPackage& p, int L) {
    return sim.RX.ptr(p.LIST) + static_cast<std::ptrdiff_t>(L - 1) * p.RECLEN;
}

// The 0-based index in the grid arrays of a record's cell.
inline std::int64_t cell_index(const ListCell& c, int NUMCOL, int NUMROW) {
    return (static_cast<std::int64_t>(c.K - 1) * NUMROW + (c.I - 1)) * NUMCOL + (c.J - 1);
}
inline std::int64_t cell_index(const Simulation& sim, const ListCell& c) {
    return cell_index(c, sim.NUMCOL, sim.NUMROW);
}

// --- phases of a list package -------------------------------------------------------

// Allocate phase: items 0 to 2 of the package file on the package's unit;
// reserves the list in RX and prints the package's settings on IULIST. A
// package with off_when_empty and a maximum below 1 sets its unit in
// TYPEUNIT to 0.
void list_package_allocate(Simulation& sim, ListPackage& p, const ListPackageTraits& s);

// Parameter-definition phase: the list-parameter definitions into the
// parameter section, echoed on IUGLOB in pass 1 only.
void list_package_read_parameters(Simulation& sim, ListPackage& p, const ListPackageTraits& s, int IPASS);

// Stress-period phase: the counts of the period, the list (or the reuse of
// last period's) and the activation of the named parameters.
void list_package_read_period(Simulation& sim, ListPackage& p, const ListPackageTraits& s);

// Every entry of the current list (1 to NACT, in list order), whatever its
// cell: visit(rec, c, cell, active) with the entry's cell c, its 0-based
// index and whether its IBOUND is above zero. Readers that must name every
// entry of the period (the transport link file) walk the list with it.
template <class Visit>
void for_each_current_entry(Simulation& sim, const ListPackage& p, Visit&& visit) {
    if (p.NACT < 1) return;
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* rec = package_record(sim, p, 1);
    for (int L = 1; L <= p.NACT; ++L, rec += p.RECLEN) {
        const ListCell c = record_cell(rec);
        const std::int64_t cell = cell_index(sim, c);
        visit(rec, c, cell, IBOUND[cell] > 0);
    }
}

// The loop of a formulate phase: term(rec, cell) for every active record
// (1 to NACT, in list order) whose cell has IBOUND > 0; cell is the 0-based
// cell index. The term is the package's own arithmetic, inlined here.
template <class Term>
void for_each_active_entry(Simulation& sim, const ListPackage& p, Term&& term) {
    for_each_current_entry(sim, p, [&](const float* rec, const ListCell&, std::int64_t cell, bool active) {
        if (active) term(rec, cell);
    });
}

// Stops the run for a parameter whose active instance lies outside the list
// of LISTMAX records (a fault of the tables, never of the input).
[[noreturn]] void instance_outside_list(const ParameterTables& par, int IP, int LISTMAX);

// The definition records of the instance of list parameter IP that is
// active in the current stress period (PARSTATE): visit(L) for each of its
// records L (1-based in the list), in order. The instance's records follow
// the parameter's first record in blocks of equal length, one per instance.
// Nothing is visited while the parameter is not active.
template <class Visit>
void for_each_active_instance_record(const ParameterTables& par, int IP, int LISTMAX, Visit&& visit) {
    const int k = par.PARSTATE[IP];
    if (k < 1) return;
    const InstanceBlock b = instance_block(par, IP, k);
    if (b.count < 1) return;
    if (b.first < 1 || b.first - 1 + b.count > LISTMAX) instance_outside_list(par, IP, LISTMAX);
    for (int L = b.first; L < b.first + b.count; ++L) visit(L);
}

// The entries of the active instance of list parameter IP in LIST (LISTMAX
// records of RECLEN reals): term(rec, cell) for each record whose cell has
// IBOUND > 0, in order; cell is the 0-based cell index.
template <class Term>
void for_each_active_instance_entry(const ParameterTables& par, int IP, const float* LIST, int LISTMAX, int RECLEN,
                                    int NUMCOL, int NUMROW, const std::int32_t* IBOUND, Term&& term) {
    for_each_active_instance_record(par, IP, LISTMAX, [&](int L) {
        const float* rec = LIST + static_cast<std::ptrdiff_t>(L - 1) * RECLEN;
        const std::int64_t cell = cell_index(record_cell(rec), NUMCOL, NUMROW);
        if (IBOUND[cell] > 0) term(rec, cell);
    });
}

// How the entries' flows enter the budget row.
enum class BudgetSides {
    by_sign,       // D of a negative Q is an outflow, of a positive Q an inflow
    outflow_only,  // every D is an outflow (the rate in stays 0)
};

// The budget output of one list package at one time step: the mode chosen
// from the cell-by-cell unit and ICBCFL, the compact-list header, the printed
// lines, BUFF, the allocation column, the full record and the budget row.
// One ListBudget is one cell-by-cell record under the traits' label, one row
// of the budget table and one write of each entry's flow_field(); a second
// record is a second ListBudget built after this one's finish()
// (docs/architecture.md, "Budgets and cell-by-cell records"). The package's
// budget loop reports every active entry in list order through entry(), and
// a second cell that an entry sends part of its flow to through recipient()
// right after it.
class ListBudget {
public:
    // compact_entries is the number of compact-list entries the step writes
    // (NACT, or more when entries have a recipient).
    ListBudget(Simulation& sim, ListPackage& p, const ListPackageTraits& s, BudgetSides sides, int compact_entries);
    ListBudget(Simulation& sim, ListPackage& p, const ListPackageTraits& s, BudgetSides sides)
        : ListBudget(sim, p, s, sides, p.NACT) {}
    // The output of entry L in cell c (0-based), with its flow when active.
    void entry(int L, float* rec, const ListCell& c, std::int64_t cell, bool active, const EntryFlow& f);
    // The flow R that entry L sends into cell c: an inflow when applied (the
    // cell takes it), otherwise a compact entry of rate 0 and nothing else.
    void recipient(int L, const float* rec, const ListCell& c, std::int64_t cell, bool applied, float R);
    // The full record and the budget row.
    void finish();

    int mode() const { return mode_; }

private:
    void heading();

    Simulation& sim_;
    ListPackage& p_;
    const ListPackageTraits& s_;
    BudgetSides sides_;
    int mode_ = 0;        // 0 none, -1 print, 1 full record, 2 compact list
    int naux_saved_ = 0;  // auxiliary values per compact entry
    bool heading_done_ = false;
    double ratin_ = 0.0, ratout_ = 0.0;
    float* BUFF_;
    const std::int32_t* IBOUND_;
};

// Budget phase of a list package: for each active entry in list order,
// flow(rec, cell) gives the flow of an entry whose cell has IBOUND > 0 (cell
// is the 0-based cell index); entries of other cells have flow 0. A compact
// list carries the auxiliary values when output control's AUXSAVFLG is set.
template <class Flow>
void list_package_budget(Simulation& sim, ListPackage& p, const ListPackageTraits& s, BudgetSides sides, Flow&& flow) {
    ListBudget b(sim, p, s, sides);
    const std::int32_t* IBOUND = sim.IBOUND();
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(sim, p, L);
        const ListCell c = record_cell(rec);
        const std::int64_t cell = cell_index(sim, c);
        const bool active = IBOUND[cell] > 0;
        const EntryFlow f = active ? flow(static_cast<const float*>(rec), cell) : EntryFlow{};
        b.entry(L, rec, c, cell, active, f);
    }
    b.finish();
}

}  // namespace vld
