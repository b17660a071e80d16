// Define, allocate-once and global read phases of a simulation, and the
// allocation of the grid and process work arrays.
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "driver/phases.hpp"
#include "global/memchk.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// The status reported for a work array that could not be allocated (the
// value a Fortran runtime gives for an allocation failure).
constexpr int ALLOCATION_FAILURE_STATUS = 5014;

// The types of SLOTS that the name file lists, as "BCF6, LPF", and how many.
std::string listed_types(const Simulation& sim, std::span<const int> slots, int& count) {
    std::string listed;
    count = 0;
    for (int s : slots) {
        if (!has(sim, s)) continue;
        ++count;
        listed += std::string(count > 1 ? ", " : "") + std::string(type_names()[s].trimmed());
    }
    return listed;
}

// The solver slots, in the order of the solver table.
constexpr auto SOLVER_SLOTS = [] {
    std::array<int, std::size(SOLVER_TYPES)> slots{};
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = SOLVER_TYPES[i].slot;
    return slots;
}();

// A simulation solves its equations with exactly one solver: two solvers
// would each take the same equations in turn within one iteration, and the
// second would undo what the first reported. It forms them with at most one
// flow package: two would add their conductances and storage into the same
// equations, and both budgets would report the mixture. (The global check
// after the first pass's preparation refuses a solver without a flow
// package; a name file without a solver runs only while it has nothing to
// solve.)
void refuse_several_solvers_or_flow_packages(Simulation& sim) {
    const std::pair<std::span<const int>, const char*> kinds[] = {{SOLVER_SLOTS, "SOLVER"},
                                                                  {FLOW_PACKAGE_SLOTS, "FLOW PACKAGE"}};
    for (const auto& [slots, kind] : kinds) {
        int count = 0;
        const std::string listed = listed_types(sim, slots, count);
        if (count <= 1) continue;
        const std::string message = "NAME FILE \"" + std::string(sim.run.NAMEFILE.trimmed()) +
                                    "\" LISTS MORE THAN ONE " + kind + " (" + listed +
                                    "); A SIMULATION USES EXACTLY ONE -- STOP EXECUTION (VLDN)";
        sim.io.write(sim.IUGLOB, "(1X,/,1X,'ERROR: ',A)", message);
        USTOP(message);
    }
}

// Lengths of X, Z and IX: the counted elements, at least 1.
std::int64_t counted_at_least_one(std::int64_t next) { return next - 1 > 0 ? next - 1 : 1; }

}  // namespace

int allocation_status(const std::function<void()>& allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        return ALLOCATION_FAILURE_STATUS;
    } catch (const std::length_error&) {
        return ALLOCATION_FAILURE_STATUS;
    }
    return 0;
}

void allocation_failed(Simulation& sim, std::string_view layout, int status) {
    sim.io.write(CONSOLE, layout, status);
    if (sim.IULIST > 0 && sim.io.is_open(sim.IULIST)) sim.io.write(sim.IULIST, layout, status);
    USTOP(" ");
}

