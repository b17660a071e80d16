// The parameter tables and the routines that define, look up, activate and
// substitute named parameters.
//
// A parameter has a name, a type (the quantity it defines) and one value. An
// array parameter spreads its value over the cells of a layer through
// clusters (layer, multiplier array, zone array with zone numbers); a list
// parameter owns a block of entries of a package's stress list and multiplies
// chosen columns of them. Parameters with instances hold one block of
// clusters or entries per instance; in each stress period a package names the
// parameters (and instances) that are active.
//
// Every routine takes the simulation for the shared tables it reads (the
// parameter tables below, the zone and multiplier names, the units) and the
// arguments the system gives it. Errors write their message to the listing
// unit passed and stop the run through USTOP with a blank message.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/array1.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

struct GlobalState;

inline constexpr int MXPAR = 500;    // parameter slots
inline constexpr int MXCLU = 1000;   // clusters of all array parameters
inline constexpr int MXINST = 1000;  // instance names of all parameters

// The parameter tables of one simulation (sim.par).
struct ParameterTables {
    Array1<FixedStr<10>, MXPAR> PARNAM;  // name as first written; blank = free slot
    Array1<FixedStr<4>, MXPAR> PARTYP;   // type; blank = listed by the sensitivity input only
    Array1<float, MXPAR> PARVALUE;       // current value
    // PARSPAN[ip][1..4]: first and last cluster (array parameter) or list
    // position (list parameter), number of instances, INSTNAME slot of the
    // first instance.
    Array1<Array1<int, 4>, MXPAR> PARSPAN;
    // 0 inactive; > 0 active instance of the current stress period; -1 array
    // parameter of the whole simulation; -99 listed by the sensitivity input,
    // not yet defined by a package.
    Array1<int, MXPAR> PARSTATE;
    // CLUSTAB[ic][1..14]: layer (0 none), multiplier slot (0 NONE), zone slot
    // (0 ALL), field number of the last zone value (4 none), zone values.
    Array1<Array1<int, 14>, MXCLU> CLUSTAB;
    Array1<FixedStr<10>, MXINST> INSTNAME;
    // Parameter slot of each sensitivity position (filled by the sensitivity process).
    Array1<int, MXPAR> SENORDER;

    int NPARDEF = 0;    // occupied slots
    int NCLUSUSED = 0;  // CLUSTAB entries used
    int IPARSET = 0;    // 1 once the sensitivity process has completed the table
    int NEXTINST = 1;   // next free INSTNAME slot; passed to every definition routine

    // Empties the tables at the start of a simulation (the define phase):
    // counts and IPARSET 0, names and types blank, PARSPAN fields 1 and 2 and
    // PARSTATE 0. PARSPAN fields 3 and 4 are left as they are.
    void reset();
};

// A name in upper case over its first 10 characters, as parameter, instance,
// zone, multiplier and unit names are compared.
FixedStr<10> upper10(std::string_view s);

// The slot of the multiplier or zone array named UP (upper case, 10
// characters) among NAMES (MULTNAME or ZONENAME), 0 when there is none. Only
// the arrays that exist can be named: slots beyond the COUNT of arrays read,
// or beyond the array dimension DIM, hold no array, and a blank name names
// nothing.
int array_slot(const Array1<FixedStr<10>, MXPAR>& names, int count, int dim, const FixedStr<10>& up);

// --- array parameters ---------------------------------------------------------

// Optional count line "PARAMETER NP" of an array-parameter package. With
// IN > 0 LINE is the line the caller has just read; when it is the count line
// the next line of IN replaces it, so LINE holds the package's next data line
// either way. With IN <= 0 nothing is read and NP is taken as passed. Reports
// the count on out_unit; a count below 1 becomes 0.
void UPARARRAL(GlobalState& sim, int IN, int out_unit, FixedStr<200>& LINE, int& NP);

// Reads one array-parameter definition from IN with its instances and
// clusters. IP receives the slot, parameter_type the type read (the caller checks it).
// layer_flag nonzero: cluster lines begin with a layer. instances_allowed_flag nonzero: the
// package allows "INSTANCES n". IPASS 1 lays the definition out in the
// tables; later passes only consume the same lines.
void UPARARRRP(GlobalState& sim, int IN, int out_unit, int& IP, int layer_flag, FixedStr<4>& parameter_type, int IPASS,
               int instances_allowed_flag, int& NEXTINST);

// Reads the name line of instance K of the parameter in slot IP.
void UINSRP(GlobalState& sim, int K, int IN, int out_unit, int IP, int IPASS);

// Builds A (NUMCOL x NUMROW) for layer layer_number from every parameter of type parameter_type and
// prints it under the 24-character name ANAME in the layout print_code selects.
void UPARARRSUB1(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int layer_number, std::string_view parameter_type,
                 int out_unit, std::string_view ANAME, int print_code, const float* MULTARR,
                 const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR);

// Adds the contribution of the parameter in slot IP (its active instance when
// it has more than one) to the clusters of layer layer_number; INIT nonzero clears A
// first. ICNT receives the number of contributions made. A parameter with
// more than one instance and none active contributes nothing.
void USUB2D(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int IP, int layer_number, int INIT,
            const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int& ICNT);

