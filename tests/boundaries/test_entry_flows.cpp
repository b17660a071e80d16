// The flow of one entry of each head-dependent list package is said once, in
// the package's header (river_reach_flow, drain_entry_flow,
// general_head_entry_flow, and for the drain returns drain_return_entry_flow
// with drain_return_share). The budget phase and the link file take it from
// there; the other readers of the records keep forms of their own, and each
// of them is held to the package's function here, with the head above, at
// and below the bottom or the elevation:
//   - the formulate terms: HEADCOEF gains -C exactly where the flow depends
//     on the head, and the flow the terms give at the head, HEADCOEF x h -
//     RIGHTSIDE, is the package's;
//   - the budget phase's flow in BUFF and the link-file record: the
//     package's Q to the bit;
//   - the observation flow (and the cell it marks affected) and its
//     derivative with no head sensitivity and the conductance as its
//     factor, which is the flow again;
//   - the sensitivity term of a parameter of value 1 that owns the entry,
//     which is the flow too.
// The forms that sum in another order agree to single-precision rounding of
// the larger of the two products C x level and C x h.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "observations/obs1flow_engine.hpp"
#include "sensitivity/sen1_terms.hpp"
#include "transportlink/link_reader.hpp"
#include "transportlink/lmt6_records.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace {

using namespace vld;

// Where the head stands against the bottom of the bed or the elevation (the
// boundary head for the general heads, which have no switch).
enum class Head { Above, At, Below };
const char* name_of(Head h) { return h == Head::Above ? "above" : h == Head::At ? "at" : "below"; }

// One head-dependent list package: its input (one entry in cell 1 of a row
// of two; the drain return sends a share to cell 2), its phases and every
// form of its flow.
struct Package {
    const char* name;
    int type_slot;
    std::string input;
    float level;  // the bottom of the bed, the elevation or the boundary head
    float cond;
    bool head_dependent_below;  // whether the flow still depends on the head at and below the level
    EntryFlow (*flow)(const float*, double);
    void (*ALP)(Simulation&);
    void (*RPSS)(Simulation&);
    void (*FM)(Simulation&);
    void (*BD)(Simulation&);
    void (*LMT)(Simulation&);
    BoundaryFlow (*observed)(const float*, double);
    bool (*derivative)(const float*, float, double, float, float&);
    void (*SEN)(Simulation&);
    ListPackage& (*list)(Simulation&);
};

const Package PACKAGES[] = {
    {"RIV", slot::RIV, "1 0\n1\n1 1 1 14.3 123.7 12.9\n", 12.9f, 123.7f, false, river_reach_flow, GWF1RIV6ALP,
     GWF1RIV6RPSS, GWF1RIV6FM, GWF1RIV6BD, LMT6RIV6, river_reach_flow_for_observations, river_reach_flow_derivative,
     SEN1RIV6FM, [](Simulation& s) -> ListPackage& { return s.riv.list; }},
    {"DRN", slot::DRN, "1 0\n1\n1 1 1 19.7 40.3\n", 19.7f, 40.3f, false, drain_entry_flow, GWF1DRN6ALP, GWF1DRN6RPSS,
     GWF1DRN6FM, GWF1DRN6BD, LMT6DRN6, drain_entry_flow_for_observations, drain_entry_flow_derivative, SEN1DRN6FM,
     [](Simulation& s) -> ListPackage& { return s.drn.list; }},
    {"GHB", slot::GHB, "1 0\n1\n1 1 1 17.3 33.1\n", 17.3f, 33.1f, true, general_head_entry_flow, GWF1GHB6ALP,
     GWF1GHB6RPSS, GWF1GHB6FM, GWF1GHB6BD, LMT6GHB6, general_head_entry_flow_for_observations,
     general_head_entry_flow_derivative, SEN1GHB6FM, [](Simulation& s) -> ListPackage& { return s.ghb.list; }},
    {"DRT", slot::DRT, "1 0 0 0 RETURNFLOW\n1\n1 1 1 19.7 40.3 1 1 2 0.35\n", 19.7f, 40.3f, false,
     drain_return_entry_flow, GWF1DRT1ALP, GWF1DRT1RPSS, GWF1DRT1FM, GWF1DRT1BD, LMT6DRT1,
     drain_entry_flow_for_observations, drain_entry_flow_derivative, SEN1DRT1FM,
     [](Simulation& s) -> ListPackage& { return s.drt.list; }},
};

constexpr int LINK = 45;

// The row of two cells with the package read for period 1, the link file
// open with its header written, and parameter 1 owning the entry.
struct World {
    btest::BoundaryWorld w{2, 1, 1};
    Simulation& sim = w.sim;
    const Package& pkg;

