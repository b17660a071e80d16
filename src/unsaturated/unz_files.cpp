#include "unsaturated/unz_files.hpp"

#include <cmath>
#include <string>

#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

// The file behind input unit IN, for messages.
std::string input_file(Units& io, int IN, std::string_view package) {
    std::string text = std::string(package) + " FILE ON UNIT " + std::to_string(IN);
    const std::string name = io.name_of(IN);
    if (!name.empty()) text += " (\"" + name + "\")";
    return text;
}

// Whether a real read from input, truncated toward zero, is the integer N.
bool truncates_to(float x, int N) { return std::trunc(static_cast<double>(x)) == static_cast<double>(N); }

}  // namespace

ItemLine::ItemLine(Units& io, int IN, int IOUT, std::string_view package, std::string_view routine)
    : io_(io), IN_(IN), IOUT_(IOUT), package_(package), routine_(routine) {
    URDCOM(io_, IN_, IOUT_, LINE_);
}

void ItemLine::next(std::string_view item, int code, int& N, float& R) {
    int ISTART = 0, ISTOP = 0;
    // The word is found first without conversion, so that a missing item is
    // told from an item that reads as zero.
    const int at = LLOC_;
    URWORD(io_, LINE_, LLOC_, ISTART, ISTOP, 0, N, R, IOUT_, IN_);
    if (ISTOP < ISTART || word_at(LINE_, ISTART, ISTOP).find_first_not_of(' ') == std::string_view::npos)
        stop_with_message(io_, IOUT_,
                          "ITEM " + std::string(item) + " IS MISSING FROM THE LINE \"" +
                              std::string(LINE_.trimmed()) + "\" OF THE " + input_file(io_, IN_, package_) +
                              " -- STOP EXECUTION (" + std::string(routine_) + ")");
    LLOC_ = at;
    URWORD(io_, LINE_, LLOC_, ISTART, ISTOP, code, N, R, IOUT_, IN_);
}

int ItemLine::integer(std::string_view item) {
    int N = 0;
    float R = 0.0f;
    next(item, 2, N, R);
    return N;
}

float ItemLine::real(std::string_view item) {
    int N = 0;
    float R = 0.0f;
    next(item, 3, N, R);
    return R;
}

void read_output_times(Units& io, int IN, int IOUT, float* TIMES, int NTIMES, std::string_view package,
                       std::string_view routine) {
    for (int i = 1; i <= NTIMES; ++i) {
        ItemLine line(io, IN, IOUT, package, routine);
        const std::string entry = " OF OUTPUT TIME " + std::to_string(i);
        TIMES[i - 1] = line.real("STRESS PERIOD" + entry);
        TIMES[NTIMES + i - 1] = line.real("TIME" + entry);
    }
}

bool output_time_due(const float* TIMES, int NTIMES, int PERNUM, int STEPNUM, float TSIM, float TOLERANCE) {
    if (NTIMES <= 0) return true;
    for (int i = 0; i < NTIMES; ++i) {
        if (!truncates_to(TIMES[i], PERNUM)) continue;
        const float t = TIMES[NTIMES + i];
        if (t < 0.0f) {
            if (truncates_to(std::fabs(t), STEPNUM)) return true;
        } else if (std::fabs(TSIM - t) <= TOLERANCE) {
            return true;
        }
    }
    return false;
}

std::string derived_file_name(const FixedStr<200>& NAMEFILE, std::string_view SUFFIX) {
    const std::string_view name = NAMEFILE.view();
    const std::size_t blank = name.find(' ');
    if (blank == std::string_view::npos || blank < 5) return std::string(trim_right(name)) + std::string(SUFFIX);
    return std::string(name.substr(0, blank - 4)) + std::string(SUFFIX);
}

void open_output_file(Units& io, int UNIT, const std::string& NAME, int IOUT, std::string_view what,
                      std::string_view routine) {
    const std::string tail = " -- STOP EXECUTION (" + std::string(routine) + ")";
    if (UNIT == 0 || UNIT > MAX_UNIT || UNIT < -MAX_UNIT)
        stop_with_message(io, IOUT,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(UNIT < 0 ? -static_cast<long long>(UNIT) : UNIT) +
                              ": A UNIT LIES BETWEEN 1 AND " + std::to_string(MAX_UNIT) + tail);
    const int unit = UNIT < 0 ? -UNIT : UNIT;
    if (unit >= 96 && unit <= 99)
        stop_with_message(io, IOUT,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": UNITS 96 TO 99 ARE RESERVED" + tail);
    if (io.is_open(unit) && io.name_of(unit) != NAME)
        stop_with_message(io, IOUT,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": THE UNIT ALREADY HOLDS \"" + io.name_of(unit) + "\"" + tail);
    const OpenResult r =
        io.open(unit, NAME, FileStatus::Unknown, UNIT > 0 ? FileForm::Formatted : FileForm::Binary, FileAction::Write);
    if (!r.ok)
        stop_with_message(io, IOUT,
                          "THE " + std::string(what) + " FILE \"" + NAME + "\" CANNOT BE OPENED ON UNIT " +
                              std::to_string(unit) + ": " + r.message + tail);
}

}  // namespace vld
