// Index of a "farc" archive: the members' names, offsets and sizes from the archive's header.
//
// All integers big-endian u32; offsets count from the first byte of the archive.
//   offset  size  field
//   0       4     magic "FArc" (members stored) or "FArC" (members may be gzip members)
//   4       4     headerLength: header bytes that follow offset 8
//   8       4     a word the reader keeps but does not use
//   12      ...   entries, packed, up to offset 8 + headerLength
// Entry: the member name, NUL-terminated; offset; storedSize; in "FArC" only inflatedSize.
// inflatedSize 0 means stored (size storedSize); otherwise storedSize bytes of one gzip member
// that inflates to inflatedSize bytes.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kFarcMagicStored = 0x46417263u;      // "FArc"
inline constexpr uint32_t kFarcMagicCompressed = 0x46417243u;  // "FArC"
inline constexpr uint32_t kFarcNameSize = 128;

struct FarcEntry {
    char name[kFarcNameSize];  // NUL-terminated; a longer stored name is cut
    uint32_t offset;
    uint32_t storedSize;
    uint32_t inflatedSize;  // 0 for a stored member
};

class FarcIndex {
public:
    // Reads the header at data. dataSize is the number of bytes readable at data (the whole
    // archive, or only its header); archiveSize the size of the whole archive, which every
    // member must lie within. Any fault leaves the index empty (data pointer kept, parsed set,
    // so that every member reads as absent), reports why through the debug printer and answers
    // false.
    bool Parse(const void* data, uint64_t dataSize, uint64_t archiveSize);
    void Reset();

    // Position of the member in header order (exact, case-sensitive name), or -1.
    int32_t Find(const char* name) const;

    const uint8_t* Data() const { return m_Data; }
    uint32_t Magic() const { return m_Magic; }
    uint32_t HeaderLength() const { return m_HeaderLength; }
    bool IsParsed() const { return m_Parsed; }
    const std::vector<FarcEntry>& Entries() const { return m_Entries; }

private:
    const uint8_t* m_Data = nullptr;
    uint32_t m_Magic = 0;
    uint32_t m_HeaderLength = 0;
    uint32_t m_Reserved = 0;
    bool m_Parsed = false;
    std::vector<FarcEntry> m_Entries;
};

// The big-endian u32 at p.
uint32_t FarcReadBe32(const uint8_t* p);
