// Subsidence package: input, the package's arrays, restart records.
#include "boundaries/gwf1sub1.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "boundaries/gwf1sub1_strings.hpp"
#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/binary_record.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

using namespace sub;

namespace {

using Line = FixedStr<200>;

// Reads the subsidence input, sizes the arrays it needs and writes and reads back the delay-bed
// restart records. The allocate phase reads the counts, system layers and bed numbers, because the
// number of delay nodes follows from them; the read phase then fills the arrays and turns
// output-control records into flags for each time step. State lives in sim.sub and outlasts a
// pass: the first pass makes the arrays, and later ones read the file again into the same storage.
// The save routine writes the delay heads at the end, and the release routine empties the arrays
// so that a new allocate phase starts afresh.
int input_unit(const Simulation& sim) { return sim.TYPEUNIT[slot::SUB]; }

// The integers and reals of a one-line item, word by word; a value missing
// at the end of the line reads as 0.
class ItemLine {
public:
    // The whole line is fetched here; the calls that follow take its words from left to right, so
    // they must be made in the order of the values in the item.
    ItemLine(Simulation& sim, std::string_view item, std::string_view routine) : sim_(sim) {
        read_input_line(sim.io, input_unit(sim), sim.IULIST, line_, std::string(item) + " OF THE SUB FILE", routine);
    }
    int integer() {
        int n = 0;
        float r = 0.0f;
        // Code 2 makes URWORD convert the word to an integer in n; r is only a placeholder. The
        // call also moves lloc_ past the word, ready for the next one.
        URWORD(sim_.io, line_, lloc_, istart_, istop_, 2, n, r, sim_.IULIST, input_unit(sim_));
        return n;
    }
    float real() {
        int n = 0;
        float r = 0.0f;
        // Code 3 converts to a real in r, and here n is the placeholder.
        URWORD(sim_.io, line_, lloc_, istart_, istop_, 3, n, r, sim_.IULIST, input_unit(sim_));
        return r;
    }

private:
    Simulation& sim_;
    Line line_;
    int lloc_ = 1, istart_ = 0, istop_ = 0;
};

// A list-directed item into VALUES; an item that ends early or does not read stops the run.
template <class T>
void read_list_item(Simulation& sim, std::span<T> values, const std::string& item, std::string_view routine) {
    // The length of the span sets how many values are read, so the caller must have sized the
    // storage behind it beforehand.
    const fmt::InItem items[] = {fmt::InItem(values)};
    const fmt::ReadResult rr = sim.io.read_list_items(input_unit(sim), items);
    if (!rr.ok()) stop_on_read_error(sim.io, sim.IULIST, input_unit(sim), item + " OF THE SUB FILE", rr, routine);
}

// Stops with a message of the package's own after a count or value that
// cannot be used.
[[noreturn]] void refuse(Simulation& sim, const std::string& what, std::string_view routine) {
    const int IN = input_unit(sim);
    stop_with_message(sim.io, sim.IULIST,
                      what + " -- IN THE SUB FILE ON UNIT " + std::to_string(IN) + " (" + sim.io.name_of(IN) +
                          ") -- STOP EXECUTION (" + std::string(routine) + ")");
}

// Sizes a package array; a size no 32-bit count reaches, or memory that
// cannot be had, stops the run.
template <class T>
void size_array(Simulation& sim, std::vector<T>& a, std::int64_t n, const char* name) {
    // The size arrives in 64 bits so that a large product is caught here instead of wrapping round
    // before the test.
    if (n > std::numeric_limits<std::int32_t>::max())
        refuse(sim,
               std::string("ARRAY ") + name + " WOULD HOLD " + std::to_string(n) + " ELEMENTS, MORE THAN " +
                   std::to_string(std::numeric_limits<std::int32_t>::max()),
               "GWF1SUB1ALP");
    try {
        // A negative size gives an empty array, and every element starts at zero. Assigning also
        // discards earlier contents, which is why callers size an array on the first pass only.
        a.assign(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), T{});
    } catch (const std::bad_alloc&) {
        refuse(sim, std::string("ALLOCATION OF ARRAY ") + name + " OF " + std::to_string(n) + " ELEMENTS FAILED",
               "GWF1SUB1ALP");
    } catch (const std::length_error&) {
        refuse(sim, std::string("ALLOCATION OF ARRAY ") + name + " OF " + std::to_string(n) + " ELEMENTS FAILED",
               "GWF1SUB1ALP");
    }
}

// A later pass reads the same file into the arrays of the first: a count
// that differs from the one they were made for would read past them.
void same_as_allocated(Simulation& sim, std::int64_t now, std::size_t allocated, const char* what) {
    // The comparison is for equality, so a smaller count is refused as well as a larger one; the
    // array sizes must describe the data exactly.
    if (static_cast<std::size_t>(now) == allocated) return;
    refuse(sim,
           std::string(what) + " IS " + std::to_string(now) + " IN THIS ESTIMATION PASS BUT WAS " +
               std::to_string(allocated) + " WHEN THE ARRAYS WERE MADE",
           "GWF1SUB1ALP");
}

