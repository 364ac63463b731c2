// Lays a file image out row by row from a format's byte table, independently of the writers in
// tools/datakit. Every row names the offset it belongs at; a row that does not land there fails
// the test, so a table whose offsets and sizes disagree cannot shift the rows after it silently.
// Values are stored little-endian, as the formats store them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace testsupport {

class ByteLayout {
public:
    ByteLayout& U8(uint64_t at, uint8_t v) { return Row(at, &v, 1); }
    ByteLayout& U16(uint64_t at, uint16_t v) { return Row(at, &v, 2); }
    ByteLayout& I16(uint64_t at, int16_t v) { return Row(at, &v, 2); }
    ByteLayout& U32(uint64_t at, uint32_t v) { return Row(at, &v, 4); }
    ByteLayout& I32(uint64_t at, int32_t v) { return Row(at, &v, 4); }
    ByteLayout& F32(uint64_t at, float v) { return Row(at, &v, 4); }
    // Characters as stored, without a terminator ("XZOB", "001\0" given as a 4-byte view).
    ByteLayout& Text(uint64_t at, std::string_view text) { return Row(at, text.data(), text.size()); }
    ByteLayout& Fill(uint64_t at, size_t count, uint8_t byte) {
        const std::vector<uint8_t> run(count, byte);
        return Row(at, run.data(), run.size());
    }
    ByteLayout& Zeros(uint64_t at, size_t count) { return Fill(at, count, 0); }

    // Rewrites a 32-bit word laid out earlier (a size or offset known only later).
    ByteLayout& PatchU32(uint64_t at, uint32_t v) {
        if (at + 4 > m_Bytes.size()) {
            ADD_FAILURE() << "patch at " << at << " lies past the " << m_Bytes.size() << " bytes laid out";
            return *this;
        }
        std::memcpy(m_Bytes.data() + at, &v, 4);
        return *this;
    }

    uint64_t size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_Bytes; }

private:
    ByteLayout& Row(uint64_t at, const void* data, size_t size) {
        if (at != m_Bytes.size())
            ADD_FAILURE() << "row of " << size << " bytes given for offset " << at << " lands at " << m_Bytes.size();
        const auto* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }

    std::vector<uint8_t> m_Bytes;
};

// Compares a writer's output with a golden image and names the first byte that differs.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& golden) {
    const size_t common = actual.size() < golden.size() ? actual.size() : golden.size();
    for (size_t i = 0; i < common; ++i)
        if (actual[i] != golden[i])
            return ::testing::AssertionFailure() << "byte " << i << " is 0x" << std::hex << int(actual[i])
                                                 << ", the table gives 0x" << int(golden[i]);
    if (actual.size() != golden.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes written, the table gives " << golden.size();
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
