// Layer-property flow: the input file (allocate and global read phases), the
// parameter definitions with their checks, and the substitution of parameter
// values in every pass.
#include "flow/gwf1lpf1.hpp"

#include <string>

#include "flow/flow_units.hpp"
#include "flow/gwf1lpf1_cells.hpp"
#include "global/budget.hpp"
#include "global/parutl1.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

using lpf_cells::Grid;

namespace {

// Slots of the print flags of arrays defined by parameters.
enum PrintFlagSlot { FLAG_HK = 1, FLAG_VKA = 2, FLAG_SS = 3, FLAG_SY = 4, FLAG_VKCB = 5, FLAG_HANI = 6 };

// The labels are padded on the left to 24 characters so that they line up in the listing; error
// messages trim them first.
constexpr const char* LABEL_HK = "   HYD. COND. ALONG ROWS";
constexpr const char* LABEL_HANI = "  HORIZ. ANI. (COL./ROW)";
constexpr const char* LABEL_VK = "     VERTICAL HYD. COND.";
constexpr const char* LABEL_VANI = " HORIZ. TO VERTICAL ANI.";
constexpr const char* LABEL_SS = "        SPECIFIC STORAGE";
constexpr const char* LABEL_SY = "          SPECIFIC YIELD";
constexpr const char* LABEL_VKCB = "QUASI3D VERT. HYD. COND.";
constexpr const char* LABEL_WETDRY = "        WETDRY PARAMETER";

// The print flag of slot s of layer K in LPFPRTFLG (6 per layer).
std::int32_t& print_flag(Simulation& sim, int slot_number, int K) {
    // Layer and slot both count from 1: layer 3 with FLAG_VKA gives 6 * 2 + 1 = 13. The result is
    // a reference, so a read can store the flag in place.
    return sim.IX.ptr(sim.lpf.LPFPRTFLG)[6 * (K - 1) + (slot_number - 1)];
}

// Reads one layer-flag list of NUMLAY values.
template <class T>
void read_layer_flags(Simulation& sim, int IN, Array1<T, 999>& table, std::string_view name) {
    // The span ends at NUMLAY, so the read asks for exactly one value per layer and leaves the
    // rest of the table alone.
    std::span<T> values(table.data(), static_cast<std::size_t>(sim.NUMLAY));
    const fmt::ReadResult r = sim.io.read_list(IN, values);
    if (!r.ok()) stop_on_read_error(sim.io, sim.IUGLOB, IN, std::string(name) + " OF THE LPF FILE", r, "GWF1LPF1ALG");
}

// Tests for zero alone, so it gives the same answer before and after LAYTYP is renumbered.
std::string_view confinement_text(int laytyp) { return laytyp == 0 ? "      CONFINED" : "   CONVERTIBLE"; }

// The default case stands for 2; the caller has already stopped on values outside 0 to 2.
std::string_view averaging_text(int layavg) {
    switch (layavg) {
        case 0: return "      HARMONIC";
        case 1: return "   LOGARITHMIC";
        default: return "     LOG-ARITH";
    }
}

}  // namespace

