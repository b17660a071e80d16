// The parameter tables: definitions, lookup, activation and substitution of
// array and list parameters.
#include "global/parutl1.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "global/global_state.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

// Keeps named parameters in the tables of sim.par and turns them into array values and list
// entries. Definition routines read a name line, give the name a slot and record in PARSPAN its
// first and last cluster or list entry, its instance count and its first instance slot. Activation
// lines look the name up and store the active instance in PARSTATE, from which instance_block
// finds the part of the span in use. Array routines then add multiplier times value where zones
// match; list routines copy and scale entries. Definitions must come first, and PRESET must clear
// PARSTATE before a parameter is activated again.
void ParameterTables::reset() {
    NPARDEF = 0;
    NCLUSUSED = 0;
    IPARSET = 0;
    for (int ip = 1; ip <= MXPAR; ++ip) {
        // A blank name is what marks a slot as free: enter_parameter takes the first blank slot,
        // and searches that stop at a free slot rely on no used slot following it.
        PARNAM[ip] = "";
        // The duplicate check looks at the type, so a type left over here would make the first
        // definition of a name in this slot look like a second one.
        PARTYP[ip] = "";
        PARSPAN[ip][1] = 0;
        PARSPAN[ip][2] = 0;
        // 0 means not active; an activated parameter holds its instance number, or 1 when it has
        // no instances.
        PARSTATE[ip] = 0;
    }
}

namespace {

using Line = FixedStr<200>;
constexpr int LL = 200;  // length of an input line; column LL never holds a word

// Stepping through the words of one input line.
struct Words {
    GlobalState& sim;
    Line& line;
    int out_unit;  // unit of conversion messages
    int IN;        // unit the line came from
    // URWORD moves colnext past each word, so the order of calls is the order of the words on the
    // line. wordfirst and wordlast are the 1-based bounds of the word last found.
    int colnext = 1, wordfirst = 0, wordlast = 0;

    // Code 0 takes the word as typed and code 1 in upper case, which is why keywords are compared
    // after next(1). The result is a view that owns no text, so keep a word by copying it before
    // reading on.
    std::string_view next(int code = 0) {
        int n = 0;
        float r = 0.0f;
        URWORD(sim.io, line, colnext, wordfirst, wordlast, code, n, r, out_unit, IN);
        return word_at(line, wordfirst, wordlast);
    }
    int integer() {
        int n = 0;
        float r = 0.0f;
        URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, n, r, out_unit, IN);
        return n;
    }
    float real() {
        int n = 0;
        float r = 0.0f;
        URWORD(sim.io, line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
        return r;
    }
    // An integer read without a message; ok is false when the word is not one.
    int quiet_integer(bool& ok) {
        int n = 0;
        float r = 0.0f;
        // Unit -1 asks URWORD for no message; a failed conversion is then flagged by an 'E' in the
        // last column of the line, which is why that column must stay free of input.
        URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, n, r, -1, IN);
        ok = line[LL - 1] != 'E';
        return n;
    }
    // Column 200 is reserved, so a word position there means that the line had no further word.
    // The test describes the last read only; before the first one wordfirst is 0.
    bool missing() const { return wordfirst == LL; }
};

// Stops for a call that would address a table entry outside its table: a
// fault of the calling package or of a corrupted table, never of the input.
[[noreturn]] void table_fault(std::string_view routine, std::string_view what) {
    USTOP(std::string(routine) + ": " + std::string(what) + " -- STOP EXECUTION (" + std::string(routine) + ")");
}

// Slots run from 1 to MXPAR. The lookups return 0 for a name that is not found, so a caller that
// passes such a result on stops here instead of indexing the table with it.
void check_slot(int IP, std::string_view routine) {
    if (IP < 1 || IP > MXPAR) table_fault(routine, "PARAMETER SLOT " + std::to_string(IP) + " OUTSIDE THE TABLE");
}

// Reads the next definition line into w.line and takes its name, type (upper
// case) and value. A blank name (a blank line, or a name of two apostrophes)
// stops the run: it would otherwise silently take the next free slot.
void read_definition(Words& w, FixedStr<10>& PN, FixedStr<4>& parameter_type, float& value, std::string_view routine) {
    Units& io = w.sim.io;
    read_input_line(io, w.IN, w.out_unit, w.line, "A PARAMETER DEFINITION", routine);
    PN = w.next();
    if (PN.is_blank()) {
        io.write(w.out_unit,
                 "(1X,/,1X,'BLANK PARAMETER NAME IN A PARAMETER DEFINITION ON UNIT ',I4,' (FILE \"',A,'\"):',"
                 "/,1X,A,/,1X,'-- STOP EXECUTION (',A,')')",
                 w.IN, io.name_of(w.IN), w.line.trimmed(), routine);
        USTOP(" ");
    }
    parameter_type = w.next(1);
    // The words are taken strictly in the order name, type, value. w is left just after the value,
    // and the callers go on from there to read the count and the INSTANCES keyword from the same
    // line.
    value = w.real();
}

// Finds the slot of a name being defined, or enters it in the first free
// slot with its value. A name that already has a type is a duplicate while
// the table is being built.
int enter_parameter(GlobalState& sim, const FixedStr<10>& PN, float value, int out_unit, std::string_view overflow) {
    ParameterTables& par = sim.par;
    const FixedStr<10> up = upper10(PN);
    for (int ip = 1; ip <= MXPAR; ++ip) {
        if (upper10(par.PARNAM[ip]) == up) {
            // A name may already be in the table without a type, entered earlier with only a
            // value; its first definition then takes over that slot. Once IPARSET is not 0, a
            // known name simply gives its slot, as reading the definitions again requires.
            if (par.IPARSET == 0 && !par.PARTYP[ip].is_blank()) {
                sim.io.write(out_unit, "(' Duplicate parameter name: ',A)", up);
                USTOP(" ");
            }
            return ip;
        }
        // Slots are filled from 1 upward and freed only all together by reset, so the first blank
        // slot also proves that the name is not further on in the table.
        if (par.PARNAM[ip].is_blank()) {
            par.PARNAM[ip] = PN;
            // The value is stored only for a new name. A name found above keeps its earlier
            // PARVALUE, and the value on the definition line is then used for nothing but the
            // listing.
            par.PARVALUE[ip] = value;
            ++par.NPARDEF;
            return ip;
        }
    }
    // Reached only when all MXPAR slots hold other names. The overflow text is itself a complete
    // format without arguments, so each caller keeps its own wording.
    sim.io.write(out_unit, overflow);
    USTOP(" ");
}

// The lines on the value of a new definition; a value listed earlier by the
// sensitivity input prevails.
void write_definition_value(GlobalState& sim, int IP, float value, int out_unit) {
    sim.io.write(out_unit, "(1X,'Parameter value from package file is: ',1P,G13.5)", value);
    // An exact comparison is enough: a slot filled by this definition holds the very same float,
    // so a difference means the name was in the table before with another value.
    if (value != sim.par.PARVALUE[IP]) {
        sim.io.write(out_unit,
                     "(1X,'This value has been changed to:',7X,1P,G13.5,', as read from',/,"
                     "' the Sensitivity Process file')",
                     sim.par.PARVALUE[IP]);
    }
}

