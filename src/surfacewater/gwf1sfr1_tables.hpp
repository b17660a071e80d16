// The streamflow-routing tables as the package's routines reach them, the
// single-precision constants of its hydraulics, and the readers of its input
// items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context/simulation.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1sfr1.hpp"

namespace vld {

// Constants of the hydraulics: single-precision values used in double
// arithmetic.
inline constexpr double SFR_0_6 = static_cast<double>(0.6f);
inline constexpr double SFR_0_9 = static_cast<double>(0.9f);
inline constexpr double SFR_0_99 = static_cast<double>(0.99f);
inline constexpr double SFR_1_1 = static_cast<double>(1.1f);
inline constexpr double SFR_TWO_THIRDS = static_cast<double>(2.0f / 3.0f);
inline constexpr double SFR_FIVE_THIRDS = static_cast<double>(5.0f / 3.0f);
inline constexpr double SFR_0_999 = static_cast<double>(0.999f);
inline constexpr double SFR_1_001 = static_cast<double>(1.001f);
inline constexpr double SFR_1EM6 = static_cast<double>(1.0e-6f);
inline constexpr double SFR_1EM4 = static_cast<double>(1.0e-4f);

// Segment classes by source of inflow.
inline constexpr int SFR_HEADWATER = 5, SFR_DIVERSION = 6, SFR_TRIBUTARY = 7;

// The fields of the package's tables, 1-based as the system numbers them
// (gwf1sfr1.hpp describes each table): t.rch(rchdata::STAGE, l) is the stage
// of reach l, t.seg(segdata::INFLOW, n) the specified flow of segment n.
namespace rchdata {                         // RCHDATA: reach properties and flows
inline constexpr int LENGTH = 1;            // length of the reach in its cell
inline constexpr int SLOPE = 2;             // slope of the streambed
inline constexpr int BED_TOP = 3;           // top of the streambed at the reach midpoint
inline constexpr int BED_BOTTOM = 4;        // bottom of the streambed
inline constexpr int WIDTH = 5;             // stream width
inline constexpr int BED_K = 6;             // hydraulic conductivity of the streambed
inline constexpr int DEPTH = 7;             // stream depth
inline constexpr int BED_THICKNESS = 8;     // thickness of the streambed
inline constexpr int FLOW_OUT = 9;          // streamflow out of the reach
inline constexpr int FLOW_IN = 10;          // streamflow into the reach
inline constexpr int LEAKAGE = 11;          // leakage from the stream to the aquifer
inline constexpr int RUNOFF = 12;           // overland runoff into the reach
inline constexpr int ET = 13;               // evapotranspiration from the stream surface
inline constexpr int PRECIPITATION = 14;    // precipitation on the stream surface
inline constexpr int STAGE = 15;            // stream stage
inline constexpr int CONDUCTANCE = 16;      // streambed conductance
inline constexpr int HEAD_DIFFERENCE = 17;  // head difference across the streambed
inline constexpr int GRADIENT = 18;         // hydraulic gradient across the streambed
}  // namespace rchdata
namespace rchloc {  // RCHLOC: where each reach lies
inline constexpr int LAYER = 1, ROW = 2, COLUMN = 3;
inline constexpr int SEGMENT = 4;  // segment number
inline constexpr int REACH = 5;    // reach number within the segment
}  // namespace rchloc
namespace rchflow {                       // RCHFLOW: the routing's flow terms of each reach
inline constexpr int MIDPOINT_FLOW = 1;   // flow at the midpoint, for depth and width
inline constexpr int AVAILABLE_FLOW = 2;  // flow available before leakage
inline constexpr int LEAKAGE = 3;
inline constexpr int WIDTH = 4;
inline constexpr int FLOW_IN = 5;
}  // namespace rchflow
namespace segdata {               // SEGDATA: segment input, one row per segment or parameter entry
inline constexpr int LENGTH = 1;  // sum of the segment's reach lengths
// Specified inflow of a headwater, diversion amount or fraction, or
// specified outflow of the lake a segment draws from.
inline constexpr int INFLOW = 2;
inline constexpr int RUNOFF = 3;       // overland runoff into the segment
inline constexpr int ET_RATE = 4;      // evapotranspiration rate from the stream surface
inline constexpr int PRECIP_RATE = 5;  // precipitation rate on the stream surface
// The values at the upstream end, then the same at the downstream end.
inline constexpr int BED_K_UP = 6, BED_THICKNESS_UP = 7, BED_TOP_UP = 8, WIDTH_UP = 9, DEPTH_UP = 10;
inline constexpr int BED_K_DOWN = 11, BED_THICKNESS_DOWN = 12, BED_TOP_DOWN = 13, WIDTH_DOWN = 14, DEPTH_DOWN = 15;
inline constexpr int UP_TO_DOWN = BED_K_DOWN - BED_K_UP;  // from an upstream field to its downstream one
inline constexpr int CHANNEL_ROUGHNESS = 16;              // Manning roughness of the channel (ICALC 1 and 2)
inline constexpr int BANK_ROUGHNESS = 17;                 // roughness of the banks (ICALC 2)
// Under ICALC 3 the width and depth fields hold the power functions of flow.
inline constexpr int CDPTH = WIDTH_UP, FDPTH = DEPTH_UP, AWDTH = WIDTH_DOWN, BWDTH = DEPTH_DOWN;
}  // namespace segdata
namespace segcode {                     // SEGCODE
inline constexpr int ICALC = 1;         // method of computing the depth, 0 to 4
inline constexpr int TABLE_POINTS = 2;  // points of the rating table (ICALC 4)
// Segment rows: the class by source of inflow (SFR_HEADWATER,
// SFR_DIVERSION, SFR_TRIBUTARY); parameter rows: the segment defined.
inline constexpr int CLASS = 3, TARGET = 3;
}  // namespace segcode
namespace divlink {               // DIVLINK
inline constexpr int SOURCE = 1;  // segment diverted from, -lake drawn from, 0 none
inline constexpr int IPRIOR = 2;  // rule of the diversion
}  // namespace divlink

// The package's tables in RX and IR, with 1-based field and entry numbers
// as the system numbers them.
struct SfrTables {
    float* RCHDATA;
    std::int32_t* RCHLOC;
    float* SEGDATA;
    std::int32_t* SEGCODE;
    std::int32_t* SEGNDEF;
    std::int32_t* SEGDEST;
    float* SEGQOUT;
    float* SEGQDIV;
    float* SECTPTS;
    std::int32_t* DIVLINK;
    float* RATETAB;
    float* LAKQIN;
    float* LAKQOUT;
    float* LAKQDRV;
    float* RCHFLOW;
    int NTABMAX;