    explicit World(const Package& p) : pkg(p) {
        sim.FREEFLG = 1;
        w.input(p.type_slot, 30, p.input);
        p.ALP(sim);
        w.allocate_lists();
        p.RPSS(sim);
        EXPECT_TRUE(sim.io.open(LINK, w.box.path("link.ftl"), FileStatus::Replace, FileForm::Binary).ok);
        sim.drv.IULINK = LINK;
        sim.lmt.LINKFORM = 0;
        const std::int32_t fields[9] = {};
        LinkRecords header(sim.io, LINK, 0);
        header.header("MT3D4.00.0S", fields, 9);
        header.finish();
        sim.par.PARNAM[1] = "P1";
        sim.par.PARSPAN[1][1] = 1;
        sim.par.PARSPAN[1][2] = 1;
        sim.par.PARSPAN[1][3] = 0;
        sim.par.PARSTATE[1] = 1;
        sim.drv.SENPIDX = 1;
    }
    const float* rec() { return package_record(sim, pkg.list(sim), 1); }
    ltest::LinkRecord link_record() {
        sim.io.flush_all();
        const ltest::LinkFile f = ltest::read_binary_link(w.box.path("link.ftl"));
        EXPECT_EQ(f.records.size(), 1u);
        return f.records.empty() ? ltest::LinkRecord{} : f.records.front();
    }
};

// The rounding a form that sums in another order may leave.
double rounding(const Package& p, double h) {
    return 4.0 * std::numeric_limits<float>::epsilon() * p.cond * (std::abs(p.level) + std::abs(h));
}

}  // namespace

TEST(EntryFlows, EveryFormOfAnEntrysFlowIsThePackagesOwn) {
    for (const Package& p : PACKAGES) {
        for (Head where : {Head::Above, Head::At, Head::Below}) {
            SCOPED_TRACE(std::string(p.name) + ", head " + name_of(where) + " the level");
            World t(p);
            Simulation& sim = t.sim;
            const double h = where == Head::Above ? static_cast<double>(p.level) + 0.7
                             : where == Head::At  ? static_cast<double>(p.level)
                                                  : static_cast<double>(p.level) - 0.6;
            t.w.head(1, 1, 1) = h;
            t.w.head(1, 1, 2) = 3.0;
            const bool head_dependent = where == Head::Above || p.head_dependent_below;
            const EntryFlow f = p.flow(t.rec(), h);
            const double tol = rounding(p, h);
            // Above the level every package moves water; below it the drains move none.
            if (where == Head::Above) {
                EXPECT_NE(f.Q, 0.0f);
            }
            const bool drain = p.type_slot == slot::DRN || p.type_slot == slot::DRT;
            if (drain && where != Head::Above) {
                EXPECT_EQ(f.D, 0.0);
            }
            EXPECT_NEAR(f.Q, f.D, std::abs(f.D) * 1e-7);

            // The drain returns: the share of the drain flow the recipient takes.
            const bool returns = p.type_slot == slot::DRT;
            const float R = returns && f.D != 0.0 ? drain_return_share(t.rec(), f) : 0.0f;
            if (returns && where == Head::Above) {
                EXPECT_GT(R, 0.0f);
            }

            // Formulate.
            t.w.clear_equations();
            p.FM(sim);
            EXPECT_EQ(t.w.headcoef(1, 1, 1), head_dependent ? -p.cond : 0.0f);
            EXPECT_NEAR(t.w.headcoef(1, 1, 1) * h - t.w.rightside(1, 1, 1), f.D, tol);
            if (returns) {
                EXPECT_NEAR(-t.w.rightside(1, 1, 2), R, tol);
            }

            // Budget: the flow in BUFF (and the share in the recipient's cell).
            p.BD(sim);
            EXPECT_EQ(t.w.buff(1, 1, 1), f.Q);
            if (returns) {
                EXPECT_EQ(t.w.buff(1, 1, 2), R);
            }

            // The link file: the budget's flow to the bit.
            p.LMT(sim);
            const ltest::LinkRecord link = t.link_record();
            ASSERT_EQ(link.entries.size(), returns ? 2u : 1u);
            EXPECT_EQ(link.entries[0].Q, f.Q);
            if (returns) {
                EXPECT_EQ(link.entries[1].Q, R);
            }

            // The observation flow, the cell it marks and its derivative.
            const BoundaryFlow q = p.observed(t.rec(), h);
            EXPECT_NEAR(q.Q, f.D, tol);
            EXPECT_EQ(q.affected, !head_dependent);
            float D = 0.0f;
            if (!p.derivative(t.rec(), static_cast<float>(h), 0.0, p.cond, D)) D = 0.0f;
            EXPECT_NEAR(D, f.D, tol);

            // The sensitivity term of the parameter that owns the entry.
            t.w.clear_equations();
            p.SEN(sim);
            EXPECT_NEAR(-t.w.rightside(1, 1, 1), f.D, tol);
            if (returns) {
                EXPECT_NEAR(-t.w.rightside(1, 1, 2), R, tol);
            }
        }
    }
}
