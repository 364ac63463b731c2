// AFS archives: the layout the kit reads (all values little-endian 32-bit).
//
//   offset          size       field
//   0               4          magic "AFS\0"
//   4               4          entry count N
//   8               8 * N      table: per entry {byte offset from the archive start, byte size}
//   8 + 8 * N       8          name table {offset, size}; zero when the archive has none
//   ...                        padding to the first entry
//
// Entry data starts on 2048-byte boundaries and is padded to the next boundary. The optional
// name table holds N records of 48 bytes: a 32-byte zero-padded name, six 16-bit date fields
// (year, month, day, hour, minute, second) and the entry's byte size. The kit finds entries by
// number only, so it checks the name table's bounds and does not read it.
#pragma once

#include <cstdint>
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

// Checks the header words (the first 8 bytes) and returns the entry count, or -1 with the reason.
int64_t ParseAfsHeader(const uint8_t* header, uint64_t archiveSize, std::string* error);
// Checks the table that follows the header (8 * count + 8 bytes) against the archive's size and
// fills the entries. False with the reason for an entry or name table outside the archive.
bool ParseAfsTable(const uint8_t* table, uint32_t count, uint64_t archiveSize, std::vector<AfsEntry>* entries,
                   std::string* error);

}  // namespace cri
