// Horizontal-flow barrier package.
#include "boundaries/gwf1hfb6.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "flow/flow_units.hpp"
#include "global/parutl1.hpp"
#include "global/utl6.hpp"
#include "platform/report_stop.hpp"
#include "platform/stop.hpp"

namespace vld {

namespace {

using Line = FixedStr<200>;

constexpr const char* DEFINITION_HEADING = "BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2     FACTOR";
constexpr const char* ACTIVATION_HEADING =
    "BARRIER  LAYER  IROW1  ICOL1      IROW2           ICOL2         HYDR. CHAR.";
constexpr const char* LOCATION_ERROR = "(1X,'ERROR DETECTED IN LOCATION DATA OF BARRIER NO. ',I6)";

// L counts from 1, so record 3 starts 2 x 7 = 14 reals into the list. The index is widened before
// the multiplication to keep the offset out of 32-bit arithmetic.
float* record(float* HFBLIST, int L) { return HFBLIST + static_cast<std::ptrdiff_t>(L - 1) * HFB_RECLEN; }

// A barrier's layer, its two cells and which face they share.
struct Barrier : BarrierCells {
    // Both pair tests expect the smaller row and column first, the order SGWF1HFB6CK leaves. A
    // pair stored the other way round matches neither.
    bool row_pair() const { return I1 == I2 && J2 == J1 + 1; }
    bool column_pair() const { return J1 == J2 && I2 == I1 + 1; }
};
Barrier barrier_of(const float* rec) { return {barrier_cells(rec)}; }

// Stops the run with the message of a layer, row or column outside the grid.
void check_inside_grid(const Simulation& sim, int out_unit, int K, int I1, int J1, int I2, int J2) {
    const char* outside = nullptr;
    // The tests run in the order layer, row, column and the first that fails gives the message.
    // Bounds are 1-based and inclusive.
    if (K < 1 || K > sim.NUMLAY)
        outside = " Layer number in list is outside of the grid";
    else if (I1 < 1 || I1 > sim.NUMROW || I2 < 1 || I2 > sim.NUMROW)
        outside = " Row number in list is outside of the grid";
    else if (J1 < 1 || J1 > sim.NUMCOL || J2 < 1 || J2 > sim.NUMCOL)
        outside = " Column number in list is outside of the grid";
    if (outside == nullptr) return;
    sim.io.print(out_unit, outside);
    USTOP(" ");
}

// The fields of a barrier record that are read, LAYER to HYDCHR.
void store_barrier(float* rec, int K, int I1, int J1, int I2, int J2, float hydchr) {
    // The indices are kept as reals and cut back to integers by barrier_cells; a float holds whole
    // numbers exactly up to 16777216. FACE_COND is not written here.
    list_field(rec, hfblist::LAYER) = static_cast<float>(K);
    list_field(rec, hfblist::IROW1) = static_cast<float>(I1);
    list_field(rec, hfblist::ICOL1) = static_cast<float>(J1);
    list_field(rec, hfblist::IROW2) = static_cast<float>(I2);
    list_field(rec, hfblist::ICOL2) = static_cast<float>(J2);
    list_field(rec, hfblist::HYDCHR) = hydchr;
}

// The series conductance of a face and its barrier: the face conductance
// COND of a face of width W (DELC of a row pair, DELR of a column pair) and
// the barrier's conductance TDW per unit width, TDW = thickness x hydraulic
// characteristic. A face without conductance is left alone; otherwise
// FACE_COND keeps the conductance before the barrier.
inline void apply_barrier(float* rec, float THK, float& COND, float W) {
    // Also keeps the division below from becoming 0 / 0 when the barrier's own conductance is 0.
    // FACE_COND then keeps the value it had.
    if (COND == 0.0f) return;
    const float TDW = THK * list_field(rec, hfblist::HYDCHR);
    // Has to come before the next statement, which overwrites COND in CR or CC through the
    // reference.
    list_field(rec, hfblist::FACE_COND) = COND;
    // With THK 10, HYDCHR 0.1, W 100 and COND 25, TDW is 1 and the result 1 x 25 x 100 / (100 +
    // 25) = 20. Applying the same barrier again to that 20 would give 16.7, so the face
    // conductance must be formed afresh before a barrier is put on again.
    COND = TDW * COND * W / (TDW * W + COND);
}

// The face a barrier lies on: CR of the first cell for a row pair, else CC.
inline float& face_conductance(Simulation& sim, const Barrier& b, float* CR, float* CC) {
    // CR[n] and CC[n] belong to the face between cell n and the next column or row, so n has to be
    // the cell with the smaller column or row. The result is a reference into the array, through
    // which apply_barrier changes the conductance.
    const std::int64_t n = sim.cell(b.J1, b.I1, b.K);
    return b.I1 == b.I2 ? CR[n] : CC[n];
}
inline float face_width(const Barrier& b, const float* DELR, const float* DELC) {
    // The two cells of a row pair share row I1, whose width DELC gives; those of a column pair
    // share column J1 and its DELR. Both arrays are 0-based, the indices 1-based.
    return b.I1 == b.I2 ? DELC[b.I1 - 1] : DELR[b.J1 - 1];
}

// The top and bottom of cell (J, I) of layer K.
struct CellSpan {
    float top, bot;
};
inline CellSpan cell_span(const Simulation& sim, const float* BOTELEV, int J, int I, int K) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t n2 = static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1);
    // BOTELEV is a stack of surfaces of nrc values, and BOTIDX gives the surface at the bottom of
    // layer K; the one before it is the layer's top. With 10 columns, 5 rows, J = 3, I = 2 and
    // BOTIDX 1, n2 is 12, the top is element 12 and the bottom element 62.
    const int b = sim.BOTIDX[K];
    return {BOTELEV[(b - 1) * nrc + n2], BOTELEV[b * nrc + n2]};
}

}  // namespace

