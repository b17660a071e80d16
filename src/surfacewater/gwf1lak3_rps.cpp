// Lake package: the stress-period input (initial stages, configuration,
// sublake systems and rates), the lake-aquifer interface list, the lake
// bottoms and areas, the stage/volume relation and the initial volumes.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_input.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld {

namespace {

using lake::Grid;
using lake::RecordPlace;
using lake::Tables;

constexpr std::string_view LKARR_NAME = "           LAKE ID ARRAY";  // 24 characters
constexpr std::string_view LEAK_NAME = "  LAKEBED LEAKANCE ARRAY";   // 24 characters
// Starting value for the minimum over a lake's vertical interfaces. A lake without one keeps
// 999999 as its bottom, both in the printed tables and in LKBOTTOM.
constexpr float NO_BOTTOM = 999999.0f;

std::string lake_text(int L) { return "LAKE " + std::to_string(L); }
std::string system_text(int S) { return "SYSTEM " + std::to_string(S); }

// A period asks to reuse data that this pass has not read.
[[noreturn]] void nothing_to_reuse(Simulation& sim, std::string_view flag, std::string_view data) {
    sim.io.write(sim.IULIST,
                 "(1X,/1X,'THE ',A,' OF RECORD 4 OF STRESS PERIOD',I4,' OF THE LAK FILE ON UNIT',I4,"
                 "' IS NEGATIVE, BUT NO ',A,' HAS BEEN READ TO REUSE',/1X,'-- STOP EXECUTION (GWF1LAK3RPS)')",
                 flag, sim.PERNUM, sim.TYPEUNIT[slot::LAK], data);
    USTOP(" ");
}

// A value of a record that gives a lake a quantity single precision cannot
// hold (WHAT says which and why).
[[noreturn]] void beyond_single_precision(Simulation& sim, const RecordPlace& where, const std::string& what) {
    const int IN = sim.TYPEUNIT[slot::LAK];
    sim.io.write(sim.IULIST,
                 "(1X,/1X,'ERROR IN RECORD ',A,' FOR ',A,' OF THE LAK FILE ON UNIT',I4,' (',A,'): ',A,"
                 "' IS BEYOND THE LARGEST SINGLE-PRECISION NUMBER (STRESS PERIOD',I4,')',/1X,"
                 "'-- STOP EXECUTION (GWF1LAK3RPS)')",
                 where.record, where.which, IN, sim.io.name_of(IN), what, sim.PERNUM);
    USTOP(" ");
}

// The rates of record 9a are per unit of lake surface: on the lake's plan
// area they must give volume rates that single precision holds, as the
// formulate and budget phases form them.
void check_rates_on_the_area(Simulation& sim, const Tables& t) {
    // LKAREA must already hold the areas of the current configuration. Two finite factors can
    // still overflow: a rate of 1E30 on an area of 1E10 gives 1E40, above the single-precision
    // limit of about 3.4E38, so the product is tested rather than the rate.
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        const float area = t.LKAREA(L);
        const std::string on_area = " TIMES THE LAKE'S AREA " + fmt::message_number(area);
        if (!std::isfinite(t.LKPRECIP(L) * area))
            beyond_single_precision(sim, {"9a", lake_text(L)},
                                    "THE PRECIPITATION RATE " + fmt::message_number(t.LKPRECIP(L)) + on_area);
        if (!std::isfinite(t.LKEVAPR(L) * area))
            beyond_single_precision(sim, {"9a", lake_text(L)},
                                    "THE EVAPORATION RATE " + fmt::message_number(t.LKEVAPR(L)) + on_area);
        // Uses the same function as the formulate phase, so the value checked here is the one that
        // enters the water balance.
        if (!std::isfinite(lake::runoff_rate(t, L)))
            beyond_single_precision(sim, {"9a", lake_text(L)},
                                    "THE RUNOFF " + fmt::message_number(t.LKRUNOFF(L)) +
                                        " (A FRACTION OF THE PRECIPITATION) TIMES THE PRECIPITATION RATE " +
                                        fmt::message_number(t.LKPRECIP(L)) + on_area);
    }
}

