// Unit parameters: the definition reader and the evaluation at a cell.
#include "unitflow/hufutl2.hpp"

#include <cmath>
#include <string>

#include "global/global_state.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// The position of a name is its UnitParType value, because unit_parameter_type casts the index
// found here; the order must follow the enumeration.
constexpr std::string_view TYPE_NAMES[UNIT_PARTYPE_COUNT] = {"HK",   "HANI", "VK",   "VANI", "SS",  "SY",
                                                             "SYTP", "KDEP", "LVDA", "PRST", "PRCB"};

// Stepping through the words of one line with URWORD.
struct LineWords {
    Units& io;
    FixedStr<200>& line;
    int out_unit, IN;
    // URWORD moves colnext past each word it reads, so the words must be asked for in the order in
    // which they stand on the line.
    int colnext = 1, wordfirst = 0, wordlast = 0;

    std::string_view word(int code = 0) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, code, n, r, out_unit, IN);
        return word_at(line, wordfirst, wordlast);
    }
    // The caller picks the message unit: the cluster count of a definition passes out_unit, while
    // the cluster lines pass -1, with which a word that is no integer reads as 0.
    int integer(int unit) {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, r, unit, IN);
        return n;
    }
    float real() {
        int n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
        return r;
    }
};

// The echo of a cluster's unit found by its name.
void write_unit_found(Units& io, int out_unit, const FixedStr<10>& name, int u) {
    io.write(out_unit, "('UNIT ',A10,'CORRESPONDS TO UNIT NO. ',I5)", name, u);
}

// The echo of a cluster's unit, multiplier and zone words.
void write_cluster(Units& io, int out_unit, const Array1<int, 14>& cl, std::string_view mltword,
                   std::string_view zonword) {
    io.write(out_unit, "(1X,15X,'UNIT:',I3,'   MULTIPLIER:',A,'   ZONE:',A)", cl[1], mltword, zonword);
}

// The echo of the zone values of a cluster limited to zones.
void write_zone_values(Units& io, int out_unit, const Array1<int, 14>& cl) {
    // cl[4] is the position of the last zone value and the values begin at position 5, so cl[4] =
    // 7 means three values, cl[5] to cl[7].
    const int nz = cl[4] - 4;
    io.write(out_unit, "(1X,15X,'ZONE VALUES:',10I5)",
             std::span<const int>(cl.data() + 4, static_cast<std::size_t>(nz > 0 ? nz : 0)));
}

}  // namespace

// Only the table's names are folded to upper case here, so the word must come in upper case
// already. The first match wins, and 0 can mean "none" because units count from 1.
int find_unit(const UnitNames& UNITNAM, int NHGU, const FixedStr<10>& word) {
    for (int u = 1; u <= NHGU && u <= MXHGU; ++u)
        if (upper10(UNITNAM[u]) == word) return u;
    return 0;
}

// On false the type is left as it was, so a caller must give it a value beforehand or not use it.
bool unit_parameter_type(std::string_view parameter_type, UnitParType& type) {
    for (int t = 0; t < UNIT_PARTYPE_COUNT; ++t) {
        if (blank_padded_equal(parameter_type, TYPE_NAMES[t])) {
            type = static_cast<UnitParType>(t);
            return true;
        }
    }
    return false;
}

// Collects the numbers of the defined parameters of each unit type in ascending order, so that the
// evaluation routines need not search the whole table for each cell. The lists are a snapshot of
// PARTYP: a parameter defined after this call is missed until the index is built again. Types not
// in TYPE_NAMES are left out.
void UnitParameterIndex::build(const ParameterTables& par) {
    count.fill(0);
    for (int ip = 1; ip <= MXPAR; ++ip) {
        UnitParType t;
        if (par.PARTYP[ip].is_blank() || !unit_parameter_type(par.PARTYP[ip].view(), t)) continue;
        const auto i = static_cast<std::size_t>(t);
        slots[i][static_cast<std::size_t>(count[i]++)] = static_cast<std::int16_t>(ip);
    }
}

