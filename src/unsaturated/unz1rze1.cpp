/*
 * Computes the water that plant roots draw from the soil cells of each column, adds it to the flow
 * equations and reports it in the budget. UNZ1RZE1AL must run first, as it reserves the arrays;
 * UNZ1RZE1RPP then takes the output lists and UNZ1RZE1RP the root data of a stress period. The
 * formulation and the budget each have a short form that unpacks the Simulation and a long form
 * that works on plain arrays. Both long forms build a RootZone and call offers() and then scale(),
 * so the two follow the same rule. Results pass through the shared BUFF, where a positive value is
 * water taken from a cell.
 */
#include "unsaturated/unz1rze1.hpp"

#include <string>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "global/utl6_arrays.hpp"
#include "global/utl6_cbc.hpp"
#include "unsaturated/unz1ref1_tables.hpp"
#include "unsaturated/unz_cells.hpp"
#include "unsaturated/unz_files.hpp"

namespace vld {

namespace {

// Padded to sixteen characters, the width of a budget label; the cell-by-cell records and the
// budget term share it.
constexpr std::string_view LABEL = "    ROOT ZONE ET";

// The uptake offers of each column, the same in the formulation and the
// budget. The columns are visited layer by layer, so that the cells of a
// layer are read in order, each column keeping where its visit stands; a
// column's offers are summed in layer order, as a visit down the column
// would. Within a layer the cells go in blocks: first the table interval of
// each pressure head that needs a relative conductivity (a logarithm each,
// independent of one another), then the offers.
struct RootZone {
    // Largest uptake of each column as a volume rate, since it is compared with offers that
    // already include the cell area.
    const float* PET;
    const float* RDPTH;
    // Root activity at the land surface and, in RTBOT, at the root depth; UNZRDF interpolates
    // between them.
    const float* RTTOP;
    const float* RTBOT;
    // Pressure head in the roots. A cell gives water only while its own pressure head is above
    // this.
    const float* HROOT;
    // First layer, counted from 1, in which the visit of a column may take water.
    const std::int32_t* RZL;
    const double* HNEW;
    const float* BOTELEV;
    const int* BOTIDX;
    const std::int32_t* IBOUND;
    // A reference, as are soils and columns: the object must not outlive the call that supplied
    // them.
    const LayerConductivity& KH;
    const float* DELC;
    const float* DELR;
    int NUMCOL, NUMROW, NUMLAY;
    float* BUFF;
    const SoilTables& soils;
    const std::int32_t* SOILTYP;
    RootZoneColumns& columns;
    // One entry per layer, raised from 0 to 1 when roots reach a layer without conductivity. The
    // callers pass it on for the warning.
    int* KHMISSING;

    std::int64_t NRC() const { return static_cast<std::int64_t>(NUMCOL) * NUMROW; }

