// Hydrogeologic-unit flow: the unit-flow file (allocate and global read
// phases) and the unit geometry.
#include "unitflow/gwf1huf2.hpp"

#include <string>

#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

// The flag lists are read straight into these tables for NUMLAY layers and then indexed by layer
// number from 1, so the tables must have room for the largest grid.
static_assert(HufLayerInts::size() == MXLAY, "per-layer tables hold one entry per possible layer");

namespace {

// URWORD reports a word start in this column when the line holds no further word, and the tests
// against LL below rely on that.
constexpr int LL = 200;  // length of an input line; its last column holds no word

// Reads one layer-flag list of NUMLAY values.
void read_layer_flags(Simulation& sim, int IN, HufLayerInts& table, std::string_view name) {
    // The span covers the layers in use, so a short list is a read error and further values in the
    // table are left alone.
    std::span<int> values(table.data(), static_cast<std::size_t>(sim.NUMLAY));
    const fmt::ReadResult r = sim.io.read_list(IN, values);
    if (!r.ok()) stop_on_read_error(sim.io, sim.IUGLOB, IN, std::string(name) + " OF THE HUF2 FILE", r, "GWF1HUF2ALG");
}

// The first word of LINE in upper case, cut or padded to 10 characters.
FixedStr<10> first_word(Units& io, FixedStr<200>& line, int& colnext, int out_unit, int IN) {
    // colnext is advanced past the word, so repeated calls walk along the line. Words longer than
    // 10 characters are compared by their first 10.
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    return FixedStr<10>(word_at(line, wordfirst, wordlast));
}

// Reads the next word as a real and moves colnext on, so the order of the calls must follow the
// order of the values on the line.
float next_real(Units& io, FixedStr<200>& line, int& colnext, int out_unit, int IN) {
    int wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    URWORD(io, line, colnext, wordfirst, wordlast, 3, n, r, out_unit, IN);
    return r;
}

}  // namespace

// Rebuilds the parameter index from sim.par on each call, before it is combined with the unit
// tables, so parameters defined since an earlier call are taken in.
HufTables huf_tables(Simulation& sim) {
    Gwf1Huf2& huf = sim.huf;
    huf.index.build(sim.par);
    return HufTables{sim.BOTIDX, huf.LTHUF, huf.LAYWT, huf.UNITHANI, huf.UNITVANI, UnitParameters{sim.par, huf.index}};
}

