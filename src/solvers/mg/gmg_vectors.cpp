/*
 * Allocates the grid, vector and operator records of the multigrid library and does the vector
 * arithmetic that its solvers and smoothers run on. The allocators return the bytes obtained, or
 * -1 when storage cannot be had, so callers can add the results up. Vectors and arrays keep
 * pointers to the grids and level lists they are built from, so those must be set up first and
 * outlive them. An operator is a data pointer with an apply and a release function, and solvers
 * and smoothers are called through that one form. The updating kernels return 1 when done and 0
 * when empty or mismatched sizes leave the target untouched.
 */
#include "solvers/mg/gmg_vectors.hpp"

#include <cmath>
#include <cstdlib>
#include <new>

namespace vld::mg {

namespace {

// Zero-filled heap storage of n elements, or null when it cannot be had.
template <class T>
std::unique_ptr<T[]> obtain(std::int64_t n) {
    if (n < 0) return nullptr;
    // An empty request still gets one element, so a null pointer means failure alone. The trailing
    // parentheses value-initialize the elements, which is what zeroes the doubles.
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(n == 0 ? 1 : n)]());
}

bool usable(const Vector& y, const Vector& x) { return y.cells() > 0 && y.cells() == x.cells(); }

}  // namespace

std::int64_t GMGGRIDSNEW(LevelList& list, int L) {
    if (L < 1) return -1;
    list.grids = obtain<GridSize>(L);
    if (!list.grids) return -1;
    list.L = L;
    return static_cast<std::int64_t>(sizeof(GridSize)) * L;
}

void GMGGRIDSFREE(LevelList& list) {
    list.grids.reset();
    list.L = 0;
}

// The vector refers to the caller's grid and does not copy it, so the grid must stay at the same
// address while the vector is in use. A grid of 1000 cells returns 8000.
std::int64_t GMGVECNEW(Vector& v, const GridSize& grid) {
    v.storage = obtain<double>(grid.cells);
    if (!v.storage) return -1;
    v.values = v.storage.get();
    v.grid = &grid;
    return 8 * static_cast<std::int64_t>(grid.cells);
}

void GMGVECFREE(Vector& v) {
    v.storage.reset();
    v.values = nullptr;
    v.grid = nullptr;
}

// There is a record for each level, but only levels first to last get values. After a failure part
// way, the levels already allocated stay in the array until GMGVECSFREE or the array's own storage
// is released.
std::int64_t GMGVECSNEW(VectorArray& a, int first, int last, const LevelList& levels) {
    a.v = obtain<Vector>(levels.L);
    if (!a.v) return -1;
    a.levels = &levels;
    a.first = first;
    a.last = last;
    std::int64_t bytes = static_cast<std::int64_t>(sizeof(Vector)) * levels.L;
    for (int l = first; l <= last; ++l) {
        const std::int64_t b = GMGVECNEW(a[l], levels[l]);
        if (b < 0) return -1;
        bytes += b;
    }
    return bytes;
}

void GMGVECSFREE(VectorArray& a) {
    if (a.v)
        for (int l = a.first; l <= a.last; ++l) GMGVECFREE(a[l]);
    a.v.reset();
    a.levels = nullptr;
}

void GMGOPINIT(Operator& op, void* data, ApplyFn apply, ReleaseFn release) {
    op.data = data;
    op.apply = apply;
    op.release = release;
}

// The record is reset after the release, so it keeps no pointer to data that is gone.
void GMGOPFREE(Operator& op) {
    if (op.release != nullptr) op.release(op.data);
    op = Operator{};
}

// An operator without an apply function acts as the identity, so an unset preconditioner or
// smoother just copies x. Otherwise the result is the operator's own: an iteration count from
// GMGPCGAPPLY, 0 from the smoothers.
int GMGOPAPPLY(Vector& y, const Vector& x, const Operator& op) {
    if (op.apply == nullptr) {
        GMGVECCOPY(y, x);
        return 0;
    }
    return op.apply(y, x, op.data);
}

std::int64_t GMGOPSNEW(OperatorArray& a, const LevelList& levels) {
    a.ops = obtain<Operator>(levels.L);
    if (!a.ops) return -1;
    a.levels = &levels;
    a.count = levels.L;
    return static_cast<std::int64_t>(sizeof(Operator)) * levels.L;
}

// The loop runs on the stored count, not on the level list, so the list may already be gone.
// Clearing the count and storage lets the destructor run after an explicit call.
void GMGOPSFREE(OperatorArray& a) {
    if (a.ops)
        for (int l = 0; l < a.count; ++l) GMGOPFREE(a[l]);
    a.ops.reset();
    a.levels = nullptr;
    a.count = 0;
}

