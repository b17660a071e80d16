// Basic package: output control in its default, numeric and keyword forms.
#include <string>
#include <vector>

#include "flow/flow_units.hpp"
#include "flow/gwf1bas6.hpp"
#include "global/one_record.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Line = FixedStr<200>;

// The keyword words of a line, taken one after the other.
struct Words {
    Units& io;
    // Held by reference: when a new line is read into the same buffer, COLNEXT must be set back to
    // 1 before the scan goes on.
    Line& LINE;
    int IULIST;
    int oc_unit;
    // The 1-based column where the next search starts; URWORD moves it on, so the order of the
    // calls decides which word each one gets.
    int COLNEXT = 1;
    int WORDFIRST = 0, WORDLAST = 0;

    // Conversion code 1 makes the word upper case, so keywords match however they were typed.
    std::string_view next_upper() {
        int N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 1, N, R, IULIST, oc_unit);
        return word_at(LINE, WORDFIRST, WORDLAST);
    }
    // Code 0 leaves the case alone, which suits a format: any literal text in it stays as the user
    // wrote it.
    std::string_view next_as_is() {
        int N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 0, N, R, IULIST, oc_unit);
        return word_at(LINE, WORDFIRST, WORDLAST);
    }
    // Code 2 converts the word to an integer, which comes back in N; the real R is only there to
    // fill the argument list.
    int next_int() {
        int N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, N, R, IULIST, oc_unit);
        return N;
    }
};

// Echoes the start of the offending line and ends the run. Since it does not return, callers need
// no recovery path after it.
[[noreturn]] void keyword_error(Units& io, int IULIST, const Line& LINE) {
    io.write(IULIST, "(1X/1X,'ERROR READING OUTPUT CONTROL INPUT DATA:'/1X,A80)", LINE.view().substr(0, 80));
    USTOP(" ");
}

// Four integers of a numeric-form record: 10-column fields or free format.
void read_four(Units& io, int oc_unit, int IULIST, int FREEFLG, int& a, int& b, int& c, int& d, const char* item) {
    // FREEFLG, set from the options line of the basic package, chooses between fixed fields and
    // free format. The values go straight into the caller's variables, which may be elements of
    // IOFLG.
    const fmt::ReadResult r = FREEFLG == 0 ? io.read(oc_unit, "(4I10)", a, b, c, d) : io.read_list(oc_unit, a, b, c, d);
    if (!r.ok()) stop_on_read_error(io, IULIST, oc_unit, item, r, "GWF1BAS6OC");
}

// Reads the next non-blank line; false at the end of the file.
bool next_item_line(Units& io, int oc_unit, int IULIST, Line& LINE) {
    for (;;) {
        const fmt::ReadResult r = io.read_line(oc_unit, LINE);
        // The end of the file is a normal end of keyword input, so it is reported to the caller;
        // in the numeric form, read_four stops the run on it.
        if (r.status == fmt::ReadStatus::End) return false;
        if (!r.ok()) stop_on_read_error(io, IULIST, oc_unit, "OUTPUT CONTROL INPUT", r, "GWF1BAS6OC");
        if (!LINE.is_blank()) return true;
    }
}

void write_codes(Units& io, int IULIST, const OutputControl& oc) {
    // The keyword form calls this once its header is complete and the numeric form after its first
    // record, so the values shown are those the run will use.
    io.write(IULIST, "(1X,'HEAD PRINT FORMAT CODE IS',I4,'    DRAWDOWN PRINT FORMAT CODE IS',I4)", oc.HEADPRTFMT,
             oc.DDNPRTFMT);
    io.write(IULIST, "(1X,'HEADS WILL BE SAVED ON UNIT ',I4,'    DRAWDOWNS WILL BE SAVED ON UNIT ',I4)", oc.HEADSAVUNIT,
             oc.DDNSAVUNIT);
}

