/*
 * Works out per-cell flow rates from heads, conductances and storage capacities, hands them to the
 * writers of the cell-by-cell unit and adds rows to the volumetric budget. The storage and
 * constant-head routines fill BUFF, sum inflow and outflow separately and finish with
 * add_budget_term; face_flows fills BUFF but adds no row. BUFF is working space that a term clears
 * before it computes, so one term's rates must be written or used before the next term is computed
 * into the same array.
 */
#include "flow/flow_budget.hpp"

#include "global/budget.hpp"
#include "global/utl6.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// Each label is padded to exactly 16 characters, with leading blanks here and a trailing blank in
// the face labels.
constexpr std::string_view STORAGE_LABEL = "         STORAGE";
constexpr std::string_view CONSTANT_HEAD_LABEL = "   CONSTANT HEAD";
constexpr std::string_view FACE_LABELS[3] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};

// OUT grows by the size of a negative rate, so both sums stay non-negative: rates 5 and -3 give IN
// 5 and OUT 3. A zero rate changes neither.
inline void accumulate(float q, double& IN, double& OUT) {
    if (q > 0.0f)
        IN += q;
    else if (q < 0.0f)
        OUT -= q;
}

// Positive from the first cell toward the second. Subtracting before rounding keeps small
// differences between large heads, which rounding each head first would lose.
inline float flow(double h1, double h2, float conductance) { return static_cast<float>(h1 - h2) * conductance; }

}  // namespace

// In a steady period BUFF is not read, because the storage loop has neither cleared nor filled it.
void write_storage_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, bool transient,
                          const std::int32_t* IBOUND, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                          int PERNUM, int CBCUNIT, int ICBCFL, const float* BUFF, int IULIST, float TPER, float TSIM,
                          double IN, double OUT) {
    if (transient) {
        // Only a positive unit can receive records, so a zero or negative CBCUNIT turns saving off
        // whatever ICBCFL holds.
        const int IBD = CBCUNIT > 0 ? ICBCFL : 0;
        if (IBD == 1)
            UBUDSV(io, STEPNUM, PERNUM, STORAGE_LABEL, CBCUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
        else if (IBD == 2)
            UBDSV1(io, STEPNUM, PERNUM, STORAGE_LABEL, CBCUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM,
                   IBOUND);
    }
    // Stands outside the transient test, so a steady period still gets its storage row, with the
    // zero sums the storage loop leaves.
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, STORAGE_LABEL, static_cast<float>(IN), static_cast<float>(OUT),
                    IULIST);
}

// Supplies the primary/secondary storage rule and leaves the loop over cells, the sums and the
// output to the template overload. The rule holds pointers and a reference to the caller's data,
// so it is valid only during this call.
void storage_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                    const std::int32_t* IBOUND, const float* HPREV, const float* STOPRIM, const float* BOTELEV,
                    const float* STOSEC, float DELT, int SSFLAG, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM,
                    int PERNUM, int CBCUNIT, int ICBCFL, float* BUFF, int IULIST, float TPER, float TSIM,
                    const FlowLayers& layers) {
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // Primary storage above the cell top, secondary storage (STOSEC, one
    // plane per convertible layer) below it.
    struct Rule {
        const float* STOPRIM;
        const float* STOSEC;
        const float* BOTELEV;
        const FlowLayers& layers;
        std::int64_t NRC;
        // A falling head gives a positive rate: S 10, TLED 0.5, h0 20 and h 18 give s = 5 and 100
        // - 90 = 10 leaving storage.
        float confined(float h0, float h, float S, float TLED) const {
            const float s = S * TLED;
            return s * h0 - s * h;
        }
        // Splits the head change at the cell top, each part with its own capacity. With tp 10, h0
        // 12, h 9, s1 0.1 and s2 5 the rate is 0.1 * 2 + 5 * 10 - 5 * 9 = 5.2. The formulate phase
        // builds its storage terms from the same split, so a change to one must be made in the
        // other or the budget no longer matches the solved equations.
        float convertible(std::int64_t n, std::int64_t n2d, int K, int q, float h0, float h, float TLED) const {
            const float tp = layers.top(BOTELEV, NRC, K)[n2d];
            const float s1 = STOPRIM[n] * TLED;
            // q counts convertible layers from 1, so STOSEC is not indexed by K: if layers 1 and 3
            // are convertible, layer 3 has q = 2 and reads the second plane.
            const float s2 = STOSEC[(q - 1) * NRC + n2d] * TLED;
            const float sold = h0 > tp ? s1 : s2;
            const float snew = h > tp ? s1 : s2;
            return sold * (h0 - tp) + snew * tp - snew * h;
        }
    };
    storage_budget(io, BUDNAM, BUDVAL, NBUDTERM, HNEW, IBOUND, HPREV, STOPRIM, DELT, SSFLAG, NUMCOL, NUMROW, NUMLAY,
                   STEPNUM, PERNUM, CBCUNIT, ICBCFL, BUFF, IULIST, TPER, TSIM, layers,
                   Rule{STOPRIM, STOSEC, BOTELEV, layers, NRC});
}

