#include "solvers/mg/gmg_hierarchy.hpp"

#include <cfloat>
#include <cmath>
#include <new>

#include "solvers/mg/gmg_smoothers.hpp"

namespace vld::mg {

namespace {

// How one direction of a fine level maps onto the coarse level.
struct Pairing {
    std::int64_t fine = 0, coarse = 0;
    bool halved() const { return coarse != fine; }
    // First fine index of coarse index c and the number of fine indices it holds.
    std::int64_t first(std::int64_t c) const { return halved() ? 2 * c : c; }
    int count(std::int64_t c) const { return halved() && 2 * c + 1 <= fine - 1 ? 2 : 1; }
};

struct Transfer {
    Pairing col, row, lay;
    std::int64_t fine_nc, fine_plane, coarse_nc, coarse_plane;
};

Transfer transfer_of(const GridSize& fine, const GridSize& coarse) {
    Transfer t;
    t.col = {fine.nc, coarse.nc};
    t.row = {fine.nr, coarse.nr};
    t.lay = {fine.nl, coarse.nl};
    t.fine_nc = fine.nc;
    t.fine_plane = static_cast<std::int64_t>(fine.nc) * fine.nr;
    t.coarse_nc = coarse.nc;
    t.coarse_plane = static_cast<std::int64_t>(coarse.nc) * coarse.nr;
    return t;
}

// Prolongation, one direction at a time: every fine value is its coarse
// cell's value. With ADD the coarse value is added to the fine one instead
// (fine := fine + coarse), the correction step of the cycle in one sweep.
template <bool ADD>
void GMGPROL1(const Transfer& t, double* fine_row, const double* coarse_row) {
    auto put = [](double& f, double c) { f = ADD ? f + c : c; };
    if (!t.col.halved()) {
        for (std::int64_t j = 0; j < t.col.coarse; ++j) put(fine_row[j], coarse_row[j]);
        return;
    }
    // Pairs of fine columns, then the last coarse column with one or two.
    const std::int64_t last = t.col.coarse - 1;
    for (std::int64_t jc = 0; jc < last; ++jc) {
        put(fine_row[2 * jc], coarse_row[jc]);
        put(fine_row[2 * jc + 1], coarse_row[jc]);
    }
    put(fine_row[2 * last], coarse_row[last]);
    if (t.col.count(last) == 2) put(fine_row[2 * last + 1], coarse_row[last]);
}

template <bool ADD>
void GMGPROL2(const Transfer& t, double* fine_layer, const double* coarse_layer) {
    for (std::int64_t ic = 0; ic < t.row.coarse; ++ic)
        for (int a = 0; a < t.row.count(ic); ++a)
            GMGPROL1<ADD>(t, fine_layer + (t.row.first(ic) + a) * t.fine_nc, coarse_layer + ic * t.coarse_nc);
}

template <bool ADD>
void GMGPROL3(const Transfer& t, double* fine, const double* coarse) {
    for (std::int64_t kc = 0; kc < t.lay.coarse; ++kc)
        for (int a = 0; a < t.lay.count(kc); ++a)
            GMGPROL2<ADD>(t, fine + (t.lay.first(kc) + a) * t.fine_plane, coarse + kc * t.coarse_plane);
}

// Restriction: each coarse value is the sum of its fine values, the fine
// values of a column pair added together first, those of the last coarse
// column one after the other. The coarse values start from zero: the first
// fine row of a coarse row stores 0 + its sums (first set), the others add
// theirs, so the coarse vector is not cleared beforehand.
void GMGREST1(const Transfer& t, double* coarse_row, const double* fine_row, bool first) {
    auto put = [first](double& c, double v) { c = (first ? 0.0 : c) + v; };
    if (!t.col.halved()) {
        for (std::int64_t j = 0; j < t.col.coarse; ++j) put(coarse_row[j], fine_row[j]);
        return;
    }
    const std::int64_t last = t.col.coarse - 1;
    for (std::int64_t jc = 0; jc < last; ++jc) put(coarse_row[jc], fine_row[2 * jc] + fine_row[2 * jc + 1]);
    put(coarse_row[last], fine_row[2 * last]);
    if (t.col.count(last) == 2) coarse_row[last] += fine_row[2 * last + 1];
}

void GMGREST2(const Transfer& t, double* coarse_layer, const double* fine_layer, bool first) {
    for (std::int64_t ic = 0; ic < t.row.coarse; ++ic)
        for (int a = 0; a < t.row.count(ic); ++a)
            GMGREST1(t, coarse_layer + ic * t.coarse_nc, fine_layer + (t.row.first(ic) + a) * t.fine_nc,
                     first && a == 0);
}

void GMGREST3(const Transfer& t, double* coarse, const double* fine) {
    for (std::int64_t kc = 0; kc < t.lay.coarse; ++kc)
        for (int a = 0; a < t.lay.count(kc); ++a)
            GMGREST2(t, coarse + kc * t.coarse_plane, fine + (t.lay.first(kc) + a) * t.fine_plane, a == 0);
}

// --- coarse-matrix build ----------------------------------------------------

// The state of one coarse-matrix build.
template <class T>
struct Aggregation {
    Transfer t;
    const LevelMatrix* fine;
    LevelMatrix* coarse;
    const double* net;  // net diagonal of each fine cell
    T* ccc;             // coarse conductances being summed
    T* crc;
    T* cvc;
};

template <class T>
void add_to(T& entry, double w, T c) {
    // Each sum is stored at the conductances' precision before the next.
    entry = static_cast<T>(static_cast<double>(entry) + w * static_cast<double>(c));
}

// One fine row (fine layer kf, fine row i_f, the a-th of ni fine rows of
// coarse row ic, and the b-th of nk fine layers of coarse layer kc).
template <class T>
void GMGAGGCOL(Aggregation<T>& g, std::int64_t kc, std::int64_t kf, int b, int nk, std::int64_t ic, std::int64_t i_f,
               int a, int ni) {
    const Transfer& t = g.t;
    const LevelMatrix& F = *g.fine;
    const T* cr = F.cr<T>();
    const T* cc = F.cc<T>();
    const T* cv = F.cv<T>();
    const std::int32_t* act = F.active;
    double* Dc = g.coarse->D;
    const bool row_link = t.row.halved() ? (a == 1 && ic < t.row.coarse - 1) : (i_f < t.row.fine - 1);
    const bool lay_link = t.lay.halved() ? (b == 1 && kc < t.lay.coarse - 1) : (kf < t.lay.fine - 1);
    const std::int64_t frow = kf * t.fine_plane + i_f * t.fine_nc;
    const std::int64_t crow = kc * t.coarse_plane + ic * t.coarse_nc;
    for (std::int64_t jc = 0; jc < t.col.coarse; ++jc) {
        const int nj = t.col.count(jc);
        const double w = nk * ni * nj >= 2 ? 0.5 : 1.0;
        const std::int64_t c = crow + jc;
        const std::int64_t f1 = frow + t.col.first(jc);
        if (nj == 2)
            Dc[c] += (g.net[f1] + g.net[f1 + 1]) * 0.5;
        else
            Dc[c] += w * g.net[f1];
        for (int e = 0; e < nj; ++e) {
            const std::int64_t f = f1 + e;
            if (!(act[f] > 0)) continue;
            // Column direction: every link when the columns are kept, else the
            // link out of a pair into the next coarse column.
            if (!t.col.halved() || (e == 1 && jc < t.col.coarse - 1)) add_to(g.crc[c], w, cr[f]);
            // The second cell of a last-column pair carries its row and layer
            // links only when the first cell is active too.
            if (t.col.halved() && e == 1 && jc == t.col.coarse - 1 && !(act[f1] > 0)) continue;
            if (row_link) add_to(g.ccc[c], w, cc[f]);
            if (lay_link) add_to(g.cvc[c], w, cv[f]);
        }
    }
}

template <class T>
void GMGAGGROW(Aggregation<T>& g, std::int64_t kc, std::int64_t kf, int b, int nk) {
    for (std::int64_t ic = 0; ic < g.t.row.coarse; ++ic) {
        const int ni = g.t.row.count(ic);
        for (int a = 0; a < ni; ++a) GMGAGGCOL(g, kc, kf, b, nk, ic, g.t.row.first(ic) + a, a, ni);
    }
}

template <class T>
void GMGAGGLAY(Aggregation<T>& g) {
    for (std::int64_t kc = 0; kc < g.t.lay.coarse; ++kc) {
        const int nk = g.t.lay.count(kc);
        for (int b = 0; b < nk; ++b) GMGAGGROW(g, kc, g.t.lay.first(kc) + b, b, nk);
    }
}

template <class T>
int coarse_build(LevelMatrix& C, const LevelMatrix& F) {
    GMGMATZERO(C);
    const std::int64_t nf = F.grid.cells;
    std::unique_ptr<double[]> net(new (std::nothrow) double[static_cast<std::size_t>(nf < 1 ? 1 : nf)]);
    if (!net) return -1;

    // Net diagonal: the diagonal less the links to active neighbours.
    {
        const auto [nc, nr, nl, plane, cr, cc, cv, a, D] = stencil_of<T>(F);
        for (std::int64_t k = 0; k < nl; ++k)
            for (std::int64_t i = 0; i < nr; ++i)
                for (std::int64_t j = 0; j < nc; ++j) {
                    const std::int64_t n = (k * nr + i) * nc + j;
                    if (!(a[n] > 0)) {
                        net[static_cast<std::size_t>(n)] = 0.0;
                        continue;
                    }
                    double s = 0.0;
                    if (k > 0 && a[n - plane] > 0) s = s - static_cast<double>(cv[n - plane]);
                    if (i > 0 && a[n - nc] > 0) s = s - static_cast<double>(cc[n - nc]);
                    if (j > 0 && a[n - 1] > 0) s = s - static_cast<double>(cr[n - 1]);
                    s = s + D[n];
                    if (j < nc - 1 && a[n + 1] > 0) s = s - static_cast<double>(cr[n]);
                    if (i < nr - 1 && a[n + nc] > 0) s = s - static_cast<double>(cc[n]);
                    if (k < nl - 1 && a[n + plane] > 0) s = s - static_cast<double>(cv[n]);
                    net[static_cast<std::size_t>(n)] = s;
                }
    }

    Aggregation<T> g{transfer_of(F.grid, C.grid), &F, &C, net.get(), C.own<T>(0), C.own<T>(1), C.own<T>(2)};
    GMGAGGLAY(g);

    // Coarse diagonal: net diagonal plus the links to every existing
    // neighbour; a cell whose diagonal is not positive is inactive.
    const std::int64_t nc = C.grid.nc, nr = C.grid.nr, nl = C.grid.nl, plane = nc * nr;
    std::int32_t* flags = C.own_active.get();
    for (std::int64_t k = 0; k < nl; ++k)
        for (std::int64_t i = 0; i < nr; ++i)
            for (std::int64_t j = 0; j < nc; ++j) {
                const std::int64_t n = (k * nr + i) * nc + j;
                double d = C.D[n];
                if (k > 0) d = d + static_cast<double>(g.cvc[n - plane]);
                if (i > 0) d = d + static_cast<double>(g.ccc[n - nc]);
                if (j > 0) d = d + static_cast<double>(g.crc[n - 1]);
                if (j < nc - 1) d = d + static_cast<double>(g.crc[n]);
                if (i < nr - 1) d = d + static_cast<double>(g.ccc[n]);
                if (k < nl - 1) d = d + static_cast<double>(g.cvc[n]);
                if (d > DBL_MIN) {
                    C.D[n] = d;
                    flags[n] = 1;
                } else {
                    C.D[n] = 1.0;
                    flags[n] = 0;
                }
            }
    return 0;
}

}  // namespace

int GMGCOARSEOPS(LevelMatrix& coarse, const LevelMatrix& fine) { return coarse_build<float>(coarse, fine); }
int GMGCOARSEOPD(LevelMatrix& coarse, const LevelMatrix& fine) { return coarse_build<double>(coarse, fine); }

int GMGCOARSEOP(Operator& coarse, const Operator& fine) {
    LevelMatrix& C = matrix_of(coarse);
    const LevelMatrix& F = matrix_of(fine);
    if (C.precision != F.precision) return -1;
    return C.precision == 0 ? GMGCOARSEOPS(C, F) : GMGCOARSEOPD(C, F);
}

int GMGPROLAPPLY(Vector& fine, const Vector& coarse, void*) {
    if (fine.grid == nullptr || coarse.grid == nullptr) return 0;
    GMGPROL3<false>(transfer_of(*fine.grid, *coarse.grid), fine.values, coarse.values);
    return 0;
}

int GMGRESTAPPLY(Vector& coarse, const Vector& fine, void*) {
    if (fine.grid == nullptr || coarse.grid == nullptr || coarse.cells() <= 0) return 0;
    GMGREST3(transfer_of(*fine.grid, *coarse.grid), coarse.values, fine.values);
    return 0;
}

// --- levels -----------------------------------------------------------------

std::int64_t GMGLEVELS(Hierarchy& hier, int ISC, const GridSize& fine) {
    bool halve[3];  // columns, rows, layers
    switch (ISC) {
        case 0: halve[0] = halve[1] = halve[2] = true; break;
        case 1: halve[0] = halve[1] = true, halve[2] = false; break;
        case 2: halve[0] = false, halve[1] = halve[2] = true; break;
        case 3: halve[0] = halve[2] = true, halve[1] = false; break;
        case 4: halve[0] = halve[1] = halve[2] = false; break;
        default: return -1;
    }
    if (fine.nc < 1 || fine.nr < 1 || fine.nl < 1) return -1;
    auto halved = [&](std::int32_t s[3]) {
        for (int d = 0; d < 3; ++d)
            if (halve[d]) s[d] = s[d] / 2 + s[d] % 2;
    };
    auto two_are_one = [](const std::int32_t s[3]) { return (s[0] == 1) + (s[1] == 1) + (s[2] == 1) >= 2; };
    int L = 1;
    if (ISC != 4) {
        std::int32_t s[3] = {fine.nc, fine.nr, fine.nl};
        while (!two_are_one(s)) {
            halved(s);
            ++L;
        }
    }
    const std::int64_t bytes = GMGGRIDSNEW(hier.levels, L);
    if (bytes < 0) return -1;
    std::int32_t s[3] = {fine.nc, fine.nr, fine.nl};
    for (int l = L - 1; l >= 0; --l) {
        if (l < L - 1) halved(s);
        GridSize& g = hier.levels[l];
        g.nc = s[0];
        g.nr = s[1];
        g.nl = s[2];
        g.cells = s[0] * s[1] * s[2];
    }
    return bytes;
}

// --- hierarchy ----------------------------------------------------------------

std::int64_t GMGHIERNEW(Operator& hier, const Operator& fine_matrix, const GridSize& fine, int ISM, int ISC) {
    auto* H = new (std::nothrow) Hierarchy;
    if (H == nullptr) return -1;
    GMGOPINIT(hier, H, GMGHIERAPPLY, GMGHIERFREE);
    std::int64_t bytes = sizeof(Hierarchy);
    auto add = [&bytes](std::int64_t b) {
        if (b < 0) return false;
        bytes += b;
        return true;
    };
    if (!add(GMGLEVELS(*H, ISC, fine))) return -1;
    const int L = H->levels.L;
    if (!add(GMGOPSNEW(H->P, H->levels)) || !add(GMGOPSNEW(H->Q, H->levels)) || !add(GMGOPSNEW(H->A, H->levels)))
        return -1;
    const int precision = matrix_of(fine_matrix).precision;
    for (int l = 0; l < L - 1; ++l)
        if (!add(GMGMATNEW(H->A[l], H->levels[l], precision))) return -1;
    H->A[L - 1] = fine_matrix;  // a copy of the fine matrix operator; it releases nothing
    if (!add(GMGOPSNEW(H->S, H->levels))) return -1;
    if (ISC == 4) {
        if (ISM == 0) {
            if (!add(GMGILUNEW(H->S[0], H->levels[0]))) return -1;
        } else if (ISM == 1) {
            GMGSGSNEW(H->S[0]);
        } else {
            return -1;
        }
    } else {
        if (!add(GMGILUNEW(H->S[0], H->levels[0]))) return -1;
    }
    for (int l = 1; l < L; ++l) {
        if (ISM == 0) {
            if (!add(GMGILUNEW(H->S[l], H->levels[l]))) return -1;
        } else if (ISM == 1) {
            GMGSGSNEW(H->S[l]);
        }
    }
    if (!add(GMGCYCNEW(H->cycle, 0, H->levels))) return -1;
    H->ISM = ISM;
    H->ISC = ISC;
    return bytes;
}

int GMGHIERSETUP(Operator& hier, double relax) {
    Hierarchy& H = hierarchy_of(hier);
    const int L = H.levels.L;
    for (int l = 0; l < L; ++l) {
        GMGOPINIT(H.P[l], nullptr, GMGPROLAPPLY, nullptr);
        GMGOPINIT(H.Q[l], nullptr, GMGRESTAPPLY, nullptr);
    }
    for (int l = L - 1; l >= 1; --l)
        if (GMGCOARSEOP(H.A[l - 1], H.A[l]) != 0) return -1;
    if (H.ISC != 4 || H.ISM == 0) {
        if (GMGILUFACT(H.S[0], H.A[0], relax) != 0) return -1;
    } else if (H.ISM == 1) {
        GMGSGSSET(H.S[0], H.A[0], relax);
    }
    for (int l = 1; l < L; ++l) {
        if (H.ISM == 0) {
            if (GMGILUFACT(H.S[l], H.A[l], 0.0) != 0) return -1;
        } else if (H.ISM == 1) {
            GMGSGSSET(H.S[l], H.A[l], 0.0);
        }
    }
    GMGCYCSETOPS(H.cycle, H.A, H.S, H.P, H.Q);
    return 0;
}

void GMGHIERSETPAR(Operator& hier, int smoothing_steps, int cycles, int corrections) {
    GMGCYCSETPAR(hierarchy_of(hier).cycle, smoothing_steps, cycles, corrections);
}

int GMGHIERAPPLY(Vector& x, const Vector& b, void* hier) {
    return GMGOPAPPLY(x, b, static_cast<Hierarchy*>(hier)->cycle);
}

void GMGHIERFREE(void* hier) {
    auto* H = static_cast<Hierarchy*>(hier);
    GMGOPSFREE(H->P);
    GMGOPSFREE(H->Q);
    GMGOPSFREE(H->S);
    GMGOPSFREE(H->A);
    GMGOPFREE(H->cycle);
    GMGGRIDSFREE(H->levels);
    delete H;
}

namespace {

// R := B - A X: in one sweep when A is a level matrix, else as the product
// and the difference.
void residual_of(Vector& R, const Vector& X, const Vector& B, const Operator& A) {
    if (A.apply == GMGMATAPPLY) {
        const LevelMatrix& M = matrix_of(A);
        if (R.cells() == M.grid.cells && X.cells() == M.grid.cells && B.cells() == M.grid.cells && R.cells() > 0) {
            residual(M, X.values, B.values, R.values);
            return;
        }
    }
    GMGOPAPPLY(R, X, A);
    GMGVECRSUB(R, B);
}

// X := X + P Xc: in one sweep when P is the prolongation, else through C.
void correct(Vector& X, Vector& C, const Vector& Xc, const Operator& P) {
    if (P.apply == GMGPROLAPPLY && X.grid != nullptr && Xc.grid != nullptr && X.cells() > 0 && X.cells() == C.cells()) {
        GMGPROL3<true>(transfer_of(*X.grid, *Xc.grid), X.values, Xc.values);
        return;
    }
    GMGOPAPPLY(C, Xc, P);
    GMGVECADD(X, C);
}

// Whether applying the smoother writes every value of its output without
// reading it first, so that what the output held does not matter.
bool overwrites_output(const Operator& S) { return S.apply == GMGILUAPPLY || S.apply == GMGSGSAPPLY; }

}  // namespace

// --- cycle --------------------------------------------------------------------

std::int64_t GMGCYCNEW(Operator& cycle, int shared_correction, const LevelList& levels) {
    auto* Y = new (std::nothrow) Cycle;
    if (Y == nullptr) return -1;
    GMGOPINIT(cycle, Y, GMGCYCAPPLY, GMGCYCFREE);
    Y->levels = &levels;
    const int L = levels.L;
    std::int64_t bytes = 0;
    for (VectorArray* a : {&Y->X, &Y->B}) {
        const std::int64_t b = GMGVECSNEW(*a, 0, L - 2, levels);
        if (b < 0) return -1;
        bytes += b;
    }
    std::int64_t b = GMGVECSNEW(Y->R, 1, L - 1, levels);
    if (b < 0) return -1;
    bytes += b;
    if (shared_correction == 0) {
        b = GMGVECSNEW(Y->C, 1, L - 1, levels);
        if (b < 0) return -1;
        bytes += b;
    } else {
        // The corrections use the residuals' storage.
        b = GMGVECSNEW(Y->C, 1, 0, levels);
        if (b < 0) return -1;
        bytes += b;
        for (int l = 1; l < L; ++l) Y->C[l].view(Y->R[l]);
    }
    Y->shared_correction = shared_correction;
    return bytes;
}

void GMGCYCFREE(void* cycle) {
    auto* Y = static_cast<Cycle*>(cycle);
    GMGVECSFREE(Y->X);
    GMGVECSFREE(Y->B);
    GMGVECSFREE(Y->R);
    GMGVECSFREE(Y->C);
    delete Y;
}

void GMGCYCSETOPS(Operator& cycle, OperatorArray& A, OperatorArray& S, OperatorArray& P, OperatorArray& Q) {
    auto& Y = *static_cast<Cycle*>(cycle.data);
    Y.A = &A;
    Y.S = &S;
    Y.P = &P;
    Y.Q = &Q;
}

void GMGCYCSETPAR(Operator& cycle, int smoothing_steps, int cycles, int corrections) {
    auto& Y = *static_cast<Cycle*>(cycle.data);
    Y.smoothing_steps = smoothing_steps;
    Y.cycles = cycles;
    Y.corrections = corrections;
}

int GMGCYCAPPLY(Vector& x, const Vector& b, void* cycle) {
    Cycle& Y = *static_cast<Cycle*>(cycle);
    const int L = Y.levels->L;
    if (Y.A == nullptr) return 0;
    Y.X[L - 1].view(x);
    Y.B[L - 1].view(b);
    // A single level is solved by its smoother alone, which writes all of x.
    if (L > 1 || !overwrites_output((*Y.S)[0])) GMGVECZERO(x);
    const int n = L == 1 ? 1 : Y.cycles;
    for (int c = 0; c < n; ++c) GMGCYCLE(L - 1, Y);
    Y.X[L - 1].values = nullptr;
    Y.B[L - 1].values = nullptr;
    return n;
}

void GMGCYCLE(int level, Cycle& Y) {
    const int L = Y.levels->L;
    const int corrections = level == L - 1 ? 1 : Y.corrections;
    GMGSMOOTH(level, Y);
    if (level == 0) return;
    const int l = level;
    for (int c = 0; c < corrections; ++c) {
        residual_of(Y.R[l], Y.X[l], Y.B[l], (*Y.A)[l]);
        GMGOPAPPLY(Y.B[l - 1], Y.R[l], (*Y.Q)[l]);
        // The coarsest level's solve writes all of X(0).
        if (l - 1 > 0 || !overwrites_output((*Y.S)[0])) GMGVECZERO(Y.X[l - 1]);
        GMGCYCLE(l - 1, Y);
        correct(Y.X[l], Y.C[l], Y.X[l - 1], (*Y.P)[l]);
        GMGSMOOTH(l, Y);
    }
}

void GMGSMOOTH(int level, Cycle& Y) {
    const int L = Y.levels->L;
    const int l = level;
    if (l == 0) {
        GMGOPAPPLY(Y.X[0], Y.B[0], (*Y.S)[0]);
        return;
    }
    const int steps =
        Y.smoothing_steps != 0 ? Y.smoothing_steps : static_cast<int>(std::pow(2.0, static_cast<double>(L - l)) - 1.0);
    // The residual of a step is not used after it.
    for (int s = 0; s < steps; ++s) {
        if (smoothing_step(Y.C[l], Y.B[l], (*Y.A)[l], (*Y.S)[l], Y.X[l])) continue;
        residual_of(Y.R[l], Y.X[l], Y.B[l], (*Y.A)[l]);
        smooth_and_add(Y.C[l], Y.R[l], (*Y.S)[l], Y.X[l]);
    }
}

}  // namespace vld::mg
