// Block-centred flow package: input of item 1, the layer codes and the
// layer arrays, and the reservation of the package's arrays in RX.
#include "flow/gwf1bcf6.hpp"

#include <string>

#include "flow/flow_units.hpp"
#include "global/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

const char* const AVERAGING_LABEL[4] = {"HARMONIC    ", "ARITHMETIC  ", "LOGARITHMIC ", "*UNCONFINED*"};

bool head_dependent(int type) { return type == 1 || type == 3; }
bool convertible(int type) { return type == 2 || type == 3; }

}  // namespace

void GWF1BCF6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Bcf6& bcf = sim.bcf;
    const int IN = sim.TYPEUNIT[slot::BCF6];
    const int IOUT = sim.IULIST;
    const int NUMLAY = sim.NUMLAY;

    // The file is read from its first line again in every estimation pass.
    sim.TYPEREW[slot::BCF6] = 1;

    io.write(IOUT, "(1X/1X,'BCF6 -- BLOCK-CENTERED FLOW PACKAGE, VERSION 6',', 1/11/2000'/9X,'INPUT READ FROM UNIT',I3)",
             IN);

    fmt::ReadResult r;
    if (sim.FREEFLG == 0)
        r = io.read(IN, "(I10,F10.0,I10,F10.0,2I10)", bcf.BCFCBUNIT, bcf.HEADDRY, bcf.BCFWETFLG, bcf.WETFACTOR,
                    bcf.WETINTERVAL, bcf.IHDWET);
    else
        r = io.read_list(IN, bcf.BCFCBUNIT, bcf.HEADDRY, bcf.BCFWETFLG, bcf.WETFACTOR, bcf.WETINTERVAL, bcf.IHDWET);
    if (!r.ok()) stop_on_read_error(io, IOUT, IN, "ITEM 1 OF THE BCF6 FILE", r, "GWF1BCF6ALP");

    bcf.BCFSTEADY = sim.SIMCLASS == 0 ? 1 : 0;
    if (bcf.BCFSTEADY == 0) io.write(IOUT, "(1X,'TRANSIENT SIMULATION')");
    else io.write(IOUT, "(1X,'STEADY-STATE SIMULATION')");

    if (bcf.BCFCBUNIT < 0)
        io.write(IOUT, "(1X,'CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED',' WHEN ICBCFL IS NOT 0')");
    if (bcf.BCFCBUNIT > 0) {
        io.write(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", bcf.BCFCBUNIT);
        check_cbc_unit(io, bcf.BCFCBUNIT, IN, IOUT, "GWF1BCF6ALP");
    }
    io.write(IOUT, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", bcf.HEADDRY);

    if (bcf.BCFWETFLG == 0) {
        io.write(IOUT, "(1X,'WETTING CAPABILITY IS NOT ACTIVE')");
    } else {
        io.write(IOUT, "(1X,'WETTING CAPABILITY IS ACTIVE')");
        if (bcf.WETINTERVAL < 1) bcf.WETINTERVAL = 1;
        io.write(IOUT, "(1X,'WETTING FACTOR=',F10.5,'     WETTING ITERATION INTERVAL=',I4)", bcf.WETFACTOR,
                 bcf.WETINTERVAL);
        io.write(IOUT, "(1X,'FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD',' AT WETTED CELLS=',I4)", bcf.IHDWET);
    }

    // Layer codes: averaging times 10 plus type.
    std::span<int> codes(bcf.BCFTYP.data(), static_cast<std::size_t>(NUMLAY));
    r = sim.FREEFLG == 0 ? io.read(IN, "(40I2)", codes) : io.read_list(IN, codes);
    if (!r.ok()) stop_on_read_error(io, IOUT, IN, "THE LAYER-TYPE CODES OF THE BCF6 FILE", r, "GWF1BCF6ALP");

    io.write(IOUT, "(1X,5X,'LAYER  LAYER-TYPE CODE     INTERBLOCK T'/1X,5X,44('-'))");
    bcf.KB = 0;
    bcf.KT = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        int code = bcf.BCFTYP[K];
        if (code == 30 || code == 32) code -= 10;
        bcf.BCFAVG[K] = (code / 10) * 10;
        if (bcf.BCFAVG[K] < 0 || bcf.BCFAVG[K] > 30) {
            io.write(IOUT, "(1X,'INVALID INTERBLOCK T CODE:',I4)", bcf.BCFAVG[K]);
            USTOP(" ");
        }
        bcf.BCFTYP[K] = code - bcf.BCFAVG[K];
        io.write(IOUT, "(1X,I9,I13,I11,' -- ',A)", K, bcf.BCFTYP[K], bcf.BCFAVG[K],
                 AVERAGING_LABEL[bcf.BCFAVG[K] / 10]);
        const int type = bcf.BCFTYP[K];
        if (type < 0 || type > 3) {
            io.write(IOUT, "(1X,'INVALID LAYER TYPE:',I4)", type);
            USTOP(" ");
        }
        sim.LAYHDEP[K] = head_dependent(type) ? 1 : 0;
        if (type == 1 && K != 1) {
            io.write(IOUT, "(1X/1X,'LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')");
            USTOP(" ");
        }
        if (head_dependent(type)) ++bcf.KB;
        if (convertible(type)) ++bcf.KT;
    }

    // Space in RX.
    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    const bool wet = bcf.BCFWETFLG != 0;
    const std::int64_t first = sim.RX.next();
    bcf.loc.STOSEC = sim.RX.reserve(bcf.BCFSTEADY == 0 ? NRC * bcf.KT : 0);
    bcf.loc.BCFTRPY = sim.RX.reserve(NUMLAY);
    bcf.loc.WETDRY = sim.RX.reserve(wet ? NRC * bcf.KB : 0);
    if (bcf.BCFSTEADY == 0) {
        bcf.loc.BCFHY = sim.RX.reserve(NRC * bcf.KB);
        bcf.loc.BCFCVWD = sim.RX.reserve(wet ? NRC * (NUMLAY - 1) : 0);
        bcf.loc.STOPRIM = sim.RX.reserve(NIJK);
    } else if (wet) {
        // All steady: primary storage is never used and shares its start.
        bcf.loc.STOPRIM = bcf.loc.BCFHY = sim.RX.reserve(NRC * bcf.KB);
        bcf.loc.BCFCVWD = sim.RX.reserve(NIJK);
    } else {
        bcf.loc.BCFCVWD = bcf.loc.STOPRIM = bcf.loc.BCFHY = sim.RX.reserve(NIJK);
    }
    io.write(IOUT, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY BCF')", sim.RX.next() - first);
}

namespace {

// Values that no aquifer can have stop the run: a negative transmissivity,
// hydraulic conductivity, leakance or storage coefficient at a cell that
// takes part in the flow (active, constant head, or wettable), and a
// negative anisotropy.
class InputSigns {
public:
    InputSigns(Simulation& s, const std::int32_t* IBOUND, const float* WETDRY) : sim_(s), IBOUND_(IBOUND), WETDRY_(WETDRY) {}

    // Whether cell n of layer K (plane p of WETDRY, 0 if none) may carry flow.
    bool takes_part(std::int64_t n, std::int64_t n2d, int p) const {
        if (IBOUND_[n] != 0) return true;
        return p > 0 && sim_.bcf.BCFWETFLG != 0 && WETDRY_[(p - 1) * nrc() + n2d] != 0.0f;
    }
    std::int64_t nrc() const { return static_cast<std::int64_t>(sim_.NUMCOL) * sim_.NUMROW; }

    void check_plane(const float* a, std::string_view label, int K, int p, int K2 = 0, int p2 = 0) const {
        const std::int64_t NRC = nrc();
        for (int I = 1; I <= sim_.NUMROW; ++I) {
            for (int J = 1; J <= sim_.NUMCOL; ++J) {
                const std::int64_t n2d = static_cast<std::int64_t>(I - 1) * sim_.NUMCOL + (J - 1);
                const float v = a[n2d];
                if (!(v < 0.0f)) continue;
                if (!takes_part((K - 1) * NRC + n2d, n2d, p)) continue;
                if (K2 > 0 && !takes_part((K2 - 1) * NRC + n2d, n2d, p2)) continue;
                fail(label, K, I, J, v);
            }
        }
    }

    [[noreturn]] void fail(std::string_view label, int K, int I, int J, float v) const {
        const std::string_view name = trim_right(label.substr(label.find_first_not_of(' ')));
        const int IN = sim_.TYPEUNIT[slot::BCF6];
        if (I == 0)
            sim_.io.write(sim_.IULIST, "(1X,/,1X,'NEGATIVE ',A,' OF LAYER',I5,':',1P,G13.5,/,1X,"
                                       "'IN THE BCF6 FILE ON UNIT',I5,' -- STOP EXECUTION (GWF1BCF6RPP)')",
                          name, K, v, IN);
        else
            sim_.io.write(sim_.IULIST, "(1X,/,1X,'NEGATIVE ',A,' AT (LAYER,ROW,COL)',3I5,':',1P,G13.5,/,1X,"
                                       "'IN THE BCF6 FILE ON UNIT',I5,' -- STOP EXECUTION (GWF1BCF6RPP)')",
                          name, K, I, J, v, IN);
        USTOP(" ");
    }

private:
    Simulation& sim_;
    const std::int32_t* IBOUND_;
    const float* WETDRY_;
};

}  // namespace

void GWF1BCF6RPP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Bcf6& bcf = sim.bcf;
    const int IN = sim.TYPEUNIT[slot::BCF6];
    const int IOUT = sim.IULIST;
    const int NUMLAY = sim.NUMLAY, NUMROW = sim.NUMROW, NUMCOL = sim.NUMCOL;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;

    float* STOPRIM = sim.RX.ptr(bcf.loc.STOPRIM);
    float* BCFHY = sim.RX.ptr(bcf.loc.BCFHY);
    float* STOSEC = sim.RX.ptr(bcf.loc.STOSEC);
    float* BCFTRPY = sim.RX.ptr(bcf.loc.BCFTRPY);
    float* WETDRY = sim.RX.ptr(bcf.loc.WETDRY);
    float* BCFCVWD = sim.RX.ptr(bcf.loc.BCFCVWD);
    float* CC = sim.CC();
    float* CV = sim.CV();
    const bool wet = bcf.BCFWETFLG != 0;

    U1DREL(io, BCFTRPY, "COLUMN TO ROW ANISOTROPY", NUMLAY, IN, IOUT);

    int KB = 0, KT = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const int type = bcf.BCFTYP[K];
        if (head_dependent(type)) ++KB;
        if (convertible(type)) ++KT;
        if (bcf.BCFSTEADY == 0)
            U2DREL(io, STOPRIM + (K - 1) * NRC, "    PRIMARY STORAGE COEF", NUMROW, NUMCOL, K, IN, IOUT);
        if (!head_dependent(type))
            U2DREL(io, CC + (K - 1) * NRC, "    TRANSMIS. ALONG ROWS", NUMROW, NUMCOL, K, IN, IOUT);
        else
            U2DREL(io, BCFHY + (KB - 1) * NRC, "   HYD. COND. ALONG ROWS", NUMROW, NUMCOL, K, IN, IOUT);
        if (K < NUMLAY) U2DREL(io, CV + (K - 1) * NRC, "VERT HYD COND /THICKNESS", NUMROW, NUMCOL, K, IN, IOUT);
        if (convertible(type) && bcf.BCFSTEADY == 0)
            U2DREL(io, STOSEC + (KT - 1) * NRC, "  SECONDARY STORAGE COEF", NUMROW, NUMCOL, K, IN, IOUT);
        if (head_dependent(type) && wet)
            U2DREL(io, WETDRY + (KB - 1) * NRC, "        WETDRY PARAMETER", NUMROW, NUMCOL, K, IN, IOUT);
    }

    // Signs of the properties, before they are turned into conductances.
    const std::int32_t* IBOUND = sim.IBOUND();
    const InputSigns signs(sim, IBOUND, WETDRY);
    for (int K = 1; K <= NUMLAY; ++K) {
        if (BCFTRPY[K - 1] < 0.0f) signs.fail("COLUMN TO ROW ANISOTROPY", K, 0, 0, BCFTRPY[K - 1]);
    }
    KB = 0;
    KT = 0;
    int plane_above = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const int type = bcf.BCFTYP[K];
        const int p = head_dependent(type) ? ++KB : 0;
        if (convertible(type)) ++KT;
        if (bcf.BCFSTEADY == 0) signs.check_plane(STOPRIM + (K - 1) * NRC, "    PRIMARY STORAGE COEF", K, p);
        if (!head_dependent(type)) signs.check_plane(CC + (K - 1) * NRC, "    TRANSMIS. ALONG ROWS", K, p);
        else signs.check_plane(BCFHY + (p - 1) * NRC, "   HYD. COND. ALONG ROWS", K, p);
        if (convertible(type) && bcf.BCFSTEADY == 0)
            signs.check_plane(STOSEC + (KT - 1) * NRC, "  SECONDARY STORAGE COEF", K, p);
        if (K > 1) signs.check_plane(CV + (K - 2) * NRC, "VERT HYD COND /THICKNESS", K - 1, plane_above, K, p);
        plane_above = p;
    }

    SGWF1BCF6N(io, sim.HNEW(), sim.IBOUND(), STOPRIM, STOSEC, sim.CR(), CC, CV, BCFHY, BCFTRPY, sim.DELR(),
               sim.DELC(), bcf.BCFSTEADY, NUMCOL, NUMROW, NUMLAY, IOUT, WETDRY, bcf.BCFWETFLG, BCFCVWD,
               bcf.BCFTYP.data(), bcf.BCFAVG.data());
}

}  // namespace vld
static_assert(vld::BCF_MXLAY == vld::MXLAY, "per-layer tables of block-centred flow");