// The bottom of the lake above a vertical interface: the bottom of the lake
// cell above the aquifer cell, or of the aquifer cell itself where the lake
// fills its column to the bottom of the grid.
float interface_bottom(const Tables& t, const Grid& g, const lake::Interface& f) {
    // With the lake in layers 1 and 2 the interface names layer 3, and the result is the bottom of
    // layer 2. The K - 1 branch needs K >= 2. That holds because the builder adds a vertical
    // interface at K = 1 only in a one-layer grid, where the named cell is itself the lake cell.
    return lake::names_lake_cell(t, g, f) ? g.bottom(f.J, f.I, f.K) : g.bottom(f.J, f.I, f.K - 1);
}

// Record 3, the initial stages (period 1).
void read_initial_stages(Simulation& sim, const Tables& t) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    // Period 1 is the only caller, hence the fixed index. The bounds of later steady periods come
    // with record 9a instead.
    const bool steady = sim.SSFLAG[1] != 0;
    io.write(out_unit,
             "(//1X,'LAKE PACKAGE ACTIVE:  CALCULATED LAKE STAGE FOR EACH TIME STEP WILL BE STORED IN HNEW ARRAY.')");
    if (steady)
        io.write(out_unit, "(///1X,'INITIAL LAKE STAGE:  LAKE    STAGE    SS MIN    SS MAX',/)");
    else
        io.write(out_unit, "(/1X,'INITIAL LAKE STAGE:  LAKE    STAGE',/)");
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        // In a transient first period only the stage is read, the first field of the layout.
        // LKSSMIN and LKSSMAX are then left alone.
        const int n = steady ? 3 : 1;
        lake::read_record(sim, {"3", lake_text(L)}, "(3F10.4)",
                          std::array<fmt::InItem, 1>{fmt::InItem(std::span<float>(v, static_cast<std::size_t>(n)))});
        // Kept apart from LKSTAGE because the initial volumes are computed from it at the end of
        // the same period's input, once the lake bottoms are known.
        t.LKSTAGE0(L) = v[0];
        if (steady) {
            t.LKSSMIN(L) = v[1];
            t.LKSSMAX(L) = v[2];
            io.write(out_unit, "(22X,I3,3F10.3)", L, v[0], v[1], v[2]);
        } else {
            io.write(out_unit, "(22X,I3,3F10.3)", L, v[0]);
        }
    }
}

// The interface list of the lake-ID array, written as it is built.
class InterfaceBuilder {
public:
    InterfaceBuilder(Simulation& sim, const Tables& t, const Grid& g) : sim_(sim), t_(t), g_(g) {}