// HEAD or DRAWDOWN header line: PRINT FORMAT n, SAVE UNIT n, SAVE FORMAT f [LABEL].
void header_array_line(Units& io, int IULIST, Words& w, int& PRTFMT, int& SAVUNIT, FixedStr<20>& SAVFMT, int& LABEL,
                       const char* format_message, const char* label_message) {
    // The scan already stands behind HEAD or DRAWDOWN. Each line sets one thing, so a formatted
    // save takes two lines, one with SAVE UNIT and one with SAVE FORMAT.
    const std::string_view what = w.next_upper();
    if (what == "PRINT") {
        if (w.next_upper() != "FORMAT") keyword_error(io, IULIST, w.LINE);
        PRTFMT = w.next_int();
    } else if (what == "SAVE") {
        const std::string_view how = w.next_upper();
        if (how == "UNIT") {
            SAVUNIT = w.next_int();
        } else if (how == "FORMAT") {
            SAVFMT = w.next_as_is();
            io.write(IULIST, format_message, SAVFMT);
            // LABEL is optional: any other word, or none, leaves the label flag as it was.
            if (w.next_upper() == "LABEL") {
                LABEL = 1;
                io.write(IULIST, label_message);
            }
        } else {
            keyword_error(io, IULIST, w.LINE);
        }
    } else {
        keyword_error(io, IULIST, w.LINE);
    }
}

// The PERIOD p STEP s [DDREFERENCE] line; the scan stands after PERIOD. A
// negative period would read as the mark of the numeric form, so it stops
// the run.
void period_line(Units& io, int IULIST, Words& w, OutputControl& oc, std::string_view routine) {
    oc.OCPERIOD = w.next_int();
    if (oc.OCPERIOD < 0) {
        io.write(IULIST, "(1X/1X,'ERROR READING OUTPUT CONTROL INPUT DATA:'/1X,A80)", w.LINE.view().substr(0, 80));
        stop_with_message(io, IULIST,
                          "STRESS PERIOD " + std::to_string(oc.OCPERIOD) + " OF A PERIOD LINE OF THE FILE ON UNIT " +
                              std::to_string(w.oc_unit) + " (" + io.name_of(w.oc_unit) +
                              ") IS NEGATIVE -- STOP EXECUTION (" + std::string(routine) + ")");
    }
    if (w.next_upper() != "STEP") keyword_error(io, IULIST, w.LINE);
    // The scan is left just behind the step number, so that the caller can look for DDREFERENCE as
    // the next word.
    oc.OCSTEP = w.next_int();
}

// Keyword header, from the first item line until the first PERIOD line.
void SGWF1BAS6J(Units& io, int oc_unit, int IULIST, OutputControl& oc, Line& LINE, Words& w) {
    io.write(IULIST, "(1X/1X,'OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS',' FOR WHICH OUTPUT IS DESIRED')");
    // If the file ends before a PERIOD line, these values remain and no step of the run matches
    // them, so no keyword output is produced.
    oc.OCPERIOD = 9999;
    oc.OCSTEP = 9999;
    for (;;) {
        // The first word was already scanned, by SGWF1BAS6I for the first line and at the end of
        // this loop for later ones, so only its position is used here.
        const std::string_view first = word_at(LINE, w.WORDFIRST, w.WORDLAST);
        if (first == "HEAD") {
            header_array_line(io, IULIST, w, oc.HEADPRTFMT, oc.HEADSAVUNIT, oc.CHEDFM, oc.HEADLABEL,
                              "(1X,'HEADS WILL BE SAVED WITH FORMAT: ',A)", "(1X,'SAVED HEADS WILL BE LABELED')");
        } else if (first == "DRAWDOWN") {
            header_array_line(io, IULIST, w, oc.DDNPRTFMT, oc.DDNSAVUNIT, oc.DDNSAVFMT, oc.DDNLABEL,
                              "(1X,'DRAWDOWN WILL BE SAVED WITH FORMAT: ',A)", "(1X,'SAVED DRAWDOWN WILL BE LABELED')");
        } else if (first == "COMPACT") {
            if (w.next_upper() != "BUDGET") keyword_error(io, IULIST, LINE);
            // From now on a step with SAVE BUDGET sets ICBCFL to 2 instead of 1.
            oc.CBCFORM = 2;
            io.write(IULIST, "(1X,'COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN')");
            // The auxiliary word is optional, and other words in its place are ignored.
            const std::string_view aux = w.next_upper();
            if (aux == "AUXILIARY" || aux == "AUX") {
                oc.AUXSAVFLG = 1;
                io.write(IULIST, "(1X,'AUXILIARY DATA WILL BE SAVED IN CELL-BY-CELL BUDGET FILES')");
            }
        } else if (first == "IBOUND") {
            // IBOUND can be saved but not printed, so SAVE is the only word accepted here.
            if (w.next_upper() != "SAVE") keyword_error(io, IULIST, LINE);
            const std::string_view how = w.next_upper();
            if (how == "UNIT") {
                oc.BOUNDSAVUNIT = w.next_int();
                io.write(IULIST, "(1X,'IBOUND WILL BE SAVED ON UNIT ',I4)", oc.BOUNDSAVUNIT);
            } else if (how == "FORMAT") {
                oc.BOUNDSAVFMT = w.next_as_is();
                io.write(IULIST, "(1X,'IBOUND WILL BE SAVED WITH FORMAT: ',A)", oc.BOUNDSAVFMT);
                if (w.next_upper() == "LABEL") {
                    oc.BOUNDLABEL = 1;
                    io.write(IULIST, "(1X,'SAVED IBOUND WILL BE LABELED')");
                }
            } else {
                keyword_error(io, IULIST, LINE);
            }
        } else if (first == "PERIOD") {
            period_line(io, IULIST, w, oc, "SGWF1BAS6J");
            // A PERIOD line closes the header. The file now stands at the first line of that
            // block, where SGWF1BAS6N takes up reading when its step comes.
            write_codes(io, IULIST, oc);
            if (w.next_upper() == "DDREFERENCE") oc.DDREFNEXT = true;
            return;
        } else {
            keyword_error(io, IULIST, LINE);
        }
        if (!next_item_line(io, oc_unit, IULIST, LINE)) return;
        // LINE holds new text, so the scan starts over at column 1; the call then sets the word
        // position that the top of the loop reads.
        w.COLNEXT = 1;
        w.next_upper();
    }
}

