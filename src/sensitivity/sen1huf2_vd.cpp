// Hydrogeologic-unit sensitivities under rotated horizontal anisotropy: the
// perturbed tensor of the parameter being solved, the derivatives of the
// nine-point face flows of a cell (product rule, with the tensor and
// corner-weight derivatives taken as differences between the perturbed and
// the base tensor), and the terms of one sensitivity iteration.
//
// The sensitivity matrix is the five-point matrix of the flow solution, so
// each iteration moves to the right-hand side the derivative of the
// nine-point inflow less the five-point inflow of the sensitivities that the
// matrix already applies, with the nine-point part lagged on the
// sensitivities of the previous iteration, plus the derivatives of the
// vertical flows.
#include <cmath>
#include <string_view>

#include "context/simulation.hpp"
#include "sensitivity/sen1huf2.hpp"
#include "sensitivity/sen1huf2_faces.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace vld {

using namespace huf_faces;

namespace {

// The angle step of an "LVDA" parameter too close to 0 for a relative step.
constexpr float ANGLE_STEP = 15.0f;
// The absolute step of a parameter of value 0 of another type: the tensor is
// linear in "HK  " and "HANI" values, so any step gives their derivative.
constexpr float ZERO_VALUE_STEP = 0.1f;

// Converts 1-based column, row and layer to a zero-based offset with columns running fastest, then
// rows, then layers. With 10 columns and 5 rows, J=3, I=2, K=2 gives (1*5+1)*10+2 = 62. The layer
// term is widened first so that the whole product is formed in 64 bits.
std::int64_t cell_index(int NUMCOL, int NUMROW, int J, int I, int K) {
    return (std::int64_t{K - 1} * NUMROW + (I - 1)) * NUMCOL + (J - 1);
}

// The corner routine of each corner number.
void solve_corner(int corner, const std::int32_t* IBOUND, const float* TENSOR, int NUMCOL, int NUMROW, int NUMLAY,
                  int I, int J, int K, float BIG, CornerSolution& s, float T[3]) {
    // Only corner 1 also returns the three tensor components of the cell in T. For the other
    // corners T is left untouched, so a caller may read it only after corner 1. Any number outside
    // 1 to 3 is treated as corner 4.
    switch (corner) {
        case 1:
            SGWF1HUF2VDA1(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, s.hx, s.hy, T[0], T[1], T[2]);
            break;
        case 2: SGWF1HUF2VDA2(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, s.hx, s.hy); break;
        case 3: SGWF1HUF2VDA3(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, s.hx, s.hy); break;
        default: SGWF1HUF2VDA4(IBOUND, TENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, s.hx, s.hy); break;
    }
}

// Corner CORNER and, for a tensor-changing type, its derivative.
void corner_with_derivative(int corner, const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP,
                            float DELTA, int NUMCOL, int NUMROW, int NUMLAY, int I, int J, int K, float BIG,
                            std::string_view parameter_type, CornerSolution& A, CornerSolution& DA, float T[3],
                            float TP[3]) {
    // The derivative outputs are cleared before the type test, so a type that leaves the tensor
    // alone returns with valid zeros and VDTENSORP is never read for it.
    DA = CornerSolution{};
    TP[0] = TP[1] = TP[2] = 0.0f;
    if (!sensitivity_changes_tensor(parameter_type)) {
        solve_corner(corner, IBOUND, VDTENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, A, T);
        return;
    }
    CornerSolution P;
    // The perturbed corner first for corner 1, the base first for the others
    // (the results do not depend on the order).
    if (corner == 1) solve_corner(corner, IBOUND, VDTENSORP, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, P, TP);
    solve_corner(corner, IBOUND, VDTENSOR, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, A, T);
    if (corner != 1) solve_corner(corner, IBOUND, VDTENSORP, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, P, TP);
    // DELTA must be the nonzero absolute step with which VDTENSORP was built; a relative step here
    // would scale every weight derivative wrongly. A weight of 0.50 in the base and 0.52 in the
    // perturbed solution, with a step of 0.1, gives 0.2.
    const double d = DELTA;
    for (std::size_t m = 0; m < 4; ++m) {
        DA.hx[m] = (P.hx[m] - A.hx[m]) / d;
        DA.hy[m] = (P.hy[m] - A.hy[m]) / d;
    }
}

}  // namespace