// Visits each constant-head cell, collects its six face flows in X and uses them twice: face by
// face for the sums, and added together as the cell's rate. A cell with face flows 5 and -3
// therefore adds 5 to IN and 3 to OUT, while its rate is 2.
void constant_head_budget(Units& io, BudgetNames& BUDNAM, BudgetValues& BUDVAL, int& NBUDTERM, const double* HNEW,
                          const std::int32_t* IBOUND, const float* CR, const float* CC, const float* CV,
                          const float* BOTELEV, float DELT, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                          int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float TPER, float TSIM, int CHTOCHFLG,
                          const FlowLayers& layers, const ConstantHeadListing& listing,
                          const HorizontalFaceFlows* nine_point) {
    // Output mode: 1 saves the whole array after the loop, 2 saves one record per constant-head
    // cell, a negative value prints the rates to the listing, and 0 leaves just the budget row.
    int IBD = 0;
    if (CBCUNIT > 0)
        IBD = ICBCFL;
    else if (ICBCFL != 0 && CBCUNIT < 0)
        IBD = -1;
    double IN = 0.0, OUT = 0.0;
    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    // The loop below sets constant-head cells only, so the other cells need this zero before the
    // whole array is saved.
    for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
    bool header_written = false;

    if (IBD == 2) {
        // The count goes to UBDSV2 before any cell record. It must use the same IBOUND test as the
        // main loop, which writes one record for each such cell even when its rate is zero.
        int NCH = 0;
        for (std::int64_t n = 0; n < NIJK; ++n)
            if (IBOUND[n] < 0) ++NCH;
        UBDSV2(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, CBCUNIT, NUMCOL, NUMROW, NUMLAY, NCH, IULIST, DELT, TPER, TSIM,
               IBOUND);
    }

    for (int K = 1; K <= NUMLAY; ++K) {
        const std::int64_t layer = (K - 1) * NRC;
        for (int I = 1; I <= NUMROW; ++I) {
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = layer + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                if (IBOUND[n] >= 0) continue;
                // A neighbour takes part when it is active, or a constant-head
                // cell under CHTOCH; only flows to active cells enter the sums.
                float X[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                // k is the face number from 1 to 6 and x the flow out of the cell. Under CHTOCHFLG
                // a flow between two constant-head cells reaches the cell's rate but returns
                // before accumulate.
                auto take = [&](int k, std::int64_t m, float x) {
                    if (IBOUND[m] < 0) {
                        if (CHTOCHFLG != 0) X[k - 1] = x;
                        return;
                    }
                    accumulate(x, IN, OUT);
                    X[k - 1] = x;
                };
                if (nine_point != nullptr) {
                    // The scheme's flows out of the cell across each face.
                    double left = 0.0, right = 0.0, back = 0.0, front = 0.0;
                    nine_point->flows(nine_point->context, J, I, K, left, right, back, front);
                    // Left and back flows are given as entering the cell, so they change sign to
                    // count outward like right and front. The grid-edge test must come first: at J
                    // = 1, n - 1 would be a cell of another row or lie before the array.
                    if (J > 1 && IBOUND[n - 1] != 0) take(1, n - 1, static_cast<float>(-left));
                    if (J < NUMCOL && IBOUND[n + 1] != 0) take(2, n + 1, static_cast<float>(right));
                    if (I > 1 && IBOUND[n - NUMCOL] != 0) take(3, n - NUMCOL, static_cast<float>(-back));
                    if (I < NUMROW && IBOUND[n + NUMCOL] != 0) take(4, n + NUMCOL, static_cast<float>(front));
                }
                // With a nine-point scheme the horizontal faces are already in X, so only the
                // vertical faces are asked for here; otherwise faces 1 to 4 would enter the sums
                // twice.
                constant_head_faces(HNEW, IBOUND, CR, CC, CV, BOTELEV, NUMCOL, NUMROW, NUMLAY, J, I, K, layers,
                                    nine_point == nullptr,
                                    [&](int k, std::int64_t m, float dh, float C) { take(k, m, dh * C); });
                const float RATE = listing.rate_origin + X[0] + X[1] + X[2] + X[3] + X[4] + X[5];
                BUFF[n] = RATE;
                if (IBD < 0) {
                    // The heading waits for the first constant-head cell, so a grid without any
                    // prints nothing.
                    if (!header_written) io.write(IULIST, listing.heading, CONSTANT_HEAD_LABEL, PERNUM, STEPNUM);
                    header_written = true;
                    io.write(IULIST, listing.line, K, I, J, RATE);
                } else if (IBD == 2) {
                    UBDSVA(io, CBCUNIT, NUMCOL, NUMROW, J, I, K, RATE, IBOUND, NUMLAY);
                }
            }
        }
    }
    if (IBD == 1) UBUDSV(io, STEPNUM, PERNUM, CONSTANT_HEAD_LABEL, CBCUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, CONSTANT_HEAD_LABEL, static_cast<float>(IN),
                    static_cast<float>(OUT), IULIST);
}