[[noreturn]] void write_numinst_error(GlobalState& sim, int out_unit, std::string_view name, std::string_view type,
                                      std::string_view routine) {
    sim.io.write(out_unit,
                 "(/,1X,'*** ERROR: NUMINST SPECIFIED LESS THAN 1',' FOR PARAMETER \"',A,'\"',/,12X,'OF TYPE \"',A,"
                 "'\" -- STOP EXECUTION (',A,')')",
                 name, type, routine);
    USTOP(" ");
}

// The instance slot after N more instances; an absurd count stays within
// int, so that it reaches the overflow message instead of wrapping.
int next_instance_slot(int NEXTINST, int N) {
    // With NEXTINST 5 and N 2147483647 the sum no longer fits an int; it is held at the largest
    // int, and the caller's test of NEXTINST - 1 against MXINST then stops the run.
    const std::int64_t next = static_cast<std::int64_t>(NEXTINST) + N;
    return static_cast<int>(std::min<std::int64_t>(next, std::numeric_limits<int>::max()));
}

// NEXTINST is the next free instance slot, so the number of instances specified is one less.
[[noreturn]] void write_instance_overflow(GlobalState& sim, int out_unit, int NEXTINST) {
    sim.io.write(out_unit,
                 "(1X,'EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:',/,1X,I5,' instances have been specified',/,1X,"
                 "'The maximum number of instances is',I5)",
                 NEXTINST - 1, MXINST);
    USTOP(" ");
}

[[noreturn]] void write_type_conflict(GlobalState& sim, int out_unit, int IP, std::string_view package_name,
                                      std::string_view parameter_type) {
    sim.io.write(out_unit,
                 "(1X,'Parameter type conflict:',/,1X,'Named parameter:',A,' was defined as type:',A,/,1X,"
                 "'However, this parameter is used in the ',A,' file, so it should be type:',A)",
                 sim.par.PARNAM[IP], sim.par.PARTYP[IP], package_name, parameter_type);
    USTOP(" ");
}

[[noreturn]] void write_blank_name(GlobalState& sim, int out_unit, std::string_view package_name) {
    sim.io.print(out_unit, " Blank parameter name in the ", package_name, " file.");
    USTOP(" ");
}

// The slot whose name equals PNAME (upper case, 10 characters), searching
// every slot or stopping at the first free one; 0 when there is none.
int find_parameter(const ParameterTables& par, const FixedStr<10>& up, bool stop_at_free) {
    for (int ip = 1; ip <= MXPAR; ++ip) {
        // Stopping at a free slot is correct because used slots are contiguous from slot 1; the
        // full search gives the same answer for a name that is not blank.
        if (stop_at_free && par.PARNAM[ip].is_blank()) return 0;
        // The table keeps names as they were typed, so the upper case is made here for each
        // comparison. In a full search a blank name would match a free slot, which is why the
        // callers reject blank names first.
        if (upper10(par.PARNAM[ip]) == up) return ip;
    }
    return 0;
}

// The instance named next on an activation line, the already-activated check
// and the activation itself. Returns the active instance (1 without instances).
int activate_instance(GlobalState& sim, Words& w, int IP, std::string_view package_name, int out_unit,
                      std::string_view routine) {
    ParameterTables& par = sim.par;
    const int n = par.PARSPAN[IP][3];
    // Without instances the whole span counts as instance 1, so the PARSTATE stored below is
    // nonzero for every activated parameter.
    int k = 1;
    if (n > 0) {
        const FixedStr<10> CTMP3(w.next());
        if (CTMP3.is_blank()) {
            sim.io.write(out_unit, "(/,1X,'Blank instance name in the ',A,' file for parameter ',A)", package_name,
                         par.PARNAM[IP]);
            USTOP(" ");
        }
        sim.io.write(out_unit, "(3X,'Instance:  ',A)", CTMP3);
        const FixedStr<10> up = upper10(CTMP3);
        const int first = par.PARSPAN[IP][4];
        // Both ends of the instance range are checked before INSTNAME is indexed, since the loop
        // below would otherwise run over the table.
        if (first < 1 || first + n - 1 > MXINST) table_fault(routine, "INSTANCE SLOTS OUTSIDE THE TABLE");
        // From here 0 means no match; it must not survive to the assignment of PARSTATE, where it
        // would read as not active.
        k = 0;
        for (int ki = 1; ki <= n; ++ki) {
            if (upper10(par.INSTNAME[first + ki - 1]) == up) {
                k = ki;
                break;
            }
        }
        if (k == 0) {
            sim.io.write(out_unit, "(/,1X,'The ',A,' file specifies undefined instance \"',A,'\" for parameter ',A)",
                         package_name, up, par.PARNAM[IP]);
            USTOP(" ");
        }
    }
    // One parameter can have one active instance at a time: naming a second instance of an active
    // parameter stops the run just as repeating the first does. PRESET clears the state between
    // stress periods.
    if (par.PARSTATE[IP] > 0) {
        sim.io.write(out_unit,
                     "(/,1X,'*** ERROR: PARAMETER \"',A,'\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD',/,"
                     "' -- STOP EXECUTION (',A,')')",
                     par.PARNAM[IP], routine);
        USTOP(" ");
    }
    par.PARSTATE[IP] = k;
    return k;
}

}  // namespace

// For callers that have read the line and found slot IP themselves. Reading starts at COLNEXT,
// which comes back just after the instance name, or unchanged for a parameter without instances,
// so that the caller can read on.
int activate_parameter_instance(GlobalState& sim, FixedStr<200>& LINE, int& COLNEXT, int IN, int IP,
                                std::string_view package_name, int out_unit, std::string_view ROUTINE) {
    check_slot(IP, ROUTINE);
    Words w{sim, LINE, out_unit, IN};
    w.colnext = COLNEXT;
    const int k = activate_instance(sim, w, IP, package_name, out_unit, ROUTINE);
    COLNEXT = w.colnext;
    return k;
}

namespace {

// Steps 1 to 4 of a list-parameter activation: the name line, the lookup, the
// instance and the activation. Returns the slot; block receives the list
// entries of the active instance.
int activate_list_parameter(GlobalState& sim, Words& w, std::string_view package_name, int out_unit,
                            std::string_view required_type, bool blank_line_first, std::string_view routine,
                            InstanceBlock& block) {
    ParameterTables& par = sim.par;
    const FixedStr<10> PNAME(w.next());
    sim.io.write(out_unit, blank_line_first ? "(/,' Parameter:  ',A)" : "(' Parameter:  ',A)", PNAME);
    if (PNAME.is_blank()) write_blank_name(sim, out_unit, package_name);
    // A result of 0 must be caught before IP is used, as slot 0 does not exist in the 1-based
    // tables.
    const int IP = find_parameter(par, upper10(PNAME), false);
    if (IP == 0) {
        sim.io.print(out_unit, " The ", package_name, " file specifies an undefined parameter:", PNAME);
        USTOP(" ");
    }
    // Types are stored in upper case by read_definition, so required_type must be given in upper
    // case to match. The check comes before the activation, so PARSTATE is set only for a
    // parameter of the right kind.
    if (!(par.PARTYP[IP] == required_type)) write_type_conflict(sim, out_unit, IP, package_name, required_type);
    const int k = activate_instance(sim, w, IP, package_name, out_unit, routine);
    block = instance_block(par, IP, k);
    return IP;
}

// Cluster IC of a parameter, checked against the table.
const Array1<int, 14>& cluster(const ParameterTables& par, int IC, std::string_view routine) {
    if (IC < 1 || IC > MXCLU) table_fault(routine, "CLUSTER " + std::to_string(IC) + " OUTSIDE THE TABLE");
    return par.CLUSTAB[IC];
}

// Zone values of a cluster: fields 5 .. field 4 (at most 14).
int last_zone_field(const Array1<int, 14>& cl) { return std::clamp(cl[4], 4, 14); }

}  // namespace

