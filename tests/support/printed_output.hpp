// Reading the listing's volumetric budget tables and a binary head file
// back in end-to-end tests.
#pragma once

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace vtest {

// The rates of one printed volumetric budget, by term, and its discrepancy.
struct PrintedBudget {
    std::map<std::string, double> in, out;  // rates for the time step
    double discrepancy = 1e30;              // percent, of the rates
};

// Every volumetric budget table of a listing, in order.
inline std::vector<PrintedBudget> printed_budgets(const std::string& listing) {
    std::vector<PrintedBudget> tables;
    std::istringstream lines(listing);
    std::string l;
    std::map<std::string, double>* side = nullptr;
    while (std::getline(lines, l)) {
        if (l.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) {
            tables.emplace_back();
            side = nullptr;
            continue;
        }
        if (tables.empty()) continue;
        if (l.find(" IN:") != std::string::npos) side = &tables.back().in;
        if (l.find(" OUT:") != std::string::npos) side = &tables.back().out;
        if (l.find("PERCENT DISCREPANCY =") != std::string::npos) {
            tables.back().discrepancy = std::strtod(l.substr(l.rfind('=') + 1).c_str(), nullptr);
            side = nullptr;
            continue;
        }
        const std::size_t eq = l.rfind(" = ");
        if (side == nullptr || eq == std::string::npos || l.find("TOTAL") != std::string::npos ||
            l.find("IN - OUT") != std::string::npos)
            continue;
        // "<label> = <cumulative>  <label> = <rate>": the label of the rate,
        // the 16 columns before its " = " (a label may hold two blanks).
        const std::size_t start = eq >= 16 ? eq - 16 : 0;
        std::string label = l.substr(start, eq - start);
        while (!label.empty() && label.front() == ' ') label.erase(0, 1);
        (*side)[label] = std::strtod(l.c_str() + eq + 3, nullptr);
    }
    return tables;
}

// The layer records of a binary head file (NUMCOL x NUMROW values each).
inline std::vector<std::vector<float>> head_records(const std::string& path, int numcol, int numrow) {
    ByteReader b = ByteReader::from_file(path);
    std::vector<std::vector<float>> out;
    while (!b.at_end()) {
        b.text(44);
        std::vector<float> h;
        for (int n = 0; n < numcol * numrow; ++n) h.push_back(b.f32());
        out.push_back(h);
    }
    return out;
}

}  // namespace vtest
