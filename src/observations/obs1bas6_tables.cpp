// The observation-sensitivity tables and their files.
#include "observations/obs1bas6_tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_output.hpp"
#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// A negative count becomes 0, so that the loops and size checks below see an empty range.
std::size_t sz(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// The repeat counts of 5 in the heading, row and composite formats depend on this value and have
// to change with it.
constexpr int BLOCK = 5;        // parameters per printed block
// The file formats repeat their item 500 times. check_arrays refuses a larger NPE, so a heading or
// line of a file fits one record.
constexpr int FILE_LINE = 500;  // parameters per line of a file

// The position here is also the index into the unit array of SOBS1BAS6ST: composite,
// dimensionless, one-percent and unscaled values. The last is opened only when all files are asked
// for, which is why it stands at the end.
const char* const TABLE_SUFFIX[4] = {"._sc", "._sd", "._s1", "._su"};

// The values of the tables for one observation list and parameter set.
class Scaling {
public:
    // Both arguments are kept by reference and must outlive the object. SENORDER is used as a
    // subscript without a test, so check_arrays has to run first.
    Scaling(const Obs1Bas6& o, const SensitivityTableArrays& a) : o_(o), a_(a) {
        const std::size_t npe = sz(a.NPE);
        B_.resize(npe);
        for (std::size_t ip = 0; ip < npe; ++ip) {
            const std::size_t P = slot(ip);
            const float value = std::fabs(a.PARVALUE[P]);
            // A log-transformed parameter has B = 1. Otherwise B is the absolute value, raised to
            // BSCAL when that is larger: a value of -5 with BSCAL 0.01 gives 5, and -0.002 gives
            // 0.01. This keeps a parameter near 0 from losing its scaled sensitivities.
            B_[ip] = a.LN[P] > 0 ? 1.0f : (value < a.BSCAL[P] ? a.BSCAL[P] : value);
        }
    }
    float B(std::size_t ip) const { return B_[ip]; }
    // Element of the parameter slot at position ip (0-based).
    std::size_t slot(std::size_t ip) const { return static_cast<std::size_t>(a_.SENORDER[ip] - 1); }
    const FixedStr<10>& name(std::size_t ip) const { return a_.PARNAM[slot(ip)]; }
    // The parameter position runs fastest. With NPE = 3, position 1 of observation 2, both from 0,
    // is element 7.
    float unscaled(std::size_t ip, std::size_t n) const { return a_.OBSSENS[n * sz(a_.NPE) + ip]; }
    // Head observations come first in the list and carry their own weight. The others are judged
    // by the diagonal of FLOWWT, with n shifted to count from the first of them.
    bool omitted(std::size_t n) const {
        if (n < sz(o_.NHTOT)) return a_.OBSWT[n] < 0.0f;
        const std::size_t j = n - sz(o_.NHTOT);
        return a_.FLOWWT[j * dim() + j] < 0.0f;
    }
    // B x the weighted sensitivity; 0 for an omitted observation.
    float dimensionless(std::size_t ip, std::size_t n) const {
        // Tested first because the weight of an omitted head observation is negative and its
        // square root would be NaN.
        if (omitted(n)) return 0.0f;
        if (n < sz(o_.NHTOT)) return B_[ip] * (unscaled(ip, n) * std::sqrt(a_.OBSWT[n]));
        const std::size_t j = n - sz(o_.NHTOT), d = dim();
        // FLOWWTSQ holds square roots already, so with a diagonal matrix one product does the
        // weighting.
        if (o_.IFULLCOV < 1) return B_[ip] * (unscaled(ip, n) * a_.FLOWWTSQ[j * d + j]);
        // With a full matrix the weighted sensitivity of observation j mixes those of the other
        // non-head observations through row j of the root. Only those with a diagonal weight above
        // 0 take part.
        float ws = 0.0f;
        for (std::size_t k = 0; k < sz(o_.NDMH); ++k)
            if (a_.FLOWWT[k * d + k] > 0.0f) ws += a_.FLOWWTSQ[k * d + j] * unscaled(ip, sz(o_.NHTOT) + k);
        return B_[ip] * ws;
    }
    // No weight enters here apart from the test for omission. With B = 5 and a sensitivity of 0.4
    // the result is 0.02, the change in the simulated value for one percent of B.
    float one_percent(std::size_t ip, std::size_t n) const {
        return omitted(n) ? 0.0f : B_[ip] * unscaled(ip, n) / 100.0f;
    }

private:
    std::size_t dim() const { return sz(o_.NDMHDIM); }
    const Obs1Bas6& o_;
    const SensitivityTableArrays& a_;
    // Indexed by position in the regression, not by parameter slot, like the sensitivities it
    // multiplies.
    std::vector<float> B_;
};

// A scaled sensitivity or composite scaled sensitivity that is not a finite
// number stops the run, naming the parameter and the scale that made it so.
void stop_unless_finite_scaled(Units& io, int IUGLOB, const Scaling& s, std::size_t ip, float value,
                               std::string_view what) {
    if (std::isfinite(value)) return;
    stop_with_message(io, IUGLOB,
                      "ERROR: THE " + std::string(what) + " OF PARAMETER \"" + std::string(s.name(ip).trimmed()) +
                          "\" IS " + fmt::message_number(value) +
                          ", NOT A FINITE NUMBER: ITS SENSITIVITIES ARE SCALED BY B = " + fmt::message_number(s.B(ip)) +
                          " (ITS VALUE, OR BSCAL WHEN THAT IS LARGER) -- STOP EXECUTION (OBS1BAS6ST)");
}

// The first and one-past-last position of block b (0-based).
std::pair<std::size_t, std::size_t> block_range(int b, int NPE) {
    // The last block may be short: NPE = 12 gives block 2 the range 10 to 12, two parameters.
    const std::size_t first = sz(b * BLOCK);
    return {first, std::min(first + BLOCK, sz(NPE))};
}

void block_heading(Units& io, int out_unit, std::string_view title, const Scaling& s, std::size_t first,
                   std::size_t last) {
    std::vector<fmt::OutItem> items{fmt::OutItem(title)};
    for (std::size_t ip = first; ip < last; ++ip) items.emplace_back(s.name(ip));
    io.write(out_unit, fmt::compile("(/,A,/,/,9X,'PARAMETER:',1X,5(2X,A10))"), std::span<const fmt::OutItem>(items));
    io.write(out_unit, "(' OBS #  OBSERVATION')");
}

void table_row(Units& io, int out_unit, std::size_t n, const FixedStr<12>& name, std::span<const float> values) {
    // Observation numbers are printed from 1, while n counts from 0.
    std::vector<fmt::OutItem> items{fmt::OutItem(static_cast<std::int64_t>(n + 1)), fmt::OutItem(name)};
    for (float v : values) items.emplace_back(v);
    io.write(out_unit, fmt::compile("(1X,I5,2X,A12,5(2X,G10.3))"), std::span<const fmt::OutItem>(items));
}

void file_heading(Units& io, int unit, const Scaling& s, int NPE) {
    // The file has all parameters side by side, unlike the printed tables with their blocks of
    // five.
    std::vector<fmt::OutItem> items;
    for (std::size_t ip = 0; ip < sz(NPE); ++ip) items.emplace_back(s.name(ip));
    io.write(unit, fmt::compile("(' OBSERVATION  SYMBOL',500(2X,A10,3X))"), std::span<const fmt::OutItem>(items));
}

template <class Value>
void file_line(Units& io, int unit, const SensitivityTableArrays& a, std::size_t n, Value value) {
    // The caller passes a function of the parameter position, so the same layout serves unscaled,
    // dimensionless and one-percent values.
    std::vector<fmt::OutItem> items{fmt::OutItem(a.OBSNAM[n]), fmt::OutItem(a.PLOTSYM[n])};
    for (std::size_t ip = 0; ip < sz(a.NPE); ++ip) items.emplace_back(value(ip));
    io.write(unit, fmt::compile("(1X,A12,1X,I6,500(1X,G14.7))"), std::span<const fmt::OutItem>(items));
}

void check_arrays(const Obs1Bas6& o, const SensitivityTableArrays& a) {
    const std::size_t nd = sz(o.ND), npe = sz(a.NPE), dim = sz(o.NDMHDIM);
    bool ok = a.NPE <= FILE_LINE && o.NHTOT + o.NDMH <= o.ND && dim >= sz(o.NDMH) && a.OBSNAM.size() >= nd &&
              a.PLOTSYM.size() >= nd && a.OBSWT.size() >= sz(o.NHTOT) && a.OBSSENS.size() >= npe * nd &&
              a.SENORDER.size() >= npe &&
              (o.NDMH == 0 || (a.FLOWWT.size() >= dim * dim && a.FLOWWTSQ.size() >= dim * dim));
    // The loop runs only if the size tests passed, since it reads SENORDER itself. Each entry must
    // be a slot number from 1 that exists in all four parameter arrays, which lets the rest of the
    // code subscript them freely.
    for (std::size_t ip = 0; ok && ip < npe; ++ip) {
        const int P = a.SENORDER[ip];
        ok = P >= 1 && sz(P) <= a.PARNAM.size() && sz(P) <= a.PARVALUE.size() && sz(P) <= a.LN.size() &&
             sz(P) <= a.BSCAL.size();
    }
    if (!ok) USTOP("SOBS1BAS6ST: THE SENSITIVITY ARRAYS ARE SHORTER THAN THEIR COUNTS NEED");
}

}  // namespace