void global_phases(Simulation& sim, DriverServices& svc) {
    DriverState& d = sim.drv;
    Run& run = sim.run;

    // Define phase. GWF1SFR1DF, GWF1LAK3DF, GWF1GAG5DF and GWF1MNW1DF follow
    // PES1BAS6DF, in this order, always.
    svc.GLO1BAS6DF(sim);
    svc.OBS1BAS6DF(sim);
    svc.SEN1BAS6DF(sim);
    svc.PES1BAS6DF(sim);
    svc.GWF1SFR1DF(sim);
    svc.GWF1LAK3DF(sim);
    svc.GWF1GAG5DF(sim);
    svc.GWF1MNW1DF(sim);
    refuse_several_solvers_or_flow_packages(sim);

    // Global allocation and read.
    svc.GLO1BAS6AL(sim);
    d.LENGX = sim.GX.next() - 1;
    d.LENGZ = sim.GZ.next() - 1;
    d.LENIG = sim.IG.next() - 1;
    if (const int status = allocation_status([&] {
            sim.GX.allocate(d.LENGX);
            sim.GZ.allocate(d.LENGZ);
            sim.IG.allocate(d.LENIG);
        });
        status != 0)
        allocation_failed(
            sim, "(1X,'ALLOCATION OF ARRAYS GX, GZ, AND IG FAILED,',' RETURNED ERROR MESSAGE NUMBER: ',I6)", status);
    MEMCHKG(sim.io, sim.GX.next(), sim.IG.next(), sim.GZ.next(), d.LENGX, d.LENIG, d.LENGZ, sim.IUGLOB, sim.IFAIL,
            run.IUERRF);
    if (sim.IFAIL > 0) error_stop(sim);
    svc.GLO1BAS6RP(sim);

    // Allocate-once phase. GWF1LPF1ALG (LPF) and GWF1HUF2ALG,
    // GWF1HUF2LVDA1ALG, GWF1HUF2KDEP1ALG (all three on HUF2) come first.
    if (has(sim, slot::LPF)) svc.GWF1LPF1ALG(sim);
    if (has(sim, slot::HUF2)) {
        svc.GWF1HUF2ALG(sim);
        svc.GWF1HUF2LVDA1ALG(sim);
        svc.GWF1HUF2KDEP1ALG(sim);
    }
    // The solver: one of the table's, since refuse_several_solvers_or_flow_packages let at
    // most one through.
    for (const SolverType& s : SOLVER_TYPES)
        if (has(sim, s.slot)) svc.solver_allocate(sim, s.slot);
    if (sim.SENFLG > 0) svc.SEN1BAS6AL(sim);
    if (sim.PESFLG > 0) svc.PES1BAS6AL(sim);
    if (sim.OBSFLG > 0) svc.OBS1BAS6AL(sim);
    // The observation types allocate on their own units (without the
    // observation process they switch themselves off).
    if (has(sim, slot::HOB)) svc.observation_allocate(sim, slot::HOB);
    if (has(sim, slot::DROB)) svc.observation_allocate(sim, slot::DROB);
    if (has(sim, slot::RVOB)) svc.observation_allocate(sim, slot::RVOB);
    if (has(sim, slot::GBOB)) svc.observation_allocate(sim, slot::GBOB);
    if (has(sim, slot::STOB)) svc.observation_allocate(sim, slot::STOB);
    if (has(sim, slot::CHOB)) svc.observation_allocate(sim, slot::CHOB);
    if (has(sim, slot::DTOB)) svc.observation_allocate(sim, slot::DTOB);
    if (has(sim, slot::ADV2)) svc.observation_allocate(sim, slot::ADV2);
    if (sim.OBSFLG > 0) svc.OBS1BAS6AC(sim);

    // X, Z, IX and XHS, then the name tables, each group in one step.
    d.LENX = counted_at_least_one(sim.X.next());
    d.LENZ = counted_at_least_one(sim.Z.next());
    d.LENIX = counted_at_least_one(sim.IX.next());
    const std::int64_t xhs = xhs_need(sim.SENFLG, d.IUHEAD, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, d.MXSEN);
    if (xhs > std::numeric_limits<std::int32_t>::max()) {
        const std::string message = "THE SENSITIVITY ARRAYS KEPT IN MEMORY NEED " + std::to_string(xhs) +
                                    " ELEMENTS OF XHS, MORE THAN A 32-BIT LOCATION CAN ADDRESS: GIVE IUHEAD A UNIT "
                                    "IN THE SENSITIVITY INPUT TO KEEP THEM IN SCRATCH FILES -- STOP EXECUTION (VLDN)";
        sim.io.write(sim.IUGLOB, "(1X,/,1X,'ERROR: ',A)", message);
        USTOP(message);
    }
    d.LENXHS = xhs > 0 ? xhs : 1;
    if (const int status = allocation_status([&] {
            sim.X.allocate(d.LENX);
            sim.Z.allocate(d.LENZ);
            sim.IX.allocate(d.LENIX);
            sim.XHS.allocate(d.LENXHS);
        });
        status != 0)
        allocation_failed(
            sim, "(1X,'ALLOCATION OF ARRAYS X, Z, IX, AND XHS FAILED,',/,' RETURNED ERROR MESSAGE NUMBER: ',I6)",
            status);
    d.NDD = d.ND > 0 ? d.ND : 1;
    if (const int status = allocation_status([&] {
            d.NIPRNAM.allocate(d.IPR);
            d.EQNAM.allocate(d.MPR);
            d.NAMES.allocate(static_cast<std::int64_t>(d.ND) + d.IPR + d.MPR);
            d.OBSNAM.allocate(d.NDD);
        });
        status != 0)
        allocation_failed(sim,
                          "(1X,'ALLOCATION OF ARRAYS NIPRNAM, EQNAM, NAMES, AND',' OBSNAM FAILED,',/,"
                          "' RETURNED ERROR MESSAGE NUMBER: ',I6)",
                          status);
    // Each name table is dimensioned at its need.
    const int nd_need = d.ND > 0 ? d.ND : 1;
    MEMCHK(sim.io, sim.X.next(), sim.IX.next(), sim.Z.next(), d.LENX, d.LENIX, d.LENZ, sim.IUGLOB, sim.SENFLG, d.IUHEAD,
           d.LENXHS, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, d.MXSEN, sim.IFAIL, run.IUERRF, d.NDD, nd_need, d.MPR, d.MPR,
           d.IPR, d.IPR);
    if (sim.IFAIL > 0) error_stop(sim);

    // Global read phase.
    if (d.IBEFLG == 2 || sim.SENFLG > 0 || sim.ISENALL < 0) svc.SEN1BAS6RP(sim);
    if (sim.PESFLG > 0 || d.IBEFLG == 2) svc.PES1BAS6RP(sim);
    if (sim.OBSFLG > 0) svc.OBS1BAS6RP(sim);
    if (has(sim, slot::HOB)) svc.observation_read(sim, slot::HOB);
    if (has(sim, slot::DROB)) svc.observation_read(sim, slot::DROB);
    if (has(sim, slot::RVOB)) svc.observation_read(sim, slot::RVOB);
    if (has(sim, slot::GBOB)) svc.observation_read(sim, slot::GBOB);
    if (has(sim, slot::STOB)) svc.observation_read(sim, slot::STOB);
    if (has(sim, slot::CHOB)) svc.observation_read(sim, slot::CHOB);
    if (has(sim, slot::DTOB)) svc.observation_read(sim, slot::DTOB);
    if (has(sim, slot::ADV2)) svc.observation_read(sim, slot::ADV2);
    if (sim.OBSFLG > 0) svc.OBS1BAS6CK(sim);
    if (sim.PROCMODE >= -1) svc.OBS1BAS6QM(sim);
    // The solver's global read, unless it reads all its input when it allocates.
    for (const SolverType& s : SOLVER_TYPES)
        if (s.reads && has(sim, s.slot)) svc.solver_read(sim, s.slot);
    if (sim.SENFLG > 0) svc.SEN1BAS6CM(sim);
    // GWF1LPF1RPGD (LPF), GWF1HUF2RPGD (HUF2), GWF1HUF2LVDA1RPGD (LVDA) and
    // GWF1HUF2KDEP1RPGD (KDEP) end the phase. The porosity parameters of the
    // ADV2 file, read above, name hydrogeologic units when the particles are
    // tracked by unit: their units are found as soon as GWF1HUF2RPGD has
    // read the unit names.
    if (has(sim, slot::LPF)) svc.GWF1LPF1RPGD(sim);
    if (has(sim, slot::HUF2)) svc.GWF1HUF2RPGD(sim);
    if (has(sim, slot::ADV2) && sim.adv.IADVHUF > 0) svc.find_porosity_parameter_units(sim);
    if (has(sim, slot::LVDA)) svc.GWF1HUF2LVDA1RPGD(sim);
    if (has(sim, slot::KDEP)) svc.GWF1HUF2KDEP1RPGD(sim);

    // The observation, sensitivity and estimation readers report their input
    // errors through IFAIL. Act on it before the first pass: a later routine
    // (the routing link's allocate phase) clears IFAIL before the first test
    // that would otherwise find it.
    if (sim.IFAIL > 0) error_stop(sim);
}

}  // namespace vld
