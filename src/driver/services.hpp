// The routines of other subsystems that the driver calls.
//
// The driver reaches every phase routine of a package or process through this
// interface; its phase sequences are explicit code that decides, at the
// moment of each call, whether the call is made (the gates). Each method
// forwards to one routine of the system's name, or, for the solvers and the
// observation types, to the routine of one member of a group.
//
// Every method does nothing by default. ProductionServices overrides a method
// when its routine exists; a method that is not overridden there belongs to a
// package or process that is not part of this build yet (the estimation
// process among them), and the call then has no effect. A package that has no
// method here is not called at all; a new package adds its methods and its
// call sites (the driver's phase functions name every call of their stretch
// in its place, see phases.hpp).
//
// All arguments beyond the simulation are what the driver decides itself; a
// method takes everything else from the simulation, where the package keeps
// its settings and location pointers.
#pragma once

#include "context/simulation.hpp"
#include "platform/fixed_str.hpp"

namespace vld {

// The solvers' solve-kind codes.
inline constexpr int SOLVE_HEADS = 0;
inline constexpr int SOLVE_SENSITIVITIES = 3;

// One call of a solver's solve routine. The flow solution and the sensitivity
// solves use the same call with different heads, closure criteria and kind:
// for SOLVE_SENSITIVITIES each solver prints no per-iteration output (its
// print flag 3, the summary only when the solve fails), the direct solver
// keeps its factorization (coefficient-change flag 0) and the algebraic
// multigrid slot gets its print argument 10.
struct SolveRequest {
    double* heads = nullptr;  // HNEW, or HSENS for a sensitivity solve
    float hclose = 0.0f;      // HCLOSE, or HCLOSESEN
    float rclose = 0.0f;      // RCLOSE, or RCLOSESEN
    int solve_kind = SOLVE_HEADS;
};

// The solver types in the order the driver calls them (name-file slots).
inline constexpr int SOLVER_SLOTS[] = {slot::SIP, slot::DE4, slot::SOR, slot::PCG, slot::LMG, slot::GMG};
// "SIP", "DE4", "SOR", "PCG", "LMG" or "GMG" for a solver slot.
const char* solver_type_name(int slot);


class DriverServices {
public:
    virtual ~DriverServices() = default;

    // --- global process ---------------------------------------------------------
    virtual void GLO1BAS6DF(Simulation&) {}  // name file, options, discretization counts
    virtual void GLO1BAS6AL(Simulation&) {}  // run mode, grid-array reservation
    virtual void GLO1BAS6RP(Simulation&) {}  // discretization, stress periods, zones, multipliers
    virtual void GLO1BAS6CK(Simulation&) {}  // parameter count check (first pass)
    // Non-convergence report on unit IOUT for the heads (ISENPOS 0) or the
    // sensitivities of position ISENPOS; sets IFAIL to -1 when it was 0.
    virtual void UNOCONV(Simulation&, int /*IOUT*/, int /*ISENPOS*/) {}
    // PARNAM of the parameter with table index SENPIDX.
    virtual FixedStr<10> parameter_name(const Simulation&, int /*SENPIDX*/) { return {}; }

    // --- ground-water flow core: basic package and block-centred flow -----------
    virtual void GWF1BAS6ALP(Simulation&) {}  // headings, options, IOFLG; resets the RX and IR counters
    virtual void GWF1BAS6RPP(Simulation&) {}  // IBOUND, starting heads, output control set-up
    virtual void GWF1BAS6ST(Simulation&) {}   // first step length of the period
    virtual void GWF1BAS6AD(Simulation&) {}   // clock of the step, HPREV
    virtual void GWF1BAS6FM(Simulation&) {}   // clears HEADCOEF and RIGHTSIDE
    virtual void GWF1BAS6OC(Simulation&) {}   // output flags of the step, ICBCFL
    virtual void GWF1BAS6OT(Simulation&) {}   // heads, drawdowns, IBOUND, budget table; may reset STRT
    virtual void GWF1BCF6ALP(Simulation&) {}
    virtual void GWF1BCF6RPP(Simulation&) {}
    virtual void GWF1BCF6AD(Simulation&) {}
    virtual void GWF1BCF6FM(Simulation&) {}
    virtual void SGWF1BCF6S(Simulation&) {}              // budget term "         STORAGE"
    virtual void SGWF1BCF6F(Simulation&) {}              // budget term "   CONSTANT HEAD"
    virtual void SGWF1BCF6B(Simulation&, int /*IDIR*/) {}  // face flows of direction 1, 2 or 3

