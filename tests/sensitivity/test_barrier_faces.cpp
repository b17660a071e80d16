// The index of the active barriers by face: every face query finds the
// record a scan of the whole list finds, so the barrier correction of the
// derivatives is the same bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1hfb6_faces.hpp"
#include "flow/gwf1lpf1.hpp"
#include "flow/test_lpf_model.hpp"
#include "global/parutl1.hpp"
#include "sensitivity/sen1hfb6.hpp"
#include "sensitivity/sen1lpf1.hpp"

using namespace vld;

namespace {

constexpr int NUMCOL = 6, NUMROW = 5, NUMLAY = 3;

void add(std::vector<float>& list, float K, float I1, float J1, float I2, float J2, float hydchr) {
    list.insert(list.end(), {K, I1, J1, I2, J2, hydchr, 0.0f});
}

// A list with several barriers on one face (duplicates with other
// characteristics, both orientations), several faces per cell, records on
// faces whose cells a model would hold inactive, records that lie on no face
// (cells not neighbours, outside the grid, layer 0), fractional locations
// that truncate onto a face, and a pseudo-random tail over the whole grid.
std::vector<float> crowded_list() {
    std::vector<float> list;
    add(list, 2, 3, 2, 3, 3, 0.004f);  // along row 3
    add(list, 2, 3, 3, 3, 2, 0.5f);    // the same face reversed: a scan finds the first
    add(list, 2, 3, 2, 3, 3, 0.07f);   // and again
    add(list, 2, 3, 2, 4, 2, 0.02f);   // the front face of the same cell
    add(list, 2, 2, 2, 3, 2, 0.03f);   // the face behind it, reversed in the next line
    add(list, 2, 3, 2, 2, 2, 0.9f);
    add(list, 1, 1, 1, 1, 2, 0.01f);  // corner cell, both faces
    add(list, 1, 2, 1, 1, 1, 0.02f);
    add(list, 3, 5, 6, 5, 5, 0.003f);                // last row and column
    add(list, 1, 2, 2, 4, 2, 0.1f);                  // not neighbours
    add(list, 1, 2, 2, 3, 3, 0.1f);                  // diagonal
    add(list, 1, 2, 2, 2, 2, 0.1f);                  // one cell
    add(list, 0, 1, 1, 1, 2, 0.1f);                  // layer 0
    add(list, 4, 1, 1, 1, 2, 0.1f);                  // below the grid
    add(list, 1, 0, 1, 1, 1, 0.1f);                  // row 0
    add(list, 1, 2, 6, 2, 7, 0.1f);                  // to a column past the grid, from its last column
    add(list, 2.7f, 4.2f, 4.9f, 4.0f, 5.5f, 0.06f);  // truncates onto (4,4)-(4,5) of layer 2
    std::uint32_t seed = 12345u;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int n = 0; n < 400; ++n) {
        const int K = 1 + next(NUMLAY), I = 1 + next(NUMROW), J = 1 + next(NUMCOL);
        const bool row = next(2) == 0, reversed = next(2) == 0;
        const int I2 = row ? I : I + 1, J2 = row ? J + 1 : J;
        if (reversed)
            add(list, K, I2, J2, I, J, 0.001f * (1 + next(50)));
        else
            add(list, K, I, J, I2, J2, 0.001f * (1 + next(50)));
    }
    return list;
}

int records(const std::vector<float>& list) { return static_cast<int>(list.size()) / HFB_RECLEN; }

}  // namespace

