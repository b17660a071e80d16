// Cross-checks the format engine against gfortran, byte for byte: a generated
// Fortran program writes and reads a few thousand values through a table of
// formats, and the engine must print and read the same. Skipped when gfortran
// is not on PATH.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vld::fmt;

// The shell's command -v looks the name up without running it, and the exit status is 0 just when
// it is found. Its output is discarded so that it does not mix with the test log.
bool have_gfortran() { return std::system("command -v gfortran >/dev/null 2>&1") == 0; }

// Deterministic generator: the same seed gives the same values on every run, so a difference found
// once can be reproduced.
struct SplitMix {
    std::uint64_t s;
    // The state advances by an odd constant, so it runs through all 2^64 values before it repeats.
    // The shifts and multiplications then mix it. The arithmetic relies on unsigned wraparound.
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's significand holds, so the conversion and the
    // scaling are exact and the result lies in [0, 1), never 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Gives 0 to n - 1, so n must be positive: zero would divide by zero. below(81), for example,
    // gives 0 to 80.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// Reals that exercise rounding, ties, the G boundaries, signs, denormals,
// overflow to infinity and random magnitudes from 1e-40 to 1e40.
std::vector<double> real_values() {
    // clang-format off
    std::vector<double> v = {0.0,      -0.0,     0.125,    -0.125,   2.5,      -2.5,     0.5,      1.5,
                             0.375,    0.0625,   1.25,     12.5,     0.1,      0.09999,  0.099999, 0.0999995,
                             0.09999949, 0.09999951, 9.9999, 9.99995,  99999.5,  99999.49, 99999.51, 999999.5,
                             9999999.5, 0.95,    0.995,    9.5,      99.5,     999.5,    1e-5,     1e5,
                             1e10,     1e-10,    123.456,  -123.456, 1e-40,    1.2e-40,  1e-45,    3.4e38,
                             1e38,     1e30,     1e-30,    1e100,    1e-100,   1e300,    1e-300,   1e-310,
                             1e15,     1e16,     1e17,     123456789.0, 5e-6,  0.05,     0.0005,   999.9996,
                             0.00099999, 123456.7, 12345.0, 9.96,     99.96,    -99.96,   1.2345,   -0.0001,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             static_cast<double>(std::numeric_limits<float>::max()), std::nan("")};
    // clang-format on
    for (int d : {1, 3, 4, 5, 6, 7, 9, 17}) {
        // Runs from well under 0.1 to past 10^d, so that both ends of the range in which G editing
        // with d digits uses the F form are crossed.
        for (int k = -2; k <= d + 1; ++k) {
            // Halfway between the largest d-digit number below 10^k and 10^k itself. With d = 3
            // and k = 0 this is 0.9995, which goes to 0.999 or to 1.00 when rounded to three
            // digits.
            const double b = std::pow(10.0, k) * (1 - 0.5 * std::pow(10.0, -d));
            // The neighbours on either side of the computed value make the rounding decision fall
            // both ways. The second argument of nextafter only gives the direction.
            v.insert(v.end(), {b, std::nextafter(b, 0.0), std::nextafter(b, 1e300)});
        }
    }
    // The draws below share this one generator, so adding, removing or reordering a draw changes
    // every value that follows.
    SplitMix rng{12345};
    for (int n = 0; n < 360; ++n) {
        const double mant = 1 + 9 * rng.unit();
        // The exponent runs from -40 to 40, and the mantissa above lies from 1 up to 10.
        const int e = rng.below(81) - 40;
        const double x = mant * std::pow(10.0, e);
        v.push_back(rng.below(2) ? -x : x);
    }
    // An odd number over 16 always has four decimals ending in 5, and a double holds it exactly:
    // 1/16 is 0.0625, a true tie when three decimals are printed. The largest is 399999/16 =
    // 24999.9375.
    for (int n = 0; n < 40; ++n) v.push_back(static_cast<double>(rng.below(200000) * 2 + 1) / 16.0);  // exact ties
    return v;
}

// Narrows every double, so 1e100 becomes infinity and 1e-100 becomes zero, then adds values that
// only single precision can place next to a rounding boundary.
std::vector<float> float_values(const std::vector<double>& reals) {
    std::vector<float> f;
    for (double d : reals) f.push_back(static_cast<float>(d));
    for (int d : {1, 3, 5, 6, 7}) {
        for (int k = -2; k <= d + 1; ++k) {
            // The boundary itself is not added again, because the narrowing loop already brought
            // it in from real_values, whose digit counts include these. The neighbours must be
            // taken in float: adjacent doubles mostly narrow to the same float.
            const float b = static_cast<float>(std::pow(10.0, k) * (1 - 0.5 * std::pow(10.0, -d)));
            f.insert(f.end(), {std::nextafter(b, 0.0f), std::nextafter(b, 1e30f)});
        }
    }
    return f;
}

// Mixes changes of digit count and the two ends of the 32-bit range with random values of one to
// ten digits and either sign.
std::vector<std::int32_t> int_values() {
    // The smallest value is written as a subtraction because 2147483648 alone does not fit an int
    // literal.
    std::vector<std::int32_t> v = {0,   1,    -1,    9,      -9,     10,      -10,        99,
                                   999, 9999, 99999, -99999, 100000, -100000, 2147483647, -2147483647 - 1};
    SplitMix rng{777};
    for (int n = 0; n < 120; ++n) {
        const int digits = 1 + rng.below(10);
        // Picking the digit count first spreads the lengths; drawing from the full range directly
        // would give nearly always nine or ten digits. The value is held in 64 bits because ten
        // digits can exceed the 32-bit range.
        std::int64_t x = static_cast<std::int64_t>(rng.next() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
        // One division is enough, since x is below 10^10: 5000000000 becomes 500000000, which
        // fits.
        if (x > 2147483647) x /= 10;
        v.push_back(static_cast<std::int32_t>(rng.below(2) ? -x : x));
    }
    return v;
}

// clang-format off
const std::vector<std::int64_t> kBigInts = {9000000000LL, -9000000000LL, 2147483648LL, -2147483649LL,
                                            std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::min(), 123456789012345LL};
// clang-format on

struct RealFormat {
    // The text must fit in the 40 characters that the generated program gives each format.
    const char* format;
    // Must be 1, 2 or 3: put4 and put8 in the Fortran program have a branch for just these, and
    // write_n holds three copies.
    int items;
};

// Real formats; every one is written with `items` copies of the value.
// clang-format off
const RealFormat kRealFormats[] = {
    {"(F6.3)", 1},         {"(F10.0)", 1},         {"(F12.4)", 1},        {"(F5.1)", 1},
    {"(F0.3)", 1},         {"(F25.17)", 1},        {"(E12.4)", 1},        {"(E10.3)", 1},
    {"(1PE12.4)", 1},      {"(1PE14.6)", 1},       {"(1PE11.3)", 1},      {"(ES12.4)", 1},
    {"(EN12.3)", 1},       {"(EN15.6)", 1},        {"(D15.7)", 1},        {"(E12.4E3)", 1},
    {"(E25.17E3)", 1},     {"(ES23.15E3)", 1},     {"(G12.5)", 1},        {"(G14.6)", 1},
    {"(1PG12.5)", 1},      {"(1PG14.6)", 1},       {"(G10.3)", 1},        {"(G15.7)", 1},
    {"(G12.5E3)", 1},      {"(G25.17)", 1},        {"(G8.1)", 1},         {"(1P,E12.4,0P,F10.3,1X,E12.4)", 3},
    {"(-1PF12.4,1X,E12.4)", 2}, {"(2PF12.4,1X,E12.4,1X,G12.5)", 3}, {"(-1PE12.4,1X,G12.5)", 2},
    {"(SP,F10.3,E12.4,G12.5)", 3}, {"(1PD15.7)", 1},      {"(1PE13.4E3)", 1},    {"(2PG12.5)", 1},
    {"(-2PE12.4)", 1},     {"(3PE12.4)", 1},       {"(F3.0)", 1},         {"(F1.0)", 1},
    {"(E9.2)", 1},         {"(ES10.3E1)", 1},      {"(EN12.3E3)", 1},     {"(G5.1)", 1},
    {"(G6.2)", 1},         {"(F2.1)", 1},          {"(1PG10.3)", 1},      {"(-1PG14.6)", 1},
    // clang-format on
};

// EN editing of a single-precision value one or two units in the last place
// below a power of ten: gfortran picks the digit count there with its own
// single-precision arithmetic (it prints 999.99994 as "999.999900E+00" in
// EN15.6), which the engine does not imitate; such values are not compared.
bool just_below_power_of_ten(float v) {
    const float a = std::fabs(v);
    // Zero and NaN both fail the comparison with zero, and infinity is excluded too, so the
    // logarithms below get only finite positive arguments.
    if (!(a > 0) || !std::isfinite(a)) return false;
    const float up2 = std::nextafter(std::nextafter(a, INFINITY), INFINITY);
    // The whole part of the logarithm changes only if a power of ten lies within the two steps.
    // For 999.99994 it goes from 2 to 3, giving true; for 1000 it is 3 both times, giving false.
    return std::floor(std::log10(static_cast<double>(up2))) > std::floor(std::log10(static_cast<double>(a)));
}
// Overload for the generic check_reals, which calls this with either type: no double is left out
// of the comparison.
bool just_below_power_of_ten(double) { return false; }

// G editing of zero takes the exponent form: the twin with E in place of G.
std::string zero_twin(std::string f) {
    // Replaces each G and leaves the rest, so (G12.5E3) becomes (E12.5E3). A format without G
    // comes back unchanged, and the output test relies on that to tell whether a format has G.
    for (char& c : f)
        if (c == 'G') c = 'E';
    return f;
}

// The order matters: for each integer the generated program writes one block per entry in this
// order, and the comparison takes them back in the same order.
const char* const kIntFormats[] = {"(I1)", "(I5)", "(I12)", "(I5.3)", "(I0)", "(G12.5)", "(SP,I6)", "(I12.10)"};

// Field texts that gfortran reads with the input formats below.
// clang-format off
const char* const kFields[] = {"   12345", " 1.5E3", "1.5-3",   "1.5+3",    "1 2 3",     "",        "1.5D3",
                               "-.5",      "+5.",    "1e",      "abc",      "1.5",       "-0",      "3.4e39",
                               "0.1",      "  .1234567890123", "123456789", "1e-40",   "-7e-2",   "999999999999",
                               "2147483648", "-2147483648", "12 34", "1.5e+03", "0.3333333333333333333", "17"};
// clang-format on
const char* const kInFormats[] = {"(F8.3)",  "(F12.0)", "(E10.2)",   "(G8.2)",
                                  "(D20.5)", "(I12)",   "(BZ,F8.3)", "(2PF8.3)"};

// Builds a Fortran character literal. An apostrophe inside is doubled, as Fortran requires, so
// don't becomes 'don''t'.
std::string fortran_string(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        q.push_back(c);
        if (c == '\'') q.push_back('\'');
    }
    return q + "'";
}

// Produces an array assignment for the generated program. The explicit character length lets items
// of different lengths stand in one constructor; shorter ones are padded with blanks. The list
// must not be empty, because the closing bracket is written after the last item.
std::string char_array(const std::string& name, const std::vector<std::string>& items, int len) {
    std::ostringstream o;
    o << "  " << name << " = [character(len=" << len << ") :: &\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        o << "    " << fortran_string(items[i]) << (i + 1 < items.size() ? ", &\n" : "]\n");
    return o.str();
}