// A layer list of a PRINT or SAVE line: layer numbers until the first value
// outside 1..NUMLAY; none means every layer.
void SGWF1BAS6L(Units& io, int column, Line& LINE, int& COLNEXT, std::int32_t* IOFLG, int NUMLAY, int IULIST,
                std::string_view text, int oc_unit) {
    // Kept for the message only; the flags themselves are set while the list is read.
    std::vector<int> layers;
    for (;;) {
        // N starts at 0, which lies outside the layer range, so a call that finds no number ends
        // the list.
        int WORDFIRST = 0, WORDLAST = 0, N = 0;
        float R = 0.0f;
        URWORD(io, LINE, COLNEXT, WORDFIRST, WORDLAST, 2, N, R, -1, oc_unit);
        if (N < 1 || N > NUMLAY) break;
        ioflg_at(IOFLG, NUMLAY, N, column) = 1;
        layers.push_back(N);
    }
    // With 3 layers, PRINT HEAD 1 3 sets rows 1 and 3 of column 1, while PRINT HEAD alone sets all
    // three rows. A list whose first value is out of range also counts as empty.
    if (layers.empty()) {
        for (int K = 1; K <= NUMLAY; ++K) ioflg_at(IOFLG, NUMLAY, K, column) = 1;
        io.write(IULIST, "(4X,A,' FOR ALL LAYERS')", text);
    } else {
        io.write(IULIST, "(4X,A,' FOR LAYERS:',1(1X,15I3))", text, layers);
    }
}

