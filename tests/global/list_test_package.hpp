// A stress package that exists only in the tests: a list of cells, each with
// a head and a conductance, up to five auxiliary values and one value of its
// own at the end of every entry (where the boundary packages keep their
// cell-by-cell allocation). It reads its input the way the boundary packages
// do, as a thin layer over the list engine:
//   optional count line  PARAMETER NP maximum_parameter_entries
//   item 2               MXACT [AUX name]...
//   NP definitions       name TLP value entries [INSTANCES n], then per
//                        instance its name line and its entries
//   per stress period    entry count, NACT, then that many entries and NACT activation lines
// Conductances (field 5) are scaled by SFAC and by the parameter value.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "global/parutl1.hpp"
#include "context/simulation.hpp"
#include "global/utl6.hpp"
#include "platform/stop.hpp"

namespace vtest {

struct TestListPackage {
    static constexpr const char* LABEL = "CELL NO.  LAYER   ROW   COL      HEAD      CONDUCTANCE";

    int IN = 0, out_unit = 0;
    int NP = 0, maximum_parameter_entries = 0;  // parameters and their entries
    int MXACT = 0;                              // most active entries
    int NAUX = 0;
    std::array<vld::FixedStr<16>, 5> CAUX;
    int RECLEN = 0, MXLIST = 0, loc = 1;
    int NACT = 0;  // active entries of the period

    vld::ListLayout layout(const vld::Simulation& sim) const {
        vld::ListLayout l;
        l.package_name = "TLP";
        l.parameter_type = "TLP";
        l.RECLEN = RECLEN;
        l.IAL = 1;
        l.CAUX = CAUX;
        l.NAUX = NAUX;
        l.ISCLOC1 = 5;
        l.ISCLOC2 = 5;
        l.LABEL = LABEL;
        l.FREEFLG = sim.FREEFLG;
        return l;
    }

    std::span<float> list(vld::Simulation& sim) const {
        return sim.RX.span(loc, static_cast<std::int64_t>(RECLEN) * MXLIST);
    }

    // Values 1..RECLEN of entry e.
    std::vector<float> entry(vld::Simulation& sim, int e) const {
        const auto l = list(sim);
        return std::vector<float>(l.begin() + (e - 1) * RECLEN, l.begin() + e * RECLEN);
    }

    void allocate(vld::Simulation& sim, int in, int listing_unit) {
        IN = in;
        out_unit = listing_unit;
        vld::FixedStr<200> line;
        vld::URDCOM(sim.io, IN, out_unit, line);
        vld::UPARLSTAL(sim, IN, out_unit, line, NP, maximum_parameter_entries);
        int colnext = 1, wordfirst = 0, wordlast = 0, n = 0;
        float r = 0.0f;
        vld::URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, MXACT, r, out_unit, IN);
        for (;;) {
            vld::URWORD(sim.io, line, colnext, wordfirst, wordlast, 1, n, r, out_unit, IN);
            const std::string_view w = vld::word_at(line, wordfirst, wordlast);
            if ((w != "AUX" && w != "AUXILIARY") || NAUX == 5) break;
            vld::URWORD(sim.io, line, colnext, wordfirst, wordlast, 0, n, r, out_unit, IN);
            CAUX[static_cast<std::size_t>(NAUX++)] = vld::word_at(line, wordfirst, wordlast);
        }
        RECLEN = 5 + NAUX + 1;
        MXLIST = MXACT + maximum_parameter_entries;
        loc = sim.RX.reserve(static_cast<std::int64_t>(RECLEN) * MXLIST);
        sim.RX.allocate(sim.RX.used());
    }

    void read_parameters(vld::Simulation& sim, int ipass) {
        vld::read_list_parameter_definitions(sim, layout(sim), IN, out_unit, NP, list(sim), MXLIST, MXACT + 1, ipass,
                                             1);
    }

    void read_period(vld::Simulation& sim, int out_unit_activation) {
        vld::FixedStr<200> line;
        vld::read_input_line(sim.io, IN, out_unit, line, "THE TLP PERIOD COUNTS", "TEST");
        int colnext = 1, wordfirst = 0, wordlast = 0, entry_count = 0, nact = 0;
        float r = 0.0f;
        vld::URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, entry_count, r, out_unit, IN);
        vld::URWORD(sim.io, line, colnext, wordfirst, wordlast, 2, nact, r, out_unit, IN);
        if (entry_count > MXACT) vld::USTOP("TLP: MORE ENTRIES THAN MXACT");
        const vld::ListLayout l = layout(sim);
        vld::ULSTRD(sim.io, entry_count, list(sim), 1, RECLEN, MXLIST, l.IAL, IN, out_unit, LABEL, CAUX, NAUX,
                    sim.FREEFLG, sim.NUMCOL, sim.NUMROW, sim.NUMLAY, 5, 5, 1);
        NACT = std::max(entry_count, 0);
        vld::activate_list_parameters(sim, l, IN, out_unit_activation, nact, list(sim), MXLIST, MXACT, NACT);
    }
};

}  // namespace vtest