    // Walks the grid column by column. A column with a lake in layer 1 first gets one vertical
    // interface (type 6) under its lowest lake cell; then the aquifer cells from there down are
    // searched for lake cells beside them. Interfaces are numbered from 1 in the order found, and
    // the result is their count.
    int build() {
        const int NUMCOL = g_.NUMCOL, NUMROW = g_.NUMROW, NUMLAY = g_.NUMLAY;
        for (int J = 1; J <= NUMCOL; ++J) {
            for (int I = 1; I <= NUMROW; ++I) {
                int K = 1;
                // Layer 1 decides whether a column belongs to a lake. Without a lake there, K
                // stays 1 and the side search below covers the whole column.
                if (lkarr(J, I, 1) != 0) {
                    if (NUMLAY > 1) {
                        K = NUMLAY;
                        // Stops at the first layer without a lake. In three layers with a lake in
                        // layers 1 and 2, K becomes 3; with a lake in all three no such layer
                        // exists and K keeps NUMLAY, also 3, so to_bottom has to tell the two
                        // cases apart.
                        for (int k = 2; k <= NUMLAY; ++k)
                            if (lkarr(J, I, k) == 0) {
                                K = k;
                                break;
                            }
                    }
                    // The lowest lake cell of the column lies above the
                    // aquifer cell, or the lake fills the column.
                    const bool to_bottom = lkarr(J, I, K) != 0;
                    // The lake is taken from the lowest lake cell: layer K - 1 when K is the
                    // aquifer cell below it, layer K itself when the lake fills the column.
                    const int L = K >= 2 && !to_bottom ? lkarr(J, I, K - 1) : lkarr(J, I, K);
                    // The leakance comes from the lowest lake cell, not from the aquifer cell. A
                    // lake reaching the bottom of the grid has no aquifer beneath, so its
                    // interface gets leakance 0; it is still listed because lake bottoms, volumes
                    // and areas are taken from vertical interfaces.
                    const float leak = K == NUMLAY && to_bottom ? 0.0f : leakance(J, I, K - 1);
                    add(K, I, J, L, 6, leak);
                    // Adds the column's plan area once, whatever the number of lake layers. This
                    // sum relies on LKAREA being cleared before the build.
                    t_.LKAREA(L) += g_.area(J, I);
                    // A column filled by the lake has no aquifer cell left whose sides could touch
                    // a lake.
                    if (to_bottom) continue;
                }
                for (int KK = K; KK <= NUMLAY; ++KK) {
                    bool under_lake = false;
                    // Below a lake, a side interface takes the leakance of its own layer; in a
                    // column with no lake above, it takes the value of layer 1. So a face in layer
                    // 3 uses layer 3's value under a lake, but layer 1's value beside one.
                    for (int k = 1; k < KK; ++k) under_lake = under_lake || lkarr(J, I, k) != 0;
                    const float leak = under_lake ? leakance(J, I, KK) : leakance(J, I, 1);
                    // Neighbours beyond the edge of the grid count as 0, that is, no lake. One
                    // cell can yield up to four side interfaces: type 1 for a lake to the west, 2
                    // east, 3 south and 4 north, each carrying the neighbour's lake number.
                    const int west = J > 1 ? lkarr(J - 1, I, KK) : 0;
                    const int east = J < NUMCOL ? lkarr(J + 1, I, KK) : 0;
                    const int north = I > 1 ? lkarr(J, I - 1, KK) : 0;
                    const int south = I < NUMROW ? lkarr(J, I + 1, KK) : 0;
                    if (NUMCOL > 1) {
                        if (west != 0) add(KK, I, J, west, 1, leak);
                        if (east != 0) add(KK, I, J, east, 2, leak);
                    }
                    if (NUMROW > 1) {
                        if (north != 0) add(KK, I, J, north, 4, leak);
                        if (south != 0) add(KK, I, J, south, 3, leak);
                    }
                }
            }
        }
        return count_;
    }

private:
    // Cell indices from the grid start at 0, as IBOUND uses them, while the package tables count
    // from 1; hence the + 1.
    int lkarr(int J, int I, int K) const { return t_.LKARR(g_.cell(J, I, K) + 1); }
    float leakance(int J, int I, int K) const { return t_.LKBEDLEAK(g_.cell(J, I, K) + 1); }

    void add(int K, int I, int J, int L, int type, float leak) {
        ++count_;
        // The limit is tested before the tables are written, since they are sized by MXLKND;
        // interface number MXLKND itself still fits.
        if (count_ > sim_.lak.MXLKND) {
            sim_.io.write(sim_.IULIST,
                          "(/1X,'MAXIMUM NUMBER OF GRID CELLS ADJACENT TO LAKES HAS BEEN EXCEEDED WITH CELL ',3I5,"
                          "'  REDEFINE VARIABLE MXLKND TO A LARGER VALUE IN MODULE GWF1LAK3ALP')",
                          J, I, K);
            USTOP(" ");
        }
        const int n = count_;
        // Row order is layer, row, column, lake, type. Code that reads the list by position
        // depends on it.
        t_.LKIFLIST(1, n) = K;
        t_.LKIFLIST(2, n) = I;
        t_.LKIFLIST(3, n) = J;
        t_.LKIFLIST(4, n) = L;
        t_.LKIFLIST(5, n) = type;
        t_.LKIFLEAK(n) = leak;
        sim_.io.write(sim_.IULIST, "(5I10,10X,F10.5)", K, I, J, L, type, leak);
    }

