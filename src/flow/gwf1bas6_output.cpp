// Basic package: head, drawdown and IBOUND output of a time step.
#include "flow/gwf1bas6.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"

namespace vld {

namespace {

// Reports heads, drawdowns, IBOUND and the budget at the end of a time step. The end-of-step
// routine calls the head, drawdown and IBOUND writers in turn, then renews the drawdown reference
// if asked, and finishes with the budget and a time summary. Heads and drawdowns both pass through
// the one scratch array BUFF: each writer fills the layers it needs and has them printed and saved
// before it returns, so the two must not be interleaved. IOFLG chooses layers and actions, while a
// flag passed down by reference records whether something was printed.
constexpr std::string_view HEAD_LABEL = "            HEAD";
constexpr std::string_view DRAWDOWN_LABEL = "        DRAWDOWN";
constexpr std::string_view IBOUND_LABEL = "          IBOUND";

// What distinguishes the head output from the drawdown output.
struct ArrayOutput {
    // The label and SAVFMT are views that own no text, so the strings behind them must outlive
    // this object. It is built and used up within one call.
    std::string_view label;
    // The print and save columns must be the same two that the caller tested when it filled BUFF.
    // Otherwise a layer could be output that was not computed in this call.
    int print_column;  // column of IOFLG that asks for printing
    int save_column;   // column of IOFLG that asks for saving
    int PRTFMT;
    int SAVUNIT;
    std::string_view SAVFMT;
    int LABEL;
    const char* save_message;
};

// The flags of layer K: row K, or row 1 in a cross section.
int flag(const std::int32_t* IOFLG, int NUMLAY, int K, int column, int XSECTFLG) {
    // The cast only drops const to suit the parameter of ioflg_at; the flag comes back as a plain
    // int and the table is not written here.
    return ioflg_at(const_cast<std::int32_t*>(IOFLG), NUMLAY, XSECTFLG != 0 ? 1 : K, column);
}

void save_plane(Units& io, const float* plane, const ArrayOutput& a, int STEPNUM, int PERNUM, float TPER, float TSIM,
                int NUMCOL, int rows, int layer, const std::int32_t* ibound_plane) {
    save_layer_array(io, plane, a.label, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, rows, layer, a.SAVUNIT, a.SAVFMT, a.LABEL,
                     ibound_plane);
}

// Printing and saving of the layers of BUFF that IOFLG flags, once BUFF
// holds the values of those layers.
void print_and_save(Units& io, const float* BUFF, const ArrayOutput& a, const std::int32_t* IOFLG, int STEPNUM,
                    int PERNUM, int NUMCOL, int NUMROW, int NUMLAY, int IULIST, int& PRINTED, float TPER, float TSIM,
                    int XSECTFLG, const std::int32_t* IBOUND, int SOLVEFLG) {
    // One operand is widened before the multiplication, so plane offsets are computed in 64 bits.
    // With 4 columns and 3 rows nrc is 12, and layer 2 starts at element 12.
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    // SOLVEFLG of 0 suppresses printing only; the saving below still takes place.
    if (SOLVEFLG != 0) {
        if (XSECTFLG == 0) {
            for (int K = 1; K <= NUMLAY; ++K) {
                // An unflagged layer must be skipped, because its part of BUFF may still hold
                // values from an earlier use.
                if (flag(IOFLG, NUMLAY, K, a.print_column, 0) == 0) continue;
                print_layer_array(io, BUFF + (K - 1) * nrc, a.label, STEPNUM, PERNUM, NUMCOL, NUMROW, K, a.PRTFMT,
                                  IULIST);
                PRINTED = 1;
            }
        } else if (flag(IOFLG, NUMLAY, 1, a.print_column, 1) != 0) {
            // A cross section goes out as a single array with NUMLAY in place of the row count and
            // -1 in place of a layer number. This relies on one model row: nrc then equals NUMCOL
            // and the layers follow each other in BUFF like rows.
            print_layer_array(io, BUFF, a.label, STEPNUM, PERNUM, NUMCOL, NUMLAY, -1, a.PRTFMT, IULIST);
            PRINTED = 1;
        }
    }
    // A unit of zero or less means nothing is saved. The test comes after printing, which does not
    // depend on the save unit.
    if (a.SAVUNIT <= 0) return;
    if (XSECTFLG == 0) {
        bool announced = false;
        for (int K = 1; K <= NUMLAY; ++K) {
            if (flag(IOFLG, NUMLAY, K, a.save_column, 0) == 0) continue;
            // The message is written once, ahead of the first layer saved, however many layers
            // follow. Saving leaves PRINTED alone, so it does not by itself bring on the time
            // summary.
            if (!announced) io.write(IULIST, a.save_message, a.SAVUNIT, STEPNUM, PERNUM);
            announced = true;
            save_plane(io, BUFF + (K - 1) * nrc, a, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, K,
                       IBOUND + (K - 1) * nrc);
        }
    } else if (flag(IOFLG, NUMLAY, 1, a.save_column, 1) != 0) {
        io.write(IULIST, a.save_message, a.SAVUNIT, STEPNUM, PERNUM);
        save_plane(io, BUFF, a, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMLAY, -1, IBOUND);
    }
}

}  // namespace

void SGWF1BAS6H(Units& io, const double* HNEW, float* BUFF, const std::int32_t* IOFLG, int STEPNUM, int PERNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, int HEADPRTFMT, int HEADSAVUNIT, int& PRINTED,
                float TPER, float TSIM, std::string_view CHEDFM, int XSECTFLG, int HEADLABEL,
                const std::int32_t* IBOUND, int SOLVEFLG) {
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K) {
        // Columns 1 and 3 ask for printing and saving of heads. A layer is converted if either is
        // set; in a cross section row 1 decides for all layers, so the whole array is filled or
        // none of it.
        if (flag(IOFLG, NUMLAY, K, 1, XSECTFLG) == 0 && flag(IOFLG, NUMLAY, K, 3, XSECTFLG) == 0) continue;
        const std::int64_t first = (K - 1) * nrc;
        for (std::int64_t n = first; n < first + nrc; ++n) BUFF[n] = static_cast<float>(HNEW[n]);
    }
    // The initialiser is positional and several neighbouring fields are ints, so a swapped pair
    // would still compile.
    const ArrayOutput a{
        HEAD_LABEL,  1,
        3,           HEADPRTFMT,
        HEADSAVUNIT, CHEDFM,
        HEADLABEL,   "(1X/1X,'HEAD WILL BE SAVED ON UNIT ',I4,' AT END OF TIME STEP ',I3,', STRESS PERIOD ',I4)"};
    print_and_save(io, BUFF, a, IOFLG, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, PRINTED, TPER, TSIM, XSECTFLG,
                   IBOUND, SOLVEFLG);
}