// --- allocate phase --------------------------------------------------------------

void GWF1HFB6ALP(Simulation& sim) {
    Units& io = sim.io;
    Gwf1Hfb6& h = sim.hfb;
    const int IN = sim.TYPEUNIT[slot::HFB6];
    const int out_unit = sim.IULIST;
    io.write(out_unit,
             "(1X,'HFB6 -- HORIZONTAL FLOW BARRIER',' PACKAGE, VERSION 6, 1/11/1000.'/'   INPUT READ FROM UNIT ',I4)",
             IN);

    Line line;
    URDCOM(io, IN, out_unit, line);
    int colnext = 1, wordfirst = 0, wordlast = 0;
    float r = 0.0f;
    // Each call moves colnext past the word it took, so the calls must follow the order of the
    // values on the line. Code 2 converts a word to an integer; r is a placeholder.
    URWORD(io, line, colnext, wordfirst, wordlast, 2, h.NBARPAR, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 2, h.MXBARPAR, r, out_unit, IN);
    URWORD(io, line, colnext, wordfirst, wordlast, 2, h.NBARDIR, r, out_unit, IN);
    io.write(out_unit, "(1X,I5,' PARAMETERS DEFINE A MAXIMUM OF ',I6,' HORIZONTAL FLOW BARRIERS')", h.NBARPAR,
             h.MXBARPAR);
    io.write(out_unit, "(1X,I6,' HORIZONTAL FLOW BARRIERS NOT DEFINED BY',' PARAMETERS')", h.NBARDIR);
    int n = 0;
    // Code 1 turns the word to upper case, so NOPRINT is recognised in any case.
    URWORD(io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
    // The allocate phase runs in every pass, so the flag is set back before the word is tested.
    h.IBARPRT = 0;
    if (word_at(line, wordfirst, wordlast) == HFB_NOPRINT) {
        io.write(out_unit, "(1X,'LISTS OF HORIZONTAL FLOW BARRIER CELLS WILL NOT BE PRINTED')");
        h.IBARPRT = 1;
    }

    // The counts size the list: a negative one would reserve it backward.
    if (h.NBARPAR < 0 || h.MXBARPAR < 0 || h.NBARDIR < 0)
        stop_with_message(io, out_unit,
                          "NEGATIVE COUNT IN ITEM 1 OF THE HFB6 FILE ON UNIT " + std::to_string(IN) + " (" +
                              io.name_of(IN) + "): " + std::to_string(h.NBARPAR) + " PARAMETERS, " +
                              std::to_string(h.MXBARPAR) + " BARRIERS BY PARAMETERS, " + std::to_string(h.NBARDIR) +
                              " BARRIERS NOT BY PARAMETERS -- STOP EXECUTION (GWF1HFB6ALP)");
    // Barriers of parameters count twice, once as definitions and once as active copies. The sum
    // is taken in 64 bits so that large counts cannot wrap before the test.
    const std::int64_t records = static_cast<std::int64_t>(h.NBARDIR) + 2 * static_cast<std::int64_t>(h.MXBARPAR);
    // Once this holds, the int sums below and HFB_RECLEN * MXBARLST fit in 32 bits.
    if (records > std::numeric_limits<std::int32_t>::max() / HFB_RECLEN)
        stop_with_message(io, out_unit,
                          std::to_string(records) + " BARRIER RECORDS OF ITEM 1 OF THE HFB6 FILE ON UNIT " +
                              std::to_string(IN) + " (" + io.name_of(IN) +
                              ") WOULD TAKE THE RX ARRAY BEYOND WHAT A 32-BIT LOCATION ADDRESSES"
                              " -- STOP EXECUTION (GWF1HFB6ALP)");
    // With 3 barriers listed directly and at most 5 by parameters, MXBARACT is 8, the definitions
    // start at record 9 and MXBARLST is 13, which takes 91 reals.
    h.MXBARACT = h.NBARDIR + h.MXBARPAR;
    h.first_parameter_record = h.MXBARACT + 1;
    h.MXBARLST = h.MXBARACT + h.MXBARPAR;
    h.HFBLIST = sim.RX.reserve(static_cast<std::int64_t>(HFB_RECLEN) * h.MXBARLST);
    io.write(out_unit, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED FOR'/10X,' HORIZONTAL FLOW BARRIER PACKAGE')",
             HFB_RECLEN * h.MXBARLST);
}

// --- list reader and check ----------------------------------------------------------

void SGWF1HFB6RL(Simulation& sim, int COUNT, float* HFBLIST, int FIRST, int MXBARLST, int IN, int out_unit,
                 const char* HEADING, int print_flag) {
    Units& io = sim.io;
    // Returns before the source is opened, so an empty list consumes no input line.
    if (COUNT <= 0) return;
    // The last record is worked out in 64 bits, so a large COUNT cannot overflow past the test.
    if (FIRST < 1 || static_cast<std::int64_t>(FIRST) + COUNT - 1 > MXBARLST)
        stop_with_message(io, out_unit,
                          std::to_string(COUNT) + " BARRIERS FROM RECORD " + std::to_string(FIRST) +
                              " DO NOT FIT THE " + std::to_string(MXBARLST) +
                              " RECORDS RESERVED -- STOP EXECUTION (SGWF1HFB6RL)");

    Line LINE;
    const ListSource source = open_list_source(io, IN, out_unit, LINE, print_flag, "SGWF1HFB6RL");
    const int unit = source.unit;
    // The two sixes limit the scale factor to field 6, HYDCHR; the location fields are not scaled.
    const float SFAC = read_list_scale(io, source, out_unit, LINE, 6, 6, ScaleEcho::Spaced, print_flag,
                                       "A BARRIER LIST AFTER ITS SFAC LINE", "SGWF1HFB6RL");
    int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
    if (print_flag == 1) {
        const std::string heading = std::string(HEADING) + "   ";
        io.write(out_unit, "(1X/1X,A)", heading);
        io.write(out_unit, "(1X,120A)", std::string(heading.size(), '-'));
    }

    for (int nn = 1; nn <= COUNT; ++nn) {
        // LINE already holds the first barrier, left there by the source and scale steps, so
        // reading starts with the second.
        if (nn > 1)
            read_input_line(io, unit, out_unit, LINE,
                            "BARRIER " + std::to_string(nn) + " OF A LIST OF " + std::to_string(COUNT), "SGWF1HFB6RL");
        int K = 0, I1 = 0, J1 = 0, I2 = 0, J2 = 0;
        float factor = 0.0f;
        // Scanning restarts at the first column; otherwise it would go on from where the previous
        // line ended.
        colnext = 1;
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, K, factor, out_unit, unit);
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, I1, factor, out_unit, unit);
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, J1, factor, out_unit, unit);
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, I2, factor, out_unit, unit);
        URWORD(io, LINE, colnext, wordfirst, wordlast, 2, J2, factor, out_unit, unit);
        // Code 3 converts the word to a real in factor. In the five integer calls above factor is
        // a placeholder, as n is here.
        URWORD(io, LINE, colnext, wordfirst, wordlast, 3, n, factor, out_unit, unit);
        float* rec = record(HFBLIST, FIRST + nn - 1);
        store_barrier(rec, K, I1, J1, I2, J2, factor * SFAC);
        if (print_flag == 1)
            io.write(out_unit, "(1X,I6,2X,I5,1X,4(2X,I5),2X,G11.4)", nn, K, I1, J1, I2, J2,
                     list_field(rec, hfblist::HYDCHR));
        // Comes after the print, so that a barrier outside the grid still shows in the listing
        // before the run stops.
        check_inside_grid(sim, out_unit, K, I1, J1, I2, J2);
    }
    close_list_source(io, source);
}