// Puts the whole output text into a single element, which callers take as [0]. The span refers to
// the caller's initializer list, which lives through the call.
std::vector<std::string> formatted_records(const std::string& format, std::initializer_list<OutItem> items) {
    return {to_string(compile(format), std::span<const OutItem>(items.begin(), items.size()))};
}

std::string list_record(std::initializer_list<OutItem> items) {
    // Each record replaces the previous one, so after several records only the last would remain.
    // The line is copied into the string because it arrives as a view.
    struct One final : RecordSink {
        std::string s;
        void record(std::string_view line) override { s = line; }
    } sink;
    write_list(std::span<const OutItem>(items.begin(), items.size()), sink);
    return sink.s;
}

// Shared frame of both tests: SetUp skips without the compiler, run builds and executes a program
// and returns its output blocks, and TearDown removes the working directory.
class FormatOracle : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        if (!have_gfortran()) GTEST_SKIP() << "gfortran is not on PATH";
    }

    // Writes prog.f90 and the data file, compiles and runs them, and splits
    // the output at the "@@" marker lines.
    void run(const std::string& program, const std::string& data, std::vector<std::string>& blocks) {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("veldran_fmt_oracle_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the compiler reads it. The same holds for the data file.
        std::ofstream(dir_ / "prog.f90") << program;
        std::ofstream(dir_ / "data.txt") << data;
        // The change of directory makes the relative file names in the Fortran source resolve
        // here, and the && chain turns a failure of any step into a nonzero status. The line
        // length option is needed because the cnt list is written on one line that exceeds the
        // usual 132 columns.
        const std::string cmd = "cd '" + dir_.string() +
                                "' && gfortran -O0 -ffree-line-length-none prog.f90 -o prog > build.log 2>&1 && ./prog";
        // A failed assertion returns from run only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "gfortran build or run failed in " << dir_;
        std::ifstream in(dir_ / "out.txt");
        std::string line, block;
        bool first = true;
        while (std::getline(in, line)) {
            // A marker closes the block even when it is empty, so the count of blocks follows the
            // count of markers. The lines a, b and @@ give the block "a\nb".
            if (line == "@@") {
                blocks.push_back(block);
                block.clear();
                first = true;
                continue;
            }
            // The flag, rather than a test for an empty block, decides on the separator, so an
            // empty first line is kept: an empty line followed by b gives "\nb".
            if (!first) block.push_back('\n');
            block += line;
            first = false;
        }
    }

    // After a skip dir_ is still empty and nothing is removed. The error_code form keeps a failed
    // removal from throwing.
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    fs::path dir_;
};

