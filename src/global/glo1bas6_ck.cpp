// The parameter count check after the packages have defined their parameters.
#include <algorithm>
#include <iterator>
#include <string>

#include "global/glo1bas6.hpp"
#include "platform/stop.hpp"

namespace vld {

void GLO1BAS6CK(GlobalState& sim, int IUGLOB, int SENFLG, int NPLIST, bool solver_listed) {
    Units& io = sim.io;
    const ParameterTables& par = sim.par;
    if (par.NPARDEF == 1) {
        io.write(IUGLOB,
                 "(/,1X,I4,' PARAMETER HAS BEEN DEFINED IN ALL PACKAGES.',/,1X,'(SPACE IS ALLOCATED FOR ',I4,"
                 "' PARAMETERS.)')",
                 par.NPARDEF, MXPAR);
    } else if (par.NPARDEF > 1) {
        io.write(IUGLOB,
                 "(/,1X,I4,' PARAMETERS HAVE BEEN DEFINED IN ALL PACKAGES.',/,1X,'(SPACE IS ALLOCATED FOR ',"
                 "I4,' PARAMETERS.)')",
                 par.NPARDEF, MXPAR);
    }
    if (par.NPARDEF > MXPAR) {
        io.write(IUGLOB,
                 "(/,1X,'ERROR: MXPAR IN FILE \"param\" MUST BE INCREASED TO AT LEAST ',I4,/,"
                 "' -- STOP EXECUTION (GLO1BAS6CK)')",
                 par.NPARDEF);
        USTOP(" ");
    }
    if (SENFLG > 0) {
        int nerr = 0;
        const int n = std::min(NPLIST, MXPAR);
        for (int ip = 1; ip <= n; ++ip) {
            if (par.PARSTATE[ip] != -99) continue;
            io.write(IUGLOB, "(/,' *** ERROR: PARAMETER \"',A,'\" IS LISTED IN THE SEN',' FILE BUT IS NOT DEFINED')",
                     par.PARNAM[ip]);
            ++nerr;
        }
        if (nerr > 0) {
            io.write(IUGLOB, "(/,' -- STOP EXECUTION (GLO1BAS6CK)')");
            USTOP(" ");
        }
    }
    // Without a flow package no cell's equation has its conductances and
    // storage, and a solver would cut every cell out as having none. The
    // packages that need one have said so while they prepared the pass; two
    // flow packages are refused with two solvers, after the define phase;
    // a name file without a solver either runs only while it has nothing
    // to solve.
    const bool flow_package_listed = std::any_of(std::begin(FLOW_PACKAGE_SLOTS), std::end(FLOW_PACKAGE_SLOTS),
                                                 [&](int s) { return sim.unit_of(s) > 0; });
    if (solver_listed && !flow_package_listed) {
        const std::string message = "NAME FILE \"" + std::string(sim.run.NAMEFILE.trimmed()) +
                                    "\" LISTS A SOLVER BUT NO FLOW PACKAGE: A SIMULATION USES EXACTLY ONE OF THE "
                                    "TYPES BCF6, LPF AND HUF2 -- STOP EXECUTION (GLO1BAS6CK)";
        io.write(IUGLOB, "(1X,/,1X,'ERROR: ',A)", message);
        USTOP(message);
    }
}

}  // namespace vld