    Simulation& sim_;
    const Tables& t_;
    const Grid& g_;
    // Starts at 0 and is not reset by build, so a builder object serves for one build.
    int count_ = 0;
};

// The stage/volume relation of every lake, printed only.
void print_stage_volume(Simulation& sim, const Tables& t, const Grid& g) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        io.write(out_unit, "(//1X,'STAGE/VOLUME RELATION FOR LAKE',I3,///3X,'STAGE',4X,'VOLUME',/)", L);
        // The lake's columns and the bottom of each column's lowest lake cell.
        float top = t.LKBOTTOM(L), dtop = 0.0f;
        for (int I = 1; I <= g.NUMROW; ++I)
            for (int J = 1; J <= g.NUMCOL; ++J) {
                if (t.LKARR(g.cell(J, I, 1) + 1) != L) continue;
                top = std::max(top, g.bottom(J, I, 1));
                if (g.NUMLAY > 1) dtop = std::max(dtop, g.bottom(J, I, 1) - g.bottom(J, I, 2));
            }
        top = top + dtop;
        // The step is a hundredth of the range, but 150 rows follow, so the table ends half a
        // range above top. With a bottom of 80 and a top of 120 the step is 0.4 and the last stage
        // is 140.
        const float dstg = (top - t.LKBOTTOM(L)) / 100.0f;
        float stage = t.LKBOTTOM(L);
        io.write(out_unit, "(F10.4,1X,1P,E10.3)", stage, 0.0f);
        for (int row = 1; row <= 150; ++row) {
            stage = stage + dstg;
            float volume = 0.0f;
            for (int I = 1; I <= g.NUMROW; ++I)
                for (int J = 1; J <= g.NUMCOL; ++J) {
                    if (t.LKARR(g.cell(J, I, 1) + 1) != L) continue;
                    int K = g.NUMLAY;
                    // Finds the column's lowest lake cell: the layer above the first one without a
                    // lake, or NUMLAY if there is none.
                    for (int k = 2; k <= g.NUMLAY; ++k)
                        if (t.LKARR(g.cell(J, I, k) + 1) == 0) {
                            K = k - 1;
                            break;
                        }
                    const float B = g.bottom(J, I, K);
                    // Columns whose bottom is at or above the stage are dry and add nothing. For
                    // two columns of area 50 with bottoms 80 and 100, stage 90 gives 500 and stage
                    // 110 gives 1500 + 500 = 2000.
                    if (B < stage) volume = volume + (stage - B) * g.area(J, I);
                }
            io.write(out_unit, "(F10.4,1X,1P,E10.3)", stage, volume);
        }
        io.write(out_unit, "(120X)");
    }
}

