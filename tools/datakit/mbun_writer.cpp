/*
 * Builds a bundle of UTF-16 texts behind a 20-byte header and a table of 32-bit offsets. Texts are
 * appended in order, and each offset is patched once its place is known.
 */
#include "datakit/mbun_writer.h"

#include <cstring>

namespace testsupport {

namespace {
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}
}  // namespace

std::vector<uint8_t> MakeMbun(const std::vector<std::u16string>& entries, uint32_t gap) {
    uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> out(20 + 4 * count, 0);
    std::memcpy(out.data(), "MBUN", 4);
    PutWord(out, 16, count);
    size_t dataStart = out.size();
    for (uint32_t i = 0; i < count; ++i) {
        out.insert(out.end(), gap, 0xCD);
        // Relative to the table's end and taken after the gap: with gap 1, "A" sits at 1 and its
        // successor at 8.
        PutWord(out, 20 + 4 * i, static_cast<uint32_t>(out.size() - dataStart));
        std::u16string units = u"\uFEFF" + entries[i];
        units.push_back(0);
        size_t at = out.size();
        out.resize(at + units.size() * 2);
        std::memcpy(out.data() + at, units.data(), units.size() * 2);
    }
    return out;
}

}  // namespace testsupport