// The comparison is exact and the names are blank-padded to four characters, so "HK" without its
// two trailing blanks would not match. This test decides everywhere below whether VDTENSORP and
// DELTA are used at all.
bool sensitivity_changes_tensor(std::string_view parameter_type) {
    return parameter_type == "LVDA" || parameter_type == "HK  " || parameter_type == "HANI";
}

// --- the perturbed tensor -----------------------------------------------------------

void SSEN1HUF2DA(Simulation& sim, float& DELTA) {
    // DELTA enters as a relative step and leaves as the absolute step that was applied, which the
    // difference quotients then divide by. Both VDTENSORP and VDTENSOR are rebuilt here, from the
    // same heads, so their difference reflects the parameter change alone.
    Gwf1Huf2& huf = sim.huf;
    const HufTables T = huf_tables(sim);
    const int IP = sim.drv.SENPIDX;
    float* HK = sim.X.ptr(huf.HK);
    float* HKCOL = sim.X.ptr(huf.HKCOL);
    float* VDANGLE = sim.X.ptr(huf.VDANGLE);
    // Runs the two-stage tensor build at whatever value PARVALUE holds at the moment of the call.
    // HK, HKCOL and VDANGLE are shared work arrays between the stages and between both rebuilds;
    // only the destination tensor differs.
    auto rebuild = [&](float* TENSOR) {
        SGWF1HUF2VDHHV(sim.io, sim.IBOUND(), HK, HKCOL, VDANGLE, sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
                       sim.X.ptr(huf.UNITGEOM), huf.NHGU, sim.BOTELEV(), sim.NBOTELEV, sim.ZONEARR(), sim.NZONEARR,
                       sim.MULTARR(), sim.NMULTARR, sim.HNEW(), sim.X.ptr(huf.GRNDSURF), sim.IULIST, T);
        SGWF1HUF2VDHT(sim.IBOUND(), HK, HKCOL, VDANGLE, TENSOR, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.DELR(),
                      sim.DELC());
    };
    const float B = sim.par.PARVALUE[IP];
    // A value of 2 with a relative step of 0.01 gives 0.02, so the perturbed tensor is built at
    // 2.02. A value of 0 gives a zero step, which the next two tests replace so that no later
    // division is by zero. A negative value gives a negative step, which the quotients handle
    // equally well.
    DELTA = DELTA * B;
    if (std::fabs(DELTA) < 1.0e-6f && sim.drv.SENPTYP == "LVDA") DELTA = ANGLE_STEP;
    if (DELTA == 0.0f) DELTA = ZERO_VALUE_STEP;
    sim.par.PARVALUE[IP] = B + DELTA;
    rebuild(sim.X.ptr(huf.VDTENSORP));
    // The base value is put back before the second rebuild. Doing the base last leaves the
    // parameter, the shared work arrays and VDTENSOR in the unperturbed state for the code that
    // follows.
    sim.par.PARVALUE[IP] = B;
    rebuild(sim.X.ptr(huf.VDTENSOR));
    // Keeps the step next to the tensor it produced, since VDTENSORP can only be turned into a
    // derivative with that same number.
    huf.vdtensorp_step = DELTA;
}

// --- nine-point derivative flows ------------------------------------------------------

void SSEN1HUF2VDA1(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL,
                   int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,
                   CornerSolution& A, CornerSolution& DA, float T[3], float TP[3]) {
    corner_with_derivative(1, IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG, parameter_type,
                           A, DA, T, TP);
}

// Corners 2 to 4 differ only in the corner number, so one body serves them. The tensor arguments
// are local and discarded because the cell tensor comes from corner 1.
#define VLD_CORNER_DERIVATIVE(NAME, CORNER)                                                                       \
    void NAME(const std::int32_t* IBOUND, const float* VDTENSOR, const float* VDTENSORP, float DELTA, int NUMCOL, \
              int NUMROW, int NUMLAY, int I, int J, int K, float BIG, std::string_view parameter_type,            \
              CornerSolution& A, CornerSolution& DA) {                                                            \
        float T[3], TP[3];                                                                                        \
        corner_with_derivative(CORNER, IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, BIG,  \
                               parameter_type, A, DA, T, TP);                                                     \
    }