// Records 7, 8a and 8b: the sublake systems.
void read_sublake_systems(Simulation& sim, const Tables& t) {
    Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const int N = k.NLAKES;
    std::int32_t count = 0;
    lake::read_record(sim, {"7", ""}, "(I5)", std::array<fmt::InItem, 1>{count});
    io.write(out_unit, "(/1X,'NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS ',I3)", count);
    // No systems means no records 8a and 8b to read. NLKSYS keeps the 0 the caller has set.
    if (count < 1) return;
    // The system tables have a row per lake: more systems than lakes do not
    // fit (nor does a lake in two systems' centres more often than lakes).
    if (count > N)
        lake::unreadable(sim, {"7", ""},
                         "THE NUMBER OF SUBLAKE SYSTEMS " + std::to_string(count) + " EXCEEDS THE NUMBER OF LAKES " +
                             std::to_string(N),
                         "");
    // Number of the last system read completely. The breaks below leave it there, so a system list
    // that ends early counts just its finished systems.
    int read = 0;
    // One element more than the lakes: element 0 takes the count n when the record is read as a
    // whole, which puts lake m at index m.
    std::vector<std::int32_t> lakes(static_cast<std::size_t>(N) + 1);
    std::vector<float> sills(static_cast<std::size_t>(N));
    for (int S = 1; S <= count; ++S) {
        // The length of the record depends on its first value, so it is read twice: once for n
        // from the first line alone, then in full with that line replayed. In fixed format a
        // system of 20 lakes has 21 fields and continues on a second line, which the second reader
        // fetches from the unit.
        const RecordPlace place8a{"8a", system_text(S)};
        // The count n comes first; the record then holds n lake numbers.
        lake::RecordLines first(io, sim.TYPEUNIT[slot::LAK]);
        std::string_view line;
        if (!first.next(line)) break;
        std::int32_t n = 0;
        {
            OneRecord one(line);
            const fmt::InItem items[] = {n};
            const fmt::ReadResult rr =
                sim.FREEFLG == 0 ? fmt::read_formatted(fmt::compile("(I5)"), items, one) : fmt::read_list(items, one);
            if (!rr.ok()) lake::unreadable(sim, place8a, rr.message, first.last());
        }
        // A count below 1 ends the system list. Neither a record 8b nor further systems are read
        // after it.
        if (n < 1) break;
        // Must come before the span over n + 1 elements is formed, because the buffer holds N + 1.
        if (n > N)
            lake::unreadable(sim, place8a,
                             "THE SYSTEM HAS " + std::to_string(n) + " LAKES, MORE THAN THE " + std::to_string(N) +
                                 " LAKES OF THE SIMULATION",
                             first.last());
        lake::RecordLines src(io, sim.TYPEUNIT[slot::LAK]);
        src.replay(first.last());
        const fmt::InItem items[] = {
            fmt::InItem(std::span<std::int32_t>(lakes.data(), static_cast<std::size_t>(n) + 1))};
        const fmt::ReadResult rr =
            sim.FREEFLG == 0 ? fmt::read_formatted(fmt::compile("(16I5)"), items, src) : fmt::read_list(items, src);
        if (!rr.ok()) {
            if (src.ended()) break;  // the file ends within the record: no further systems
            lake::unreadable(sim, place8a, rr.message, src.last());
        }
        for (int m = 1; m <= n; ++m) {
            const int L = lakes[static_cast<std::size_t>(m)];
            if (L > N || (m == 1 && L < 1))
                lake::unreadable(sim, place8a,
                                 (m == 1 ? "CENTER LAKE " : "SUBLAKE ") + std::to_string(L) +
                                     " IS NOT A LAKE OF THE SIMULATION (1 TO " + std::to_string(N) + ")",
                                 src.last());
        }
        // The largest system so far. The caller clears it beforehand, so a new configuration with
        // smaller systems lowers it.
        k.MXSYSLAKES = std::max(k.MXSYSLAKES, static_cast<int>(n));
        t.SYSNLAKE(S) = n;
        for (int m = 1; m <= n; ++m) t.SYSLAKES(S, m) = lakes[static_cast<std::size_t>(m)];
        // Record 8b: the n - 1 sills (a record even when there are none).
        const RecordPlace place8b{"8b", system_text(S)};
        if (n > 1) {
            const fmt::InItem sill_items[] = {
                fmt::InItem(std::span<float>(sills.data(), static_cast<std::size_t>(n) - 1))};
            lake::read_record(sim, place8b, "(100F10.2)", sill_items);
        } else {
            std::string skipped;
            // The line has to be consumed even though it carries no sills; otherwise the next
            // system would take it for its record 8a. Here the end of the file stops the run,
            // unlike before a record 8a.
            if (!io.read_line(sim.TYPEUNIT[slot::LAK], skipped).ok()) lake::unreadable(sim, place8b, "END OF FILE", "");
        }
        // The centre lake has no sill, so sublake m owns sill m - 1, stored at index m - 2 of the
        // buffer. For n = 3, sublakes 2 and 3 take sills[0] and sills[1].
        for (int m = 2; m <= n; ++m) t.SYSSILL(S, m - 1) = sills[static_cast<std::size_t>(m) - 2];
        io.write(out_unit,
                 "(/10X,'SYSTEM',I3,///2X,'NUMBER OF LAKES IN SYSTEM',I5,'  CENTER LAKE NUMBER',I5,///1X,"
                 "'SUBLAKE NUMBER',3X,'SILL ELEVATION',/)",
                 S, n, t.SYSLAKES(S, 1));
        for (int m = 2; m <= n; ++m) io.write(out_unit, "(8X,I2,8X,F10.2)", t.SYSLAKES(S, m), t.SYSSILL(S, m - 1));
        read = S;
    }
    k.NLKSYS = read;
    io.write(out_unit, "(/1X,'READ DATA FOR',I5,' LAKE SYSTEMS',/)", k.NLKSYS);
}

