// Sensitivities of time-variant specified heads.
#include "boundaries/gwf1chd6.hpp"
#include "boundaries/list_engine.hpp"
#include "sensitivity/sen1_terms.hpp"

namespace vld {

// Writes the head derivative straight into HSENS, since at a specified-head cell it is prescribed
// by the definition record's factors. The value is assigned, not added, so repeating the call with
// the same inputs leaves the same result, and when several records name one cell the last one
// visited wins.
void SEN1CHD6FM(Units& io, const ParameterTables& par, int LISTMAX, const float* CHDLIST, double* HSENS, float PERLEN,
                float TPER, int NUMCOL, int NUMROW, int /*NUMLAY*/, int RECLEN, int IULIST, int SENPIDX, int& IFAIL,
                int IUERRF) {
    const float FRAC = chd_period_fraction(PERLEN, TPER);
    for_each_active_instance_record(par, SENPIDX, LISTMAX, [&](int L) {
        const float* rec = CHDLIST + static_cast<std::ptrdiff_t>(L - 1) * RECLEN;
        const ListCell c = record_cell(rec);
        const float S = list_field(rec, chdlist::START_HEAD), E = list_field(rec, chdlist::END_HEAD);
        // A period of zero length leaves no time span to interpolate over, so each record with
        // differing factors is reported on both units, while equal factors pass silently. An IFAIL
        // that is already nonzero keeps its value.
        if (PERLEN == 0.0f && S != E) {
            if (IFAIL == 0) IFAIL = -1;
            static constexpr const char* warning =
                "(/,' ***WARNING***  FOR CHD CELL (',I3,',',I3,',',I3,'), START HEAD AND END HEAD DIFFER',/,"
                "' FOR A STRESS PERIOD OF ZERO LENGTH --',/,' USING ENDING HEAD AS CONSTANT HEAD',"
                "' (SEN1CHD6FM)',/)";
            io.write(IULIST, warning, c.K, c.I, c.J);
            io.write(IUERRF, warning, c.K, c.I, c.J);
        }
        HSENS[cell_index(c, NUMCOL, NUMROW)] = static_cast<double>(chd_interpolated(S, E, FRAC));
    });
}

void SEN1CHD6FM(Simulation& sim) {
    const ListPackage& p = sim.chd.list;
    SEN1CHD6FM(sim.io, sim.par, p.LISTMAX, sim.RX.ptr(p.LIST), sim.HSENS(), sim.PERLEN[sim.PERNUM], sim.TPER,
               sim.NUMCOL, sim.NUMROW, sim.NUMLAY, p.RECLEN, sim.IULIST, sim.drv.SENPIDX, sim.IFAIL, sim.run.IUERRF);
}

}  // namespace vld
