// The phase routines of the list packages by name-file slot, so that one
// test can run the same steps on every package.
#pragma once

#include <string>
#include <vector>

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
    void (*FM)(Simulation&);  // nullptr for the specified heads
    void (*BD)(Simulation&);  // nullptr for the specified heads
    ListPackage& (*state)(Simulation&);
};

inline const ListPhases& phases(int type_slot) {
    static const ListPhases wel{GWF1WEL6ALP, GWF1WEL6RPPD, GWF1WEL6RPSS,
                                GWF1WEL6FM,  GWF1WEL6BD,   [](Simulation& s) -> ListPackage& { return s.wel.list; }};
    static const ListPhases drn{GWF1DRN6ALP, GWF1DRN6RPPD, GWF1DRN6RPSS,
                                GWF1DRN6FM,  GWF1DRN6BD,   [](Simulation& s) -> ListPackage& { return s.drn.list; }};
    static const ListPhases riv{GWF1RIV6ALP, GWF1RIV6RPPD, GWF1RIV6RPSS,
                                GWF1RIV6FM,  GWF1RIV6BD,   [](Simulation& s) -> ListPackage& { return s.riv.list; }};
    static const ListPhases ghb{GWF1GHB6ALP, GWF1GHB6RPPD, GWF1GHB6RPSS,
                                GWF1GHB6FM,  GWF1GHB6BD,   [](Simulation& s) -> ListPackage& { return s.ghb.list; }};
    static const ListPhases chd{GWF1CHD6ALP, GWF1CHD6RPPD, GWF1CHD6RPSS,
                                nullptr,     nullptr,      [](Simulation& s) -> ListPackage& { return s.chd.list; }};
    switch (type_slot) {
        case slot::WEL: return wel;
        case slot::DRN: return drn;
        case slot::RIV: return riv;
        case slot::GHB: return ghb;
        default: return chd;
    }
}

struct PackageInput {
    int type_slot;
    int unit;
    std::string text;
};

// Opens each package's file on its unit and runs, the way the driver orders
// them, every allocate phase, the allocation of RX and IR, every parameter
// definition phase of pass 1 and every stress-period phase of the first period.
inline void start_packages(BoundaryWorld& w, const std::vector<PackageInput>& packages) {
    for (const PackageInput& p : packages) {
        w.input(p.type_slot, p.unit, p.text);
        phases(p.type_slot).ALP(w.sim);
    }
    w.allocate_lists();
    for (const PackageInput& p : packages) phases(p.type_slot).RPPD(w.sim, 1);
    for (const PackageInput& p : packages) phases(p.type_slot).RPSS(w.sim);
}
inline void start_package(BoundaryWorld& w, int type_slot, int u, const std::string& text) {
    start_packages(w, {{type_slot, u, text}});
}

}  // namespace btest