// Reads the sizes and layer flags at the head of the file and reserves the arrays that depend on
// them. It leaves the file just after the LAYWT list, where GWF1HUF2RPGD goes on reading, so the
// two must run in this order with no other read between them.
void GWF1HUF2ALG(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::HUF2];
    const int out_unit = sim.IUGLOB;
    const int NUMLAY = sim.NUMLAY;

    io.write(out_unit,
             "(/,1X,'HUF2 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE, VERSION 2.0, 07/02/2003',/,1X,"
             "'INPUT READ FROM UNIT',I3,/)",
             IN);
    // The file is read once per simulation: later estimation passes never
    // rewind it.
    sim.TYPEREW[slot::HUF2] = 0;

    // Item 1.
    FixedStr<200> LINE;
    // Skips the comment lines at the head of the file, echoing them to the output, and returns the
    // first data line.
    URDCOM(io, IN, out_unit, LINE);
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0;
    float R = 0.0f;
    // The six values are taken by position through COLNEXT. Each call fills either its integer or
    // its real argument; N and R merely take up the other place.
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.IUHUFCB, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 3, N, huf.HEADDRY, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.NHGU, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.NHUFPAR, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.IOHUFHEADS, R, out_unit, IN);
    // The last value may be absent. An output unit of -1 makes URWORD mark a word it cannot
    // convert with an E in the last column of the line instead of stopping the run.
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, huf.IOHUFFLWS, R, -1, IN);
    // True when the line ended before the sixth value, or when the word there was not an integer,
    // such as a trailing remark.
    const bool flows_missing = WORDFIRST == LL || LINE[LL - 1] == 'E';

    // The sign selects the action: negative prints constant-head flows, positive is the unit to
    // save on, and zero does neither.
    if (huf.IUHUFCB < 0) {
        io.write(out_unit, "(1X,'CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICHUFL IS NOT 0')");
    } else if (huf.IUHUFCB > 0) {
        io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", huf.IUHUFCB);
        check_cbc_unit(io, huf.IUHUFCB, IN, out_unit, "GWF1HUF2ALG");
    }
    io.write(out_unit, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", huf.HEADDRY);
    // The per-unit tables hold 999 units.
    if (huf.NHGU < 0 || huf.NHGU > MXHGU) {
        stop_with_message(io, out_unit,
                          "NUMBER OF HYDROGEOLOGIC UNITS (NHGU) " + std::to_string(huf.NHGU) + " IN THE FILE ON UNIT " +
                              std::to_string(IN) + " IS OUTSIDE 0 TO 999 -- STOP EXECUTION (GWF1HUF2ALG)");
    }
    if (huf.NHGU > 0)
        io.write(out_unit, "(1X,'Hydrogeologic-Unit Flow Package Active with ',I3,' units and ',I3,' parameters')",
                 huf.NHGU, huf.NHUFPAR);
    if (huf.IOHUFHEADS > 0)
        io.write(out_unit, "(1X,'HEADS IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT',I3)", huf.IOHUFHEADS);
    if (flows_missing) {
        // Reset so that whatever the failed read left behind is not used as a unit number.
        huf.IOHUFFLWS = 0;
        io.write(out_unit, "(/,1X,'IOHUFFLWS NOT FOUND AND WILL BE SET TO BE ZERO',/)");
    }
    if (huf.IOHUFFLWS > 0) {
        io.write(out_unit, "(1X,'FLOWS IN HYDROGEOLOGIC UNITS WILL BE SAVED ON UNIT',I3)", huf.IOHUFFLWS);
        check_save_unit(io, huf.IOHUFFLWS, true, "FLOWS IN HYDROGEOLOGIC UNITS", IN, out_unit, "GWF1HUF2ALG");
    }
    UPARARRAL(sim, 0, out_unit, LINE, huf.NHUFPAR);

    // Kind of simulation.
    int steady = 0, transient = 0;
    // The conditional picks which of the two counters to raise, so each period counts once.
    for (int k = 1; k <= sim.NPER; ++k) (sim.SSFLAG[k] != 0 ? steady : transient) += 1;
    // Gives 1 when every period is transient, 0 when every period is steady and -1 for a mix:
    // SSFLAG of 1, 0, 0 counts one steady and two transient periods and gives -1.
    sim.SIMCLASS = steady == 0 ? 1 : transient == 0 ? 0 : -1;
    if (sim.SIMCLASS == 1)
        io.write(out_unit, "(1X,'TRANSIENT SIMULATION')");
    else if (sim.SIMCLASS == 0)
        io.write(out_unit, "(1X,'STEADY-STATE SIMULATION')");
    else
        io.write(out_unit, "(1X,'COMBINED STEADY-STATE AND TRANSIENT SIMULATION')");

    // Items 2 and 3, renumbered: the rank among the convertible and among
    // the wettable layers.
    read_layer_flags(sim, IN, huf.LTHUF, "LTHUF");
    read_layer_flags(sim, IN, huf.LAYWT, "LAYWT");
    io.write(out_unit,
             "(/,1X,'  INTERPRETATION OF LAYER FLAGS:',/,1X,'LAYER     LTHUF    LAYER TYPE     LAYWT WETTABILITY',"
             "/,1X,75('-'))");
    // The ranks start at 1, so a renumbered flag still tests as nonzero and zero keeps its meaning
    // of confined or non-wettable.
    int convertible = 0, wettable = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        // The flag's own value is lost here and just its being nonzero counts: flags 0, 1, 1
        // become 0, 1, 2.
        if (huf.LTHUF[K] != 0) huf.LTHUF[K] = ++convertible;
        if (huf.LAYWT[K] != 0) {
            // LTHUF of this layer is already renumbered, which does not disturb the test for zero.
            // Wetting needs a layer that can convert, so the run stops otherwise.
            if (huf.LTHUF[K] == 0) {
                io.print(out_unit, " LAYWT is not 0 and LTHUF is 0 for layer:", K);
                io.print(out_unit, " LAYWT must be 0 if LTHUF is 0");
                USTOP(" ");
            }
            // This rank later locates the layer's plane in WETDRY, which holds wettable layers
            // alone.
            huf.LAYWT[K] = ++wettable;
        }
        io.write(out_unit, "(1X,I4,I10,A14,I10,A14)", K, huf.LTHUF[K],
                 huf.LTHUF[K] == 0 ? "      CONFINED" : "   CONVERTIBLE", huf.LAYWT[K],
                 huf.LAYWT[K] == 0 ? "  NON-WETTABLE" : "      WETTABLE");
        // Marks convertible layers with 1 and confined ones with 0, whatever their rank.
        sim.LAYHDEP[K] = huf.LTHUF[K] != 0 ? 1 : 0;
    }

    // The arrays in X and the print codes in IX.
    const std::int64_t NRC = std::int64_t{sim.NUMCOL} * sim.NUMROW;
    const std::int64_t NRCL = NRC * NUMLAY;
    // Remembered so that the amounts reported at the end are this package's own share of X and IX.
    const std::int64_t first_x = sim.X.next(), first_ix = sim.IX.next();
    huf.HK = sim.X.reserve(NRCL);
    huf.HKCOL = sim.X.reserve(NRCL);
    huf.VKA = sim.X.reserve(NRCL);
    // A purely steady run needs no primary storage, so nothing is reserved for it. A mixed run has
    // SIMCLASS -1 and gets the full size.
    huf.STOPRIM = sim.X.reserve(sim.SIMCLASS != 0 ? NRCL : 0);
    // One plane per wettable layer, so this must follow the loop that counts them. With layers 2
    // and 4 wettable, two planes are reserved.
    huf.WETDRY = sim.X.reserve(NRC * wettable);
    // Two planes per unit, the top elevation and the thickness.
    huf.UNITGEOM = sim.X.reserve(2 * huf.NHGU * NRC);
    huf.UNITHEAD = sim.X.reserve(huf.NHGU * NRC);
    // Five print codes per unit, in the order HK, HANI, VK, SS, SY.
    huf.UNITPRINT = sim.IX.reserve(5 * std::int64_t{huf.NHGU});
    io.write(out_unit, "(/,1X,I10,' ELEMENTS IN X ARRAY ARE USED BY HUF')", sim.X.next() - first_x);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY HUF')", sim.IX.next() - first_ix);
}