void SGWF1HFB6CK(Simulation& sim, float* HFBLIST, int FIRST, int LAST, int out_unit) {
    bool wrong = false;
    for (int L = FIRST; L <= LAST; ++L) {
        float* rec = record(HFBLIST, L);
        float &I1 = list_field(rec, hfblist::IROW1), &J1 = list_field(rec, hfblist::ICOL1);
        float &I2 = list_field(rec, hfblist::IROW2), &J2 = list_field(rec, hfblist::ICOL2);
        // I1 to J2 are references into the record, so the old values are copied first; without
        // that the maxima would read the minima just stored.
        const float row1 = I1, column1 = J1, row2 = I2, column2 = J2;
        // Cells (row 5, column 3) and (row 4, column 3) become (4, 3) and (5, 3). The pair tests,
        // face_conductance and face_width rely on this order.
        I1 = std::min(row1, row2);
        J1 = std::min(column1, column2);
        I2 = std::max(row1, row2);
        J2 = std::max(column1, column2);
        const int DR = static_cast<int>(I2) - static_cast<int>(I1);
        const int DC = static_cast<int>(J2) - static_cast<int>(J1);
        // Equal differences cover a cell paired with itself (0 and 0) and a diagonal pair (1 and
        // 1). What passes has one difference of 1 and the other 0.
        if (DR == DC || DR < 0 || DC < 0 || DR > 1 || DC > 1) {
            // L is the record number in HFBLIST: the first barrier of a parameter stored from
            // record 9 on is reported as 9.
            sim.io.write(out_unit, LOCATION_ERROR, L);
            wrong = true;
        }
    }
    if (wrong) USTOP(" ");
}

