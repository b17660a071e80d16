// End-of-simulation report: notices, end date and time, elapsed run time.
#include <chrono>
#include <cmath>
#include <ctime>

#include "global/glo1bas6.hpp"

namespace vld {

// Reports how a run ended: a pointer to any NOTICE messages, the end date and time, and the
// elapsed time. The clock is read into eight integers, the start and end readings are subtracted
// into one float of seconds, and that float is split into days down to milliseconds before a line
// is formatted. The split is made once, so the console and the global file show the same figures.
DateTime date_and_time_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0. The offset arrives in seconds, so 3600 is stored
    // as 60 minutes.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, static_cast<int>(local.tm_gmtoff / 60),
            local.tm_hour,        local.tm_min,     local.tm_sec,  static_cast<int>(ms)};
}

namespace {

// Whole days between two dates from the month and day only; the end year
// decides the leap day (every fourth year).
int days_between(const DateTime& start, const DateTime& end) {
    static constexpr int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int start_month = start[1], start_day = start[2];
    const int end_month = end[1], end_day = end[2];
    // A month outside 1 to 12 would index past month_days; 0 days leaves only the clock-time
    // difference.
    if (start_month < 1 || start_month > 12 || end_month < 1 || end_month > 12) return 0;
    if (start_month == end_month) return end_day > start_day ? end_day - start_day : 0;
    const int leap = end[0] % 4 == 0 ? 1 : 0;
    // Counts both end months: November to February gives 2 - 11 + 1 = -8, plus 12 makes 4.
    int months = end_month - start_month + 1;
    if (end_month < start_month) months += 12;
    int days = 0;
    int m = start_month;
    for (int k = 1; k <= months; ++k) {
        const int length = month_days[m] + (m == 2 ? leap : 0);
        // 30 December to 2 January gives 31 - 30 = 1 from the first month plus 2 from the last, 3
        // days.
        if (k == 1)
            days += length - start_day;
        else if (k == months)
            days += end_day;
        else
            days += length;
        m = m % 12 + 1;
    }
    return days;
}

void write_date_line(Units& io, int unit, const DateTime& t) {
    io.write(unit, "(1X,'Run end date and time (yyyy/mm/dd hh:mm:ss): ',I4,'/',I2.2,'/',I2.2,1X,I2,':',I2.2,':',I2.2)",
             t[0], t[1], t[2], t[4], t[5], t[6]);
}

// The lines with hours or days print rounded_seconds; the shorter ones print seconds with
// milliseconds.
struct ElapsedParts {
    int days, hours, minutes, seconds, milliseconds, rounded_seconds;
};

// Each fmod leaves the remainder for the next smaller unit: 3725.25 s becomes 1 hour, 2 minutes, 5
// seconds and 250 milliseconds.
ElapsedParts split_elapsed(float E) {
    ElapsedParts p{};
    p.days = static_cast<int>(E / 86400.0f);
    float S = std::fmod(E, 86400.0f);
    p.hours = static_cast<int>(S / 3600.0f);
    S = std::fmod(S, 3600.0f);
    p.minutes = static_cast<int>(S / 60.0f);
    S = std::fmod(S, 60.0f);
    p.seconds = static_cast<int>(S);
    S = std::fmod(S, 1.0f);
    p.milliseconds = static_cast<int>(std::lround(S * 1000.0f));
    // Taken before the carry below raises seconds, otherwise the same fraction would be counted
    // twice.
    p.rounded_seconds = S >= 0.5f ? p.seconds + 1 : p.seconds;
    // A fraction of 0.9995 s or more rounds to a whole second: carry it, so
    // that the three-digit field shows 000 instead of overflowing.
    if (p.milliseconds >= 1000) {
        p.milliseconds -= 1000;
        ++p.seconds;
        if (p.seconds == 60 && p.minutes > 0) {
            p.seconds = 0;
            ++p.minutes;
        }
    }
    return p;
}

// The largest nonzero unit selects the format.
void write_elapsed_line(Units& io, int unit, const ElapsedParts& p) {
    if (p.days > 0)
        io.write(unit, "(1X,'Elapsed run time: ',I3,' Days, ',I2,' Hours, ',I2,' Minutes, ',I2,' Seconds',/)", p.days,
                 p.hours, p.minutes, p.rounded_seconds);
    else if (p.hours > 0)
        io.write(unit, "(1X,'Elapsed run time: ',I2,' Hours, ',I2,' Minutes, ',I2,' Seconds',/)", p.hours, p.minutes,
                 p.rounded_seconds);
    else if (p.minutes > 0)
        io.write(unit, "(1X,'Elapsed run time: ',I2,' Minutes, ',I2,'.',I3.3,' Seconds',/)", p.minutes, p.seconds,
                 p.milliseconds);
    else
        io.write(unit, "(1X,'Elapsed run time: ',I2,'.',I3.3,' Seconds',/)", p.seconds, p.milliseconds);
}

}  // namespace

// Single terms may be negative and cancel in the sum: 31 January 23:59:50 to 1 February 00:00:05
// is 86400 - 82800 - 3540 - 45 = 15 s.
float elapsed_run_seconds(const DateTime& start, const DateTime& end) {
    float E = static_cast<float>(days_between(start, end) * 86400);
    E = E + static_cast<float>(end[4] - start[4]) * 3600.0f;
    E = E + static_cast<float>(end[5] - start[5]) * 60.0f;
    E = E + static_cast<float>(end[6] - start[6]);
    E = E + static_cast<float>(end[7] - start[7]) * 0.001f;
    return E;
}

void GLO1BAS6ET(Run& run, const DateTime& RUNSTART, int IUGLOB, int PTIMEFLG, int NNOTICE) {
    GLO1BAS6ET(run, RUNSTART, date_and_time_now(), IUGLOB, PTIMEFLG, NNOTICE);
}

void GLO1BAS6ET(Run& run, const DateTime& RUNSTART, const DateTime& END, int IUGLOB, int PTIMEFLG, int NNOTICE) {
    Units& io = run.io;
    if (NNOTICE == 1)
        io.write(
            IUGLOB,
            "(/,1X,'A Message has been generated concerning this simulation.',/,1X,'Search above for \"NOTICE\".')");
    else if (NNOTICE > 1)
        io.write(IUGLOB,
                 "(/,1X,I3,' Messages have been generated concerning this simulation.',/,1X,"
                 "'Search above for \"NOTICE\".')",
                 NNOTICE);

    // Only the master writes to the console; the global file depends on PTIMEFLG alone.
    if (run.is_master()) write_date_line(io, CONSOLE, END);
    const ElapsedParts parts = split_elapsed(elapsed_run_seconds(RUNSTART, END));
    if (run.is_master()) write_elapsed_line(io, CONSOLE, parts);
    if (PTIMEFLG > 0) {
        io.write_line(IUGLOB, " ");
        write_date_line(io, IUGLOB, END);
        write_elapsed_line(io, IUGLOB, parts);
    }
}

}  // namespace vld
