// Sensitivity terms of parameters of drains with return flow.
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Each flowing drain record raises RIGHTSIDE at its own cell, and with the return-flow option
// lowers it at the recipient by the proportion P of the same amount. Both updates accumulate, so
// drains may share a cell or a recipient.
void SEN1DRT1FM(const ParameterTables& par, int LISTMAX, const float* DRTLIST, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, const std::int32_t* IBOUND, float* RIGHTSIDE, int SENPIDX, int RECLEN,
                int DRTRFLG) {
    for_each_active_instance_entry(
        par, SENPIDX, DRTLIST, LISTMAX, RECLEN, NUMCOL, NUMROW, IBOUND, [&](const float* rec, std::int64_t cell) {
            const double h = HNEW[cell];
            const float E = list_field(rec, drtlist::ELEVATION), Cf = list_field(rec, drtlist::COND);
            if (!(h > static_cast<double>(E))) return;
            const double t = (static_cast<double>(E) - h) * static_cast<double>(Cf);
            RIGHTSIDE[cell] = static_cast<float>(RIGHTSIDE[cell] - t);
            // Without the return-flow option a record has no recipient fields.
            if (DRTRFLG <= 0) return;
            const ListCell r = recipient_cell(rec);
            // Layer 0 marks a drain without a recipient; its own term above has already been
            // added.
            if (r.K == 0) return;
            // The recipient takes its share whatever its IBOUND; a recipient
            // outside the grid takes nothing.
            if (r.K < 1 || r.K > NUMLAY || r.I < 1 || r.I > NUMROW || r.J < 1 || r.J > NUMCOL) return;
            const float P = list_field(rec, drtlist::RETURN_PROPORTION);
            // The sign is opposite to the drain's, as the recipient gains water: h = 12, E = 10,
            // Cf = 3 and P = 0.5 add 6 at the drain and take 3 from the recipient.
            const float t2 = static_cast<float>((h - static_cast<double>(E)) * static_cast<double>(P * Cf));
            float& rr = RIGHTSIDE[cell_index(r, NUMCOL, NUMROW)];
            rr -= t2;
        });
}

void SEN1DRT1FM(Simulation& sim) {
    const ListPackage& p = sim.drt.list;
    // NEXTRA, the list's count of extra fields, serves as the return-flow switch DRTRFLG.
    SEN1DRT1FM(sim.par, p.LISTMAX, sim.RX.ptr(p.LIST), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IBOUND(),
               sim.RIGHTSIDE(), sim.drv.SENPIDX, p.RECLEN, p.NEXTRA);
}

// Goes through the package's active entries rather than one parameter's definition records,
// because the drain's head responds to a parameter of any type. HSENS is read as the last
// iteration left it, so the term has to be rebuilt in every iteration.
void drain_return_sensitivity_terms(Simulation& sim) {
    const ListPackage& p = sim.drt.list;
    if (p.NEXTRA <= 0) return;
    const double* HNEW = sim.HNEW();
    const double* HSENS = sim.HSENS();
    const std::int32_t* IBOUND = sim.IBOUND();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    for_each_active_entry(sim, p, [&](const float* rec, std::int64_t cell) {
        // The drain's flow, and with it the return, depends on head only above the elevation; at
        // or below it the derivative is zero.
        if (!(HNEW[cell] > static_cast<double>(list_field(rec, drtlist::ELEVATION)))) return;
        const ListCell r = recipient_cell(rec);
        if (r.K < 1 || r.K > sim.NUMLAY || r.I < 1 || r.I > sim.NUMROW || r.J < 1 || r.J > sim.NUMCOL) return;
        const std::int64_t recipient = cell_index(sim, r);
        // The flow formulation gives the return to variable-head cells only.
        if (IBOUND[recipient] <= 0) return;
        const double PC = static_cast<double>(list_field(rec, drtlist::RETURN_PROPORTION)) *
                          static_cast<double>(list_field(rec, drtlist::COND));
        // With P = 0.5, C = 4 and HSENS = 0.25 at the drain cell, the recipient's RIGHTSIDE falls
        // by 0.5.
        RIGHTSIDE[recipient] = static_cast<float>(RIGHTSIDE[recipient] - PC * HSENS[cell]);
    });
}

}  // namespace vld