// Names compare without regard to case only if both sides have passed through here; the tables
// themselves keep the spelling of the input.
FixedStr<10> upper10(std::string_view s) {
    FixedStr<10> t(s);
    UPCASE(t);
    return t;
}

// up must already be in upper case. The search covers the smallest of the names read, the array
// dimension and the name table, so a dimension of 1 kept for an empty set (count 0) is not
// searched. The result 0 means undefined; callers must deal with words such as NONE beforehand.
int array_slot(const Array1<FixedStr<10>, MXPAR>& names, int count, int dim, const FixedStr<10>& up) {
    if (up.is_blank()) return 0;
    const int n = std::min(std::min(count, dim), static_cast<int>(names.size()));
    for (int slot = 1; slot <= n; ++slot)
        if (upper10(names[slot]) == up) return slot;
    return 0;
}

// --- instances and clusters -------------------------------------------------------

InstanceBlock instance_block(const ParameterTables& par, int IP, int K) {
    check_slot(IP, "instance_block");
    const int first = par.PARSPAN[IP][1];
    const int n = par.PARSPAN[IP][3];
    int count = par.PARSPAN[IP][2] - first + 1;
    if (n > 0) count /= n;
    if (K < 1 || K > std::max(n, 1) || count < 1) return {};
    return {first + (K - 1) * count, count};
}

// The arrays are stored plane after plane with NCELL values each, so slot 3 with NCELL 200 starts
// at offset 400. Slot 0 leaves the pointer null, which the users read as a multiplier of 1 or as
// every cell of the layer.
ClusterPlanes cluster_planes(int IMULT, int IZONE, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                             int NZONEARR, std::int64_t NCELL, std::string_view routine) {
    if (IMULT > NMULTARR || IZONE > NZONEARR) table_fault(routine, "A CLUSTER NAMES AN ARRAY THAT DOES NOT EXIST");
    ClusterPlanes p;
    if (IMULT > 0) p.mult = MULTARR + (IMULT - 1) * NCELL;
    if (IZONE > 0) p.zone = ZONEARR + (IZONE - 1) * NCELL;
    return p;
}

ClusterPlanes cluster_planes(const Array1<int, 14>& CL, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR,
                             int NZONEARR, std::int64_t NCELL, std::string_view routine) {
    return cluster_planes(CL[2], CL[3], MULTARR, ZONEARR, NMULTARR, NZONEARR, NCELL, routine);
}

int zone_matches(const Array1<int, 14>& CL, std::int32_t ZONE) {
    int n = 0;
    const int lastz = last_zone_field(CL);
    // The first 0 ends the list, so zone number 0 cannot be selected. Values 2, 5, 2 give 2 for a
    // cell of zone 2 and 1 for zone 5; the result is a count because each match adds the cluster
    // once more.
    for (int f = 5; f <= lastz && CL[f] != 0; ++f)
        if (CL[f] == ZONE) ++n;
    return n;
}

// --- array parameters -----------------------------------------------------------

void UPARARRAL(GlobalState& sim, int IN, int out_unit, FixedStr<200>& LINE, int& NP) {
    // With IN of 0 or less nothing is read, and NP keeps the value the caller gave it, apart from
    // the lower limit of 0 applied below.
    if (IN > 0) {
        NP = 0;
        // The words are taken from a copy because reading one in upper case may change the line.
        // Without the PARAMETER keyword LINE is the caller's next data line and has to stay as it
        // was read.
        Line copy = LINE;
        Words w{sim, copy, out_unit, IN};
        if (w.next(1) == "PARAMETER") {
            NP = w.integer();
            read_input_line(sim.io, IN, out_unit, LINE, "THE LINE AFTER THE PARAMETER COUNT", "UPARARRAL");
        }
    }
    if (NP < 1) {
        NP = 0;
        sim.io.write(out_unit, "(1X,A)", "No named parameters");
    } else {
        sim.io.write(out_unit, "(1X,I5,' Named Parameters     ')", NP);
    }
}

