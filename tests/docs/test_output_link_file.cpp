// The flow-transport link file read as docs/output/link-file.md lays it out,
// in both forms: the header with its identification and package units, then
// for every time step the array, list and areal records in their order. The
// values are checked against what the model fixes: the saturated thickness
// of a cell held at 15 m, the well's rate, and a steady flow field whose
// specified-head cells supply exactly what the well and the recharge take
// and give.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "docs/output_model.hpp"
#include "support/byte_reader.hpp"

namespace {

constexpr int NUMCOL = dtest::MODEL_NUMCOL, NUMROW = dtest::MODEL_NUMROW, NUMLAY = dtest::MODEL_NUMLAY;
constexpr int NCELL = NUMCOL * NUMROW * NUMLAY, NPLANE = NUMCOL * NUMROW;

struct ListEntry {
    int layer, row, column;
    float flow;
};

struct LinkRecord {
    int period = 0, step = 0;
    std::string label;            // without its padding
    std::vector<float> values;    // array records: one per cell; areal records: one per column
    std::vector<int> layers;      // areal records: the layer of each column
    std::vector<ListEntry> list;  // list records
};

struct LinkFile {
    std::string id;
    std::vector<int> header;
    std::vector<LinkRecord> records;
};

std::string unpadded(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

enum class Kind { array, list, areal };
Kind kind_of(const std::string& label) {
    if (label == "THKSAT" || label == "QXX" || label == "QYY" || label == "QZZ" || label == "STO") return Kind::array;
    if (label == "RCH" || label == "EVT" || label == "ETS") return Kind::areal;
    return Kind::list;
}

// The binary form: a byte stream of 4-byte little-endian values, an
// 11-byte identification and 16-byte labels.
struct BinaryForm {
    vtest::ByteReader b;
    bool done() const { return b.at_end(); }
    int i32() { return b.i32(); }
    float f32() { return b.f32(); }
    std::string identification() { return b.text(11); }
    std::string label() { return b.text(16); }
};

// The formatted form: list-directed values separated by blanks, texts in
// apostrophes at their full length; the values follow one another in the
// order of the binary form.
class FormattedForm {
public:
    explicit FormattedForm(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',') {
                ++i;
            } else if (text[i] == '\'') {
                const std::size_t end = text.find('\'', i + 1);
                words_.push_back(text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                std::size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ',')
                    ++end;
                words_.push_back(text.substr(i, end - i));
                i = end;
            }
        }
    }
    bool done() const { return at_ == words_.size(); }
    int i32() { return std::stoi(word()); }
    float f32() { return std::stof(word()); }
    std::string identification() { return word(); }
    std::string label() {
        std::string l = word();
        EXPECT_EQ(l.size(), 16u) << "a label keeps its 16 characters inside the apostrophes";
        return l;
    }

private:
    std::string word() { return words_.at(at_++); }
    std::vector<std::string> words_;
    std::size_t at_ = 0;
};

// The header and every record, in either form.
template <class Form>
LinkFile read_link_file(Form in, int header_fields) {
    LinkFile f;
    f.id = in.identification();
    for (int i = 0; i < header_fields; ++i) f.header.push_back(in.i32());
    while (!in.done()) {
        LinkRecord r;
        r.period = in.i32();
        r.step = in.i32();
        EXPECT_EQ(in.i32(), NUMCOL);
        EXPECT_EQ(in.i32(), NUMROW);
        EXPECT_EQ(in.i32(), NUMLAY);
        r.label = unpadded(in.label());
        switch (kind_of(r.label)) {
            case Kind::array:
                for (int n = 0; n < NCELL; ++n) r.values.push_back(in.f32());
                break;
            case Kind::areal:
                for (int n = 0; n < NPLANE; ++n) r.layers.push_back(in.i32());
                for (int n = 0; n < NPLANE; ++n) r.values.push_back(in.f32());
                break;
            case Kind::list: {
                const int count = in.i32();
                for (int e = 0; e < count; ++e) {
                    ListEntry en{in.i32(), in.i32(), in.i32(), in.f32()};
                    if (r.label == "MNW" || r.label == "DRT") {
                        in.i32();
                        in.f32();
                    }
                    r.list.push_back(en);
                }
                break;
            }
        }
        f.records.push_back(std::move(r));
    }
    return f;
}

int cell(int layer, int row, int column) { return (layer - 1) * NPLANE + (row - 1) * NUMCOL + column - 1; }

const char* const WELL = "1 0\n1\n2 3 3 -200.0\n-1\n";
// 1 mm/d on the top layer: 10 m3/d per cell of 100 m x 100 m.
const char* const RECHARGE = "1 0\n1 0\nCONSTANT 0.001\n-1 0\n";

