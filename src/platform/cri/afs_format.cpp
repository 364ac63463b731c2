#include "platform/cri/afs_format.h"

namespace cri {

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int64_t ParseAfsHeader(const uint8_t* header, uint64_t archiveSize, std::string* error) {
    if (archiveSize < 8) {
        *error = "too small for an AFS header";
        return -1;
    }
    if (LoadLe32(header) != kAfsMagic) {
        *error = "no AFS magic";
        return -1;
    }
    uint32_t count = LoadLe32(header + 4);
    if (count > kAfsMaxEntries) {
        *error = "entry count " + std::to_string(count) + " is too large";
        return -1;
    }
    if (8 + 8 * static_cast<uint64_t>(count) > archiveSize) {
        *error = "entry table runs past the end";
        return -1;
    }
    return count;
}

bool ParseAfsTable(const uint8_t* table, uint32_t count, uint64_t archiveSize, std::vector<AfsEntry>* entries,
                   std::string* error) {
    uint64_t tableEnd = 8 + 8 * static_cast<uint64_t>(count);
    entries->clear();
    entries->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        AfsEntry entry{LoadLe32(table + 8 * i), LoadLe32(table + 8 * i + 4)};
        if (entry.size != 0 && (entry.offset < tableEnd || entry.offset + static_cast<uint64_t>(entry.size) > archiveSize)) {
            *error = "entry " + std::to_string(i) + " lies outside the archive";
            return false;
        }
        entries->push_back(entry);
    }
    // The name-table words are optional: an archive may end right after its table.
    if (tableEnd + 8 <= archiveSize) {
        uint32_t namesOffset = LoadLe32(table + 8 * count);
        uint32_t namesSize = LoadLe32(table + 8 * count + 4);
        if (namesOffset != 0 && (namesOffset < tableEnd || namesOffset + static_cast<uint64_t>(namesSize) > archiveSize)) {
            *error = "name table lies outside the archive";
            return false;
        }
    }
    return true;
}

}  // namespace cri
