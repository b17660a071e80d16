// The names the pages give items are the program's own. Every word in
// capitals of four or more letters in the Name or Item column of a table of
// a page, or on a comment line of an example (the fenced blocks of the pages
// and the input files of examples/), must be a word the source itself uses
// (a name of the code, or a keyword the readers accept, both of which occur
// as whole words in src/). A comment line of an example may also name what
// its own data lines define (a parameter, well or observation name).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docs/docs_pages.hpp"

namespace {

namespace fs = std::filesystem;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The whole words of a text.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        if (!word_char(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && word_char(text[j])) ++j;
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// A word in capitals: upper-case letters, digits and underscores, at least
// four of them letters.
bool capitals_word(const std::string& w) {
    int letters = 0;
    for (char c : w) {
        if (std::islower(static_cast<unsigned char>(c))) return false;
        if (std::isupper(static_cast<unsigned char>(c))) ++letters;
    }
    return letters >= 4;
}

const std::set<std::string>& source_words() {
    static const std::set<std::string> words = [] {
        std::set<std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(VELDRAN_SOURCE_DIR) / "src"))
            if (e.is_regular_file())
                for (std::string& w : words_of(dtest::read_text(e.path()))) s.insert(std::move(w));
        return s;
    }();
    return words;
}

bool comment_line(const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t");
    return at != std::string::npos && line[at] == '#';
}

std::string trimmed_lower(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    std::string t = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// What a page or an example's comment lines say, to be checked: the text of
// the Name and Item cells, the comment lines, and the words the data lines
// define.
struct Checked {
    std::vector<std::string> named;     // table cells
    std::vector<std::string> comments;  // comment lines of examples
    std::set<std::string> data_words;   // words of the examples' data lines
};

void read_page(const std::string& text, Checked& c) {
    const std::vector<std::string> lines = dtest::lines_of(text);
    bool fenced = false;
    std::vector<std::size_t> columns;  // the Name and Item columns of the table being read
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 3, "```") == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            if (comment_line(line))
                c.comments.push_back(line);
            else
                for (std::string& w : words_of(line)) c.data_words.insert(std::move(w));
            continue;
        }
        if (line.empty() || line[0] != '|') {
            columns.clear();
            continue;
        }
        const std::vector<std::string> cells = dtest::cells_of(line);
        if (i + 1 < lines.size() && lines[i + 1].compare(0, 4, "|---") == 0) {
            columns.clear();
            for (std::size_t k = 0; k < cells.size(); ++k) {
                const std::string h = trimmed_lower(cells[k]);
                if (h == "name" || h == "names" || h == "item") columns.push_back(k);
            }
            ++i;
            continue;
        }
        for (std::size_t k : columns)
            if (k < cells.size()) c.named.push_back(cells[k]);
    }
}

void read_example_file(const fs::path& p, Checked& c) {
    for (const std::string& line : dtest::lines_of(dtest::read_text(p))) {
        if (comment_line(line))
            c.comments.push_back(line);
        else
            for (std::string& w : words_of(line)) c.data_words.insert(std::move(w));
    }
}

// Each strange word once, with the texts it stands in.
std::string strange_words(const Checked& c) {
    std::map<std::string, std::string> strange;
    auto check = [&](const std::string& text, bool may_be_data) {
        for (const std::string& w : words_of(text)) {
            if (!capitals_word(w) || source_words().contains(w)) continue;
            if (may_be_data && c.data_words.contains(w)) continue;
            if (!strange.contains(w)) strange[w] = text;
        }
    };
    for (const std::string& t : c.named) check(t, false);
    for (const std::string& t : c.comments) check(t, true);
    std::string out;
    for (const auto& [w, text] : strange) out += "  " + w + "   in: " + text + "\n";
    return out;
}

std::vector<fs::path> pages() {
    const fs::path root(VELDRAN_SOURCE_DIR);
    std::vector<fs::path> out = {root / "README.md", root / "CONTRIBUTING.md", root / "examples" / "README.md"};
    for (const auto& e : fs::recursive_directory_iterator(root / "docs"))
        if (e.is_regular_file() && e.path().extension() == ".md") out.push_back(e.path());
    return out;
}

}  // namespace

TEST(DocsPageNames, TablesAndPageExamplesUseTheProgramsNames) {
    std::string failures;
    for (const fs::path& p : pages()) {
        Checked c;
        read_page(dtest::read_text(p), c);
        const std::string strange = strange_words(c);
        if (!strange.empty()) failures += fs::relative(p, VELDRAN_SOURCE_DIR).string() + ":\n" + strange;
    }
    EXPECT_TRUE(failures.empty()) << "words in capitals the program does not use:\n" << failures;
}

TEST(DocsPageNames, CommentLinesOfTheExamplesUseTheProgramsNames) {
    std::string failures;
    for (const auto& dir : fs::directory_iterator(fs::path(VELDRAN_SOURCE_DIR) / "examples")) {
        if (!dir.is_directory()) continue;
        Checked c;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.is_regular_file()) read_example_file(e.path(), c);
        const std::string strange = strange_words(c);
        if (!strange.empty()) failures += fs::relative(dir.path(), VELDRAN_SOURCE_DIR).string() + ":\n" + strange;
    }
    EXPECT_TRUE(failures.empty()) << "words in capitals the program does not use:\n" << failures;
}