    // Clears BUFF and fills it with the offers of the rooted cells; each
    // column's sum goes to OFFERSUM and the lowest layer its visit reached
    // before the root depth ended it (below RZL when none) to LAST.
    void offers() const {
        const std::int64_t nrc = NRC();
        float* S = columns.OFFERSUM.data();
        std::int32_t* LAST = columns.LAST.data();
        unsigned char* ENDED = columns.ENDED.data();
        // The whole grid is cleared because the skipped cells below are never written, yet the
        // callers read every cell.
        for (std::int64_t n = 0; n < nrc * NUMLAY; ++n) BUFF[n] = 0.0f;
        for (std::int64_t c = 0; c < nrc; ++c) {
            S[c] = 0.0f;
            // One below RZL makes the layer loop in scale() empty for a column whose visit reaches
            // nothing: RZL = 3 gives LAST = 2.
            LAST[c] = RZL[c] - 1;
            ENDED[c] = PET[c] <= 0.0f ? 1 : 0;  // a column without potential rate offers nothing
        }
        // Depths are measured from the top of layer 1, even where the root zone starts in a lower
        // layer.
        const float* surface = layer_top(BOTELEV, BOTIDX, nrc, 1);
        constexpr std::int64_t BLOCK = 256;
        int interval_of[BLOCK];
        for (int K = 1; K <= NUMLAY; ++K) {
            const float* top = layer_top(BOTELEV, BOTIDX, nrc, K);
            const float* bot = layer_bottom(BOTELEV, BOTIDX, nrc, K);
            const std::int64_t layer = (K - 1) * nrc;
            const bool conductive = KH.exists(K);
            for (std::int64_t first = 0; first < nrc; first += BLOCK) {
                // The last block may be short: 1000 columns go as 256, 256, 256 and 232.
                const std::int64_t last = first + BLOCK < nrc ? first + BLOCK : nrc;
                // The cells whose visit takes a relative conductivity below
                // saturation: the interval of their pressure head.
                for (std::int64_t c = first; c < last; ++c) {
                    const std::int64_t n = layer + c;
                    // Stands for "no lookup made", as opposed to 0, which means outside the
                    // tables.
                    int i = -1;
                    // These tests must let through at least the cells that need a table value in
                    // the second pass. One left out would keep -1, and conductivity() would
                    // quietly use the closed form in place of the table. ENDED can be read here
                    // because a column's flag changes only at its own cell of this layer, later
                    // on.
                    if (!ENDED[c] && K >= RZL[c] && IBOUND[n] > 0 && SOILTYP[n] > 0 && conductive) {
                        const float zc = (top[c] + bot[c]) / 2.0f;
                        const float h = static_cast<float>(HNEW[n]);
                        const float hp = h - zc;
                        if (!(h >= zc) && hp > HROOT[c]) i = soils.interval(hp);
                    }
                    interval_of[c - first] = i;
                }
                // Row and column of the block's first cell, then cell by cell.
                int I = static_cast<int>(first / NUMCOL) + 1;
                int J = static_cast<int>(first % NUMCOL);
                for (std::int64_t c = first; c < last; ++c) {
                    // Row and column advance ahead of every skip; otherwise a skipped cell would
                    // shift the widths DELR and DELC of those after it.
                    if (++J > NUMCOL) {
                        J = 1;
                        ++I;
                    }
                    const std::int64_t n = layer + c;
                    // Constant-head cells, with a negative IBOUND, are left out along with
                    // inactive ones.
                    if (ENDED[c] || K < RZL[c] || IBOUND[n] <= 0) continue;
                    const float zc = (top[c] + bot[c]) / 2.0f;
                    const float dep = surface[c] - zc;
                    // A layer without conductivity is passed over; it is
                    // reported when the roots reach it.
                    if (!conductive) {
                        // The depth test keeps layers below the roots from being reported. The
                        // column is not ended, so a deeper conductive layer still gets its turn.
                        if (KHMISSING[K - 1] == 0 && !(dep > RDPTH[c])) KHMISSING[K - 1] = 1;
                        continue;
                    }
                    const float kh = KH.at(K, c);
                    // Comes before the depth test, so such a cell neither ends the column nor
                    // moves LAST.
                    if (kh <= 0.0f) continue;
                    // The centre decides: with a root depth of 1.2 and centres at 0.5 and 1.5, the
                    // first layer counts and the second ends the column. Layers further down are
                    // deeper still, so nothing is lost by stopping.
                    if (dep > RDPTH[c]) {
                        ENDED[c] = 1;
                        continue;
                    }
                    // Set before the soil and pressure tests, so LAST may cover cells with an
                    // offer of 0; scaling leaves those at 0.
                    LAST[c] = K;
                    const int s = SOILTYP[n];
                    if (s <= 0) continue;
                    const float h = static_cast<float>(HNEW[n]);
                    const float hp = h - zc;
                    // Without this the sign of the flow would turn and roots would release water
                    // into drier soil.
                    if (hp <= HROOT[c]) continue;
                    const int i = interval_of[c - first];
                    const float kr = h >= zc ? 1.0f : soils.conductivity(s, hp, i);
                    const float th = top[c] - bot[c];
                    const double r = UNZRDF(dep, th, RDPTH[c], RTTOP[c], RTBOT[c]);
                    // Negative on purpose: HROOT - hp is negative as well, so the offer comes out
                    // positive. With kh = 1, kr = 0.5, a 10 by 10 cell, r = 2 and th = 1, cond is
                    // -100; HROOT = -5 and hp = -1 then give -4 * -100 = 400.
                    const double cond = -((((kh * kr) * DELC[I - 1]) * DELR[J - 1]) * r * th);
                    BUFF[n] = static_cast<float>((HROOT[c] - hp) * cond);
                    S[c] += BUFF[n];
                }
            }
        }
    }