void SOBS1BAS6BS(Units& io, const SensitivityTableArrays& a, int IUGLOB) {
    // The names are gathered before anything is printed, so that the heading is left out when no
    // parameter uses BSCAL.
    std::vector<FixedStr<10>> names;
    for (std::size_t ip = 0; ip < sz(a.NPE); ++ip) {
        const std::size_t P = static_cast<std::size_t>(a.SENORDER[ip] - 1);
        // This is the condition under which Scaling takes BSCAL for B, and the two must stay in
        // step. A value equal to BSCAL is not listed, as B is the same either way.
        if (a.LN[P] < 1 && std::fabs(a.PARVALUE[P]) < a.BSCAL[P] && names.size() < 500) names.push_back(a.PARNAM[P]);
    }
    if (names.empty()) return;
    io.write(IUGLOB,
             "(/,' FOR THE SCALING OF THE SENSITIVITIES BELOW, B IS REPLACED BY',/,"
             "' BSCAL (THE ALTERNATE SCALING FACTOR) FOR PARAMETER(S):')");
    // Six names go on a line, so eight names give lines of six and two.
    for (std::size_t i = 0; i < names.size(); i += 6) {
        const std::size_t n = std::min<std::size_t>(6, names.size() - i);
        io.write(IUGLOB, "(3X,6(2X,A10))", std::span<const FixedStr<10>>(names.data() + i, n));
    }
}

