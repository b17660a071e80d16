// A coverage-guided fuzz target over the readers of outside input: the name
// file (a whole run of the program on it), the array control record with its
// array readers, and the list reader. The first byte of an input chooses the
// reader, the rest is the file it reads. A reader may stop the run (the stop
// exception, as for any bad input); anything else it does wrong (a crash, a
// read outside an array, a leak, a hang) is what the fuzzer looks for.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/vldn.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_lists.hpp"
#include "platform/fixed_str.hpp"
#include "platform/format.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace {

// The fuzzer's own scratch folder, the working directory of every input.
const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/veldran-fuzz-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        if (d == nullptr) std::abort();
        std::filesystem::current_path(d);
        return std::filesystem::path(d);
    }();
    return dir;
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(scratch() / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void run_name_file() {
    std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* in = std::fopen("/dev/null", "r");
    char arg0[] = "veldran";
    char arg1[] = "in.nam";
    char* argv[] = {arg0, arg1, nullptr};
    vld::run_program(2, argv, out, in);
    std::fclose(out);
    std::fclose(in);
    std::filesystem::remove(scratch() / "vldnerr.p00");
}

template <class Read>
void with_input_unit(Read read) {
    vld::Units io;
    std::FILE* out = std::fopen("/dev/null", "w");
    io.set_console(out, nullptr);
    io.open(11, "in.txt", vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
    io.open(10, "out.lst", vld::FileStatus::Replace, vld::FileForm::Formatted);
    try {
        read(io);
    } catch (const vld::StopRun&) {
    } catch (const vld::fmt::FormatError&) {
    }
    io.close_all();
    std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int which = data[0] % 3;
    ++data;
    --size;
    if (which == 0) {
        write_file("in.nam", data, size);
        run_name_file();
        return 0;
    }
    write_file("in.txt", data, size);
    if (which == 1) {
        with_input_unit([](vld::Units& io) {
            std::vector<float> a(4 * 5);
            std::vector<std::int32_t> ia(4 * 5);
            vld::U2DREL(io, a.data(), "FUZZED REAL ARRAY", 4, 5, 1, 11, 10);
            vld::U2DINT(io, ia.data(), "FUZZED INTEGER ARRAY", 4, 5, 1, 11, 10);
            vld::U1DREL(io, a.data(), "FUZZED VECTOR", 5, 11, 10);
        });
    } else {
        with_input_unit([](vld::Units& io) {
            const int ldim = 7, mxlist = 6;
            std::vector<float> list(static_cast<std::size_t>(ldim) * mxlist);
            const std::array<vld::FixedStr<16>, 1> aux{vld::FixedStr<16>("IFACE")};
            vld::ULSTRD(io, 4, list, 1, ldim, mxlist, 0, 11, 10, "FUZZED LIST", aux, 1, 1, 5, 4, 3, 4, 5, 1);
            vld::ULSTRD(io, 2, list, 5, ldim, mxlist, 0, 11, 10, "FUZZED LIST", aux, 0, 0, 5, 4, 3, 4, 5, 1);
        });
    }
    return 0;
}
