#include "util/encoding/varint.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace prj {

namespace {
constexpr uint32_t kReadChunk = 64 * 1024;
}

void write_varuint(std::ostream& out, uint32_t value) {
    while (value >= 0x80) {
        out.put(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.put(static_cast<char>(value));
}

void write_varint(std::ostream& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    write_varuint(out, value >= 0 ? u << 1 : ~(u << 1));
}

void write_string(std::ostream& out, const std::string& bytes) {
    write_varuint(out, static_cast<uint32_t>(bytes.size()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t read_varuint(std::istream& in) {
    uint32_t value = 0;
    unsigned shift = 0;
    for (;;) {
        const int byte = in.get();
        if (in.fail() || in.bad()) break;
        if (shift < 32) value |= static_cast<uint32_t>(byte & 0x7F) << shift;
        shift += 7;
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

int32_t read_varint(std::istream& in) {
    const uint32_t u = read_varuint(in);
    return static_cast<int32_t>((u & 1) != 0 ? ~(u >> 1) : (u >> 1));
}

std::string read_string(std::istream& in) {
    const uint32_t length = read_varuint(in);
    std::string out;
    while (out.size() < length && in) {
        const auto old_size = out.size();
        const auto chunk = std::min<std::size_t>(kReadChunk, length - old_size);
        out.resize(old_size + chunk);
        in.read(out.data() + old_size, static_cast<std::streamsize>(chunk));
        out.resize(old_size + static_cast<std::size_t>(in.gcount()));
    }
    return out;
}

}  // namespace prj
