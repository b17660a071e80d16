// Parameters of hydrogeologic units: the reader of one definition with its
// clusters, and the evaluation of parameter values at a cell for the units
// the clusters name.
//
// A unit parameter has a name, a type and a value; each of its clusters
// names a hydrogeologic unit (a layer for anisotropy angles), a multiplier
// array or none and a zone array or all cells. The value of a property of a
// unit at a cell is the sum, over the parameters of the property's type and
// their clusters that name the unit and cover the cell, of the value times
// the cluster's factor there.
//
// The routines read the shared parameter tables through UnitParameters: the
// tables themselves with an index of the slots of each type, so that a cell
// walks only the parameters of the type it asks for, in slot order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

struct GlobalState;
struct ParameterTables;
class Units;

inline constexpr int MXHGU = 999;  // hydrogeologic units at most

// A value per hydrogeologic unit, indexed by unit number.
using UnitReals = Array1<float, MXHGU>;
using UnitNames = Array1<FixedStr<10>, MXHGU>;

// The top and the thickness of unit u at place c of a plane: UNITGEOM holds
// a plane of tops and a plane of thicknesses (NRC values each) per unit.
inline float unit_top(const float* UNITGEOM, std::int64_t NRC, int u, std::int64_t c) {
    return UNITGEOM[(2 * static_cast<std::int64_t>(u) - 2) * NRC + c];
}
inline float unit_thickness(const float* UNITGEOM, std::int64_t NRC, int u, std::int64_t c) {
    return UNITGEOM[(2 * static_cast<std::int64_t>(u) - 1) * NRC + c];
}

// The first of units 1..NHGU whose name, in upper case over 10 characters,
// is WORD (itself in upper case); 0 when none is.
int find_unit(const UnitNames& UNITNAM, int NHGU, const FixedStr<10>& word);

// The parameter types of the unit-flow family.
enum class UnitParType : int { HK, HANI, VK, VANI, SS, SY, SYTP, KDEP, LVDA, PRST, PRCB };
inline constexpr int UNIT_PARTYPE_COUNT = 11;
// The type named by a 4-character type name; false when it is none of them.
bool unit_parameter_type(std::string_view parameter_type, UnitParType& type);

// The parameter slots of each unit type in slot order, built from PARTYP.
struct UnitParameterIndex {
    std::array<std::array<std::int16_t, 500>, UNIT_PARTYPE_COUNT> slots{};
    std::array<int, UNIT_PARTYPE_COUNT> count{};

    void build(const ParameterTables& par);
    std::span<const std::int16_t> of(UnitParType t) const {
        const auto i = static_cast<std::size_t>(t);
        return {slots[i].data(), static_cast<std::size_t>(count[i])};
    }
};

// The parameter tables as the unit routines read them.
struct UnitParameters {
    const ParameterTables& par;
    const UnitParameterIndex& index;
};

// A cluster of a unit parameter whose unit is to be found by name once the
// unit names have been read: the slot IP of its parameter, its entry IC of
// CLUSTAB, the unit's name as the cluster gives it (upper case, 10
// characters) and the multiplier and zone words as written, for the echo.
struct UnitClusterToFind {
    int IP = 0;
    int IC = 0;
    FixedStr<10> unit;
    std::string multiplier, zone;
};

// Reads one unit-parameter definition and its cluster lines from IN, echoing
// them on out_unit: IP receives the parameter's slot and parameter_type its type (the
// caller checks the type and sets PARSTATE). IPASS 1 words the notice of a
// value replaced from the sensitivity input, any other value that of one
// replaced by parameter estimation. A cluster names one of the NHGU units by
// its name in UNITNAM (case does not matter), a layer for "LVDA", nothing for
// "SYTP"; a name that is none of the units stops the run. With
// clusters_to_find, read before the unit names are known, a cluster that
// names a unit is added there instead: its unit stays 0 and its echo waits
// for find_cluster_unit (the multiplier and zone arrays are looked up, and
// stop the run, all the same).
void UHUF2PARRP(GlobalState& sim, int IN, int out_unit, int& IP, FixedStr<4>& parameter_type, int IPASS, int NHGU,
                const UnitNames& UNITNAM, std::vector<UnitClusterToFind>* clusters_to_find = nullptr);

// Finds the unit of a cluster that UHUF2PARRP left to find among units
// 1..NHGU of UNITNAM: sets its CLUSTAB entry and writes on out_unit the echo
// UHUF2PARRP writes for a cluster. Returns false, having written the
// "NOT FOUND" line of the unit-parameter reader, when no unit has the name.
bool find_cluster_unit(GlobalState& sim, int out_unit, const UnitClusterToFind& cluster, int NHGU,
                       const UnitNames& UNITNAM);

// The multiplier-and-zone factor RMLT of cluster IC at cell (J,I): NZ and NM
// are the cluster's zone and multiplier arrays (0 for none).
void UHUF2RMLT(float& RMLT, int J, int I, int NZ, int NM, int IC, const std::int32_t* ZONEARR, int NZONEARR,
               const float* MULTARR, int NMULTARR, int NUMROW, int NUMCOL, const ParameterTables& par);

// Adds to LIST (the value of unit u at LIST[u-1]) the parameters of type
// parameter_type at cell (J,I) of row I: every unit when IUNIT < 1, unit IUNIT alone
// otherwise. A unit receives nothing where its thickness is not positive or
// the cluster's factor is not. A second VANI value for one unit at one cell
// stops the run (message on out_unit). The caller clears the entries it reads.
void UHUF2POP(Units& io, float* LIST, std::string_view parameter_type, int NUMCOL, int NUMROW, int NHGU, int I, int J,
              const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
              int IUNIT, int out_unit, const UnitParameters& P);
// The same for a type given as such (the phases' cell loops).
void UHUF2POP(Units& io, float* LIST, UnitParType type, int NUMCOL, int NUMROW, int NHGU, int I, int J,
              const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
              int IUNIT, int out_unit, const UnitParameters& P);

// Adds the anisotropy angles of the "LVDA" parameters at cell (J,I) of row
// I to ANGLE (NUMCOL x NUMROW x NUMLAY) in the layers their clusters name.
void UHUF2POPL(float* ANGLE, int NUMCOL, int NUMROW, int NUMLAY, int I, int J, const std::int32_t* ZONEARR,
               int NZONEARR, const float* MULTARR, int NMULTARR, const UnitParameters& P);

// The part of a unit of top TOPU and thickness THKU that lies in the
// interval TOP..BOT: its thickness THK (0 for none, and for a piece that is
// thin against its elevation) and its top and bottom.
void UHUF2THK(float TOP, float BOT, float TOPU, float THKU, float& THK, float& TOPINT, float& BOTINT);

}  // namespace vld
