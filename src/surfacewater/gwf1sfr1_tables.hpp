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
// item that cannot be read stops the run with a message on IOUT naming the
// SFR file, the item and the last line read.
class SfrItemReader {
public:
    SfrItemReader(Simulation& sim, int IN, int IOUT, std::string_view routine)
        : sim_(sim), IN_(IN), IOUT_(IOUT), routine_(routine) {}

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
    int IN_, IOUT_;
    std::string_view routine_;
    std::string last_line_;
};

// The line that a stop within the reading of ITEM of the SFR file on unit
// IN adds to its own message on IOUT.
void sfr_item_stopped(Simulation& sim, int IN, int IOUT, std::string_view item);
// Runs read, which may stop the run with a message of its own (the word
// parser's, the parameter routines'); the stop then names the item and the
// file too.
template <class F>
void naming_the_item(Simulation& sim, int IN, int IOUT, std::string_view item, F&& read) {
    try {
        read();
    } catch (const StopRun&) {
        sfr_item_stopped(sim, IN, IOUT, item);
        throw;
    }
}

// Stops the run after a message on IOUT that names the SFR file on unit IN.
[[noreturn]] void sfr_input_error(Simulation& sim, int IN, int IOUT, std::string_view what, std::string_view routine);

// Segment-entry reader and printer, and the activation of one parameter.
enum class SfrEntryMode { Definition = 0, Period = 1 };
void SGWF1SFR1RDSEG(Simulation& sim, int NENTRIES, int FIRSTROW, int IN, int IOUT, SfrEntryMode mode);
void SGWF1SFR1PRSEG(Simulation& sim, int NROWS, int FIRSTROW, int IOUT);
void SGWF1SFR1PARMOV(Simulation& sim, int IN, int IOUT);

}  // namespace vld
