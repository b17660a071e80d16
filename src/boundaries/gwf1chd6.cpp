// Time-variant specified-head package.
#include "boundaries/gwf1chd6.hpp"

#include "boundaries/list_engine.hpp"
#include "platform/stop.hpp"

namespace vld {

// Builds the package's constants once, on the first call, and returns the same object on later
// calls, so the reference stays valid. The allocate, parameter and stress-period routines below
// all pass it to the shared list code, which keeps the three phases on one record layout and one
// set of texts.
const ListPackageTraits& chd_traits() {
    static const ListPackageTraits s = [] {
        ListPackageTraits c;
        c.type_slot = slot::CHD;
        c.package_name = "CHD";
        c.parameter_type = "CHD";
        c.routine = "GWF1CHD6";
        // Counts the fields after the column up to and including the end head, so it follows the
        // field positions if they change.
        c.NFIELD = chdlist::END_HEAD - listcell::COLUMN;
        c.ISCLOC1 = chdlist::START_HEAD;
        c.ISCLOC2 = chdlist::END_HEAD;
        c.has_cbc = false;
        c.options = {auxiliary_option("(1X,'AUXILIARY CHD VARIABLE: ',A)"),
                     noprint_option("(1X,'LISTS OF TIME-VARIANT SPECIFIED-HEAD CELLS WILL NOT BE PRINTED')")};
        c.banner =
            "(1X,/1X,'CHD6 -- TIME-VARIANT SPECIFIED-HEAD PACKAGE,',' VERSION 6, 1/11/2000',"
            "/1X,'INPUT READ FROM UNIT ',I4)";
        c.maximum_line = "(1X,'MAXIMUM OF ',I6,' TIME-VARIANT SPECIFIED-HEAD CELLS AT ONE TIME')";
        c.rx_line = "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY CHD')";
        c.parameter_count_line = "(1X,/1X,/1X,I5,' TIME-VARIANT SPECIFIED-HEAD PARAMETERS')";
        c.parameter_heading = "CHD NO.   LAYER   ROW   COL   START FACTOR      END FACTOR";
        c.period_heading = "CHD NO.   LAYER   ROW   COL    START HEAD        END HEAD";
        c.reuse_line = "(1X,/1X,'REUSING NON-PARAMETER SPECIFIED-HEAD DATA FROM',' LAST STRESS PERIOD')";
        c.overflow_line = "(1X,/1X,'THE NUMBER OF ACTIVE CHD CELLS (',I6,') IS GREATER THAN MXACTC(',I6,')')";
        c.count_line = "(1X,/1X,/1X,I6,' TIME-VARIANT SPECIFIED-HEAD CELLS')";
        return c;
    }();
    return s;
}

void GWF1CHD6ALP(Simulation& sim) { list_package_allocate(sim, sim.chd.list, chd_traits()); }

void GWF1CHD6RPPD(Simulation& sim, int IPASS) { list_package_read_parameters(sim, sim.chd.list, chd_traits(), IPASS); }

void GWF1CHD6RPSS(Simulation& sim) {
    // A reference, not a copy: NACT below is the count as it stands after the period's list has
    // been read.
    const ListPackage& p = sim.chd.list;
    list_package_read_period(sim, sim.chd.list, chd_traits());
    // The conversion is never undone: a cell once listed stays a
    // specified-head cell. A no-flow cell cannot be converted.
    std::int32_t* IBOUND = sim.IBOUND();
    for (int L = 1; L <= p.NACT; ++L) {
        const ListCell c = record_cell(package_record(sim, p, L));
        std::int32_t& ib = IBOUND[cell_index(sim, c)];
        // Only a positive value is negated, so a cell listed twice or again in a later period
        // keeps its sign: 1 becomes -1, and -1 stays -1. Zero passes through to the test below.
        if (ib > 0) ib = -ib;
        if (ib == 0) {
            sim.io.write(sim.IULIST,
                         "(1X,'CELL (',I3,',',I5,',',I5,') IS NO FLOW (IBOUND=0)',"
                         "/1X,'NO-FLOW CELLS CANNOT BE CONVERTED TO SPECIFIED HEAD')",
                         c.K, c.I, c.J);
            USTOP(" ");
        }
    }
}

// Sets the heads of the listed cells in two passes. All are zeroed before any is added to, since
// zeroing inside the second loop would wipe out what an earlier entry for the same cell had
// contributed. Without entries, HNEW and HPREV stay untouched.
void GWF1CHD6AD(Simulation& sim) {
    const ListPackage& p = sim.chd.list;
    if (p.NACT < 1) return;
    double* HNEW = sim.HNEW();
    float* HPREV = sim.HPREV();
    const float PERLEN = sim.PERLEN[sim.PERNUM];

    // The heads of entries that name the same cell add up.
    for (int L = 1; L <= p.NACT; ++L) HNEW[cell_index(sim, record_cell(package_record(sim, p, L)))] = 0.0;

    // Depends on time alone, so one value serves every entry.
    const float FRAC = chd_period_fraction(PERLEN, sim.TPER);
    for (int L = 1; L <= p.NACT; ++L) {
        const float* rec = package_record(sim, p, L);
        const ListCell c = record_cell(rec);
        const float START = list_field(rec, chdlist::START_HEAD), END = list_field(rec, chdlist::END_HEAD);
        // Only warns: the entry still goes through the interpolation below.
        if (PERLEN == 0.0f && START != END) {
            sim.io.write(sim.IULIST,
                         "(1X,/,' ***WARNING***  FOR CHD CELL (',I3,',',I5,',',I5,'), START HEAD AND END HEAD DIFFER',"
                         "/,' FOR A STRESS PERIOD OF ZERO LENGTH --',/,' USING ENDING HEAD AS CONSTANT HEAD',"
                         "' (GWF1CHD6AD)',/,1X)",
                         c.K, c.I, c.J);
        }
        const float head = chd_interpolated(START, END, FRAC);
        const std::int64_t cell = cell_index(sim, c);
        // Two entries for one cell with heads 10.0 and 2.5 leave 12.5 here.
        HNEW[cell] += static_cast<double>(head);
        // Copies the running sum, so after a cell's last entry HPREV matches HNEW to single
        // precision.
        HPREV[cell] = static_cast<float>(HNEW[cell]);
    }
}

}  // namespace vld