    explicit SfrTables(Simulation& sim)
        : RCHDATA(sim.RX.ptr(sim.sfr.loc.RCHDATA)),
          RCHLOC(sim.IR.ptr(sim.sfr.loc.RCHLOC)),
          SEGDATA(sim.RX.ptr(sim.sfr.loc.SEGDATA)),
          SEGCODE(sim.IR.ptr(sim.sfr.loc.SEGCODE)),
          SEGNDEF(sim.IR.ptr(sim.sfr.loc.SEGNDEF)),
          SEGDEST(sim.IR.ptr(sim.sfr.loc.SEGDEST)),
          SEGQOUT(sim.RX.ptr(sim.sfr.loc.SEGQOUT)),
          SEGQDIV(sim.RX.ptr(sim.sfr.loc.SEGQDIV)),
          SECTPTS(sim.RX.ptr(sim.sfr.loc.SECTPTS)),
          DIVLINK(sim.IR.ptr(sim.sfr.loc.DIVLINK)),
          RATETAB(sim.RX.ptr(sim.sfr.loc.RATETAB)),
          LAKQIN(sim.RX.ptr(sim.sfr.loc.LAKQIN)),
          LAKQOUT(sim.RX.ptr(sim.sfr.loc.LAKQOUT)),
          LAKQDRV(sim.RX.ptr(sim.sfr.loc.LAKQDRV)),
          RCHFLOW(sim.RX.ptr(sim.sfr.loc.RCHFLOW)),
          NTABMAX(sim.sfr.NTABMAX) {}

    float& rch(int field, int l) const { return RCHDATA[(l - 1) * SFR_RCHDATA + field - 1]; }
    std::int32_t& rloc(int field, int l) const { return RCHLOC[(l - 1) * SFR_RCHLOC + field - 1]; }
    float& flow(int field, int l) const { return RCHFLOW[(l - 1) * SFR_RCHFLOW + field - 1]; }
    float& seg(int field, int s) const { return SEGDATA[(s - 1) * SFR_SEGDATA + field - 1]; }
    std::int32_t& code(int field, int s) const { return SEGCODE[(s - 1) * SFR_SEGCODE + field - 1]; }
    std::int32_t& link(int field, int s) const { return DIVLINK[(s - 1) * SFR_DIVLINK + field - 1]; }
    float* section(int s) const { return SECTPTS + static_cast<std::ptrdiff_t>(s - 1) * SFR_SECTPTS; }
    float* table(int s) const { return RATETAB + static_cast<std::ptrdiff_t>(s - 1) * NTABMAX; }
};

// The list-directed reads of the SFR file. Each reads one item (starting on
// a new line, continuing over as many lines as it needs) from unit IN; an
// item that cannot be read stops the run with a message on out_unit naming the
// SFR file, the item and the last line read.
class SfrItemReader {
public:
    SfrItemReader(Simulation& sim, int IN, int out_unit, std::string_view routine)
        : sim_(sim), IN_(IN), out_unit_(out_unit), routine_(routine) {}

    template <class... A>
    void read(std::string_view item, A&... refs) {
        const fmt::InItem items[] = {fmt::InItem(refs)...};
        read_items(item, std::span<const fmt::InItem>(items, sizeof...(A)));
    }
    void read_items(std::string_view item, std::span<const fmt::InItem> items);
    // Steps back over the last line read, so that the next item starts there.
    void step_back();
    const std::string& last_line() const { return last_line_; }

private:
    Simulation& sim_;
    int IN_, out_unit_;
    std::string_view routine_;
    std::string last_line_;
};

// The line that a stop within the reading of ITEM of the SFR file on unit
// IN adds to its own message on out_unit.
void sfr_item_stopped(Simulation& sim, int IN, int out_unit, std::string_view item);
// Runs read, which may stop the run with a message of its own (the word
// parser's, the parameter routines'); the stop then names the item and the
// file too.
template <class F>
void naming_the_item(Simulation& sim, int IN, int out_unit, std::string_view item, F&& read) {
    try {
        read();
    } catch (const StopRun&) {
        sfr_item_stopped(sim, IN, out_unit, item);
        throw;
    }
}

// Stops the run after a message on out_unit that names the SFR file on unit IN.
[[noreturn]] void sfr_input_error(Simulation& sim, int IN, int out_unit, std::string_view what,
                                  std::string_view routine);

// Segment-entry reader and printer, and the activation of one parameter.
enum class SfrEntryMode { Definition = 0, Period = 1 };
void SGWF1SFR1RDSEG(Simulation& sim, int NENTRIES, int FIRSTROW, int IN, int out_unit, SfrEntryMode mode);
void SGWF1SFR1PRSEG(Simulation& sim, int NROWS, int FIRSTROW, int out_unit);
void SGWF1SFR1PARMOV(Simulation& sim, int IN, int out_unit);

}  // namespace vld
