#include "driver/vldn.hpp"

#include <new>
#include <stdexcept>
#include <string>

#include "global/glo1bas6.hpp"
#include "global/para_non.hpp"
#include "global/utl6.hpp"
#include "platform/interrupt.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

inline constexpr const char* BATCH_LIST = "veldran.bf";
inline constexpr const char* BATCH_REPORT = "velbatch.rpt";

void screen_banner(Run& run) {
    Units& io = run.io;
    io.write_line(CONSOLE, "");
    io.write_line(CONSOLE, std::string(34, ' ') + "VELDRAN");
    io.write_line(CONSOLE, std::string(4, ' ') + PROGRAM_TITLE);
    io.write_line(CONSOLE, std::string(29, ' ') + "Version " + run.VERSION.str());
    io.write_line(CONSOLE, "");
}

// Finds the next name file; a blank NAMEFILE ends the run. Returns false when
// a name given by the user could not be found (the run still ends normally,
// but the process reports the failure in its exit status). A name of the
// batch list that does not exist is skipped, and batch_name_missing set, so
// that the exit status of the batch tells it too.
bool next_name_file(Run& run, bool& batch_name_missing) {
    Units& io = run.io;
    if (!run.is_master()) return true;
    for (;;) {
        if (run.IBATCH == 1) {
            FixedStr<200> line;
            for (;;) {
                if (!io.read_line(run.IUBATCH, line).ok()) {
                    io.close(run.IUBATCH);
                    io.close(run.IUBATRPT);
                    run.NAMEFILE = "";
                    return true;
                }
                if (!line.is_blank()) break;
            }
            run.NAMEFILE = line;
            io.write(run.IUBATRPT, "(1X,/,1X,A)", run.NAMEFILE);
        } else {
            run.NAMEFILE = "";
            if (!trim_right(run.first_argument).empty()) {
                run.NAMEFILE = run.first_argument;
            } else {
                io.print(CONSOLE, " Enter the name of the NAME FILE: ");
                FixedStr<200> answer;
                if (io.read_line(CONSOLE, answer).ok()) {
                    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
                    float r = 0.0f;
                    URWORD(io, answer, colnext, wordfirst, wordlast, 0, n, r, 0, 0);
                    run.NAMEFILE = word_at(answer, wordfirst, wordlast);
                }
            }
            if (run.NAMEFILE.is_blank()) return true;
            const std::string name(run.NAMEFILE.trimmed());
            if (Units::exists(name)) return true;
            const std::string retry = name + ".nam";
            if (retry.size() <= 200 && Units::exists(retry)) {
                run.NAMEFILE = retry;
                return true;
            }
            io.write(CONSOLE, "(1X,'Can''t find name file ',A,' or ',A)", name, retry);
            run.NAMEFILE = "";
            return false;
        }
        if (!run.NAMEFILE.is_blank() && !Units::exists(std::string(run.NAMEFILE.trimmed()))) {
            io.print(run.IUBATRPT, " Specified name file does not exist.");
            io.print(run.IUBATRPT, " Processing will continue with the next ", "name file in veldran.bf.");
            batch_name_missing = true;
            continue;
        }
        return true;
    }
}

// After a stop whose message went only to the listing or global file, one
// line on the screen names that file, and the time step and stress period
// when the flow solution of a step did not converge.
void point_to_the_message(Run& run) {
    const std::string file = run.io.unseen_message_file();
    if (run.failed_step > 0) {
        const std::string where = file.empty() ? std::string() : " (see file \"" + file + "\")";
        run.io.write(CONSOLE, "(1X,A,I0,A,I0,A)", "Run stopped: failed to converge in time step ", run.failed_step,
                     " of stress period ", run.failed_period, where);
    } else if (!file.empty()) {
        run.io.write(CONSOLE, "(1X,A,A,A)", "Run stopped: the message is in file \"", file, "\"");
    }
}

}  // namespace

