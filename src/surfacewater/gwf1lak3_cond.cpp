// Lake package: the conductance of every lake-aquifer interface from its
// lakebed leakance and the aquifer between the lakebed and the aquifer
// cell's node, as block-centred, layer-property or hydrogeologic-unit flow
// describe the aquifer, and the interface conductance table.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "platform/stop.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1lak3_tables.hpp"

namespace vld {

namespace {

using lake::Grid;
using lake::Interface;
using lake::Tables;

std::string number(float v) { return fmt::message_number(v); }

// A term of an interface conductance as a message gives it: its formula
// with the values that entered it, and what made it so large.
struct TermText {
    std::string formula, cause;
};

// Stops the run when a term of the conductance of interface n is not a
// finite number: the message names the interface, its cell, the term and
// the text EXPLAIN gives (formed only then), so that the input that made the
// term so large is seen.
template <class Explain>
void require_finite(Simulation& sim, std::string_view routine, int n, const Interface& f, std::string_view term,
                    float value, Explain&& explain) {
    if (std::isfinite(value)) return;
    const TermText text = explain();
    sim.io.write(sim.IULIST, "(1X,/1X,A,/1X,'-- STOP EXECUTION (',A,')')",
                 "LAKE-AQUIFER INTERFACE " + std::to_string(n) + " OF LAKE " + std::to_string(f.L) + " (LAYER " +
                     std::to_string(f.K) + ", ROW " + std::to_string(f.I) + ", COLUMN " + std::to_string(f.J) +
                     ", TYPE " + std::to_string(f.type) + "): ITS " + std::string(term) + " CONDUCTANCE " +
                     text.formula + " IS " + number(value) + ", NOT A FINITE NUMBER" +
                     (text.cause.empty() ? std::string() : ": " + text.cause),
                 routine);
    USTOP(" ");
}

// Two conductances in series.
float series(float a, float b) { return 1.0f / (1.0f / a + 1.0f / b); }

// A combination of aquifer and lakebed conductance, 0 unless both are positive.
float combined(float ca, float cb) { return ca > 0.0f && cb > 0.0f ? series(ca, cb) : 0.0f; }

void write_heading(Units& io, int out_unit) {
    io.write(out_unit, "(//9X,'C',15X,'INTERFACE CONDUCTANCES BETWEEN LAKE AND ','AQUIFER CELLS')");
    io.write(out_unit,
             "(3X,'L',5X,'O',10X,'(IF TYPE = 6, CONDUCTANCE (L^2/T) IS ','BETWEEN AQUIFER CELL AND OVERLYING LAKE "
             "CELL.)')");
    io.write(out_unit,
             "(3X,'A',5X,'L',2X,'L',2X,'T',4X,'(IF TYPE = 1 TO 4, CONDUCTANCES ARE PER UNIT SATURATED ',"
             "'THICKNESS (L/T).)')");
    io.write(out_unit, "(3X,'Y',2X,'R',2X,'U',2X,'A',2X,'Y')");
    io.write(out_unit, "(3X,'E',2X,'O',2X,'M',2X,'K',2X,'P',24X,'LAKEBED',6X,'C O N D U C T A N C E S')");
    io.write(out_unit,
             "(3X,'R',2X,'W',2X,'N',2X,'E',2X,'E',5X,'DELTA Y',3X,'DELTA X',2X,'LEAKANCE',3X,'LAKEBED',3X,"
             "'AQUIFER',2X,'COMBINED')");
    io.write(out_unit, "(1X,79('_'))");
}

// How a table row shows the aquifer conductance.
enum class Row {
    full,          // every column
    no_aquifer,    // 10 blanks in place of the aquifer conductance
    lakebed_only,  // the conductance in the lakebed column, blanks, the conductance again
};

void write_row(Units& io, int out_unit, const Grid& g, const Interface& f, float leak, float cb, float ca, float cond,
               Row row) {
    const float dy = g.DELC[f.I - 1], dx = g.DELR[f.J - 1];
    switch (row) {
        case Row::full:
            io.write(out_unit, "(1X,5I3,2X,1P,6E10.2)", f.K, f.I, f.J, f.L, f.type, dy, dx, leak, cb, ca, cond);
            break;
        case Row::no_aquifer:
            io.write(out_unit, "(1X,5I3,2X,1P,4E10.2,10X,E10.2)", f.K, f.I, f.J, f.L, f.type, dy, dx, leak, cb, cond);
            break;
        case Row::lakebed_only:
            io.write(out_unit, "(1X,5I3,2X,1P,4E10.2,10X,E10.2)", f.K, f.I, f.J, f.L, f.type, dy, dx, leak, cond, cond);
            break;
    }
}

// The vertical interfaces that keep conductance 0 whatever the aquifer: the
// lake fills its column to the bottom of the grid, or the lakebed does not
// leak.
bool closed_vertical(const Tables& t, const Grid& g, const Interface& f, float leak) {
    return (f.K == g.NUMLAY && t.LKARR(g.cell(f.J, f.I, f.K) + 1) >= 1) || leak <= 0.0f;
}

// The lakebed conductance of a horizontal interface: leakance times the
// width of the shared face.
float horizontal_lakebed(const Grid& g, const Interface& f, float leak) {
    return lake::interface_class(f.type) == 1 ? leak * g.DELC[f.I - 1] : leak * g.DELR[f.J - 1];
}

// The aquifer conductance per unit thickness between a face and the node of
// a cell of conductivity kr along rows (kc along columns).
float horizontal_aquifer(const Grid& g, const Interface& f, float kr, float kc) {
    const float dx = g.DELR[f.J - 1], dy = g.DELC[f.I - 1];
    return lake::interface_class(f.type) == 1 ? 2.0f * kr * dy / dx : 2.0f * kc * dx / dy;
}

// The lakebed and aquifer terms of a horizontal interface, which stop the
// run when they are not finite numbers.
float checked_horizontal_lakebed(Simulation& sim, std::string_view routine, const Grid& g, int n, const Interface& f,
                                 float leak) {
    const float cb = horizontal_lakebed(g, f, leak);
    require_finite(sim, routine, n, f, "LAKEBED", cb, [&] {
        const bool rows = lake::interface_class(f.type) == 1;
        return TermText{std::string(rows ? "LEAKANCE x DELC = " : "LEAKANCE x DELR = ") + number(leak) + " x " +
                            number(rows ? g.DELC[f.I - 1] : g.DELR[f.J - 1]),
                        "THE LAKEBED LEAKANCE IS TOO LARGE"};
    });
    return cb;
}
float checked_horizontal_aquifer(Simulation& sim, std::string_view routine, const Grid& g, int n, const Interface& f,
                                 float kr, float kc) {
    const float ca = horizontal_aquifer(g, f, kr, kc);
    require_finite(sim, routine, n, f, "AQUIFER", ca, [&] {
        const float dx = g.DELR[f.J - 1], dy = g.DELC[f.I - 1];
        return TermText{
            lake::interface_class(f.type) == 1
                ? "2 x K ALONG ROWS x DELC / DELR = 2 x " + number(kr) + " x " + number(dy) + " / " + number(dx)
                : "2 x K ALONG COLUMNS x DELR / DELC = 2 x " + number(kc) + " x " + number(dx) + " / " + number(dy),
            ""};
    });
    return ca;
}

// The lakebed term of a vertical interface, LEAK x A, which stops the run
// when it is not a finite number.
float checked_vertical_lakebed(Simulation& sim, std::string_view routine, int n, const Interface& f, float leak,
                               float A) {
    const float cb = leak * A;
    require_finite(sim, routine, n, f, "LAKEBED", cb, [&] {
        return TermText{"LEAKANCE x DELR x DELC = " + number(leak) + " x " + number(A),
                        "THE LAKEBED LEAKANCE IS TOO LARGE"};
    });
    return cb;
}

}  // namespace

void GWF1LAK3BCF6RPS(Simulation& sim) {
    const Gwf1Lak3& k = sim.lak;
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const Tables t(sim);
    const Grid g(sim);
    const Gwf1Bcf6& bcf = sim.bcf;
    const float* BCFHY = sim.RX.ptr(bcf.loc.BCFHY);
    const float* BCFTRPY = sim.RX.ptr(bcf.loc.BCFTRPY);
    const float* BCFCVWD = sim.RX.ptr(bcf.loc.BCFCVWD);
    const bool wetting = bcf.BCFWETFLG != 0;
    const std::int64_t plane = g.plane();
    bool confined_note = false, wetting_note = false;

    write_heading(io, out_unit);
    for (int n = 1; n <= k.NLKIFACE; ++n) {
        const Interface f = lake::interface_at(t, n);
        const float leak = t.LKIFLEAK(n);
        const std::int64_t ij = static_cast<std::int64_t>(f.I - 1) * g.NUMCOL + (f.J - 1);
        float cond = 0.0f;
        if (!lake::is_horizontal(f.type)) {
            // The upper half of the vertical connection between the lake
            // cell's layer and the aquifer cell's layer (kept with wetting).
            const float cvwd = f.K > 1 && wetting ? BCFCVWD[(f.K - 2) * plane + ij] : 0.0f;
            float cb = 0.0f;
            if (!closed_vertical(t, g, f, leak)) {
                cb = checked_vertical_lakebed(sim, "GWF1LAK3BCF6RPS", n, f, leak, g.area(f.J, f.I));
                wetting_note = true;
                if (!wetting)
                    cond = cb;
                else if (cb > 0.0f && cvwd > 0.0f)
                    cond = 1.0f / (1.0f / cb + 0.5f / cvwd);
            }
            t.LKIFCOND(n) = cond;
            require_finite(sim, "GWF1LAK3BCF6RPS", n, f, "AQUIFER", 2.0f * cvwd, [&] {
                return TermText{"2 x BCFCVWD OF THE LAYER ABOVE = 2 x " + number(cvwd), ""};
            });
            write_row(io, out_unit, g, f, leak, cb, 2.0f * cvwd, cond, wetting ? Row::full : Row::no_aquifer);
            continue;
        }
        const float cb = checked_horizontal_lakebed(sim, "GWF1LAK3BCF6RPS", g, n, f, leak);
        if (sim.LAYHDEP[f.K] == 0) {
            cond = cb;
            confined_note = true;
            t.LKIFCOND(n) = cond;
            write_row(io, out_unit, g, f, leak, cb, 0.0f, cond, Row::lakebed_only);
            continue;
        }
        // Conductivity along rows of the layer: BCFHY keeps a plane for each
        // layer of type 1 or 3, in layer order.
        int hyplane = 0;
        for (int kk = 1; kk <= f.K; ++kk)
            if (bcf_head_dependent(bcf.BCFTYP[kk])) ++hyplane;
        const float hy = BCFHY[(hyplane - 1) * plane + ij];
        const float ca = checked_horizontal_aquifer(sim, "GWF1LAK3BCF6RPS", g, n, f, hy, BCFTRPY[f.K - 1] * hy);
        cond = combined(ca, cb);
        t.LKIFCOND(n) = cond;
        write_row(io, out_unit, g, f, leak, cb, ca, cond, Row::full);
    }

    if (confined_note || wetting_note)
        io.write(out_unit,
                 "(//5X,'NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE "
                 "FOLLOWS: ',/)");
    if (confined_note)
        io.write(out_unit,
                 "(1X,'NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:',/1X,'LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON "
                 "LAKEBED SPECIFICATION',/)");
    if (wetting_note)
        io.write(out_unit,
                 "(1X,'IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:',/1X,'THEREFORE, LAKE/AQUIFER "
                 "CONDUCTANCES ARE BASED SOLELY ON LAKEBED SPECIFICATION',/)");
    if (confined_note || wetting_note) io.write(out_unit, "(/)");
}

namespace {

// The aquifer term of a vertical interface and the conductance it gives.
struct VerticalTerm {
    float ca, cond;
};

// The conductances and table of layer-property and unit flow (ROUTINE): a
// vertical interface's aquifer term comes from VERTICAL(n, f, cell, plane
// index, area, lakebed conductance), which gives none where the interface
// keeps conductance 0 without a table row; a horizontal interface combines
// the lakebed with the half cell of the conductivities along rows and
// columns that HORIZONTAL(f, cell, plane index) gives. A term that is not a
// finite number stops the run.
template <class Vertical, class Horizontal>
void layered_conductances(Simulation& sim, std::string_view routine, Vertical&& vertical, Horizontal&& horizontal) {
    Units& io = sim.io;
    const int out_unit = sim.IULIST;
    const Tables t(sim);
    const Grid g(sim);
    write_heading(io, out_unit);
    for (int n = 1; n <= sim.lak.NLKIFACE; ++n) {
        const Interface f = lake::interface_at(t, n);
        const float leak = t.LKIFLEAK(n);
        const std::int64_t ij = static_cast<std::int64_t>(f.I - 1) * g.NUMCOL + (f.J - 1);
        const std::int64_t c = g.cell(f.J, f.I, f.K);
        t.LKIFCOND(n) = 0.0f;
        if (!lake::is_horizontal(f.type)) {
            if (closed_vertical(t, g, f, leak)) {
                write_row(io, out_unit, g, f, leak, 0.0f, 0.0f, 0.0f, Row::full);
                continue;
            }
            const float A = g.area(f.J, f.I);
            const float cb = checked_vertical_lakebed(sim, routine, n, f, leak, A);
            const std::optional<VerticalTerm> v = vertical(n, f, c, ij, A, cb);
            if (!v) continue;
            t.LKIFCOND(n) = v->cond;
            write_row(io, out_unit, g, f, leak, cb, v->ca, v->cond, Row::full);
            continue;
        }
        const float cb = checked_horizontal_lakebed(sim, routine, g, n, f, leak);
        const auto [kr, kc] = horizontal(f, c, ij);
        const float ca = checked_horizontal_aquifer(sim, routine, g, n, f, kr, kc);
        const float cond = combined(ca, cb);
        t.LKIFCOND(n) = cond;
        write_row(io, out_unit, g, f, leak, cb, ca, cond, Row::full);
    }
}

}  // namespace

void GWF1LAK3LPF1RPS(Simulation& sim) {
    const Gwf1Lpf1& lpf = sim.lpf;
    const Grid g(sim);
    const float* HK = sim.X.ptr(lpf.HK);
    const float* VKA = sim.X.ptr(lpf.VKA);
    const float* VKCB = sim.X.ptr(lpf.VKCB);
    const float* HANI = sim.X.ptr(lpf.HANI);
    const std::int64_t plane = g.plane();
    constexpr std::string_view routine = "GWF1LAK3LPF1RPS";
    layered_conductances(
        sim, routine,
        [&](int n, const Interface& f, std::int64_t c, std::int64_t ij, float A,
            float cb) -> std::optional<VerticalTerm> {
            // Vertical conductivity of the layer, or its ratio to HK.
            float vk = VKA[c];
            if (lpf.LAYVKA[f.K] != 0) vk = VKA[c] > 0.0f ? HK[c] / VKA[c] : 0.0f;
            if (vk <= 0.0f) return std::nullopt;
            // The upper half of the aquifer cell: a layer too thin for its
            // conductivity and area gives no finite conductance.
            const float top = g.top(f.J, f.I, f.K), bottom = g.bottom(f.J, f.I, f.K);
            float ca = vk * A / ((top - bottom) * 0.5f);
            require_finite(sim, routine, n, f, "AQUIFER", ca, [&] {
                return TermText{"VK x DELR x DELC / ((TOP - BOTTOM) x 0.5) = " + number(vk) + " x " + number(A) +
                                    " / ((" + number(top) + " - " + number(bottom) + ") x 0.5)",
                                "LAYER " + std::to_string(f.K) + " IS " + number(top - bottom) +
                                    " THICK THERE, TOO THIN FOR ITS CONDUCTIVITY"};
            });
            // A confining bed between the lake cell's layer and this one.
            const int bed = sim.CBDFLAG[f.K - 1];
            if (bed > 0) {
                const float vkcb = VKCB[(bed - 1) * plane + ij];
                if (vkcb <= 0.0f) return std::nullopt;
                const float bed_top = g.bottom(f.J, f.I, f.K - 1);
                const float cbed = vkcb * A / (bed_top - top);
                require_finite(sim, routine, n, f, "CONFINING-BED", cbed, [&] {
                    return TermText{"VKCB x DELR x DELC / (BED TOP - BED BOTTOM) = " + number(vkcb) + " x " +
                                        number(A) + " / (" + number(bed_top) + " - " + number(top) + ")",
                                    "THE CONFINING BED ABOVE LAYER " + std::to_string(f.K) + " IS " +
                                        number(bed_top - top) + " THICK THERE, TOO THIN FOR ITS CONDUCTIVITY"};
                });
                ca = series(ca, cbed);
            }
            return VerticalTerm{ca, series(ca, cb)};
        },
        [&](const Interface& f, std::int64_t c, std::int64_t ij) {
            const float chani = lpf.CHANI[f.K];
            const float a = chani > 0.0f ? chani : HANI[(static_cast<std::int64_t>(-chani) - 1) * plane + ij];
            return std::pair<float, float>{HK[c], a * HK[c]};
        });
}

void GWF1LAK3HUF1RPS(Simulation& sim, std::span<const float> HK, std::span<const float> HKCOL,
                     std::span<const float> UPPERRES) {
    constexpr std::string_view routine = "GWF1LAK3HUF1RPS";
    layered_conductances(
        sim, routine,
        [&](int n, const Interface& f, std::int64_t c, std::int64_t, float A, float cb) -> std::optional<VerticalTerm> {
            // The aquifer term is the resistance of the units between the
            // top of the cell and its node. The gate tests that resistance,
            // not the one from the node down to the next layer's node, which
            // is 0 in the bottom layer and would close every lake over it.
            const auto i = static_cast<std::size_t>(c);
            if (!(UPPERRES[i] > 0.0f)) return std::nullopt;
            const float ca = A / UPPERRES[i];
            require_finite(sim, routine, n, f, "AQUIFER", ca, [&] {
                return TermText{"DELR x DELC / (THE VERTICAL RESISTANCE OF THE UNITS ABOVE THE NODE) = " + number(A) +
                                    " / " + number(UPPERRES[i]),
                                "THE UNITS ABOVE THE NODE OF THE CELL ARE TOO THIN FOR THEIR CONDUCTIVITY"};
            });
            return VerticalTerm{ca, series(ca, cb)};
        },
        [&](const Interface&, std::int64_t c, std::int64_t) {
            const auto i = static_cast<std::size_t>(c);
            return std::pair<float, float>{HK[i], HKCOL[i]};
        });
}

}  // namespace vld