// Collects differences so that one run shows many of them instead of stopping at the first.
struct Mismatches {
    int count = 0;
    std::ostringstream report;
    void add(const std::string& what, const std::string& ours, const std::string& theirs) {
        // The count goes on past 25 while the text stops there, so the total stays right and the
        // report stays readable.
        if (++count <= 25) report << what << "\n  ours:     [" << ours << "]\n  gfortran: [" << theirs << "]\n";
    }
};

// Both sides walk the same values in the same order: the data file feeds the program, which writes
// one block per output, and the checks consume the blocks one by one. A change to the order or
// number of writes must be made on both sides.
TEST_F(FormatOracle, OutputMatchesGfortran) {
    const std::vector<double> reals = real_values();
    const std::vector<float> floats = float_values(reals);
    const std::vector<std::int32_t> ints = int_values();

    // These three lists run in parallel: index j gives a format, its twin and its number of items.
    std::vector<std::string> real_formats, twins;
    std::vector<int> counts;
    for (const RealFormat& f : kRealFormats) {
        real_formats.push_back(f.format);
        counts.push_back(f.items);
        twins.push_back(zero_twin(f.format));
    }
    std::ostringstream data;
    // Each group starts with its count, which the program reads into m before looping. The groups
    // come as singles, doubles, integers and 64-bit integers.
    data << floats.size() << "\n";
    // Reals travel as the integer value of their bits, so both sides start from the identical
    // number, including NaN, infinities and negative zero, without any decimal conversion. 1.0 in
    // single precision is sent as 1065353216.
    for (float f : floats) data << std::bit_cast<std::int32_t>(f) << "\n";
    data << reals.size() << "\n";
    for (double d : reals) data << std::bit_cast<std::int64_t>(d) << "\n";
    data << ints.size() << "\n";
    for (std::int32_t i : ints) data << i << "\n";
    data << kBigInts.size() << "\n";
    for (std::int64_t k : kBigInts) data << k << "\n";

    std::ostringstream p;
    p << "program oracle\n  implicit none\n";
    p << "  integer, parameter :: nf = " << real_formats.size() << ", ni = " << std::size(kIntFormats) << "\n";
    p << "  character(len=40) :: rf(nf), tw(nf), ifm(ni)\n  integer :: cnt(nf)\n";
    p << "  integer(4) :: b4, n\n  integer(8) :: b8, k8\n  real(4) :: x\n  real(8) :: y\n  integer :: i, j, m\n";
    p << char_array("rf", real_formats, 40) << char_array("tw", twins, 40);
    p << char_array("ifm", std::vector<std::string>(std::begin(kIntFormats), std::end(kIntFormats)), 40);
    p << "  cnt = [";
    for (std::size_t i = 0; i < counts.size(); ++i) p << counts[i] << (i + 1 < counts.size() ? ", " : "]\n");
    // Every real gives two blocks per format, the format and its twin, and then a list-directed
    // one. Every integer gives one block per integer format, a list-directed one and a mixed
    // record; every 64-bit integer gives two. The branches on c are there because the length of a
    // Fortran output list is fixed in the source.
    p << R"(  open(10, file='data.txt', status='old')
  open(20, file='out.txt', status='replace')
  read(10,*) m
  do i = 1, m
    read(10,*) b4
    x = transfer(b4, x)
    do j = 1, nf
      call put4(rf(j), cnt(j), x)
      call put4(tw(j), cnt(j), x)
    end do
    write(20,*) x
    write(20,'(A)') '@@'
  end do
  read(10,*) m
  do i = 1, m
    read(10,*) b8
    y = transfer(b8, y)
    do j = 1, nf
      call put8(rf(j), cnt(j), y)
      call put8(tw(j), cnt(j), y)
    end do
    write(20,*) y
    write(20,'(A)') '@@'
  end do
  read(10,*) m
  do i = 1, m
    read(10,*) n
    do j = 1, ni
      write(20, ifm(j)) n
      write(20,'(A)') '@@'
    end do
    write(20,*) n
    write(20,'(A)') '@@'
    x = real(n) / 7.0
    y = real(n, 8) / 3.0d0
    k8 = int(n, 8) * 1000000000_8
    write(20,*) 'A', n, x, 'BC', y, .true., 'D', 'E', k8, .false.
    write(20,'(A)') '@@'
  end do
  read(10,*) m
  do i = 1, m
    read(10,*) k8
    write(20,*) k8
    write(20,'(A)') '@@'
    write(20,'(I25)') k8
    write(20,'(A)') '@@'
  end do
contains
  subroutine put4(f, c, v)
    character(len=*), intent(in) :: f
    integer, intent(in) :: c
    real(4), intent(in) :: v
    if (c == 1) write(20, f) v
    if (c == 2) write(20, f) v, v
    if (c == 3) write(20, f) v, v, v
    write(20,'(A)') '@@'
  end subroutine
  subroutine put8(f, c, v)
    character(len=*), intent(in) :: f
    integer, intent(in) :: c
    real(8), intent(in) :: v
    if (c == 1) write(20, f) v
    if (c == 2) write(20, f) v, v
    if (c == 3) write(20, f) v, v, v
    write(20,'(A)') '@@'
  end subroutine
end program
)";
    std::vector<std::string> blocks;
    ASSERT_NO_FATAL_FAILURE(run(p.str(), data.str(), blocks));

    Mismatches bad;
    std::size_t b = 0;
    // Moves a cursor shared by all the checks below. Past the end it stays put and returns a
    // placeholder, which then shows up as a difference. The placeholder is static because a
    // reference to it is returned.
    auto next_block = [&]() -> const std::string& {
        static const std::string missing = "<missing>";
        return b < blocks.size() ? blocks[b++] : missing;
    };
    // The array always holds three copies and the span takes the first n, so n must not exceed 3.
    auto write_n = [](const std::string& f, int n, OutItem v) {
        const OutItem items[] = {v, v, v};
        return to_string(compile(f), std::span<const OutItem>(items, static_cast<std::size_t>(n)));
    };
    auto check_reals = [&](auto value, const char* kind) {
        // Negative zero compares equal to zero, so it takes the same path; NaN does not.
        const bool zero = value == 0;
        for (std::size_t j = 0; j < real_formats.size(); ++j) {
            const std::string& theirs = next_block();
            // Both blocks are taken before anything may be skipped. Otherwise the cursor would
            // fall behind and every later comparison would use the wrong block.
            const std::string& twin_theirs = next_block();
            if (real_formats[j].find("EN") != std::string::npos && just_below_power_of_ten(value)) continue;
            const std::string ours = write_n(real_formats[j], counts[j], OutItem(value));
            // G of zero: compare against gfortran's exponent form
            const bool has_g = real_formats[j] != twins[j];
            const std::string& expected = zero && has_g ? twin_theirs : theirs;
            if (ours != expected) {
                std::ostringstream what;
                // Seventeen significant digits identify a double uniquely, so the reported value
                // can be reproduced.
                what.precision(17);
                what << kind << " " << value << " with " << real_formats[j];
                bad.add(what.str(), ours, expected);
            }
        }
        const std::string& theirs = next_block();
        const std::string ours = list_record({OutItem(value)});
        if (ours != theirs) {
            std::ostringstream what;
            what.precision(17);
            what << kind << " " << value << " list-directed";
            bad.add(what.str(), ours, theirs);
        }
    };
    // The groups must be checked in the order in which the data file lists them.
    for (float f : floats) check_reals(f, "real(4)");
    for (double d : reals) check_reals(d, "real(8)");
    for (std::int32_t n : ints) {
        for (const char* f : kIntFormats) {
            const std::string& theirs = next_block();
            const std::string ours = formatted_records(f, {n})[0];
            if (ours != theirs) bad.add("integer " + std::to_string(n) + " with " + f, ours, theirs);
        }
        const std::string& theirs = next_block();
        const std::string ours = list_record({n});
        if (ours != theirs) bad.add("integer " + std::to_string(n) + " list-directed", ours, theirs);
        // These repeat the program's own expressions, in single and in double precision, so the
        // mixed record holds the same values on both sides. The 64-bit product cannot overflow:
        // its largest magnitude is about 2.1e18.
        const float x = static_cast<float>(n) / 7.0f;
        const double y = static_cast<double>(n) / 3.0;
        const std::int64_t k8 = static_cast<std::int64_t>(n) * 1000000000LL;
        // Taken even when the comparison is then skipped, to keep the cursor in step. That happens
        // for n from -2 to 2, where the product still fits 32 bits: 2 gives 2000000000.
        const std::string& mixed = next_block();
        // an INTEGER(8) whose value fits INTEGER(4) is printed as INTEGER(4) here
        if (k8 < -2147483648LL || k8 > 2147483647LL) {
            const std::string ours_mixed = list_record({"A", n, x, "BC", y, true, "D", "E", k8, false});
            if (ours_mixed != mixed) bad.add("mixed list-directed record for " + std::to_string(n), ours_mixed, mixed);
        }
    }
    for (std::int64_t k : kBigInts) {
        const std::string& theirs = next_block();
        const std::string ours = list_record({k});
        if (ours != theirs) bad.add("integer(8) " + std::to_string(k) + " list-directed", ours, theirs);
        const std::string& theirs_i = next_block();
        const std::string ours_i = formatted_records("(I25)", {k})[0];
        if (ours_i != theirs_i) bad.add("integer(8) " + std::to_string(k) + " with I25", ours_i, theirs_i);
    }
    // Catches leftover blocks only. The cursor never passes the end, so blocks that are too few
    // show up as placeholder differences instead.
    EXPECT_EQ(b, blocks.size()) << "gfortran wrote more blocks than were compared";
    EXPECT_EQ(bad.count, 0) << bad.count << " differences, the first ones:\n" << bad.report.str();
}

