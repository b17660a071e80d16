// Small channel networks for the routing engine, built directly in a
// routing state (positions in feet, discharges in cubic feet per second),
// and the routing of one routing step without seepage.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "platform/units.hpp"
#include "routing/gwf1kav1.hpp"

namespace vtest {

struct Channel {
    float A1 = 10.0f, A2 = 0.6f, W1 = 20.0f, W2 = 0.3f, slope = 0.001f, AO = 0.0f;
    float area(float q) const { return q > 0.0f ? AO + A1 * std::pow(q, A2) : AO; }
    // Kinematic celerity dQ/dA.
    double celerity(double q) const { return std::pow(q, 1.0 - A2) / (A1 * A2); }
};

struct Network {
    std::unique_ptr<vld::KavArea> a = std::make_unique<vld::KavArea>();
    vld::KavState& st = a->st;

    explicit Network(float DT = 1.0f, float FLOWTOL = 0.01f) {
        st.DT = DT;
        st.FLOWTOL = FLOWTOL;
        st.VOLTOL = FLOWTOL * DT * 3600.0f;
        st.STARTSTEP = 1;
        st.RCLOCK = 0.5f * DT;
        st.OUTEVERY = 1;
    }
    // Branch b of nodes at the given positions, one parcel per subreach at
    // the initial discharge q of each, from junction up to junction dn.
    void branch(int b, const std::vector<float>& pos, const std::vector<float>& q, const Channel& ch, int up, int dn,
                float frac = 1.0f) {
        st.NUMBRANCH = std::max(st.NUMBRANCH, b);
        const int NN = static_cast<int>(pos.size());
        st.NODECOUNT[b] = NN;
        st.UPJUNC[b] = up;
        st.DNJUNC[b] = dn;
        st.JUNCFRAC[b] = frac;
        for (int i = 1; i <= NN; ++i) {
            st.NODEPOS[b][i] = pos[i - 1];
            st.AO[b][i] = ch.AO;
            st.A1[b][i] = ch.A1;
            st.A2[b][i] = ch.A2;
            st.W1[b][i] = ch.W1;
            st.W2[b][i] = ch.W2;
            st.BEDSLOPE[b][i] = ch.slope;
        }
        st.PARCOUNT[b] = NN - 1;
        for (int i = 1; i < NN; ++i) {
            st.PARFLOW[b][i] = q[i - 1];
            st.PARPOS[b][i] = pos[i - 1];
            st.REACHVOL[b][i] = ch.area(q[i - 1]) * (pos[i] - pos[i - 1]);
            st.REACHVOLEND[b][i] = st.REACHVOL[b][i];
            if (i > 1) st.LATQ[b][i] = q[i - 1] - q[i - 2];
        }
        st.NODEFLOW[b][1] = q[0];
    }

    // One routing step with the boundary inflows TRB[b][i] = inflow[b][i]
    // (the caller sets them); returns the order the branches were routed in.
    std::vector<int> step(vld::Units& io, int IULIST, const vld::KavNodes<float>& inflow, int& IFAIL) {
        std::vector<int> order;
        for (int b = 1; b <= st.NUMBRANCH; ++b) {
            st.PARCOUNTSV[b] = st.PARCOUNT[b];
            for (int i = 1; i <= st.NODECOUNT[b]; ++i) {
                st.LATQSV[b][i] = st.LATQ[b][i];
                st.REACHVOL[b][i] = st.REACHVOLEND[b][i];
            }
        }
        vld::KavBranches<int> open{}, pending{};
        vld::SETJNVL(st, open, pending);
        for (int b = 1; b <= st.NUMBRANCH; ++b)
            for (int i = 1; i <= st.NODECOUNT[b]; ++i)
                if (!(i == 1 && st.UPJUNC[b] <= st.NUMJUNC)) st.TRB[b][i] = inflow[b][i];
        int cur = 0, junc = 0;
        for (int n = 1; n <= st.NUMBRANCH; ++n) {
            vld::RTBR(io, *a, IFAIL, IULIST, open, junc, cur, pending);
            if (IFAIL > 20) return order;
            order.push_back(cur);
            for (int i = 1; i < st.NODECOUNT[cur]; ++i) vld::FGQ(io, st, i, 1, IULIST, cur, st.REACHVOL[cur][i]);
            vld::SETJV2(st, open, junc, pending);
        }
        st.RCLOCK += st.DT;
        return order;
    }
    double stored(int b) const {
        double v = 0.0;
        for (int i = 1; i < st.NODECOUNT[b]; ++i) v += st.REACHVOLEND[b][i];
        return v;
    }
};

}  // namespace vtest
