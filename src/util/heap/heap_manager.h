// The block heap: first-fit blocks carved from one aligned region taken at construction. All
// bookkeeping lives in place (headers inside the region, the list anchor inside the object), so
// Allocate and Free never allocate. No lock: callers serialise access.
//
// Layout, with A = max(configured alignment, 64) and L = the region length (the configured size
// rounded up to A, at least 3A so that both end markers and one block fit):
//   region + A - 64        head marker (in use, end marker; never handed out or merged)
//   region + 2A - 64       first free block, spanning L - 2A bytes header included
//   region + L - 64        tail marker; its next link is the anchor
// Every header lies at -64 modulo A and its data at header + 64, a multiple of A; a block's extent
// runs from its header to the next header and is a multiple of A. A request of n bytes takes
// A + n rounded up to A. The A - 64 bytes below the head marker are never used.
//
// BlockHeader (64 bytes):
//   offset  size  field
//   0       8     next block in address order (the tail's next is the anchor)
//   8       8     previous block in address order
//   16      8     next free block; 0 while in use
//   24      8     previous free block; 0 while in use
//   32      2     flags: bit 0 in use, 1 taken from the top, 2 end marker, 15 the heap's mark
//   34      2     configured alignment (low 16 bits) while in use; 0 when free
//   36      4     size the caller asked for
//   40      8     tag: the caller's text in use, "fREe" free, "internal" for the end markers
//   48      4     serial: the heap's serial counter when handed out
//   52      12    unused
// Debug fill: data of a new allocation reads 0xCD for its size; a freed block reads 0xDD over its
// extent minus max(alignment field, 64); the fresh region reads 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/heap/heap_interface.h"

namespace prj {

struct BlockHeader {
    enum Flag : uint16_t { kInUse = 0x0001, kFromTop = 0x0002, kEndMarker = 0x0004, kMark = 0x8000 };

    BlockHeader* m_Next;      // 0
    BlockHeader* m_Prev;      // 8
    BlockHeader* m_NextFree;  // 16
    BlockHeader* m_PrevFree;  // 24
    uint16_t m_Flags;         // 32
    uint16_t m_Alignment;     // 34
    uint32_t m_Size;          // 36
    const char* m_Tag;        // 40
    uint32_t m_Serial;        // 48
    uint8_t m_Unused[12];     // 52
};
static_assert(sizeof(BlockHeader) == 64);
static_assert(offsetof(BlockHeader, m_Flags) == 32);
static_assert(offsetof(BlockHeader, m_Tag) == 40);
static_assert(offsetof(BlockHeader, m_Serial) == 48);

inline constexpr uint32_t kBlockHeaderSize = sizeof(BlockHeader);
extern const char kFreeBlockTag[];  // "fREe"
extern const char kEndMarkerTag[];  // "internal"

class HeapManager : public HeapInterface {
public:
    explicit HeapManager(const HeapConfig& config);
    ~HeapManager() override;
    HeapManager(const HeapManager&) = delete;
    HeapManager& operator=(const HeapManager&) = delete;

    // Null when no free block holds A + size rounded up to A; the serial advances either way.
    void* Allocate(uint32_t size, int from_top, const char* tag) override;
    // False for null and for a block that is not in use (a second free included).
    bool Free(void* p) override;
    // 0 for null, the requested size of a live block, -1 otherwise.
    int32_t GetSize(void* p) override;
    void UpdateStatistics() override;
    HeapStatistics GetStatistics() override { return m_Statistics; }
    // True when the block list leads from the anchor back to it without a null link.
    bool Check(uint32_t unused) override;

    static BlockHeader* HeaderOf(void* data) {
        return reinterpret_cast<BlockHeader*>(static_cast<char*>(data) - kBlockHeaderSize);
    }
    // Null when the region could not be allocated (the heap then hands out nothing).
    char* Region() const { return m_Region; }
    uint32_t RegionLength() const { return m_RegionLength; }
    uint32_t EffectiveAlignment() const { return m_EffectiveAlignment; }
    uint32_t Serial() const { return m_Serial; }

private:
    BlockHeader* TakeFromBottom(size_t need);
    BlockHeader* TakeFromTop(size_t need);
    void InsertFree(BlockHeader* block);
    void LinkAfter(BlockHeader* where, BlockHeader* block, bool in_free_list);
    static void UnlinkFree(BlockHeader* block);
    static void UnlinkAll(BlockHeader* block);
    static void InitFreeHeader(BlockHeader* block);
    size_t StepLimit() const;

    BlockHeader m_Anchor;
    BlockHeader* m_AnchorPtr;
    char* m_Region = nullptr;
    uint32_t m_RegionLength = 0;
    uint32_t m_Alignment;  // as configured, not the effective one
    uint32_t m_EffectiveAlignment;
    const char* m_Name;
    uint8_t m_Mark = 0;
    uint32_t m_Serial = 0;
    HeapStatistics m_Statistics;
};

// Creates a block heap and appends it (null included) to the process-wide list of block heaps,
// whose storage is released at exit; the heaps themselves are not destroyed then.
HeapManager* CreateHeapManager(const HeapConfig& config);
size_t CreatedBlockHeapCount();

}  // namespace prj
