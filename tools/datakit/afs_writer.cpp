/*
 * Lays an archive out in one growing string: a header padded to a whole sector, then each file's
 * data padded the same way, then an optional block of 48-byte name records. Every offset is the
 * string's size at the moment of appending, so the order of the appends is the layout. The count
 * and offset overrides change only the written words, never where the data lies.
 */
#include "datakit/afs_writer.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

constexpr size_t kSector = 2048;

size_t RoundUp(size_t value) {
    return (value + kSector - 1) / kSector * kSector;
}

void Put32(std::string* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string BuildAfs(const std::vector<AfsFile>& files, const AfsWriterOptions& options) {
    size_t count = files.size();
    // Magic and count, 8 bytes per entry, then 8 for the name-table words. Two files need 32
    // bytes, so the first data starts at 2048.
    size_t headerEnd = 8 + 8 * count + 8;
    std::string out(RoundUp(headerEnd), '\0');
    std::memcpy(out.data(), options.badMagic ? "AFX" : "AFS", 4);
    Put32(&out, 4, options.countOverride >= 0 ? static_cast<uint32_t>(options.countOverride) : static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        size_t offset = out.size();
        uint32_t written = i == 0 && options.entryOffsetOverride >= 0 ? static_cast<uint32_t>(options.entryOffsetOverride)
                                                                       : static_cast<uint32_t>(offset);
        Put32(&out, 8 + 8 * i, written);
        Put32(&out, 12 + 8 * i, static_cast<uint32_t>(files[i].data.size()));
        out += files[i].data;
        out.resize(RoundUp(out.size()), '\0');
    }
    if (options.nameTable) {
        size_t namesOffset = out.size();
        std::string names(48 * count, '\0');
        for (size_t i = 0; i < count; ++i) {
            // At most 31 bytes go into the zeroed record, so a longer name is cut and still ends
            // in a NUL.
            std::memcpy(names.data() + 48 * i, files[i].name.data(), std::min<size_t>(files[i].name.size(), 31));
            Put32(&names, 48 * i + 44, static_cast<uint32_t>(files[i].data.size()));
        }
        const size_t wordsAt = options.nameWordsBeforeData ? RoundUp(headerEnd) - 8 : 8 + 8 * count;
        Put32(&out, wordsAt, static_cast<uint32_t>(namesOffset));
        Put32(&out, wordsAt + 4, static_cast<uint32_t>(names.size()));
        out += names;
        out.resize(RoundUp(out.size()), '\0');
    }
    return out;
}

std::string PatternBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 214013u + 2531011u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

}  // namespace testsupport
