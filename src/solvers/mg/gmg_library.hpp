// Multigrid library: the entry points and the fine-level assembly.
//
// One GmgLibrary instance serves one simulation; the solver package keeps it
// in its settings (never in a global), creates it with GMGALLOC and releases
// it with GMGFREE, so that batch mode starts every simulation afresh.
//
// The equation of an active cell n, as the flow and stress packages form it,
//   sum over neighbours m of C(n,m) (h(m) - h(n)) + HEADCOEF(n) h(n) = RIGHTSIDE(n),
// is written as the symmetric matrix A with diagonal
//   D(n) = sum C(n,m) - HEADCOEF(n)
// and off-diagonal entries -C(n,m), and the residual
//   r(n) = -RIGHTSIDE(n) + sum C(n,m) h(m) - D(n) h(n).
// The head change dh with A dh = r makes the equations hold at h + dh.
// Calling order: GMGALLOC once; per outer iteration GMGASSEMBLE, GMGSOLVE,
// GMGMAXDH, GMGUPDATE; GMGFREE last.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "solvers/mg/gmg_hierarchy.hpp"
#include "solvers/mg/gmg_matrix.hpp"
#include "solvers/mg/gmg_pcg.hpp"
#include "solvers/mg/gmg_vectors.hpp"

namespace vld {
class Units;
}

namespace vld::mg {

struct GmgLibrary {
    GridSize fine;
    Vector R;   // residual of the flow equations; the solver consumes it
    Vector DH;  // head change
    LevelMatrix* fine_matrix = nullptr;
    Operator fine_operator;  // applies fine_matrix; releases nothing
    Operator hierarchy;
    Operator pcg;
    double RELAX = 0.0;

    GmgLibrary() = default;
    GmgLibrary(const GmgLibrary&) = delete;
    GmgLibrary& operator=(const GmgLibrary&) = delete;
    ~GmgLibrary();
};

// Creates the instance in lib (error flag 0), or sets the error flag to -1
// when storage cannot be obtained or the hierarchy cannot be made for ISM
// and ISC. Megabytes: the storage taken, in units of 10^6 bytes, truncated.
void GMGALLOC(std::unique_ptr<GmgLibrary>& lib, int NUMCOL, int NUMROW, int NUMLAY, int precision, int ISM, int ISC,
              double RELAX, int& megabytes, int& error);
void GMGFREE(std::unique_ptr<GmgLibrary>& lib);

// Assembles the fine level from the shared arrays and sets up the
// hierarchy; R0 is the L2 norm of the residual. An active cell without any
// conductance gets IBOUND 0 and the head HEADINACT in the caller's arrays,
// unless SOILTYP (NUMCELL soil types, null for none) makes it a soil cell:
// that keeps its IBOUND and head, its equation is its head coefficient alone
// and, when that is 0 too, the cell takes no change in this solve and is
// added to EMPTY_SOIL (when given). The single-precision form serves the
// package; the double-precision form needs an instance created with
// precision 1.
void GMGASSEMBLE(GmgLibrary& lib, double& R0, const float* CR, const float* CC, const float* CV, const float* HEADCOEF,
                 double* heads, const float* RIGHTSIDE, float HEADINACT, std::int32_t* IBOUND, int& error,
                 const std::int32_t* SOILTYP = nullptr, std::vector<std::int64_t>* empty_soil = nullptr);
void GMGASSEMBLE(GmgLibrary& lib, double& R0, const double* CR, const double* CC, const double* CV,
                 const double* HEADCOEF, double* heads, const double* RIGHTSIDE, double HEADINACT, std::int32_t* IBOUND,
                 int& error, const std::int32_t* SOILTYP = nullptr, std::vector<std::int64_t>* empty_soil = nullptr);

// Solves A DH = R from DH = 0 by the multigrid-preconditioned conjugate
// gradient; history lines go to unit on io when IOUTGMG is 2 or 4.
void GMGSOLVE(GmgLibrary& lib, int& iterations, double& final_norm, double tolerance, int limit, int IOUTGMG, int unit,
              Units* io);
void GMGUPDATE(GmgLibrary& lib, double* heads, double damping);
// The head change of largest magnitude (signed) and its 1-based cell; the
// first cell in cell order wins a tie; 0 at (1,1,1) when every change is 0.
void GMGMAXDH(const GmgLibrary& lib, double& largest, int& col, int& row, int& lay);
// The L2 norm of R and the cell of its entry of largest square.
void GMGRESNORM(const GmgLibrary& lib, double& norm, int& col, int& row, int& lay);
// The first cell (1-based, cell order) whose head change is not a finite
// number; false when every change is finite.
bool head_change_not_finite(const GmgLibrary& lib, int& col, int& row, int& lay);

}  // namespace vld::mg