// Pass 1 fills the tables and writes the listing. Any other pass reads the same lines again to
// move through the file: it takes the instance count and spans from the table, rereads instance
// names and skips the contents of the clusters.
void UPARARRRP(GlobalState& sim, int IN, int out_unit, int& IP, int layer_flag, FixedStr<4>& parameter_type, int IPASS,
               int instances_allowed_flag, int& NEXTINST) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    Line line;
    Words w{sim, line, out_unit, IN};
    FixedStr<10> PN;
    float value = 0.0f;
    read_definition(w, PN, parameter_type, value, "UPARARRRP");

    IP = enter_parameter(sim, PN, value, out_unit, "(1X,'The number of parameters has exceeded the maximum')");
    // Setting the type marks the slot as defined; from now on another definition of this name
    // stops the run while IPARSET is 0.
    par.PARTYP[IP] = parameter_type;
    const int number_of_clusters = w.integer();

    int n = 0;
    if (IPASS == 1) {
        // The keyword is read only where instances are allowed; elsewhere the rest of the line is
        // ignored and the parameter has none.
        if (instances_allowed_flag != 0 && w.next(1) == "INSTANCES") {
            n = w.integer();
            if (n < 1) write_numinst_error(sim, out_unit, PN, parameter_type, "UPARARRRP");
        }
        if (number_of_clusters < 0) {
            io.write(out_unit,
                     "(1X,/,1X,'NUMBER OF CLUSTERS (',I6,') OF PARAMETER \"',A,'\" ON UNIT ',I4,"
                     "' IS NEGATIVE -- STOP EXECUTION (UPARARRRP)')",
                     number_of_clusters, PN, IN);
            USTOP(" ");
        }
        // 64-bit, so that an absurd count reaches the overflow message intact.
        const std::int64_t last =
            static_cast<std::int64_t>(par.NCLUSUSED) + static_cast<std::int64_t>(number_of_clusters) * std::max(1, n);
        // The span is stored before the limit check so that the table printed on overflow includes
        // this parameter. With 10 clusters in use, 4 clusters and 3 instances, last is 10 + 12 =
        // 22 and the span is 11 to 22. With 0 clusters the first lies one beyond the last, an
        // empty span.
        par.PARSPAN[IP][1] = par.NCLUSUSED + 1;
        par.PARSPAN[IP][3] = n;
        par.PARSPAN[IP][4] = NEXTINST;
        if (last > MXCLU) {
            par.PARSPAN[IP][2] = static_cast<int>(std::min<std::int64_t>(last, std::numeric_limits<int>::max()));
            io.write(out_unit, "(1X,I5,' CLUSTERS WERE SPECIFIED, BUT THERE IS SPACE FOR ONLY',I5)", last, MXCLU);
            io.print(out_unit, IP, number_of_clusters);
            io.write(out_unit, "(A)", PN);
            for (int i = 1; i <= MXPAR; ++i)
                io.write(out_unit, "(4I10)", par.PARSPAN[i][1], par.PARSPAN[i][2], par.PARSPAN[i][3],
                         par.PARSPAN[i][4]);
            USTOP(" ");
        }
        par.NCLUSUSED = static_cast<int>(last);
        par.PARSPAN[IP][2] = par.NCLUSUSED;
        // PARSPAN field 4 must have taken the old NEXTINST by now, since that is the slot of this
        // parameter's first instance name.
        NEXTINST = next_instance_slot(NEXTINST, n);

        io.write(out_unit, "(1X,/,1X,'PARAMETER NAME:',A,'   TYPE:',A,'   CLUSTERS:',I4)", par.PARNAM[IP],
                 parameter_type, number_of_clusters);
        write_definition_value(sim, IP, value, out_unit);
        if (n > 0) {
            io.write(out_unit, "(3X,'NUMBER OF INSTANCES: ',I4)", n);
            // Checked before any instance name is read, because UINSRP would otherwise run into
            // its own table check instead of this message about the input.
            if (NEXTINST - 1 > MXINST) write_instance_overflow(sim, out_unit, NEXTINST);
        }
    } else {
        n = par.PARSPAN[IP][3];
    }
    par.PARSTATE[IP] = 0;

    const int rounds = std::max(n, 1);
    // ic is not set back between the rounds, so the clusters of one instance directly follow those
    // of the one before. instance_block depends on this layout of equal blocks.
    int ic = par.PARSPAN[IP][1];
    for (int k = 1; k <= rounds; ++k) {
        // The line with the instance name stands in front of the clusters of that instance, so it
        // has to be read first.
        if (n > 0) UINSRP(sim, k, IN, out_unit, IP, IPASS);
        for (int j = 1; j <= number_of_clusters; ++j) {
            Line cl_line;
            read_input_line(io, IN, out_unit, cl_line,
                            "CLUSTER " + std::to_string(j) + " OF PARAMETER " + std::string(PN.trimmed()), "UPARARRRP");
            // On later passes the line is read only to get past it; ic stays where it is and
            // CLUSTAB keeps the contents from pass 1.
            if (IPASS != 1) continue;
            if (ic < 1 || ic > MXCLU) table_fault("UPARARRRP", "CLUSTER OUTSIDE THE TABLE");
            // Cluster fields: 1 layer (0 for parameters without layers), 2 multiplier array (0 for
            // none), 3 zone array (0 for all cells), 4 last field holding a zone value, 5 to 14
            // the zone values.
            Array1<int, 14>& cl = par.CLUSTAB[ic++];
            Words c{sim, cl_line, out_unit, IN};
            cl[1] = layer_flag != 0 ? c.integer() : 0;
            const std::string mltword(c.next());
            const std::string zonword(c.next());
            // Assumes ten zone values until a 0 is met. Values 3 and 7 followed by a 0 fill fields
            // 5 and 6 and set field 4 to 6; a 0 in the first place sets it to 4, meaning no zone
            // values.
            cl[4] = 14;
            for (int f = 5; f <= 14; ++f) {
                bool ok = true;
                cl[f] = c.quiet_integer(ok);
                if (cl[f] == 0) {
                    cl[4] = f - 1;
                    break;
                }
            }
            if (layer_flag != 0) {
                io.write(out_unit, "(16X,'LAYER: ',I3,'    MULTIPLIER ARRAY: ',A,'    ZONE ARRAY: ',A)", cl[1], mltword,
                         zonword);
                // A cluster in no layer of the grid could never contribute.
                if (cl[1] < 1 || cl[1] > sim.NUMLAY) {
                    io.write(out_unit,
                             "(1X,/,1X,'LAYER ',I6,' OF CLUSTER ',I4,' OF PARAMETER \"',A,'\" ON UNIT ',I4,"
                             "' IS OUTSIDE THE GRID (1 TO ',I3,') -- STOP EXECUTION (UPARARRRP)')",
                             cl[1], j, PN, IN, sim.NUMLAY);
                    USTOP(" ");
                }
            } else {
                io.write(out_unit, "(16X,'MULTIPLIER ARRAY: ',A,'    ZONE ARRAY: ',A)", mltword, zonword);
            }

            const FixedStr<10> mlt = upper10(mltword);
            cl[2] = 0;
            // NONE is sorted out before the search because array_slot gives 0 for an undefined
            // name, the same number that stands for no multiplier in the cluster.
            if (!(mlt == "NONE")) {
                cl[2] = array_slot(sim.MULTNAME, sim.MULTCOUNT, sim.NMULTARR, mlt);
                if (cl[2] == 0) {
                    io.write(out_unit, "(1X,A)", "Multiplier array has not been defined");
                    USTOP(" ");
                }
            }
            const FixedStr<10> zon = upper10(zonword);
            if (zon == "ALL") {
                cl[3] = 0;
            } else {
                // Without this stop, a cluster that names a zone array but lists no values would
                // match no cell and add nothing.
                if (cl[4] == 4) {
                    io.write(out_unit,
                             "(1X,'There were no zone values specified in the cluster',/,1X,"
                             "'At least one zone must be specified')");
                    USTOP(" ");
                }
                // cl.data() is 0-based, so an offset of 4 is field 5; field 4 less 4 is the number
                // of values, for example 6 - 4 = 2.
                io.write(out_unit, "(1X,'               ZONE VALUES:',10I5)",
                         std::span<const int>(cl.data() + 4, static_cast<std::size_t>(cl[4] - 4)));
                cl[3] = array_slot(sim.ZONENAME, sim.ZONECOUNT, sim.NZONEARR, zon);
                if (cl[3] == 0) {
                    io.write(out_unit, "(1X,A)", "Zone array has not been defined");
                    USTOP(" ");
                }
            }
        }
    }
}

// Reads the name of instance K into its slot, counted from the first instance slot of the
// parameter. Call it with K = 1, 2, 3 in turn, since the duplicate check compares only with the
// slots before this one. The slot range must have been set by the parameter's definition.
void UINSRP(GlobalState& sim, int K, int IN, int out_unit, int IP, int IPASS) {
    ParameterTables& par = sim.par;
    check_slot(IP, "UINSRP");
    const int first = par.PARSPAN[IP][4];
    const int s = first + K - 1;
    if (first < 1 || K < 1 || s > MXINST) table_fault("UINSRP", "INSTANCE SLOT OUTSIDE THE TABLE");
    Line line;
    read_input_line(sim.io, IN, out_unit, line,
                    "INSTANCE " + std::to_string(K) + " OF PARAMETER " + std::string(par.PARNAM[IP].trimmed()),
                    "UINSRP");
    Words w{sim, line, out_unit, IN};
    par.INSTNAME[s] = w.next();
    // A blank instance name could never be activated.
    if (par.INSTNAME[s].is_blank()) {
        sim.io.write(out_unit,
                     "(1X,/,1X,'BLANK NAME FOR INSTANCE ',I4,' OF PARAMETER \"',A,'\" ON UNIT ',I4,"
                     "' -- STOP EXECUTION (UINSRP)')",
                     K, par.PARNAM[IP], IN);
        USTOP(" ");
    }
    if (IPASS == 1) sim.io.write(out_unit, "(/,3X,'INSTANCE:  ',A)", par.INSTNAME[s]);
    if (K > 1) {
        const FixedStr<10> up = upper10(par.INSTNAME[s]);
        // Only this parameter's own slots are compared, so different parameters may use the same
        // instance names.
        for (int j = first; j < s; ++j) {
            if (upper10(par.INSTNAME[j]) == up) {
                sim.io.write(out_unit,
                             "(/,1X,'*** ERROR: \"',A,'\" IS A DUPLICATE INSTANCE NAME FOR THIS PARAMETER',/,"
                             "' -- STOP EXECUTION (UINSRP)')",
                             par.INSTNAME[j]);
                USTOP(" ");
            }
        }
    }
}