// For each unit the file gives a name line, the array of tops and the array of thicknesses. They
// are stored as neighbouring planes, counted from 0: unit u has its top in plane 2u - 2 and its
// thickness in plane 2u - 1, so unit 3 uses planes 4 and 5. The names filled in here are what
// later lines of the file refer to.
void SGWF1HUF2GEOMRP(Units& io, int IN, int NUMCOL, int NUMROW, int out_unit, int NHGU, float* UNITGEOM,
                     UnitNames& UNITNAM) {
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    for (int u = 1; u <= NHGU; ++u) {
        FixedStr<200> line;
        read_input_line(io, IN, out_unit, line, "THE NAME LINE OF HYDROGEOLOGIC UNIT " + std::to_string(u),
                        "SGWF1HUF2GEOMRP");
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, out_unit, IN);
        UNITNAM[u] = word_at(line, wordfirst, wordlast);
        const std::string name(UNITNAM[u].view());
        U2DREL(io, UNITGEOM + (2 * std::int64_t{u} - 2) * NRC, " TOP ELEVATN: " + name, NUMROW, NUMCOL, 0, IN,
               out_unit);
        U2DREL(io, UNITGEOM + (2 * std::int64_t{u} - 1) * NRC, "   THICKNESS: " + name, NUMROW, NUMCOL, 0, IN,
               out_unit);
    }
}