// The factor of parameter IP at cell C (0-based in a plane of NCELL cells)
// of layer layer_number by the rule of USUB2D, without the parameter's value: over
// the clusters of its active instance for layer_number, the multiplier (1 without
// one) once for each of the cluster's zone values the cell's zone matches.
float parameter_factor_at(const ParameterTables& par, int IP, int layer_number, std::int64_t C, const float* MULTARR,
                          const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, std::int64_t NCELL);

// Stops the run when an active cell of layer LAY is covered by no parameter
// of type parameter_type, after listing every such cell. BUFF (NUMCOL x NUMROW) is work space.
void UPARARRCK(GlobalState& sim, float* BUFF, const std::int32_t* IBOUND, int out_unit, const std::int32_t* ZONEARR,
               int LAY, int NUMCOL, int NUMLAY, int NUMROW, int NZONEARR, std::string_view parameter_type);

// The slot of the parameter PNAME, which must be of type parameter_type; package_name names the
// package in the messages.
void UPARFIND(GlobalState& sim, std::string_view PNAME, std::string_view parameter_type, std::string_view package_name,
              int& IP, int out_unit);

// --- instances and clusters -------------------------------------------------------

// The block of entries (list parameter) or clusters (array parameter) that
// instance K of parameter IP owns: its definitions, from PARSPAN field 1 to
// field 2, fall into PARSPAN field 3 equal blocks (one block without
// instances), and instance K (1-based) has block K. count is 0 for an
// instance the parameter does not have.
struct InstanceBlock {
    int first = 0;  // first entry or cluster
    int count = 0;  // entries or clusters in the block
};
InstanceBlock instance_block(const ParameterTables& par, int IP, int K);

// The multiplier and zone planes (NCELL values each) that cluster CL names,
// null for the ones it does not name. A cluster that names a plane beyond
// NMULTARR or NZONEARR stops the run naming ROUTINE.
struct ClusterPlanes {
    const float* mult = nullptr;
    const std::int32_t* zone = nullptr;
};
ClusterPlanes cluster_planes(const Array1<int, 14>& CL, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                             int NZONEARR, std::int64_t NCELL, std::string_view routine);

// The same check for the planes named by a multiplier-array index IMULT and
// a zone-array index IZONE (0 names none).
ClusterPlanes cluster_planes(int IMULT, int IZONE, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                             int NZONEARR, std::int64_t NCELL, std::string_view routine);

// How many of the zone values of cluster CL (fields 5 up to field 4, ending
// early at a 0) equal ZONE.
int zone_matches(const Array1<int, 14>& CL, std::int32_t ZONE);

// How many times cluster CL adds the parameter's value (times the
// multiplier) at cell C of a plane: once where it names no zone array, else
// once for each of its zone values that the cell's zone equals.
inline int cluster_additions(const Array1<int, 14>& CL, const ClusterPlanes& planes, std::int64_t C) {
    return planes.zone == nullptr ? 1 : zone_matches(CL, planes.zone[C]);
}

// The factor of cluster CL at cell C: the derivative, with respect to the
// parameter's value, of what the cluster adds to the property there. BASE
// times the multiplier (where one is named) times the number of additions;
// the zones are not looked at once the factor is 0.
inline float cluster_factor(float BASE, const Array1<int, 14>& CL, const ClusterPlanes& planes, std::int64_t C) {
    float f = BASE;
    if (planes.mult != nullptr) f *= planes.mult[C];
    if (f != 0.0f && planes.zone != nullptr) f *= static_cast<float>(zone_matches(CL, planes.zone[C]));
    return f;
}

// --- list parameters and activation -----------------------------------------------

// Optional count line "PARAMETER NP maximum_parameter_entries" of a list package; as UPARARRAL,
// with the number of list entries the definitions may hold in maximum_parameter_entries.
void UPARLSTAL(GlobalState& sim, int IN, int out_unit, FixedStr<200>& LINE, int& NP, int& maximum_parameter_entries);

// Reads one list-parameter definition line. list_position_counter is the first free list
// position for parameter entries and is advanced past this parameter's
// entries; list_length is the list length. package_name and required_type are the package's name
// and parameter type. The entries themselves are read by the caller.
void UPARLSTRP(GlobalState& sim, int& list_position_counter, int list_length, int IN, int out_unit, int& IP,
               std::string_view package_name, std::string_view required_type, int IPASS, int& NUMINST, int& NEXTINST);

// Reads one activation line and appends the active instance's entries to the
// active list RLIST (RECLEN values x LSTDIM entries) after entry NTOT: values
// 1..NREAD are copied, values IPVL1..IPVL2 multiplied by the parameter value.
// MXACT is the largest number of active entries. signed_listing_unit < 0 suppresses the
// echo of the entries (messages then go to -signed_listing_unit). The auxiliary names CAUX
// (their dimension is the span's size) and NAUX label the echo.
void UPARLSTSUB(GlobalState& sim, int IN, std::string_view package_name, int signed_listing_unit,
                std::string_view required_type, std::span<float> RLIST, int RECLEN, int LSTDIM, int NREAD, int MXACT,
                int& NTOT, int IPVL1, int IPVL2, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX);