    // Scales the offers of each column (layers RZL to LAST) to PET where they
    // sum to more; OFFERSUM then holds what each column takes.
    void scale() const {
        const std::int64_t nrc = NRC();
        float* S = columns.OFFERSUM.data();
        const std::int32_t* LAST = columns.LAST.data();
        for (std::int64_t c = 0; c < nrc; ++c) {
            // Columns whose offers fit within the potential rate keep them unchanged.
            if (!(S[c] > PET[c])) continue;
            // With PET = 3 and offers of 4 and 2, the ratio is 3 / 6 = 0.5 and the cells give 2
            // and 1. All layers shrink by the same factor, so their shares stay as they were.
            const float ratio = PET[c] / S[c];
            for (int K = RZL[c]; K <= LAST[c]; ++K) BUFF[(K - 1) * nrc + c] *= ratio;
            // Set to PET directly rather than summed again, which keeps rounding out of the column
            // total.
            S[c] = PET[c];
        }
    }
};

}  // namespace

// Activity taken as linear from D at depth 0 to E at depth C, evaluated at depth ZM and multiplied
// by FR. The first test returns 0 and also protects the division by C. B is a divisor only where A
// + B > C > A, which makes it positive. For A = 1, B = 2, C = 2, D = 4 and E = 2, ZM is 1.5 and FR
// is 0.5, so the result is (3 + 2) * 0.5 / 2 = 1.25.
double UNZRDF(float A, float B, float C, float D, float E) {
    if (C <= 0.0f || C <= A) return 0.0;
    double ZM = 0.0, FR = 1.0;
    if (A + B > C) {
        ZM = (static_cast<double>(A) + C) * 0.5;
        FR = (static_cast<double>(C) - A) / B;
    } else {
        ZM = B * 0.5 + static_cast<double>(A);
    }
    return ((ZM * E + (C - ZM) * D) * FR) / C;
}

void UNZ1RZE1AL(Simulation& sim) {
    Units& io = sim.io;
    Unz1Rze1& rze = sim.rze;
    const int IN = sim.TYPEUNIT[slot::RZE];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1RZE1AL";

    static constexpr OutputChoiceText text{
        "IURZE",
        "NRZETIM",
        "NRZECEL",
        "(1X,'NO ROOT ZONE EVAPOTRANSPIRATION OUTPUT REQUESTED')",
        "(1X,'ROOT ZONE EVAPOTRANSPIRATION FLOW RATES WILL BE SAVED ','ON UNIT',I4)",
        "(1X,'ROOT ZONE EVAPOTRANSPIRATION FLOW RATES WILL BE SAVED ','FOR',1X,I5,1X,'USER-DEFINED TIMES "
        "DURING THE SIMULATION')",
        "(1X,'ROOT ZONE EVAPOTRANSPIRATION FLOW RATES WILL BE SAVED ','FOR ALL TIME STEPS IN EACH STRESS "
        "PERIOD')",
        "(1X,'RZE FLOW RATES WILL BE SAVED FOR ',1X,I5,1X,'USER-DEFINED CELL LOCATIONS')",
        "(1X,'RZE FLOW RATES WILL BE SAVED FOR ALL MODEL CELLS')"};
    const OutputChoice choice = read_output_choice(io, IN, out_unit, "RZE", ROUTINE, text);
    rze.IURZE = choice.unit;
    rze.NRZETIM = choice.times;
    rze.NRZECEL = choice.cells;

    const std::int64_t NRC = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    // Noted before the first reservation, so that the differences printed below are the use of
    // this package alone.
    const std::int64_t first_rx = sim.RX.next(), first_ir = sim.IR.next();
    const bool output = rze.IURZE != 0;
    // Two values are kept per output time. Without a list nothing is reserved and the location is
    // simply 1, so NRZETIM and IURZE decide whether the list means anything.
    rze.loc.RZETIM = output && rze.NRZETIM > 0 ? sim.RX.reserve(2 * static_cast<std::int64_t>(rze.NRZETIM)) : 1;
    rze.loc.PET = sim.RX.reserve(NRC);
    rze.loc.HROOT = sim.RX.reserve(NRC);
    rze.loc.RDPTH = sim.RX.reserve(NRC);
    rze.loc.RTBOT = sim.RX.reserve(NRC);
    rze.loc.RTTOP = sim.RX.reserve(NRC);
    rze.loc.RZECEL = output && rze.NRZECEL > 0 ? sim.IR.reserve(2 * static_cast<std::int64_t>(rze.NRZECEL)) : 1;
    rze.loc.RZL = sim.IR.reserve(NRC);
    print_list_array_use(io, out_unit, "RZE", sim.RX.next() - first_rx, sim.IR.next() - first_ir);

    // Starts the state that PeriodArrays is handed for the six arrays in each stress period.
    rze.read = {};
    conductivity_planes(sim, rze.KHPLANE.data());
    // Sizes the per-column work arrays once; offers() writes NRC entries into them without
    // checking.
    rze.columns.size(NRC);
}

void UNZ1RZE1RPP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Rze1& rze = sim.rze;
    const int IN = sim.TYPEUNIT[slot::RZE];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1RZE1RPP";
    // With no output requested, neither the lists nor a file are touched.
    if (rze.IURZE == 0) return;
    read_output_lists(io, IN, out_unit, rze.NRZETIM, sim.RX.ptr(rze.loc.RZETIM), rze.NRZECEL,
                      sim.IR.ptr(rze.loc.RZECEL), sim.NUMCOL, sim.NUMROW, "RZE", ROUTINE);
    open_output_file(io, rze.IURZE, derived_file_name(sim.run.NAMEFILE, ".RZO"), out_unit, "ROOT ZONE", ROUTINE);
}

