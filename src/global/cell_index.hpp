// A per-cell index of the entries of a list: the entries of each cell of a
// grid, in list order, found without scanning the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vld {

// The entries of cell c are order[start[c]] .. order[start[c + 1] - 1]
// (0-based entry numbers, in list order); start has NCELL + 1 values.
struct CellIndex {
    std::vector<std::int32_t> start, order;
};

// Fills X with the index of NACT entries: CELL_OF(n) gives the 0-based cell
// of entry n (below NCELL), or -1 for an entry that lies in no cell. The
// entries are ordered by cell with a stable radix sort of (cell, entry)
// pairs, so that each cell keeps its entries in list order, and the cell
// starts are then filled in one sequential pass: no pass scatters over the
// cells, which in a large grid would cost a cache miss per entry.
template <class Index, class CellOf>
void build_cell_index(Index& x, int NACT, std::int64_t NCELL, CellOf cell_of) {
    std::vector<std::uint64_t> keys, spare;
    keys.reserve(static_cast<std::size_t>(NACT > 0 ? NACT : 0));
    for (int n = 0; n < NACT; ++n)
        if (const std::int64_t c = cell_of(n); c >= 0)
            keys.push_back(static_cast<std::uint64_t>(c) << 32 | static_cast<std::uint32_t>(n));
    constexpr int BITS = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << BITS;
    spare.resize(keys.size());
    for (int shift = 32; NCELL > 0 && (static_cast<std::uint64_t>(NCELL - 1) >> (shift - 32)) > 0; shift += BITS) {
        std::vector<std::size_t> next(BUCKETS + 1, 0);
        for (const std::uint64_t k : keys) ++next[((k >> shift) & (BUCKETS - 1)) + 1];
        for (std::size_t b = 1; b <= BUCKETS; ++b) next[b] += next[b - 1];
        for (const std::uint64_t k : keys) spare[next[(k >> shift) & (BUCKETS - 1)]++] = k;
        keys.swap(spare);
    }
    x.order.resize(keys.size());
    x.start.resize(static_cast<std::size_t>(NCELL) + 1);
    std::size_t e = 0;
    for (std::int64_t c = 0; c < NCELL; ++c) {
        x.start[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(e);
        for (; e < keys.size() && static_cast<std::int64_t>(keys[e] >> 32) == c; ++e)
            x.order[e] = static_cast<std::int32_t>(keys[e] & 0xffffffffu);
    }
    x.start[static_cast<std::size_t>(NCELL)] = static_cast<std::int32_t>(e);
}

}  // namespace vld