namespace {
// The clusters of array parameter IP that take part now: all of them, or
// those of the active instance (none when the parameter has instances and
// none is active).
InstanceBlock active_clusters(const ParameterTables& par, int IP) {
    // PARSTATE chooses the block only with two or more instances. With none or one the whole span
    // is used whether or not the parameter is active, which lets UPARARRSUB1 work without
    // activation lines.
    const int n = par.PARSPAN[IP][3];
    return instance_block(par, IP, n > 1 ? par.PARSTATE[IP] : 1);
}
}  // namespace

void USUB2D(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int IP, int layer_number, int INIT,
            const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, int& ICNT) {
    const ParameterTables& par = sim.par;
    check_slot(IP, "USUB2D");
    const std::int64_t ncell = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // A nonzero INIT starts a new array. The callers pass it for the first parameter only, so that
    // later parameters add to what is already there.
    if (INIT != 0) std::fill(A, A + ncell, 0.0f);
    ICNT = 0;

    // With instances only the active one contributes; with none active there
    // is no instance to take the clusters from.
    const InstanceBlock b = active_clusters(par, IP);
    const float value = par.PARVALUE[IP];
    for (int ic = b.first; ic < b.first + b.count; ++ic) {
        const Array1<int, 14>& cl = cluster(par, ic, "USUB2D");
        // Clusters of parameters without layers carry 0 in field 1, so their callers must ask for
        // layer 0 to find them.
        if (cl[1] != layer_number) continue;
        const ClusterPlanes planes = cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, ncell, "USUB2D");
        const float* mult = planes.mult;
        // A cell whose zone matches two of the cluster's values is added twice.
        for (std::int64_t c = 0; c < ncell; ++c) {
            for (int k = cluster_additions(cl, planes, c); k > 0; --k) {
                const float m = mult != nullptr ? mult[c] : 1.0f;
                // With a value of 2.0, a multiplier of 1.5 and a zone value listed twice, a
                // matching cell gets 3.0 two times, 6.0 in all, and ICNT rises by 2. An ICNT of 0
                // tells the caller that the parameter has no part in this layer.
                A[c] = A[c] + m * value;
                ++ICNT;
            }
        }
    }
}

// Gives the sum of multipliers that USUB2D would apply to the parameter value in the single cell C
// (0-based within the layer). A factor of 3.0 with a value of 2.0 corresponds to a contribution of
// 6.0. The choice of clusters here has to stay the same as in USUB2D, or the two would disagree.
float parameter_factor_at(const ParameterTables& par, int IP, int layer_number, std::int64_t C, const float* MULTARR,
                          const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR, std::int64_t NCELL) {
    check_slot(IP, "USUB2D");
    const InstanceBlock b = active_clusters(par, IP);
    float factor = 0.0f;
    for (int ic = b.first; ic < b.first + b.count; ++ic) {
        const Array1<int, 14>& cl = cluster(par, ic, "USUB2D");
        if (cl[1] != layer_number) continue;
        const ClusterPlanes planes = cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, NCELL, "USUB2D");
        const float m = planes.mult != nullptr ? planes.mult[C] : 1.0f;
        for (int k = cluster_additions(cl, planes, C); k > 0; --k) factor += m;
    }
    return factor;
}

void UPARARRSUB1(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int layer_number, std::string_view parameter_type,
                 int out_unit, std::string_view ANAME, int print_code, const float* MULTARR,
                 const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR) {
    const ParameterTables& par = sim.par;
    const FixedStr<24> name(ANAME);  // the array name has 24 characters
    sim.io.write(out_unit, "(1X,/,1X,A,' is defined by the following parameters:')", name);
    int init = 1;
    // Every parameter of the type takes part without being named in the input. The first free slot
    // ends the walk, as no definition can lie behind it.
    for (int ip = 1; ip <= MXPAR && !par.PARNAM[ip].is_blank(); ++ip) {
        if (!(par.PARTYP[ip] == parameter_type)) continue;
        int icnt = 0;
        USUB2D(sim, A, NUMCOL, NUMROW, ip, layer_number, init, MULTARR, ZONEARR, NMULTARR, NZONEARR, icnt);
        // The array was cleared by the first matching parameter; clearing again would discard its
        // share. If no parameter has this type, A is not cleared at all and is printed as the
        // caller left it.
        init = 0;
        if (icnt > 0) sim.io.write(out_unit, "(1X,A)", par.PARNAM[ip]);
    }
    ULAPRWC(sim.io, A, NUMCOL, NUMROW, layer_number, out_unit, print_code, name);
}

// Checks that each active cell of layer LAY is covered by at least one cluster of the given type.
// BUFF is overwritten and serves as a counter per cell. Clusters of all instances are counted,
// active or not, so this tests the definitions and not the state of a stress period.
void UPARARRCK(GlobalState& sim, float* BUFF, const std::int32_t* IBOUND, int out_unit, const std::int32_t* ZONEARR,
               int LAY, int NUMCOL, int NUMLAY, int NUMROW, int NZONEARR, std::string_view parameter_type) {
    const ParameterTables& par = sim.par;
    Units& io = sim.io;
    // Free slots have a blank type, so a blank type would match them and run through spans that
    // belong to no definition.
    if (FixedStr<4>(parameter_type).is_blank()) {
        io.write(out_unit, "(1X,'ERROR: BLANK PARAMETER TYPE -- STOP EXECUTION',' (UPARARRCK)')");
        USTOP(" ");
    }
    if (LAY < 1 || LAY > NUMLAY) table_fault("UPARARRCK", "LAYER " + std::to_string(LAY) + " OUTSIDE THE GRID");
    const std::int64_t ncell = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    std::fill(BUFF, BUFF + ncell, 0.0f);
    for (int ip = 1; ip <= MXPAR; ++ip) {
        if (!(par.PARTYP[ip] == parameter_type)) continue;
        for (int ic = par.PARSPAN[ip][1]; ic <= par.PARSPAN[ip][2]; ++ic) {
            const Array1<int, 14>& cl = cluster(par, ic, "UPARARRCK");
            if (cl[1] != LAY) continue;
            // No zone array means that the cluster covers the whole layer, so every cell counts
            // once.
            if (cl[3] <= 0) {
                for (std::int64_t c = 0; c < ncell; ++c) BUFF[c] += 1.0f;
                continue;
            }
            if (cl[3] > NZONEARR)
                table_fault("UPARARRCK", "CLUSTER " + std::to_string(ic) + " NAMES A ZONE ARRAY THAT DOES NOT EXIST");
            const std::int32_t* zone = ZONEARR + (cl[3] - 1) * ncell;
            for (std::int64_t c = 0; c < ncell; ++c)
                for (int k = zone_matches(cl, zone[c]); k > 0; --k) BUFF[c] += 1.0f;
        }
    }
    int nerr = 0;
    // IBOUND covers all layers, while BUFF and a zone plane cover one; the shift lets the same
    // index c serve for all three.
    const std::int32_t* ib = IBOUND + (LAY - 1) * ncell;
    for (int i = 1; i <= NUMROW; ++i) {
        for (int j = 1; j <= NUMCOL; ++j) {
            const std::int64_t c = static_cast<std::int64_t>(i - 1) * NUMCOL + (j - 1);
            // BUFF grows only in steps of 1, so comparing with exactly 0 is reliable. Cells with
            // IBOUND 0 need no definition.
            if (ib[c] != 0 && BUFF[c] == 0.0f) {
                io.write(out_unit,
                         "(1X,'ROW: ',I5,', COLUMN: ',I5,' IN LAYER ',I3,' NOT DEFINED FOR PARAMETER TYPE ',A)", i, j,
                         LAY, parameter_type);
                // The run goes on to the end of the layer so that all uncovered cells are listed
                // before the stop.
                ++nerr;
            }
        }
    }
    if (nerr > 0) {
        io.write(out_unit, "(/,1X,'PARAMETER DEFINITIONS INCOMPLETE -- STOP',' EXECUTION (UPARARRCK)')");
        USTOP(" ");
    }
}