// The layers of the systems of one kind: listed, then checked.
void read_system_layers(Simulation& sim, std::vector<std::int32_t>& layers, int count, bool delay) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    io.write(out_unit, "(/,' MODEL LAYER ASSIGNMENTS FOR EACH OF',I3,A,' SYSTEMS OF INTERBEDS:')", count,
             delay ? " DELAY" : " NO-DELAY");
    read_list_item(sim, std::span<std::int32_t>(layers.data(), static_cast<std::size_t>(count)),
                   delay ? "ITEM 3 (LAYERS OF THE DELAY SYSTEMS)" : "ITEM 2 (LAYERS OF THE NO-DELAY SYSTEMS)",
                   "GWF1SUB1ALP");
    io.write(out_unit, "(1X,25I4)", std::span<const std::int32_t>(layers.data(), static_cast<std::size_t>(count)));
    for (int k = 0; k < count; ++k) {
        // The layer number later selects a plane of the head array as layer - 1, so a 0 or a
        // number above NUMLAY would address heads outside the grid.
        if (layers[k] >= 1 && layers[k] <= sim.NUMLAY) continue;
        io.write(out_unit, "(/,' IMPROPER LAYER ASSIGNMENT FOR ',A,' SYSTEM OF ','INTERBEDS.',/,' ABORTING...')",
                 delay ? "DELAY" : "NO-DELAY");
        USTOP(" ");
    }
}

// A restart or save unit must be a binary data file of the name file, open
// for the way it is used.
void check_restart_unit(Simulation& sim, int unit, bool reading, std::string_view what) {
    // Zero or a negative number means that the restart file is not used, and there is nothing to
    // check.
    if (unit <= 0) return;
    Units& io = sim.io;
    // Only the opposite action is refused, so a unit opened for both reading and writing serves
    // either purpose.
    const FileAction refused = reading ? FileAction::Write : FileAction::Read;
    if (io.is_open(unit) && io.form_of(unit) == FileForm::Binary && io.action_of(unit) != refused) return;
    refuse(sim,
           std::string(what) + " UNIT " + std::to_string(unit) +
               " IS NOT A DATA(BINARY) FILE THAT THE NAME FILE OPENED" + (reading ? " FOR READING" : " FOR WRITING"),
           "GWF1SUB1ALP");
}

}  // namespace

namespace sub {

// Called just before each array is read, so that the listing shows which system the array printed
// next belongs to.
void system_line(Simulation& sim, int s, bool delay) {
    sim.io.write(sim.IULIST, "(/,1X,' SYSTEM',I4,A)", s, delay ? " OF DELAY BEDS:" : " OF NO-DELAY BEDS:");
}

}  // namespace sub

// --- allocate phase ---------------------------------------------------------------------------