// The steps that every activation of a list parameter shares: reads the
// activation line from IN, writes the parameter (and instance) name on out_unit,
// checks the name, type, instance and that the parameter is not active yet
// (ROUTINE names the caller in the messages), activates it and raises NTOT by
// the instance's entries, stopping beyond MXACT active entries. Returns the
// slot; ENTRIES receives the entries per instance and FIRST the list position
// of the active instance's first entry (both checked against the list of
// LSTDIM entries).
int activate_list_instance(GlobalState& sim, int IN, std::string_view package_name, int out_unit,
                           std::string_view required_type, std::string_view routine, int LSTDIM, int MXACT, int& NTOT,
                           int& entries, int& first);

// The instance part of an activation LINE whose parameter, in slot IP, has
// been found: when the parameter has instances, the next word from column
// COLNEXT names the instance; a parameter already active in this stress period
// stops the run. Marks the parameter active and returns the active instance
// (1 without instances). package_name names the package in the messages, ROUTINE the
// caller.
int activate_parameter_instance(GlobalState& sim, FixedStr<200>& LINE, int& COLNEXT, int IN, int IP,
                                std::string_view package_name, int out_unit, std::string_view ROUTINE);

// Reads one activation line, marks the parameter active and returns the list
// positions L1..L2 of the active instance's entries and the value PV.
void UPARLSTLOC(GlobalState& sim, int IN, std::string_view package_name, int out_unit, std::string_view required_type,
                int& L1, int& L2, float& PV);

// Reads NP activation lines of array parameters and builds A (NUMCOL x NUMROW)
// for layer layer_number from them; prints it under ANAME in the layout print_code selects,
// which an integer after a parameter (or instance) name replaces.
void UPARARRSUB2(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int layer_number, int NP, int IN, int out_unit,
                 std::string_view parameter_type, std::string_view ANAME, std::string_view package_name,
                 int& print_code, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR);

// The active array parameter of type parameter_type that gives cell CELL (0-based in
// the NUMCOL by NUMROW plane) of layer layer_number a negative share of its value, else
// the first that gives it any share; 0 when none does. Names the parameter
// in a message about a value that parameters defined.
int array_parameter_at_cell(const GlobalState& sim, std::string_view parameter_type, int layer_number,
                            std::int64_t cell, int NUMCOL, int NUMROW, const float* MULTARR,
                            const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR);

// Deactivates every defined parameter of type parameter_type.
void PRESET(GlobalState& sim, std::string_view parameter_type);

// The position of slot IP among the first NPE sensitivity parameters, 0 when
// it is not one of them.
int INDXPTR(const GlobalState& sim, int IP, int NPE);

// --- the list engine as a stress package uses it ------------------------------------

// How a list-based stress package lays out and labels one entry of its list:
// values 1 to 3 are layer, row and column, the package's fields follow, then
// the NAUX auxiliary values; the last IAL values of an entry are the
// package's own and are never read or copied.
struct ListLayout {
    std::string_view package_name;       // package name in messages, e.g. "WEL"
    std::string_view parameter_type;     // parameter type, e.g. "Q"
    int RECLEN = 0;                      // values per entry (RECLEN of ListPackage)
    int IAL = 0;                         // trailing values not read
    std::span<const FixedStr<16>> CAUX;  // auxiliary names
    int NAUX = 0;                        // auxiliary values in use
    int ISCLOC1 = 0, ISCLOC2 = 0;        // columns scaled by SFAC and by the parameter value
    std::string_view LABEL;              // heading of the list echo
    int FREEFLG = 0;                     // nonzero: free format
};

// Reads the NP list-parameter definitions of a package: each definition line,
// then per instance its name line and its entries, into the parameter part of
// RLIST (MXLIST entries) from entry LSTBEG on. print_flag 1 echoes the entries.
void read_list_parameter_definitions(GlobalState& sim, const ListLayout& layout, int IN, int out_unit, int NP,
                                     std::span<float> RLIST, int MXLIST, int LSTBEG, int IPASS, int print_flag);

// The same for a package with a list reader of its own: read_entries(first,
// count) reads the count entries of one instance (of a parameter without
// instances: all its entries) into the list from entry first on. package_name and
// required_type are the package's name and parameter type.
void read_list_parameter_definitions(GlobalState& sim, std::string_view package_name, std::string_view required_type,
                                     int IN, int out_unit, int NP, int MXLIST, int LSTBEG, int IPASS,
                                     const std::function<void(int, int)>& read_entries);

// Deactivates the package's parameters, then reads NACT activation lines and
// appends each active block after entry NTOT (at most MXACT active entries).
// signed_listing_unit < 0 suppresses the echo of the entries.
void activate_list_parameters(GlobalState& sim, const ListLayout& layout, int IN, int signed_listing_unit, int NACT,
                              std::span<float> RLIST, int MXLIST, int MXACT, int& NTOT);

}  // namespace vld