TEST(BarrierFaceIndex, FindsTheRecordTheScanFindsAndCorrectsBitForBit) {
    const std::vector<float> list = crowded_list();
    const float DELR[NUMCOL] = {10, 20, 30, 15, 25, 5}, DELC[NUMROW] = {5, 15, 25, 12, 8};
    // Every count of active records from none to all, so that the records
    // after NBARACT are never found either.
    for (const int NBARACT : {0, 1, 6, 17, records(list)}) {
        SCOPED_TRACE("NBARACT " + std::to_string(NBARACT));
        BarrierFaceIndex x;
        index_barrier_faces(x, list.data(), NBARACT, NUMCOL, NUMROW, NUMLAY);
        int found = 0;
        // Every face of the grid and the cells around it, outside it too.
        for (int K = 0; K <= NUMLAY + 1; ++K)
            for (int I = 0; I <= NUMROW + 1; ++I)
                for (int J = 0; J <= NUMCOL + 1; ++J)
                    for (const bool along_row : {true, false}) {
                        const float* scan = active_barrier_on_face(list.data(), NBARACT, I, J, K, along_row);
                        ASSERT_EQ(active_barrier_on_face(x, list.data(), NBARACT, I, J, K, along_row), scan)
                            << "face of cell (" << K << ", " << I << ", " << J << ") along_row " << along_row;
                        if (scan == nullptr || I < 1 || I > NUMROW || J < 1 || J > NUMCOL) continue;
                        ++found;
                        const char* selector = along_row ? "CR" : "CC";
                        const float C = 0.37f * I + 0.11f * J, THK1 = 7.3f + K, THK2 = 5.9f + I;
                        float by_scan = 0.7f + 0.01f * J, by_index = by_scan;
                        SSEN1HFB6MD(C, selector, by_scan, DELC, DELR, list.data(), I, J, K, NBARACT, NUMCOL, NBARACT,
                                    NUMROW, THK1, THK2);
                        SSEN1HFB6MD(C, selector, by_index, DELC, DELR, list.data(), x, I, J, K, NBARACT, THK1, THK2);
                        EXPECT_EQ(std::memcmp(&by_scan, &by_index, sizeof(float)), 0);
                    }
        if (NBARACT >= 17) {
            EXPECT_GT(found, 0);
        }
    }
}

// An index built for another count of active records is not trusted: the
// lookup scans the list it is given.
TEST(BarrierFaceIndex, IndexOfAnotherCountFallsBackToTheScan) {
    const std::vector<float> list = crowded_list();
    BarrierFaceIndex x;
    index_barrier_faces(x, list.data(), 1, NUMCOL, NUMROW, NUMLAY);
    const float* scan = active_barrier_on_face(list.data(), 4, 3, 2, 2, false);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(active_barrier_on_face(x, list.data(), 4, 3, 2, 2, false), scan);
    EXPECT_EQ(active_barrier_on_face(x, list.data(), 1, 3, 2, 2, false), nullptr);
}