OperatorArray::~OperatorArray() { GMGOPSFREE(*this); }

// --- kernels ----------------------------------------------------------------

double GMGVECDOT(const Vector& x, const Vector& y) {
    if (!usable(x, y)) return 0.0;
    const std::int32_t n = x.cells();
    const double* a = x.values;
    const double* b = y.values;
    // The remainder goes first so that the main loop takes whole groups of four: for n = 10, cells
    // 0 and 1 singly, then groups at 2 and 6. Changing the grouping changes the rounding of the
    // sum.
    const std::int32_t lead = n % 4;
    double sum = 0.0;
    for (std::int32_t i = 0; i < lead; ++i) sum += a[i] * b[i];
    for (std::int32_t i = lead; i < n; i += 4)
        sum += a[i] * b[i] + a[i + 1] * b[i + 1] + a[i + 2] * b[i + 2] + a[i + 3] * b[i + 3];
    return sum;
}

// Does x := x + alpha p and r := r - alpha q, and returns the squared norm of the new r, not its
// root. Merging the update of r with the sum saves a second pass over r.
double step_and_norm(Vector& x, const Vector& p, Vector& r, const Vector& q, double alpha) {
    const std::int32_t n = r.cells();
    // One loop count serves both updates, so all four sizes must agree. Otherwise the separate
    // kernels each apply their own size check.
    if (!usable(x, p) || !usable(r, q) || x.cells() != n) {
        GMGVECAXPY(x, p, alpha);
        GMGVECAXPY(r, q, -alpha);
        return GMGVECDOT(r, r);
    }
    double* xv = x.values;
    double* rv = r.values;
    const double* pv = p.values;
    const double* qv = q.values;
    const double minus = -alpha;
    for (std::int32_t i = 0; i < n; ++i) xv[i] = xv[i] + alpha * pv[i];
    // The norm groups the products as GMGVECDOT does: the n mod 4 leading
    // ones one by one, then four at a time.
    const std::int32_t lead = n % 4;
    double sum = 0.0;
    for (std::int32_t i = 0; i < lead; ++i) {
        rv[i] = rv[i] + minus * qv[i];
        sum += rv[i] * rv[i];
    }
    for (std::int32_t i = lead; i < n; i += 4) {
        const double r0 = rv[i] + minus * qv[i], r1 = rv[i + 1] + minus * qv[i + 1];
        const double r2 = rv[i + 2] + minus * qv[i + 2], r3 = rv[i + 3] + minus * qv[i + 3];
        rv[i] = r0;
        rv[i + 1] = r1;
        rv[i + 2] = r2;
        rv[i + 3] = r3;
        sum += r0 * r0 + r1 * r1 + r2 * r2 + r3 * r3;
    }
    return sum;
}

int GMGVECZERO(Vector& y) {
    if (y.cells() <= 0) return 0;
    double* v = y.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = 0.0;
    return 1;
}

int GMGVECAXPY(Vector& y, const Vector& x, double a) {
    if (!usable(y, x)) return 0;
    double* v = y.values;
    const double* u = x.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = v[i] + a * u[i];
    return 1;
}

// Scales y, not x: y := a y + x, the form of the conjugate-gradient direction update.
int GMGVECAYPX(Vector& y, const Vector& x, double a) {
    if (!usable(y, x)) return 0;
    double* v = y.values;
    const double* u = x.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = a * v[i] + u[i];
    return 1;
}

// Reversed subtraction, y := x - y: with y holding A x and x holding b, y becomes the residual in
// place.
int GMGVECRSUB(Vector& y, const Vector& x) {
    if (!usable(y, x)) return 0;
    double* v = y.values;
    const double* u = x.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = u[i] - v[i];
    return 1;
}

int GMGVECADD(Vector& y, const Vector& x) {
    if (!usable(y, x)) return 0;
    double* v = y.values;
    const double* u = x.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = v[i] + u[i];
    return 1;
}

int GMGVECCOPY(Vector& y, const Vector& x) {
    if (!usable(y, x)) return 0;
    if (y.values == x.values) return 1;
    double* v = y.values;
    const double* u = x.values;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) v[i] = u[i];
    return 1;
}

int GMGVECSCALE(Vector& y, double a) {
    if (y.cells() <= 0) return 0;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) y[i] = a * y[i];
    return 1;
}

int GMGVECSUB(Vector& y, const Vector& x) {
    if (!usable(y, x)) return 0;
    for (std::int32_t i = 0, n = y.cells(); i < n; ++i) y[i] = y[i] - x[i];
    return 1;
}

int GMGVECADD2(Vector& y, const Vector& x) { return GMGVECADD(y, x); }