// Reads the head of the file, turns the layer flags into plane numbers and reserves storage from
// the resulting counts, so the renumbering must come before the reservations. GWF1LPF1RPGD
// continues on the same unit where this leaves off and relies on the renumbered flags.
void GWF1LPF1ALG(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Lpf1& lpf = sim.lpf;
    const int IN = sim.TYPEUNIT[slot::LPF];
    const int out_unit = sim.IUGLOB;
    const int NUMLAY = sim.NUMLAY;

    io.write(out_unit,
             "(1X/1X,'LPF1 -- LAYER PROPERTY FLOW PACKAGE, VERSION 1',', 1/11/2000'/9X,'INPUT READ FROM UNIT ',I4)",
             IN);
    // The file is read once per simulation: later estimation passes never
    // rewind it.
    sim.TYPEREW[slot::LPF] = 0;

    // Item 1: cell-by-cell unit, head of dry cells, number of parameters.
    FixedStr<200> LINE;
    URDCOM(io, IN, out_unit, LINE);
    // COLNEXT carries the position in LINE from one URWORD call to the next, so the calls must
    // keep the order of the words. Code 2 asks for an integer and 3 for a real; N and R just
    // receive the result that a call does not use.
    int COLNEXT = 1, WORDFIRST = 0, WORDLAST = 0, N = 0;
    float R = 0.0f;
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, lpf.LPFCBUNIT, R, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 3, N, lpf.HEADDRY, out_unit, IN);
    URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, lpf.LPFNPAR, R, out_unit, IN);
    if (lpf.LPFCBUNIT < 0) {
        io.write(out_unit, "(1X,'CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED',' WHEN ICLPFL IS NOT 0')");
    } else if (lpf.LPFCBUNIT > 0) {
        io.write(out_unit, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT ',I4)", lpf.LPFCBUNIT);
        check_cbc_unit(io, lpf.LPFCBUNIT, IN, out_unit, "GWF1LPF1ALG");
    }
    io.write(out_unit, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',1P,G13.5)", lpf.HEADDRY);
    UPARARRAL(sim, 0, out_unit, LINE, lpf.LPFNPAR);

    // The five layer-flag lists, each on lines of its own.
    read_layer_flags(sim, IN, lpf.LAYTYP, "LAYTYP");
    // The order of these calls is the order of the lists in the file.
    read_layer_flags(sim, IN, lpf.LAYAVG, "LAYAVG");
    read_layer_flags(sim, IN, lpf.CHANI, "CHANI");
    read_layer_flags(sim, IN, lpf.LAYVKA, "LAYVKA");
    read_layer_flags(sim, IN, lpf.LAYWET, "LAYWET");

    io.write(out_unit,
             "(1X/3X,'LAYER FLAGS:'/1X,'LAYER       LAYTYP        LAYAVG         CHANI ','       LAYVKA        LAYWET'"
             "/1X,75('-'))");
    for (int K = 1; K <= NUMLAY; ++K) {
        // Prints the flags as entered; the next loop overwrites LAYTYP, CHANI and LAYWET.
        io.write(out_unit, "(1X,I4,2I14,1P,E14.3,2I14)", K, lpf.LAYTYP[K], lpf.LAYAVG[K], lpf.CHANI[K], lpf.LAYVKA[K],
                 lpf.LAYWET[K]);
        // Any nonzero LAYTYP, negative values included, marks the layer as head-dependent.
        sim.LAYHDEP[K] = lpf.LAYTYP[K] == 0 ? 0 : 1;
    }

    // Renumber the flags into the planes of STOSEC, HANI and WETDRY.
    io.write(out_unit,
             "(1X/3X,'INTERPRETATION OF LAYER FLAGS:'/1X,'                       INTERBLOCK     HORIZONTAL',"
             "'    DATA IN'/1X,'        LAYER TYPE   TRANSMISSIVITY   ANISOTROPY','   ARRAY VKA   WETTABILITY'"
             "/1X,'LAYER      (LAYTYP)      (LAYAVG)       (CHANI)','      (LAYVKA)      (LAYWET)'/1X,75('-'))");
    int convertible = 0, anisotropy_planes = 0, wettable = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        // From here on a nonzero LAYTYP is the layer's plane in STOSEC: entries 1, 0, 1 become 1,
        // 0, 2. Zero stays zero, so tests for a confined layer still hold.
        if (lpf.LAYTYP[K] != 0) lpf.LAYTYP[K] = ++convertible;
        // A positive CHANI is kept as the ratio for the whole layer. Zero or less becomes minus
        // the plane number in HANI: 0, 1.5, -1 turn into -1, 1.5, -2. The sign thus tells the two
        // uses apart.
        if (lpf.CHANI[K] <= 0.0f) lpf.CHANI[K] = -static_cast<float>(++anisotropy_planes);
        if (lpf.LAYWET[K] != 0) {
            // Wetting is refused in a confined layer. The test works on the renumbered LAYTYP
            // because renumbering never turns a nonzero flag into zero.
            if (lpf.LAYTYP[K] == 0) {
                io.print(out_unit, " LAYWET is not 0 and LAYTYP is 0 for layer:", K);
                io.print(out_unit, " LAYWET must be 0 if LAYTYP is 0");
                USTOP(" ");
            }
            // LAYWET becomes the plane of the layer in WETDRY, and the final count sets the size
            // of that array.
            lpf.LAYWET[K] = ++wettable;
        }
        // This must precede the call of averaging_text, which would label any other number as
        // LOG-ARITH.
        if (lpf.LAYAVG[K] < 0 || lpf.LAYAVG[K] > 2) {
            io.write(out_unit, "(1X,I8,' IS AN INVALID LAYAVG VALUE -- MUST BE 0, 1, or 2')", lpf.LAYAVG[K]);
            USTOP(" ");
        }
        const std::string chani =
            lpf.CHANI[K] > 0.0f ? fmt::sprint("(1P,E14.3)", lpf.CHANI[K]) : std::string("      VARIABLE");
        io.write(out_unit, "(1X,I4,5A)", K, confinement_text(lpf.LAYTYP[K]), averaging_text(lpf.LAYAVG[K]), chani,
                 lpf.LAYVKA[K] == 0 ? "    VERTICAL K" : "    ANISOTROPY",
                 lpf.LAYWET[K] == 0 ? "  NON-WETTABLE" : "      WETTABLE");
    }

    // Reserve the arrays in X and the print flags in IX.
    const std::int64_t NRC = std::int64_t{sim.NUMCOL} * sim.NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    // The positions before the first reservation are kept so that the differences below give the
    // totals taken by this package.
    const std::int64_t first_x = sim.X.next(), first_ix = sim.IX.next();
    // The members store positions in X, not addresses; later code turns them into pointers with
    // X.ptr when it needs them.
    lpf.VKA = sim.X.reserve(NIJK);
    lpf.VKCB = sim.X.reserve(NRC * sim.NCBED);
    lpf.SENVKCB = sim.X.reserve(sim.SENFLG > 0 ? NRC * (NUMLAY - 1) : 0);
    // With SIMCLASS 0 both storage arrays get no elements, so every use of them must test SIMCLASS
    // first, as the reading and substitution loops do.
    lpf.STOPRIM = sim.X.reserve(sim.SIMCLASS != 0 ? NIJK : 0);
    lpf.STOSEC = sim.X.reserve(sim.SIMCLASS != 0 ? NRC * convertible : 0);
    lpf.HANI = sim.X.reserve(NRC * anisotropy_planes);
    lpf.WETDRY = sim.X.reserve(NRC * wettable);
    lpf.LPFPRTFLG = sim.IX.reserve(6 * std::int64_t{NUMLAY});
    lpf.HK = sim.X.reserve(NIJK);
    io.write(out_unit, "(1X/1X,I10,' ELEMENTS IN X ARRAY ARE USED BY LPF')", sim.X.next() - first_x);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN IX ARRAY ARE USED BY LPF')", sim.IX.next() - first_ix);
}