int run_program(int argc, char** argv, std::FILE* out, std::FILE* in) {
    Run run;
    run.io.set_console(out, in);
    if (argc > 1 && argv[1] != nullptr) {
        run.first_argument = argv[1];
        if (run.first_argument.size() > 200) run.first_argument.resize(200);
    }
    int status = 0;
    try {
        PLL1IN(run);
        if (run.is_master()) screen_banner(run);
        run.IUHIGH = run.IUNAMF;
        run.IBATCH = 0;
        if (Units::exists(BATCH_LIST)) {
            run.IBATCH = 1;
            if (run.is_master()) {
                if (!run.io.open(run.IUBATCH, BATCH_LIST, FileStatus::Old, FileForm::Formatted, FileAction::Read).ok ||
                    !run.io.open(run.IUBATRPT, BATCH_REPORT, FileStatus::Unknown, FileForm::Formatted).ok) {
                    run.io.print(CONSOLE, " CANNOT OPEN THE BATCH FILES ", BATCH_LIST, " AND ", BATCH_REPORT);
                    USTOP(" ");
                }
                run.io.keep_input_file(BATCH_LIST, "THE BATCH LIST OF THE RUN", Units::KeptFor::Run);
                run.io.keep_output_file(BATCH_REPORT, run.IUBATRPT, "THE BATCH REPORT OF THE RUN", Units::KeptFor::Run);
                run.io.print(run.IUBATRPT, " QORV VELDRAN MODEL BATCH-MODE REPORT");
            }
        }
        bool batch_name_missing = false;
        for (;;) {
            if (!next_name_file(run, batch_name_missing)) status = 1;
            if (batch_name_missing) status = 1;
            if (const int sig = pending_stop_signal(); sig != 0) stop_on_signal(run.io, 0, sig, "");
            PLL1FN(run, run.NAMEFILE);
            if (run.NAMEFILE.is_blank()) break;
            {
                Simulation sim(run);
                run.io.reset_message_trail();
                run.io.forget_non_finite();
                // Each name file of a batch is judged alone.
                run.io.forget_simulation_files();
                PLL1OP(run, run.IUERRF, sim.IFAIL);
                const std::string name(run.NAMEFILE.trimmed());
                const OpenResult r =
                    run.io.open(run.IUNAMF, name, FileStatus::Old, FileForm::Formatted, FileAction::Read);
                if (!r.ok) {
                    run.io.write(CONSOLE, "(1X,'CANNOT OPEN NAME FILE \"',A,'\" ON UNIT ',I4,': ',A)", name, run.IUNAMF,
                                 r.message);
                    USTOP(" ");
                }
                if (run.is_master()) run.io.write(CONSOLE, "(A,A)", " Using NAME file: ", run.NAMEFILE);
                run_simulation(sim);
            }
            if (run.IBATCH != 1) break;
        }
        PLL1CL(run);
        // Every record reaches its file before the run calls itself normal.
        run.io.flush_all();
        // A simulation that wrote a value that is not a finite number has said
        // so as it ended: the run is no normal termination.
        if (run.wrote_non_finite)
            status = 1;
        else
            run.io.write(CONSOLE, "(1X,'Normal termination of VELDRAN')");
    } catch (const StopRun& stop) {
        if (stop.to_message_files) {
            try {
                run.io.tell_message_files(stop.message);
            } catch (const StopRun&) {
                // a listing that cannot take the message either: the screen has it
            }
        }
        if (!trim_right(stop.message).empty()) {
            run.io.write(CONSOLE, "(1X,A)", stop.message);
        } else {
            point_to_the_message(run);
        }
        status = stop.status != 0 ? stop.status : 1;
    } catch (const fmt::FormatError& e) {
        // A layout given in an input file that does not compile, reached
        // where no reader turned it into an input message of its own.
        run.io.write(CONSOLE, "(1X,A,A)", "ERROR IN A FORMAT: ", e.what());
        status = 1;
    } catch (const std::bad_alloc&) {
        const char* message = "NOT ENOUGH MEMORY FOR THIS SIMULATION -- STOP EXECUTION";
        run.io.write(CONSOLE, "(1X,A)", message);
        try {
            run.io.tell_message_files(message);
        } catch (const StopRun&) {
            // a listing that cannot take the message either: the screen has it
        }
        status = 1;
    } catch (const std::exception& e) {
        run.io.write(CONSOLE, "(1X,A,A)", "RUN STOPPED BY AN UNEXPECTED ERROR: ", e.what());
        status = 1;
    }
    run.io.close_all();
    return status;
}

}  // namespace vld