VLD_CORNER_DERIVATIVE(SSEN1HUF2VDA2, 2)
VLD_CORNER_DERIVATIVE(SSEN1HUF2VDA3, 3)
VLD_CORNER_DERIVATIVE(SSEN1HUF2VDA4, 4)
#undef VLD_CORNER_DERIVATIVE

void SSEN1HUF2VDHGET(const std::int32_t* IBOUND, const double* HNEW, const double* HSENS, int J, int I, int K,
                     int NUMCOL, int NUMROW, int NUMLAY, BlockHeads& H, BlockHeads& S, BlockActivity& M) {
    // Heads and sensitivities are gathered into blocks with the same layout, so one point index
    // addresses both. Both calls use the same IBOUND, so the second one writes the same activity
    // into M. The callee takes the row count before the column count, the reverse of this
    // function.
    SGWF1HUF2VDHGET(IBOUND, HNEW, J, I, K, NUMROW, NUMCOL, NUMLAY, H, M);
    SGWF1HUF2VDHGET(IBOUND, HSENS, J, I, K, NUMROW, NUMCOL, NUMLAY, S, M);
}

// Differentiates the face flow, which is minus the sum over the face's two corners of Tx*gx +
// Ty*gy. If dT and DA are zero, what remains is the ordinary nine-point flow applied to the
// sensitivities instead of the heads.
double nine_point_face_derivative(const FacePairing& f, const CellCorners& A, const CellCorners& DA,
                                  const BlockHeads& h, const BlockHeads& s, const double T[3], const double dT[3]) {
    // Picks the tensor row that belongs to the face direction, with the off-diagonal component
    // T[1] shared by both. For T = {4, 1, 3}, a face between columns uses Tx=4 and Ty=1, and a
    // face between rows uses Tx=1 and Ty=3.
    const double Tx = f.between_columns ? T[0] : T[1], Ty = f.between_columns ? T[1] : T[2];
    const double dTx = f.between_columns ? dT[0] : dT[1], dTy = f.between_columns ? dT[1] : dT[2];
    double gx[2], gy[2], dgx[2], dgy[2];
    int q = 0;
    for (const CornerPairing* k : {&f.first, &f.second}) {
        const std::size_t c = static_cast<std::size_t>(k->corner - 1);
        const CornerSolution& a = A[c];
        const CornerSolution& da = DA[c];
        double sx = 0.0, sy = 0.0;
        for (std::size_t m = 0; m < 4; ++m) {
            const std::size_t p = static_cast<std::size_t>(k->points[m]);
            // Product rule on weight times head: the base weight acts on the sensitivity and the
            // weight derivative on the head. Weights 0.5 and 0.5, derivatives 0.1 and -0.1, heads
            // 10 and 8 and sensitivities 1 and 3 add up to 0.5 + 1.0 + 1.5 - 0.8 = 2.2.
            sx += a.hx[m] * s[p] + da.hx[m] * h[p];
            sy += a.hy[m] * s[p] + da.hy[m] * h[p];
        }
        // Entry 0 of each block is the cell itself, so a gradient is the half-face value less the
        // cell value, scaled by the corner's dx or dy. The gradient derivatives below subtract
        // s[0] for the same reason.
        gx[q] = k->dx * (half_face_head(a.hx, h, k->points) - h[0]);
        gy[q] = k->dy * (half_face_head(a.hy, h, k->points) - h[0]);
        dgx[q] = k->dx * (sx - s[0]);
        dgy[q] = k->dy * (sy - s[0]);
        ++q;
    }
    // The tensor-derivative parts of both corners, then the tensor parts.
    double F = 0.0;
    F = F - dTx * gx[0] - dTy * gy[0];
    F = F - dTx * gx[1] - dTy * gy[1];
    F = F - Tx * dgx[0] - Ty * dgy[0];
    F = F - Tx * dgx[1] - Ty * dgy[1];
    return F;
}

