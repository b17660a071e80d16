// The phase routines of the list packages by name-file slot, so that one
// test can run the same steps on every package.
#pragma once

#include <string>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1chd6.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"

namespace btest {

struct ListPhases {
    void (*ALP)(Simulation&);
    void (*RPPD)(Simulation&, int);
    void (*RPSS)(Simulation&);
    void (*FM)(Simulation&);       // nullptr for the specified heads
    void (*BD)(Simulation&, int);  // nullptr for the specified heads
    ListPackage& (*state)(Simulation&);
};

inline const ListPhases& phases(int type_slot) {
    static const ListPhases wel{GWF1WEL6ALP, GWF1WEL6RPPD, GWF1WEL6RPSS, GWF1WEL6FM, GWF1WEL6BD,
                                [](Simulation& s) -> ListPackage& { return s.wel.list; }};
    static const ListPhases drn{GWF1DRN6ALP, GWF1DRN6RPPD, GWF1DRN6RPSS, GWF1DRN6FM, GWF1DRN6BD,
                                [](Simulation& s) -> ListPackage& { return s.drn.list; }};
    static const ListPhases riv{GWF1RIV6ALP, GWF1RIV6RPPD, GWF1RIV6RPSS, GWF1RIV6FM, GWF1RIV6BD,
                                [](Simulation& s) -> ListPackage& { return s.riv.list; }};
    static const ListPhases ghb{GWF1GHB6ALP, GWF1GHB6RPPD, GWF1GHB6RPSS, GWF1GHB6FM, GWF1GHB6BD,
                                [](Simulation& s) -> ListPackage& { return s.ghb.list; }};
    static const ListPhases chd{GWF1CHD6ALP, GWF1CHD6RPPD, GWF1CHD6RPSS, nullptr, nullptr,
                                [](Simulation& s) -> ListPackage& { return s.chd.list; }};
    switch (type_slot) {
        case slot::WEL: return wel;
        case slot::DRN: return drn;
        case slot::RIV: return riv;
        case slot::GHB: return ghb;
        default: return chd;
    }
}

// Opens TEXT as the package's file on unit u and runs its allocate phase,
// the allocation of RX and IR, the parameter definitions of pass 1 and the
// first stress period.
inline void start_package(BoundaryWorld& w, int type_slot, int u, const std::string& text) {
    const ListPhases& ph = phases(type_slot);
    w.input(type_slot, u, text);
    ph.ALP(w.sim);
    w.allocate_lists();
    ph.RPPD(w.sim, 1);
    ph.RPSS(w.sim);
}

}  // namespace btest
