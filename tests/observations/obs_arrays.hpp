// Observation arrays that a test fills, with the view the residual output
// and the residual analysis read.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "observations/obs1bas6_output.hpp"
#include "support/text_unit.hpp"

namespace otest {

using namespace vld;

// Observations are added in order of their numbers; names serve as OBSNAM
// and NAMES alike.
struct Arrays {
    std::vector<FixedStr<12>> names;
    std::vector<float> val, sim, wt, time, flowwt, flowwtsq, wtres, nos;
    std::vector<std::int32_t> plot, used;
    std::vector<std::vector<float>> history = std::vector<std::vector<float>>(10, std::vector<float>(3, -1.0f));
    int ndmh = 0;

    // Observation n (1-based).
    void add(const std::string& name, float observed, float simulated, float weight, int symbol = 1) {
        names.emplace_back(name);
        val.push_back(observed);
        sim.push_back(simulated);
        wt.push_back(weight);
        time.push_back(static_cast<float>(val.size()));
        plot.push_back(symbol);
    }
    // The weight matrix of the non-head observations.
    void weights(int n, const std::vector<float>& wsq, const std::vector<float>& w) {
        ndmh = n;
        flowwtsq = wsq;
        flowwt = w;
    }
    ObservationArrays view() {
        const std::size_t n = val.size();
        used.assign(n, -7);
        wtres.assign(n, 0.0f);
        nos.assign(n, 0.0f);
        if (flowwt.empty()) flowwt = flowwtsq = {1.0f};
        ObservationArrays a;
        a.OBSNAM = a.NAMES = names;
        a.OBSVAL = val;
        a.OBSSIM = sim;
        a.OBSWT = wt;
        a.OBSTIME = time;
        a.FLOWWT = flowwt;
        a.FLOWWTSQ = flowwtsq;
        a.PLOTSYM = plot;
        a.IOBSUSED = used;
        a.WTRESV = wtres;
        a.NOSVEC = nos;
        std::span<float>* h[] = {&a.SSWRHD, &a.SSWRDR, &a.SSWRRV, &a.SSWRGB, &a.SSWRST,
                                 &a.SSWRCH, &a.SSWRDT, &a.SSWRAD, &a.SSWRPI, &a.SSWRIT};
        for (int k = 0; k < 10; ++k) *h[k] = history[static_cast<std::size_t>(k)];
        return a;
    }
};

// How often WHAT stands in TEXT.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The numbers of a text, in order.
inline std::vector<double> numbers(const std::string& s) {
    std::istringstream in(s);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

// A formatted unit whose whole text a test reads back.
struct Output : vtest::TextUnit {
    static constexpr int UNIT = 6;
    Output() : TextUnit(UNIT) {}
    std::string text() {
        std::string s;
        for (const auto& l : lines()) s += l + "\n";
        return s;
    }
};

}  // namespace otest
