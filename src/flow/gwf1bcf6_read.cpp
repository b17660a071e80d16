// Block-centred flow package: the read-and-prepare phase: the anisotropy
// and the layer arrays, their signs, then the preparation.
#include <string>

#include "flow/gwf1bcf6.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"

namespace vld {

namespace {

// Values that no aquifer can have stop the run: a negative transmissivity,
// hydraulic conductivity, leakance or storage coefficient at a cell that
// takes part in the flow (active, constant head, or wettable), and a
// negative anisotropy.
class InputSigns {
public:
    InputSigns(Simulation& s, const std::int32_t* IBOUND, const float* WETDRY)
        : sim_(s), IBOUND_(IBOUND), WETDRY_(WETDRY) {}

    // Whether cell n of layer K (plane p of WETDRY, 0 if none) may carry flow.
    bool takes_part(std::int64_t n, std::int64_t n2d, int p) const {
        if (IBOUND_[n] != 0) return true;
        // WETDRY has planes for head-dependent layers alone, so it is indexed by p and the
        // in-plane offset n2d, not by n. The test on p comes first: with p = 0 the index would
        // fall one plane before the array.
        return p > 0 && sim_.bcf.BCFWETFLG != 0 && WETDRY_[(p - 1) * nrc() + n2d] != 0.0f;
    }
    std::int64_t nrc() const { return static_cast<std::int64_t>(sim_.NUMCOL) * sim_.NUMROW; }

    // Scans one plane row by row and passes the first negative value at a cell that takes part to
    // fail, which ends the run. With K2 above 0 the value belongs to a pair of layers and counts
    // when the cell takes part in both K and K2.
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

    // I = 0 marks a value that belongs to a whole layer; the message then names the layer and
    // leaves out row and column.
    [[noreturn]] void fail(std::string_view label, int K, int I, int J, float v) const {
        const std::string name(trim_blanks(label));
        const std::string where = I == 0 ? " OF LAYER " + std::to_string(K)
                                         : " AT (LAYER,ROW,COL) (" + std::to_string(K) + "," + std::to_string(I) + "," +
                                               std::to_string(J) + ")";
        const std::string value(trim_blanks(fmt::sprint("(1P,G12.5)", v)));
        stop_with_message(sim_.io, sim_.IULIST,
                          "NEGATIVE " + name + where + ": " + value + " IN THE BCF6 FILE ON UNIT " +
                              std::to_string(sim_.TYPEUNIT[slot::BCF6]) + " -- STOP EXECUTION (GWF1BCF6RPP)");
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
    const int out_unit = sim.IULIST;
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

    U1DREL(io, BCFTRPY, "COLUMN TO ROW ANISOTROPY", NUMLAY, IN, out_unit);

    // KB numbers the head-dependent layers and KT the convertible ones, because BCFHY, WETDRY and
    // STOSEC are packed, with planes for those layers alone. If just layers 2 and 4 are
    // head-dependent, layer 4 has KB = 2 and its conductivity starts at BCFHY + NRC.
    int KB = 0, KT = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const int type = bcf.BCFTYP[K];
        if (bcf_head_dependent(type)) ++KB;
        if (bcf_convertible(type)) ++KT;
        // From here to the end of the loop the reads follow the order of the arrays in the file;
        // moving one, or changing its condition, would make later reads take the wrong data.
        if (bcf.BCFSTEADY == 0)
            U2DREL(io, STOPRIM + (K - 1) * NRC, "    PRIMARY STORAGE COEF", NUMROW, NUMCOL, K, IN, out_unit);
        if (!bcf_head_dependent(type))
            U2DREL(io, CC + (K - 1) * NRC, "    TRANSMIS. ALONG ROWS", NUMROW, NUMCOL, K, IN, out_unit);
        else
            U2DREL(io, BCFHY + (KB - 1) * NRC, "   HYD. COND. ALONG ROWS", NUMROW, NUMCOL, K, IN, out_unit);
        // Plane K of CV links layer K to the layer below it, so the last layer has none to read.
        if (K < NUMLAY) U2DREL(io, CV + (K - 1) * NRC, "VERT HYD COND /THICKNESS", NUMROW, NUMCOL, K, IN, out_unit);
        if (bcf_convertible(type) && bcf.BCFSTEADY == 0)
            U2DREL(io, STOSEC + (KT - 1) * NRC, "  SECONDARY STORAGE COEF", NUMROW, NUMCOL, K, IN, out_unit);
        if (bcf_head_dependent(type) && wet)
            U2DREL(io, WETDRY + (KB - 1) * NRC, "        WETDRY PARAMETER", NUMROW, NUMCOL, K, IN, out_unit);
    }

    // Signs of the properties, before they are turned into conductances.
    const std::int32_t* IBOUND = sim.IBOUND();
    const InputSigns signs(sim, IBOUND, WETDRY);
    // The anisotropy is one number per layer and is tested whatever IBOUND holds. BCFTRPY is a
    // plain pointer counted from 0, hence K - 1.
    for (int K = 1; K <= NUMLAY; ++K) {
        if (BCFTRPY[K - 1] < 0.0f) signs.fail("COLUMN TO ROW ANISOTROPY", K, 0, 0, BCFTRPY[K - 1]);
    }
    // The counters restart and must advance under the same conditions as in the reading loop, or a
    // layer would be tested with the planes of another.
    KB = 0;
    KT = 0;
    int plane_above = 0;
    for (int K = 1; K <= NUMLAY; ++K) {
        const int type = bcf.BCFTYP[K];
        const int p = bcf_head_dependent(type) ? ++KB : 0;
        if (bcf_convertible(type)) ++KT;
        if (bcf.BCFSTEADY == 0) signs.check_plane(STOPRIM + (K - 1) * NRC, "    PRIMARY STORAGE COEF", K, p);
        if (!bcf_head_dependent(type))
            signs.check_plane(CC + (K - 1) * NRC, "    TRANSMIS. ALONG ROWS", K, p);
        else
            signs.check_plane(BCFHY + (p - 1) * NRC, "   HYD. COND. ALONG ROWS", K, p);
        if (bcf_convertible(type) && bcf.BCFSTEADY == 0)
            signs.check_plane(STOSEC + (KT - 1) * NRC, "  SECONDARY STORAGE COEF", K, p);
        // The leakance between layers K-1 and K waits until layer K is reached, since the WETDRY
        // planes of both are needed. For K = 3 the plane at offset NRC is tested, the one read
        // with layer 2, and an error is reported under layer 2.
        if (K > 1) signs.check_plane(CV + (K - 2) * NRC, "VERT HYD COND /THICKNESS", K - 1, plane_above, K, p);
        plane_above = p;
    }

    SGWF1BCF6N(io, sim.HNEW(), sim.IBOUND(), STOPRIM, STOSEC, sim.CR(), CC, CV, BCFHY, BCFTRPY, sim.DELR(), sim.DELC(),
               bcf.BCFSTEADY, NUMCOL, NUMROW, NUMLAY, out_unit, WETDRY, bcf.BCFWETFLG, BCFCVWD, bcf.BCFTYP.data(),
               bcf.BCFAVG.data());
}

}  // namespace vld