// Keyword form, every step: applies the block of this step, if any.
void SGWF1BAS6N(Units& io, std::int32_t* IOFLG, int NUMLAY, int& ICBCFL, int PERNUM, int STEPNUM, int oc_unit,
                int IULIST, OutputControl& oc) {
    // The pending block lies before the current step, so its own step can no longer come. For
    // example, a block for period 1, step 12 still waiting at period 2, step 1 is applied to that
    // step, after a notice.
    if (oc.OCPERIOD < PERNUM || (oc.OCPERIOD == PERNUM && oc.OCSTEP < STEPNUM)) {
        io.write(IULIST,
                 "(1X/1X,'OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT',' TIME STEP'/1X,'OR OUTPUT CONTROL DATA "
                 "ARE NOT ENTERED IN ASCENDING ORDER'/1X,'OUTPUT CONTROL STRESS PERIOD ',I4,'   TIME STEP ',I3/1X,"
                 "'MODEL STRESS PERIOD ',I4,'   TIME STEP ',I3/1X,'APPLYING THE SPECIFIED OUTPUT CONTROL TO THE "
                 "CURRENT TIME',' STEP')",
                 oc.OCPERIOD, oc.OCSTEP, PERNUM, STEPNUM);
        // Moving the block to the current step makes the match test below succeed, so its lines
        // are read now and the file does not stay stuck at this block.
        oc.OCPERIOD = PERNUM;
        oc.OCSTEP = STEPNUM;
    }
    // Everything is switched off before the match test, so a step without a block gives no output,
    // and a block starts without flags left from an earlier step.
    oc.HDOUTFLG = 0;
    oc.BUDPRTFLG = 0;
    ICBCFL = 0;
    for (int c = 1; c <= 5; ++c)
        for (int K = 1; K <= NUMLAY; ++K) ioflg_at(IOFLG, NUMLAY, K, c) = 0;

    // The block belongs to a later step: nothing is read, and the file stays where it is until
    // that step comes.
    if (oc.OCPERIOD != PERNUM || oc.OCSTEP != STEPNUM) {
        io.write(IULIST, "(1X/1X,'NO OUTPUT CONTROL FOR STRESS PERIOD ',I4,'   TIME STEP ',I3)", PERNUM, STEPNUM);
        return;
    }
    io.write(IULIST, "(1X/1X,'OUTPUT CONTROL FOR STRESS PERIOD ',I4,'   TIME STEP ',I3)", oc.OCPERIOD, oc.OCSTEP);
    // The mark was read with this block's PERIOD line and takes effect now. It is cleared so that
    // the PERIOD line ending this block can set it afresh for the next one.
    oc.DDREFNOW = oc.DDREFNEXT;
    oc.DDREFNEXT = false;

    Line LINE;
    for (;;) {
        if (!next_item_line(io, oc_unit, IULIST, LINE)) {
            // No block is left. Period 9999 keeps later steps from matching and from being taken
            // as out of order.
            oc.OCPERIOD = 9999;
            oc.OCSTEP = 9999;
            return;
        }
        // A new scan for each line, so it starts at column 1.
        Words w{io, LINE, IULIST, oc_unit};
        const std::string first(w.next_upper());
        // Tested before a second word is taken, because period_line expects the scan to stand
        // right behind PERIOD. That line belongs to the next block, so it ends this one.
        if (first == "PERIOD") {
            period_line(io, IULIST, w, oc, "SGWF1BAS6N");
            if (w.next_upper() == "DDREFERENCE") oc.DDREFNEXT = true;
            return;
        }
        const std::string second(w.next_upper());
        if (first == "PRINT" && second == "BUDGET") {
            oc.BUDPRTFLG = 1;
            io.write(IULIST, "(4X,'PRINT BUDGET')");
            continue;
        }
        if (first == "SAVE" && second == "BUDGET") {
            // CBCFORM gives the kind of record as well as the request: 1 for full, 2 for compact.
            ICBCFL = oc.CBCFORM;
            io.write(IULIST, "(4X,'SAVE BUDGET')");
            continue;
        }
        // The array lines and the column of IOFLG that each sets.
        struct ArrayLine {
            // Must equal the two upper-case words joined by one blank, since it is compared with
            // them as a whole; it also serves as the text of the message.
            std::string_view text;
            int column;
        };
        static constexpr ArrayLine ARRAY_LINES[] = {
            {"PRINT HEAD", 1}, {"PRINT DRAWDOWN", 2}, {"SAVE HEAD", 3}, {"SAVE DRAWDOWN", 4}, {"SAVE IBOUND", 5}};
        const std::string text = first + " " + second;
        const ArrayLine* line = nullptr;
        for (const ArrayLine& l : ARRAY_LINES)
            if (l.text == text) line = &l;
        // A pair outside the table, such as PRINT IBOUND, stops the run.
        if (line == nullptr) keyword_error(io, IULIST, LINE);
        // COLNEXT stands behind the second word, so the layer list starts there.
        SGWF1BAS6L(io, line->column, LINE, w.COLNEXT, IOFLG, NUMLAY, IULIST, line->text, oc_unit);
        // Set only by array lines, so a block with nothing but BUDGET lines does not ask for
        // heads, drawdowns or IBOUND.
        oc.HDOUTFLG = 1;
    }
}

}  // namespace

