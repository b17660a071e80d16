/*
 * Prints parameter and observation matrices as tables whose name heading and labelled rows share
 * one column grid. A print code picks a layout; its field width plus one blank becomes NDIG for
 * the heading, and the same layout is turned into the row formats, so names stand over their
 * numbers only while both come from one entry. The heading and its dotted rule are written first,
 * then the rows. Parameter tables use 10-character labels found through a sensitivity order,
 * observation tables 12-character labels taken directly.
 */
#include "global/utl6_matrix.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/format.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

// Number field and values per line of a print code.
struct MatrixLayout {
    // One blank is printed before each field, so the printers pass width + 1 as the heading's
    // NDIG. That sum must reach the label length + 1, or column_heading reports an error: the
    // narrowest entries, 10 for parameters and 12 for observations, just meet it with 11 and 13.
    int width;     // edit-field width w of Gw.d
    int decimals;  // d
    int per_line;  // values per line
};

// UPARPM: G10.3 .. G14.7, eleven down to four values per line.
constexpr MatrixLayout PARAMETER_LAYOUTS[10] = {{10, 3, 11}, {11, 4, 10}, {12, 5, 9}, {13, 6, 8}, {14, 7, 8},
                                                {10, 3, 6},  {11, 4, 5},  {12, 5, 5}, {13, 6, 4}, {14, 7, 4}};
// UARRSUBPRW: G12.3 .. G14.7, ten down to four values per line.
constexpr MatrixLayout OBSERVATION_LAYOUTS[10] = {{12, 3, 10}, {12, 4, 10}, {12, 5, 9}, {13, 6, 8}, {14, 7, 8},
                                                  {12, 3, 5},  {12, 4, 5},  {12, 5, 5}, {13, 6, 4}, {14, 7, 4}};

const MatrixLayout& layout_of(const MatrixLayout (&table)[10], int IPRC) {
    // Codes 0 and 11, for example, both give element 0, so the index stays inside the table.
    return table[(IPRC >= 1 && IPRC <= 10) ? IPRC - 1 : 0];
}

// The name of an entry of a 1-based table, blank outside it.
template <std::size_t N, class Index>
FixedStr<N> entry(std::span<const FixedStr<N>> table, Index i) {
    // Zero and negative indexes are turned away before the cast, which would make them huge
    // unsigned numbers.
    if (i < 1 || static_cast<std::size_t>(i) > table.size()) return {};
    return table[static_cast<std::size_t>(i - 1)];
}

FixedStr<10> parameter_name(const ParameterNames& names, int position) {
    // Two lookups, each with its own bounds check: with SENORDER(2) = 5, position 2 gets
    // PARNAM(5). A bad position ends here, a bad parameter number in entry().
    if (position < 1 || static_cast<std::size_t>(position) > names.SENORDER.size()) return {};
    return entry(names.PARNAM, names.SENORDER[static_cast<std::size_t>(position - 1)]);
}

// Heading of columns NLBL1..NLBL2 with names of m characters; the minimum
// field width is m + 1 (a separating blank and the name).
template <class NameOf>
void column_heading(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit, int m,
                    std::string_view table_name, std::string_view routine, NameOf name_of) {
    const int minimum = m + 1;
    io.write(out_unit, "(1X)");
    if (NDIG < minimum) {
        io.write(out_unit,
                 "(1X,'SPECIFIED FIELD WIDTH TOO SMALL FOR ',A,'--STOP EXECUTION (',A,')',/,1X,'NDIG = ',I2,"
                 "'   MINCOLSP = ',I2)",
                 table_name, routine, NDIG, minimum);
        USTOP(" ");
    }
    // A step of at least 1 keeps the loop over heading lines moving when NCPL is zero or negative.
    // A reversed column range gives n = 0: no names are printed, but the rule still is.
    const int per_line = std::max(NCPL, 1);
    const int n = std::max(NLBL2 - NLBL1 + 1, 0);
    const int k = std::min(per_line, n);
    // The rule is sized by the fullest line: 13 columns at 11 per line, with NDIG 11 and m 10,
    // give 10 + 121 = 131 dots, although the second line holds two names.
    const int total = NSPACE + m + NDIG * k;
    // Spare width is split so that a name sits in the middle of its number field. With m = 10 and
    // NDIG = 15, c is 2: the first field covers positions 12 to 25 and the name 14 to 23. With
    // NDIG = 11, c is 0 and the name fills the field.
    const int c = (NDIG - m - 1) / 2;
    std::string line;
    for (int first = 0; first < n; first += per_line) {
        const int in_line = std::min(per_line, n - first);
        const int end = minimum + c + (in_line - 1) * NDIG + m;  // last buffer position of the last name
        line.assign(static_cast<std::size_t>(end), ' ');
        for (int i = 1; i <= in_line; ++i) {
            // Positions count from 1, hence p - 1 on the iterator below. The last name ends at p +
            // m - 1, which equals end, so the buffer is just long enough.
            const int p = minimum + 1 + c + (i - 1) * NDIG;
            const auto name = name_of(NLBL1 + first + i - 1);
            std::copy_n(name.data(), m, line.begin() + (p - 1));
        }
        io.write(out_unit, "(1X,A)", line);
    }
    const std::string dots(static_cast<std::size_t>(std::max(total, 0)), '.');
    io.write(out_unit, "(1X,200A1)", fmt::OutItem::texts(dots.data(), dots.size(), 1));
}