void GWF1SUB1ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Sub1& p = sim.sub;
    const int IN = input_unit(sim);
    const int out_unit = sim.IULIST;
    const std::int64_t ncl = layer_cells(sim);
    io.write(out_unit, "(/,'SUB1 -- SUBSIDENCE PACKAGE, VERSION 1,',' 06/21/88',' INPUT READ FROM UNIT',I3)", IN);

    // The run: every period after the first transient, no sensitivities.
    p.NSTEPTOT = 0;
    // The total starts from 0 in every pass and later sizes the output flags. Period 1 is exempt
    // from the steady-state test; a steady period after it stops the run.
    for (int k = 1; k <= sim.NPER; ++k) {
        p.NSTEPTOT += sim.NTSTEP[k];
        if (k > 1 && sim.SSFLAG[k] != 0) {
            io.write(out_unit,
                     "(1X,'SUBSIDENCE CANNOT BE USED IN SIMULATIONS',' IN WHICH STRESS PERIODS OTHER THAN THE ',/,1X,"
                     "' FIRST ARE STEADY-STATE. SIMULATION ABORTED.')");
            USTOP(" ");
        }
    }
    if (sim.SENFLG > 0) {
        io.write(out_unit,
                 "('0','***ERROR*** THE SUB PACKAGE CANNOT BE USED ','WITH THE ',/,"
                 "'SENSITIVITY PROCESS. SIMULATION ABORTED. ')");
        USTOP(" ");
    }
    // Arrays are made once. Later passes come through here with the flag set, and read into the
    // storage that already exists.
    const bool first = !p.allocated;
    if (first) {
        p.delay_walked = false;
        size_array(sim, p.STEPOFFSET, sim.NPER, "STEPOFFSET");
    }

    // Item 1.
    reading(sim, "ITEM 1", [&] {
        // The reads below follow the order of the values on the line; moving one would shift every
        // value after it.
        ItemLine line(sim, "ITEM 1", "GWF1SUB1ALP");
        p.SUBCBUNIT = line.integer();
        p.SUBOCCOUNT = line.integer();
        p.NSYSNODLY = line.integer();
        p.NSYSDLY = line.integer();
        p.NMATZONE = line.integer();
        p.NN = line.integer();
        p.HPREDFAC = line.real();
        p.DHRELAX = line.real();
        p.MINITDLY = line.integer();
        p.IUDLYSAVE = line.integer();
        p.IUDLYREAD = line.integer();
    });
    // A relaxation factor of 0, which is also what a line too short to hold it gives, means 1.
    if (p.DHRELAX == 0.0f) p.DHRELAX = 1.0f;
    if (p.NSYSNODLY < 1) p.NSYSNODLY = 0;
    // Without delay systems the zone and node counts are forced to 0 whatever the file says. They
    // then agree with the empty arrays when a later pass compares them.
    if (p.NSYSDLY < 1) {
        p.NSYSDLY = 0;
        p.NMATZONE = 0;
        p.NN = 0;
    }
    io.write(out_unit,
             "(/,'         NUMBER OF SYSTEMS OF NO-DELAYED INTERBEDS:',I3,/,"
             "'              NUMBER OF SYSTEMS OF DELAY INTERBEDS:',I3,/,"
             "'                          NUMBER OF MATERIAL ZONES:',I3,/,"
             "'                    NUMBER OF NODES IN EACH STRING:',I3)",
             p.NSYSNODLY, p.NSYSDLY, p.NMATZONE, p.NN);
    if (p.IUDLYSAVE < 1)
        io.write(out_unit, "(' RESTART INFORMATION WILL NOT BE SAVED FOR DELAY',' INTERBEDS')");
    else
        io.write(out_unit, "(' RESTART INFORMATION WILL BE SAVED ON UNIT ',I5,' FOR DELAY INTERBEDS')", p.IUDLYSAVE);
    if (p.IUDLYREAD < 1)
        io.write(out_unit, "(' RESTART INFORMATION WILL NOT BE READ FOR DELAY',' INTERBEDS')");
    else
        io.write(out_unit, "(' RESTART INFORMATION WILL BE READ FROM UNIT ',I5,' FOR DELAY INTERBEDS')", p.IUDLYREAD);

    if (p.NSYSNODLY == 0 && p.NSYSDLY == 0) {
        io.write(out_unit,
                 "(1X,'NO LAYERS WITH INTERBED STORAGE OF EITHER TYPE ','WERE SPECIFIED IN INPUT.',/,1X,"
                 "'SIMULATION ABORTED.')");
        USTOP(" ");
    }
    // These two tests apply to delay systems only, since the counts were set to 0 above when there
    // are none. Each string needs at least two nodes, and each delay cell a zone to take its
    // properties from.
    if (p.NSYSDLY > 0 && p.NMATZONE < 1) {
        io.print(out_unit, " STOPPING-- At least one property zone must ", "be specified for delay beds.");
        USTOP(" ");
    }
    if (p.NSYSDLY > 0 && p.NN < 2) {
        io.print(out_unit, " STOPPING-- Number of nodes in strings for ", "delay beds (NN) should be at least 2.");
        USTOP(" ");
    }
    // Restart units are checked before any long input is read, so a wrong save unit stops the run
    // now and not after the simulation has been computed.
    if (p.NSYSDLY > 0) {
        check_restart_unit(sim, p.IUDLYSAVE, false, "DELAY-BED RESTART SAVE");
        check_restart_unit(sim, p.IUDLYREAD, true, "DELAY-BED RESTART READ");
    }
    if (p.SUBCBUNIT > 0) io.write(out_unit, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", p.SUBCBUNIT);
    check_cbc_unit(io, p.SUBCBUNIT, IN, out_unit, "GWF1SUB1ALP");
    if (p.SUBOCCOUNT > 0)
        io.write(out_unit, "(1X,'OUTPUT CONTROL RECORDS FOR SUB1 PACKAGE WILL BE ','READ EACH TIME STEP.')");

    // This has to come before the layer lists are read, because they are read into arrays of the
    // first pass's length. Zones and nodes are recovered from array sizes: 3 values to a zone,
    // STRING_LANES values to a node.
    if (!first) {
        same_as_allocated(sim, p.NSYSNODLY, p.SYSLAYND.size(), "THE NUMBER OF NO-DELAY SYSTEMS");
        same_as_allocated(sim, p.NSYSDLY, p.SYSLAYD.size(), "THE NUMBER OF DELAY SYSTEMS");
        same_as_allocated(sim, p.NMATZONE, p.ZONEPROP.size() / 3, "THE NUMBER OF MATERIAL ZONES");
        same_as_allocated(sim, p.NN, p.TRIDIAG.size() / STRING_LANES, "THE NUMBER OF NODES IN EACH STRING");
    }
    if (p.NSYSNODLY > 0) {
        if (first) size_array(sim, p.SYSLAYND, p.NSYSNODLY, "SYSLAYND");
        read_system_layers(sim, p.SYSLAYND, p.NSYSNODLY, false);
    }
    if (p.NSYSDLY > 0) {
        if (first) size_array(sim, p.SYSLAYD, p.NSYSDLY, "SYSLAYD");
        read_system_layers(sim, p.SYSLAYD, p.NSYSDLY, true);
    }
    // One factor is widened first, so the product is formed in 64 bits and size_array can judge
    // its true value.
    p.NNDCELLS = static_cast<std::int64_t>(p.NSYSNODLY) * ncl;
    p.NDCELLS = static_cast<std::int64_t>(p.NSYSDLY) * ncl;
    p.NDNODES = 0;

    if (p.NSYSDLY > 0) {
        // Bed numbers are read in the allocate phase, ahead of the other delay arrays, because the
        // node arrays cannot be sized without them.
        if (first) size_array(sim, p.RNB, p.NDCELLS, "RNB");
        for (int s = 1; s <= p.NSYSDLY; ++s) {
            system_line(sim, s, true);
            reading(sim, "ITEM 4 (NUMBER OF BEDS) OF DELAY SYSTEM " + std::to_string(s), [&] {
                U2DREL(io, block(p.RNB, s, ncl), "NUMBER OF BEDS IN SYSTEM", sim.NUMROW, sim.NUMCOL, p.SYSLAYD[s - 1],
                       IN, out_unit);
            });
        }
        // A cell gets one string of nodes when its bed number is at least 1, however many beds it
        // stands for. Bed numbers 0, 0.5, 1 and 4 give 2 delay cells, and with NN = 10 that makes
        // 20 nodes.
        const std::int64_t cells = std::count_if(p.RNB.begin(), p.RNB.end(), [](float v) { return v >= 1.0f; });
        const std::int64_t nodes = cells * p.NN;
        // The node count goes into the restart file as a 32-bit integer, so the limit is tested
        // before the narrowing below.
        if (nodes > std::numeric_limits<std::int32_t>::max())
            refuse(sim,
                   std::to_string(cells) + " DELAY CELLS OF " + std::to_string(p.NN) +
                       " NODES EACH ARE MORE NODES THAN A RESTART RECORD CAN COUNT",
                   "GWF1SUB1ALP");
        p.NDNODES = static_cast<std::int32_t>(nodes);
        if (p.NDNODES < 1) {
            io.print(out_unit, " STOPPING-- Delay beds were not found in ",
                     " array specifying numbers of delay beds (RNB).");
            USTOP(" ");
        }
        // The bed numbers have just been read again, and other values could give another number of
        // nodes than DLYHEAD and its companions were made for.
        if (!first) same_as_allocated(sim, p.NDNODES, p.DLYHEAD.size(), "THE NUMBER OF DELAY-BED NODES");
    }

    // The remaining arrays wait until here because the node count is known only after the bed
    // numbers. Cell arrays hold one layer grid per system, whereas node arrays hold NN values per
    // delay cell.
    if (first) {
        if (p.NSYSNODLY > 0) {
            size_array(sim, p.PCHEADND, p.NNDCELLS, "PCHEADND");
            size_array(sim, p.ESTORND, p.NNDCELLS, "ESTORND");
            size_array(sim, p.ISTORND, p.NNDCELLS, "ISTORND");
            size_array(sim, p.COMPND, p.NNDCELLS, "COMPND");
        }
        if (p.NSYSDLY > 0) {
            size_array(sim, p.MATZONE, p.NDCELLS, "MATZONE");
            size_array(sim, p.DZ, p.NDCELLS, "DZ");
            size_array(sim, p.DLYCOMP, p.NDCELLS, "DLYCOMP");
            size_array(sim, p.DLYHEAD, p.NDNODES, "DLYHEAD");
            size_array(sim, p.DLYHEADOLD, p.NDNODES, "DLYHEADOLD");
            size_array(sim, p.DLYPCHEAD, p.NDNODES, "DLYPCHEAD");
            size_array(sim, p.ZONEPROP, 3 * static_cast<std::int64_t>(p.NMATZONE), "ZONEPROP");
            size_array(sim, p.DLYBUDGET, 4 * static_cast<std::int64_t>(p.NSYSDLY), "DLYBUDGET");
            const std::int64_t work = static_cast<std::int64_t>(p.NN) * STRING_LANES;
            size_array(sim, p.TRIDIAG, work, "TRIDIAG");
            size_array(sim, p.TRIOFF, work, "TRIOFF");
            size_array(sim, p.TRIRHS, work, "TRIRHS");
        }
        // Each time step of the run has 13 flags in a row, so the flags of step n, counted from 0,
        // begin at 13 * n.
        size_array(sim, p.SUBOCFLAG, 13 * static_cast<std::int64_t>(p.NSTEPTOT), "SUBOCFLAG");
        size_array(sim, p.LAYHASIB, sim.NUMLAY, "LAYHASIB");
        size_array(sim, p.SYSLIST, p.NSYSNODLY, "SYSLIST");
        // Set last, once every array exists; GWF1SUB1SV tests it before it touches the heads.
        p.allocated = true;
    }
}