// Resets all settings, then picks one of three forms: the default without a file, the keyword form
// if the first word is a known keyword, or else the numeric form. The choice is carried to the
// time steps by the unit and by the sign of OCPERIOD.
void SGWF1BAS6I(Units& io, int NUMLAY, std::int32_t* IOFLG, int oc_unit, int IULIST, OutputControl& oc, int FREEFLG) {
    oc.HEADPRTFMT = 0;
    oc.DDNPRTFMT = 0;
    oc.HEADSAVUNIT = 0;
    oc.DDNSAVUNIT = 0;
    oc.BOUNDSAVUNIT = 0;
    // Blank formats stand for binary records. IBOUND has no binary form, so it gets a real format
    // as its default.
    oc.CHEDFM = "";
    oc.DDNSAVFMT = "";
    oc.BOUNDSAVFMT = "(20I4)";
    oc.HEADLABEL = 0;
    oc.DDNLABEL = 0;
    oc.BOUNDLABEL = 0;
    oc.CBCFORM = 1;
    oc.AUXSAVFLG = 0;
    oc.DDREFNOW = false;
    oc.DDREFNEXT = false;
    oc.HDOUTFLG = 0;
    oc.BUDPRTFLG = 0;
    // The numeric form may reuse the flags of an earlier step ("REUSING
    // PREVIOUS VALUES"); at the first step of a pass they are all off.
    for (int c = 1; c <= 5; ++c)
        for (int K = 1; K <= NUMLAY; ++K) ioflg_at(IOFLG, NUMLAY, K, c) = 0;

    // OCPERIOD is not touched here; the step routine looks at the unit first and so never reads it
    // in this form.
    if (oc_unit <= 0) {
        io.write(IULIST,
                 "(1X/1X,'DEFAULT OUTPUT CONTROL'/1X,'THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:')");
        io.write(IULIST, "(1X,'TOTAL VOLUMETRIC BUDGET')");
        io.write(IULIST, "(1X,10X,'HEAD')");
        // Column 1 is the head print flag. These flags stay set for the whole pass, and the step
        // routine decides through HDOUTFLG when they are used.
        for (int K = 1; K <= NUMLAY; ++K) ioflg_at(IOFLG, NUMLAY, K, 1) = 1;
        return;
    }

    Line LINE;
    URDCOM(io, oc_unit, IULIST, LINE);
    // The same scan object goes on to SGWF1BAS6J, which relies on its word position to know the
    // first keyword.
    Words w{io, LINE, IULIST, oc_unit};
    const std::string_view first = w.next_upper();
    if (first == "PERIOD" || first == "HEAD" || first == "DRAWDOWN" || first == "COMPACT" || first == "IBOUND") {
        SGWF1BAS6J(io, oc_unit, IULIST, oc, LINE, w);
        return;
    }

    io.write(IULIST, "(1X/1X,'OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP')");
    if (FREEFLG == 0) {
        // The record was already taken from the file while looking for a keyword, so the fixed
        // fields are read from its text instead of from the unit.
        OneRecord src(LINE.view());
        const fmt::InItem items[] = {fmt::InItem(oc.HEADPRTFMT), fmt::InItem(oc.DDNPRTFMT), fmt::InItem(oc.HEADSAVUNIT),
                                     fmt::InItem(oc.DDNSAVUNIT)};
        const fmt::ReadResult r = fmt::read_formatted(fmt::compile("(4I10)"), items, src);
        if (!r.ok()) stop_on_read_error(io, IULIST, oc_unit, "THE OUTPUT CONTROL CODES AND UNITS", r, "SGWF1BAS6I");
    } else {
        // The first number was scanned as a possible keyword, so the scan goes back to the start
        // of the line to read it again as an integer.
        w.COLNEXT = 1;
        oc.HEADPRTFMT = w.next_int();
        oc.DDNPRTFMT = w.next_int();
        oc.HEADSAVUNIT = w.next_int();
        oc.DDNSAVUNIT = w.next_int();
    }
    write_codes(io, IULIST, oc);
    // A negative period marks the numeric form for GWF1BAS6OC. This is why period_line refuses a
    // negative period number.
    oc.OCPERIOD = -1;
    oc.OCSTEP = -1;
}

