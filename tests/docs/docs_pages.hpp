// The pages of the user's reference (docs/) as the docs tests read them:
// the input pages, their example blocks and the name-file types each page
// says it documents.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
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

inline std::vector<Block> example_blocks(const std::string& text) {
    static const std::regex opening("^```(veldran\\S*)(.*)$");
    std::vector<Block> out;
    bool inside = false;
    Block cur;
    for (const std::string& line : lines_of(text)) {
        if (!inside) {
            std::smatch m;
            if (!std::regex_match(line, m, opening)) continue;
            cur = Block{};
            std::istringstream info(m[1].str() + m[2].str());
            for (std::string w; info >> w;) cur.words.push_back(w);
            inside = true;
        } else if (line == "```") {
            out.push_back(cur);
            inside = false;
        } else {
            cur.body += line + "\n";
        }
    }
    return out;
}

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The name-file types a page documents: the words in backquotes on its
// lines "Name-file type: `X`" or "Name-file types: `A`, `B`".
inline std::vector<std::string> documented_types(const std::string& text) {
    static const std::regex line_form("^Name-file types?:(.*)$");
    static const std::regex quoted("`([^`]+)`");
    std::vector<std::string> types;
    for (const std::string& line : lines_of(text)) {
        std::smatch m;
        if (!std::regex_match(line, m, line_form)) continue;
        const std::string rest = m[1].str();
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), quoted); it != std::sregex_iterator(); ++it)
            types.push_back((*it)[1].str());
    }
    return types;
}

}  // namespace dtest
