// A small in-process simulation for the tests of the lake package: the
// stress packages' test world with the elevations of its layers (and
// confining beds) and the lake file on its name-file slot. The test calls
// the lake phases itself; the internal-flow arrays that the conductance
// routines read are reserved and filled here directly.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "surfacewater/gwf1lak3.hpp"

namespace ltest {

using namespace vld;

// The layers of NUMLAY whose confining bed BEDS flags with 1.
inline std::vector<int> bed_layers(int numlay, const std::vector<int>& beds) {
    std::vector<int> layers;
    for (int k = 1; k <= numlay; ++k)
        if (static_cast<std::size_t>(k) <= beds.size() && beds[static_cast<std::size_t>(k - 1)]) layers.push_back(k);
    return layers;
}

struct LakeWorld : btest::BoundaryWorld {
    static constexpr int LAK = 20;  // lake file

    // A grid of NUMLAY layers; SLICES are the top of layer 1 and the bottom of
    // every layer (and of each confining bed, whose layer BEDS flags with 1).
    LakeWorld(int numcol, int numrow, int numlay, std::vector<float> slices, float delr = 10.0f, float delc = 10.0f,
              std::vector<int> beds = {})
        : BoundaryWorld(numcol, numrow, numlay, delr, delc, numlay + static_cast<int>(bed_layers(numlay, beds).size()),
                        bed_layers(numlay, beds)) {
        sim.NTSTEP[1] = 1;
        sim.ITERNUM = 1;
        sim.SIMCLASS = 1;
        sim.SSFLAG[1] = 0;
        for (int k = 1; k <= numlay; ++k) sim.LAYHDEP[k] = 0;
        EXPECT_EQ(slices.size(), static_cast<std::size_t>(sim.NBOTELEV + 1));
        const std::int64_t plane = static_cast<std::int64_t>(numcol) * numrow;
        for (int s = 0; s <= sim.NBOTELEV; ++s)
            for (std::int64_t c = 0; c < plane; ++c) sim.BOTELEV()[s * plane + c] = slices[static_cast<std::size_t>(s)];
        sim.TYPEUNIT[slot::BCF6] = 1;
        GWF1LAK3DF(sim);
    }

    // The lake file; its allocate phase runs at once.
    void lake_file(const std::string& text) {
        input(slot::LAK, LAK, text);
        GWF1LAK3ALP(sim);
    }
    // RX, IR and X at the lengths reserved so far.
    void allocate() {
        sim.RX.allocate(sim.RX.used() > 0 ? sim.RX.used() : 1);
        sim.IR.allocate(sim.IR.used() > 0 ? sim.IR.used() : 1);
        sim.X.allocate(sim.X.used() > 0 ? sim.X.used() : 1);
    }

    // Block-centred flow of the given layer types without wetting (BCFHY
    // and the anisotropy reserved, to be filled by the test).
    void block_centred(const std::vector<int>& types) {
        Gwf1Bcf6& b = sim.bcf;
        b.KB = 0;
        for (int k = 1; k <= sim.NUMLAY; ++k) {
            b.BCFTYP[k] = types[static_cast<std::size_t>(k - 1)];
            sim.LAYHDEP[k] = bcf_head_dependent(b.BCFTYP[k]) ? 1 : 0;
            if (bcf_head_dependent(b.BCFTYP[k])) ++b.KB;
        }
        const std::int64_t plane = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
        b.loc.BCFTRPY = sim.RX.reserve(sim.NUMLAY);
        b.loc.BCFHY = sim.RX.reserve(plane * (b.KB > 0 ? b.KB : 1));
        b.loc.BCFCVWD = sim.RX.reserve(plane * (sim.NUMLAY > 1 ? sim.NUMLAY - 1 : 1));
    }
    float* bcf_hy(int plane_number) {
        return sim.RX.ptr(sim.bcf.loc.BCFHY) + static_cast<std::int64_t>(plane_number - 1) * sim.NUMCOL * sim.NUMROW;
    }
    float* bcftrpy() { return sim.RX.ptr(sim.bcf.loc.BCFTRPY); }
    float* bcf_cvwd(int layer) {
        return sim.RX.ptr(sim.bcf.loc.BCFCVWD) + static_cast<std::int64_t>(layer - 1) * sim.NUMCOL * sim.NUMROW;
    }

    // Layer-property flow: HK, VKA, one plane of VKCB per bed and the
    // given number of HANI planes, in X.
    void layer_property(int hani_planes) {
        Gwf1Lpf1& l = sim.lpf;
        const std::int64_t plane = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
        l.HK = sim.X.reserve(sim.NUMCELL);
        l.VKA = sim.X.reserve(sim.NUMCELL);
        l.VKCB = sim.X.reserve(plane * (sim.NCBED > 0 ? sim.NCBED : 1));
        l.HANI = sim.X.reserve(plane * (hani_planes > 0 ? hani_planes : 1));
        for (int k = 1; k <= sim.NUMLAY; ++k) {
            l.CHANI[k] = 1.0f;
            l.LAYVKA[k] = 0;
        }
        sim.TYPEUNIT[slot::BCF6] = 0;
        sim.TYPEUNIT[slot::LPF] = 2;
    }

    void set_heads(double h) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HNEW()[c] = h;
    }

    // Lake tables by lake number and interface records by number.
    float lake_value(std::int32_t loc, int L) { return sim.RX.ptr(loc)[L - 1]; }
    float stage(int L) { return lake_value(sim.lak.loc.LKSTAGE, L); }
    std::vector<int> record(int n) {
        const std::int32_t* p = sim.IR.ptr(sim.lak.loc.LKIFLIST) + 5 * (n - 1);
        return {p[0], p[1], p[2], p[3], p[4]};
    }
    float conductance(int n) { return sim.RX.ptr(sim.lak.loc.LKIFCOND)[n - 1]; }
    float leakance(int n) { return sim.RX.ptr(sim.lak.loc.LKIFLEAK)[n - 1]; }

    std::vector<std::string> listing_lines() {
        std::vector<std::string> out;
        std::istringstream in(listing());
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
};

// A lake-ID or leakance array of one layer as an internal array record in
// free format: the control record, then the rows.
inline std::string int_layer(const std::vector<std::vector<int>>& rows) {
    std::string s = "INTERNAL 1 (FREE) 0\n";
    for (const auto& r : rows) {
        for (int v : r) s += std::to_string(v) + " ";
        s += "\n";
    }
    return s;
}

}  // namespace ltest
