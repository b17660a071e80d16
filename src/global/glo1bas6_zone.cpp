// Zone and multiplier arrays: read once per simulation at the end of the
// global read phase, for the array parameters to select and scale cells.
#include <cmath>
#include <cstdint>
#include <string>

#include "global/glo1bas6.hpp"
#include "global/one_record.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

constexpr int LINE_LENGTH = 200;

// Reads the next line of a ZONE or MULT file; the end of the file stops the
// run with a message naming the file and the array whose line is missing.
void read_array_line(Units& io, int unit, int IUGLOB, std::string_view what, int index, FixedStr<LINE_LENGTH>& line) {
    if (io.read_line(unit, line).ok()) return;
    io.write(IUGLOB,
             "(1X,/1X,'ERROR READING THE ',A,' OF ARRAY ',I3,' ON UNIT ',I4,' (FILE \"',A,'\"):',/1X,"
             "'THE FILE ENDS BEFORE IT -- STOP EXECUTION (SGLO1BAS6RP)')",
             what, index, unit, io.name_of(unit));
    USTOP(" ");
}

// The print code of a function line: a word shorter than 20 characters read
// as an integer in 20 columns; anything else is 0.
int function_print_code(std::string_view word) {
    if (word.size() >= 20) return 0;
    char field[20];
    std::fill(field, field + 20, ' ');
    std::copy(word.begin(), word.end(), field + (20 - word.size()));
    std::int32_t code = 0;
    const fmt::InItem item(code);
    OneRecord src(std::string_view(field, 20));
    static const fmt::CompiledFormat& i20 = fmt::compile("(I20)");
    if (!fmt::read_formatted(i20, std::span<const fmt::InItem>(&item, 1), src).ok()) return 0;
    return code;
}

// A term of a function line that leaves a value that is not a finite number
// in the array (a division by a zero array, a product beyond the largest
// number) stops the run at once, naming the array, the term and the first
// such cell: every parameter scaled by the array would take it.
void stop_unless_finite_term(Units& io, int IUGLOB, const float* target, int NUMCOL, std::int64_t plane,
                             const FixedStr<10>& name, char op, std::string_view operand) {
    for (std::int64_t k = 0; k < plane; ++k) {
        const float v = target[k];
        if (std::isfinite(v)) continue;
        io.write(IUGLOB,
                 "(1X,/1X,'CALCULATED MULTIPLIER ARRAY ',A,': THE TERM ',A,' ARRAY ',A,' LEAVES THE VALUE ',A,"
                 "' AT ROW',I6,', COLUMN',I6,', NOT A FINITE NUMBER -- STOP EXECUTION (SGLO1BAS6RP)')",
                 name.trimmed(), std::string_view(&op, 1), operand,
                 std::isnan(v) ? "NaN" : (v > 0.0f ? "Infinity" : "-Infinity"), static_cast<int>(k / NUMCOL) + 1,
                 static_cast<int>(k % NUMCOL) + 1);
        USTOP(" ");
    }
}

// Evaluates the function line of multiplier array M into layer M, strictly
// from left to right, and prints it as the print code at the end of the
// line asks.
void calculate_multiplier(Units& io, int mult_unit, int IUGLOB, int M, std::int64_t plane, float* MULTARR,
                          Array1<FixedStr<10>, MXPAR>& MULTNAME, int NUMCOL, int NUMROW) {
    float* target = MULTARR + (M - 1) * plane;
    io.write_line(IUGLOB, " ");
    io.write(IUGLOB, "(1X,'Calculated multiplier array: ',A)", MULTNAME[M]);
    for (std::int64_t k = 0; k < plane; ++k) target[k] = 0.0f;

    FixedStr<LINE_LENGTH> line;
    read_array_line(io, mult_unit, IUGLOB, "FUNCTION LINE", M, line);
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    float r = 0.0f;
    char op = ' ';  // the first term is added
    std::string_view print_word;
    for (bool first = true;; first = false) {
        if (!first) {
            URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, IUGLOB, mult_unit);
            const std::string_view w = word_at(line, wordfirst, wordlast);
            if (w != "+" && w != "-" && w != "*" && w != "/") {
                print_word = w;
                break;
            }
            op = w[0];
        }
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, IUGLOB, mult_unit);
        const std::string_view operand = word_at(line, wordfirst, wordlast);
        io.write(IUGLOB, "(1X,'                        ',A,' ARRAY ',A)", std::string_view(&op, 1), operand);

        FixedStr<10> key(operand);
        UPCASE(key);
        int J = 0;
        for (int j = 1; j <= M; ++j) {
            FixedStr<10> name = MULTNAME[j];
            UPCASE(name);
            if (name == key) {
                J = j;
                break;
            }
        }
        if (J == 0) {
            io.write(IUGLOB, "(1X,'ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED:',A)", operand);
            USTOP(" ");
        }
        const float* source = MULTARR + (J - 1) * plane;
        switch (op) {
            case '-':
                for (std::int64_t k = 0; k < plane; ++k) target[k] -= source[k];
                break;
            case '*':
                for (std::int64_t k = 0; k < plane; ++k) target[k] *= source[k];
                break;
            case '/':
                for (std::int64_t k = 0; k < plane; ++k) target[k] /= source[k];
                break;
            default:
                for (std::int64_t k = 0; k < plane; ++k) target[k] += source[k];
                break;
        }
        stop_unless_finite_term(io, IUGLOB, target, NUMCOL, plane, MULTNAME[M], op, operand);
    }

    const int print_code = function_print_code(print_word);
    if (print_code >= 0)
        ULAPRWC(io, target, NUMCOL, NUMROW, 0, IUGLOB, print_code, std::string(" MULT. ARRAY: ") + MULTNAME[M].str());
}

}  // namespace

void SGLO1BAS6RP(Units& io, int zone_unit, int mult_unit, int NUMCOL, int NUMROW, int IUGLOB, int NMULTARR,
                 int NZONEARR, float* MULTARR, std::int32_t* ZONEARR, int MULTCOUNT, int ZONECOUNT,
                 Array1<FixedStr<10>, MXPAR>& MULTNAME, Array1<FixedStr<10>, MXPAR>& ZONENAME) {
    const std::int64_t plane = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    FixedStr<LINE_LENGTH> line;

    // The counts were checked against the reserved space when it was reserved.
    for (int M = 1; M <= MULTCOUNT && M <= NMULTARR; ++M) {
        read_array_line(io, mult_unit, IUGLOB, "NAME LINE", M, line);
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, r, IUGLOB, mult_unit);
        MULTNAME[M] = word_at(line, wordfirst, wordlast);
        URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, IUGLOB, mult_unit);
        if (word_at(line, wordfirst, wordlast) == "FUNCTION") {
            calculate_multiplier(io, mult_unit, IUGLOB, M, plane, MULTARR, MULTNAME, NUMCOL, NUMROW);
        } else {
            U2DREL(io, MULTARR + (M - 1) * plane, std::string(" MULT. ARRAY: ") + MULTNAME[M].str(), NUMROW, NUMCOL, 0,
                   mult_unit, IUGLOB);
        }
    }

    if (ZONECOUNT <= 0) return;
    for (int N = 1; N <= NZONEARR; ++N) {
        read_array_line(io, zone_unit, IUGLOB, "NAME LINE", N, line);
        ZONENAME[N] = line.view().substr(0, 10);
        U2DINT(io, ZONEARR + (N - 1) * plane, std::string("  ZONE ARRAY: ") + ZONENAME[N].str(), NUMROW, NUMCOL, 0,
               zone_unit, IUGLOB);
    }
}

}  // namespace vld
