// The index of the active barriers by face: every face query finds the
// record a scan of the whole list finds, so the barrier correction of the
// derivatives is the same bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1hfb6_faces.hpp"
#include "sensitivity/sen1hfb6.hpp"

using namespace vld;

namespace {

constexpr int NCOL = 6, NROW = 5, NLAY = 3;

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
    add(list, 1, 1, 1, 1, 2, 0.01f);   // corner cell, both faces
    add(list, 1, 2, 1, 1, 1, 0.02f);
    add(list, 3, 5, 6, 5, 5, 0.003f);  // last row and column
    add(list, 1, 2, 2, 4, 2, 0.1f);    // not neighbours
    add(list, 1, 2, 2, 3, 3, 0.1f);    // diagonal
    add(list, 1, 2, 2, 2, 2, 0.1f);    // one cell
    add(list, 0, 1, 1, 1, 2, 0.1f);    // layer 0
    add(list, 4, 1, 1, 1, 2, 0.1f);    // below the grid
    add(list, 1, 0, 1, 1, 1, 0.1f);    // row 0
    add(list, 1, 2, 6, 2, 7, 0.1f);    // to a column past the grid, from its last column
    add(list, 2.7f, 4.2f, 4.9f, 4.0f, 5.5f, 0.06f);  // truncates onto (4,4)-(4,5) of layer 2
    std::uint32_t seed = 12345u;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int n = 0; n < 400; ++n) {
        const int K = 1 + next(NLAY), I = 1 + next(NROW), J = 1 + next(NCOL);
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
    const float DELR[NCOL] = {10, 20, 30, 15, 25, 5}, DELC[NROW] = {5, 15, 25, 12, 8};
    // Every count of active records from none to all, so that the records
    // after NBARACT are never found either.
    for (const int NBARACT : {0, 1, 6, 17, records(list)}) {
        SCOPED_TRACE("NBARACT " + std::to_string(NBARACT));
        BarrierFaceIndex x;
        index_barrier_faces(x, list.data(), NBARACT, NCOL, NROW, NLAY);
        int found = 0;
        // Every face of the grid and the cells around it, outside it too.
        for (int K = 0; K <= NLAY + 1; ++K)
            for (int I = 0; I <= NROW + 1; ++I)
                for (int J = 0; J <= NCOL + 1; ++J)
                    for (const bool along_row : {true, false}) {
                        const float* scan = active_barrier_on_face(list.data(), NBARACT, I, J, K, along_row);
                        ASSERT_EQ(active_barrier_on_face(x, list.data(), NBARACT, I, J, K, along_row), scan)
                            << "face of cell (" << K << ", " << I << ", " << J << ") along_row " << along_row;
                        if (scan == nullptr || I < 1 || I > NROW || J < 1 || J > NCOL) continue;
                        ++found;
                        const char* selector = along_row ? "CR" : "CC";
                        const float C = 0.37f * I + 0.11f * J, THK1 = 7.3f + K, THK2 = 5.9f + I;
                        float by_scan = 0.7f + 0.01f * J, by_index = by_scan;
                        SSEN1HFB6MD(C, selector, by_scan, DELC, DELR, list.data(), I, J, K, NBARACT, NCOL, NBARACT,
                                    NROW, THK1, THK2);
                        SSEN1HFB6MD(C, selector, by_index, DELC, DELR, list.data(), x, I, J, K, NBARACT, THK1, THK2);
                        EXPECT_EQ(std::memcmp(&by_scan, &by_index, sizeof(float)), 0);
                    }
        if (NBARACT >= 17) EXPECT_GT(found, 0);
    }
}

// An index built for another count of active records is not trusted: the
// lookup scans the list it is given.
TEST(BarrierFaceIndex, IndexOfAnotherCountFallsBackToTheScan) {
    const std::vector<float> list = crowded_list();
    BarrierFaceIndex x;
    index_barrier_faces(x, list.data(), 1, NCOL, NROW, NLAY);
    const float* scan = active_barrier_on_face(list.data(), 4, 3, 2, 2, false);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(active_barrier_on_face(x, list.data(), 4, 3, 2, 2, false), scan);
    EXPECT_EQ(active_barrier_on_face(x, list.data(), 1, 3, 2, 2, false), nullptr);
}
