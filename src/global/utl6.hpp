// Word parser and small text, unit and sort utilities shared by every package.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_str.hpp"
#include "platform/units.hpp"

namespace vld {

// Takes the next word of LINE starting at column COLNEXT (1-based) and returns its
// first and last columns in WORDFIRST, WORDLAST. Blanks, commas and tabs separate
// words; a word in apostrophes may contain them. The last column of LINE is
// blanked on every call, so no word reaches it. CONVCODE 1 converts the word to
// upper case in LINE itself, 2 reads it as an integer into N, 3 as a real into
// R. A conversion error is reported on out_unit (0 the screen) naming input unit
// IN (0 or less: the keyboard) and stops the run; with out_unit < 0 it sets N and
// R to 0, puts "E" in the last column of LINE and returns.
void URWORD(Units& io, char* LINE, int LL, int& COLNEXT, int& WORDFIRST, int& WORDLAST, int CONVCODE, int& N, float& R,
            int out_unit, int IN);
template <std::size_t L>
void URWORD(Units& io, FixedStr<L>& LINE, int& COLNEXT, int& WORDFIRST, int& WORDLAST, int CONVCODE, int& N, float& R,
            int out_unit, int IN) {
    URWORD(io, LINE.data(), static_cast<int>(L), COLNEXT, WORDFIRST, WORDLAST, CONVCODE, N, R, out_unit, IN);
}

// The word WORDFIRST..WORDLAST of LINE (empty when WORDFIRST > WORDLAST).
template <std::size_t L>
std::string_view word_at(const FixedStr<L>& LINE, int WORDFIRST, int WORDLAST) {
    if (WORDFIRST < 1 || WORDLAST < WORDFIRST) return {};
    return LINE.view().substr(static_cast<std::size_t>(WORDFIRST - 1),
                              static_cast<std::size_t>(WORDLAST - WORDFIRST + 1));
}

// The file of an "OPEN/CLOSE" control line, from column COLNEXT of LINE, just
// after the keyword: the next word (between apostrophes when it holds blanks
// or commas) without its trailing blanks, COLNEXT left after it. The array
// and the list readers take the file of such a line so.
std::string open_close_file_word(Units& io, FixedStr<200>& LINE, int& COLNEXT);
// The file LINE names when the array and list readers would take it as an
// "OPEN/CLOSE" control line (its first word, in any case, is OPEN/CLOSE);
// empty when it is no such line or names no file.
std::string open_close_file(Units& io, const FixedStr<200>& LINE);

// Reads lines of unit IN until one does not start with "#" and returns it in
// LINE; comment lines are echoed to out_unit (first 79 characters, trailing
// blanks dropped, after one blank) when out_unit > 0. The end of the file stops
// the run with a message naming the unit and its file.
template <std::size_t L>
void URDCOM(Units& io, int IN, int out_unit, FixedStr<L>& LINE);
void URDCOM(Units& io, int IN, int out_unit, std::string& LINE);

// Upper case in place.
void UPCASE(char* text, std::size_t n);
template <std::size_t L>
void UPCASE(FixedStr<L>& text) {
    UPCASE(text.data(), L);
}
inline void UPCASE(std::string& text) { UPCASE(text.data(), text.size()); }

// Copies SOURCE into TARGET (length tlen), converting to upper case (CASEDIR > 0),
// lower case (CASEDIR < 0) or not at all; stops when TARGET is too short.
void UCASE(std::string_view SOURCE, char* TARGET, std::size_t tlen, int CASEDIR);
template <std::size_t L>
void UCASE(std::string_view SOURCE, FixedStr<L>& TARGET, int CASEDIR) {
    UCASE(SOURCE, TARGET.data(), L, CASEDIR);
}

// Position of the last non-blank among the first NCHAR characters (0 if none).
int NONB_LEN(std::string_view TEXT, int NCHAR);

// An empty line, then MSG1 and MSG2 each after one blank.
void UMESPR(Units& io, std::string_view MSG1, std::string_view MSG2, int out_unit);

// The lowest unit from IFIRST to ILAST that is not connected, or -1.
int IGETUNIT(const Units& io, int IFIRST, int ILAST);

// Sorts 12-character names in ascending byte order (Shell's method with the
// gaps 1, 4, 13, 40, ...).
void SHELLSORT(std::span<FixedStr<12>> A);

// Sets the first NVALS elements of RARRAY to RFILL.
void UPOPRELARR(float* RARRAY, int NVALS, float RFILL);

}  // namespace vld

#include "global/utl6_inl.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_cbc.hpp"
#include "global/utl6_layers.hpp"
#include "global/utl6_lists.hpp"
#include "global/utl6_noconv.hpp"
#include "global/utl6_obstime.hpp"
#include "global/utl6_matrix.hpp"
#include "global/utl6_svd.hpp"