LinkFile run_and_read(const std::string& lmt6, const std::string& file, bool binary, int header_fields) {
    vtest::Sandbox s;
    dtest::write_model(s, dtest::ModelFiles{},
                       {{"WEL 20 model.wel", WELL}, {"RCH 21 model.rch", RECHARGE}, {"LMT6 22 model.lmt6", lmt6}});
    EXPECT_EQ(s.run({"model.nam"}).status, 0) << s.read("model.lst");
    if (binary) return read_link_file(BinaryForm{vtest::ByteReader::from_file(s.path(file))}, header_fields);
    return read_link_file(FormattedForm(s.read(file)), header_fields);
}

// What both forms must hold for the model: six steps of the records in the
// order of the page, with the values the model fixes.
void check_records(const LinkFile& f) {
    const std::vector<std::string> order{"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "RCH"};
    ASSERT_EQ(f.records.size(), 6 * order.size());
    const std::vector<std::pair<int, int>> steps{{1, 1}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}};
    for (std::size_t n = 0; n < f.records.size(); ++n) {
        const LinkRecord& r = f.records[n];
        EXPECT_EQ(r.label, order[n % order.size()]) << n;
        EXPECT_EQ(r.period, steps[n / order.size()].first) << n;
        EXPECT_EQ(r.step, steps[n / order.size()].second) << n;
    }
    for (std::size_t k = 0; k < 6; ++k) {
        const auto rec = [&](const std::string& label) -> const LinkRecord& {
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i] == label) return f.records[k * order.size() + i];
            throw std::runtime_error(label);
        };
        // The convertible upper layer: a cell held at 15 m over a bottom of
        // 10 m is 5 m thick; the confined lower layer shows -111.
        EXPECT_FLOAT_EQ(rec("THKSAT").values[cell(1, 3, 1)], 5.0f);
        EXPECT_EQ(rec("THKSAT").values[cell(2, 3, 3)], -111.0f);
        // The last column has no right face, the last row no front face.
        EXPECT_EQ(rec("QXX").values[cell(1, 2, 5)], 0.0f);
        EXPECT_EQ(rec("QYY").values[cell(2, 5, 3)], 0.0f);
        // The ten specified-head cells, and the well.
        const LinkRecord& cnh = rec("CNH");
        ASSERT_EQ(cnh.list.size(), 10u);
        for (const ListEntry& e : cnh.list) {
            EXPECT_EQ(e.layer, 1);
            EXPECT_TRUE(e.column == 1 || e.column == 5);
        }
        const LinkRecord& wel = rec("WEL");
        ASSERT_EQ(wel.list.size(), 1u);
        EXPECT_EQ(wel.list[0].layer, 2);
        EXPECT_EQ(wel.list[0].row, 3);
        EXPECT_EQ(wel.list[0].column, 3);
        EXPECT_EQ(wel.list[0].flow, -200.0f);
        // Recharge on the top layer: layer 1 in every column, 10 m3/d in the
        // active columns, 0 in the specified-head ones.
        const LinkRecord& rch = rec("RCH");
        ASSERT_EQ(rch.layers.size(), static_cast<std::size_t>(NPLANE));
        for (int n = 0; n < NPLANE; ++n) {
            EXPECT_EQ(rch.layers[n], 1);
            const int column = n % NUMCOL + 1;
            EXPECT_FLOAT_EQ(rch.values[n], column == 1 || column == 5 ? 0.0f : 10.0f) << n;
        }
        // Steady first period: no storage, and the specified-head cells
        // supply what the well takes less the recharge of the 15 active
        // columns (150 m3/d), within the closure of the flow solution.
        if (k == 0) {
            for (float v : rec("STO").values) EXPECT_EQ(v, 0.0f);
            double supplied = 0.0;
            for (const ListEntry& e : cnh.list) supplied += e.flow;
            EXPECT_NEAR(supplied, 200.0 - 150.0, 0.05);
        }
    }
}

}  // namespace

TEST(OutputLinkFile, BinaryStandardHeaderAndRecordsReadAsThePageLaysThemOut) {
    const LinkFile f = run_and_read("OUTPUT_FILE_NAME model.ftl\nOUTPUT_FILE_UNIT 60\n", "model.ftl", true, 9);
    EXPECT_EQ(f.id, "MT3D3.00.99");
    // Units of WEL, DRN, RCH, EVT, RIV, GHB; the specified-head cells, the
    // all-steady flag and the period count.
    EXPECT_EQ(f.header, (std::vector<int>{20, 0, 21, 0, 0, 0, 10, 0, 2}));
    check_records(f);
}

TEST(OutputLinkFile, FormattedExtendedHeaderAndTheDefaultNameReadAsThePageLaysThemOut) {
    // No name given: the input's name up to its first period, then ".FTL".
    const LinkFile f = run_and_read(
        "# formatted, extended\noutput_file_format formatted\nOUTPUT_FILE_HEADER EXTENDED\n", "model.FTL", false, 21);
    EXPECT_EQ(f.id, "MT3D4.00.00");
    std::vector<int> expected(21, 0);
    expected[0] = 20;  // WEL
    expected[2] = 21;  // RCH
    expected[6] = 10;  // specified-head cells
    expected[8] = 2;   // periods
    EXPECT_EQ(f.header, expected);
    check_records(f);
}