// Record 9a: the rates of every lake.
void read_rates(Simulation& sim, const Tables& t) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    // Bounds are read here just for steady periods after the first; those of a steady first period
    // came with record 3. They widen the record from four values to six.
    const bool bounds = sim.SSFLAG[sim.PERNUM] != 0 && sim.PERNUM >= 2;
    if (bounds)
        io.write(out_unit,
                 "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,'SS MIN',3X,"
                 "'SS MAX',/90('-'))");
    else
        io.write(out_unit,
                 "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,/70('-'))");
    for (int L = 1; L <= sim.lak.NLAKES; ++L) {
        float v[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        const std::size_t n = bounds ? 6 : 4;
        lake::read_record(sim, {"9a", lake_text(L)}, "(6F10.4)",
                          std::array<fmt::InItem, 1>{fmt::InItem(std::span<float>(v, n))});
        t.LKPRECIP(L) = v[0];
        t.LKEVAPR(L) = v[1];
        t.LKRUNOFF(L) = v[2];
        t.LKWITHDR(L) = v[3];
        if (bounds) {
            t.LKSSMIN(L) = v[4];
            t.LKSSMAX(L) = v[5];
            io.write(out_unit, "(1X,I3,4X,1P,3E10.3,1X,5E10.3)", L, v[0], v[1], v[2], v[3], t.LKBOTTOM(L), t.LKAREA(L),
                     v[4], v[5]);
        } else {
            io.write(out_unit, "(1X,I3,4X,1P,3E10.3,1X,5E10.3)", L, v[0], v[1], v[2], v[3], t.LKBOTTOM(L), t.LKAREA(L));
        }
    }
    io.write(out_unit, "(A)", "");
    // From here on a negative rate flag in a later period has rates to reuse.
    sim.lak.rates_read = true;
}

}  // namespace