// Reads one definition line and its cluster lines into the parameter tables. Without
// clusters_to_find, each unit name must already stand in UNITNAM. With it, unit names are set
// aside together with the words to echo, and find_cluster_unit must complete each such cluster
// before the parameter is evaluated, since UHUF2POP skips a cluster of unit 0.
void UHUF2PARRP(GlobalState& sim, int IN, int out_unit, int& IP, FixedStr<4>& parameter_type, int IPASS, int NHGU,
                const UnitNames& UNITNAM, std::vector<UnitClusterToFind>* clusters_to_find) {
    Units& io = sim.io;
    ParameterTables& par = sim.par;

    // Definition line: name, type (both in upper case), value, clusters.
    FixedStr<200> line;
    read_input_line(io, IN, out_unit, line, "A PARAMETER DEFINITION", "UHUF2PARRP");
    LineWords w{io, line, out_unit, IN};
    const FixedStr<10> PN(w.word(1));
    parameter_type = w.word(1);
    const float value = w.real();
    const int number_of_clusters = w.integer(out_unit);
    // A blank name would take a free slot of the table and leave it looking
    // free, so that the next definition overwrote it.
    if (PN.is_blank()) {
        io.write(out_unit,
                 "(1X,/,1X,'BLANK PARAMETER NAME IN A PARAMETER DEFINITION ON UNIT ',I4,' (FILE \"',A,'\"):',/,1X,A,"
                 "/,1X,'-- STOP EXECUTION (UHUF2PARRP)')",
                 IN, io.name_of(IN), line.trimmed());
        USTOP(" ");
    }

    // The slot: the name's own, or the first free one.
    IP = 0;
    // Names fill the table without gaps, so the first blank name ends the search and becomes the
    // new slot. A name found earlier keeps the value in the table; the value just read is then
    // only echoed and compared.
    for (int p = 1; p <= MXPAR; ++p) {
        if (upper10(par.PARNAM[p]) == PN) {
            // A slot with a name but a blank type holds a value that still waits for its
            // definition, so only a slot that has a type counts as a duplicate, and only while
            // IPARSET is 0.
            if (par.IPARSET == 0 && !par.PARTYP[p].is_blank()) {
                io.print(out_unit, " Duplicate parameter name");
                USTOP(" ");
            }
            IP = p;
            break;
        }
        if (par.PARNAM[p].is_blank()) {
            par.PARNAM[p] = PN;
            par.PARVALUE[p] = value;
            ++par.NPARDEF;
            IP = p;
            break;
        }
    }
    if (IP == 0) {
        io.write(out_unit, "(1X,'The number of parameters has exceeded the maximum')");
        USTOP(" ");
    }

    par.PARTYP[IP] = parameter_type;
    // A negative count would move the cluster counter back over the clusters
    // of earlier parameters.
    if (number_of_clusters < 0) {
        io.write(out_unit,
                 "(1X,/,1X,'NUMBER OF CLUSTERS (',I6,') OF PARAMETER \"',A,'\" ON UNIT ',I4,"
                 "' IS NEGATIVE -- STOP EXECUTION (UHUF2PARRP)')",
                 number_of_clusters, PN.trimmed(), IN);
        USTOP(" ");
    }
    // A first entry of 0 means that no clusters have been assigned yet. With 7 rows in use, a
    // parameter of 3 clusters gets rows 8 to 10; one of 0 clusters gets 8 to 7, an empty range
    // over which the loops do not run. A parameter that already has a range keeps it, and its
    // cluster lines are read into the same rows.
    if (par.PARSPAN[IP][1] == 0) {
        // Summed in 64 bits so that a huge count cannot overflow before it is compared with MXCLU.
        const std::int64_t last = static_cast<std::int64_t>(par.NCLUSUSED) + number_of_clusters;
        par.PARSPAN[IP][1] = par.NCLUSUSED + 1;
        if (last > MXCLU) {
            io.write(out_unit, "(1X,I5,' CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY',I5)", last, MXCLU);
            io.print(out_unit, IP, number_of_clusters);
            io.write(out_unit, "(1X,A)", PN);
            USTOP(" ");
        }
        par.NCLUSUSED = static_cast<int>(last);
        par.PARSPAN[IP][2] = par.NCLUSUSED;
    }
    par.PARSTATE[IP] = 0;

    io.write(out_unit, "(/,1X,'PARAMETER NAME:',A10,'   TYPE:',A4,' UNITS:',I4)", PN, parameter_type,
             number_of_clusters);
    io.write(out_unit, "(1X,'The parameter value from the package file is:',G13.5)", value);
    // An exact comparison is enough: a new slot was given this very value above, so a difference
    // means that the table held the name and another value before.
    if (value != par.PARVALUE[IP]) {
        if (IPASS == 1)
            io.write(out_unit,
                     "(1X,'This parameter value has been replaced by the value from the',/,1X,"
                     "'Sensitivity Process file:',G13.5)",
                     par.PARVALUE[IP]);
        else
            io.write(out_unit,
                     "(1X,'This parameter value has been replaced by the value estimated by',/,1X,"
                     "'the Parameter Estimation Process:',G13.5)",
                     par.PARVALUE[IP]);
    }

    // The cluster lines.
    UnitParType type = UnitParType::HK;
    // A type that is not known is not refused here; its clusters are read like those of a unit,
    // and the initial HK has no effect because each test of the type also asks for known.
    const bool known = unit_parameter_type(parameter_type.view(), type);
    const int first = par.PARSPAN[IP][1], last = par.PARSPAN[IP][2];
    for (int ic = first; ic <= last; ++ic) {
        FixedStr<200> cl_line;
        read_input_line(io, IN, out_unit, cl_line,
                        "CLUSTER " + std::to_string(ic - first + 1) + " OF PARAMETER " + std::string(PN.trimmed()),
                        "UHUF2PARRP");
        // Layout of a cluster row: 1 the unit or, for LVDA, the layer; 2 the multiplier array's
        // slot; 3 the zone array's slot; 4 the position of the last zone value; 5 to 14 the zone
        // values.
        Array1<int, 14>& cl = par.CLUSTAB[ic];
        LineWords c{io, cl_line, out_unit, IN};
        // The cluster whose unit is to be found later, when it is one.
        UnitClusterToFind* to_find = nullptr;
        if (known && type == UnitParType::LVDA) {
            // The layer number is not checked against the grid here; UHUF2POPL passes over layers
            // outside it.
            cl[1] = c.integer(-1);
        } else if (known && type == UnitParType::SYTP) {
            (void)c.integer(-1);
            // The first word is read only to step past it; the row gets the fixed number 1
            // whatever the word was.
            cl[1] = 1;
        } else if (clusters_to_find != nullptr) {
            cl[1] = 0;
            // The pointer into the vector holds until the next append, which comes no earlier than
            // the next cluster line, so the echo words can still be filled in below.
            to_find = &clusters_to_find->emplace_back(UnitClusterToFind{IP, ic, FixedStr<10>(c.word(1)), {}, {}});
        } else {
            const FixedStr<10> name(c.word(1));
            const int u = find_unit(UNITNAM, NHGU, name);
            // A cluster of no unit could never apply; it stops like the
            // other unit lookups of the unit-flow input.
            if (u == 0) {
                io.write(out_unit, "('UNIT ',A10,'NOT FOUND (STOP EXECUTION)')", name);
                USTOP(" ");
            }
            cl[1] = u;
            write_unit_found(io, out_unit, name, u);
        }
        const std::string mltword(c.word(1));
        const std::string zonword(c.word(1));
        int nz = 0;
        // Ten values fill the row up to position 14. The words 3 7 give cl[5] = 3, cl[6] = 7 and
        // cl[4] = 6. As 0 ends the list, it cannot itself be given as a zone value.
        while (nz < 10) {
            // A missing word or one that is not an integer reads as 0.
            const int z = c.integer(-1);
            if (z == 0) break;
            cl[5 + nz] = z;
            ++nz;
        }
        cl[4] = 4 + nz;
        // The echo contains the unit number, which a cluster set aside does not have yet;
        // find_cluster_unit writes it later.
        if (to_find == nullptr) {
            write_cluster(io, out_unit, cl, mltword, zonword);
        } else {
            to_find->multiplier = mltword;
            to_find->zone = zonword;
        }

        const FixedStr<10> mlt = upper10(mltword);
        // Slot 0 stands for no multiplier array, which UHUF2RMLT takes as a factor of 1.
        cl[2] = 0;
        if (!(mlt == "NONE")) {
            cl[2] = array_slot(sim.MULTNAME, sim.MULTCOUNT, sim.NMULTARR, mlt);
            if (cl[2] == 0) {
                io.write(out_unit, "(1X,'Multiplier array has not been defined')");
                USTOP(" ");
            }
        }
        const FixedStr<10> zon = upper10(zonword);
        if (zon == "ALL") {
            // Slot 0 makes UHUF2RMLT skip the zone test, so zone values that were read after ALL
            // have no effect.
            cl[3] = 0;
        } else {
            if (nz == 0) {
                io.write(out_unit,
                         "(1X,'There were no zone values specified in the cluster',/,1X,"
                         "'At least one zone must be specified')");
                USTOP(" ");
            }
            if (to_find == nullptr) write_zone_values(io, out_unit, cl);
            cl[3] = array_slot(sim.ZONENAME, sim.ZONECOUNT, sim.NZONEARR, zon);
            if (cl[3] == 0) {
                io.write(out_unit, "(1X,'Zone array has not been defined')");
                USTOP(" ");
            }
        }
    }
}

