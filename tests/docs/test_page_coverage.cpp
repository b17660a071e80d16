// Every name-file type the program reads has a page in docs/input, and no
// page documents a type the program does not read. The program's types are
// its table of name-file types (the non-blank slots in upper case; the
// lower-case slots hold types the reader never matches) and the entry types
// that the name-file reader handles outside the table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "docs/docs_pages.hpp"
#include "global/global_state.hpp"

namespace {

std::set<std::string> types_the_program_reads() {
    std::set<std::string> types;
    const auto& table = vld::type_names();
    for (int slot = 1; slot <= vld::NIUNIT; ++slot) {
        const std::string name(table[slot].trimmed());
        if (name.empty() || name != dtest::upper(name)) continue;
        types.insert(name);
    }
    // The entries of the name file itself, opened by the name-file reader
    // without a slot of the table.
    for (const char* t : {"GLOBAL", "LIST", "BAS6", "DATA", "DATA(BINARY)", "DATAGLO", "DATAGLO(BINARY)"})
        types.insert(t);
    return types;
}

// Type -> the pages that name it.
std::map<std::string, std::set<std::string>> types_on_pages() {
    std::map<std::string, std::set<std::string>> pages_of;
    for (const std::string& page : dtest::input_pages())
        for (const std::string& t : dtest::documented_types(dtest::input_page_text(page))) pages_of[t].insert(page);
    return pages_of;
}

}  // namespace

TEST(DocsPageCoverage, EveryTypeTheProgramReadsHasAPage) {
    const auto pages_of = types_on_pages();
    std::set<std::string> missing;
    for (const std::string& t : types_the_program_reads())
        if (!pages_of.contains(t)) missing.insert(t);
    EXPECT_TRUE(missing.empty()) << "name-file types without a page in docs/input (no \"Name-file type:\" line names "
                                    "them): "
                                 << dtest::joined(missing);
}

TEST(DocsPageCoverage, EveryTypeAPageNamesIsATypeTheProgramReads) {
    const std::set<std::string> read = types_the_program_reads();
    std::set<std::string> unknown;
    for (const auto& [type, pages] : types_on_pages())
        if (!read.contains(type)) unknown.insert(type + " (" + dtest::joined(pages) + ")");
    EXPECT_TRUE(unknown.empty()) << "pages name types the program does not read: " << dtest::joined(unknown);
}