    // --- stress packages: wells, drains, rivers, general heads, recharge, specified heads ---
    virtual void GWF1WEL6ALP(Simulation&) {}  // may switch the wells off (WEL unit 0)
    virtual void GWF1WEL6RPPD(Simulation&) {}
    virtual void GWF1WEL6RPSS(Simulation&) {}
    virtual void GWF1WEL6FM(Simulation&) {}
    virtual void GWF1WEL6BD(Simulation&) {}
    virtual void GWF1DRN6ALP(Simulation&) {}
    virtual void GWF1DRN6RPPD(Simulation&) {}
    virtual void GWF1DRN6RPSS(Simulation&) {}
    virtual void GWF1DRN6FM(Simulation&) {}
    virtual void GWF1DRN6BD(Simulation&) {}
    virtual void GWF1RIV6ALP(Simulation&) {}
    virtual void GWF1RIV6RPPD(Simulation&) {}
    virtual void GWF1RIV6RPSS(Simulation&) {}
    virtual void GWF1RIV6FM(Simulation&) {}
    virtual void GWF1RIV6BD(Simulation&) {}
    virtual void GWF1GHB6ALP(Simulation&) {}
    virtual void GWF1GHB6RPPD(Simulation&) {}
    virtual void GWF1GHB6RPSS(Simulation&) {}
    virtual void GWF1GHB6FM(Simulation&) {}
    virtual void GWF1GHB6BD(Simulation&) {}
    virtual void GWF1RCH6ALP(Simulation&) {}
    virtual void GWF1RCH6RPPD(Simulation&) {}
    virtual void GWF1RCH6RPSS(Simulation&) {}
    virtual void GWF1RCH6FM(Simulation&) {}
    virtual void GWF1RCH6BD(Simulation&) {}  // budget term "        RECHARGE"
    virtual void GWF1CHD6ALP(Simulation&) {}
    virtual void GWF1CHD6RPPD(Simulation&) {}
    virtual void GWF1CHD6RPSS(Simulation&) {}  // listed cells become specified-head cells
    virtual void GWF1CHD6AD(Simulation&) {}  // heads of the listed cells at the end of the step
    virtual void GWF1EVT6ALP(Simulation&) {}
    virtual void GWF1EVT6RPPD(Simulation&) {}
    virtual void GWF1EVT6RPSS(Simulation&) {}
    virtual void GWF1EVT6FM(Simulation&) {}
    virtual void GWF1EVT6BD(Simulation&) {}  // budget term "              ET"; IEVT of option 3
    virtual void GWF1ETS1ALP(Simulation&) {}
    virtual void GWF1ETS1RPPD(Simulation&) {}
    virtual void GWF1ETS1RPSS(Simulation&) {}
    virtual void GWF1ETS1FM(Simulation&) {}
    virtual void GWF1ETS1BD(Simulation&) {}  // budget term "     ET SEGMENTS"
    virtual void GWF1DRT1ALP(Simulation&) {}
    virtual void GWF1DRT1RPPD(Simulation&) {}
    virtual void GWF1DRT1RPSS(Simulation&) {}  // also counts the entries with a recipient (NDRTRET)
    virtual void GWF1DRT1FM(Simulation&) {}
    virtual void GWF1DRT1BD(Simulation&) {}  // budget term "    DRAINS (DRT)"
    virtual void GWF1FHB1ALP(Simulation&) {}  // may switch the package off (FHB unit 0)
    virtual void GWF1FHB1RPP(Simulation&) {}  // the series; head cells become specified-head cells
    virtual void GWF1FHB1AD(Simulation&) {}   // flows, heads and auxiliary values of the step
    virtual void GWF1FHB1FM(Simulation&) {}
    virtual void GWF1FHB1BD(Simulation&) {}   // budget term " SPECIFIED FLOWS"
    virtual void GWF1HFB6ALP(Simulation&) {}
    virtual void GWF1HFB6RPPA(Simulation&) {}  // barriers of layers that do not depend on head applied
    virtual void GWF1HFB6FM(Simulation&) {}    // barriers of head-dependent layers applied
    virtual void GWF1IBS6ALP(Simulation&) {}   // stops when SUB is also active
    virtual void GWF1IBS6RPP(Simulation&) {}
    virtual void GWF1IBS6ST(Simulation&) {}    // stops at a steady period after period 1
    virtual void GWF1IBS6FM(Simulation&) {}
    virtual void GWF1IBS6BD(Simulation&) {}    // budget term "INTERBED STORAGE"
    virtual void GWF1IBS6OT(Simulation&) {}    // subsidence, compaction, critical head
    virtual void GWF1MNW1DF(Simulation&) {}
    virtual void GWF1MNW1AL(Simulation&) {}
    virtual void allocate_MNWSITE(Simulation&) {}  // first pass, after GWF1MNW1AL
    virtual void GWF1MNW1RP(Simulation&) {}
    virtual void GWF1MNW1AD(Simulation&) {}
    virtual void GWF1MNW1FM(Simulation&) {}
    virtual void GWF1MNW1BD(Simulation&) {}  // budget term "             MNW"
    virtual void GWF1MNW1OT(Simulation&) {}  // site files at the end of a pass
    virtual void GWF1RES1ALP(Simulation&) {}
    virtual void GWF1RES1RPS(Simulation&) {}   // rewrites PERLEN of the period
    virtual void GWF1RES1AD(Simulation&) {}    // stages of the step
    virtual void GWF1RES1FM(Simulation&) {}
    virtual void GWF1RES1BD(Simulation&) {}    // budget term " RESERV. LEAKAGE"
    virtual void GWF1SUB1ALP(Simulation&) {}   // stops with a steady period after period 1 or with sensitivities
    virtual void GWF1SUB1RPP(Simulation&) {}
    virtual void GWF1SUB1ST(Simulation&) {}
    virtual void GWF1SUB1FM(Simulation&) {}    // reads the SIP solver's head change
    virtual void GWF1SUB1BD(Simulation&) {}    // budget terms "INST. IB STORAGE", "DELAY IB STORAGE"
    virtual void GWF1SUB1OT(Simulation&) {}
    virtual void GWF1SUB1SV(Simulation&) {}    // restart records of the delay beds
    virtual void GWF1SUB1DA(Simulation&) {}    // releases the package's arrays

    // --- lakes ------------------------------------------------------------------------
    virtual void GWF1LAK3DF(Simulation&) {}
    virtual void GWF1LAK3ALP(Simulation&) {}  // may switch the lakes off (LAK unit 0)
    virtual void GWF1LAK3RPS(Simulation&) {}
    virtual void GWF1LAK3BCF6RPS(Simulation&) {}  // interface conductances from block-centred flow
    virtual void GWF1LAK3LPF1RPS(Simulation&) {}  // from layer-property flow
    virtual void GWF1LAK3HUF1RPS(Simulation&) {}  // from hydrogeologic-unit flow
    virtual void GWF1LAK3AD(Simulation&) {}
    virtual void GWF1LAK3ST(Simulation&, int /*MODE*/) {}  // 0 marks lake cells, 1 clears them
    virtual void GWF1LAK3FM(Simulation&) {}
    virtual void GWF1LAK3BD(Simulation&) {}  // budget term "   LAKE  SEEPAGE"
    virtual void GWF1LAK3SFR1RPS(Simulation&) {}  // stream segments of each lake