void SSEN1HUF2VDF9(int I, int J, int K, const float* VDTENSOR, const float* VDTENSORP, float DELTA, const double* HNEW,
                   const double* HSENS, const std::int32_t* IBOUND, int NUMLAY, int NUMROW, int NUMCOL, double& FL,
                   double& FR, double& FT, double& FB, std::string_view parameter_type) {
    // All four corners are solved once and shared by the four faces, each face combining two of
    // them. Only corner 1 fills TB.
    CellCorners A{}, DA{};
    float TB[3] = {0.0f, 0.0f, 0.0f}, TP[3] = {0.0f, 0.0f, 0.0f};
    SSEN1HUF2VDA1(IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, parameter_type,
                  A[0], DA[0], TB, TP);
    SSEN1HUF2VDA2(IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, parameter_type,
                  A[1], DA[1]);
    SSEN1HUF2VDA3(IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, parameter_type,
                  A[2], DA[2]);
    SSEN1HUF2VDA4(IBOUND, VDTENSOR, VDTENSORP, DELTA, NUMCOL, NUMROW, NUMLAY, I, J, K, CORNER_DIVISOR, parameter_type,
                  A[3], DA[3]);
    BlockHeads h{}, s{};
    BlockActivity m{};
    SSEN1HUF2VDHGET(IBOUND, HNEW, HSENS, J, I, K, NUMCOL, NUMROW, NUMLAY, h, s, m);
    const double T[3] = {TB[0], TB[1], TB[2]};
    double dT[3] = {0.0, 0.0, 0.0};
    // The tensor arrays hold three components as consecutive blocks of NCELL values, so component
    // c of this cell sits at c*NCELL + n. The division stays inside the type test because DELTA is
    // not an absolute step for other types.
    if (sensitivity_changes_tensor(parameter_type)) {
        const std::int64_t NCELL = std::int64_t{NUMCOL} * NUMROW * NUMLAY;
        const std::int64_t n = cell_index(NUMCOL, NUMROW, J, I, K);
        for (int c = 0; c < 3; ++c)
            dT[c] = (static_cast<double>(VDTENSORP[c * NCELL + n]) - VDTENSOR[c * NCELL + n]) / DELTA;
    }
    FL = SSEN1HUF2VDDFL(A, DA, h, s, T, dT);
    FR = SSEN1HUF2VDDFR(A, DA, h, s, T, dT);
    FT = SSEN1HUF2VDDFT(A, DA, h, s, T, dT);
    FB = SSEN1HUF2VDDFB(A, DA, h, s, T, dT);
}

// --- five-point and vertical derivatives ------------------------------------------------

void SSEN1HUF2VDDC(int I1, int J1, int K, int I2, int J2, int c, const float* VDTENSOR, const float* VDTENSORP,
                   float DELTA, float& DC, int NUMCOL, int NUMROW, int NUMLAY) {
    // Derivative of the five-point conductance 2*T1*T2/(T1+T2) by the quotient rule. The component
    // number c is 1-based here, unlike the loop over components in SSEN1HUF2VDF9.
    const std::int64_t NCELL = std::int64_t{NUMCOL} * NUMROW * NUMLAY;
    const std::int64_t n1 = (c - 1) * NCELL + cell_index(NUMCOL, NUMROW, J1, I1, K);
    const std::int64_t n2 = (c - 1) * NCELL + cell_index(NUMCOL, NUMROW, J2, I2, K);
    const double T1 = VDTENSOR[n1], T2 = VDTENSOR[n2];
    const double dT1 = (static_cast<double>(VDTENSORP[n1]) - T1) / DELTA;
    const double dT2 = (static_cast<double>(VDTENSORP[n2]) - T2) / DELTA;
    const double N = 2.0 * T1 * T2, D = T1 + T2;
    const double dN = 2.0 * (T1 * dT2 + dT1 * T2), dD = dT1 + dT2;
    // With T1=2, T2=6, dT1=1 and dT2=0, N=24, D=8, dN=12 and dD=1, giving (96-24)/64 = 1.125.
    // Where both tensors vanish the quotient is undefined and the derivative is taken as 0.
    DC = std::fabs(D) > 1.0e-24 ? static_cast<float>((D * dN - N * dD) / (D * D)) : 0.0f;
}