void UNZ1RZE1RP(Simulation& sim) {
    Units& io = sim.io;
    Unz1Rze1& rze = sim.rze;
    const int IN = sim.TYPEUNIT[slot::RZE];
    const int out_unit = sim.IULIST;
    constexpr std::string_view ROUTINE = "UNZ1RZE1RP";
    const int NUMCOL = sim.NUMCOL, NUMROW = sim.NUMROW;

    // The position of a name is the index given to anew() and flag() below, so the list and the
    // blocks must keep the same order.
    static constexpr std::string_view names[6] = {"PET", "RDPTH", "RTBOT", "RTTOP", "HROOT", "RZL"};
    PeriodArrays arrays(io, IN, out_unit, names, rze.read.data(), "RZE", ROUTINE);
    // The area factor is applied only inside this block, right after a fresh read. Applied to
    // values kept from an earlier period, it would multiply them a second time.
    if (arrays.anew(0)) {
        float* PET = sim.RX.ptr(rze.loc.PET);
        U2DREL(io, PET, "  POTENTIAL ROOT ZONE ET", NUMROW, NUMCOL, 0, IN, out_unit);
        // A positive flag gives rates per unit area.
        if (arrays.flag(0) > 0) multiply_by_cell_area(PET, sim.DELR(), sim.DELC(), NUMCOL, NUMROW);
    }
    if (arrays.anew(1))
        U2DREL(io, sim.RX.ptr(rze.loc.RDPTH), "              ROOT DEPTH", NUMROW, NUMCOL, 0, IN, out_unit);
    if (arrays.anew(2))
        U2DREL(io, sim.RX.ptr(rze.loc.RTBOT), "    ROOT BOTTOM ACTIVITY", NUMROW, NUMCOL, 0, IN, out_unit);
    if (arrays.anew(3))
        U2DREL(io, sim.RX.ptr(rze.loc.RTTOP), "       ROOT TOP ACTIVITY", NUMROW, NUMCOL, 0, IN, out_unit);
    if (arrays.anew(4))
        U2DREL(io, sim.RX.ptr(rze.loc.HROOT), "           ROOT PRESSURE", NUMROW, NUMCOL, 0, IN, out_unit);
    if (arrays.anew(5)) {
        std::int32_t* RZL = sim.IR.ptr(rze.loc.RZL);
        U2DINT(io, RZL, "           RZE TOP LAYER", NUMROW, NUMCOL, 0, IN, out_unit);
        // RZL starts layer loops that index BUFF, where a layer below 1 would reach in front of
        // the array, so it is checked as soon as it is read.
        check_layer_numbers(io, IN, out_unit, RZL, NUMCOL, NUMROW, sim.NUMLAY, "RZL", "THE TOP LAYER OF THE ROOT ZONE",
                            "RZE", ROUTINE);
    }
}

