// Reading the system's binary files back in tests, byte by byte.
//
// Written from the file layout, not from the writers: integers are 4 bytes,
// least significant first, two's complement; reals are 4-byte IEEE single
// values stored the same way; text is a fixed number of bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace vtest {

class ByteReader {
public:
    explicit ByteReader(std::vector<unsigned char> bytes) : b_(std::move(bytes)) {}
    static ByteReader from_file(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return ByteReader(std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {}));
    }

    std::size_t size() const { return b_.size(); }
    std::size_t pos() const { return pos_; }
    bool at_end() const { return pos_ == b_.size(); }

    std::uint32_t u32() {
        need(4);
        const std::uint32_t v = static_cast<std::uint32_t>(b_[pos_]) | (static_cast<std::uint32_t>(b_[pos_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(b_[pos_ + 2]) << 16) |
                                (static_cast<std::uint32_t>(b_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    std::string text(std::size_t n) {
        need(n);
        std::string s(b_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return s;
    }
    // The 4 bytes at a 1-based byte position, as an integer.
    std::int32_t i32_at(std::size_t first_byte) const {
        ByteReader r(b_);
        r.pos_ = first_byte - 1;
        return r.i32();
    }

private:
    void need(std::size_t n) const {
        if (pos_ + n > b_.size()) throw std::runtime_error("read past the end of the file");
    }
    std::vector<unsigned char> b_;
    std::size_t pos_ = 0;
};

}  // namespace vtest