// Reads the lake file strictly in sequence: record 3 in period 1, record 4 with the flags, records
// 5 to 8b for a new configuration, then record 9a for new rates. Within a configuration the steps
// build on each other: lake IDs and leakances give the interface list and areas, the list gives
// the lake bottoms, and these give the stage/volume table and, in period 1, the initial volumes.
void GWF1LAK3RPS(Simulation& sim) {
    Gwf1Lak3& k = sim.lak;
    if (k.MXLKND < 1) return;
    Units& io = sim.io;
    const int IN = sim.TYPEUNIT[slot::LAK];
    const int out_unit = sim.IULIST;
    const Tables t(sim);
    const Grid g(sim);
    const int N = k.NLAKES;

    if (sim.PERNUM == 1) {
        // Volumes, stage changes and cumulative sums start at 0 in every pass,
        // also when the first period brings no configuration or rates.
        for (const lake::Vec<float>* v :
             {&t.LKVOLUME, &t.LKVOL0, &t.LKDSTGSTEP, &t.LKDSTGCUM, &t.LKCUMPREC, &t.LKCUMEVAP, &t.LKCUMRUN,
              &t.LKCUMGWIN, &t.LKCUMGWOUT, &t.LKCUMSWIN, &t.LKCUMSWOUT, &t.LKCUMUSE, &t.LKCUMCONN})
            v->fill(0.0f);
        read_initial_stages(sim, t);
    }

    io.write(out_unit,
             "(///1X,'If any subsequent steady-state stress periods, min. and max. stages for each lake will be read "
             "in Record 9a.',//)");
    std::int32_t flags[3] = {0, 0, 0};
    lake::read_record(sim, {"4", "STRESS PERIOD " + std::to_string(sim.PERNUM)}, "(3I10)",
                      std::array<fmt::InItem, 1>{fmt::InItem(std::span<std::int32_t>(flags, 3))});
    // A negative flag reuses the earlier data. For the configuration 0 means no lakes in this
    // period and a positive value means new records; for the rates both 0 and positive values read
    // record 9a.
    const int LKCFGFLG = flags[0], LKRATEFLG = flags[1];
    k.LKPRTFLG = flags[2];

    bool configured = false;
    if (LKCFGFLG < 0) {
        // Reuse leaves the tables and NLKIFACE as they stand, so there must have been a
        // configuration to fill them.
        if (!k.configuration_read) nothing_to_reuse(sim, "CONFIGURATION FLAG", "LAKE CONFIGURATION");
        io.write(out_unit, "(/,' ','REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD',/)");
    } else {
        k.NLKIFACE = 0;
        // With no interfaces GWF1LAK3FM returns at once. Returning here also skips the rates: the
        // rate flag is not looked at and no record 9a is expected.
        if (LKCFGFLG == 0) return;

        // Records 5 and 6, the interface list, bottoms and the stage/volume relation.
        t.LKAREA.fill(0.0f);
        const std::int64_t plane = g.plane();
        for (int K = 1; K <= g.NUMLAY; ++K)
            lake::naming_the_record(sim, {"5", "LAYER " + std::to_string(K)}, [&] {
                U2DINT(io, t.LKARR.data() + (K - 1) * plane, LKARR_NAME, g.NUMROW, g.NUMCOL, K, IN, out_unit);
            });
        // Numbers outside 1 to N become 0, meaning no lake. This has to precede the interface
        // build, which treats nonzero values as lakes and indexes the lake tables with them.
        for (std::int64_t c = 1; c <= t.LKARR.size(); ++c)
            if (t.LKARR(c) < 1 || t.LKARR(c) > N) t.LKARR(c) = 0;

        io.write(out_unit, "(A)", "");
        const std::int32_t* IBOUND = sim.IBOUND();
        for (int K = 1; K <= g.NUMLAY; ++K)
            for (int J = 1; J <= g.NUMCOL; ++J)
                for (int I = 1; I <= g.NUMROW; ++I) {
                    const std::int64_t c = g.cell(J, I, K);
                    // A cell that is both active and part of a lake is reported, but neither array
                    // is changed and the run goes on.
                    if (IBOUND[c] != 0 && t.LKARR(c + 1) > 0)
                        io.write(out_unit,
                                 "(7X,'*** WARNING: IBOUND = ',I2,' & LKARR = ',I2,' at CELL I=',I3,', J=',I3,', K=',"
                                 "I3,' ***')",
                                 IBOUND[c], t.LKARR(c + 1), J, I, K);
                }
        io.write(out_unit, "(A)", "");

        for (int K = 1; K <= g.NUMLAY; ++K)
            lake::naming_the_record(sim, {"6", "LAYER " + std::to_string(K)}, [&] {
                U2DREL(io, t.LKBEDLEAK.data() + (K - 1) * plane, LEAK_NAME, g.NUMROW, g.NUMCOL, K, IN, out_unit);
            });

        io.write(out_unit,
                 "(/7X,'LOCATIONS, LAKE #, INTERFACE TYPE FOR GRID CELLS',' ADJACENT TO LAKES:',5X,/5X,71('-'))");
        io.write(out_unit,
                 "(5X,'LAYER #',4X,'ROW #',4X,'COLUMN #',3X,'LAKE #',2X,'INTERFACE TYPE',2X,'LAKEBED LEAKANCE')");
        const int count = InterfaceBuilder(sim, t, g).build();
        io.write(out_unit, "(/5X,'NUMBER OF LAKE-AQUIFER CELL INTERFACES = ',I5)", count);
        k.NLKIFACE = count;

        t.LKBOTTOM.fill(NO_BOTTOM);
        for (int n = 1; n <= k.NLKIFACE; ++n) {
            const lake::Interface f = lake::interface_at(t, n);
            // Side interfaces say nothing about the lake's depth; the bottom is the lowest over
            // the vertical ones.
            if (lake::is_horizontal(f.type)) continue;
            t.LKBOTTOM(f.L) = std::min(t.LKBOTTOM(f.L), interface_bottom(t, g, f));
        }
        if (g.NUMLAY != 1) print_stage_volume(sim, t, g);

        t.LKINSEG.fill(0);
        t.LKOUTSEG.fill(0);
        // Without a stream package unit both widths become 0, so the segment loops of the
        // formulate phase do not run and the lakes exchange no stream flow.
        if (sim.TYPEUNIT[slot::SFR] <= 0) {
            k.MXLKINSEG = 0;
            k.MXLKOUTSEG = 0;
        }
        // Cleared before the read because the sublake reader returns early when there are no
        // systems, and values of an earlier configuration would otherwise remain.
        k.MXSYSLAKES = 0;
        k.NLKSYS = 0;
        read_sublake_systems(sim, t);
        k.configuration_read = true;
        configured = true;
    }

    if (LKRATEFLG < 0) {
        if (!k.rates_read) nothing_to_reuse(sim, "RATE FLAG", "SET OF LAKE RATES");
        io.write(out_unit, "('0','REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD',/)");
        // A new configuration can change the areas, so reused rates must be checked again. Without
        // one, rates and areas are the pair an earlier period has already checked.
        if (configured) check_rates_on_the_area(sim, t);
        return;
    }
    read_rates(sim, t);
    check_rates_on_the_area(sim, t);

    // Initial volumes belong to period 1; a configuration read later leaves LKVOLUME and LKVOL0
    // untouched here.
    if (sim.PERNUM != 1 || !configured) return;
    // Initial volumes: the stage above each column's lake bottom.
    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const lake::Interface f = lake::interface_at(t, n);
        if (lake::is_horizontal(f.type)) continue;
        const float B = interface_bottom(t, g, f);
        // Each column has one vertical interface and so is counted once. A stage at or below its
        // bottom adds nothing; stage 110 over bottom 100 on an area of 50 adds 500. The sum starts
        // from the zeros set at the top of this call.
        if (t.LKSTAGE0(f.L) > B) t.LKVOLUME(f.L) += (t.LKSTAGE0(f.L) - B) * g.area(f.J, f.I);
    }
    for (int L = 1; L <= N; ++L) {
        // Tested after the sum, which catches both a single column's product and an accumulated
        // total that overflow.
        if (!std::isfinite(t.LKVOLUME(L)))
            beyond_single_precision(sim, {"3", lake_text(L)},
                                    "THE VOLUME OF THE LAKE BELOW ITS INITIAL STAGE " +
                                        fmt::message_number(t.LKSTAGE0(L)) + " (ITS BOTTOM " +
                                        fmt::message_number(t.LKBOTTOM(L)) + ", ITS AREA " +
                                        fmt::message_number(t.LKAREA(L)) + ")");
        t.LKVOL0(L) = t.LKVOLUME(L);
    }
}

}  // namespace vld