void SGWF1BAS6D(Units& io, const double* HNEW, float* BUFF, const std::int32_t* IOFLG, int STEPNUM, int PERNUM,
                int NUMCOL, int NUMROW, int NUMLAY, int IULIST, int DDNPRTFMT, int DDNSAVUNIT, const float* STRT,
                const std::int32_t* IBOUND, int& PRINTED, float TPER, float TSIM, std::string_view DDNSAVFMT,
                int XSECTFLG, int DDNLABEL, int SOLVEFLG) {
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    for (int K = 1; K <= NUMLAY; ++K) {
        // Drawdown uses columns 2 and 4, the same pair handed to ArrayOutput below.
        if (flag(IOFLG, NUMLAY, K, 2, XSECTFLG) == 0 && flag(IOFLG, NUMLAY, K, 4, XSECTFLG) == 0) continue;
        const std::int64_t first = (K - 1) * nrc;
        // Drawdown is reference head minus present head, positive where the head has fallen: 100.0
        // in STRT and 97.5 in HNEW give 2.5. The subtraction is done in double and only the result
        // is narrowed, which keeps small differences between large heads.
        for (std::int64_t n = first; n < first + nrc; ++n) {
            // Inactive and dry cells keep their marker heads.
            BUFF[n] = IBOUND[n] == 0 ? static_cast<float>(HNEW[n])
                                     : static_cast<float>(static_cast<double>(STRT[n]) - HNEW[n]);
        }
    }
    // clang-format off
    const ArrayOutput a{
        DRAWDOWN_LABEL, 2, 4, DDNPRTFMT, DDNSAVUNIT, DDNSAVFMT, DDNLABEL,
        // clang-format on
        "(1X/1X,'DRAWDOWN WILL BE SAVED ON UNIT ',I4,' AT END OF TIME STEP ',I3,', STRESS PERIOD ',I4)"};
    print_and_save(io, BUFF, a, IOFLG, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, PRINTED, TPER, TSIM, XSECTFLG,
                   IBOUND, SOLVEFLG);
}

