// Readers of the tables that the surface-water packages print: the reach
// tables of streamflow routing (listing or streamflow-out file) and the
// time-step tables of the lake budget; and the stages of a lake from a head
// file.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/printed_output.hpp"

namespace stest {

// The notes the lake package prints under block-centred flow, after the
// lake-aquifer conductances, on interfaces in a confined layer and on
// vertical interfaces.
inline const std::string LAKE_CONFINED_NOTE =
    " NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:\n"
    " LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON LAKEBED SPECIFICATION\n\n";
inline const std::string LAKE_WETTING_NOTE =
    " IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:\n"
    " THEREFORE, LAKE/AQUIFER CONDUCTANCES ARE BASED SOLELY ON LAKEBED SPECIFICATION\n\n";

// One row of a printed reach table.
struct ReachRow {
    int layer, row, col, seg, reach;
    double inflow, leakage, outflow, runoff, rain, et, stage, depth, width, conductance, gradient;
};

// The reach tables of a text (listing or streamflow-out file), in order;
// each table the rows under one heading.
inline std::vector<std::vector<ReachRow>> reach_tables(const std::string& text, const std::string& label) {
    std::vector<std::vector<ReachRow>> tables;
    std::istringstream lines(text);
    std::string l;
    bool in_table = false;
    while (std::getline(lines, l)) {
        if (l.find(label + "   PERIOD ") == 1) {
            tables.emplace_back();
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        ReachRow r{};
        std::istringstream f(l);
        if (f >> r.layer >> r.row >> r.col >> r.seg >> r.reach >> r.inflow >> r.leakage >> r.outflow >> r.runoff >>
            r.rain >> r.et >> r.stage >> r.depth >> r.width >> r.conductance >> r.gradient)
            tables.back().push_back(r);
        else if (!tables.back().empty() && l.find_first_not_of(' ') == std::string::npos)
            in_table = false;
    }
    return tables;
}

// The rows of the lake's time-step tables, per step (one lake): volumes of
// the step, the updated volume, the wetted area and the stage changes.
struct LakeRow {
    double stage = 0, precip = 0, evap = 0, runoff = 0, gw_in = 0, gw_out = 0, sw_in = 0, sw_out = 0, use = 0,
           connected = 0, volume = 0, area = 0, step_change = 0, total_change = 0;
};
inline std::vector<LakeRow> lake_rows(const std::string& listing) {
    std::vector<LakeRow> rows;
    std::istringstream in(listing);
    std::string l;
    bool step_tables = false;  // within the tables of the time step (not the cumulative ones)
    int table = 0;             // 1, 2, 3: the next line is the row of that table
    while (std::getline(in, l)) {
        if (l.find("HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES") != std::string::npos) {
            step_tables = l.find("CUMULATIVE") == std::string::npos;
            if (step_tables) rows.emplace_back();
            continue;
        }
        if (!step_tables) continue;
        if (l.find(" LAKE   STAGE     PRECIP") == 0) table = 1;
        if (l.find(" LAKE    INFLOW     OUTFLOW") == 0) table = 2;
        if (l.find(" LAKE     USE         INFLUX        VOLUME") == 0) table = 3;
        if (l.find(" LAKE ") == 0 || table == 0) continue;
        std::istringstream v(l);
        int lake = 0;
        LakeRow& r = rows.back();
        v >> lake;
        if (table == 1) v >> r.stage >> r.precip >> r.evap >> r.runoff;
        if (table == 2) v >> r.gw_in >> r.gw_out >> r.sw_in >> r.sw_out;
        if (table == 3) v >> r.use >> r.connected >> r.volume >> r.area >> r.step_change >> r.total_change;
        table = 0;
    }
    return rows;
}

// The stage of a one-cell lake in layer 1 of a one-column model at the end
// of every step whose heads the binary head file holds (NUMLAY layer records a
// step): the lake package writes its stage into the head of the lake cell.
inline std::vector<double> lake_cell_stages(const std::string& head_file, std::size_t numlay) {
    std::vector<double> s;
    const auto h = vtest::head_records(head_file, 1, 1);
    for (std::size_t r = 0; r < h.size(); r += numlay) s.push_back(h[r][0]);
    return s;
}

}  // namespace stest