// Stores each flow at the cell on the lower-index side of the face, positive toward the next
// column, row or layer.
void face_flows(Units& io, const double* HNEW, const std::int32_t* IBOUND, const float* CR, const float* CC,
                const float* CV, const float* BOTELEV, int NUMCOL, int NUMROW, int NUMLAY, int STEPNUM, int PERNUM,
                int CBCUNIT, float* BUFF, int IULIST, int ICBCFL, float DELT, float TPER, float TSIM, int IDIR,
                int IBDRET, int CHTOCHFLG, const FlowLayers& layers, const HorizontalFaceFlows* nine_point) {
    const int IBD = CBCUNIT > 0 ? ICBCFL : 0;
    // Both early returns come before the clearing loop, so BUFF then keeps its earlier contents.
    if (IBD == 0 && IBDRET == 0) return;
    const int dir = IDIR == 1 ? 1 : IDIR == 2 ? 2 : 3;
    if ((dir == 1 && NUMCOL == 1) || (dir == 2 && NUMROW == 1) || (dir == 3 && NUMLAY == 1)) return;

    const std::int64_t NRC = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    const std::int64_t NIJK = NRC * NUMLAY;
    for (std::int64_t n = 0; n < NIJK; ++n) BUFF[n] = 0.0f;
    // Without CHTOCHFLG one active cell is enough, which leaves out pairs of constant-head cells.
    // With it neither cell may be inactive, and two constant-head cells do count.
    auto pair = [&](std::int64_t a, std::int64_t b) {
        if (CHTOCHFLG == 0) return IBOUND[a] > 0 || IBOUND[b] > 0;
        return IBOUND[a] != 0 && IBOUND[b] != 0;
    };

    if (dir != 3 && nine_point != nullptr) {
        // The scheme's flow across the right (front) face of each cell but
        // those of the last column (row).
        for (int K = 1; K <= NUMLAY; ++K)
            for (int I = 1; I <= NUMROW - (dir == 2 ? 1 : 0); ++I)
                for (int J = 1; J <= NUMCOL - (dir == 1 ? 1 : 0); ++J) {
                    const std::int64_t n = (K - 1) * NRC + static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
                    if (!pair(n, dir == 1 ? n + 1 : n + NUMCOL)) continue;
                    double left = 0.0, right = 0.0, back = 0.0, front = 0.0;
                    nine_point->flows(nine_point->context, J, I, K, left, right, back, front);
                    BUFF[n] = static_cast<float>(dir == 1 ? right : front);
                }
    } else if (dir == 1) {
        // The last column has no right face and keeps 0: with NUMCOL 4 the first row computes n =
        // 0 to 2 and skips 3, whose n + 1 belongs to the next row.
        for (std::int64_t row = 0; row < NRC * NUMLAY; row += NUMCOL)
            for (std::int64_t n = row; n < row + NUMCOL - 1; ++n)
                if (pair(n, n + 1)) BUFF[n] = flow(HNEW[n], HNEW[n + 1], CR[n]);
    } else if (dir == 2) {
        for (int K = 1; K <= NUMLAY; ++K) {
            const std::int64_t layer = (K - 1) * NRC;
            for (std::int64_t n = layer; n < layer + NRC - NUMCOL; ++n)
                if (pair(n, n + NUMCOL)) BUFF[n] = flow(HNEW[n], HNEW[n + NUMCOL], CC[n]);
        }
    } else {
        for (int K = 1; K < NUMLAY; ++K) {
            const std::int64_t layer = (K - 1) * NRC;
            const bool convertible_below = layers.convertible(K + 1);
            const float* top_below = layers.top(BOTELEV, NRC, K + 1);
            for (std::int64_t n2d = 0; n2d < NRC; ++n2d) {
                const std::int64_t n = layer + n2d;
                if (!pair(n, n + NRC)) continue;
                // The head below is held at the cell top once it drops under it: heads 50 and 30,
                // top 40 and CV 2 give (50 - 40) * 2 = 20, not 40. Constant-head faces use the
                // same helper, so both outputs agree.
                const double hb = lower_head(HNEW, n + NRC, convertible_below, top_below + n2d, layers);
                BUFF[n] = flow(HNEW[n], hb, CV[n]);
            }
        }
    }
    const std::string_view label = FACE_LABELS[dir - 1];
    if (IBD == 1)
        UBUDSV(io, STEPNUM, PERNUM, label, CBCUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
    else if (IBD == 2)
        UBDSV1(io, STEPNUM, PERNUM, label, CBCUNIT, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT, TPER, TSIM, IBOUND);
}

}  // namespace vld
