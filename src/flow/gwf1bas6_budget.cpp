// Basic package: the volumetric budget table and the time summary.
#include <cmath>
#include <string>

#include "flow/gwf1bas6.hpp"
#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// 17-character text of a term or total: fixed form from 0.1 up to the
// limit, and for zero; exponent form otherwise (negative values included).
std::string value_text(float x, float limit) {
    // F17.4 leaves 12 places before the point, which is why the table passes a limit just below
    // 1E12. A value of 0.05 or -3 goes to exponent form, and so does a NaN, since it fails every
    // comparison.
    if (x == 0.0f || (x >= 0.1f && x < limit)) return fmt::sprint("(F17.4)", x);
    return fmt::sprint("(1P,E17.4)", x);
}

// The same for a difference, chosen by its absolute value.
std::string difference_text(float d) {
    const float a = std::fabs(d);
    // The limit is ten times lower than that of the table's values, which keeps a place for the
    // minus sign. A difference of -250.5 is thus printed in fixed form, where value_text would use
    // an exponent.
    if (a == 0.0f || (a >= 0.1f && a < 9.99999E10f)) return fmt::sprint("(F17.4)", d);
    return fmt::sprint("(1P,E17.4)", d);
}

// The difference is taken relative to the mean of inflow and outflow: 110 in and 90 out give 100 *
// 20 / 100 = 20 percent. Flow on one side only gives 200 or -200, and two zero totals give 0
// rather than a division by zero.
float percent_discrepancy(float in, float out) {
    const float d = in - out;
    const float avg = (in + out) / 2.0f;
    return avg == 0.0f ? 0.0f : 100.0f * d / avg;
}

}  // namespace

// NBUDTERM is one past the last term in use. Columns 2 and 3 of BUDVAL hold the rates in and out,
// columns 0 and 1 the cumulative volumes. The sums run in single precision in the same order as in
// SGWF1BAS6V; another order or precision could round to a figure that differs from the printed
// one.
float rate_discrepancy(int NBUDTERM, std::span<const std::array<float, 4>> BUDVAL) {
    const int N = std::min<int>(NBUDTERM - 1, static_cast<int>(BUDVAL.size()));
    float TOTRIN = 0.0f, TOTROT = 0.0f;
    for (int i = 0; i < N; ++i) {
        TOTRIN += BUDVAL[i][2];
        TOTROT += BUDVAL[i][3];
    }
    return percent_discrepancy(TOTRIN, TOTROT);
}

void SGWF1BAS6V(Units& io, int NBUDTERM, std::span<const FixedStr<16>> BUDNAM,
                std::span<const std::array<float, 4>> BUDVAL, int STEPNUM, int PERNUM, int IULIST) {
    int N = NBUDTERM - 1;
    // With no terms nothing is written, not even the heading.
    if (N <= 0) return;
    N = std::min<int>(N, static_cast<int>(std::min(BUDNAM.size(), BUDVAL.size())));
    constexpr float LIMIT = 9.99999E11f;

    float TOTRIN = 0.0f, TOTROT = 0.0f, TOTVIN = 0.0f, TOTVOT = 0.0f;
    // All totals are formed before the first line of the table is written, so a stop leaves no
    // half-written table. Testing inside the loop lets the message name the term at which a total
    // first ceased to be finite.
    for (int i = 0; i < N; ++i) {
        TOTRIN += BUDVAL[i][2];
        TOTROT += BUDVAL[i][3];
        TOTVIN += BUDVAL[i][0];
        TOTVOT += BUDVAL[i][1];
        // Finite terms whose sum is not finite leave no discrepancy to show.
        if (!(std::isfinite(TOTRIN) && std::isfinite(TOTROT) && std::isfinite(TOTVIN) && std::isfinite(TOTVOT)))
            stop_with_message(io, IULIST,
                              "THE TOTALS OF THE VOLUMETRIC BUDGET OF TIME STEP " + std::to_string(STEPNUM) +
                                  " IN STRESS PERIOD " + std::to_string(PERNUM) +
                                  " ARE NOT FINITE NUMBERS FROM THE TERM \"" +
                                  std::string(trim_blanks(BUDNAM[i].view())) + "\" ON -- STOP EXECUTION");
    }

    io.write(IULIST,
             "('1'/2X,'VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF',' TIME STEP',I3,' IN STRESS PERIOD',I4/2X,"
             "78('-'))",
             STEPNUM, PERNUM);
    io.write(IULIST,
             "(1X/5X,'CUMULATIVE VOLUMES',6X,'L**3',7X,'RATES FOR THIS TIME STEP',6X,'L**3/T'/5X,18('-'),17X,24('-')"
             "//11X,'IN:',38X,'IN:'/11X,'---',38X,'---')");
    // Each line carries the same term twice, its cumulative volume on the left and its rate on the
    // right; A17 matches the width that value_text returns.
    const char* term_line = "(1X,3X,A16,' =',A17,6X,A16,' =',A17)";
    for (int i = 0; i < N; ++i)
        io.write(IULIST, term_line, BUDNAM[i], value_text(BUDVAL[i][0], LIMIT), BUDNAM[i],
                 value_text(BUDVAL[i][2], LIMIT));
    io.write(IULIST, "(1X/12X,'TOTAL IN =',A,14X,'TOTAL IN =',A)", value_text(TOTVIN, LIMIT),
             value_text(TOTRIN, LIMIT));

    io.write(IULIST, "(1X/10X,'OUT:',37X,'OUT:'/10X,4('-'),37X,4('-'))");
    for (int i = 0; i < N; ++i)
        io.write(IULIST, term_line, BUDNAM[i], value_text(BUDVAL[i][1], LIMIT), BUDNAM[i],
                 value_text(BUDVAL[i][3], LIMIT));
    io.write(IULIST, "(1X/11X,'TOTAL OUT =',A,13X,'TOTAL OUT =',A)", value_text(TOTVOT, LIMIT),
             value_text(TOTROT, LIMIT));

    io.write(IULIST, "(1X/12X,'IN - OUT =',A,14X,'IN - OUT =',A)", difference_text(TOTVIN - TOTVOT),
             difference_text(TOTRIN - TOTROT));
    io.write(IULIST, "(1X/1X,'PERCENT DISCREPANCY =',F15.2,5X,'PERCENT DISCREPANCY =',F15.2///)",
             percent_discrepancy(TOTVIN, TOTVOT), percent_discrepancy(TOTRIN, TOTROT));
}

