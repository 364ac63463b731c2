// The malloc heap: blocks come from a block source (malloc and free by default); the heap keeps a
// record per live block, counts calls and bytes, and serialises every operation with its mutex.
// Counts are of calls: a failed allocation and a free of null count too. Bytes in use are not
// bounded by the capacity, so capacity - in use wraps as unsigned.
#pragma once

#include <cstdint>

#include "util/heap/block_source.h"
#include "util/heap/heap_interface.h"
#include "util/heap/record_table.h"
#include "util/thread/mutex.h"

namespace prj {

// The records are kept in kRecordStripes tables, picked by the block's 64 MiB address region.
// malloc serves each thread from an arena of its own, in regions of that size, so the records one
// thread makes and drops stay in lines its core holds. The tracker also keeps the heap's mutex,
// on one line with the counters that every call writes under it: a thread that takes the heap
// over from another moves that one line, not the table's, and not a second one for the counters.
class AllocationTracker {
public:
    static constexpr unsigned kRecordStripes = 16;
    static constexpr unsigned kRegionShift = 26;

    // Drops every record and zeroes the counters and the mark.
    void Reset(const char* name, uint32_t capacity);
    // Replaces the tag of the record at address; nothing for null or an unknown address.
    void SetTag(void* address, const char* tag);
    // The record's size, -1 for null or an unknown address.
    int32_t RecordSize(void* address) const;

    // Counts the call; records a non-null block (an existing record at that address stays).
    // False when a new record could not be stored.
    bool OnAllocate(void* block, uint32_t size, const char* tag) {
        return OnAllocate(block, RecordTable::KeyOf(reinterpret_cast<uintptr_t>(block)), size, tag);
    }
    // Counts the call; true when block had a record, which is then dropped.
    bool OnFree(void* block) { return OnFree(block, RecordTable::KeyOf(reinterpret_cast<uintptr_t>(block))); }
    // The same with the block's key computed before (outside the heap's lock).
    bool OnAllocate(void* block, RecordKey key, uint32_t size, const char* tag);
    bool OnFree(void* block, RecordKey key);
    // OnAllocate for a non-null block whose table has room for it: false, with nothing counted or
    // recorded, when the table would have to grow first.
    bool OnAllocateIfRoom(RecordKey key, uint32_t size, const char* tag);
    const AllocationRecord* Find(void* address) const;

    size_t RecordCount() const;
    const char* Name() const { return m_Head.counters.name; }
    uint32_t Capacity() const { return m_Head.counters.capacity; }
    uint32_t BytesInUse() const { return m_Head.counters.bytesInUse; }
    uint32_t PeakBytesInUse() const { return m_Head.counters.peakBytesInUse; }
    uint32_t AllocationCount() const { return m_Head.counters.allocationCount; }
    uint32_t FreeCount() const { return m_Head.counters.freeCount; }
    // The mutex of the heap that keeps this tracker (the tracker itself never takes it).
    mutex& Mutex() { return m_Head.lock; }

private:
    // Adds the size of a new record to the bytes in use; false when there was no room for it.
    bool Counted(RecordTable::Added added, uint32_t size);
    static unsigned StripeOf(uintptr_t key) { return (key >> kRegionShift) & (kRecordStripes - 1); }
    RecordTable& TableOf(uintptr_t key) { return m_Stripes[StripeOf(key)].table; }
    const RecordTable& TableOf(uintptr_t key) const { return m_Stripes[StripeOf(key)].table; }

    struct Counters {
        const char* name = "";
        uint32_t capacity = 0;
        uint32_t bytesInUse = 0;
        uint32_t peakBytesInUse = 0;
        uint32_t allocationCount = 0;
        uint32_t freeCount = 0;
        uint8_t mark = 0;
    };
    // Every call writes these and the mutex's word: one line, apart from the tables.
    struct alignas(64) Head {
        mutex lock;
        Counters counters;
    };
    static_assert(sizeof(Head) == 64, "the mutex and the counters share one line");
    struct alignas(64) Stripe {
        RecordTable table;
    };