int GMGVECMUL(Vector& z, const Vector& x, const Vector& y) {
    if (!usable(z, x) || x.cells() != y.cells()) return 0;
    for (std::int32_t i = 0, n = z.cells(); i < n; ++i) z[i] = x[i] * y[i];
    return 1;
}

// Indices are 1-based, so index 5 reads x[4], and there must be one for each cell of y. All are
// checked before the first write, so a bad one leaves y unchanged.
int GMGVECGATHER(Vector& y, const Vector& x, const std::int32_t* index) {
    if (y.cells() <= 0 || index == nullptr) return 0;
    const std::int32_t n = y.cells();
    for (std::int32_t i = 0; i < n; ++i)
        if (index[i] < 1 || index[i] > x.cells()) return 0;
    for (std::int32_t i = 0; i < n; ++i) y[i] = x[index[i] - 1];
    return 1;
}

// A nonzero seed restarts the C library's process-wide generator, so it also affects other users
// of std::rand.
int GMGVECFILL(Vector& v, double low, double high, unsigned seed) {
    if (v.cells() <= 0) return 0;
    const std::int32_t n = v.cells();
    if (seed == 0) {
        for (std::int32_t i = 0; i < n; ++i) v[i] = high - low;
        return 1;
    }
    // The random values are taken in 0..32767 whatever the platform's range,
    // so that every entry lies in [low, high].
    std::srand(seed);
    for (std::int32_t i = 0; i < n; ++i) v[i] = low + (high - low) * ((std::rand() % 32768) / 32767.0);
    return 1;
}

void GMGVECPRINT(std::FILE* stream, const Vector& v) {
    for (std::int32_t i = 0, n = v.cells(); i < n; ++i) std::fprintf(stream, "%5d %15.5e\n", i, v[i]);
}

void GMGVECPRINT3(std::FILE* stream, const Vector& v) {
    if (v.grid == nullptr) return;
    const GridSize& g = *v.grid;
    // Values are stored with columns running fastest, then rows, then layers, so a running counter
    // follows the three loops.
    std::int64_t n = 0;
    for (int k = 0; k < g.nl; ++k) {
        for (int i = 0; i < g.nr; ++i) {
            for (int j = 0; j < g.nc; ++j) std::fprintf(stream, "%8.2e ", v[n++]);
            std::fprintf(stream, "\n");
        }
        std::fprintf(stream, "\n");
    }
}

void GMGVECWRITE(std::FILE* stream, const Vector& v) {
    if (v.grid == nullptr) return;
    // The header is the first 16 bytes of the grid record, so the order of its leading members is
    // part of the file format.
    std::fwrite(v.grid, sizeof(std::int32_t), 4, stream);
    if (v.cells() > 0) std::fwrite(v.values, sizeof(double), static_cast<std::size_t>(v.cells()), stream);
    std::fflush(stream);
}

double GMGVECMAXDIFF(const Vector& x, const Vector& y) {
    if (!usable(x, y)) return 0.0;
    double big = 0.0;
    for (std::int32_t i = 0, n = x.cells(); i < n; ++i) {
        const double d = std::fabs(x[i] - y[i]);
        if (d > big) big = d;
    }
    return big;
}

// Returns the entry of largest magnitude with its sign: -5 for {-5, 3}. On a tie the earlier entry
// stays.
double GMGVECMAXABS(const Vector& x) {
    if (x.cells() <= 0) return 0.0;
    double big = x[0];
    for (std::int32_t i = 1, n = x.cells(); i < n; ++i)
        if (std::fabs(x[i]) > std::fabs(big)) big = x[i];
    return big;
}

// Writes the operator as a dense matrix, column by column: applying it to the j-th unit vector
// gives column j. With 2 output and 3 input cells, two integers are followed by six doubles.
void GMGOPDUMP(std::FILE* stream, const Operator& op, const GridSize& out_grid, const GridSize& in_grid) {
    Vector y, x;
    if (GMGVECNEW(y, out_grid) < 0 || GMGVECNEW(x, in_grid) < 0) return;
    std::fwrite(&out_grid.cells, sizeof(std::int32_t), 1, stream);
    std::fwrite(&in_grid.cells, sizeof(std::int32_t), 1, stream);
    for (std::int32_t j = 0; j < in_grid.cells; ++j) {
        GMGVECZERO(x);
        x[j] = 1.0;
        // An operator may return without writing y, as GMGSGSAPPLY does on a size mismatch;
        // clearing y keeps the previous column from being written again.
        GMGVECZERO(y);
        GMGOPAPPLY(y, x, op);
        std::fwrite(y.values, sizeof(double), static_cast<std::size_t>(out_grid.cells), stream);
    }
    std::fflush(stream);
}

}  // namespace vld::mg