void SOBS1BAS6ST(Units& io, Obs1Bas6& o, const SensitivityTableArrays& a, int IUGLOB, int PESITER) {
    check_arrays(o, a);
    const int NPE = a.NPE;
    const std::size_t npe = sz(NPE), nd = sz(o.ND);
    const bool allfiles = (o.ALLFLG & 1) != 0;
    const int ISCALOPT = o.ISCALOPT;

    // 1. Files, each starting empty.
    std::array<int, 4> unit{0, 0, 0, 0};
    if (!(o.OUTBASE == "NONE")) {
        const int slots = allfiles ? 4 : 3;
        for (int k = 0; k < slots; ++k) {
            std::string cause;
            unit[static_cast<std::size_t>(k)] =
                open_observation_file(io, observation_file_name(o.OUTBASE.view(), TABLE_SUFFIX[k]), 50, cause);
            if (unit[static_cast<std::size_t>(k)] < 1) {
                for (int j = 0; j < k; ++j) io.close(unit[static_cast<std::size_t>(j)]);
                unit.fill(0);
                o.OUTBASE = "NONE";
                io.write(IUGLOB,
                         "(/,' WARNING: ERROR IN OPENING OUTPUT FILE(S)',/,"
                         "' -- NO OBSERVATION-SENSITIVITY OUTPUT FILES WILL BE PRODUCED (OBS1BAS6ST)',/)");
                write_open_failure_cause(io, IUGLOB, cause);
                break;
            }
        }
    }
    const bool files = !(o.OUTBASE == "NONE");

    // 2. The iteration line.
    io.write(IUGLOB, "(1X)");
    io.write(IUGLOB, "('OBSERVATION SENSITIVITY TABLE(S) FOR PARAMETER-ESTIMATION ITERATION ',I5)", PESITER);

    const Scaling s(o, a);
    const int blocks = static_cast<int>((static_cast<float>(NPE) - 0.1f) / 5.0f) + 1;
    std::array<float, BLOCK> row{};

    // 3. Unscaled.
    if (ISCALOPT == 0) {
        for (int b = 0; b < blocks; ++b) {
            const auto [first, last] = block_range(b, NPE);
            block_heading(io, IUGLOB, " SENSITIVITIES", s, first, last);
            for (std::size_t n = 0; n < nd; ++n) {
                for (std::size_t ip = first; ip < last; ++ip) row[ip - first] = s.unscaled(ip, n);
                table_row(io, IUGLOB, n, a.OBSNAM[n], std::span<const float>(row.data(), last - first));
            }
        }
    }
    // 4. "._su".
    if (files && allfiles) {
        file_heading(io, unit[3], s, NPE);
        for (std::size_t n = 0; n < nd; ++n)
            file_line(io, unit[3], a, n, [&](std::size_t ip) { return s.unscaled(ip, n); });
    }

    const bool keep_scaled = a.OBSSENSK.size() >= npe * nd;
    auto keep = [&](std::size_t ip, std::size_t n, float v) {
        if (keep_scaled) a.OBSSENSK[n * npe + ip] = v;
    };

    // 5. Dimensionless and composite.
    const bool print_dimensionless = ISCALOPT == 1 || ISCALOPT == 3;
    if (files || print_dimensionless || ISCALOPT < 0) {
        if (print_dimensionless || ISCALOPT < 0) SOBS1BAS6BS(io, a, IUGLOB);
        std::vector<float> own;
        if (a.RESWK.size() < npe) own.resize(npe);
        const std::span<float> composite = own.empty() ? a.RESWK.first(npe) : std::span<float>(own);
        for (int b = 0; b < blocks; ++b) {
            const auto [first, last] = block_range(b, NPE);
            const bool last_block = b == blocks - 1;
            if (print_dimensionless)
                block_heading(io, IUGLOB, " DIMENSIONLESS SCALED SENSITIVITIES (SCALED BY B*(WT**.5))", s, first, last);
            if (files && last_block) file_heading(io, unit[1], s, NPE);
            for (std::size_t ip = first; ip < last; ++ip) composite[ip] = 0.0f;
            for (std::size_t n = 0; n < nd; ++n) {
                for (std::size_t ip = first; ip < last; ++ip) {
                    const float v = s.dimensionless(ip, n);
                    row[ip - first] = v;
                    keep(ip, n, v);
                    composite[ip] += v * v;
                }
                if (print_dimensionless)
                    table_row(io, IUGLOB, n, a.OBSNAM[n], std::span<const float>(row.data(), last - first));
                if (files && last_block)
                    file_line(io, unit[1], a, n, [&](std::size_t ip) {
                        return keep_scaled ? a.OBSSENSK[n * npe + ip] : s.dimensionless(ip, n);
                    });
            }
            for (std::size_t ip = first; ip < last; ++ip) {
                composite[ip] = std::sqrt(composite[ip] / static_cast<float>(o.ND));
                stop_unless_finite_scaled(io, IUGLOB, s, ip, composite[ip], "COMPOSITE SCALED SENSITIVITY");
            }
            if (print_dimensionless) {
                io.write(IUGLOB, "(/,7X,' COMPOSITE SCALED SENSITIVITIES ((SUM OF THE SQUARED VALUES)/ND)**.5')");
                io.write(IUGLOB, "(20X,5(2X,G10.3))", std::span<const float>(composite.data() + first, last - first));
            }
            if (files && last_block)
                for (std::size_t ip = 0; ip < npe; ++ip)
                    io.write(unit[0], "(1X,A10,1X,G14.7)", s.name(ip), composite[ip]);
        }
        io.write(IUGLOB,
                 "(/,2X,'PARAMETER    COMPOSITE SCALED SENSITIVITY',/,2X,'----------   ----------------------------')");
        for (std::size_t ip = 0; ip < npe; ++ip) io.write(IUGLOB, "(2X,A10,4X,1PE12.5)", s.name(ip), composite[ip]);
    }

    // 6. One-percent scaled.
    const bool print_one_percent = ISCALOPT == 2 || ISCALOPT == 3;
    if (files || print_one_percent) {
        if (print_one_percent) SOBS1BAS6BS(io, a, IUGLOB);
        for (int b = 0; b < blocks; ++b) {
            const auto [first, last] = block_range(b, NPE);
            const bool last_block = b == blocks - 1;
            if (print_one_percent)
                block_heading(io, IUGLOB, " ONE-PERCENT SCALED SENSITIVITIES (SCALED BY B/100.0)", s, first, last);
            if (files && last_block) file_heading(io, unit[2], s, NPE);
            for (std::size_t n = 0; n < nd; ++n) {
                for (std::size_t ip = first; ip < last; ++ip) {
                    const float v = s.one_percent(ip, n);
                    stop_unless_finite_scaled(io, IUGLOB, s, ip, v, "ONE-PERCENT SCALED SENSITIVITY");
                    row[ip - first] = v;
                    keep(ip, n, v);
                }
                if (print_one_percent)
                    table_row(io, IUGLOB, n, a.OBSNAM[n], std::span<const float>(row.data(), last - first));
                if (files && last_block)
                    file_line(io, unit[2], a, n, [&](std::size_t ip) { return s.one_percent(ip, n); });
            }
        }
    }

    // 7. Close the files.
    for (int u : unit)
        if (u > 0) io.close(u);
}