// --- applying the barriers ---------------------------------------------------------------

void SGWF1HFB6MC(Simulation& sim, float* HFBLIST, int FIRST, int LAST, int out_unit) {
    float* CR = sim.CR();
    float* CC = sim.CC();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const float* BOTELEV = sim.BOTELEV();
    bool wrong = false;
    for (int L = FIRST; L <= LAST; ++L) {
        float* rec = record(HFBLIST, L);
        const Barrier b = barrier_of(rec);
        // Layers with a positive LAYHDEP get their barriers from GWF1HFB6FM, which skips the
        // layers handled here.
        if (sim.LAYHDEP[b.K] != 0) continue;
        // face_conductance takes any pair not in one row as a column pair, so other pairs must be
        // kept from it or a wrong CC value would be changed.
        if (!b.row_pair() && !b.column_pair()) {
            sim.io.write(out_unit, LOCATION_ERROR, L);
            wrong = true;
            continue;
        }
        const CellSpan c1 = cell_span(sim, BOTELEV, b.J1, b.I1, b.K);
        const CellSpan c2 = cell_span(sim, BOTELEV, b.J2, b.I2, b.K);
        // Mean of the full thicknesses, since head plays no part in these layers: cells 10 and 6
        // thick give 8.
        const float THK = ((c1.top - c1.bot) + (c2.top - c2.bot)) / 2.0f;
        apply_barrier(rec, THK, face_conductance(sim, b, CR, CC), face_width(b, DELR, DELC));
    }
    if (wrong) USTOP(" ");
}

