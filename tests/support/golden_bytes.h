// Helpers for inputs laid out by hand, byte by byte, at literal offsets: words of either byte
// order, NUL-terminated texts and byte runs written into a buffer sized beforehand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace golden {

using Bytes = std::vector<uint8_t>;

inline void Le16(Bytes& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

inline void Le32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline void Le64(Bytes& bytes, size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline void Be32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void Run(Bytes& bytes, size_t at, const Bytes& values) {
    for (size_t i = 0; i < values.size(); ++i) bytes.at(at + i) = values[i];
}

// The text and its terminator.
inline void Text(Bytes& bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text) + 1;
    for (size_t i = 0; i < length; ++i) bytes.at(at + i) = static_cast<uint8_t>(text[i]);
}

inline Bytes FromString(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace golden