    // --- surface-water packages: streamflow routing ---------------------------------
    virtual void GWF1SFR1DF(Simulation&) {}   // lake-link presets, always
    virtual void GWF1SFR1ALP(Simulation&) {}  // may switch the package off (SFR unit 0)
    virtual void GWF1SFR1RPP(Simulation&) {}
    virtual void GWF1SFR1RPS(Simulation&) {}
    virtual void GWF1SFR1SEN(Simulation&) {}  // may stop the run
    virtual void GWF1SFR1FM(Simulation&) {}
    virtual void GWF1SFR1BD(Simulation&) {}   // budget term "  STREAM LEAKAGE"

    // --- streams and hydrographs -------------------------------------------------------
    virtual void GWF1STR6ALP(Simulation&) {}
    virtual void GWF1STR6RPPD(Simulation&) {}
    virtual void GWF1STR6RPSS(Simulation&) {}  // sets the active reach count
    virtual void GWF1STR6FM(Simulation&) {}
    virtual void GWF1STR6BD(Simulation&) {}  // budget term "  STREAM LEAKAGE"
    virtual void GWF1HYD1ALP(Simulation&) {}
    virtual void GWF1HYD1RPP(Simulation&) {}      // starts the point table anew
    virtual void GWF1HYD1IBS2RPP(Simulation&) {}
    virtual void GWF1HYD1STR6RPS(Simulation&) {}
    virtual void GWF1HYD1OT(Simulation&, float /*time*/) {}  // the values of every point at the time

    // --- surface-water packages: gages ----------------------------------------------
    virtual void GWF1GAG5DF(Simulation&) {}
    virtual void GWF1GAG5ALP(Simulation&) {}  // may switch the gages off (GAGE unit 0)
    virtual void GWF1GAG5RPP(Simulation&) {}
    virtual void GWF1GAG5I(Simulation&) {}    // heading lines of every gage file

    // --- stream-routing link ----------------------------------------------------------
    virtual void GWF1KAV1ALP(Simulation&) {}  // routing input and link file; stops on bad input
    virtual void GWF1KAV1AD(Simulation&) {}   // routing steps of the time step, boundary inflows
    virtual void GWF1KAV1FM(Simulation&) {}   // reroutes the step, adds the seepage terms
    virtual void GWF1KAV1BD(Simulation&) {}   // budget term "          KAVREN", routed flows

    // --- solvers: the routine of the solver type in the given slot --------------
    virtual void solver_allocate(Simulation&, int /*slot*/) {}  // SIP5ALG DE45ALG SOR5ALG PCG2ALG LMG1ALG GMG1ALG
    virtual void solver_read(Simulation&, int /*slot*/) {}      // SIP5RPG DE45RPG SOR5RPG PCG2RPG LMG1RPG
    // SIP5AP DE45AP SOR5AP PCG2AP LMG1AP GMG1AP: updates the request's heads
    // in place, sets CONVFLG and, on a fatal error, IFAIL > 0.
    virtual void solver_solve(Simulation&, int /*slot*/, const SolveRequest&) {}
    virtual void GMGFREE(Simulation&) {}

    // --- layer-property flow -----------------------------------------------------------
    virtual void GWF1LPF1ALG(Simulation&) {}   // item 1, layer flags, X and IX reservations
    virtual void GWF1LPF1RPGD(Simulation&) {}  // wetting controls, parameter definitions, arrays
    virtual void GWF1LPF1SP(Simulation&) {}    // parameter values, elimination, confined conductances
    virtual void GWF1LPF1AD(Simulation&) {}    // start-of-step heads of dry rewettable cells
    virtual void GWF1LPF1FM(Simulation&) {}    // convertible layers, storage, vertical-flow correction
    virtual void SGWF1LPF1S(Simulation&) {}              // budget term "         STORAGE"
    virtual void SGWF1LPF1F(Simulation&) {}              // budget term "   CONSTANT HEAD"
    virtual void SGWF1LPF1B(Simulation&, int /*IDIR*/) {}  // face flows of direction 1, 2 or 3

    // --- hydrogeologic-unit flow ----------------------------------------------------------
    virtual void GWF1HUF2ALG(Simulation&) {}        // item 1, layer flags, X and IX reservations
    virtual void GWF1HUF2KDEP1ALG(Simulation&) {}   // depth decay: first item, ground surface (KDEP unit only)
    virtual void GWF1HUF2RPGD(Simulation&) {}       // wetting, unit geometry, anisotropy, parameters, PRINT lines
    virtual void GWF1HUF2KDEP1RPGD(Simulation&) {}  // ground surface and depth-decay parameters
    virtual void GWF1HUF2SP(Simulation&) {}         // property pass: units onto layers, storage, conductances
    virtual void GWF1HUF2AD(Simulation&) {}         // start-of-step heads of dry rewettable cells
    virtual void GWF1HUF2FM(Simulation&) {}         // property pass of convertible layers, storage, correction
    virtual void SGWF1HUF2S(Simulation&) {}              // budget term "         STORAGE"
    virtual void SGWF1HUF2F(Simulation&) {}              // budget term "   CONSTANT HEAD"
    virtual void SGWF1HUF2B(Simulation&, int /*IDIR*/) {}  // face flows of direction 1, 2 or 3
    virtual void GWF1HUF2OT(Simulation&) {}         // heads and flows in the hydrogeologic units
    virtual void GWF1HUF2LVDA1ALG(Simulation&) {}   // rotated anisotropy: first item, arrays (LVDA unit only)
    virtual void GWF1HUF2LVDA1RPGD(Simulation&) {}  // rotated anisotropy: angle parameters

