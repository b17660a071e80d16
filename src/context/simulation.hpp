// The context of one simulation: the global process's state composed with
// the state struct of every package, solver and the driver.
//
// Every phase routine takes it by reference; routines of the global process
// and the solvers take the GlobalState base alone (a solver with its own
// state struct). Each package keeps its own settings and location pointers in
// a struct of its own, declared in the package's header and held here. A new
// package touches about ten places besides its own files (its slot, this
// header, the driver's list of routines and phase files, the processes that
// read its state, its tests and an example): CONTRIBUTING.md lists them.
#pragma once

#include "global/global_state.hpp"

#include "context/driver_state.hpp"  // driver: passes, process settings it reads, lengths
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "boundaries/gwf1chd6.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ets1.hpp"
#include "boundaries/gwf1evt6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "boundaries/gwf1fhb1.hpp"
#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1ibs6.hpp"
#include "boundaries/gwf1mnw1.hpp"
#include "boundaries/gwf1res1.hpp"
#include "boundaries/gwf1sub1.hpp"
#include "observations/obs1bas6.hpp"
#include "sensitivity/sen1bas6.hpp"
#include "estimation/pes1bas6.hpp"
#include "advective/obs1adv2.hpp"
#include "solvers/solver_table.hpp"  // every solver's header
#include "surfacewater/gwf1gag5.hpp"
#include "surfacewater/gwf1lak3.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1str6.hpp"
#include "surfacewater/gwf1hyd1.hpp"
#include "unsaturated/unz1ref1.hpp"
#include "unsaturated/ats1.hpp"
#include "unsaturated/unz1pnd1.hpp"
#include "unsaturated/unz1rze1.hpp"
#include "unsaturated/unz1sev1.hpp"
#include "unsaturated/unz1spf1.hpp"
#include "routing/gwf1kav1.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "transportlink/lmt6bas6.hpp"

namespace vld {

struct Simulation : GlobalState {
    explicit Simulation(Run& r) : GlobalState(r) {}

    // --- driver: estimation passes, process settings it reads, work-array lengths ---
    DriverState drv;
    double* HSENS() { return Z.ptr(drv.HSENS); }

    // --- ground-water flow core --------------------------------------------------
    Gwf1Bas6 bas;  // basic package: set-up, clock state, output control
    Gwf1Bcf6 bcf;  // block-centred flow
    Gwf1Lpf1 lpf;  // layer-property flow

    // --- hydrogeologic-unit flow --------------------------------------------------
    Gwf1Huf2 huf;  // HUF2 with depth decay (KDEP)

    // --- matrix solvers: the state struct of each line of the solver table, under
    // its member name (sim.pcg, ...) -----------------------------------------------------
#define VLD_SOLVER_MEMBER(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) STATE MEMBER;
    VLD_SOLVER_TABLE(VLD_SOLVER_MEMBER)
#undef VLD_SOLVER_MEMBER

    // --- boundary, stress and compaction packages ---------------------------------
    Gwf1Wel6 wel;  // WEL
    Gwf1Drn6 drn;  // DRN
    Gwf1Riv6 riv;  // RIV
    Gwf1Ghb6 ghb;  // GHB
    Gwf1Chd6 chd;  // CHD
    Gwf1Rch6 rch;  // RCH
    Gwf1Evt6 evt;  // EVT
    Gwf1Ets1 ets;  // ETS
    Gwf1Drt1 drt;  // DRT
    Gwf1Fhb1 fhb;  // FHB
    Gwf1Hfb6 hfb;  // HFB6
    Gwf1Ibs6 ibs;  // IBS
    Gwf1Mnw1 mnw;  // MNW1
    Gwf1Res1 res;  // RES
    Gwf1Sub1 sub;  // SUB

    // --- surface-water packages -----------------------------------------------------
    Gwf1Lak3 lak;  // LAK
    Gwf1Sfr1 sfr;  // SFR
    // Print switch of the reach tables of the stream packages (above 0: none),
    // set by the period input of each; with both packages on, the
    // streamflow-routing input comes later in the period and governs.
    int SFRPRTFLG = 0;
    Gwf1Str6 str;  // STR
    Gwf1Hyd1 hyd;  // HYD
    Gwf1Gag5 gag;  // GAGE

    // --- stream-routing link ---------------------------------------------------------
    Gwf1Kav1 kav;  // KAV and KAVG

    // --- variably saturated flow process --------------------------------------------
    Unz1Ref1 ref;  // REF: soil types, soil tables and parameters
    Ats1 ats;      // ATS: adaptive time stepping
    Unz1Pnd1 pnd;  // PND: surface ponding
    Unz1Spf1 spf;  // SPF: seepage faces
    Unz1Sev1 sev;  // SEV: soil evaporation
    Unz1Rze1 rze;  // RZE: root-zone evapotranspiration

    // --- observation process -----------------------------------------------------
    Obs1Bas6 obs;  // OBS, and the head observations (HOB)
    Obs1Adv2 adv;  // ADV2: advective-transport observations

    // --- sensitivity process ---------------------------------------------------------
    Sen1Bas6 sen;  // SEN

    // --- parameter-estimation process ----------------------------------------------
    Pes1Bas6 pes;  // PES

    // --- transport link file -------------------------------------------------------
    Lmt6 lmt;  // LMT6: form of the link file, the unit this simulation opened
};

}  // namespace vld