void SGWF1BAS6T(Units& io, int STEPNUM, int PERNUM, float DELT, float TPER, float TSIM, int TIMECODE, int IULIST) {
    io.write(IULIST, "(1X///10X,'TIME SUMMARY AT END OF TIME STEP ',I3,' IN STRESS PERIOD ',I4)", STEPNUM, PERNUM);
    // Zero marks a TIMECODE outside 1 to 5. The later test for equality is exact, because factor
    // only ever holds one of the constants assigned here.
    float factor = 0.0f;
    switch (TIMECODE) {
        case 1: factor = 1.0f; break;
        case 2: factor = 60.0f; break;
        case 3: factor = 3600.0f; break;
        case 4: factor = 86400.0f; break;
        // A year is 365.25 days of 86400 seconds, the same length the conversion back to years
        // uses below; the two must agree for a time in years to print as itself.
        case 5: factor = 3.15576E7f; break;
        default: break;
    }
    // Without a known unit the times cannot be converted, so they are printed once as they stand,
    // in the model's own unit.
    if (factor == 0.0f) {
        io.write(IULIST,
                 "(21X,'     TIME STEP LENGTH =',G15.6/21X,'   STRESS PERIOD TIME =',G15.6/21X,"
                 "'TOTAL SIMULATION TIME =',G15.6)",
                 DELT, TPER, TSIM);
        return;
    }
    // Converts to seconds first, then divides from each unit to the next. With TIMECODE 4 and t =
    // 0.5 this gives 43200 seconds, 720 minutes, 12 hours, 0.5 days and about 0.00137 years.
    auto units = [factor](float t) {
        std::array<float, 5> v{};
        v[0] = factor * t;
        v[1] = v[0] / 60.0f;
        v[2] = v[1] / 60.0f;
        v[3] = v[2] / 24.0f;
        v[4] = v[3] / 365.25f;
        return v;
    };
    io.write(IULIST, "(19X,' SECONDS     MINUTES      HOURS',7X,'DAYS        YEARS'/20X,59('-'))");
    const std::array<float, 5> step = units(DELT), period = units(TPER), total = units(TSIM);
    io.write(IULIST, "(1X,'  TIME STEP LENGTH',1P,5G12.5)", step[0], step[1], step[2], step[3], step[4]);
    io.write(IULIST, "(1X,'STRESS PERIOD TIME',1P,5G12.5)", period[0], period[1], period[2], period[3], period[4]);
    io.write(IULIST, "(1X,'        TOTAL TIME',1P,5G12.5)", total[0], total[1], total[2], total[3], total[4]);
}

}  // namespace vld