// Walks the clusters of parameter NP and stops at the first layer whose LAYVKA does not fit the
// type. VK needs LAYVKA 0 and VANI a nonzero value, because VKA holds either conductivities or
// ratios for a layer. LAYVKA is not renumbered, so the message shows the value as entered.
void SGWF1LPF1CK(Simulation& sim, int out_unit, int NP, std::string_view parameter_type) {
    const Gwf1Lpf1& lpf = sim.lpf;
    const ParameterTables& par = sim.par;
    const bool vk = blank_padded_equal(parameter_type, "VK");
    for (int ic = par.PARSPAN[NP][1]; ic <= par.PARSPAN[NP][2]; ++ic) {
        // UPARARRRP has checked that the cluster's layer lies in the grid.
        const int L = par.CLUSTAB[ic][1];
        const int layvka = lpf.LAYVKA[L];
        // The layer agrees with the type, so go on. A VK parameter in a layer with LAYVKA 1 fails
        // both halves and falls through to the message.
        if ((vk && layvka == 0) || (!vk && layvka != 0)) continue;
        sim.io.write(out_unit,
                     "(/1X,'LAYVKA entered for layer ',I3,' is: ',I3,'; however,',' layer ',I3,' is'"
                     "/' listed in a cluster for parameter \"',A,'\" of type ',A,' and')",
                     L, layvka, L, par.PARNAM[NP], vk ? "VK" : "VANI");
        if (vk) {
            sim.io.write(out_unit,
                         "(1X,'parameters of type VK can apply only to layers for which'"
                         "/' LAYVKA is specified as zero -- STOP EXECUTION (SGWF1LPF1CK)')");
        } else {
            sim.io.write(out_unit,
                         "(1X,'parameters of type VANI can apply only to layers for which'"
                         "/' LAYVKA is not specified as zero -- STOP EXECUTION',' (SGWF1LPF1CK)')");
        }
        USTOP(" ");
    }
}