// --- read-and-prepare phase -----------------------------------------------------------------------

namespace {

// The restart records: node count, node heads, node preconsolidation heads.
void read_restart(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Sub1& p = sim.sub;
    const int out_unit = sim.IULIST;
    const int unit = p.IUDLYREAD;
    const std::string item = "THE DELAY-BED RESTART RECORDS";
    // Every pass starts from the records at the start of the file.
    io.rewind(unit);
    std::int32_t count = 0;
    // The count comes first so that a file made for another arrangement of delay beds is turned
    // away before its heads are read into these arrays.
    fmt::ReadResult rr = io.read_bytes(unit, &count, sizeof count);
    if (!rr.ok()) stop_on_read_error(io, out_unit, unit, item, rr, "GWF1SUB1RPP");
    if (count != p.NDNODES) {
        io.write(out_unit,
                 "(' HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ','CANNOT BE READ FROM RESTART RECORDS',/,"
                 "' SIMULATION ABORTING')");
        USTOP(" ");
    }
    io.write(out_unit, "(' HEAD AND PRECONSOLIDATION HEAD FOR DELAY BEDS ARE',' BEING READ FROM RESTART RECORDS')");
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(p.NDNODES);
    rr = io.read_bytes(unit, p.DLYHEAD.data(), bytes);
    // The second array is read only if the first succeeded, and rr keeps whichever failure came
    // first for the message below.
    if (rr.ok()) rr = io.read_bytes(unit, p.DLYPCHEAD.data(), bytes);
    if (!rr.ok()) stop_on_read_error(io, out_unit, unit, item, rr, "GWF1SUB1RPP");
    // The heads of the previous step are not in the file; they start equal to the restored ones,
    // so no change of head is pending at the start.
    p.DLYHEADOLD = p.DLYHEAD;
}

// No-delay systems: item 5, storage to capacities, critical heads no higher
// than the starting heads.
void read_no_delay_systems(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Sub1& p = sim.sub;
    const int IN = input_unit(sim);
    const int out_unit = sim.IULIST;
    const std::int64_t ncl = layer_cells(sim);
    for (int s = 1; s <= p.NSYSNODLY; ++s) {
        const int K = p.SYSLAYND[s - 1];
        // The file holds four arrays per system in this order: preconsolidation head, elastic
        // storage, virgin storage, starting compaction. All four of one system come before the
        // next system's.
        reading(sim, "ITEM 5 OF NO-DELAY SYSTEM " + std::to_string(s), [&] {
            system_line(sim, s, false);
            U2DREL(io, block(p.PCHEADND, s, ncl), "   PRECONSOLIDATION HEAD", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            system_line(sim, s, false);
            U2DREL(io, block(p.ESTORND, s, ncl), "ELASTIC INTERBED STORAGE", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            system_line(sim, s, false);
            U2DREL(io, block(p.ISTORND, s, ncl), " VIRGIN INTERBED STORAGE", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            system_line(sim, s, false);
            U2DREL(io, block(p.COMPND, s, ncl), "     STARTING COMPACTION", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
        });
    }
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const double* HNEW = sim.HNEW();
    for (int s = 1; s <= p.NSYSNODLY; ++s) {
        float* PC = block(p.PCHEADND, s, ncl);
        float* SE = block(p.ESTORND, s, ncl);
        float* SV = block(p.ISTORND, s, ncl);
        // Points at the plane of heads of the system's layer, so the same index j serves the heads
        // and the system's own arrays.
        const double* h = HNEW + static_cast<std::int64_t>(p.SYSLAYND[s - 1] - 1) * ncl;
        for (int I = 1; I <= sim.NUMROW; ++I)
            for (int J = 1; J <= sim.NUMCOL; ++J) {
                // Columns run fastest and the index starts at 0: with 10 columns, row 3 and column
                // 4 give 2 * 10 + 3 = 23.
                const std::int64_t j = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
                const float area = DELR[J - 1] * DELC[I - 1];
                // Storage is read per unit area and kept per cell: a cell of 100 by 200 with a
                // value of 0.0005 holds 20000 * 0.0005 = 10. This happens in place, and is right
                // on every pass because the arrays have just been read anew.
                SE[j] = area * SE[j];
                SV[j] = area * SV[j];
                // A preconsolidation head of 50 over a starting head of 45 becomes 45; over a
                // starting head of 60 it stays 50. HNEW must therefore hold the starting heads
                // when this runs.
                if (h[j] < static_cast<double>(PC[j])) PC[j] = static_cast<float>(h[j]);
            }
    }
}

// Delay systems: the material zones (item 6) and each system's arrays (item 7).
void read_delay_systems(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Sub1& p = sim.sub;
    const int IN = input_unit(sim);
    const int out_unit = sim.IULIST;
    const std::int64_t ncl = layer_cells(sim);
    // Converts bed thickness to node spacing: half the thickness is divided over NN - 0.5
    // spacings. With NN = 10 the factor is 0.5 / 9.5, so a bed 19 thick gets a spacing of 1.
    const float FAC = 0.5f / (static_cast<float>(p.NN) - 0.5f);

    io.write(out_unit,
             "(/,' MATERIAL PROPERTIES OF INTERBEDS WITH DELAY PROPERTIES',/,/,"
             "'   ZONE        HYDRAULIC           ELASTIC            INEL','ASTIC       ',/,"
             "'  NUMBER      CONDUCTIVITY     SPECIFIC STORA','GE    SPECIFIC STORAGE   ',/,1X,69('-'))");
    // Three values per zone, in the order conductivity, elastic and inelastic specific storage;
    // zone z starts at 3 * (z - 1).
    for (int z = 1; z <= p.NMATZONE; ++z)
        read_list_item(sim, std::span<float>(p.ZONEPROP.data() + 3 * (z - 1), 3),
                       "ITEM 6 (PROPERTIES OF MATERIAL ZONE " + std::to_string(z) + ")", "GWF1SUB1RPP");
    for (int z = 1; z <= p.NMATZONE; ++z) {
        const float* prop = p.ZONEPROP.data() + 3 * (z - 1);
        io.write(out_unit, "(I5,4X,G15.5,5X,G15.5,5X,G15.5)", z, prop[0], prop[1], prop[2]);
    }

    float* BUFF = sim.BUFF();
    // Keeps the place in the node arrays from one system to the next. Strings are stored one after
    // another for delay cells only, so a system's first node depends on all the systems before it.
    DelayStrings walk(p, ncl);
    // Marks the zones that some delay cell refers to; only these have their properties tested at
    // the end.
    std::vector<std::uint8_t> zone_used(static_cast<std::size_t>(p.NMATZONE), 0);
    for (int s = 1; s <= p.NSYSDLY; ++s) {
        const int K = p.SYSLAYD[s - 1];
        // The heads and the preconsolidation heads each walk the same strings, so both start from
        // a copy of this position while walk itself stays put until the system is done.
        const DelayStrings at_system = walk;
        reading(sim, "ITEM 7 OF DELAY SYSTEM " + std::to_string(s), [&] {
            // With a restart unit the heads are already in place, and the SUB file is then read as
            // holding neither of these two arrays; item 7 begins with the compaction.
            if (p.IUDLYREAD <= 0) {
                system_line(sim, s, true);
                // BUFF is a work array for one layer grid. Its values have to be spread to the
                // nodes before the next read overwrites them.
                U2DREL(io, BUFF, "     DELAY STARTING HEAD", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
                DelayStrings heads = at_system;
                heads.system(s, [&](std::int64_t j, std::int64_t node) {
                    // All nodes of a string start at the head of their cell, and the previous
                    // step's heads start the same, so there is no initial gradient within a bed.
                    for (int i = 0; i < p.NN; ++i) p.DLYHEAD[node + i] = p.DLYHEADOLD[node + i] = BUFF[j];
                });
                system_line(sim, s, true);
                U2DREL(io, BUFF, "   DELAY PRECOLSOL. HEAD", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
                DelayStrings pcheads = at_system;
                pcheads.system(s, [&](std::int64_t j, std::int64_t node) {
                    // The limit is the node's starting head, so the heads above must be stored
                    // first. A value of 30 over a starting head of 25 is kept as 25.
                    for (int i = 0; i < p.NN; ++i) p.DLYPCHEAD[node + i] = std::min(BUFF[j], p.DLYHEAD[node + i]);
                });
            }
            system_line(sim, s, true);
            U2DREL(io, block(p.DLYCOMP, s, ncl), "DELAY INITIAL COMPACTION", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            system_line(sim, s, true);
            U2DREL(io, block(p.DZ, s, ncl), "DELAY INTERBED THICKNESS", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
            system_line(sim, s, true);
            U2DINT(io, block(p.MATZONE, s, ncl), "   MATERIAL ZONE INDICES", sim.NUMROW, sim.NUMCOL, K, IN, out_unit);
        });

        const float* rnb = block(p.RNB, s, ncl);
        float* dz = block(p.DZ, s, ncl);
        const std::int32_t* zone = block(p.MATZONE, s, ncl);
        for (std::int64_t j = 0; j < ncl; ++j) {
            // The same test as the node count uses. Cells without beds are passed over, so their
            // thickness and zone may hold anything, zero included.
            if (!(rnb[j] >= 1.0f)) continue;
            if (dz[j] <= 0.0f) {
                io.write(out_unit,
                         "(' A VALUE OF ZERO WAS FOUND IN THE DZ ARRAY WHERE ','DELAY INTERBEDS OCCUR.',/,"
                         "' MAKE SURE THAT',' DZ IS GREATER THAN 0.0 AT ALL CELLS WHERE RNB ',/,"
                         "' IS 1.0 OR MORE. SIMULATION ABORTING')");
                USTOP(" ");
            }
            // A zone outside the table would read properties from beyond it.
            if (zone[j] < 1 || zone[j] > p.NMATZONE)
                refuse(sim,
                       "MATERIAL ZONE " + std::to_string(zone[j]) + " OF DELAY SYSTEM " + std::to_string(s) +
                           " AT ROW " + std::to_string(j / sim.NUMCOL + 1) + ", COLUMN " +
                           std::to_string(j % sim.NUMCOL + 1) + " IS NOT A ZONE OF ITEM 6 (1 TO " +
                           std::to_string(p.NMATZONE) + ")",
                       "GWF1SUB1RPP");
            // Reached only after the zone number has been found to lie within the table, since it
            // serves as an index here.
            zone_used[static_cast<std::size_t>(zone[j] - 1)] = 1;
        }
        // From here on DZ holds node spacing and no longer thickness. The conversion covers the
        // whole grid and is not repeated on old values, because each pass reads the thickness
        // again first.
        for (std::int64_t j = 0; j < ncl; ++j) dz[j] = FAC * dz[j];
        // Visits the strings without doing anything to them, only to bring walk to the first node
        // of the next system.
        walk.system(s, [](std::int64_t, std::int64_t) {});
        // Each system owns four budget values, and they start from zero in every pass.
        for (int c = 0; c < 4; ++c) p.DLYBUDGET[4 * (s - 1) + c] = 0.0f;
    }

    // A zone that delay beds use needs properties the string's equations can
    // be solved with.
    for (int z = 1; z <= p.NMATZONE; ++z) {
        // A zone that no delay cell uses may carry any values, negative ones included, without
        // stopping the run.
        if (!zone_used[static_cast<std::size_t>(z - 1)]) continue;
        const float* prop = p.ZONEPROP.data() + 3 * (z - 1);
        if (prop[0] < 0.0f || prop[1] < 0.0f || prop[2] < 0.0f)
            refuse(sim, "MATERIAL ZONE " + std::to_string(z) + " OF THE DELAY INTERBEDS HAS A NEGATIVE PROPERTY",
                   "GWF1SUB1RPP");
        // Zero conductivity is accepted only if both storages are above zero. Conductivity 0 with
        // storages 0.00001 and 0 is refused, while conductivity 0 with two positive storages
        // passes.
        if (prop[0] == 0.0f && (prop[1] == 0.0f || prop[2] == 0.0f))
            refuse(sim,
                   "MATERIAL ZONE " + std::to_string(z) +
                       " OF THE DELAY INTERBEDS HAS A HYDRAULIC CONDUCTIVITY OF 0 AND A SPECIFIC STORAGE OF 0:"
                       " THE HEADS OF ITS BEDS CANNOT BE SOLVED FOR",
                   "GWF1SUB1RPP");
    }
}

// Item 8 and the records of item 9.
void read_output_control(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Sub1& p = sim.sub;
    const int IN = input_unit(sim);
    const int out_unit = sim.IULIST;
    reading(sim, "ITEM 8", [&] {
        ItemLine line(sim, "ITEM 8 (PRINT FORMATS AND SAVE UNITS)", "GWF1SUB1RPP");
        // Format and unit alternate on the line, one pair for each of six outputs; slot 0 of both
        // arrays is not filled here.
        for (int k = 1; k <= 6; ++k) {
            p.SUBPRFMT[k] = line.integer();
            p.SUBSVUNIT[k] = line.integer();
        }
    });
    io.write(out_unit,
             "(/,'             SUBSIDENCE PRINT FORMAT IS NUMBER',I4,/,"
             "'                 UNIT FOR SAVING SUBSIDENCE IS',I4,/,"
             "'    COMPACTION BY LAYER PRINT FORMAT IS NUMBER',I4,/,"
             "'        UNIT FOR SAVING COMPACTION BY LAYER IS',I4,/,"
             "'   COMPACTION BY SYSTEM PRINT FORMAT IS NUMBER',I4,/,"
             "'       UNIT FOR SAVING COMPACTION BY SYSTEM IS',I4,/,"
             "'  VERTICAL DISPLACEMENT PRINT FORMAT IS NUMBER',I4,/,"
             "'      UNIT FOR SAVING VERTICAL DISPLACEMENT IS',I4,/,"
             "' NO-DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER',I4,/,"
             "'     UNIT FOR SAVING NO-DELAY CRITICAL HEAD IS',I4,/,"
             "'    DELAY CRITICAL HEAD PRINT FORMAT IS NUMBER',I4,/,"
             "'        UNIT FOR SAVING DELAY CRITICAL HEAD IS',I4)",
             p.SUBPRFMT[1], p.SUBSVUNIT[1], p.SUBPRFMT[2], p.SUBSVUNIT[2], p.SUBPRFMT[3], p.SUBSVUNIT[3], p.SUBPRFMT[4],
             p.SUBSVUNIT[4], p.SUBPRFMT[5], p.SUBSVUNIT[5], p.SUBPRFMT[6], p.SUBSVUNIT[6]);

    for (int record = 1; record <= p.SUBOCCOUNT; ++record) {
        Line text;
        const fmt::ReadResult rr = io.read_line(IN, text);
        // Running out of records is tolerated with a warning, and the records already applied keep
        // their effect. Any other read failure stops the run below.
        if (rr.status == fmt::ReadStatus::End) {
            // The records not read leave their steps without output.
            io.write(out_unit,
                     "(/,1X,'WARNING: THE SUB FILE ON UNIT',I4,' (',A,') ENDS AFTER',I6,' OF ITS',I6,"
                     "' OUTPUT-CONTROL RECORDS; THE STEPS OF THE OTHERS HAVE NO SUBSIDENCE OUTPUT')",
                     IN, io.name_of(IN), record - 1, p.SUBOCCOUNT);
            return;
        }
        if (!rr.ok())
            stop_on_read_error(io, out_unit, IN, "OUTPUT-CONTROL RECORD " + std::to_string(record) + " OF THE SUB FILE",
                               rr, "GWF1SUB1RPP");
        // The first four numbers are the first and last period and the first and last step; the
        // other 13 are the flags.
        int v[17] = {};
        int colnext = 1, wordfirst = 0, wordlast = 0;
        float r = 0.0f;
        reading(sim, "OUTPUT-CONTROL RECORD " + std::to_string(record), [&] {
            for (int& n : v) URWORD(io, text, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        });
        // Out-of-range periods are drawn to the nearest valid one: with 5 periods, 0 to 99 means 1
        // to 5. A reversed range shrinks to its last period, so 4 to 2 means period 2 alone.
        const int P2 = std::clamp(v[1], 1, sim.NPER);
        int P1 = std::clamp(v[0], 1, sim.NPER);
        if (P2 < P1) P1 = P2;
        for (int k = P1; k <= P2; ++k) {
            // A period without steps has nothing to flag, and the clamps below need an upper limit
            // of at least 1.
            if (sim.NTSTEP[k] < 1) continue;
            // Step limits are fitted to each period separately. Steps 1 to 99 thus cover all 10
            // steps of one period and all 20 of another.
            int S1 = std::clamp(v[2], 1, sim.NTSTEP[k]);
            const int S2 = std::clamp(v[3], 1, sim.NTSTEP[k]);
            if (S2 < S1) S1 = S2;
            for (int t = S1; t <= S2; ++t) {
                // STEPOFFSET counts the steps before period k. If period 1 has 10 steps, step 3 of
                // period 2 is step 10 + 3 - 1 = 12 counted from 0, and its flags begin at 156.
                std::uint8_t* flags = p.SUBOCFLAG.data() + 13 * static_cast<std::int64_t>(p.STEPOFFSET[k - 1] + t - 1);
                for (int m = 0; m < 13; ++m) {
                    // A positive number switches the output on and a zero switches it off, while a
                    // negative one leaves what earlier records set. Records are applied in file
                    // order, so the later one wins where ranges overlap.
                    if (v[4 + m] > 0) flags[m] = 1;
                    if (v[4 + m] == 0) flags[m] = 0;
                }
            }
        }
    }
}

// An output saved at some step needs a binary data file to go to.
void check_save_units(Simulation& sim) {
    static constexpr const char* WHAT[7] = {"",
                                            "SUBSIDENCE",
                                            "COMPACTION BY LAYER",
                                            "COMPACTION BY SYSTEM",
                                            "VERTICAL DISPLACEMENT",
                                            "NO-DELAY CRITICAL HEAD",
                                            "DELAY CRITICAL HEAD"};
    Gwf1Sub1& p = sim.sub;
    for (int k = 1; k <= 6; ++k) {
        bool saved = false;
        // The save flag of output k is at 2 * k - 1 within a step, so outputs 1 to 6 use flags 1,
        // 3, 5, 7, 9 and 11. The search ends at the first step that saves.
        for (std::int64_t n = 0; n < p.NSTEPTOT && !saved; ++n) saved = p.SUBOCFLAG[13 * n + 2 * k - 1] != 0;
        // An output that is never saved may have a unit of 0 or one that is not open.
        if (!saved) continue;
        if (p.SUBSVUNIT[k] <= 0)
            refuse(sim, std::string("THE OUTPUT CONTROL SAVES ") + WHAT[k] + ", BUT ITEM 8 GIVES NO UNIT TO SAVE IT ON",
                   "GWF1SUB1RPP");
        check_save_unit(sim.io, p.SUBSVUNIT[k], true, WHAT[k], input_unit(sim), sim.IULIST, "GWF1SUB1RPP");
    }
}

}  // namespace

void GWF1SUB1RPP(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    if (p.NSYSDLY > 0 && p.IUDLYREAD > 0) read_restart(sim);
    // No-delay systems go first because their item 5 precedes items 6 and 7 in the file, which is
    // read straight through.
    if (p.NSYSNODLY > 0) read_no_delay_systems(sim);
    if (p.NSYSDLY > 0) read_delay_systems(sim);

    // Flags are cleared in each pass, as negative entries in the records would otherwise keep
    // settings of the pass before.
    std::fill(p.SUBOCFLAG.begin(), p.SUBOCFLAG.end(), std::uint8_t{0});
    // Each offset builds on the previous one: periods of 10, 5 and 8 steps give 0, 10 and 15. The
    // output control needs them to find its flags, so they are set before it is read.
    for (int k = 1; k <= sim.NPER; ++k) p.STEPOFFSET[k - 1] = k == 1 ? 0 : p.STEPOFFSET[k - 2] + sim.NTSTEP[k - 1];
    p.SUBPRFMT.fill(0);
    p.SUBSVUNIT.fill(0);
    // With no output-control records, item 8 is not read either; all flags, formats and units stay
    // 0.
    if (p.SUBOCCOUNT <= 0) return;
    read_output_control(sim);
    check_save_units(sim);
}

// --- end of the simulation -----------------------------------------------------------------------------

void GWF1SUB1SV(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    // Nothing is written unless there are delay systems, a save unit and arrays that exist.
    if (p.NSYSDLY <= 0 || p.IUDLYSAVE <= 0 || !p.allocated) return;
    Units& io = sim.io;
    MultiPartRecord record(io, p.IUDLYSAVE);
    // Count, heads and preconsolidation heads must keep the order and types that read_restart
    // expects. The previous step's heads are left out because the reader sets them from the heads.
    io.write_i32(p.IUDLYSAVE, p.NDNODES);
    const std::size_t n = static_cast<std::size_t>(p.NDNODES);
    io.write_f32_array(p.IUDLYSAVE, p.DLYHEAD.data(), n);
    io.write_f32_array(p.IUDLYSAVE, p.DLYPCHEAD.data(), n);
    // Called after the last of the three writes, since it marks the group as whole.
    record.complete();
}

void GWF1SUB1DA(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    auto release = [](auto& v) { std::decay_t<decltype(v)>().swap(v); };
    release(p.STEPOFFSET);
    release(p.SYSLAYND);
    release(p.SYSLAYD);
    release(p.PCHEADND);
    release(p.ESTORND);
    release(p.ISTORND);
    release(p.COMPND);
    release(p.RNB);
    release(p.MATZONE);
    release(p.DZ);
    release(p.DLYCOMP);
    release(p.DLYHEAD);
    release(p.DLYHEADOLD);
    release(p.DLYPCHEAD);
    release(p.ZONEPROP);
    release(p.DLYBUDGET);
    release(p.TRIDIAG);
    release(p.TRIOFF);
    release(p.TRIRHS);
    release(p.SUBOCFLAG);
    release(p.LAYHASIB);
    release(p.SYSLIST);
    // With the flag down, a following allocate phase counts as the first and makes the arrays
    // again, without comparing counts against the emptied ones.
    p.allocated = false;
    p.delay_walked = false;
}

}  // namespace vld
