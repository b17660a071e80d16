// The screen of an in-process run captured in a temporary file, and a
// working directory that holds for the life of an object.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace vtest {

class ScreenCapture {
public:
    ScreenCapture() : file_(std::tmpfile()) {}
    ~ScreenCapture() {
        if (file_) std::fclose(file_);
    }
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    std::FILE* file() const { return file_; }
    // Everything written so far.
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        char buf[1024];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) s.append(buf, n);
        return s;
    }

private:
    std::FILE* file_;
};

class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(old_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace vtest
