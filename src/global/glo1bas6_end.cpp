// End of a simulation: closing the files of the name file.
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"

namespace vld {

void CLOSEFILES(GlobalState& sim, int IUNAMF, const FixedStr<200>& NAMEFILE) {
    Units& io = sim.io;
    // Every file hands its last records over while the listing is still
    // open, so that a write that fails now is reported there too.
    io.flush_all();
    // Reading the name file again is no phase in which a stop signal is
    // named: the caller has looked at the signals before.
    const SignalsAtReadsOff name_file_read_again(io);
    const OpenResult r =
        io.open(IUNAMF, std::string(NAMEFILE.trimmed()), FileStatus::Old, FileForm::Formatted, FileAction::Read);
    if (!r.ok) {
        io.write(CONSOLE, "(1X,'CANNOT OPEN NAME FILE \"',A,'\" AGAIN TO CLOSE ITS FILES: ',A)", NAMEFILE.trimmed(),
                 r.message);
        USTOP(" ");
    }
    FixedStr<200> line;
    while (io.read_line(IUNAMF, line).ok()) {
        if (line.is_blank() || line[0] == '#') continue;
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float rv = 0.0f;
        URWORD(io, line, colnext, wordfirst, wordlast, 1, n, rv, -1, IUNAMF);
        URWORD(io, line, colnext, wordfirst, wordlast, 2, n, rv, -1, IUNAMF);
        const int iu = n;
        URWORD(io, line, colnext, wordfirst, wordlast, 0, n, rv, -1, IUNAMF);
        if (iu != IUNAMF && io.is_open(iu)) io.close(iu);
    }
    io.close(IUNAMF);
}

}  // namespace vld