// Adds to DCVU and DCVD, the derivatives of the vertical conductances above and below the cell,
// without clearing them, so the caller must pass zeros. Types other than "VK  ", "VANI" and "HK  "
// leave both unchanged.
void SSEN1HUF2VDDCV(const UnitGrid& g, float& DCVU, float& DCVD, int I, int J, int K, int SENPIDX,
                    std::string_view parameter_type) {
    const ParameterTables& par = g.T.params.par;
    const bool vk = parameter_type == "VK  " || parameter_type == "VANI";
    const bool hk = parameter_type == "HK  ";
    if (!vk && !hk) return;
    for (int ic = par.PARSPAN[SENPIDX][1]; ic <= par.PARSPAN[SENPIDX][2]; ++ic) {
        const Cluster cl = cluster_of(par, ic);
        if (cl.u < 1 || cl.u > g.NHGU) continue;
        // A horizontal conductivity reaches the vertical conductance only in units whose UNITVANI
        // is nonzero, so clusters of other units contribute nothing for "HK  ".
        if (!vk && g.T.UNITVANI[cl.u] == 0.0f) continue;
        const float f = cluster_factor(g, J, I, cl);
        if (f == 0.0f) continue;
        // Interface KK lies between layers KK and KK+1, so K-1 is the one above the cell and K the
        // one below. In layer 1 of 3, KK=0 is skipped and KK=1 goes to DCVD; in the bottom layer
        // only the upper interface remains.
        for (int KK = K - 1; KK <= K; ++KK) {
            if (KK < 1 || KK >= g.NUMLAY) continue;
            int IBDBELOW = 0;
            const float DC = vertical_derivative(g, parameter_type, J, I, KK, cl.u, f, IBDBELOW);
            (KK < K ? DCVU : DCVD) += DC;
        }
    }
}

// Each of the four flows is positive into the cell, neighbour minus cell, and holds both the
// conductance-derivative term and the sensitivity term. DCV collects the conductance-derivative
// terms alone, horizontal and vertical, so that the caller can separate them.
void SSEN1HUF2VDF5(const UnitGrid& g, int I, int J, int K, const float* VDTENSOR, const float* VDTENSORP, float DELTA,
                   const double* HSENS, const float* CR, const float* CC, double& FL5, double& FR5, double& FT5,
                   double& FB5, std::string_view parameter_type, float& DCV, int SENPIDX) {
    const int NUMCOL = g.NUMCOL, NUMROW = g.NUMROW, NUMLAY = g.NUMLAY;
    const std::int64_t n = cell_index(NUMCOL, NUMROW, J, I, K);
    const double h0 = g.HNEW[n], s0 = HSENS[n];
    const bool tensor = sensitivity_changes_tensor(parameter_type);
    DCV = 0.0f;
    FL5 = FR5 = FT5 = FB5 = 0.0;
    // Back, front, left, right.
    auto face = [&](bool inside, std::int64_t m, float C, int I1, int J1, int I2, int J2, int c, double& out) {
        if (!inside) return;
        float dC = 0.0f;
        if (tensor) SSEN1HUF2VDDC(I1, J1, K, I2, J2, c, VDTENSOR, VDTENSORP, DELTA, dC, NUMCOL, NUMROW, NUMLAY);
        const double dh = g.HNEW[m] - h0;
        out = dh * dC + (HSENS[m] - s0) * C;
        DCV = DCV + static_cast<float>(dh * dC);
    };
    face(I > 1, n - NUMCOL, I > 1 ? CC[n - NUMCOL] : 0.0f, I - 1, J, I, J, 3, FT5);
    face(I < NUMROW, n + NUMCOL, CC[n], I, J, I + 1, J, 3, FB5);
    face(J > 1, n - 1, J > 1 ? CR[n - 1] : 0.0f, I, J - 1, I, J, 1, FL5);
    face(J < NUMCOL, n + 1, CR[n], I, J, I, J + 1, 1, FR5);
    if (NUMLAY > 1) {
        float DCVU = 0.0f, DCVD = 0.0f;
        SSEN1HUF2VDDCV(g, DCVU, DCVD, I, J, K, SENPIDX, parameter_type);
        const std::int64_t NRC = g.NRC;
        // Only the head difference times the conductance derivative is added; the vertical flow of
        // the sensitivities is left out because the matrix already carries it.
        if (K > 1) DCV = DCV + static_cast<float>(g.HNEW[n - NRC] - h0) * DCVU;
        if (K < NUMLAY) DCV = DCV + static_cast<float>(g.HNEW[n + NRC] - h0) * DCVD;
    }
}

