// The pages of the user's reference (docs/) as the docs tests read them:
// the input pages, their example blocks (the page's example and its further
// cases) and the name-file types each page says it documents.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dtest {

inline std::filesystem::path docs_dir() { return std::filesystem::path(VELDRAN_SOURCE_DIR) / "docs"; }

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// The pages of docs/input, by file name, sorted.
inline std::vector<std::string> input_pages() {
    std::vector<std::string> pages;
    const std::filesystem::path dir = docs_dir() / "input";
    if (!std::filesystem::is_directory(dir)) return pages;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".md") pages.push_back(e.path().filename().string());
    std::sort(pages.begin(), pages.end());
    return pages;
}

inline std::string input_page_text(const std::string& page) { return read_text(docs_dir() / "input" / page); }

// One example block: a fenced block whose info string begins with
// "veldran" (```veldran TYPE, ```veldran-file NAME, ```veldran-nam); words
// holds the info string split at blanks, body the lines up to the closing
// fence.
struct Block {
    std::vector<std::string> words;
    std::string body;
};

// A further example of a page, run apart from the page's own example: the
// blocks between a line "<!-- example-case: NAME -->" (or "<!-- example-case:
// NAME stops: TEXT -->" for a run that must stop with TEXT) and the line
// "<!-- end-example-case -->". problem says what is wrong with the marks.
struct ExampleCase {
    std::string name;
    std::string stop;  // empty: the run ends normally
    std::vector<Block> blocks;
    std::string problem;
};

struct PageExamples {
    std::vector<Block> main;  // the blocks outside every case: the page's example
    std::vector<ExampleCase> cases;
};

inline std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

inline PageExamples page_examples(const std::string& text) {
    const std::string opening = "```veldran",
                      case_open = "<!-- example-case:", case_close = "<!-- end-example-case -->";
    PageExamples out;
    bool inside = false, in_case = false;
    Block cur;
    for (const std::string& line : lines_of(text)) {
        if (inside) {
            if (line == "```") {
                (in_case ? out.cases.back().blocks : out.main).push_back(cur);
                inside = false;
            } else {
                cur.body += line + "\n";
            }
        } else if (line.compare(0, opening.size(), opening) == 0) {
            cur = Block{};
            std::istringstream info(line.substr(3));
            for (std::string w; info >> w;) cur.words.push_back(w);
            inside = true;
        } else if (line.compare(0, case_open.size(), case_open) == 0) {
            ExampleCase c;
            const std::size_t end = line.rfind(" -->");
            std::string mark = end == std::string::npos || end < case_open.size()
                                   ? std::string()
                                   : line.substr(case_open.size(), end - case_open.size());
            if (const std::size_t at = mark.find(" stops: "); at != std::string::npos) {
                c.stop = trimmed(mark.substr(at + 8));
                mark = mark.substr(0, at);
            }
            c.name = trimmed(mark);
            if (c.name.empty()) c.problem = "a case mark without a name: " + line;
            if (in_case) c.problem = "case \"" + c.name + "\" opens inside case \"" + out.cases.back().name + "\"";
            out.cases.push_back(c);
            in_case = true;
        } else if (line == case_close) {
            if (!in_case) {
                ExampleCase c;
                c.problem = "an end-example-case mark outside a case";
                out.cases.push_back(c);
            }
            in_case = false;
        }
    }
    if (in_case && out.cases.back().problem.empty())
        out.cases.back().problem = "case \"" + out.cases.back().name + "\" has no end-example-case mark";
    return out;
}

// The page's own example: its blocks outside the cases.
inline std::vector<Block> example_blocks(const std::string& text) { return page_examples(text).main; }

// The page as a reader sees it: without the HTML comments (the marks).
inline std::string without_comments(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open = text.find("<!--"); open != std::string::npos; open = text.find("<!--", at)) {
        out += text.substr(at, open - at);
        const std::size_t close = text.find("-->", open);
        if (close == std::string::npos) return out;
        at = close + 3;
    }
    return out + text.substr(at);
}

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Each word between a pair of backquotes in text from position at on; an
// empty pair is none.
inline std::vector<std::string> backquoted_words(const std::string& text, std::size_t at = 0) {
    std::vector<std::string> words;
    for (std::size_t open = text.find('`', at); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        if (close == open + 1) {
            open = close;
            continue;
        }
        words.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('`', close + 1);
    }
    return words;
}

// The name-file types a page documents: the words in backquotes on its
// lines "Name-file type: `X`" or "Name-file types: `A`, `B`".
inline std::vector<std::string> documented_types(const std::string& text) {
    std::vector<std::string> types;
    for (const std::string& line : lines_of(text)) {
        std::size_t at = 0;
        for (const char* form : {"Name-file type:", "Name-file types:"})
            if (line.compare(0, std::strlen(form), form) == 0) at = std::strlen(form);
        if (at == 0) continue;
        for (std::string& t : backquoted_words(line, at)) types.push_back(std::move(t));
    }
    return types;
}

// The cells of a table row, split at the bars outside backquotes (the text
// before the first bar is the first cell).
inline std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::string cur;
    bool quoted = false;
    for (char c : row) {
        if (c == '`') quoted = !quoted;
        if (c == '|' && !quoted) {
            cells.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    cells.push_back(cur);
    return cells;
}

// The cells of every row of the tables under the page's heading "## HEADING"
// (up to the next such heading), the rows of their column headings and
// rules left out.
inline std::vector<std::vector<std::string>> section_table_rows(const std::string& text, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = lines_of(text);
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + heading;
            continue;
        }
        if (!inside || line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0) continue;
        if (i + 1 < lines.size() && lines[i + 1].rfind("|---", 0) == 0) continue;
        rows.push_back(cells_of(line));
    }
    return rows;
}

// The words, sorted, separated by commas.
inline std::string joined(const std::set<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : ", ") + w;
    return s;
}

}  // namespace dtest
