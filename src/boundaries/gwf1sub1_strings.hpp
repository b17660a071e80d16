// What the phases of the subsidence package share: the walk of the delay-bed
// strings, the blocks of the per-system arrays, the release of a delay-bed
// node and the input helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "boundaries/gwf1sub1.hpp"
#include "boundaries/interbed_storage.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"

namespace vld::sub {

// Cells in one layer.
inline std::int64_t layer_cells(const Simulation& sim) { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }

// The first element of system s's block (1-based s) of a per-system array.
template <class T>
T* block(std::vector<T>& a, int s, std::int64_t ncl) {
    return a.data() + static_cast<std::int64_t>(s - 1) * ncl;
}

// No-delay system s as the interbed block of its layer.
inline InterbedBlock no_delay_block(Gwf1Sub1& p, int s, std::int64_t ncl) {
    return InterbedBlock{p.SYSLAYND[s - 1], block(p.PCHEADND, s, ncl), block(p.ESTORND, s, ncl),
                         block(p.ISTORND, s, ncl), block(p.COMPND, s, ncl)};
}

// The walk of the delay-bed strings. A delay cell is a cell of a delay
// system whose RNB is at least 1.0; its string's first node is the running
// position, which starts at the first node and advances by NN at every delay
// cell, active or not, system by system and cell by cell. Every phase finds
// the strings this way, so that a string is the same nodes in all of them.
class DelayStrings {
public:
    DelayStrings(const Gwf1Sub1& p, std::int64_t ncl) : p_(p), ncl_(ncl) {}
    // Calls f(j, node) for every delay cell of system s (1-based) in cell
    // order: j the 0-based cell of the layer, node the 0-based first node of
    // its string; the position moves on past the system's strings.
    template <class F>
    void system(int s, F&& f) {
        const float* rnb = p_.RNB.data() + static_cast<std::int64_t>(s - 1) * ncl_;
        for (std::int64_t j = 0; j < ncl_; ++j) {
            if (!(rnb[j] >= 1.0f)) continue;
            f(j, next_);
            next_ += p_.NN;
        }
    }
    // The first node of the next string.
    std::int64_t position() const { return next_; }

private:
    const Gwf1Sub1& p_;
    std::int64_t ncl_;
    std::int64_t next_ = 0;
};

// Calls f(s, j, node) for every delay cell of every delay system in walking order.
template <class F>
void for_each_delay_cell(const Gwf1Sub1& p, std::int64_t ncl, F&& f) {
    DelayStrings walk(p, ncl);
    for (int s = 1; s <= p.NSYSDLY; ++s) walk.system(s, [&](std::int64_t j, std::int64_t node) { f(s, j, node); });
}

// Storage coefficient of a node: inelastic below its preconsolidation head.
inline float node_storage(float h, float pc, float SE, float SV) { return h < pc ? SV : SE; }

// Volume per unit area a node of a string of RNB beds has released since the
// start of the step: both halves of each bed, the centre node half a slice.
inline float node_release(float h, float ho, float pc, float SE, float SV, float dz, float rnb, bool centre) {
    const float S = node_storage(h, pc, SE, SV);
    float v = ((S - SE) * pc + SE * ho - S * h) * dz * rnb * 2.0f;
    if (centre) v = v * 0.5f;
    return v;
}

// The system line that precedes a system's arrays and outputs.
void system_line(Simulation& sim, int s, bool delay);

// Runs read, which reads part of the SUB file: a stop inside adds one line
// naming the part (WHERE), the unit and the file.
template <class F>
void reading(Simulation& sim, std::string_view where, F&& read) {
    naming_the_input(sim.io, sim.IULIST, "SUB", sim.TYPEUNIT[slot::SUB], where, read);
}

}  // namespace vld::sub
