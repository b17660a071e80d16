// Multigrid library: grid-size records, level lists, double-precision vectors
// with their kernels, and operators.
//
// The library works in an object style: everything that maps a vector to a
// vector (level matrices, smoothers, transfers, the cycle, the hierarchy, the
// conjugate-gradient solver) is an Operator, a record of data with an apply
// operation and a release operation. Creation operations return the number of
// bytes they obtained from the heap, or -1 when storage cannot be obtained;
// every storage they obtain is zero-filled. The library has no global state:
// its one instance lives in the solver package's settings (gmg_library.hpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace vld::mg {

// Columns nc, rows nr, layers nl and their product. Cells are numbered from
// 0, column fastest, then row, then layer.
struct GridSize {
    std::int32_t nc = 0, nr = 0, nl = 0, cells = 0;
};

// L grid-size records, level 0 the coarsest and L - 1 the finest.
struct LevelList {
    int L = 0;
    std::unique_ptr<GridSize[]> grids;
    GridSize& operator[](int l) { return grids[static_cast<std::size_t>(l)]; }
    const GridSize& operator[](int l) const { return grids[static_cast<std::size_t>(l)]; }
};

std::int64_t GMGGRIDSNEW(LevelList& list, int L);
void GMGGRIDSFREE(LevelList& list);

// One double per cell of its grid. A vector either owns its values or is
// pointed at another vector's values by its user.
struct Vector {
    double* values = nullptr;
    const GridSize* grid = nullptr;
    std::unique_ptr<double[]> storage;

    std::int32_t cells() const { return grid != nullptr ? grid->cells : 0; }
    double& operator[](std::int64_t i) { return values[i]; }
    const double& operator[](std::int64_t i) const { return values[i]; }
    // Makes this vector a view of other's values (no storage of its own).
    void view(const Vector& other) {
        storage.reset();
        values = other.values;
        grid = other.grid;
    }
};

std::int64_t GMGVECNEW(Vector& v, const GridSize& grid);
void GMGVECFREE(Vector& v);

// One vector per level of a level list; levels first..last own storage.
struct VectorArray {
    const LevelList* levels = nullptr;
    int first = 0, last = -1;
    std::unique_ptr<Vector[]> v;
    Vector& operator[](int l) { return v[static_cast<std::size_t>(l)]; }
};

std::int64_t GMGVECSNEW(VectorArray& a, int first, int last, const LevelList& levels);
void GMGVECSFREE(VectorArray& a);

// --- operators ------------------------------------------------------------
using ApplyFn = int (*)(Vector& y, const Vector& x, void* data);
using ReleaseFn = void (*)(void* data);

struct Operator {
    void* data = nullptr;
    ApplyFn apply = nullptr;
    ReleaseFn release = nullptr;
};

void GMGOPINIT(Operator& op, void* data, ApplyFn apply, ReleaseFn release);
// Releases the operator's data through its release operation (when it has
// one) and leaves the operator empty.
void GMGOPFREE(Operator& op);
// Applies the operator; an operator without apply operation copies x to y.
int GMGOPAPPLY(Vector& y, const Vector& x, const Operator& op);

// One operator per level. The array owns its operators: releasing it (or
// destroying it) releases every operator's data.
struct OperatorArray {
    const LevelList* levels = nullptr;
    int count = 0;
    std::unique_ptr<Operator[]> ops;
    Operator& operator[](int l) { return ops[static_cast<std::size_t>(l)]; }

    OperatorArray() = default;
    OperatorArray(const OperatorArray&) = delete;
    OperatorArray& operator=(const OperatorArray&) = delete;
    ~OperatorArray();
};

std::int64_t GMGOPSNEW(OperatorArray& a, const LevelList& levels);
void GMGOPSFREE(OperatorArray& a);

// --- kernels --------------------------------------------------------------
// The first vector is the one written. Each returns 1 when it did its work
// and 0, writing nothing, when the first vector has no cells or the cell
// counts differ.
double GMGVECDOT(const Vector& x, const Vector& y);  // 0 in the refused cases
int GMGVECZERO(Vector& y);
int GMGVECAXPY(Vector& y, const Vector& x, double a);  // y := y + a*x
int GMGVECAYPX(Vector& y, const Vector& x, double a);  // y := a*y + x
int GMGVECRSUB(Vector& y, const Vector& x);            // y := x - y
int GMGVECADD(Vector& y, const Vector& x);             // y := y + x
int GMGVECCOPY(Vector& y, const Vector& x);            // y := x
// The step of a conjugate-gradient iteration: x := x + alpha p and
// r := r - alpha q (as GMGVECAXPY with -alpha), returning r.r as GMGVECDOT
// sums it, with r swept once.
double step_and_norm(Vector& x, const Vector& p, Vector& r, const Vector& q, double alpha);

// Operations kept for inspecting the library's objects.
int GMGVECSCALE(Vector& y, double a);                        // y := a*y
int GMGVECSUB(Vector& y, const Vector& x);                   // y := y - x
int GMGVECADD2(Vector& y, const Vector& x);                  // y := y + x
int GMGVECMUL(Vector& z, const Vector& x, const Vector& y);  // z := x .* y
// y(i) := x(index(i)) with 1-based indices; refused (0) when an index lies
// outside x.
int GMGVECGATHER(Vector& y, const Vector& x, const std::int32_t* index);
// seed 0: every entry high - low; otherwise pseudo-random in [low, high].
int GMGVECFILL(Vector& v, double low, double high, unsigned seed);
void GMGVECPRINT(std::FILE* stream, const Vector& v);
void GMGVECPRINT3(std::FILE* stream, const Vector& v);
void GMGVECWRITE(std::FILE* stream, const Vector& v);
double GMGVECMAXDIFF(const Vector& x, const Vector& y);
double GMGVECMAXABS(const Vector& x);
// The operator as a dense matrix: output and input cell counts (int32), then
// for each input cell j the operator applied to the j-th unit vector.
void GMGOPDUMP(std::FILE* stream, const Operator& op, const GridSize& out_grid, const GridSize& in_grid);

}  // namespace vld::mg
