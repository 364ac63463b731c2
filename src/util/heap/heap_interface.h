// The heap interface shared by the malloc heap and the block heap, the record both are created
// from and the statistics record both fill.
#pragma once

#include <cstdint>

namespace prj {

struct HeapConfig {
    uint32_t size = 0;       // capacity in bytes (block heap: region size; malloc heap: reported only)
    uint32_t alignment = 0;  // block heap only
    const char* name = "";   // kept by pointer, not copied
};

// Statistics by field number; field 0 is the name pointer, fields 1-15 are 32-bit values read
// through field[index] (field[0] is unused and stays 0).
struct HeapStatistics {
    enum Field : int {
        kCapacity = 1,         // malloc heap
        kUsedBlocks = 2,       // malloc heap: live records; block heap: blocks in use, end markers included
        kBytesInUse = 3,       // malloc heap
        kPeakBytesInUse = 4,   // malloc heap
        kFreeOrLargest = 5,    // malloc heap: capacity - in use; block heap: largest free extent
        kLength = 6,           // capacity or region length
        kFreeBlocks = 7,       // malloc heap: live records; block heap: free blocks
        kBytesInUseCopy = 13,  // malloc heap
        kFreeTotal = 14,       // malloc heap: capacity - in use; block heap: sum of free extents
        kFieldCount = 16,
    };

    const char* name = nullptr;
    uint32_t field[kFieldCount] = {};

    // Zeroes fields 6 to 15, which every refresh recomputes.
    void ClearUpper() {
        for (int i = kLength; i < kFieldCount; ++i) field[i] = 0;
    }
};

class HeapInterface {
public:
    virtual ~HeapInterface() = default;
    // from_top non-zero asks for the highest fitting block (block heap only); tag names the caller.
    virtual void* Allocate(uint32_t size, int from_top, const char* tag) = 0;
    virtual bool Free(void* p) = 0;
    virtual int32_t GetSize(void* p) = 0;
    virtual void UpdateStatistics() = 0;
    // A copy of the record as of the last UpdateStatistics.
    virtual HeapStatistics GetStatistics() = 0;
    virtual bool Check(uint32_t unused) = 0;
};

}  // namespace prj