void SGWF1BAS6IB(Units& io, const std::int32_t* IOFLG, int STEPNUM, int PERNUM, int NUMCOL, int NUMROW, int NUMLAY,
                 int IULIST, int BOUNDSAVUNIT, float TPER, float TSIM, std::string_view BOUNDSAVFMT, int XSECTFLG,
                 int BOUNDLABEL, const std::int32_t* IBOUND) {
    // IBOUND can only be saved, not printed, so without a unit there is nothing to do and no
    // printed flag is needed.
    if (BOUNDSAVUNIT <= 0) return;
    const char* message = "(1X/1X,'IBOUND WILL BE SAVED ON UNIT ',I4,' AT END OF TIME STEP ',I3,', STRESS PERIOD ',I4)";
    const std::int64_t nrc = static_cast<std::int64_t>(NUMCOL) * NUMROW;
    if (XSECTFLG == 0) {
        bool announced = false;
        for (int K = 1; K <= NUMLAY; ++K) {
            if (flag(IOFLG, NUMLAY, K, 5, 0) == 0) continue;
            if (!announced) io.write(IULIST, message, BOUNDSAVUNIT, STEPNUM, PERNUM);
            announced = true;
            // The integers go straight from IBOUND to the writer, so BUFF is not touched.
            ULASV3(io, IBOUND + (K - 1) * nrc, IBOUND_LABEL, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMROW, K,
                   BOUNDSAVUNIT, BOUNDSAVFMT, BOUNDLABEL);
        }
    } else if (flag(IOFLG, NUMLAY, 1, 5, 1) != 0) {
        io.write(IULIST, message, BOUNDSAVUNIT, STEPNUM, PERNUM);
        ULASV3(io, IBOUND, IBOUND_LABEL, STEPNUM, PERNUM, TPER, TSIM, NUMCOL, NUMLAY, -1, BOUNDSAVUNIT, BOUNDSAVFMT,
               BOUNDLABEL);
    }
}