// Stops the run if parameter NP has its sensitivity requested and one of its clusters lies in a
// layer whose averaging is not harmonic. Parameters without a positive ISENS entry may use any
// averaging method.
void check_sensitivity_averaging(Simulation& sim, int out_unit, int NP, std::span<const std::int32_t> ISENS) {
    const ParameterTables& par = sim.par;
    // NP counts from 1 and the span from 0. The bounds are tested before the element is read, so a
    // number beyond the end of the list counts as not requested.
    if (NP < 1 || NP > static_cast<int>(ISENS.size()) || ISENS[static_cast<std::size_t>(NP - 1)] <= 0) return;
    for (int ic = par.PARSPAN[NP][1]; ic <= par.PARSPAN[NP][2]; ++ic) {
        const int L = par.CLUSTAB[ic][1];
        const int layavg = sim.lpf.LAYAVG[L];
        if (layavg == 0) continue;
        sim.io.write(out_unit,
                     "(/1X,'*** ERROR: Sensitivity for parameter ',A,' cannot be calculated'/1X,'because interblock ',"
                     "'transmissivity averaging method ','for layer ',I3,' is'/1X,'specified as ',A,"
                     "'.  To calculate sensitivity for \"HK\" or \"HANI\" '/1X,'type parameters, specify averaging ',"
                     "'method as HARMONIC MEAN.'/1X,'-- STOP EXECUTION (GWF1LPF1RPGD)')",
                     par.PARNAM[NP], L, layavg == 1 ? "LOGARITHMIC" : "LOG-ARITH  ");
        USTOP(" ");
    }
}