// Finds the slot for a name the caller has already read and checks its type. It does not touch
// PARSTATE, so the parameter still has to be activated where that matters.
void UPARFIND(GlobalState& sim, std::string_view PNAME, std::string_view parameter_type, std::string_view package_name,
              int& IP, int out_unit) {
    const ParameterTables& par = sim.par;
    if (FixedStr<10>(PNAME).is_blank()) write_blank_name(sim, out_unit, package_name);
    IP = find_parameter(par, upper10(PNAME), false);
    if (IP == 0) {
        sim.io.write(out_unit, "(1X,'Parameter for ',A,' Package has not been defined')", package_name);
        USTOP(" ");
    }
    if (!(par.PARTYP[IP] == parameter_type)) write_type_conflict(sim, out_unit, IP, package_name, parameter_type);
}

// --- list parameters and activation -----------------------------------------------

void UPARLSTAL(GlobalState& sim, int IN, int out_unit, FixedStr<200>& LINE, int& NP, int& maximum_parameter_entries) {
    NP = 0;
    maximum_parameter_entries = 0;
    // As in UPARARRAL, a copy is searched for the keyword so that LINE still holds the caller's
    // data line when PARAMETER is not there.
    Line copy = LINE;
    Words w{sim, copy, out_unit, IN};
    if (w.next(1) == "PARAMETER") {
        // A negative count is taken as 0, so callers can use both numbers as sizes and loop
        // limits.
        NP = std::max(w.integer(), 0);
        maximum_parameter_entries = std::max(w.integer(), 0);
        sim.io.write(out_unit, "(1X,I5,' Named Parameters     ',I5,' List entries')", NP, maximum_parameter_entries);
        read_input_line(sim.io, IN, out_unit, LINE, "THE LINE AFTER THE PARAMETER COUNTS", "UPARLSTAL");
    } else {
        sim.io.write(out_unit, "(1X,A)", "No named parameters");
    }
}

// list_position_counter is the next free position in the list and is moved past the entries of all
// instances. The entries themselves are not read here: the caller does that next, starting from
// the position it saved before the call. list_length is the last position allowed.
void UPARLSTRP(GlobalState& sim, int& list_position_counter, int list_length, int IN, int out_unit, int& IP,
               std::string_view package_name, std::string_view required_type, int IPASS, int& NUMINST, int& NEXTINST) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    Line line;
    Words w{sim, line, out_unit, IN};
    FixedStr<10> PN;
    FixedStr<4> parameter_type;
    float value = 0.0f;
    read_definition(w, PN, parameter_type, value, "UPARLSTRP");
    const int number_of_entries = w.integer();
    NUMINST = 0;
    if (w.next(1) == "INSTANCES") {
        NUMINST = w.integer();
        if (NUMINST < 1) write_numinst_error(sim, out_unit, PN.trimmed(), parameter_type, "UPARLSTRP");
    }

    IP = enter_parameter(sim, PN, value, out_unit, "(' Number of parameters exceeds MXPAR -- STOP EXECUTION')");

    if (IPASS == 1) {
        par.PARTYP[IP] = parameter_type;
        // 64-bit, so that an absurd count reaches the limit check intact.
        const std::int64_t next = static_cast<std::int64_t>(list_position_counter) +
                                  static_cast<std::int64_t>(number_of_entries) * std::max(1, NUMINST);
        const std::int64_t bound = std::numeric_limits<int>::max();
        // With the counter at 101, 5 entries and 2 instances, next is 111: the span becomes 101 to
        // 110 and the counter 111.
        par.PARSPAN[IP][1] = list_position_counter;
        // The lower limit matters too, because a negative number of entries reaches this point and
        // is rejected only further down, after the definition has been listed.
        par.PARSPAN[IP][2] = static_cast<int>(std::clamp<std::int64_t>(next - 1, -bound, bound));
        par.PARSPAN[IP][3] = NUMINST;
        par.PARSPAN[IP][4] = NEXTINST;
        list_position_counter = static_cast<int>(std::clamp<std::int64_t>(next, -bound, bound));
        NEXTINST = next_instance_slot(NEXTINST, NUMINST);

        io.write(out_unit, "(1X,/,1X,'PARAMETER NAME:',A,'   TYPE:',A)", par.PARNAM[IP], parameter_type);
        write_definition_value(sim, IP, value, out_unit);
        io.write(out_unit, "('   NUMBER OF ENTRIES: ',I6)", number_of_entries);
        if (NUMINST > 0) io.write(out_unit, "('   NUMBER OF INSTANCES: ',I4)", NUMINST);

        if (next - 1 > list_length) {
            io.write(out_unit,
                     "(1X,'EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:',/,1X,I5,' list entries have been specified',"
                     "/,1X,'The maximum number of list entries is',I5)",
                     next - 1, list_length);
            USTOP(" ");
        }
        if (NEXTINST - 1 > MXINST) write_instance_overflow(sim, out_unit, NEXTINST);
        if (!(par.PARTYP[IP] == required_type)) {
            io.write(out_unit, "(1X,'Parameter type must be:',A,' in the ',A,' Package')", required_type, package_name);
            USTOP(" ");
        }
        if (number_of_entries < 1) {
            io.write(out_unit,
                     "(1X,'ERROR:  DEFINITION FOR PARAMETER \"',A,'\"',' INCLUDES NO CELLS',/,"
                     "'   -- STOP EXECUTION (UPARLSTRP)')",
                     PN.trimmed());
            USTOP(" ");
        }
    } else {
        // The span from pass 1 moves the counter by the same amount as before, 110 - 101 + 1 = 10
        // in the example, so entries are read again into the same positions.
        list_position_counter += par.PARSPAN[IP][2] - par.PARSPAN[IP][1] + 1;
        NUMINST = par.PARSPAN[IP][3];
    }
    par.PARSTATE[IP] = 0;
}