// One row of the table: the label and the first values on one line, further
// values on lines that begin with blanks as wide as the label.
void matrix_row(Units& io, int out_unit, const fmt::CompiledFormat& first_line, const fmt::CompiledFormat& next_lines,
                std::string_view label, const float* values, int count, int per_line) {
    // With 13 values at 11 per line, the first line takes 11 and one further line takes 2. A count
    // of 0 still writes the first line, with an empty span after the label.
    int done = std::min(count, per_line);
    io.write(out_unit, first_line, label, std::span<const float>(values, static_cast<std::size_t>(done)));
    while (done < count) {
        const int now = std::min(count - done, per_line);
        io.write(out_unit, next_lines, std::span<const float>(values + done, static_cast<std::size_t>(now)));
        done += now;
    }
}

std::string group_of_values(const MatrixLayout& l) {
    // Code 1 of the parameter table becomes 11(1X,G10.3); the 1X is the blank counted in the
    // heading's NDIG.
    return std::to_string(l.per_line) + "(1X,G" + std::to_string(l.width) + "." + std::to_string(l.decimals) + ")";
}

}  // namespace

void UCOLLBL(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit,
             const ParameterNames& names) {
    column_heading(io, NLBL1, NLBL2, NSPACE, NCPL, NDIG, out_unit, 10, "PARNAM", "UCOLLBL",
                   [&](int j) { return parameter_name(names, j); });
}

void UCOLLBLDAT(Units& io, int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int out_unit,
                std::span<const FixedStr<12>> NAMES, int NNAMES) {
    // NNAMES is raised to 0 before the cast, since a negative count would become a huge size and
    // let the whole span through.
    const auto table = NAMES.first(std::min(NAMES.size(), static_cast<std::size_t>(std::max(NNAMES, 0))));
    column_heading(io, NLBL1, NLBL2, NSPACE, NCPL, NDIG, out_unit, 12, "OBSNAM", "UCOLLBLDAT",
                   [&](int j) { return entry(table, j); });
}

void UPARPM(Units& io, const float* A, int NPE, int IPRC, int out_unit, const ParameterNames& names) {
    const MatrixLayout& l = layout_of(PARAMETER_LAYOUTS, IPRC);
    UCOLLBL(io, 1, NPE, 0, l.per_line, l.width + 1, out_unit, names);
    const std::string values = group_of_values(l);
    const fmt::CompiledFormat& first_line = fmt::compile("(1X,A,1P," + values + ")");
    // The 11X stands for the leading 1X plus the 10-character label, so continued values line up
    // with those of the first line. UARRSUBPRW needs 13X for its 12-character names.
    const fmt::CompiledFormat& next_lines = fmt::compile("(11X,1P," + values + ")");
    for (int j = 1; j <= NPE; ++j) {
        // The cast comes before the product so that the offset is formed in ptrdiff_t rather than
        // int.
        matrix_row(io, out_unit, first_line, next_lines, parameter_name(names, j).view(),
                   A + static_cast<std::ptrdiff_t>(j - 1) * NPE, NPE, l.per_line);
    }
}

void UARRSUBPRW(Units& io, const float* A, int NDIM1, int NDIM2, int JCOL1, int JCOL2, int IROW1, int IROW2, int IPRC,
                int out_unit, std::span<const FixedStr<12>> NAMES, int NNAMES) {
    const int named = static_cast<int>(std::min(NAMES.size(), static_cast<std::size_t>(std::max(NNAMES, 0))));
    const bool columns = JCOL1 <= JCOL2;
    const bool rows = IROW1 <= IROW2;
    // In a range that is not empty the ends are in order, so testing the lower end against 1 and
    // the upper end against the limits covers what lies between. Empty ranges skip the test. The
    // row loop indexes NAMES without a check of its own and relies on this one.
    if ((columns && (JCOL1 < 1 || JCOL2 > NDIM1 || JCOL2 > named)) ||
        (rows && (IROW1 < 1 || IROW2 > NDIM2 || IROW2 > named))) {
        stop_with_message(io, out_unit,
                          "COLUMNS " + std::to_string(JCOL1) + " TO " + std::to_string(JCOL2) + " AND ROWS " +
                              std::to_string(IROW1) + " TO " + std::to_string(IROW2) + " DO NOT LIE WITHIN THE " +
                              std::to_string(NDIM1) + " BY " + std::to_string(NDIM2) + " MATRIX AND ITS " +
                              std::to_string(named) + " NAMES -- STOP EXECUTION (UARRSUBPRW)");
    }
    const MatrixLayout& l = layout_of(OBSERVATION_LAYOUTS, IPRC);
    UCOLLBLDAT(io, JCOL1, JCOL2, 0, l.per_line, l.width + 1, out_unit, NAMES, NNAMES);
    const std::string values = group_of_values(l);
    const fmt::CompiledFormat& first_line = fmt::compile("(1X,A,1P," + values + ")");
    const fmt::CompiledFormat& next_lines = fmt::compile("(13X,1P," + values + ")");
    const int count = columns ? JCOL2 - JCOL1 + 1 : 0;
    for (int r = IROW1; r <= IROW2; ++r) {
        // The stride is the full NDIM1, however few columns are printed: with NDIM1 = 5, row 2 and
        // JCOL1 = 3 the offset is 5 + 2 = 7, element (3, 2).
        const float* row = A + static_cast<std::ptrdiff_t>(r - 1) * NDIM1 + (JCOL1 - 1);
        matrix_row(io, out_unit, first_line, next_lines, NAMES[static_cast<std::size_t>(r - 1)].view(), row, count,
                   l.per_line);
    }
}

}  // namespace vld
