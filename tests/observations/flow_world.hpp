// The observation world of the head-observation tests with flow-observation
// files: the type readers run in the driver's order, then the check and the
// weights; the test then fills package lists, heads and IBOUND and calls a
// type's routine of a time step.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "observations/obs1bas6_flow.hpp"
#include "observations/obs_world.hpp"

namespace otest {

struct FlowWorld : ObsWorld {
    using ObsWorld::ObsWorld;

    // Name-file slots of the observation types in the driver's order, with
    // the units the tests give them.
    struct Type {
        int obs_slot, unit;
        const char* file;
        void (*AL)(Simulation&);
        void (*RP)(Simulation&);
    };
    static const std::vector<Type>& types() {
        static const std::vector<Type> t = {{slot::DROB, 32, "run.drob", OBS1DRN6AL, OBS1DRN6RP},
                                            {slot::RVOB, 33, "run.rvob", OBS1RIV6AL, OBS1RIV6RP},
                                            {slot::GBOB, 34, "run.gbob", OBS1GHB6AL, OBS1GHB6RP},
                                            {slot::STOB, 35, "run.stob", OBS1STR6AL, OBS1STR6RP},
                                            {slot::CHOB, 36, "run.chob", OBS1BAS6FAL, OBS1BAS6FRP},
                                            {slot::DTOB, 37, "run.dtob", OBS1DRT1AL, OBS1DRT1RP}};
        return t;
    }

    // The observation phases of the define, allocate and global read phases
    // on the OBS file (none when OBS_TEXT is empty), the HOB file (none when
    // empty) and the flow files given by slot; the packages of PACKAGES are
    // taken as listed in the name file. With WEIGHTS, OBS1BAS6QM follows.
    void setup_flows(const std::string& obs_text, const std::string& hob_text,
                     const std::vector<std::pair<int, std::string>>& files, std::vector<int> packages = {},
                     bool weights = true) {
        if (!obs_text.empty()) input(slot::OBS, OBS, "run.obs", obs_text);
        if (!hob_text.empty()) input(slot::HOB, HOB, "run.hob", hob_text);
        for (const Type& t : types())
            for (const auto& [s, text] : files)
                if (s == t.obs_slot) input(s, t.unit, t.file, text);
        for (int p : packages) sim.TYPEUNIT[p] = 90 + p;
        OBS1BAS6DF(sim);
        if (sim.OBSFLG > 0) OBS1BAS6AL(sim);
        if (sim.TYPEUNIT[slot::HOB] > 0) OBS1BAS6HAL(sim);
        for (const Type& t : types())
            if (sim.TYPEUNIT[t.obs_slot] > 0) t.AL(sim);
        if (sim.OBSFLG < 1) return;
        reserve_and_preset();
        if (sim.TYPEUNIT[slot::HOB] > 0) OBS1BAS6HRP(sim);
        for (const Type& t : types())
            if (sim.TYPEUNIT[t.obs_slot] > 0) t.RP(sim);
        OBS1BAS6CK(sim);
        if (weights) OBS1BAS6QM(sim);
    }

    // Flow observation J (1-based over all types) and cell IC.
    float flowwt(int I, int J) { return sim.X.at(sim.obs.loc.FLOWWT + (J - 1) * sim.obs.NDMHDIM + (I - 1)); }
    float flowwtsq(int I, int J) { return sim.X.at(sim.obs.loc.FLOWWTSQ + (J - 1) * sim.obs.NDMHDIM + (I - 1)); }
    std::int32_t iqstep(int J) { return sim.IX.at(sim.obs.loc.IQSTEP + J - 1); }
    float qcell(int field, int IC) { return sim.X.at(sim.obs.loc.QCELL + 5 * (IC - 1) + field - 1); }
    std::int32_t iqgrp(int field, int IQ) { return sim.IX.at(sim.obs.loc.IQGRP + 2 * (IQ - 1) + field - 1); }
    std::int32_t ntgrp(int IQ) { return sim.IX.at(sim.obs.loc.NTGRP + IQ - 1); }
    std::int32_t ncgrp(int IQ) { return sim.IX.at(sim.obs.loc.NCGRP + IQ - 1); }
    std::string obsnam(int N) { return std::string(sim.drv.OBSNAM.at(N).view()); }

    // The equivalents' phase after time step s of the pass, through FM.
    template <class F>
    void flow_step(int s, F&& fm) {
        sim.bas.ISTEPALL = s;
        fm();
    }
};

// A package list in the layout the flow observations read: records of
// RECLEN reals, the first five (or six) given per entry.
struct TestList {
    explicit TestList(int record_length) : reclen(record_length) {}
    int reclen;
    std::vector<float> values;
    void add(std::vector<float> rec) {
        rec.resize(static_cast<std::size_t>(reclen), 0.0f);
        values.insert(values.end(), rec.begin(), rec.end());
    }
    BoundaryList view(int nact = -1) const {
        const int n = static_cast<int>(values.size()) / reclen;
        return {values.data(), nact < 0 ? n : nact, reclen, n};
    }
};

}  // namespace otest
