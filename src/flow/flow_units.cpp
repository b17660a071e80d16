#include "flow/flow_units.hpp"

#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "platform/units.hpp"

namespace vld {

namespace {

int message_unit(const Units& io, int IULIST) { return IULIST > 0 && io.is_open(IULIST) ? IULIST : CONSOLE; }

std::string file_of(const Units& io, int unit) {
    const std::string name = io.name_of(unit);
    return name.empty() ? std::string("(NOT OPEN)") : name;
}

}  // namespace

void check_cbc_unit(Units& io, int IUCB, int IN, int IULIST, std::string_view routine) {
    if (IUCB <= 0) return;
    if (io.is_open(IUCB) && io.form_of(IUCB) == FileForm::Binary && io.action_of(IUCB) != FileAction::Read) return;
    const int out = message_unit(io, IULIST);
    io.write(out,
             "(1X,/,1X,'CELL-BY-CELL BUDGET UNIT',I5,' GIVEN IN THE FILE ON UNIT',I5,' (',A,')',/,1X,"
             "'IS NOT A FILE THAT THE NAME FILE OPENED AS DATA(BINARY) -- STOP EXECUTION (',A,')')",
             IUCB, IN, file_of(io, IN), routine);
    USTOP(" ");
}

void check_save_unit(Units& io, int unit, bool binary, std::string_view what, int IN, int IULIST,
                     std::string_view routine) {
    if (unit <= 0) return;
    const bool open = io.is_open(unit) && io.action_of(unit) != FileAction::Read;
    if (open && (io.form_of(unit) == FileForm::Binary) == binary) return;
    const int out = message_unit(io, IULIST);
    io.write(out,
             "(1X,/,1X,A,' SAVE UNIT',I5,' GIVEN IN THE FILE ON UNIT',I5,' (',A,')',/,1X,'IS NOT A ',A,"
             "' FILE THAT THE NAME FILE OPENED FOR OUTPUT -- STOP EXECUTION (',A,')')",
             what, unit, IN, file_of(io, IN), binary ? "DATA(BINARY)" : "FORMATTED", routine);
    USTOP(" ");
}

void check_save_format(Units& io, std::string_view fmt_text, bool integers, int NUMCOL, std::string_view what,
                       int IN, int IULIST, std::string_view routine) {
    const int n = NUMCOL < 1 ? 1 : NUMCOL;
    std::string why;
    try {
        const fmt::CompiledFormat& f = fmt::compile(fmt_text);
        if (integers) {
            const std::vector<std::int32_t> row(static_cast<std::size_t>(n), 0);
            const fmt::OutItem item{std::span<const std::int32_t>(row)};
            (void)fmt::to_string(f, std::span<const fmt::OutItem>(&item, 1));
        } else {
            const std::vector<float> row(static_cast<std::size_t>(n), 0.0f);
            const fmt::OutItem item{std::span<const float>(row)};
            (void)fmt::to_string(f, std::span<const fmt::OutItem>(&item, 1));
        }
        return;
    } catch (const fmt::FormatError& e) {
        why = e.what();
    }
    const int out = message_unit(io, IULIST);
    io.write(out,
             "(1X,/,1X,A,' SAVE FORMAT \"',A,'\" GIVEN IN THE FILE ON UNIT',I5,' (',A,')',/,1X,"
             "'CANNOT WRITE ',A,': ',A,/,1X,'-- STOP EXECUTION (',A,')')",
             what, trim_right(fmt_text), IN, file_of(io, IN), integers ? "INTEGERS" : "REAL NUMBERS", why, routine);
    USTOP(" ");
}

void stop_on_read_error(Units& io, int IULIST, int IN, std::string_view item, const fmt::ReadResult& result,
                        std::string_view routine) {
    const int out = message_unit(io, IULIST);
    const std::string what =
        result.status == fmt::ReadStatus::End ? std::string("END OF FILE") : result.message;
    io.write(out,
             "(1X,/,1X,'ERROR READING ',A,' FROM UNIT',I5,' (',A,'): ',A,/,1X,'-- STOP EXECUTION (',A,')')", item, IN,
             file_of(io, IN), what, routine);
    USTOP(" ");
}

}  // namespace vld
