// Reading the transport link file back in tests, from its layout alone: the
// binary form byte by byte (little-endian integers and reals, 16-byte labels,
// no record markers), the formatted form as list-directed text (values
// separated by blanks, texts in apostrophes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/byte_reader.hpp"

namespace ltest {

// In the binary form the field at byte b is fields[(b - 11) / 4], since the 11-character
// identification comes first: byte 55 is fields[11].
struct LinkHeader {
    std::string id;
    std::vector<std::int32_t> fields;  // 9 (STANDARD) or 21 (EXTENDED)
};

struct LinkEntry {
    int K, I, J;
    float Q;
    std::int32_t extra_int = 0;
    float extra_real = 0.0f;
};

// Which vectors are filled depends on the label; the others stay empty, so a non-empty layers
// marks an areal record.
struct LinkRecord {
    int PERNUM, STEPNUM, NUMCOL, NUMROW, NUMLAY;
    std::string label;                 // without its padding
    std::vector<float> values;         // array records; the fluxes of areal records
    std::vector<std::int32_t> layers;  // areal records
    std::vector<LinkEntry> entries;    // list records
};

struct LinkFile {
    LinkHeader header;
    std::vector<LinkRecord> records;
    // Stays 0 for the formatted form, which has no byte positions to report.
    std::size_t header_bytes = 0;
};

// The items of either form, in order.
class LinkSource {
public:
    virtual ~LinkSource() = default;
    virtual std::int32_t i32() = 0;
    virtual float f32() = 0;
    virtual std::string text(std::size_t n) = 0;
    virtual bool at_end() = 0;
};

class BinarySource : public LinkSource {
public:
    explicit BinarySource(const std::string& path) : r_(vtest::ByteReader::from_file(path)) {}
    // Every number of the file starts 3 bytes past a multiple of four.
    std::int32_t i32() override {
        // The identification takes 11 bytes, and 11 % 4 = 3; numbers take 4 bytes and labels 16,
        // so the remainder holds to the end of the file. A mismatch is recorded as a test failure
        // but does not stop the read.
        EXPECT_EQ(r_.pos() % 4, 3u) << "integer at byte " << r_.pos();
        return r_.i32();
    }
    float f32() override {
        EXPECT_EQ(r_.pos() % 4, 3u) << "real at byte " << r_.pos();
        return r_.f32();
    }
    std::string text(std::size_t n) override { return r_.text(n); }
    bool at_end() override { return r_.at_end(); }
    std::size_t pos() const { return r_.pos(); }

private:
    vtest::ByteReader r_;
};

class TextSource : public LinkSource {
public:
    // Splits the whole text into tokens up front, so that reading is a walk along the list and
    // line breaks carry no meaning.
    explicit TextSource(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == ',') {
                ++i;
            } else if (c == '\'') {
                const std::size_t end = text.find('\'', i + 1);
                // The blanks between the apostrophes are kept: a padded label has to reach text()
                // at its full length.
                tokens_.push_back(text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                std::size_t end = i;
                while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != ',') ++end;
                tokens_.push_back(text.substr(i, end - i));
                i = end;
            }
        }
    }
    std::int32_t i32() override { return static_cast<std::int32_t>(std::stol(next())); }
    // Converts straight to single precision, so the values can be compared exactly with those of
    // the binary form.
    float f32() override { return std::strtof(next().c_str(), nullptr); }
    std::string text(std::size_t n) override {
        std::string t = next();
        EXPECT_EQ(t.size(), n) << "text '" << t << "' keeps its full length";
        return t;
    }
    bool at_end() override { return k_ == tokens_.size(); }

private:
    std::string next() {
        // Throwing ends the read of a file cut short inside a record, because read_link asks
        // at_end only between records.
        if (k_ >= tokens_.size()) throw std::runtime_error("read past the end of the link file");
        return tokens_[k_++];
    }
    std::vector<std::string> tokens_;
    std::size_t k_ = 0;
};

// Strips trailing blanks only; a label of nothing but blanks becomes empty.
inline std::string unpadded(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Reads the header (its size from the identification) and every record.
inline LinkFile read_link(LinkSource& src, BinarySource* binary = nullptr) {
    // No item says how long a record is: the label alone decides its layout, so a label handled in
    // the wrong branch would shift every later read. When given, binary must be the same object as
    // src; it serves only to note the position after the header.
    LinkFile f;
    f.header.id = src.text(11);
    const int n = f.header.id == "MT3D4.00.00" ? 21 : 9;
    for (int i = 0; i < n; ++i) f.header.fields.push_back(src.i32());
    if (binary != nullptr) f.header_bytes = binary->pos();
    while (!src.at_end()) {
        LinkRecord r;
        r.PERNUM = src.i32();
        r.STEPNUM = src.i32();
        r.NUMCOL = src.i32();
        r.NUMROW = src.i32();
        r.NUMLAY = src.i32();
        r.label = unpadded(src.text(16));
        // Widened before multiplying, so the cell count is not limited to the range of int.
        const std::int64_t ncell = std::int64_t{r.NUMCOL} * r.NUMROW * r.NUMLAY,
                           n2d = std::int64_t{r.NUMCOL} * r.NUMROW;
        const std::string& L = r.label;
        if (L == "THKSAT" || L == "QXX" || L == "QYY" || L == "QZZ" || L == "STO") {
            for (std::int64_t i = 0; i < ncell; ++i) r.values.push_back(src.f32());
        } else if (L == "RCH" || L == "EVT" || L == "ETS") {
            // All the layer numbers of the grid's columns come first, then all the fluxes; both
            // run along a row before moving to the next.
            for (std::int64_t i = 0; i < n2d; ++i) r.layers.push_back(src.i32());
            for (std::int64_t i = 0; i < n2d; ++i) r.values.push_back(src.f32());
        } else {
            // Any other label is a list preceded by its length; a length of 0 is valid and leaves
            // entries empty, as for a reservoir with no flooded column.
            const int count = src.i32();
            // In these two records each entry has six items instead of four.
            const bool six = L == "MNW" || L == "DRT";
            for (int e = 0; e < count; ++e) {
                // The braces guarantee left-to-right evaluation, which the reads rely on;
                // arguments in parentheses of a function call would have no such order.
                LinkEntry x{src.i32(), src.i32(), src.i32(), src.f32()};
                if (six) {
                    x.extra_int = src.i32();
                    x.extra_real = src.f32();
                }
                r.entries.push_back(x);
            }
        }
        f.records.push_back(std::move(r));
    }
    return f;
}

inline LinkFile read_binary_link(const std::string& path) {
    BinarySource src(path);
    return read_link(src, &src);
}
inline LinkFile read_text_link(const std::string& text) {
    TextSource src(text);
    return read_link(src);
}

}  // namespace ltest