// Completes a cluster that UHUF2PARRP set aside. Its multiplier and zones were resolved when the
// line was read, so only the unit number is entered and the delayed echo written. An unknown unit
// gives a message and false, with the row unchanged; the stop is left to the caller.
bool find_cluster_unit(GlobalState& sim, int out_unit, const UnitClusterToFind& cluster, int NHGU,
                       const UnitNames& UNITNAM) {
    Units& io = sim.io;
    const int u = find_unit(UNITNAM, NHGU, cluster.unit);
    if (u == 0) {
        io.write(out_unit, "('UNIT ',A10,'NOT FOUND (STOP EXECUTION)')", cluster.unit);
        return false;
    }
    Array1<int, 14>& cl = sim.par.CLUSTAB[cluster.IC];
    cl[1] = u;
    write_unit_found(io, out_unit, cluster.unit, u);
    write_cluster(io, out_unit, cl, cluster.multiplier, cluster.zone);
    if (cl[3] != 0) write_zone_values(io, out_unit, cl);
    return true;
}

// The factor of cluster IC at cell (J,I): the multiplier array's value, or 1 without an array, and
// 0 where the cell's zone is not among the cluster's. NM and NZ are slots counted from 1. With 10
// columns and 5 rows, cell J = 3, I = 2 has offset 12, and array 2 is read at 50 + 12 = 62.
void UHUF2RMLT(float& RMLT, int J, int I, int NZ, int NM, int IC, const std::int32_t* ZONEARR, int /*NZONEARR*/,
               const float* MULTARR, int /*NMULTARR*/, int NUMROW, int NUMCOL, const ParameterTables& par) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const float m = NM > 0 ? MULTARR[(NM - 1) * NRC + c] : 1.0f;
    if (NZ < 1) {
        RMLT = m;
        return;
    }
    RMLT = 0.0f;
    const Array1<int, 14>& cl = par.CLUSTAB[IC];
    const std::int32_t zone = ZONEARR[(NZ - 1) * NRC + c];
    const int last = cl[4] < 14 ? cl[4] : 14;
    // The factor is assigned and not added, so a zone value listed twice does not count twice.
    for (int f = 5; f <= last; ++f)
        if (zone == cl[f]) RMLT = m;
}