void UNZ1RZE1FM(const float* PET, const float* RDPTH, const float* RTTOP, const float* RTBOT, const float* HROOT,
                const std::int32_t* RZL, const double* HNEW, const float* BOTELEV, const int* BOTIDX, float* RIGHTSIDE,
                const std::int32_t* IBOUND, const LayerConductivity& KH, const float* DELC, const float* DELR,
                int NUMCOL, int NUMROW, int NUMLAY, float* BUFF, const SoilTables& soils, const std::int32_t* SOILTYP,
                RootZoneColumns& COLUMNS, int* KHMISSING) {
    // The values fill the fields by position, and many share one type. Swapping two of them, such
    // as RTTOP and RTBOT, would still compile, so a change to the struct must be repeated here and
    // in the budget.
    const RootZone zone{PET,  RDPTH, RTTOP,  RTBOT,  HROOT,  RZL,  HNEW,  BOTELEV, BOTIDX,  IBOUND,   KH,
                        DELC, DELR,  NUMCOL, NUMROW, NUMLAY, BUFF, soils, SOILTYP, COLUMNS, KHMISSING};
    zone.offers();
    zone.scale();
    const std::int64_t N = zone.NRC() * NUMLAY;
    // The uptake at the current heads enters as a known flow on the right-hand side, with no term
    // in the matrix. It must therefore be formed again whenever HNEW changes.
    for (std::int64_t n = 0; n < N; ++n)
        if (BUFF[n] != 0.0f) RIGHTSIDE[n] += BUFF[n];
}

void UNZ1RZE1BD(Units& io, int IURZE, const float* PET, const std::int32_t* IBOUND, const double* HNEW, int NUMCOL,
                int NUMROW, int NUMLAY, float DELT, BudgetValues& BUDVAL, BudgetNames& BUDNAM, int& NBUDTERM,
                int STEPNUM, int PERNUM, float* BUFF, int IULIST, const float* DELR, const float* DELC, float TPER,
                float TSIM, const float* BOTELEV, const int* BOTIDX, const float* RDPTH, const float* RTTOP,
                const float* RTBOT, const float* HROOT, const std::int32_t* RZL, const SoilTables& soils,
                const std::int32_t* SOILTYP, const LayerConductivity& KH, int NRZETIM, const float* RZETIM, int NRZECEL,
                const std::int32_t* RZECEL, int ICBCFL, int IULPFCB, int IUBCFCB, RootZoneColumns& COLUMNS,
                int* KHMISSING) {
    const RootZone zone{PET,  RDPTH, RTTOP,  RTBOT,  HROOT,  RZL,  HNEW,  BOTELEV, BOTIDX,  IBOUND,   KH,
                        DELC, DELR,  NUMCOL, NUMROW, NUMLAY, BUFF, soils, SOILTYP, COLUMNS, KHMISSING};
    const std::int64_t NRC = zone.NRC();
    // BUFF is shared work space, so the uptake is computed afresh here from HNEW instead of
    // relying on what the formulation left.
    zone.offers();
    zone.scale();
    // Column by column, rows in order.
    double total = 0.0;
    // OFFERSUM holds what each column takes after scaling. Summing in double keeps small columns
    // from vanishing beside a large total.
    for (std::int64_t c = 0; c < NRC; ++c) total += static_cast<double>(COLUMNS.OFFERSUM[static_cast<std::size_t>(c)]);

    save_soil_budget(io, ICBCFL, IULPFCB, IUBCFCB, STEPNUM, PERNUM, LABEL, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST, DELT,
                     TPER, TSIM, IBOUND);
    add_budget_term(io, BUDVAL, BUDNAM, NBUDTERM, DELT, LABEL, 0.0f, static_cast<float>(total), IULIST);

    // Comes after the budget calls, so the output schedule affects only the separate root-zone
    // file.
    if (IURZE == 0 || !output_time_due(RZETIM, NRZETIM, PERNUM, STEPNUM, TSIM, 0.0f)) return;
    // A negative unit takes the whole grid as one binary record; the list of output cells applies
    // only to the text form.
    if (IURZE < 0) {
        UBUDSV(io, STEPNUM, PERNUM, LABEL, -IURZE, BUFF, NUMCOL, NUMROW, NUMLAY, IULIST);
        return;
    }
    // The header waits for the first nonzero flow, so an output time without uptake in the listed
    // cells adds nothing to the file.
    bool header = false;
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            if (!output_cell_listed(RZECEL, NRZECEL, J, I)) continue;
            const std::int64_t c = static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1);
            // Layers above RZL hold only the zeros set by offers().
            for (int L = RZL[c]; L <= NUMLAY; ++L) {
                const float q = BUFF[(L - 1) * NRC + c];
                if (q == 0.0f) continue;
                if (!header) {
                    io.write(IURZE,
                             "('STRESS PERIOD ',I4,'   STEP',I4,' ELAPSED TIME',G15.6,' TOTAL RZE FLOW FOR THIS TIME "
                             "STEP =',G15.6)",
                             PERNUM, STEPNUM, TSIM, total);
                    header = true;
                }
                io.write(IURZE, CELL_FLOW_LINE, L, I, J, q);
            }
        }
}