    // --- observation process ------------------------------------------------------
    virtual void OBS1BAS6DF(Simulation&) {}
    virtual void OBS1BAS6AL(Simulation&) {}
    // The type's allocate routine (OBS1BAS6HAL OBS1DRN6AL OBS1RIV6AL OBS1GHB6AL
    // OBS1STR6AL OBS1BAS6FAL OBS1DRT1AL OBS1ADV2AL) and read routine (OBS1BAS6HRP
    // OBS1DRN6RP OBS1RIV6RP OBS1GHB6RP OBS1STR6RP OBS1BAS6FRP OBS1DRT1RP OBS1ADV2RP).
    virtual void observation_allocate(Simulation&, int /*slot*/) {}
    virtual void observation_read(Simulation&, int /*slot*/) {}
    virtual void OBS1BAS6AC(Simulation&) {}
    virtual void OBS1BAS6RP(Simulation&) {}
    virtual void OBS1BAS6CK(Simulation&) {}
    virtual void OBS1BAS6QM(Simulation&) {}
    virtual void OBS1BAS6FM(Simulation&) {}
    virtual void OBS1BAS6DR(Simulation&) {}
    virtual void OBS1BAS6OT(Simulation&) {}  // may set PESCONV := 2
    virtual void OBS1BAS6OH(Simulation&) {}
    virtual void OBS1BAS6NC(Simulation&) {}
    virtual void OBS1BAS6RE(Simulation&) {}
    virtual void OBS1BAS6SS(Simulation&) {}
    // Residual tables of the sum-of-squares file, first and last.
    virtual void OBS1BAS6PR1(Simulation&) {}
    virtual void OBS1BAS6PR2(Simulation&) {}
    // The type's residual table (OBS1BAS6HPR OBS1DRN6PR OBS1RIV6PR OBS1GHB6PR
    // OBS1STR6PR OBS1BAS6FPR OBS1DRT1PR OBS1ADV2PR).
    virtual void observation_residual_table(Simulation&, int /*slot*/) {}
    // Simulated equivalents of the step: OBS1BAS6HFM OBS1DRN6FM OBS1RIV6FM
    // OBS1GHB6FM OBS1STR6FM OBS1BAS6FFM OBS1DRT1FM by type.
    virtual void observation_simulate(Simulation&, int /*slot*/) {}
    // Their sensitivities: OBS1BAS6HDR OBS1DRN6DR OBS1RIV6DR OBS1GHB6DR
    // OBS1STR6DR OBS1BAS6FDR OBS1DRT1DR by type; may set IFAIL.
    virtual void observation_derivatives(Simulation&, int /*slot*/) {}
    virtual void OBS1BAS6IQ(Simulation&) {}
    // Particle tracking of the step (ISENPOS 0) or its sensitivities.
    virtual void OBS1ADV2P(Simulation&, int /*ISENPOS*/) {}

    // --- sensitivity process --------------------------------------------------------
    virtual void SEN1BAS6DF(Simulation&) {}
    virtual void SEN1BAS6AL(Simulation&) {}  // may clear SENFLG and PESFLG
    virtual void SEN1BAS6RP(Simulation&) {}
    virtual void SEN1BAS6CM(Simulation&) {}  // may set IFAIL
    virtual void SEN1BAS6ZS(Simulation&) {}
    virtual void SEN1BAS6PD(Simulation&) {}
    virtual void SEN1BAS6CP(Simulation&) {}
    virtual void SEN1LPF1SV(Simulation&) {}
    // Start of a position: SENPIDX, SENPTYP, HCLOSESEN, RCLOSESEN, HSENS.
    virtual void SEN1BAS6CC(Simulation&) {}
    virtual void SEN1BAS6FM(Simulation&) {}  // clears RIGHTSIDE
    virtual void SEN1GHB6FM(Simulation&) {}
    virtual void SEN1DRN6FM(Simulation&) {}
    virtual void SEN1RIV6FM(Simulation&) {}
    virtual void SEN1STR6FM(Simulation&) {}
    virtual void SEN1WEL6FM(Simulation&) {}
    virtual void SEN1LPF1FM(Simulation&) {}
    virtual void SEN1HUF2FM(Simulation&) {}
    virtual void SEN1HUF2VDFM(Simulation&) {}
    virtual void SEN1LPF1UN(Simulation&) {}
    virtual void SEN1HUF2UN(Simulation&) {}
    virtual void SEN1HFB6FM(Simulation&) {}
    virtual void SEN1RCH6FM(Simulation&) {}
    virtual void SEN1EVT6FM(Simulation&) {}
    virtual void SEN1CHD6FM(Simulation&) {}  // may set IFAIL to -1
    virtual void SEN1ETS1FM(Simulation&) {}
    virtual void SEN1DRT1FM(Simulation&) {}
    virtual void SEN1BAS6CS(Simulation&) {}
    virtual void SEN1BAS6OT(Simulation&) {}
    virtual void SEN1BAS6TM(Simulation&) {}
    // Storage of the previous step's sensitivities and inflow into partly
    // saturated cells under block-centred flow, for a parameter of any type.
    virtual void bcf_sensitivity_terms(Simulation&) {}
    // The drains' return flows as their heads change, for a parameter of any type.
    virtual void drain_return_sensitivity_terms(Simulation&) {}