// Activates the parameter named on the next line and reserves room for its entries at the end of
// the active part. It copies nothing: on return NTOT already includes the entries, their places
// are NTOT - entries + 1 to NTOT, and first is where the definition's entries begin.
int activate_list_instance(GlobalState& sim, int IN, std::string_view package_name, int out_unit,
                           std::string_view required_type, std::string_view routine, int LSTDIM, int MXACT, int& NTOT,
                           int& entries, int& first) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    Line line;
    read_input_line(io, IN, out_unit, line, "A PARAMETER ACTIVATION", routine);
    Words w{sim, line, out_unit, IN};
    InstanceBlock block;
    const int IP = activate_list_parameter(sim, w, package_name, out_unit, required_type, true, routine, block);
    const int e = block.count;

    NTOT += e;
    // This limit can be exceeded by the input and so gets a message of its own; the check after it
    // compares positions with the real size of the list.
    if (NTOT > MXACT) {
        io.write(out_unit,
                 "(1X,/,1X,'THE NUMBER OF ACTIVE LIST ENTRIES (',I6,')',/,1X,'IS GREATER THAN THE MAXIMUM ALLOWED (',"
                 "I6,')')",
                 NTOT, MXACT);
        USTOP(" ");
    }
    // Both blocks must lie in the list: the active part and the parameter's entries.
    const int source_first = block.first;
    if (NTOT - e + 1 < 1 || NTOT > LSTDIM || (e > 0 && (source_first < 1 || source_first + e - 1 > LSTDIM)))
        table_fault(routine, "ENTRIES OF PARAMETER " + std::string(par.PARNAM[IP].trimmed()) + " OUTSIDE THE LIST OF " +
                                 std::to_string(LSTDIM) + " ENTRIES");
    entries = e;
    first = source_first;
    return IP;
}

void UPARLSTSUB(GlobalState& sim, int IN, std::string_view package_name, int signed_listing_unit,
                std::string_view required_type, std::span<float> RLIST, int RECLEN, int LSTDIM, int NREAD, int MXACT,
                int& NTOT, int IPVL1, int IPVL2, std::string_view LABEL, std::span<const FixedStr<16>> CAUX, int NAUX) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    // The sign is only a switch: a negative unit suppresses the table of entries, while messages
    // still go to the same unit.
    const int out_unit = std::abs(signed_listing_unit);
    // NREAD - 3 values follow the cell on a line of the echo, at most 14.
    if (RECLEN < 3 || NREAD < 3 || NREAD > RECLEN || NREAD - 3 > 14 || LSTDIM < 0 ||
        static_cast<std::int64_t>(RECLEN) * LSTDIM > static_cast<std::int64_t>(RLIST.size()) ||
        (IPVL1 <= IPVL2 && (IPVL1 < 1 || IPVL2 > RECLEN)))
        table_fault("UPARLSTSUB", "THE LIST DOES NOT MATCH ITS DIMENSIONS");

    int e = 0, source_first = 0;
    const int IP = activate_list_instance(sim, IN, package_name, out_unit, required_type, "UPARLSTSUB", LSTDIM, MXACT,
                                          NTOT, e, source_first);

    if (signed_listing_unit > 0) ULSTLB(io, out_unit, LABEL, CAUX, NAUX);
    static const fmt::CompiledFormat& echo = fmt::compile("(1X,I6,I7,I7,I7,14G16.4)");
    const float value = par.PARVALUE[IP];
    for (int i = 1; i <= e; ++i) {
        // With NTOT 12 after adding 5 entries, the targets are entries 8 to 12. NTOT was raised
        // before the loop, hence the subtraction of e.
        const int t = NTOT - e + i;
        const int s = source_first + i - 1;
        float* target = RLIST.data() + static_cast<std::ptrdiff_t>(t - 1) * RECLEN;
        const float* source = RLIST.data() + static_cast<std::ptrdiff_t>(s - 1) * RECLEN;
        // Working on a copy leaves the defined entries unscaled, so that a later activation
        // multiplies the original values again. Only the first NREAD values are written; the rest
        // of the target record keeps its contents.
        std::copy(source, source + NREAD, target);
        // IPVL1 to IPVL2 are the 1-based fields multiplied by the parameter value; with IPVL1
        // greater than IPVL2 nothing is scaled.
        for (int v = IPVL1; v <= IPVL2; ++v) target[v - 1] *= value;
        if (signed_listing_unit > 0)
            io.write(out_unit, echo, t, static_cast<int>(target[0]), static_cast<int>(target[1]),
                     static_cast<int>(target[2]),
                     std::span<const float>(target + 3, static_cast<std::size_t>(NREAD - 3)));
    }
}

// Activates a list parameter but leaves its entries in place: the caller gets their positions L1
// to L2 and must apply the factor PV itself. An empty block gives L2 = L1 - 1, so a loop from L1
// to L2 does nothing.
void UPARLSTLOC(GlobalState& sim, int IN, std::string_view package_name, int out_unit, std::string_view required_type,
                int& L1, int& L2, float& PV) {
    const ParameterTables& par = sim.par;
    out_unit = std::abs(out_unit);
    Line line;
    read_input_line(sim.io, IN, out_unit, line, "A PARAMETER ACTIVATION", "UPARLSTLOC");
    Words w{sim, line, out_unit, IN};
    InstanceBlock block;
    const int IP = activate_list_parameter(sim, w, package_name, out_unit, required_type, false, "UPARLSTLOC", block);
    L1 = block.first;
    L2 = L1 + block.count - 1;
    PV = par.PARVALUE[IP];
}

void UPARARRSUB2(GlobalState& sim, float* A, int NUMCOL, int NUMROW, int layer_number, int NP, int IN, int out_unit,
                 std::string_view parameter_type, std::string_view ANAME, std::string_view package_name,
                 int& print_code, const float* MULTARR, const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR) {
    ParameterTables& par = sim.par;
    Units& io = sim.io;
    const FixedStr<24> name(ANAME);  // the array name has 24 characters
    int init = 1;
    for (int p = 1; p <= NP; ++p) {
        Line line;
        read_input_line(io, IN, out_unit, line, "PARAMETER " + std::to_string(p) + " OF " + std::to_string(NP),
                        "UPARARRSUB2");
        Words w{sim, line, out_unit, IN};
        const FixedStr<10> PNAME(w.next());
        io.write(out_unit, "(' Parameter:  ',A)", PNAME);
        if (PNAME.is_blank()) write_blank_name(sim, out_unit, package_name);
        const int IP = find_parameter(par, upper10(PNAME), true);
        if (IP == 0) {
            io.write(out_unit,
                     "(1X,'Error in ',A,' file:',/,1X,'The above parameter must be defined prior to its use')",
                     package_name);
            USTOP(" ");
        }
        if (!(par.PARTYP[IP] == parameter_type)) write_type_conflict(sim, out_unit, IP, package_name, parameter_type);
        // This must come before USUB2D, which picks the clusters through the PARSTATE set here.
        // The returned number is therefore not needed.
        activate_instance(sim, w, IP, package_name, out_unit, "UPARARRSUB2");
        int icnt = 0;
        USUB2D(sim, A, NUMCOL, NUMROW, IP, layer_number, init, MULTARR, ZONEARR, NMULTARR, NZONEARR, icnt);
        init = 0;
        // An optional print code follows; a word that is not an integer is
        // not a print code and leaves it as it was.
        bool ok = true;
        const int code = w.quiet_integer(ok);
        // Each line may carry a code, and the last valid one stays in force for the printing
        // below. The missing() test keeps the end of the line from being taken for a code.
        if (ok && !w.missing()) print_code = code;
    }

    const std::int64_t ncell = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // all_of is true for an empty range, so without this return an empty grid would lead to a read
    // of A[0].
    if (ncell < 1) return;
    // A uniform array is one line (without the blank line of ULAPRWC's);
    // any other prints as ULAPRWC prints it: title, then the table.
    if (std::all_of(A, A + ncell, [&](float v) { return v == A[0]; })) {
        if (layer_number > 0)
            io.write(out_unit, "(1X,A,' =',1P,G14.6,' FOR LAYER',I4)", name, A[0], layer_number);
        else
            io.write(out_unit, "(1X,A,' =',1P,G14.6)", name, A[0]);
        return;
    }
    ULAPRWC(io, A, NUMCOL, NUMROW, layer_number, out_unit, print_code, name);
}