// Labels a field in the report. Unlike fortran_string it does not double inner apostrophes, so the
// result is not meant for generated source.
std::string quote(const std::string& s) {
    std::string q(1, '\'');
    q.append(s);
    q.push_back('\'');
    return q;
}

// Supplies exactly one record and then reports the end of input, so a read that asks for a second
// record ends.
class Lines final : public RecordSource {
public:
    explicit Lines(std::string line) : line_(std::move(line)) {}
    bool next(std::string_view& line) override {
        if (done_) return false;
        done_ = true;
        // The view points into this object, which must therefore outlive the use of the record.
        line = line_;
        return true;
    }

private:
    std::string line_;
    bool done_ = false;
};

TEST_F(FormatOracle, InputMatchesGfortran) {
    // gfortran reads each field into real(4), real(8) and integer with each
    // format (integer only with I) and list-directed, and prints the bits or
    // ERR when the read fails.
    std::vector<std::string> fields(std::begin(kFields), std::end(kFields));
    std::vector<std::string> formats(std::begin(kInFormats), std::end(kInFormats));
    std::ostringstream p;
    p << "program oracle\n  implicit none\n";
    p << "  integer, parameter :: nfld = " << fields.size() << ", nfmt = " << formats.size() << "\n";
    p << "  character(len=40) :: fld(nfld), fm(nfmt), s\n";
    p << "  real(4) :: x\n  real(8) :: y\n  integer(4) :: n\n  integer :: i, j, ios\n";
    p << char_array("fld", fields, 40) << char_array("fm", formats, 40);
    p << R"(  open(20, file='out.txt', status='replace')
  do i = 1, nfld
    s = fld(i)
    do j = 1, nfmt
      if (index(fm(j), 'I') > 0) then
        read(s, fm(j), iostat=ios) n
        if (ios == 0) then
          write(20,'(I0)') n
        else
          write(20,'(A)') 'ERR'
        end if
      else
        read(s, fm(j), iostat=ios) x
        if (ios == 0) then
          write(20,'(I0)') transfer(x, n)
        else
          write(20,'(A)') 'ERR'
        end if
        read(s, fm(j), iostat=ios) y
        if (ios == 0) then
          write(20,'(I0)') transfer(y, 0_8)
        else
          write(20,'(A)') 'ERR'
        end if
      end if
      write(20,'(A)') '@@'
    end do
    read(s, *, iostat=ios) y
    if (ios == 0) then
      write(20,'(I0)') transfer(y, 0_8)
    else if (ios < 0) then
      write(20,'(A)') 'END'
    else
      write(20,'(A)') 'ERR'
    end if
    read(s, *, iostat=ios) n
    if (ios == 0) then
      write(20,'(I0)') n
    else if (ios < 0) then
      write(20,'(A)') 'END'
    else
      write(20,'(A)') 'ERR'
    end if
    write(20,'(A)') '@@'
  end do
end program
)";
    std::vector<std::string> blocks;
    // The data file stays empty because the fields are written into the program itself.
    ASSERT_NO_FATAL_FAILURE(run(p.str(), "", blocks));

    // The bits count only after a successful read; otherwise the status word stands in for them,
    // matching the words the program writes.
    auto show = [](const ReadResult& r, auto bits) {
        if (r.status == ReadStatus::Error) return std::string("ERR");
        if (r.status == ReadStatus::End) return std::string("END");
        return std::to_string(bits);
    };
    // The system's own rule: a real that is not finite once stored (Inf,
    // NaN, an overflow of the item's precision) does not read. Where
    // gfortran stores such a value, the engine reports an error.
    auto finite_or_err = [](const std::string& line, bool single) {
        // Status words and empty lines must pass through here, since stoll would throw on them.
        if (line == "ERR" || line == "END" || line.empty()) return line;
        const long long bits = std::stoll(line);
        // The printed integer is turned back into the real it encodes. For single precision,
        // 2139095040 is infinity and becomes ERR, while 1069547520 is 1.5 and stays as it is.
        const bool finite = single ? std::isfinite(std::bit_cast<float>(static_cast<std::int32_t>(bits)))
                                   : std::isfinite(std::bit_cast<double>(static_cast<std::int64_t>(bits)));
        return finite ? line : std::string("ERR");
    };
    // A block of two real results (single, then double) with that rule.
    auto real_block = [&](const std::string& block) {
        const auto nl = block.find('\n');
        // A block without a second line, such as the placeholder, is left as it is and then counts
        // as a difference.
        if (nl == std::string::npos) return block;
        return finite_or_err(block.substr(0, nl), true) + "\n" + finite_or_err(block.substr(nl + 1), false);
    };
    Mismatches bad;
    std::size_t b = 0;
    for (const std::string& field : fields) {
        for (const std::string& f : formats) {
            // A copy, because it may be rewritten below. It is taken before the BZ case can skip,
            // so the next format still gets its own block.
            std::string theirs = b < blocks.size() ? blocks[b++] : "<missing>";
            if (f.find('I') == std::string::npos) theirs = real_block(theirs);
            // BZ with an exponent and trailing blanks: gfortran's results there
            // (errors for "1e-4", 1e-100 for "1.0d-1") are not followed; the
            // engine reads every blank as a zero.
            if (f.find("BZ") != std::string::npos && field.find_first_of("eEdD") != std::string::npos) continue;
            std::string ours;
            if (f.find('I') != std::string::npos) {
                std::int32_t n = 0;
                // The engine gets the field at its own length, while the program reads it padded
                // with blanks to 40 characters. The results must agree all the same.
                Lines src(field);
                const ReadResult r = read_formatted(compile(f), {{InItem(n)}}, src);
                ours = show(r, n);
            } else {
                float x = 0;
                double y = 0;
                // Each source gives its record once, so the two reads need one each.
                Lines s1(field), s2(field);
                const ReadResult r1 = read_formatted(compile(f), {{InItem(x)}}, s1);
                const ReadResult r2 = read_formatted(compile(f), {{InItem(y)}}, s2);
                // Comparing bits rather than values also checks the last digit and the sign of
                // zero: a single-precision -0 prints as -2147483648.
                ours = show(r1, std::bit_cast<std::int32_t>(x)) + "\n" + show(r2, std::bit_cast<std::int64_t>(y));
            }
            if (ours != theirs) bad.add(quote(field) + " with " + f, ours, theirs);
        }
        std::string theirs = b < blocks.size() ? blocks[b++] : "<missing>";
        // Only the first line holds a real, so the finite rule applies to it alone and the integer
        // line is put back unchanged.
        if (const auto nl = theirs.find('\n'); nl != std::string::npos)
            theirs = finite_or_err(theirs.substr(0, nl), false) + theirs.substr(nl);
        double y = 0;
        std::int32_t n = 0;
        Lines s1(field), s2(field);
        const ReadResult r1 = read_list({{InItem(y)}}, s1);
        const ReadResult r2 = read_list({{InItem(n)}}, s2);
        const std::string ours = show(r1, std::bit_cast<std::int64_t>(y)) + "\n" + show(r2, n);
        if (ours != theirs) bad.add(quote(field) + " list-directed", ours, theirs);
    }
    EXPECT_EQ(bad.count, 0) << bad.count << " differences, the first ones:\n" << bad.report.str();
}

}  // namespace
