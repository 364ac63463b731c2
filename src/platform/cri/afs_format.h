// AFS archives, in the layout widely documented for them (all values little-endian 32-bit).
//
//   offset          size       field
//   0               4          magic "AFS\0"
//   4               4          entry count N
//   8               8 * N      table: per entry {byte offset from the archive start, byte size}
//   8 + 8 * N       8          name-table words {offset, size}
//   ...                        padding to the first entry
//
// Entry data starts on 2048-byte boundaries and is padded to the next boundary. The optional
// name table holds N records of 48 bytes: a 32-byte zero-padded name, six 16-bit date fields
// (year, month, day, hour, minute, second) and the entry's byte size. Writers put the name-table
// words either right after the entry table or in the last 8 bytes before the first entry's data
// (where the header's padding ends); zero words after the table send the reader to the second
// place, and zero words in both mean no name table. The kit finds entries by number only, so it
// checks the name table's bounds and does not read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cri {

inline constexpr uint32_t kAfsMagic = 0x00534641u;  // "AFS\0" read as a little-endian word
inline constexpr uint32_t kAfsMaxEntries = 0x10000;
inline constexpr uint32_t kAfsNameRecordSize = 48;
inline constexpr uint32_t kAfsNameLength = 32;

struct AfsEntry {
    uint32_t offset;
    uint32_t size;
};

struct AfsDirectory {
    std::vector<AfsEntry> entries;
    // Where the name-table words were found (0: nowhere) and the table they give (size 0: none).
    uint64_t nameWordsAt = 0;
    uint32_t namesOffset = 0;
    uint32_t namesSize = 0;
};

// Copies `size` bytes at `offset` of the archive; false when they can't be read.
using AfsRead = std::function<bool(uint64_t offset, uint8_t* out, size_t size)>;

// Reads the header, the entry table and the name-table words of an archive of `archiveSize` bytes
// and checks every entry and the name table against the size. False with the reason otherwise.
bool ReadAfsDirectory(const AfsRead& read, uint64_t archiveSize, AfsDirectory* out, std::string* error);
// The same over an archive held in memory.
bool ParseAfsDirectory(const uint8_t* data, uint64_t size, AfsDirectory* out, std::string* error);

}  // namespace cri
