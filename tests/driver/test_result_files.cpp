// The binary head and cell-by-cell files of an example, read by a reader
// written from the description of the records in the README alone: every
// byte of each file belongs to a record, and the values are those the
// example's boundaries fix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/sandbox.hpp"

using vtest::Sandbox;

namespace {

class Bytes {
public:
    explicit Bytes(std::string data) : data_(std::move(data)) {}
    bool done() const { return at_ == data_.size(); }
    std::int32_t i32() { return take<std::int32_t>(); }
    float f32() { return take<float>(); }
    std::string text16() {
        if (at_ + 16 > data_.size()) throw std::runtime_error("file ends inside a text");
        std::string s = data_.substr(at_, 16);
        at_ += 16;
        return s;
    }

private:
    template <class T>
    T take() {
        if (at_ + sizeof(T) > data_.size()) throw std::runtime_error("file ends inside a value");
        T v;
        std::memcpy(&v, data_.data() + at_, sizeof(T));  // little-endian on this machine, as the files are
        at_ += sizeof(T);
        return v;
    }
    std::string data_;
    std::size_t at_ = 0;
};

struct LayerRecord {
    int stepnum, pernum, layer;
    std::string text;
    std::vector<float> values;
};

std::vector<LayerRecord> read_head_file(const std::string& data, int numcol, int numrow) {
    Bytes b(data);
    std::vector<LayerRecord> out;
    while (!b.done()) {
        LayerRecord r;
        r.stepnum = b.i32();
        r.pernum = b.i32();
        b.f32();
        b.f32();
        r.text = b.text16();
        EXPECT_EQ(b.i32(), numcol);
        EXPECT_EQ(b.i32(), numrow);
        r.layer = b.i32();
        for (int n = 0; n < numcol * numrow; ++n) r.values.push_back(b.f32());
        out.push_back(std::move(r));
    }
    return out;
}

struct Entry {
    int cell;
    float flow;
    std::vector<float> aux;
};
struct BudgetRecord {
    int stepnum, pernum, budget_method_code = -1;
    std::string text;
    std::vector<float> grid;     // full records and compact types 0, 1, 3, 4
    std::vector<Entry> entries;  // compact types 2 and 5
    std::vector<std::string> aux_names;
};

std::vector<BudgetRecord> read_budget_file(const std::string& data, int numcol, int numrow, int numlay) {
    Bytes b(data);
    std::vector<BudgetRecord> out;
    const int plane = numcol * numrow;
    while (!b.done()) {
        BudgetRecord r;
        r.stepnum = b.i32();
        r.pernum = b.i32();
        r.text = b.text16();
        EXPECT_EQ(b.i32(), numcol);
        EXPECT_EQ(b.i32(), numrow);
        const int layers = b.i32();
        if (layers > 0) {
            for (int n = 0; n < plane * layers; ++n) r.grid.push_back(b.f32());
        } else {
            EXPECT_EQ(-layers, numlay);
            r.budget_method_code = b.i32();
            b.f32();
            b.f32();
            b.f32();
            if (r.budget_method_code == 0 || r.budget_method_code == 1) {
                for (int n = 0; n < plane * numlay; ++n) r.grid.push_back(b.f32());
            } else if (r.budget_method_code == 2 || r.budget_method_code == 5) {
                int nval = 1;
                if (r.budget_method_code == 5) {
                    nval = b.i32();
                    for (int a = 1; a < nval; ++a) r.aux_names.push_back(b.text16());
                }
                const int nlist = b.i32();
                for (int e = 0; e < nlist; ++e) {
                    Entry en{b.i32(), b.f32(), {}};
                    for (int a = 1; a < nval; ++a) en.aux.push_back(b.f32());
                    r.entries.push_back(en);
                }
            } else if (r.budget_method_code == 3) {
                std::vector<int> layer(plane);
                for (int& l : layer) l = b.i32();
                for (int n = 0; n < plane; ++n) r.grid.push_back(b.f32());
                for (int l : layer) EXPECT_TRUE(l >= 1 && l <= numlay);
            } else if (r.budget_method_code == 4) {
                for (int n = 0; n < plane; ++n) r.grid.push_back(b.f32());
            } else {
                ADD_FAILURE() << "unknown compact type " << r.budget_method_code;
                break;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

TEST(ResultFiles, HeadAndBudgetFilesOfAnExampleReadAsTheReadmeDescribesThem) {
    Sandbox s;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/wells_and_river", s.dir(),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(s.run({"wells.nam"}).status, 0);
    const int numcol = 15, numrow = 10, numlay = 2;

    // Heads: both layers after each of the two periods; the lake cells of
    // the upper layer (rows 9 and 10, columns 3 and 4) are held at 36 m.
    const auto heads = read_head_file(s.read("wells.hds"), numcol, numrow);
    ASSERT_EQ(heads.size(), 4u);
    for (std::size_t n = 0; n < heads.size(); ++n) {
        EXPECT_EQ(heads[n].text, "            HEAD");
        EXPECT_EQ(heads[n].stepnum, 1);
        EXPECT_EQ(heads[n].pernum, static_cast<int>(n / 2) + 1);
        EXPECT_EQ(heads[n].layer, static_cast<int>(n % 2) + 1);
    }
    for (int row : {9, 10})
        for (int col : {3, 4}) EXPECT_EQ(heads[0].values[(row - 1) * numcol + col - 1], 36.0f);

    // Budget terms: in the second period the two wells of the lower layer
    // pump 1500 m3/d each, with their auxiliary WELLID; the terms sum to the
    // budget table of the listing.
    const auto terms = read_budget_file(s.read("wells.cbc"), numcol, numrow, numlay);
    std::map<std::string, double> net2;  // net rate of each term in period 2
    const BudgetRecord* wells = nullptr;
    for (const BudgetRecord& r : terms) {
        if (r.pernum != 2) continue;
        double sum = 0.0;
        for (float v : r.grid) sum += v;
        for (const Entry& e : r.entries) sum += e.flow;
        net2[r.text] = sum;
        if (r.text == "           WELLS") wells = &r;
    }
    ASSERT_NE(wells, nullptr);
    ASSERT_EQ(wells->budget_method_code, 5);
    ASSERT_EQ(wells->aux_names.size(), 1u);
    EXPECT_EQ(wells->aux_names[0], "WELLID          ");
    ASSERT_EQ(wells->entries.size(), 2u);
    const int plane = numcol * numrow;
    EXPECT_EQ(wells->entries[0].cell, plane + 3 * numcol + 8);  // layer 2, row 4, column 8
    EXPECT_EQ(wells->entries[1].cell, plane + 6 * numcol + 8);  // layer 2, row 7, column 8
    for (int e = 0; e < 2; ++e) {
        EXPECT_FLOAT_EQ(wells->entries[e].flow, -1500.0f);
        EXPECT_FLOAT_EQ(wells->entries[e].aux[0], static_cast<float>(e + 1));
    }
    // Rates of the listing's budget table of period 2 (in minus out).
    EXPECT_NEAR(net2["   CONSTANT HEAD"], 8.3412 - 2434.6011, 0.05);
    EXPECT_NEAR(net2["   RIVER LEAKAGE"], -6184.8247, 0.05);
    EXPECT_NEAR(net2["          DRAINS"], -849.8752, 0.05);
    EXPECT_NEAR(net2[" HEAD DEP BOUNDS"], 10124.9600, 0.05);
    EXPECT_NEAR(net2["        RECHARGE"], 2336.0, 0.05);
}