// Reads the rest of the file in sequence: the wetting controls, all parameter definitions, then
// the arrays layer by layer. It must follow GWF1LPF1ALG, whose renumbered flags serve here as
// plane numbers. Arrays governed by parameters are left for GWF1LPF1SP to fill.
void GWF1LPF1RPGD(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Lpf1& lpf = sim.lpf;
    const int IN = sim.TYPEUNIT[slot::LPF];
    const int out_unit = sim.IUGLOB;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const LpfTables T = lpf_tables(sim);

    // Wetting controls, only when some layer is wettable.
    int wettable = 0;
    for (int K = 1; K <= NUMLAY; ++K)
        if (lpf.LAYWET[K] != 0) ++wettable;
    // The wetting record is read just when some layer is wettable; reading it otherwise would
    // consume the input that comes next.
    if (wettable == 0) {
        io.write(out_unit, "(1X/1X,'WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER')");
    } else {
        io.write(out_unit, "(1X/1X,'WETTING CAPABILITY IS ACTIVE IN',I4,' LAYERS')", wettable);
        const fmt::ReadResult r = io.read_list(IN, lpf.WETFACTOR, lpf.WETINTERVAL, lpf.IHDWET);
        if (!r.ok())
            stop_on_read_error(io, out_unit, IN, "WETFACTOR, WETINTERVAL AND IHDWET OF THE LPF FILE", r,
                               "GWF1LPF1RPGD");
        // An interval below 1 is raised to 1, and the listing shows the corrected value.
        if (lpf.WETINTERVAL < 1) lpf.WETINTERVAL = 1;
        io.print(out_unit, " WETTING FACTOR=", lpf.WETFACTOR);
        io.print(out_unit, " WETTING ITERATION INTERVAL=", lpf.WETINTERVAL);
        io.print(out_unit, " IHDWET=", lpf.IHDWET);
    }

    // Parameter definitions, with the ISENS flags of the parameters listed in
    // the sensitivity input.
    const std::span<const std::int32_t> ISENS = sensitivity_flags(sim);
    lpf.hk_defined = lpf.hani_defined = lpf.vk_defined = lpf.vani_defined = false;
    lpf.ss_defined = lpf.sy_defined = lpf.vkcb_defined = false;
    if (lpf.LPFNPAR > 0) {
        io.write(out_unit, "(/' PARAMETERS DEFINED IN THE LPF PACKAGE')");
        // All definitions must be read before the arrays: a single HK parameter, for example,
        // makes every layer supply a print flag in place of its HK array.
        for (int n = 1; n <= lpf.LPFNPAR; ++n) {
            int NP = 0;
            FixedStr<4> parameter_type;
            UPARARRRP(sim, IN, out_unit, NP, 1, parameter_type, 1, 0, sim.par.NEXTINST);
            if (parameter_type == "HK") {
                lpf.hk_defined = true;
            } else if (parameter_type == "HANI") {
                // A layer with a positive CHANI has no plane in HANI, so the parameter would have
                // nowhere to put its values there. All layers are tested, not just those in the
                // clusters.
                for (int K = 1; K <= NUMLAY; ++K) {
                    if (lpf.CHANI[K] > 0.0f) {
                        io.write(out_unit,
                                 "(/' ERROR: WHEN A HANI PARAMETER IS USED, CHANI FOR ALL LAYERS'/' MUST BE LESS THAN "
                                 "OR EQUAL TO 0.0 -- STOP EXECUTION',' (GWF1LPF1RPGD)')");
                        USTOP(" ");
                    }
                }
                lpf.hani_defined = true;
            } else if (parameter_type == "VKCB") {
                lpf.vkcb_defined = true;
            } else if (parameter_type == "VK") {
                lpf.vk_defined = true;
                SGWF1LPF1CK(sim, out_unit, NP, "VK  ");
            } else if (parameter_type == "VANI") {
                lpf.vani_defined = true;
                SGWF1LPF1CK(sim, out_unit, NP, "VANI");
            } else if (parameter_type == "SS") {
                lpf.ss_defined = true;
            } else if (parameter_type == "SY") {
                lpf.sy_defined = true;
            } else {
                io.print(out_unit, " Invalid parameter type for LPF Package");
                USTOP(" ");
            }
            sim.par.PARSTATE[NP] = -1;
            // This needs the cluster range of NP, so it follows UPARARRRP.
            if (sim.SENFLG != 0 && (parameter_type == "HK" || parameter_type == "HANI"))
                check_sensitivity_averaging(sim, out_unit, NP, ISENS);
        }
    }

    // The arrays of each layer, or the print flag of an array that parameters
    // define.
    auto plane = [&](std::int32_t loc, int p) { return sim.X.ptr(loc) + g.at(1, 1, p); };
    // Consumes one item of the file, an array or a print flag, and returns true if A now holds
    // values. Callers that convert storage depend on the result: with false the array is still
    // unfilled, and converting it would work on meaningless numbers.
    auto array_or_flag = [&](bool by_parameters, int flag_slot, float* A, std::string_view label, int K) {
        if (!by_parameters) {
            U2DREL(io, A, label, NUMROW, NUMCOL, K, IN, out_unit);
            return true;
        }
        std::int32_t& flag = print_flag(sim, flag_slot, K);
        const fmt::ReadResult r = io.read_list(IN, flag);
        if (!r.ok())
            stop_on_read_error(
                io, out_unit, IN,
                "THE PRINT FLAG OF " + std::string(trim_blanks(label)) + " FOR LAYER " + std::to_string(K), r,
                "GWF1LPF1RPGD");
        io.write(out_unit, "(1X/1X,A,' FOR LAYER',I4,' WILL BE DEFINED BY PARAMETERS'/1X,'(PRINT FLAG=',I4,')')", label,
                 K, flag);
        return false;
    };
    // The order of the steps in this loop is the order of the data for each layer, and each
    // condition decides whether an item is expected at all.
    for (int K = 1; K <= NUMLAY; ++K) {
        array_or_flag(lpf.hk_defined, FLAG_HK, plane(lpf.HK, K), LABEL_HK, K);
        if (lpf.CHANI[K] <= 0.0f) {
            // Recovers the plane number from the negated flag: CHANI -2 gives plane 2.
            const int p = static_cast<int>(-lpf.CHANI[K]);
            array_or_flag(lpf.hani_defined, FLAG_HANI, plane(lpf.HANI, p), LABEL_HANI, K);
        }
        // VK and VANI share the array VKA, so a parameter of either type switches all layers to
        // print flags; LAYVKA picks the label for each layer.
        array_or_flag(lpf.vk_defined || lpf.vani_defined, FLAG_VKA, plane(lpf.VKA, K),
                      lpf.LAYVKA[K] == 0 ? LABEL_VK : LABEL_VANI, K);
        if (sim.SIMCLASS != 0) {
            float* ss = plane(lpf.STOPRIM, K);
            // Values read from the file become capacities at once; those from parameters are
            // converted in GWF1LPF1SP. The argument 1 marks specific storage, and the 0 used below
            // marks specific yield.
            if (array_or_flag(lpf.ss_defined, FLAG_SS, ss, LABEL_SS, K))
                SGWF1LPF1SC(ss, NUMCOL, NUMROW, K, sim.BOTELEV(), sim.NBOTELEV, sim.DELR(), sim.DELC(), 1, T);
        }
        if (lpf.LAYTYP[K] != 0 && sim.SIMCLASS != 0) {
            // LAYTYP serves as the plane number here, since STOSEC skips confined layers.
            float* sy = plane(lpf.STOSEC, lpf.LAYTYP[K]);
            if (array_or_flag(lpf.sy_defined, FLAG_SY, sy, LABEL_SY, K))
                SGWF1LPF1SC(sy, NUMCOL, NUMROW, K, sim.BOTELEV(), sim.NBOTELEV, sim.DELR(), sim.DELC(), 0, T);
        }
        // CBDFLAG is both the test for a confining bed and the plane of that bed in VKCB.
        if (sim.CBDFLAG[K] != 0)
            array_or_flag(lpf.vkcb_defined, FLAG_VKCB, plane(lpf.VKCB, sim.CBDFLAG[K]), LABEL_VKCB, K);
        // WETDRY has no parameter type, so a wettable layer reads it from the file in every case.
        if (lpf.LAYWET[K] != 0)
            U2DREL(io, plane(lpf.WETDRY, lpf.LAYWET[K]), LABEL_WETDRY, NUMROW, NUMCOL, K, IN, out_unit);
    }
}