// Makes all parameters of one type inactive. It has to run before the activations of a new stress
// period, as activate_instance stops on a parameter that is still active. Other types keep their
// state, so packages do not disturb each other.
void PRESET(GlobalState& sim, std::string_view parameter_type) {
    ParameterTables& par = sim.par;
    const FixedStr<4> type(parameter_type);
    const int n = std::min(par.NPARDEF, MXPAR);
    for (int ip = 1; ip <= n; ++ip)
        if (par.PARTYP[ip] == type) par.PARSTATE[ip] = 0;
}

// The reverse of SENORDER: the position among the first NPE entries that holds slot IP. With
// entries 4, 2, 7, slot 7 gives 3 and slot 5 gives 0.
int INDXPTR(const GlobalState& sim, int IP, int NPE) {
    const int n = std::min(NPE, MXPAR);
    for (int p = 1; p <= n; ++p)
        if (sim.par.SENORDER[p] == IP) return p;
    return 0;
}

// --- the list engine as a stress package uses it ------------------------------------

void read_list_parameter_definitions(GlobalState& sim, std::string_view package_name, std::string_view required_type,
                                     int IN, int out_unit, int NP, int MXLIST, int LSTBEG, int IPASS,
                                     const std::function<void(int, int)>& read_entries) {
    int list_position_counter = LSTBEG;
    for (int p = 1; p <= NP; ++p) {
        // The start is saved before UPARLSTRP moves the counter; the difference afterwards is the
        // number of entries of all instances together.
        int first = list_position_counter;
        int IP = 0, NUMINST = 0;
        UPARLSTRP(sim, list_position_counter, MXLIST, IN, out_unit, IP, package_name, required_type, IPASS, NUMINST,
                  sim.par.NEXTINST);
        const int number_of_entries = list_position_counter - first;
        // Ten entries from position 101 with 2 instances give calls of read_entries for (101, 5)
        // and (106, 5), the same blocks that instance_block works out on activation.
        const int per_instance = NUMINST > 0 ? number_of_entries / NUMINST : number_of_entries;
        for (int i = 1; i <= std::max(NUMINST, 1); ++i) {
            // The name line of an instance precedes its entries in the file, so it must be
            // consumed before read_entries reads on.
            if (NUMINST > 0) UINSRP(sim, i, IN, out_unit, IP, IPASS);
            read_entries(first, per_instance);
            first += per_instance;
        }
    }
}

void read_list_parameter_definitions(GlobalState& sim, const ListLayout& layout, int IN, int out_unit, int NP,
                                     std::span<float> RLIST, int MXLIST, int LSTBEG, int IPASS, int print_flag) {
    // The general form calls the function only while it runs, so capturing the local arguments by
    // reference is sound. ULSTRD places each block in RLIST from position first.
    read_list_parameter_definitions(sim, layout.package_name, layout.parameter_type, IN, out_unit, NP, MXLIST, LSTBEG,
                                    IPASS, [&](int first, int count) {
                                        ULSTRD(sim.io, count, RLIST, first, layout.RECLEN, MXLIST, layout.IAL, IN,
                                               out_unit, layout.LABEL, layout.CAUX, layout.NAUX, layout.FREEFLG,
                                               sim.NUMCOL, sim.NUMROW, sim.NUMLAY, layout.ISCLOC1, layout.ISCLOC2,
                                               print_flag);
                                    });
}

// Starts a stress period for one package: all parameters of its type are made inactive, then NACT
// activation lines are read. NTOT is not reset, so the entries are added behind those the caller
// has already counted. With NACT of 0 the only effect is that earlier activations end.
void activate_list_parameters(GlobalState& sim, const ListLayout& layout, int IN, int signed_listing_unit, int NACT,
                              std::span<float> RLIST, int MXLIST, int MXACT, int& NTOT) {
    PRESET(sim, layout.parameter_type);
    for (int p = 1; p <= NACT; ++p)
        UPARLSTSUB(sim, IN, layout.package_name, signed_listing_unit, layout.parameter_type, RLIST, layout.RECLEN,
                   MXLIST, layout.RECLEN - layout.IAL, MXACT, NTOT, layout.ISCLOC1, layout.ISCLOC2, layout.LABEL,
                   layout.CAUX, layout.NAUX);
}

// Returns the first active parameter whose total contribution at the cell is negative, otherwise
// the first with a nonzero one, otherwise 0. The contribution is formed as in USUB2D, with cell
// 0-based within the layer, but nothing is stored.
int array_parameter_at_cell(const GlobalState& sim, std::string_view parameter_type, int layer_number,
                            std::int64_t cell, int NUMCOL, int NUMROW, const float* MULTARR,
                            const std::int32_t* ZONEARR, int NMULTARR, int NZONEARR) {
    const ParameterTables& par = sim.par;
    const std::int64_t ncell = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    int nonzero = 0;
    for (int ip = 1; ip <= MXPAR; ++ip) {
        if (par.PARNAM[ip].is_blank() || !(par.PARTYP[ip] == parameter_type) || par.PARSTATE[ip] == 0) continue;
        const InstanceBlock b = active_clusters(par, ip);
        float part = 0.0f;
        // The bounds on ic are part of the loop condition, so a span outside CLUSTAB ends the
        // search for this parameter without stopping the run as cluster() would.
        for (int ic = b.first; ic < b.first + b.count && ic >= 1 && ic <= MXCLU; ++ic) {
            const Array1<int, 14>& cl = par.CLUSTAB[ic];
            // Array numbers beyond the dimensions are skipped here, before cluster_planes, which
            // would stop the run on them.
            if (cl[1] != layer_number || cl[2] > NMULTARR || cl[3] > NZONEARR) continue;
            const ClusterPlanes planes =
                cluster_planes(cl, MULTARR, ZONEARR, NMULTARR, NZONEARR, ncell, "array_parameter_at_cell");
            const float m = planes.mult != nullptr ? planes.mult[cell] : 1.0f;
            if (planes.zone == nullptr) {
                part += m * par.PARVALUE[ip];
                continue;
            }
            for (int k = zone_matches(cl, planes.zone[cell]); k > 0; --k) part += m * par.PARVALUE[ip];
        }
        // The sign is tested on the sum over the clusters, so a negative cluster outweighed by a
        // positive one does not count. If slot 3 contributes 2.0 and slot 5 contributes -1.0, the
        // result is 5; without slot 5 it is 3.
        if (part < 0.0f) return ip;
        if (part != 0.0f && nonzero == 0) nonzero = ip;
    }
    return nonzero;
}

}  // namespace vld
