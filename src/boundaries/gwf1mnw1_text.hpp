// Free-text input routines of the multi-node well package: the line reader
// NCREAD (comments, redirection to an auxiliary file and back, end and stop
// markers), the number scanner QREAD, the rounding IFRL, the node step
// IDIRECT, and the small text helpers ITXEND, SHORTEN, CONDEN and BAKPED.
#pragma once

#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"
#include "platform/format.hpp"

namespace vld {

class Units;

// A 256-character, blank-padded input line.
using MnwLine = FixedStr<256>;

// Where NCREAD reads: the caller's unit, or, after a redirection line, an
// auxiliary file read through a stream of its own (never a numbered unit, so
// no file of the name file is disturbed). One level of redirection exists:
// a redirection line inside an auxiliary file stops the run. The reader also
// keeps the file name and line number of the last line it returned, for
// messages, and one stepped-back line.
struct MnwReader {
    std::unique_ptr<std::ifstream> aux;  // the auxiliary file while it is read
    std::string aux_name;
    int aux_line = 0;   // lines read from the auxiliary file
    int main_line = 0;  // lines read from the caller's unit
    // The last line returned: its file and line number.
    std::string last_file;
    int last_line = 0;
    // A line stepped back (see mnw_step_back) and its flag and place.
    bool pending = false;
    MnwLine pending_line;
    int pending_flag = 0;
    std::string pending_file;
    int pending_place = 0;
    MnwLine last_returned;
    int last_flag = 0;

    // "LINE n OF FILE name" of the last line returned.
    std::string place() const;
    void reset();
};

// Reads the next line that is not a comment from unit IN (or the auxiliary
// file), cuts an end-of-line comment at "!", and follows a redirection
// line (a ":" and "REDIRECT") into the file it names. FLAG: 0 an ordinary
// line, 1 "<END>" (blank after the marker), 2 "<STOP>", -1 the end of the
// input (a CONTROL RETURN line in the main file, or its end): the line then
// begins "EOF" and is blank after it.
void NCREAD(Units& io, MnwReader& rd, int IN, MnwLine& LINE, int& FLAG);
// Hands the last line NCREAD returned back to it, so that the next call
// returns it again (the input is stepped back one line).
void mnw_step_back(MnwReader& rd);

// Reads up to NI (at most 23) numbers from LINE into VALS[0..NI-1]: tabs,
// commas, colons and equal signs count as blanks; a word that is not a
// number is skipped and counted in VALS[NI]; VALS[NI+1] is the position
// (1-based) where the scan stopped: the last character of the last number
// read, or 256. MISSING = NI minus the numbers read. Values not read keep
// their contents. VALS needs NI + 2 elements.
void QREAD(float* VALS, int NI, const MnwLine& LINE, int& MISSING);
// The same on the text of LINE from position FROM (1-based) on, the part
// before it blank.
void QREAD_FROM(float* VALS, int NI, const MnwLine& LINE, int FROM, int& MISSING);

// The integer nearest to X, halves away from zero; clamped to the int range.
int IFRL(float X);

// The step from cell FROM toward cell TO: the row stride NUMCOL, the layer
// stride NUMCOL*NUMROW when they are at least a layer apart, 1 when they are
// less than a row apart; negative when TO < FROM.
int IDIRECT(int FROM, int TO, int NUMCOL, int NUMROW);

// Position of the last non-blank character of LINE, 1 when blank.
int ITXEND(const MnwLine& LINE);
// The part of LINE after the first colon that follows the first N
// characters of KEY, up to and including the next colon; "???????" when the
// key is absent.
MnwLine SHORTEN(const MnwLine& LINE, const std::string& KEY, int N);
// Keeps the first N (at most 64) characters of LINE and closes up the blanks
// inside them.
void CONDEN(MnwLine& LINE, int N);
// Backspaces unit IU N times.
void BAKPED(Units& io, int N, int IU);

// Reads TEXT as one record through FORMAT (short records read as blank-padded).
fmt::ReadResult mnw_read_text(std::string_view TEXT, std::string_view FORMAT, std::span<const fmt::InItem> ITEMS);

// Upper-case copy of a line.
MnwLine mnw_upper(const MnwLine& LINE);
// 1-based position of WORD in LINE, 0 when absent.
int mnw_find(const MnwLine& LINE, std::string_view WORD);

}  // namespace vld