// The layer-property terms of "HK  " and "HANI" with the indexed lookup
// equal, bit for bit, those of the face routines with the scanning
// correction, on a layer with inactive cells (barriers on their faces too),
// zero cluster factors, partly saturated cells and anisotropy from an array.
TEST(BarrierFaceIndex, LayerPropertyTermsEqualThoseOfTheScanningCorrection) {
    lpftest::Model m(NUMCOL, NUMROW, 2);
    Simulation& sim = m.sim;
    m.lpf().LAYTYP[1] = 1;
    m.lpf().CHANI[1] = -1.0f;
    m.allocate();
    m.layer_elevations(1, 10.0f, 0.0f);
    m.layer_elevations(2, 0.0f, -10.0f);
    for (int I = 1; I <= NUMROW; ++I)
        for (int J = 1; J <= NUMCOL; ++J) {
            m.hk(J, I, 1) = 0.5f + 0.37f * J + 0.11f * I;
            m.hani(J, I, 1) = 0.6f + 0.05f * (I + J);
            m.head(J, I, 1) = 6.0f + 0.9f * J - 0.4f * I;  // some cells above their top
            m.head(J, I, 2) = 1.0;
            sim.MULTARR()[(I - 1) * NUMCOL + (J - 1)] = (I + J) % 4 == 0 ? 0.0f : 0.25f * J;
        }
    m.IBOUND(3, 2, 1) = 0;
    m.IBOUND(5, 4, 1) = 0;
    m.IBOUND(6, 5, 1) = 0;
    ParameterTables& par = sim.par;
    par.PARSPAN[1][1] = par.PARSPAN[1][2] = 1;
    par.CLUSTAB[1][1] = 1;  // layer 1, multiplier array 1, no zone
    par.CLUSTAB[1][2] = 1;
    par.CLUSTAB[1][3] = 0;
    const std::vector<float> list = crowded_list();
    const int NBARACT = records(list);
    const LpfTables T = lpf_tables(sim);
    const std::int64_t NRC = std::int64_t{NUMCOL} * NUMROW;
    const float* HK = sim.X.ptr(m.lpf().HK);
    const float* HANI = sim.X.ptr(m.lpf().HANI);
    const float* top = sim.BOTELEV();
    const float* bot = sim.BOTELEV() + NRC;
    const Array1<int, 14>& cl = par.CLUSTAB[1];
    const ClusterPlanes planes = cluster_planes(cl, sim.MULTARR(), sim.ZONEARR(), 1, 1, NRC, "test");
    for (const char* type : {"HK  ", "HANI"}) {
        SCOPED_TRACE(type);
        const bool hk = std::string(type) == "HK  ";
        std::vector<float> indexed(static_cast<std::size_t>(2 * NRC), 0.0f), scanned = indexed;
        SEN1LPF1FM(sim.MULTARR(), sim.HNEW(), NUMCOL, NUMROW, 2, 1, type, HK, sim.DELR(), sim.DELC(), sim.IBOUND(),
                   1.0f, indexed.data(), sim.HPREV(), sim.ZONEARR(), sim.CV(), nullptr, 1, 1, 1, sim.BOTELEV(),
                   sim.NBOTELEV, sim.X.ptr(m.lpf().VKA), 1, list.data(), NBARACT, NBARACT, HANI, par, T);
        // The same sums from the face routines and the scanning correction.
        for (int I = 1; I <= NUMROW; ++I)
            for (int J = 1; J <= NUMCOL; ++J) {
                const std::int64_t n = std::int64_t{I - 1} * NUMCOL + (J - 1);
                if (sim.IBOUND()[n] == 0) continue;
                const float F1 = cluster_factor(1.0f, cl, planes, n);
                const double HN1 = sim.HNEW()[n];
                const float THK1 = lpf_saturated_thickness(true, HN1, top[n], bot[n]);
                double term = 0.0;
                float DC = 0.0f, THK2 = 0.0f, C = 0.0f;
                double HN2 = 0.0;
                auto add = [&](const char* sel, std::int64_t other) {
                    if (DC != 0.0f)
                        SSEN1HFB6MD(C, sel, DC, sim.DELC(), sim.DELR(), list.data(), I, J, 1, NBARACT, NUMCOL, NBARACT,
                                    NUMROW, THK1, THK2);
                    if (DC == 0.0f) return;
                    const double DH = HN1 - HN2;
                    term += DH * DC;
                    scanned[other] = static_cast<float>(scanned[other] - DH * DC);
                };
                if (hk && J < NUMCOL && sim.IBOUND()[n + 1] != 0) {
                    SSEN1LPF1CH(DC, THK2, HN2, I, J, 1, "CR", 1, 1, F1, sim.MULTARR(), 0, sim.ZONEARR(), 1.0f, 1, HK,
                                NUMCOL, NUMROW, 2, sim.DELC(), sim.DELR(), sim.HNEW(), THK1, bot, top, 1, 1, 1, C, HANI,
                                par, T);
                    add("CR", n + 1);
                }
                if (I < NUMROW && sim.IBOUND()[n + NUMCOL] != 0) {
                    if (hk)
                        SSEN1LPF1CH(DC, THK2, HN2, I, J, 1, "CC", 1, 1, F1, sim.MULTARR(), 0, sim.ZONEARR(), 1.0f, 1,
                                    HK, NUMCOL, NUMROW, 2, sim.DELC(), sim.DELR(), sim.HNEW(), THK1, bot, top, 1, 1, 1,
                                    C, HANI, par, T);
                    else
                        SSEN1LPF1CHN(DC, THK2, HN2, I, J, 1, 1, 1, F1, sim.MULTARR(), 0, sim.ZONEARR(), 1.0f, 1, HK,
                                     NUMCOL, NUMROW, 2, sim.DELC(), sim.DELR(), sim.HNEW(), THK1, bot, top, 1, 1, 1, C,
                                     HANI, par, T);
                    add("CC", n + NUMCOL);
                }
                scanned[n] = static_cast<float>(scanned[n] + term);
            }
        int nonzero = 0;
        for (std::size_t c = 0; c < indexed.size(); ++c) {
            EXPECT_EQ(std::memcmp(&indexed[c], &scanned[c], sizeof(float)), 0) << "cell " << c;
            nonzero += indexed[c] != 0.0f;
        }
        EXPECT_GT(nonzero, 10);
    }
}
