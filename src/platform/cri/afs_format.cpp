/*
 * Reads the directory of an AFS archive and refuses one whose header, entries or name table reach
 * outside it. ReadAfsDirectory does the work through a read callback, so the archive need not be
 * in memory; ParseAfsDirectory wraps a memory block in such a callback. The output is cleared
 * first and filled only after the last check, so a failed call leaves an empty directory.
 */
#include "platform/cri/afs_format.h"

#include <algorithm>
#include <cstring>

namespace cri {

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Returns false in every case, so a check can store its reason and leave in one statement; a null
// error drops the text.
bool AfsFail(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return false;
}

// The name-table words at `at`: false when they can't be read; zero words when `at` lies past the end.
bool AfsReadNameWords(const AfsRead& read, uint64_t archiveSize, uint64_t at, uint32_t words[2]) {
    words[0] = words[1] = 0;
    if (at + 8 > archiveSize) return true;
    uint8_t bytes[8];
    if (!read(at, bytes, sizeof bytes)) return false;
    words[0] = LoadLe32(bytes);
    words[1] = LoadLe32(bytes + 4);
    return true;
}

}  // namespace

bool ReadAfsDirectory(const AfsRead& read, uint64_t archiveSize, AfsDirectory* out, std::string* error) {
    *out = AfsDirectory{};
    uint8_t header[8];
    if (archiveSize < 8) return AfsFail(error, "too small for an AFS header");
    if (!read(0, header, sizeof header)) return AfsFail(error, "can't read the header");
    if (LoadLe32(header) != kAfsMagic) return AfsFail(error, "no AFS magic");
    const uint32_t count = LoadLe32(header + 4);
    if (count > kAfsMaxEntries) return AfsFail(error, "entry count " + std::to_string(count) + " is too large");
    const uint64_t tableEnd = 8 + 8 * static_cast<uint64_t>(count);
    if (tableEnd > archiveSize) return AfsFail(error, "entry table runs past the end");

    std::vector<uint8_t> table(static_cast<size_t>(tableEnd - 8));
    if (!table.empty() && !read(8, table.data(), table.size())) return AfsFail(error, "can't read the entry table");
    std::vector<AfsEntry> entries;
    entries.reserve(count);
    uint64_t firstData = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const AfsEntry entry{LoadLe32(table.data() + 8 * i), LoadLe32(table.data() + 8 * i + 4)};
        // Empty entries skip the bounds check and don't count towards firstData. For the others
        // the end is summed in 64 bits, so an offset and size near 4 GiB can't wrap to a small
        // value.
        if (entry.size != 0) {
            if (entry.offset < tableEnd || entry.offset + static_cast<uint64_t>(entry.size) > archiveSize)
                return AfsFail(error, "entry " + std::to_string(i) + " lies outside the archive");
            // Zero can stand for no entry yet, since an accepted offset is at least tableEnd,
            // which is 8 or more.
            firstData = firstData == 0 ? entry.offset : std::min<uint64_t>(firstData, entry.offset);
        }
        entries.push_back(entry);
    }

    uint32_t words[2];
    uint64_t wordsAt = tableEnd;
    if (!AfsReadNameWords(read, archiveSize, wordsAt, words)) return AfsFail(error, "can't read the name-table words");
    // The gap of 16 keeps the second place clear of the first: with 2 entries tableEnd is 24, and
    // data at 2048 puts the second words at 2040, while data at 32 would give 24 again.
    if (words[0] == 0 && firstData >= tableEnd + 16) {
        wordsAt = firstData - 8;
        if (!AfsReadNameWords(read, archiveSize, wordsAt, words)) return AfsFail(error, "can't read the name-table words");
    }
    if (words[0] != 0) {
        if (words[0] < tableEnd || words[0] + static_cast<uint64_t>(words[1]) > archiveSize)
            return AfsFail(error, "name table lies outside the archive");
        out->nameWordsAt = wordsAt;
        out->namesOffset = words[0];
        out->namesSize = words[1];
    }
    out->entries = std::move(entries);
    return true;
}

bool ParseAfsDirectory(const uint8_t* data, uint64_t size, AfsDirectory* out, std::string* error) {
    const auto read = [&](uint64_t offset, uint8_t* dest, size_t bytes) {
        // The offset is tested first, so size - offset can't wrap below zero.
        if (data == nullptr || offset > size || bytes > size - offset) return false;
        std::memcpy(dest, data + offset, bytes);
        return true;
    };
    return ReadAfsDirectory(read, data == nullptr ? 0 : size, out, error);
}

}  // namespace cri