// Counterpart of SGWF1HFB6MC for layers with a positive LAYHDEP. It alters CR and CC in place, so
// it depends on the flow package having formed them anew in this iteration.
void GWF1HFB6FM(Simulation& sim) {
    const Gwf1Hfb6& h = sim.hfb;
    float* HFBLIST = sim.RX.ptr(h.HFBLIST);
    float* CR = sim.CR();
    float* CC = sim.CC();
    const float* DELR = sim.DELR();
    const float* DELC = sim.DELC();
    const float* BOTELEV = sim.BOTELEV();
    const double* HNEW = sim.HNEW();
    // The saturated thickness of a cell: from its bottom to its head, or to
    // its top when the head stands above it. A head below the bottom (a soil
    // cell of the variably saturated process keeps its conductances there)
    // gives no thickness rather than a negative one, which would turn the
    // face conductance negative or infinite.
    auto saturated = [&](int J, int I, int K) {
        const CellSpan c = cell_span(sim, BOTELEV, J, I, K);
        const float head = static_cast<float>(HNEW[sim.cell(J, I, K)]);
        // For a cell from 40 to 50, a head of 47 gives 7, a head of 55 gives 10 and a head of 35
        // gives 0.
        return std::max(std::min(head, c.top) - c.bot, 0.0f);
    };
    for (int L = 1; L <= h.NBARACT; ++L) {
        float* rec = record(HFBLIST, L);
        const Barrier b = barrier_of(rec);
        if (sim.LAYHDEP[b.K] <= 0) continue;
        // If neither cell is saturated THK is 0 and the face conductance becomes 0; the divisor in
        // apply_barrier is then the non-zero COND.
        const float THK = (saturated(b.J1, b.I1, b.K) + saturated(b.J2, b.I2, b.K)) / 2.0f;
        apply_barrier(rec, THK, face_conductance(sim, b, CR, CC), face_width(b, DELR, DELC));
    }
    // Unit flow with a convertible layer forms the conductances of every
    // layer again in each iteration, so the barriers of the other layers,
    // put on once when the barriers are prepared, go on again too.
    if (sim.TYPEUNIT[slot::HUF2] > 0) {
        bool rebuilt = false;
        for (int K = 1; K <= sim.NUMLAY; ++K) rebuilt = rebuilt || sim.huf.LTHUF[K] != 0;
        // The loop above took the layers with a positive LAYHDEP and this call skips them, so no
        // barrier goes on twice in an iteration.
        if (rebuilt) SGWF1HFB6MC(sim, HFBLIST, 1, h.NBARACT, sim.IULIST);
    }
}

// --- read-and-prepare phase --------------------------------------------------------------