SensitivityTableArrays sensitivity_table_arrays(Simulation& sim) {
    const Obs1Bas6& o = sim.obs;
    const DriverState& d = sim.drv;
    const std::int64_t ND = o.ND, NPE = d.NPE, NPLIST = d.NPLIST;
    // One factor is widened before the multiplication, because the square of a large dimension can
    // exceed 32 bits: 50000 squared is 2.5E9.
    const std::int64_t weights = static_cast<std::int64_t>(o.NDMHDIM) * o.NDMHDIM;
    SensitivityTableArrays a;
    a.NPE = d.NPE;
    // The length is limited to the names that exist. If there are fewer than ND, check_arrays
    // finds the list too short and stops.
    a.OBSNAM = std::span<const FixedStr<12>>(d.OBSNAM.span(1, std::min<std::int64_t>(ND, d.OBSNAM.length())));
    a.PLOTSYM = sim.IX.span(o.loc.PLOTSYM, ND);
    a.OBSWT = sim.X.span(o.loc.OBSWT, ND);
    a.FLOWWT = sim.X.span(o.loc.FLOWWT, weights);
    a.FLOWWTSQ = sim.X.span(o.loc.FLOWWTSQ, weights);
    a.OBSSENS = sim.X.span(o.loc.OBSSENS, NPE * ND);
    // The span starts at the entry for position 1, so element 0 is the first parameter. The values
    // inside remain slot numbers from 1, hence the subtraction wherever they are used as
    // subscripts.
    a.SENORDER = std::span<const std::int32_t>(sim.par.SENORDER.data(), sz(d.NPE));
    a.LN = sim.IX.span(d.LN, NPLIST);
    a.BSCAL = sim.X.span(sim.sen.loc.BSCAL, NPLIST);
    a.PARNAM = std::span<const FixedStr<10>>(sim.par.PARNAM.data(), sim.par.PARNAM.size());
    a.PARVALUE = std::span<const float>(sim.par.PARVALUE.data(), sim.par.PARVALUE.size());
    // The scaled values stay in OBSSENSK where the process reserved it.
    if (sim.drv.MXSEN > 0) a.OBSSENSK = sim.X.span(o.loc.OBSSENSK, static_cast<std::int64_t>(d.MXSEN) * (ND + 1));
    a.RESWK = sim.X.span(o.loc.RESWK, o.NRESWK);
    return a;
}

void SOBS1BAS6ST(Simulation& sim, int PESITER) {
    // The arrays are views into the simulation's storage built for this call only, so the scaled
    // values kept in OBSSENSK land in the simulation itself.
    SOBS1BAS6ST(sim.io, sim.obs, sensitivity_table_arrays(sim), sim.IUGLOB, PESITER);
    // The call may have set OUTBASE to NONE after a failed open, and the driver's copy has to
    // follow.
    sim.drv.OUTBASE = sim.obs.OUTBASE;
}

}  // namespace vld