namespace {

// Built anew for each call and returned by value; as a temporary argument it lives until the long
// form has returned, which is as long as RootZone refers to it.
LayerConductivity rze_conductivity(Simulation& sim) {
    return LayerConductivity{conductivity_array(sim), sim.rze.KHPLANE.data(),
                             static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW};
}

}  // namespace

// Soil types and tables belong to the Richards-equation package, so its read-and-prepare phase
// must have run before.
void UNZ1RZE1FM(Simulation& sim) {
    Unz1Rze1& rze = sim.rze;
    UNZ1RZE1FM(sim.RX.ptr(rze.loc.PET), sim.RX.ptr(rze.loc.RDPTH), sim.RX.ptr(rze.loc.RTTOP), sim.RX.ptr(rze.loc.RTBOT),
               sim.RX.ptr(rze.loc.HROOT), sim.IR.ptr(rze.loc.RZL), sim.HNEW(), sim.BOTELEV(), sim.BOTIDX.data(),
               sim.RIGHTSIDE(), sim.IBOUND(), rze_conductivity(sim), sim.DELC(), sim.DELR(), sim.NUMCOL, sim.NUMROW,
               sim.NUMLAY, sim.BUFF(), soil_tables(sim), sim.IR.ptr(sim.ref.loc.SOILTYP), rze.columns,
               rze.KHMISSING.data());
    // Follows the call because offers() is what raises the flags.
    warn_layers_without_conductivity(sim.io, sim.IULIST, sim.NUMLAY, rze.KHMISSING.data(), "RZE", "ROOT-ZONE UPTAKE");
}

void UNZ1RZE1BD(Simulation& sim) {
    Unz1Rze1& rze = sim.rze;
    UNZ1RZE1BD(sim.io, rze.IURZE, sim.RX.ptr(rze.loc.PET), sim.IBOUND(), sim.HNEW(), sim.NUMCOL, sim.NUMROW, sim.NUMLAY,
               sim.DELT, sim.BUDVAL, sim.BUDNAM, sim.NBUDTERM, sim.STEPNUM, sim.PERNUM, sim.BUFF(), sim.IULIST,
               sim.DELR(), sim.DELC(), sim.TPER, sim.TSIM, sim.BOTELEV(), sim.BOTIDX.data(), sim.RX.ptr(rze.loc.RDPTH),
               sim.RX.ptr(rze.loc.RTTOP), sim.RX.ptr(rze.loc.RTBOT), sim.RX.ptr(rze.loc.HROOT), sim.IR.ptr(rze.loc.RZL),
               soil_tables(sim), sim.IR.ptr(sim.ref.loc.SOILTYP), rze_conductivity(sim), rze.NRZETIM,
               sim.RX.ptr(rze.loc.RZETIM), rze.NRZECEL, sim.IR.ptr(rze.loc.RZECEL), sim.ICBCFL, sim.lpf.LPFCBUNIT,
               sim.bcf.BCFCBUNIT, rze.columns, rze.KHMISSING.data());
    warn_layers_without_conductivity(sim.io, sim.IULIST, sim.NUMLAY, rze.KHMISSING.data(), "RZE", "ROOT-ZONE UPTAKE");
}

}  // namespace vld
