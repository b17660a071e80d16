// The fields of a list record have one name from the page to every reader.
// A package's header numbers the fields of its records in a namespace of
// constants (rivlist::STAGE = 4, rivlist::COND = 5, ...), which every reader
// of the records uses; the Records table of its page in docs/input names
// them in the Name cell of the record's item ("Layer Row Column Stage Cond
// Bottom [aux]"). The two lists agree in order, letter case and underscores
// aside, so that a field added, moved or renamed on one side fails here. The
// records of the list packages begin with their cell, the names of listcell
// (src/boundaries/list_package.hpp).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/docs_pages.hpp"

namespace {

namespace fs = std::filesystem;

struct RecordItem {
    const char* page;            // in docs/input
    const char* item;            // the item of its Records table that is one record
    const char* header;          // under src/
    const char* fields;          // the namespace of the fields' numbers in the header
    bool begins_with_cell;       // the record begins with the fields of listcell
    std::set<std::string> kept;  // fields the program keeps that no input line holds
};

const RecordItem RECORD_ITEMS[] = {
    {"wel.md", "5", "boundaries/gwf1wel6.hpp", "wellist", true, {}},
    {"riv.md", "5", "boundaries/gwf1riv6.hpp", "rivlist", true, {}},
    {"drn.md", "5", "boundaries/gwf1drn6.hpp", "drnlist", true, {}},
    {"ghb.md", "5", "boundaries/gwf1ghb6.hpp", "ghblist", true, {}},
    {"chd.md", "5", "boundaries/gwf1chd6.hpp", "chdlist", true, {}},
    {"drt.md", "4", "boundaries/gwf1drt1.hpp", "drtlist", true, {}},
    {"hfb6.md", "3", "boundaries/gwf1hfb6.hpp", "hfblist", false, {"FACE_COND"}},
};

std::string source_text(const std::string& file) {
    return dtest::read_text(fs::path(VELDRAN_SOURCE_DIR) / "src" / file);
}

// The fields of namespace NAME of a header, in the order of their numbers:
// the constants given a number (NAME = 4), not those given in terms of
// others; first is the lowest number, and problem says what is wrong with
// the numbering.
std::vector<std::string> header_fields(const std::string& text, const std::string& name, int& first,
                                       std::string& problem) {
    const std::string open = "namespace " + name + " {", close = "}  // namespace " + name;
    const std::size_t from = text.find(open), to = text.find(close);
    if (from == std::string::npos || to == std::string::npos || to < from) {
        problem = "no namespace " + name;
        return {};
    }
    std::string block;
    std::istringstream in(text.substr(from + open.size(), to - from - open.size()));
    for (std::string line; std::getline(in, line);) block += line.substr(0, line.find("//")) + "\n";
    std::map<int, std::string> by_number;
    // Each NAME = number followed by "," or ";", NAME a word of capitals,
    // digits and underscores that begins with a capital.
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    auto skip_blanks = [&](std::size_t k) {
        while (k < block.size() && std::isspace(static_cast<unsigned char>(block[k])) != 0) ++k;
        return k;
    };
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (!(block[i] >= 'A' && block[i] <= 'Z') || (i > 0 && word_char(block[i - 1]))) continue;
        std::size_t k = i;
        while (k < block.size() && (std::isupper(static_cast<unsigned char>(block[k])) != 0 ||
                                    std::isdigit(static_cast<unsigned char>(block[k])) != 0 || block[k] == '_'))
            ++k;
        if (k < block.size() && word_char(block[k])) continue;  // a word with small letters
        const std::string field = block.substr(i, k - i);
        std::size_t at = skip_blanks(k);
        if (at >= block.size() || block[at] != '=') continue;
        at = skip_blanks(at + 1);
        const std::size_t digits = at;
        while (at < block.size() && std::isdigit(static_cast<unsigned char>(block[at])) != 0) ++at;
        if (at == digits) continue;
        const int number = std::stoi(block.substr(digits, at - digits));
        at = skip_blanks(at);
        if (at >= block.size() || (block[at] != ',' && block[at] != ';')) continue;
        if (by_number.count(number) > 0)
            problem +=
                "fields " + by_number[number] + " and " + field + " share number " + std::to_string(number) + "; ";
        by_number[number] = field;
        i = k - 1;
    }
    std::vector<std::string> fields;
    first = by_number.empty() ? 0 : by_number.begin()->first;
    int expected = first;
    for (const auto& [number, field] : by_number) {
        if (number != expected++) problem += "no field numbered " + std::to_string(expected - 1) + "; ";
        fields.push_back(field);
    }
    return fields;
}

// The words of the Name cells of ITEM in the page's Records table, without
// the auxiliary values ("[aux]").
std::vector<std::string> page_fields(const std::string& text, const std::string& item) {
    std::vector<std::string> words;
    for (const std::vector<std::string>& cells : dtest::section_table_rows(text, "Records")) {
        if (cells.size() < 3 || dtest::trimmed(cells[1]) != item) continue;
        std::istringstream in(cells[2]);
        for (std::string w; in >> w;)
            if (w != "[aux]") words.push_back(w);
    }
    return words;
}

// A name as the comparison takes it: upper case, without underscores.
std::string compared(const std::string& name) {
    std::string s;
    for (char c : name)
        if (c != '_') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string listed(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

}  // namespace

TEST(DocsRecordFields, EveryPagesRecordItemNamesTheFieldsOfItsHeaderInOrder) {
    std::string problem;
    int first = 0;
    const std::vector<std::string> cell =
        header_fields(source_text("boundaries/list_package.hpp"), "listcell", first, problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(first, 1);
    ASSERT_EQ(cell.size(), 3u);
    for (const RecordItem& r : RECORD_ITEMS) {
        SCOPED_TRACE(std::string(r.page) + " item " + r.item + ", " + r.header + " " + r.fields);
        problem.clear();
        std::vector<std::string> expected = r.begins_with_cell ? cell : std::vector<std::string>{};
        for (const std::string& f : header_fields(source_text(r.header), r.fields, first, problem))
            if (r.kept.count(f) == 0) expected.push_back(f);
        EXPECT_EQ(problem, "");
        // The package's fields follow the cell, or number the record from 1.
        EXPECT_EQ(first, r.begins_with_cell ? static_cast<int>(cell.size()) + 1 : 1);
        const std::vector<std::string> documented = page_fields(dtest::input_page_text(r.page), r.item);
        bool same = documented.size() == expected.size();
        for (std::size_t k = 0; same && k < expected.size(); ++k)
            same = compared(documented[k]) == compared(expected[k]);
        EXPECT_TRUE(same) << "the page names \"" << listed(documented) << "\", the header \"" << listed(expected)
                          << "\"";
    }
}