void UHUF2POP(Units& io, float* LIST, std::string_view parameter_type, int NUMCOL, int NUMROW, int NHGU, int I, int J,
              const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
              int IUNIT, int out_unit, const UnitParameters& P) {
    UnitParType type;
    if (!unit_parameter_type(parameter_type, type)) return;
    UHUF2POP(io, LIST, type, NUMCOL, NUMROW, NHGU, I, J, UNITGEOM, ZONEARR, NZONEARR, MULTARR, NMULTARR, IUNIT,
             out_unit, P);
}

// Adds the parameters of one type at cell (J,I) onto LIST, one entry per unit. Nothing is cleared
// here, so the caller must set the entries first. Two clusters of the same unit with factor 2 and
// value 5, and factor 0.5 and value 4, add 10 + 2 = 12. An IUNIT below 1 takes all units,
// otherwise only that one.
void UHUF2POP(Units& io, float* LIST, UnitParType type, int NUMCOL, int NUMROW, int NHGU, int I, int J,
              const float* UNITGEOM, const std::int32_t* ZONEARR, int NZONEARR, const float* MULTARR, int NMULTARR,
              int IUNIT, int out_unit, const UnitParameters& P) {
    const ParameterTables& par = P.par;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    const bool vani = type == UnitParType::VANI;
    for (const std::int16_t ip : P.index.of(type)) {
        const float value = par.PARVALUE[ip];
        for (int ic = par.PARSPAN[ip][1]; ic <= par.PARSPAN[ip][2]; ++ic) {
            const Array1<int, 14>& cl = par.CLUSTAB[ic];
            const int u = cl[1];
            if (u < 1 || u > NHGU || (IUNIT >= 1 && u != IUNIT)) continue;
            float f = 0.0f;
            UHUF2RMLT(f, J, I, cl[3], cl[2], ic, ZONEARR, NZONEARR, MULTARR, NMULTARR, NUMROW, NUMCOL, par);
            const float thickness = unit_thickness(UNITGEOM, NRC, u, c);
            // Passes over a unit that is absent from this cell, a cluster that does not apply here
            // and a negative factor on a positive thickness. Written as a negation, the test also
            // passes over NaN.
            if (!(f * thickness > 0.0f)) continue;
            float& entry = LIST[u - 1];
            // A nonzero entry means that this unit already has a VANI value at the cell, so a
            // second one stops the run. This relies on the caller handing in zeros.
            if (vani && f != 0.0f && entry != 0.0f) {
                io.write(out_unit, "(/,/,'Additive VANI parameters not allowed! STOP EXECUTION(UHUF2POP)')");
                USTOP(" ");
            }
            entry += f * value;
        }
    }
}