    // --- parameter-estimation process --------------------------------------------------
    virtual void PES1BAS6DF(Simulation&) {}
    virtual void PES1BAS6AL(Simulation&) {}  // IBEFLG 2 clears SENFLG and PESFLG
    virtual void PES1BAS6RP(Simulation&) {}  // may set IFAIL
    virtual void PES1BAS6CK(Simulation&) {}
    virtual void PES1BAS6RW(Simulation&) {}
    virtual void PES1BAS6WB(Simulation&) {}
    virtual void PES1BAS6NC(Simulation&) {}
    virtual void PES1BAS6ER(Simulation&) {}
    virtual void PES1GAU1AP(Simulation&) {}  // new PARVALUE; PESCONV := 1 by TOL; SINGFLG
    virtual void PES1BAS6PR(Simulation&) {}
    virtual void PES1BAS6OT(Simulation&) {}
    virtual void PES1BAS6RS(Simulation&) {}
    virtual void PES1BAS6BE(Simulation&) {}  // sets BEMORE (IBEFLG 2); may set IFAIL
    virtual void PES1BAS6YC(Simulation&) {}  // may set IFAIL
    virtual void PES1BAS6FO(Simulation&) {}

    // --- adaptive time stepping -----------------------------------------------------------
    virtual void ATS1AL(Simulation&) {}   // NSTPLIM and the step controls
    virtual void ATS1ADV(Simulation&) {}  // STEPNUM from PCLOCK
    virtual void ATS1RST(Simulation&) {}  // REDOFLG after a solve; may stop the run
    virtual void ATS1ADJ(Simulation&) {}  // next DELT; ATSENDPER

    // --- ponding of the variably saturated process -------------------------------------
    virtual void UNZ1PND1AL(Simulation&) {}
    virtual void UNZ1PND1RP(Simulation&) {}
    virtual void UNZ1PND1FL(Simulation&) {}
    virtual void UNZ1PND1RST(Simulation&) {}  // REDOFLG after a converged solve; may stop the run
    virtual void UNZ1PND1BD(Simulation&) {}

    // --- Richards-equation package and block-centred flow with soil cells ----------------
    virtual void UNZ1REF1AL(Simulation&) {}
    virtual void UNZ1REF1RP(Simulation&) {}  // soil types and tables; starting heads of soil cells
    virtual void UNZ1BCF6FM(Simulation&) {}  // block-centred formulation honouring soil cells
    virtual void UNZ1REF1FM(Simulation&) {}  // unsaturated storage, relative conductivity of faces
    virtual void SUNZ1BCF6S(Simulation&) {}              // budget term "         STORAGE"
    virtual void SUNZ1BCF6F(Simulation&) {}              // budget term "   CONSTANT HEAD"
    virtual void SUNZ1BCF6B(Simulation&, int /*IDIR*/) {}  // face flows of direction 1, 2 or 3
    virtual void UNZ1REF1BD(Simulation&) {}  // "   SOIL MOISTURE", "   UNSAT STORAGE", saturation output
    virtual void UNZ1LPF1SP(Simulation&) {}  // layer-property parameters, node check, confined conductances
    virtual void UNZ1LPF1FM(Simulation&) {}  // layer-property formulation honouring soil cells
    virtual void SUNZ1LPF1S(Simulation&) {}              // budget term "         STORAGE"
    virtual void SUNZ1LPF1F(Simulation&) {}              // budget term "   CONSTANT HEAD"
    virtual void SUNZ1LPF1B(Simulation&, int /*IDIR*/) {}  // face flows of direction 1, 2 or 3

    // --- seepage faces, soil evaporation and root-zone uptake ---------------------------
    virtual void UNZ1SPF1AL(Simulation&) {}
    virtual void UNZ1SPF1RP(Simulation&) {}  // candidates become variable-head cells
    virtual void UNZ1SPF1FL(Simulation&) {}
    virtual void UNZ1SPF1FM(Simulation&) {}  // candidates switch between seepage and variable head
    virtual void UNZ1SPF1BD(Simulation&) {}
    virtual void UNZ1SEV1AL(Simulation&) {}
    virtual void UNZ1SEV1RPP(Simulation&) {}
    virtual void UNZ1SEV1RP(Simulation&) {}
    virtual void UNZ1SEV1FM(Simulation&) {}
    virtual void UNZ1SEV1BD(Simulation&) {}  // budget term "SOIL EVAPORATION"
    virtual void UNZ1RZE1AL(Simulation&) {}
    virtual void UNZ1RZE1RPP(Simulation&) {}
    virtual void UNZ1RZE1RP(Simulation&) {}
    virtual void UNZ1RZE1FM(Simulation&) {}
    virtual void UNZ1RZE1BD(Simulation&) {}  // budget term "    ROOT ZONE ET"

