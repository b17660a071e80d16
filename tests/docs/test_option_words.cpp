// The option words a package reads are the words of the Options table of
// its page in docs/input: every word a reader accepts (with its alias) is in
// the first column of the table, and no other word is. The words come from
// the tables the readers match through: the option list of each list
// package's traits, the basic file's options line (BASIC_OPTION_WORDS) and
// the barrier package's NOPRINT. A package that reads option words joins the
// list below. The row "options" of a page's Records table names the same
// words as its Options table, or points to that table and names none.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boundaries/gwf1chd6.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "docs/docs_pages.hpp"
#include "global/glo1bas6.hpp"

namespace {

std::set<std::string> words_of(const vld::ListPackageTraits& t) {
    std::set<std::string> words;
    for (const vld::ListOption& o : t.options) {
        words.insert(std::string(o.word));
        if (!o.alias.empty()) words.insert(std::string(o.alias));
    }
    return words;
}

// Name-file type -> the option words its reader accepts.
std::map<std::string, std::set<std::string>> option_words_the_program_reads() {
    std::map<std::string, std::set<std::string>> words = {
        {"WEL", words_of(vld::wel_traits())},      {"DRN", words_of(vld::drn_traits())},
        {"RIV", words_of(vld::riv_traits())},      {"GHB", words_of(vld::ghb_traits())},
        {"CHD", words_of(vld::chd_traits())},      {"DRT", words_of(vld::drt_traits())},
        {"HFB6", {std::string(vld::HFB_NOPRINT)}},
    };
    for (const vld::BasicOptionWord& w : vld::BASIC_OPTION_WORDS) words["BAS6"].insert(std::string(w.word));
    return words;
}

// The words in backquotes in the first column of the table under the
// page's "## Options" heading; absent when the page has no such heading.
std::optional<std::set<std::string>> options_table_words(const std::string& text) {
    bool inside = false, found = false;
    std::set<std::string> words;
    for (const std::string& line : dtest::lines_of(text)) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## Options";
            found = found || inside;
            continue;
        }
        if (!inside || line.rfind("|", 0) != 0) continue;
        const std::size_t end = line.find('|', 1);
        const std::string cell = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        for (const std::string& w : dtest::backquoted_words(cell)) words.insert(w);
    }
    if (!found) return std::nullopt;
    return words;
}

// The option words of the Options table without their aliases: the first
// word in backquotes of each row (an alias follows it in parentheses).
std::set<std::string> options_table_first_words(const std::string& text) {
    std::set<std::string> words;
    for (const std::vector<std::string>& cells : dtest::section_table_rows(text, "Options")) {
        if (cells.size() < 2) continue;
        const std::vector<std::string> w = dtest::backquoted_words(cells[1]);
        if (!w.empty()) words.insert(w.front());
    }
    return words;
}

}  // namespace

TEST(DocsOptionWords, TheOptionsRowOfEveryPagesRecordsNamesTheWordsOfItsOptionsTable) {
    int rows = 0;
    for (const std::string& page : dtest::input_pages()) {
        const std::string text = dtest::input_page_text(page);
        for (const std::vector<std::string>& cells : dtest::section_table_rows(text, "Records")) {
            if (cells.size() < 4 || dtest::trimmed(cells[2]) != "options") continue;
            SCOPED_TRACE(page + ", item " + dtest::trimmed(cells[1]));
            ++rows;
            const std::vector<std::string> named = dtest::backquoted_words(cells[3]);
            if (named.empty()) {
                EXPECT_NE(cells[3].find("(see Options)"), std::string::npos)
                    << "the options row names no word and does not point to the Options table: " << cells[3];
                continue;
            }
            const std::set<std::string> table = options_table_first_words(text);
            EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), table)
                << "the options row names " << dtest::joined({named.begin(), named.end()}) << ", the Options table "
                << dtest::joined(table);
        }
    }
    EXPECT_GT(rows, 0) << "no page has an options row in its Records table";
}

TEST(DocsOptionWords, EveryPagesOptionsTableHoldsTheWordsItsReaderAcceptsAndNoOther) {
    // The page of each name-file type.
    std::map<std::string, std::string> page_of;
    for (const std::string& page : dtest::input_pages())
        for (const std::string& t : dtest::documented_types(dtest::input_page_text(page))) page_of[t] = page;
    for (const auto& [type, accepted] : option_words_the_program_reads()) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(page_of.contains(type)) << "no page in docs/input documents " << type;
        const std::string& page = page_of[type];
        const std::optional<std::set<std::string>> documented = options_table_words(dtest::input_page_text(page));
        ASSERT_TRUE(documented.has_value()) << page << " has no \"## Options\" table";
        std::set<std::string> missing, unknown;
        for (const std::string& w : accepted)
            if (!documented->contains(w)) missing.insert(w);
        for (const std::string& w : *documented)
            if (!accepted.contains(w)) unknown.insert(w);
        EXPECT_TRUE(missing.empty()) << page << ": the reader accepts " << dtest::joined(missing)
                                     << ", which its Options table does not name";
        EXPECT_TRUE(unknown.empty()) << page << ": its Options table names " << dtest::joined(unknown)
                                     << ", which the reader does not accept";
    }
}