// Adds the angles at cell (J,I) for every layer that a cluster names, with no test of thickness,
// as these clusters belong to layers and not to units. ANGLE must be set beforehand: two clusters
// giving 30 and 15 in one layer add 45 to what is there.
void UHUF2POPL(float* ANGLE, int NUMCOL, int NUMROW, int NUMLAY, int I, int J, const std::int32_t* ZONEARR,
               int NZONEARR, const float* MULTARR, int NMULTARR, const UnitParameters& P) {
    const ParameterTables& par = P.par;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
    for (const std::int16_t ip : P.index.of(UnitParType::LVDA)) {
        for (int ic = par.PARSPAN[ip][1]; ic <= par.PARSPAN[ip][2]; ++ic) {
            const Array1<int, 14>& cl = par.CLUSTAB[ic];
            const int K = cl[1];
            if (K < 1 || K > NUMLAY) continue;  // a layer outside the grid has no angle to take it
            float f = 0.0f;
            UHUF2RMLT(f, J, I, cl[3], cl[2], ic, ZONEARR, NZONEARR, MULTARR, NMULTARR, NUMROW, NUMCOL, par);
            ANGLE[(K - 1) * NRC + c] += f * par.PARVALUE[ip];
        }
    }
}

// Cuts the unit's span, from TOPU down to TOPU - THKU, to the cell's span from TOP to BOT. A cell
// from 100 to 80 and a unit with top 90 and thickness 30 reach down to 60 and share the piece from
// 90 to 80, so THK is 10.
void UHUF2THK(float TOP, float BOT, float TOPU, float THKU, float& THK, float& TOPINT, float& BOTINT) {
    TOPINT = 0.0f;
    BOTINT = 0.0f;
    const float BOTU = TOPU - THKU;
    // Spans that only touch share no thickness; both limits of the piece then stay 0.
    if (BOTU >= TOP || TOPU <= BOT) {
        THK = 0.0f;
        return;
    }
    TOPINT = TOPU < TOP ? TOPU : TOP;
    BOTINT = BOTU > BOT ? BOTU : BOT;
    THK = TOPINT - BOTINT;
    // A piece that is thin against the elevation it lies at is no piece.
    if (BOTINT != 0.0f) {
        // The limit is relative: over a bottom at 1000, a piece thinner than about 0.1 is dropped.
        // TOPINT and BOTINT keep their values then, so THK alone tells whether there is a piece.
        // The branches avoid a division by an elevation of 0.
        if (std::fabs(THK) / std::fabs(BOTINT) < 1.0e-4f) THK = 0.0f;
    } else if (TOPINT != 0.0f) {
        if (std::fabs(THK) / std::fabs(TOPINT) < 1.0e-4f) THK = 0.0f;
    } else if (std::fabs(THK) < 1.0e-4f) {
        THK = 0.0f;
    }
}

}  // namespace vld