void GWF1BAS6OT(Units& io, const double* HNEW, float* STRT, float* BUFF, const std::int32_t* IOFLG, int NBUDTERM,
                const std::int32_t* IBOUND, std::span<const FixedStr<16>> BUDNAM,
                std::span<const std::array<float, 4>> BUDVAL, int STEPNUM, int PERNUM, float DELT, float TPER,
                float TSIM, int TIMECODE, int NUMCOL, int NUMROW, int NUMLAY, int CONVFLG, int IULIST, int XSECTFLG,
                int SOLVEFLG, OutputControl& oc) {
    // Set by each block that puts a report in the listing; it decides at the end whether the time
    // summary follows.
    int reported = 0;
    if (SOLVEFLG == 0) {
        io.write(IULIST,
                 "(1X/11X,'NO FLOW EQUATION TO SOLVE IN TIME STEP',I3,' OF STRESS PERIOD',I3/1X,"
                 "'ALL HEADS ARE 0.0')",
                 STEPNUM, PERNUM);
        reported = 1;
    }
    if (CONVFLG == 0) {
        io.write(IULIST, "(1X/11X,'****FAILED TO CONVERGE IN TIME STEP',I3,' OF STRESS PERIOD ',I4,'****')", STEPNUM,
                 PERNUM);
        reported = 1;
    }
    // Head output must come first and be complete before drawdown overwrites BUFF.
    if (oc.HDOUTFLG != 0) {
        SGWF1BAS6H(io, HNEW, BUFF, IOFLG, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, oc.HEADPRTFMT,
                   oc.HEADSAVUNIT, reported, TPER, TSIM, oc.CHEDFM, XSECTFLG, oc.HEADLABEL, IBOUND, SOLVEFLG);
        SGWF1BAS6D(io, HNEW, BUFF, IOFLG, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, oc.DDNPRTFMT, oc.DDNSAVUNIT,
                   STRT, IBOUND, reported, TPER, TSIM, oc.DDNSAVFMT, XSECTFLG, oc.DDNLABEL, SOLVEFLG);
        SGWF1BAS6IB(io, IOFLG, STEPNUM, PERNUM, NUMCOL, NUMROW, NUMLAY, IULIST, oc.BOUNDSAVUNIT, TPER, TSIM,
                    oc.BOUNDSAVFMT, XSECTFLG, oc.BOUNDLABEL, IBOUND);
    }
    // The reference is replaced only after drawdown has been output, so this step's drawdowns
    // still refer to the old STRT and the new one counts from the next step.
    if (oc.DDREFNOW) {
        io.write(IULIST,
                 "(/1X,'DDREFERENCE option selected:  Resetting STRT',' array to heads calculated for'/1X,"
                 "'Stress Period ',I5,',    Time Step ',I5,'.','  Subsequent drawdowns will be'/' calculated',"
                 "' relative to heads calculated this time step.'/)",
                 PERNUM, STEPNUM);
        const std::int64_t n = static_cast<std::int64_t>(NUMCOL) * NUMROW * NUMLAY;
        // Every cell is copied, inactive ones included. The starting heads are lost from STRT,
        // which is why it is passed as writable.
        for (std::int64_t i = 0; i < n; ++i) STRT[i] = static_cast<float>(HNEW[i]);
        // The request is used up here, otherwise each later step would reset the reference again.
        oc.DDREFNOW = false;
    }
    if (oc.BUDPRTFLG != 0) {
        SGWF1BAS6V(io, NBUDTERM, BUDNAM, BUDVAL, STEPNUM, PERNUM, IULIST);
        reported = 1;
    }
    // A step that only saved arrays gets no time summary. A step that failed to converge or had
    // nothing to solve gets one even if no array was printed.
    if (reported != 0) {
        SGWF1BAS6T(io, STEPNUM, PERNUM, DELT, TPER, TSIM, TIMECODE, IULIST);
        io.write(IULIST, "('1')");
    }
}

// Unpacks the simulation state for the routine above. STRT, BUFF and the output control record are
// handed over for writing, so changes made there persist in sim.
void GWF1BAS6OT(Simulation& sim) {
    GWF1BAS6OT(sim.io, sim.HNEW(), sim.STRT(), sim.BUFF(), sim.IR.ptr(sim.bas.loc.IOFLG), sim.NBUDTERM, sim.IBOUND(),
               std::span<const FixedStr<16>>(sim.BUDNAM.data(), sim.BUDNAM.size()),
               std::span<const std::array<float, 4>>(sim.BUDVAL.data(), sim.BUDVAL.size()), sim.STEPNUM, sim.PERNUM,
               sim.DELT, sim.TPER, sim.TSIM, sim.TIMECODE, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.CONVFLG, sim.IULIST,
               sim.bas.XSECTFLG, sim.SOLVEFLG, sim.bas.oc);
}

}  // namespace vld
