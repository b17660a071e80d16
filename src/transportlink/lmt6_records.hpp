// The record kinds of the transport link file, in its two forms.
//
// Binary form: a byte stream without record markers; 4-byte little-endian
// integers, 4-byte IEEE single reals, labels of 16 blank-padded bytes.
// Formatted form: list-directed text that a list-directed reader reads back;
// every group starts a new line, texts are enclosed in apostrophes and keep
// their full length.
//
// Every record starts with the period, the step and the grid counts, then
// the label:
//   array record  the label, then one real per cell in cell order;
//   list record   the label and the entry count, then the entries: layer,
//                 row, column and the flow, and with six-value entries one
//                 more integer and one more real;
//   areal record  the label, then one layer index per column of cells and
//                 one flux per column of cells, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/binary_record.hpp"
#include "platform/units.hpp"

namespace vld {

struct Simulation;

// The clock and grid of the records of one step.
struct LinkClock {
    int PERNUM, STEPNUM, NUMCOL, NUMROW, NUMLAY;
};
LinkClock link_clock(const Simulation& sim);

class LinkRecords {
public:
    LinkRecords(Units& io, int LINKUNIT, int LINKFORM);
    LinkRecords(Simulation& sim);  // the simulation's link file
    LinkRecords(const LinkRecords&) = delete;
    LinkRecords& operator=(const LinkRecords&) = delete;

    // The file header: the identification and the integer fields.
    void header(std::string_view identification, const std::int32_t* fields, int n);

    // An array record of n values.
    void array(const LinkClock& c, std::string_view label, const float* values, std::int64_t n);

    // A list record: its header, then exactly count entries.
    void list_header(const LinkClock& c, std::string_view label, int count);
    void entry(int K, int I, int J, float Q);
    void entry(int K, int I, int J, float Q, std::int32_t extra_int, float extra_real);

    // An areal record: layer indices (all 1 when layers is null) and fluxes
    // of the n columns of cells.
    void areal(const LinkClock& c, std::string_view label, const std::int32_t* layers, const float* fluxes,
               std::int64_t n);

    // Hands the buffered bytes to the file; every writer ends with it.
    void finish();

private:
    void clock_group(const LinkClock& c);
    void label_group(std::string_view label, const int* count);
    // Formatted form: values in lines of a few (all 1 with ones).
    template <class T>
    void values_text(const T* v, std::int64_t n, bool ones = false);

    Units& io_;
    int unit_;
    bool binary_;
    BinaryRecordWriter bin_;
};

// A label left-justified in 16 characters and padded with blanks.
std::string link_label(std::string_view label);

}  // namespace vld