    Head m_Head;
    Stripe m_Stripes[kRecordStripes];
};

// Inline: each runs under the heap's mutex on every call, and is all that runs there.
[[gnu::always_inline]] inline bool AllocationTracker::Counted(RecordTable::Added added, uint32_t size) {
    switch (added) {
        case RecordTable::Added::kNoRoom:
            return false;
        case RecordTable::Added::kPresent:
            return true;
        case RecordTable::Added::kNew:
            break;
    }
    Counters& c = m_Head.counters;
    c.bytesInUse += size;
    if (c.peakBytesInUse < c.bytesInUse) c.peakBytesInUse = c.bytesInUse;
    return true;
}

[[gnu::always_inline]] inline bool AllocationTracker::OnAllocate(void* block, RecordKey key, uint32_t size, const char* tag) {
    Counters& c = m_Head.counters;
    ++c.allocationCount;
    if (block == nullptr) return true;
    return Counted(TableOf(key.key).Insert(key, AllocationRecord{tag, size, size, c.allocationCount, c.mark}), size);
}

[[gnu::always_inline]] inline bool AllocationTracker::OnAllocateIfRoom(RecordKey key, uint32_t size, const char* tag) {
    RecordTable& table = TableOf(key.key);
    if (!table.HasRoom()) [[unlikely]]
        return false;
    Counters& c = m_Head.counters;
    ++c.allocationCount;
    return Counted(table.InsertWithRoom(key, AllocationRecord{tag, size, size, c.allocationCount, c.mark}), size);
}

[[gnu::always_inline]] inline bool AllocationTracker::OnFree(void* block, RecordKey key) {
    Counters& c = m_Head.counters;
    ++c.freeCount;
    uint32_t size = 0;
    if (block == nullptr || !TableOf(key.key).Erase(key, &size)) return false;
    c.bytesInUse -= size;
    return true;
}

class HeapCMalloc : public HeapInterface {
public:
    explicit HeapCMalloc(const HeapConfig& config, const BlockSource& source = MallocBlockSource());
    // Drops the records; blocks still live stay allocated.
    ~HeapCMalloc() override = default;

    void* Allocate(uint32_t size, int from_top, const char* tag) override;
    // Always true. A pointer without a record is not released (it was not handed out here, or
    // was already freed): it is reported on the debugger output instead. The block source is
    // called outside the lock: a block is recorded after it was obtained and unrecorded before
    // it is released, so no other thread can see its address reused while it has a record.
    bool Free(void* p) override;
    int32_t GetSize(void* p) override;
    void UpdateStatistics() override;
    HeapStatistics GetStatistics() override;
    // True when the mutex was free to take (it is released again at once).
    bool Check(uint32_t unused) override;

    // Counters, read under the lock.
    uint32_t AllocationCount();
    uint32_t FreeCount();

private:
    void* Obtain(uint32_t size);
    void Release(void* block);
    // The calls' paths for a null block, a mutex that is held (by this thread too, which takes it
    // again) and a record table that must grow: out of line, so that the common path, which ends
    // in them where it cannot go on, keeps few values live across calls.
    [[gnu::noinline]] void* RecordAllocation(void* p, RecordKey key, uint32_t size, const char* tag);
    [[gnu::noinline]] bool RecordFree(void* p, RecordKey key);
    // The heap's mutex, kept by the tracker beside its counters.
    mutex& Mutex() { return m_Tracker.Mutex(); }

    AllocationTracker m_Tracker;
    HeapStatistics m_Statistics;
    BlockSource m_Source;
    bool m_SourceIsMalloc;
};

// Null when the heap object itself cannot be allocated.
HeapCMalloc* CreateHeapCMalloc(const HeapConfig& config, const BlockSource& source = MallocBlockSource());

}  // namespace prj