// Reads the rest of the file in its fixed order: wetting controls, WETDRY arrays, unit geometry,
// anisotropy, parameters and PRINT lines. It needs the ranks, the SIMCLASS value and the array
// positions that GWF1HUF2ALG left.
void GWF1HUF2RPGD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Huf2& huf = sim.huf;
    const int IN = sim.TYPEUNIT[slot::HUF2];
    const int out_unit = sim.IUGLOB;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;

    // Wetting controls and thresholds.
    int wettable = 0;
    bool convertible = false;
    for (int K = 1; K <= NUMLAY; ++K) {
        // LAYWT holds ranks by now, so it is tested for nonzero and not summed.
        if (huf.LAYWT[K] != 0) ++wettable;
        if (huf.LTHUF[K] != 0) convertible = true;
    }
    if (wettable == 0) {
        io.write(out_unit, "(/,1X,'WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER')");
    } else {
        io.write(out_unit, "(/,1X,'WETTING CAPABILITY IS ACTIVE IN',I4,' LAYERS')", wettable);
        // This line is in the file just when some layer is wettable. Reading it regardless would
        // swallow the start of the geometry input.
        const fmt::ReadResult r = io.read_list(IN, huf.WETFACTOR, huf.WETITER, huf.IHDWET);
        if (!r.ok())
            stop_on_read_error(io, out_unit, IN, "WETFACTOR, WETITER AND IHDWET OF THE HUF2 FILE", r, "GWF1HUF2RPGD");
        // The interval is a count of iterations, so zero and negative input become 1.
        if (huf.WETITER < 1) huf.WETITER = 1;
        io.print(out_unit, " WETTING FACTOR=", huf.WETFACTOR);
        io.print(out_unit, " WETTING ITERATION INTERVAL=", huf.WETITER);
        io.print(out_unit, " IHDWET=", huf.IHDWET);
    }
    // Layer K goes to the plane given by its rank less one: if layers 2 and 4 are wettable, layer
    // 4 has rank 2 and starts NRC values in.
    for (int K = 1; K <= NUMLAY; ++K)
        if (huf.LAYWT[K] != 0)
            U2DREL(io, sim.X.ptr(huf.WETDRY) + (huf.LAYWT[K] - 1) * NRC, "        WETDRY PARAMETER", NUMROW, NUMCOL, K,
                   IN, out_unit);

    // Unit geometry.
    io.write(out_unit, "(/,/,1X,'HUF2 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE',/,1X,75('-'))");
    // Has to come before the anisotropy, parameter and PRINT input, which look units up by the
    // names read here.
    SGWF1HUF2GEOMRP(io, IN, NUMCOL, NUMROW, out_unit, huf.NHGU, sim.X.ptr(huf.UNITGEOM), huf.UNITNAM);

    // Anisotropy lines: one per unit in any order, or ALL for every unit.
    for (int n = 1; n <= huf.NHGU; ++n) {
        FixedStr<200> line;
        read_input_line(io, IN, out_unit, line, "AN ANISOTROPY LINE OF THE HUF2 FILE", "GWF1HUF2RPGD");
        int colnext = 1;
        const FixedStr<10> word = first_word(io, line, colnext, out_unit, IN);
        if (word == "ALL") {
            const float hani = next_real(io, line, colnext, out_unit, IN);
            const float vani = next_real(io, line, colnext, out_unit, IN);
            for (int u = 1; u <= huf.NHGU; ++u) {
                huf.UNITHANI[u] = hani;
                huf.UNITVANI[u] = vani;
            }
            break;
        }
        // find_unit gives a unit number from 1, or 0 for a name it does not know.
        const int u = find_unit(huf.UNITNAM, huf.NHGU, word);
        if (u == 0) {
            io.write(out_unit, "('UNIT ',A10,'NOT FOUND (STOP EXECUTION(GWF1HUF2RPGD))')", word);
            USTOP(" ");
        }
        io.write(out_unit, "('UNIT ',A10,'CORRESPONDS TO UNIT NO. ',I5)", word, u);
        // The horizontal value stands before the vertical one on the line, and each call moves
        // colnext on, so these two statements cannot be swapped.
        huf.UNITHANI[u] = next_real(io, line, colnext, out_unit, IN);
        huf.UNITVANI[u] = next_real(io, line, colnext, out_unit, IN);
    }
    io.write(out_unit,
             "(/,/,'   INTERPRETATION OF UNIT FLAGS:',/,'     UNIT      HANI           VK/VANI',/,1X,75('-'))");
    for (int u = 1; u <= huf.NHGU; ++u) {
        // A HANI of zero or less is listed as variable instead of as a number. For the vertical
        // value, exactly zero is listed as a conductivity and anything else as an anisotropy.
        const std::string hani =
            huf.UNITHANI[u] <= 0.0f ? std::string("      VARIABLE") : fmt::sprint("(G14.7)", huf.UNITHANI[u]);
        io.write(out_unit, "(1X,A10,A,A)", huf.UNITNAM[u], hani,
                 huf.UNITVANI[u] == 0.0f ? "    VERTICAL K" : "    ANISOTROPY");
    }

    // Parameters.
    bool ss = false, sy = false, sytp = false;
    for (int n = 1; n <= huf.NHUFPAR; ++n) {
        int IP = 0;
        FixedStr<4> parameter_type;
        // Fills in IP, the parameter's position in sim.par, and its type, both of which are used
        // below.
        UHUF2PARRP(sim, IN, out_unit, IP, parameter_type, 1, huf.NHGU, huf.UNITNAM);
        if (!(parameter_type == "HK" || parameter_type == "HANI" || parameter_type == "VK" ||
              parameter_type == "VANI" || parameter_type == "SS" || parameter_type == "SY" ||
              parameter_type == "SYTP")) {
            io.print(out_unit, " Invalid parameter type for HUF Package");
            USTOP(" ");
        }
        // The three flags stay set once a parameter of the type has been seen. The checks after
        // the loop need the whole list, not the last parameter.
        ss = ss || parameter_type == "SS";
        sy = sy || parameter_type == "SY";
        sytp = sytp || parameter_type == "SYTP";
        sim.par.PARSTATE[IP] = -1;
    }

    // Storage parameters against the kind of simulation.
    const bool transient = sim.SIMCLASS != 0;
    // Writes the message, then ends the run if stop is set. With stop false the checks simply
    // continue.
    auto storage_message = [&](std::string_view text, bool stop) {
        io.write(out_unit, "(/,/,A)", text);
        if (stop) USTOP(" ");
    };
    if (transient && !sy && !ss)
        storage_message(
            "   Simulation is transient and no storage parameters are defined in the HUF Package "
            "(STOP GWF1HUF2RPGD)",
            true);
    if ((ss || sy) && sim.SIMCLASS == 0)
        storage_message(
            "   Simulation is steady state and storage parameters are defined in the HUF Package "
            "(STOP GWF1HUF2RPGD)",
            true);
    // Having neither type was caught above, so exactly one is missing here. A convertible layer
    // needs both: SS while it is confined and SY while it has a free water table.
    if (convertible && transient && (!sy || !ss))
        storage_message(
            "   Simulation is transient and has convertible layers and only one storage parameter is "
            "defined in the HUF Package (STOP GWF1HUF2RPGD)",
            true);
    // This one is a notice and the run goes on, although a steady run is then stopped by the next
    // check.
    if (convertible && sytp)
        storage_message(
            "   Simulation has SYTP parameter(s) defined but has a convertible layer.  SYTP will be "
            "disregarded (GWF1HUF2RPGD)",
            false);
    if (sytp && sim.SIMCLASS == 0)
        storage_message(
            "   Simulation is steady state and SYTP parameter(s) are defined in the HUF Package "
            "(STOP GWF1HUF2RPGD)",
            true);

    // PRINT lines up to the end of the file.
    std::int32_t* UNITPRINT = sim.IX.ptr(huf.UNITPRINT);
    // Units that no PRINT line names keep codes of zero.
    for (std::int64_t i = 0; i < 5 * std::int64_t{huf.NHGU}; ++i) UNITPRINT[i] = 0;
    // The PRINT lines are optional and have no count. The loop ends at the end of the file or at
    // the first line that starts with another word.
    for (;;) {
        FixedStr<200> line;
        const fmt::ReadResult r = io.read_line(IN, line);
        // Tested before the general failure, because the end of the file is the normal way out and
        // must not be reported as an error.
        if (r.status == fmt::ReadStatus::End) break;
        if (!r.ok()) stop_on_read_error(io, out_unit, IN, "A PRINT LINE OF THE HUF2 FILE", r, "GWF1HUF2RPGD");
        int colnext = 1;
        if (!(first_word(io, line, colnext, out_unit, IN) == "PRINT")) break;
        io.write(out_unit, "(/,'Reading PRINTCODE information')");
        const FixedStr<10> which = first_word(io, line, colnext, out_unit, IN);
        // Zero stands for all units, which is safe to use as a marker because units are numbered
        // from 1.
        int unit = 0;
        if (!(which == "ALL")) {
            unit = find_unit(huf.UNITNAM, huf.NHGU, which);
            if (unit == 0) {
                io.write(out_unit, "('UNIT ',A10,'NOT FOUND (STOP EXECUTION)')", which);
                USTOP(" ");
            }
            io.write(out_unit, "('UNIT ',A10,'CORRESPONDS TO UNIT NO. ',I5)", which, unit);
        }
        int wordfirst = 0, wordlast = 0, code = 0;
        float rr = 0.0f;
        // The code stands before the words it applies to, so it is read once and then given to
        // each parameter type named on the rest of the line.
        URWORD(io, line, colnext, wordfirst, wordlast, 2, code, rr, out_unit, IN);
        // Starts at zero for each line, so a type the line does not name gets code 0.
        int codes[5] = {0, 0, 0, 0, 0};  // HK, HANI, VK, SS, SY
        // Takes one word at a time until the line is used up or ALL is met. Words that match no
        // type are passed over, as are SS and SY in a steady run.
        for (;;) {
            int unused = 0;
            URWORD(io, line, colnext, wordfirst, wordlast, 1, unused, rr, out_unit, IN);
            if (wordfirst == LL) break;  // the end of the line
            const std::string_view w = word_at(line, wordfirst, wordlast);
            if (w == "HK")
                codes[0] = code;
            else if (w == "HANI")
                codes[1] = code;
            else if (w == "VK")
                codes[2] = code;
            else if (w == "SS" && transient)
                codes[3] = code;
            else if (w == "SY" && transient)
                codes[4] = code;
            else if (w == "ALL") {
                codes[0] = codes[1] = codes[2] = code;
                if (transient) codes[3] = codes[4] = code;
                break;
            }
        }
        for (int u = 1; u <= huf.NHGU; ++u) {
            // With a unit named, just that unit is changed; with ALL, every one is.
            if (unit != 0 && u != unit) continue;
            // All five codes are replaced, so a later line for the same unit also clears types it
            // leaves out. Unit 2 occupies entries 5 to 9.
            for (int p = 0; p < 5; ++p) UNITPRINT[5 * (u - 1) + p] = codes[p];
        }
    }
    io.write(out_unit,
             "(/,/,'PRINTCODE FLAGS ARE SET AS FOLLOWS',/,'   UNIT       HK   HANI   VK    SS    SY',/,42('-'))");
    // Lists the final codes after all PRINT lines, so it shows what the last line for each unit
    // left in force.
    for (int u = 1; u <= huf.NHGU; ++u)
        io.write(out_unit, "(A10,5I6)", huf.UNITNAM[u], std::span<const std::int32_t>(UNITPRINT + 5 * (u - 1), 5));
}

}  // namespace vld