// Rebuilds the arrays governed by parameters from the current parameter values, checks the signs
// and then hands the properties to SGWF1LPF1N. Arrays of a type without parameters are not
// substituted and keep what GWF1LPF1RPGD read.
void GWF1LPF1SP(Simulation& sim, const std::int32_t* SOILTYP) {
    Gwf1Lpf1& lpf = sim.lpf;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const int IULIST = sim.IULIST;
    const Grid g(NUMCOL, NUMROW, NUMLAY);
    const LpfTables T = lpf_tables(sim);

    // Which of the package's types some parameter has.
    bool hk = false, hani = false, vk = false, vani = false, ss = false, sy = false, vkcb = false;
    if (lpf.LPFNPAR > 0) {
        // The whole parameter table is searched by type name, so the result does not depend on
        // where the package's parameters sit in it. With LPFNPAR 0 the flags stay false and the
        // layer loop changes nothing.
        for (int ip = 1; ip <= MXPAR; ++ip) {
            const FixedStr<4>& t = sim.par.PARTYP[ip];
            hk = hk || t == "HK";
            hani = hani || t == "HANI";
            vkcb = vkcb || t == "VKCB";
            vk = vk || t == "VK";
            vani = vani || t == "VANI";
            ss = ss || t == "SS";
            sy = sy || t == "SY";
        }
    }

    auto plane = [&](std::int32_t loc, int p) { return sim.X.ptr(loc) + g.at(1, 1, p); };
    // Builds one layer array from the parameters of the type (storage turned
    // into capacities when ISPST is 0 or 1), and on the first pass checks
    // that they cover every active cell of the layer.
    auto substitute = [&](float* A, int K, std::string_view type, std::string_view label, int flag_slot,
                          int ISPST = -1) {
        UPARARRSUB1(sim, A, NUMCOL, NUMROW, K, type, IULIST, label, print_flag(sim, flag_slot, K), sim.MULTARR(),
                    sim.ZONEARR(), sim.NMULTARR, sim.NZONEARR);
        // Conversion must follow substitution, which supplies the raw storage values. The default
        // ISPST of -1 skips it for conductivities and anisotropies.
        if (ISPST >= 0)
            SGWF1LPF1SC(A, NUMCOL, NUMROW, K, sim.BOTELEV(), sim.NBOTELEV, sim.DELR(), sim.DELC(), ISPST, T);
        if (sim.drv.IPASS == 1)
            UPARARRCK(sim, sim.BUFF(), sim.IBOUND(), IULIST, sim.ZONEARR(), K, NUMCOL, NUMLAY, NUMROW, sim.NZONEARR,
                      type);
    };
    for (int K = 1; K <= NUMLAY; ++K) {
        if (hk) substitute(plane(lpf.HK, K), K, "HK  ", LABEL_HK, FLAG_HK);
        if (hani && lpf.CHANI[K] <= 0.0f)
            substitute(plane(lpf.HANI, static_cast<int>(-lpf.CHANI[K])), K, "HANI", LABEL_HANI, FLAG_HANI);
        // One parameter of either type is enough to substitute VKA in every layer, each with the
        // type its LAYVKA calls for. This matches the reading phase, where no layer then reads its
        // VKA array.
        if (vk || vani) {
            if (lpf.LAYVKA[K] == 0)
                substitute(plane(lpf.VKA, K), K, "VK  ", LABEL_VK, FLAG_VKA);
            else
                substitute(plane(lpf.VKA, K), K, "VANI", LABEL_VANI, FLAG_VKA);
        }
        // SIMCLASS is tested before the plane is addressed, because STOPRIM has no elements when
        // it is 0.
        if (sim.SIMCLASS != 0 && ss) substitute(plane(lpf.STOPRIM, K), K, "SS  ", LABEL_SS, FLAG_SS, 1);
        if (lpf.LAYTYP[K] != 0 && sim.SIMCLASS != 0 && sy)
            substitute(plane(lpf.STOSEC, lpf.LAYTYP[K]), K, "SY  ", LABEL_SY, FLAG_SY, 0);
        if (sim.CBDFLAG[K] != 0 && vkcb) substitute(plane(lpf.VKCB, sim.CBDFLAG[K]), K, "VKCB", LABEL_VKCB, FLAG_VKCB);
    }

    // The signs are tested in every pass, after the substitution, since new parameter values can
    // bring in a negative property, and before SGWF1LPF1N uses the arrays.
    check_property_signs(sim);
    // A confined cell of zero thickness dries here: with soil cells it takes
    // the dry-cell head as every cell that dries; without, head 0.
    SGWF1LPF1N(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.X.ptr(lpf.HK), sim.X.ptr(lpf.HANI),
               sim.X.ptr(lpf.VKA), sim.X.ptr(lpf.VKCB), sim.DELR(), sim.DELC(), NUMCOL, NUMROW, NUMLAY, IULIST,
               sim.X.ptr(lpf.WETDRY), sim.BOTELEV(), sim.NBOTELEV, T, SOILTYP, SOILTYP != nullptr ? lpf.HEADDRY : 0.0f);
}

}  // namespace vld