// --- one sensitivity iteration ------------------------------------------------------------

void SEN1HUF2VDFM(Simulation& sim, float relative_step) {
    // Contributions are added to what RIGHTSIDE already holds, so the call must come once per
    // iteration, after the array has received its other starting terms or before they are added on
    // top, never twice on the same values.
    const std::string_view parameter_type = sim.drv.SENPTYP.view();
    // Only a flow-property parameter changes the tensors; for any other the
    // base tensor stands as the flow solution left it, no tensor derivative
    // is taken, and the step is not used.
    float DELTA = relative_step;
    // From here on DELTA is the absolute step for flow-property types. This must precede the loop,
    // which reads both tensors for every active cell.
    if (flow_property_type(parameter_type)) SSEN1HUF2DA(sim, DELTA);
    const HufTables T = huf_tables(sim);
    const UnitGrid g = unit_grid(sim, T);
    const Gwf1Huf2& huf = sim.huf;
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW, NUMLAY = sim.NUMLAY;
    const std::int64_t NCELL = std::int64_t{NUMCOL} * NUMROW * NUMLAY;
    const std::int32_t* IBOUND = sim.IBOUND();
    const float* VDTENSOR = sim.X.ptr(huf.VDTENSOR);
    const float* VDTENSORP = sim.X.ptr(huf.VDTENSORP);
    const double* HSENS = sim.HSENS();
    float* CR = sim.CR();
    float* CC = sim.CC();
    float* RIGHTSIDE = sim.RIGHTSIDE();
    const int IP = sim.drv.SENPIDX;
    std::int64_t n = 0;
    for (int K = 1; K <= NUMLAY; ++K)
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J, ++n) {
                const float* YY = VDTENSOR + 2 * NCELL;
                // YY is the third component block. CR and CC are handed over writable and read
                // back by SSEN1HUF2VDF5 at n, n-1 and n-NUMCOL, so the loop order matters: those
                // neighbours have been visited already. A false result skips the cell with
                // RIGHTSIDE unchanged, while n still advances in the loop header.
                if (!five_point_conductances(IBOUND, VDTENSOR, YY, CR, CC, n, I, J, NUMCOL, NUMROW)) continue;
                double FL = 0.0, FR = 0.0, FT = 0.0, FB = 0.0;
                SSEN1HUF2VDF9(I, J, K, VDTENSOR, VDTENSORP, DELTA, sim.HNEW(), HSENS, IBOUND, NUMLAY, NUMROW, NUMCOL,
                              FL, FR, FT, FB, parameter_type);
                // Nine-point flows are positive towards higher column and row numbers, so left and
                // back enter the cell while right and front leave it. The five-point flows below
                // are all inflows and are simply added.
                const double D9 = FL - FR + FT - FB;
                double FL5 = 0.0, FR5 = 0.0, FT5 = 0.0, FB5 = 0.0;
                float DCV = 0.0f;
                SSEN1HUF2VDF5(g, I, J, K, VDTENSOR, VDTENSORP, DELTA, HSENS, CR, CC, FL5, FR5, FT5, FB5, parameter_type,
                              DCV, IP);
                const double D5 = FL5 + FR5 + FT5 + FB5;
                // The horizontal conductance-derivative terms are in both D5 and DCV and cancel,
                // leaving the nine-point derivative, the five-point flow of the sensitivities and
                // the vertical terms. With D9=5, D5=3 of which 1 is such a term, and a vertical
                // term of 0.5, DCV is 1.5 and the change is -(5-3)-1.5 = -3.5, the same as
                // -(5-2+0.5).
                RIGHTSIDE[n] = static_cast<float>(RIGHTSIDE[n] - (D9 - D5) - static_cast<double>(DCV));
            }
}

}  // namespace vld