namespace {

// A head or drawdown save: binary records when the format is blank.
void check_array_save(Units& io, int unit, const FixedStr<20>& format, const char* what, int oc_unit, int IULIST,
                      int NUMCOL) {
    // Unit 0 or below means nothing is saved, so the format does not matter either.
    if (unit <= 0) return;
    const bool binary = format.is_blank();
    // The unit is checked before the format, so a wrong file is reported first. A binary save has
    // no format to test.
    check_save_unit(io, unit, binary, what, oc_unit, IULIST, "SGWF1BAS6I");
    if (!binary) check_save_format(io, format, false, NUMCOL, what, oc_unit, IULIST, "SGWF1BAS6I");
}

}  // namespace

void check_output_control_saves(Units& io, const OutputControl& oc, int oc_unit, int IULIST, int NUMCOL) {
    check_array_save(io, oc.HEADSAVUNIT, oc.CHEDFM, "HEAD", oc_unit, IULIST, NUMCOL);
    check_array_save(io, oc.DDNSAVUNIT, oc.DDNSAVFMT, "DRAWDOWN", oc_unit, IULIST, NUMCOL);
    // IBOUND is saved through a format, so its unit must be a formatted file and the trial row is
    // made of integers.
    if (oc.BOUNDSAVUNIT > 0) {
        check_save_unit(io, oc.BOUNDSAVUNIT, false, "IBOUND", oc_unit, IULIST, "SGWF1BAS6I");
        check_save_format(io, oc.BOUNDSAVFMT, true, NUMCOL, "IBOUND", oc_unit, IULIST, "SGWF1BAS6I");
    }
}