void GWF1HFB6RPPA(Simulation& sim, int IPASS) {
    Units& io = sim.io;
    Gwf1Hfb6& h = sim.hfb;
    const int IN = sim.TYPEUNIT[slot::HFB6];
    const int out_unit = sim.IULIST;
    const int IOUTG = sim.IUGLOB;

    if (sim.LAYHDEP[1] < 0) {
        io.write(out_unit,
                 "(/' ERROR: SELECTED FLOW PACKAGE DOES NOT SUPPORT HFB PACKAGE'/' -- STOP EXECUTION (GWF1HFB6RPPA)')");
        USTOP(" ");
    }
    float* HFBLIST = sim.RX.ptr(h.HFBLIST);
    // The same storage as HFBLIST, with its full length: active records and parameter definitions
    // together.
    const std::span<float> list = sim.RX.span(h.HFBLIST, static_cast<std::int64_t>(HFB_RECLEN) * h.MXBARLST);

    // Parameter definitions, printed on the global file in the first pass.
    if (IPASS == 1) io.write(IOUTG, "(//1X,I5,' HFB parameters')", h.NBARPAR);
    // Later passes read the definitions again but do not print them.
    const int print_definitions = IPASS == 1 && h.IBARPRT == 0 ? 1 : 0;
    naming_the_input(io, IOUTG, "HFB6", IN, "THE PARAMETER DEFINITIONS", [&] {
        read_list_parameter_definitions(sim, "HFB", "HFB ", IN, IOUTG, h.NBARPAR, h.MXBARLST, h.first_parameter_record,
                                        IPASS, [&](int first, int count) {
                                            SGWF1HFB6RL(sim, count, HFBLIST, first, h.MXBARLST, IN, IOUTG,
                                                        DEFINITION_HEADING, print_definitions);
                                            // Runs after the reader has tested the grid bounds.
                                            // Ordering the definitions here means the active
                                            // records taken from them have the smaller row and
                                            // column first as well.
                                            SGWF1HFB6CK(sim, HFBLIST, first, first + count - 1, IOUTG);
                                        });
    });

    // The barriers not defined by parameters.
    h.NBARACT = 0;
    io.write(out_unit, "(/1X,I6,' BARRIERS NOT DEFINED BY PARAMETERS')", h.NBARDIR);
    if (h.NBARDIR > 0) {
        // Direct barriers take records 1 to NBARDIR, and the activations continue from NBARACT:
        // after 3 direct barriers, a parameter with 2 fills records 4 and 5 and leaves NBARACT at
        // 5.
        h.NBARACT = h.NBARDIR;
        io.write(out_unit, "(1X,'BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2','    HYDCHR')");
        for (int L = 1; L <= h.NBARDIR; ++L) {
            const std::string where = "BARRIER " + std::to_string(L) + " NOT DEFINED BY PARAMETERS";
            naming_the_input(io, out_unit, "HFB6", IN, where, [&] {
                std::int32_t K = 0, I1 = 0, J1 = 0, I2 = 0, J2 = 0;
                float HYDCHR = 0.0f;
                const fmt::ReadResult rr = io.read_list(IN, K, I1, J1, I2, J2, HYDCHR);
                if (!rr.ok()) stop_on_read_error(io, out_unit, IN, where, rr, "GWF1HFB6RPPA");
                if (h.IBARPRT != 1) io.write(out_unit, "(1X,I6,5(2X,I5),2X,G12.5,2X,A)", L, K, I1, J1, I2, J2, HYDCHR);
                // The cells index the conductances, as those of a parameter's barriers do.
                check_inside_grid(sim, out_unit, K, I1, J1, I2, J2);
                float* rec = record(HFBLIST, L);
                store_barrier(rec, K, I1, J1, I2, J2, HYDCHR);
                // Set here because store_barrier leaves the field alone; 0 marks a barrier not yet
                // applied.
                list_field(rec, hfblist::FACE_COND) = 0.0f;
            });
        }
        SGWF1HFB6CK(sim, HFBLIST, 1, h.NBARDIR, out_unit);
    }

    // The parameters activated for the simulation.
    PRESET(sim, "HFB ");
    // Without parameters the file has no line with the number of active ones, and none is read.
    if (h.NBARPAR > 0) {
        std::int32_t NP = 0;
        const fmt::ReadResult rr = io.read_list(IN, NP);
        if (!rr.ok())
            stop_on_read_error(io, out_unit, IN, "THE NUMBER OF ACTIVE PARAMETERS (HFB6 FILE)", rr, "GWF1HFB6RPPA");
        // A negative unit tells UPARLSTSUB not to print the list; its absolute value is still the
        // listing unit.
        const int signed_listing_unit = h.IBARPRT == 1 ? -out_unit : out_unit;
        naming_the_input(io, out_unit, "HFB6", IN, "THE PARAMETER ACTIVATIONS", [&] {
            for (int p = 1; p <= NP; ++p)
                UPARLSTSUB(sim, IN, "HFB ", signed_listing_unit, "HFB ", list, HFB_RECLEN, h.MXBARLST, 6, h.MXBARACT,
                           h.NBARACT, 6, 6, ACTIVATION_HEADING, {}, 0);
        });
    }

    // The active records the parameters leave unused stay empty, so that no
    // search for the barrier of a face finds one there.
    std::fill(list.begin() + static_cast<std::ptrdiff_t>(HFB_RECLEN) * h.NBARACT,
              list.begin() + static_cast<std::ptrdiff_t>(HFB_RECLEN) * h.MXBARACT, 0.0f);
    // Needs the complete active list with its cells in order, and CR and CC as the flow package
    // formed them, without barriers.
    SGWF1HFB6MC(sim, HFBLIST, 1, h.NBARACT, out_unit);
    // The index refers to barriers by their place in the list, so it is built last and has to be
    // built again whenever the active records change.
    index_barrier_faces(h.faces, HFBLIST, h.NBARACT, sim.NUMCOL, sim.NUMROW, sim.NUMLAY);
    io.write(out_unit, "(/1X,I6,' HFB BARRIERS')", h.NBARACT);
}

}  // namespace vld