    // --- transport link file ---------------------------------------------------------
    virtual void LMT6BAS6(Simulation&, int /*IUNAMF*/) {}  // sets IULINK, LINKHDRFLG; header of the link file
    virtual void LMT6BCF6(Simulation&) {}  // THKSAT, QXX, QYY, QZZ, STO, CNH of block-centred flow
    virtual void LMT6LPF1(Simulation&) {}  // the same of layer-property flow
    virtual void LMT6HUF2(Simulation&) {}  // the same of hydrogeologic-unit flow
    virtual void LMT6WEL6(Simulation&) {}
    virtual void LMT6DRN6(Simulation&) {}
    virtual void LMT6RCH6(Simulation&) {}
    virtual void LMT6EVT6(Simulation&) {}
    virtual void LMT6ETS1(Simulation&) {}
    virtual void LMT6RIV6(Simulation&) {}
    virtual void LMT6STR6(Simulation&) {}  // labelled "RIV" under LINKHDRFLG 0, "STR" under 1
    virtual void LMT6GHB6(Simulation&) {}
    virtual void LMT6RES1(Simulation&) {}
    virtual void LMT6FHB1(Simulation&) {}
    virtual void LMT6MNW1(Simulation&) {}
    virtual void LMT6DRT1(Simulation&) {}
};

// The services of this build: every routine that exists. Tests derive from
// it to look at a real run between its phases.
class ProductionServices : public DriverServices {
public:
    void GLO1BAS6DF(Simulation& sim) override;
    void GLO1BAS6AL(Simulation& sim) override;
    void GLO1BAS6RP(Simulation& sim) override;
    void GLO1BAS6CK(Simulation& sim) override;
    void GWF1BAS6ALP(Simulation& sim) override;
    void GWF1BAS6RPP(Simulation& sim) override;
    void GWF1BAS6ST(Simulation& sim) override;
    void GWF1BAS6AD(Simulation& sim) override;
    void GWF1BAS6FM(Simulation& sim) override;
    void GWF1BAS6OC(Simulation& sim) override;
    void GWF1BAS6OT(Simulation& sim) override;
    void GWF1BCF6ALP(Simulation& sim) override;
    void GWF1BCF6RPP(Simulation& sim) override;
    void GWF1BCF6AD(Simulation& sim) override;
    void GWF1BCF6FM(Simulation& sim) override;
    void SGWF1BCF6S(Simulation& sim) override;
    void SGWF1BCF6F(Simulation& sim) override;
    void SGWF1BCF6B(Simulation& sim, int IDIR) override;
    void GWF1WEL6ALP(Simulation& sim) override;
    void GWF1WEL6RPPD(Simulation& sim) override;
    void GWF1WEL6RPSS(Simulation& sim) override;
    void GWF1WEL6FM(Simulation& sim) override;
    void GWF1WEL6BD(Simulation& sim) override;
    void GWF1DRN6ALP(Simulation& sim) override;
    void GWF1DRN6RPPD(Simulation& sim) override;
    void GWF1DRN6RPSS(Simulation& sim) override;
    void GWF1DRN6FM(Simulation& sim) override;
    void GWF1DRN6BD(Simulation& sim) override;
    void GWF1RIV6ALP(Simulation& sim) override;
    void GWF1RIV6RPPD(Simulation& sim) override;
    void GWF1RIV6RPSS(Simulation& sim) override;
    void GWF1RIV6FM(Simulation& sim) override;
    void GWF1RIV6BD(Simulation& sim) override;
    void GWF1GHB6ALP(Simulation& sim) override;
    void GWF1GHB6RPPD(Simulation& sim) override;
    void GWF1GHB6RPSS(Simulation& sim) override;
    void GWF1GHB6FM(Simulation& sim) override;
    void GWF1GHB6BD(Simulation& sim) override;
    void GWF1RCH6ALP(Simulation& sim) override;
    void GWF1RCH6RPPD(Simulation& sim) override;
    void GWF1RCH6RPSS(Simulation& sim) override;
    void GWF1RCH6FM(Simulation& sim) override;
    void GWF1RCH6BD(Simulation& sim) override;
    void GWF1CHD6ALP(Simulation& sim) override;
    void GWF1CHD6RPPD(Simulation& sim) override;
    void GWF1CHD6RPSS(Simulation& sim) override;
    void GWF1CHD6AD(Simulation& sim) override;
    void GWF1EVT6ALP(Simulation& sim) override;
    void GWF1EVT6RPPD(Simulation& sim) override;
    void GWF1EVT6RPSS(Simulation& sim) override;
    void GWF1EVT6FM(Simulation& sim) override;
    void GWF1EVT6BD(Simulation& sim) override;
    void GWF1ETS1ALP(Simulation& sim) override;
    void GWF1ETS1RPPD(Simulation& sim) override;
    void GWF1ETS1RPSS(Simulation& sim) override;
    void GWF1ETS1FM(Simulation& sim) override;
    void GWF1ETS1BD(Simulation& sim) override;
    void GWF1DRT1ALP(Simulation& sim) override;
    void GWF1DRT1RPPD(Simulation& sim) override;
    void GWF1DRT1RPSS(Simulation& sim) override;
    void GWF1DRT1FM(Simulation& sim) override;
    void GWF1DRT1BD(Simulation& sim) override;
    void UNOCONV(Simulation& sim, int IOUT, int ISENPOS) override;
    FixedStr<10> parameter_name(const Simulation& sim, int SENPIDX) override;
    void solver_allocate(Simulation& sim, int slot) override;
    void solver_read(Simulation& sim, int slot) override;
    void solver_solve(Simulation& sim, int slot, const SolveRequest& request) override;
    void GMGFREE(Simulation& sim) override;
    void GWF1LPF1ALG(Simulation& sim) override;
    void GWF1LPF1RPGD(Simulation& sim) override;
    void GWF1LPF1SP(Simulation& sim) override;
    void GWF1LPF1AD(Simulation& sim) override;
    void GWF1LPF1FM(Simulation& sim) override;
    void SGWF1LPF1S(Simulation& sim) override;
    void SGWF1LPF1F(Simulation& sim) override;
    void SGWF1LPF1B(Simulation& sim, int IDIR) override;
    void GWF1FHB1ALP(Simulation& sim) override;
    void GWF1FHB1RPP(Simulation& sim) override;
    void GWF1FHB1AD(Simulation& sim) override;
    void GWF1FHB1FM(Simulation& sim) override;
    void GWF1FHB1BD(Simulation& sim) override;
    void GWF1HFB6ALP(Simulation& sim) override;
    void GWF1HFB6RPPA(Simulation& sim) override;
    void GWF1HFB6FM(Simulation& sim) override;
    void GWF1IBS6ALP(Simulation& sim) override;
    void GWF1IBS6RPP(Simulation& sim) override;
    void GWF1IBS6ST(Simulation& sim) override;
    void GWF1IBS6FM(Simulation& sim) override;
    void GWF1IBS6BD(Simulation& sim) override;
    void GWF1IBS6OT(Simulation& sim) override;
    void GWF1LAK3DF(Simulation& sim) override;
    void GWF1LAK3ALP(Simulation& sim) override;
    void GWF1LAK3RPS(Simulation& sim) override;
    void GWF1LAK3BCF6RPS(Simulation& sim) override;
    void GWF1LAK3LPF1RPS(Simulation& sim) override;
    void GWF1LAK3AD(Simulation& sim) override;
    void GWF1LAK3ST(Simulation& sim, int MODE) override;
    void GWF1LAK3FM(Simulation& sim) override;
    void GWF1LAK3BD(Simulation& sim) override;
    void GWF1STR6ALP(Simulation& sim) override;
    void GWF1STR6RPPD(Simulation& sim) override;
    void GWF1STR6RPSS(Simulation& sim) override;
    void GWF1STR6FM(Simulation& sim) override;
    void GWF1STR6BD(Simulation& sim) override;
    void GWF1HYD1ALP(Simulation& sim) override;
    void GWF1HYD1RPP(Simulation& sim) override;
    void GWF1HYD1IBS2RPP(Simulation& sim) override;
    void GWF1HYD1STR6RPS(Simulation& sim) override;
    void GWF1HYD1OT(Simulation& sim, float time) override;
    void UNZ1REF1AL(Simulation& sim) override;
    void UNZ1REF1RP(Simulation& sim) override;
    void UNZ1BCF6FM(Simulation& sim) override;
    void UNZ1REF1FM(Simulation& sim) override;
    void SUNZ1BCF6S(Simulation& sim) override;
    void SUNZ1BCF6F(Simulation& sim) override;
    void SUNZ1BCF6B(Simulation& sim, int IDIR) override;
    void UNZ1REF1BD(Simulation& sim) override;
    void UNZ1LPF1SP(Simulation& sim) override;
    void UNZ1LPF1FM(Simulation& sim) override;
    void SUNZ1LPF1S(Simulation& sim) override;
    void SUNZ1LPF1F(Simulation& sim) override;
    void SUNZ1LPF1B(Simulation& sim, int IDIR) override;
    void ATS1AL(Simulation& sim) override;
    void ATS1ADV(Simulation& sim) override;
    void ATS1RST(Simulation& sim) override;
    void ATS1ADJ(Simulation& sim) override;
    void UNZ1PND1AL(Simulation& sim) override;
    void UNZ1PND1RP(Simulation& sim) override;
    void UNZ1PND1FL(Simulation& sim) override;
    void UNZ1PND1RST(Simulation& sim) override;
    void UNZ1PND1BD(Simulation& sim) override;
    void UNZ1SPF1AL(Simulation& sim) override;
    void UNZ1SPF1RP(Simulation& sim) override;
    void UNZ1SPF1FL(Simulation& sim) override;
    void UNZ1SPF1FM(Simulation& sim) override;
    void UNZ1SPF1BD(Simulation& sim) override;
    void UNZ1SEV1AL(Simulation& sim) override;
    void UNZ1SEV1RPP(Simulation& sim) override;
    void UNZ1SEV1RP(Simulation& sim) override;
    void UNZ1SEV1FM(Simulation& sim) override;
    void UNZ1SEV1BD(Simulation& sim) override;
    void UNZ1RZE1AL(Simulation& sim) override;
    void UNZ1RZE1RPP(Simulation& sim) override;
    void UNZ1RZE1RP(Simulation& sim) override;
    void UNZ1RZE1FM(Simulation& sim) override;
    void UNZ1RZE1BD(Simulation& sim) override;
    void OBS1BAS6DF(Simulation& sim) override;
    void OBS1BAS6AL(Simulation& sim) override;
    void OBS1BAS6AC(Simulation& sim) override;
    void OBS1BAS6RP(Simulation& sim) override;
    void OBS1BAS6CK(Simulation& sim) override;
    void OBS1BAS6FM(Simulation& sim) override;
    void OBS1BAS6DR(Simulation& sim) override;
    void OBS1BAS6IQ(Simulation& sim) override;
    void OBS1BAS6SS(Simulation& sim) override;
    void OBS1BAS6RE(Simulation& sim) override;
    void observation_allocate(Simulation& sim, int slot) override;
    void observation_read(Simulation& sim, int slot) override;
    void observation_simulate(Simulation& sim, int slot) override;
    void observation_derivatives(Simulation& sim, int slot) override;
    void GWF1SFR1DF(Simulation& sim) override;
    void GWF1SFR1ALP(Simulation& sim) override;
    void GWF1SFR1RPP(Simulation& sim) override;
    void GWF1SFR1RPS(Simulation& sim) override;
    void GWF1SFR1SEN(Simulation& sim) override;
    void GWF1SFR1FM(Simulation& sim) override;
    void GWF1SFR1BD(Simulation& sim) override;
    void SEN1BAS6DF(Simulation& sim) override;
    void SEN1BAS6AL(Simulation& sim) override;
    void SEN1BAS6RP(Simulation& sim) override;
    void SEN1BAS6CM(Simulation& sim) override;
    void SEN1BAS6ZS(Simulation& sim) override;
    void SEN1BAS6PD(Simulation& sim) override;
    void SEN1BAS6CP(Simulation& sim) override;
    void SEN1BAS6CC(Simulation& sim) override;
    void SEN1BAS6FM(Simulation& sim) override;
    void SEN1GHB6FM(Simulation& sim) override;
    void SEN1DRN6FM(Simulation& sim) override;
    void SEN1RIV6FM(Simulation& sim) override;
    void SEN1WEL6FM(Simulation& sim) override;
    void SEN1LPF1UN(Simulation& sim) override;
    void SEN1RCH6FM(Simulation& sim) override;
    void SEN1CHD6FM(Simulation& sim) override;
    void SEN1BAS6CS(Simulation& sim) override;
    void SEN1BAS6OT(Simulation& sim) override;
    void SEN1BAS6TM(Simulation& sim) override;
    void bcf_sensitivity_terms(Simulation& sim) override;
    void SEN1DRT1FM(Simulation& sim) override;
    void SEN1EVT6FM(Simulation& sim) override;
    void SEN1ETS1FM(Simulation& sim) override;
    void drain_return_sensitivity_terms(Simulation& sim) override;
    void SEN1STR6FM(Simulation& sim) override;
    void SEN1LPF1SV(Simulation& sim) override;
    void SEN1LPF1FM(Simulation& sim) override;
    void SEN1HFB6FM(Simulation& sim) override;
    void SEN1HUF2FM(Simulation& sim) override;
    void SEN1HUF2UN(Simulation& sim) override;
    void SEN1HUF2VDFM(Simulation& sim) override;
    void GWF1LAK3SFR1RPS(Simulation& sim) override;
    void GWF1GAG5DF(Simulation& sim) override;
    void GWF1GAG5ALP(Simulation& sim) override;
    void GWF1GAG5RPP(Simulation& sim) override;
    void GWF1GAG5I(Simulation& sim) override;
    void GWF1HUF2ALG(Simulation& sim) override;
    void GWF1HUF2KDEP1ALG(Simulation& sim) override;
    void GWF1HUF2RPGD(Simulation& sim) override;
    void GWF1HUF2KDEP1RPGD(Simulation& sim) override;
    void GWF1HUF2SP(Simulation& sim) override;
    void GWF1HUF2AD(Simulation& sim) override;
    void GWF1HUF2FM(Simulation& sim) override;
    void SGWF1HUF2S(Simulation& sim) override;
    void SGWF1HUF2F(Simulation& sim) override;
    void SGWF1HUF2B(Simulation& sim, int IDIR) override;
    void GWF1HUF2OT(Simulation& sim) override;
    void GWF1LAK3HUF1RPS(Simulation& sim) override;
    void GWF1HUF2LVDA1ALG(Simulation& sim) override;
    void GWF1HUF2LVDA1RPGD(Simulation& sim) override;
    void LMT6BAS6(Simulation& sim, int IUNAMF) override;
    void LMT6BCF6(Simulation& sim) override;
    void LMT6LPF1(Simulation& sim) override;
    void LMT6HUF2(Simulation& sim) override;
    void LMT6WEL6(Simulation& sim) override;
    void LMT6DRN6(Simulation& sim) override;
    void LMT6RCH6(Simulation& sim) override;
    void LMT6EVT6(Simulation& sim) override;
    void LMT6ETS1(Simulation& sim) override;
    void LMT6RIV6(Simulation& sim) override;
    void LMT6STR6(Simulation& sim) override;
    void LMT6GHB6(Simulation& sim) override;
    void LMT6RES1(Simulation& sim) override;
    void LMT6FHB1(Simulation& sim) override;
    void LMT6MNW1(Simulation& sim) override;
    void LMT6DRT1(Simulation& sim) override;
    void OBS1BAS6QM(Simulation& sim) override;
    void GWF1MNW1DF(Simulation& sim) override;
    void GWF1MNW1AL(Simulation& sim) override;
    void allocate_MNWSITE(Simulation& sim) override;
    void GWF1MNW1RP(Simulation& sim) override;
    void GWF1MNW1AD(Simulation& sim) override;
    void GWF1MNW1FM(Simulation& sim) override;
    void GWF1MNW1BD(Simulation& sim) override;
    void GWF1MNW1OT(Simulation& sim) override;
    void GWF1RES1ALP(Simulation& sim) override;
    void GWF1RES1RPS(Simulation& sim) override;
    void GWF1RES1AD(Simulation& sim) override;
    void GWF1RES1FM(Simulation& sim) override;
    void GWF1RES1BD(Simulation& sim) override;
    void GWF1SUB1ALP(Simulation& sim) override;
    void GWF1SUB1RPP(Simulation& sim) override;
    void GWF1SUB1ST(Simulation& sim) override;
    void GWF1SUB1FM(Simulation& sim) override;
    void GWF1SUB1BD(Simulation& sim) override;
    void GWF1SUB1OT(Simulation& sim) override;
    void GWF1SUB1SV(Simulation& sim) override;
    void GWF1SUB1DA(Simulation& sim) override;
    void GWF1KAV1ALP(Simulation& sim) override;
    void GWF1KAV1AD(Simulation& sim) override;
    void GWF1KAV1FM(Simulation& sim) override;
    void GWF1KAV1BD(Simulation& sim) override;
    void OBS1ADV2P(Simulation& sim, int ISENPOS) override;
    void PES1BAS6DF(Simulation& sim) override;
    void PES1BAS6AL(Simulation& sim) override;
    void PES1BAS6RP(Simulation& sim) override;
    void PES1BAS6CK(Simulation& sim) override;
    void PES1BAS6RW(Simulation& sim) override;
    void PES1BAS6WB(Simulation& sim) override;
    void PES1BAS6NC(Simulation& sim) override;
    void PES1BAS6ER(Simulation& sim) override;
    void PES1GAU1AP(Simulation& sim) override;
    void PES1BAS6PR(Simulation& sim) override;
    void PES1BAS6FO(Simulation& sim) override;
    void PES1BAS6OT(Simulation& sim) override;
    void OBS1BAS6OT(Simulation& sim) override;
    void OBS1BAS6OH(Simulation& sim) override;
    void OBS1BAS6NC(Simulation& sim) override;
    void OBS1BAS6PR1(Simulation& sim) override;
    void OBS1BAS6PR2(Simulation& sim) override;
    void observation_residual_table(Simulation& sim, int slot) override;
    void PES1BAS6RS(Simulation& sim) override;
    void PES1BAS6BE(Simulation& sim) override;
    void PES1BAS6YC(Simulation& sim) override;
};

}  // namespace vld