void GWF1BAS6OC(Units& io, int NTSTEP, int STEPNUM, int CONVFLG, std::int32_t* IOFLG, int NUMLAY, int& ICBCFL,
                int oc_unit, int IULIST, int PERNUM, int XSECTFLG, int FREEFLG, OutputControl& oc) {
    // True at the end of a stress period and when the step did not converge, so that a failed run
    // still shows its state.
    const bool last_or_failed = STEPNUM == NTSTEP || CONVFLG == 0;
    if (oc_unit <= 0) {
        // Without a file, the flags depend on this test alone, and cell-by-cell flows are not
        // requested.
        oc.HDOUTFLG = last_or_failed ? 1 : 0;
        oc.BUDPRTFLG = last_or_failed ? 1 : 0;
        ICBCFL = 0;
        return;
    }
    // Zero or more means the keyword form, including 9999 after its last block; the numeric form
    // keeps -1 throughout the pass.
    if (oc.OCPERIOD >= 0) {
        SGWF1BAS6N(io, IOFLG, NUMLAY, ICBCFL, PERNUM, STEPNUM, oc_unit, IULIST, oc);
    } else {
        // Built for the error message, so that a failed read tells which step lacks its record.
        const std::string when = "TIME STEP " + std::to_string(STEPNUM) + " OF STRESS PERIOD " + std::to_string(PERNUM);
        const std::string item = "THE OUTPUT CONTROL FLAGS OF " + when;
        int layer_code = 0;
        // The first number tells how the layer flags follow; the other three are the output flags
        // of the step.
        read_four(io, oc_unit, IULIST, FREEFLG, layer_code, oc.HDOUTFLG, oc.BUDPRTFLG, ICBCFL, item.c_str());
        io.write(IULIST,
                 "(1X/1X,'HEAD/DRAWDOWN PRINTOUT FLAG =',I2,5X,'TOTAL BUDGET PRINTOUT FLAG =',I2/1X,"
                 "'CELL-BY-CELL FLOW TERM FLAG =',I2)",
                 oc.HDOUTFLG, oc.BUDPRTFLG, ICBCFL);
        // The file only says yes or no; the kind of record comes from CBCFORM, which stays 1 in
        // the numeric form because only the keyword header changes it.
        if (ICBCFL != 0) ICBCFL = oc.CBCFORM;

        const std::string layer_item = "THE LAYER OUTPUT FLAGS OF " + when;
        auto read_row = [&](int K) {
            // The four numbers are, in order, head print, drawdown print, head save and drawdown
            // save.
            read_four(io, oc_unit, IULIST, FREEFLG, ioflg_at(IOFLG, NUMLAY, K, 1), ioflg_at(IOFLG, NUMLAY, K, 2),
                      ioflg_at(IOFLG, NUMLAY, K, 3), ioflg_at(IOFLG, NUMLAY, K, 4), layer_item.c_str());
            // The record has no field for saving IBOUND, so that flag is cleared.
            ioflg_at(IOFLG, NUMLAY, K, 5) = 0;
        };
        auto row = [&](int K, int c) { return ioflg_at(IOFLG, NUMLAY, K, c); };
        const char* heading =
            "(1X/1X,A/1X,'         HEAD    DRAWDOWN  HEAD  DRAWDOWN'/1X,A,'  PRINTOUT  PRINTOUT  SAVE    SAVE'/1X,"
            "41('-'))";
        // Code 0 reads one row for all layers, a negative code reads none, and a positive code
        // reads one row per layer, or a single one for a cross section. With 3 layers, code 1 thus
        // takes 3 records and code 0 takes 1.
        if (layer_code == 0) {
            read_row(1);
            // Copies the flags of layer 1, the cleared IBOUND flag included, so that each layer
            // has its own row as in the other cases.
            for (int K = 2; K <= NUMLAY; ++K)
                for (int c = 1; c <= 5; ++c) ioflg_at(IOFLG, NUMLAY, K, c) = row(1, c);
            io.write(IULIST,
                     "(1X/1X,'OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:'/1X,'  HEAD    DRAWDOWN  HEAD  DRAWDOWN'/1X,"
                     "'PRINTOUT  PRINTOUT  SAVE    SAVE'/1X,34('-')/1X,I5,I10,I8,I8)",
                     row(1, 1), row(1, 2), row(1, 3), row(1, 4));
        } else if (layer_code < 0) {
            // IOFLG is left as the last step that read flags set it. At the first step of a pass
            // this means all off, since the set-up cleared it.
            io.write(IULIST, "(1X,'REUSING PREVIOUS VALUES OF IOFLG')");
        } else if (XSECTFLG == 0) {
            for (int K = 1; K <= NUMLAY; ++K) read_row(K);
            io.write(IULIST, heading, "OUTPUT FLAGS FOR EACH LAYER:", "LAYER");
            for (int K = 1; K <= NUMLAY; ++K)
                io.write(IULIST, "(1X,I4,I8,I10,I8,I8)", K, row(K, 1), row(K, 2), row(K, 3), row(K, 4));
        } else {
            // A cross section is handled as one array, so only the flags of row 1 are read and
            // shown.
            read_row(1);
            io.write(IULIST, heading, "OUTPUT FLAGS FOR CROSS SECTION:", "     ");
            io.write(IULIST, "(1X,I12,I10,I8,I8)", row(1, 1), row(1, 2), row(1, 3), row(1, 4));
        }
    }
    // Applies to both forms read from a file: the budget is printed at the end of a period or
    // after a failure, even if the input did not ask for it.
    if (last_or_failed) oc.BUDPRTFLG = 1;
}

void GWF1BAS6OC(Simulation& sim) {
    // Passes the limits and flags of the current period; ICBCFL is handed over by reference, so
    // the choice made here is stored in the simulation.
    GWF1BAS6OC(sim.io, sim.NTSTEP[sim.PERNUM], sim.STEPNUM, sim.CONVFLG, sim.IR.ptr(sim.bas.loc.IOFLG), sim.NUMLAY,
               sim.ICBCFL, sim.TYPEUNIT[slot::OC], sim.IULIST, sim.PERNUM, sim.bas.XSECTFLG, sim.FREEFLG, sim.bas.oc);
}

}  // namespace vld
