/*
 * Serves blocks from malloc or another block source and keeps a record of each live one, so that
 * only blocks with a record are released by Free. Allocate and Free first try a short path that
 * takes the mutex only if it is free; failing that, RecordAllocation and RecordFree wait for the
 * mutex and finish the call. Statistics are a snapshot: GetStatistics returns what the last
 * UpdateStatistics stored.
 */
#include "util/heap/heap_cmalloc.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace prj {
namespace {

uintptr_t Key(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Debugger output of this platform: standard error. Out of line: its buffer would otherwise
// widen the stack frame of every Free.
[[gnu::cold, gnu::noinline]] void ReportUnknownFree(const char* heap_name, const void* p) {
    char line[160];
    std::snprintf(line, sizeof line, "HeapCMalloc[%s]: Free of %p, which this heap does not hold; ignored\n",
                  heap_name != nullptr ? heap_name : "", p);
    std::fputs(line, stderr);
}

}  // namespace

void AllocationTracker::Reset(const char* name, uint32_t capacity) {
    for (Stripe& stripe : m_Stripes) stripe.table.Clear();
    Counters& c = m_Head.counters;
    // Only the counters are replaced; the mutex beside them in m_Head is left alone. The name is
    // kept as a pointer, so its string must outlive its use here.
    c = Counters{};
    c.name = name;
    c.capacity = capacity;
}

void AllocationTracker::SetTag(void* address, const char* tag) {
    if (address == nullptr) return;
    if (AllocationRecord* record = TableOf(Key(address)).Find(Key(address))) record->m_Tag = tag;
}

int32_t AllocationTracker::RecordSize(void* address) const {
    const AllocationRecord* record = Find(address);
    return record != nullptr ? static_cast<int32_t>(record->m_Size) : -1;
}

const AllocationRecord* AllocationTracker::Find(void* address) const {
    // The key's address region picks the table: 0x10000000 >> 26 is 4, so table 4 is searched.
    // Addresses 1 GiB apart share a table.
    return address != nullptr ? TableOf(Key(address)).Find(Key(address)) : nullptr;
}

size_t AllocationTracker::RecordCount() const {
    size_t count = 0;
    for (const Stripe& stripe : m_Stripes) count += stripe.table.Size();
    return count;
}

HeapCMalloc::HeapCMalloc(const HeapConfig& config, const BlockSource& source)
    : m_Source(source), m_SourceIsMalloc(IsMallocBlockSource(source)) {
    m_Tracker.Reset(config.name, config.size);
}

inline void* HeapCMalloc::Obtain(uint32_t size) {
    return m_SourceIsMalloc ? std::malloc(size) : m_Source.allocate(m_Source.context, size);
}

inline void HeapCMalloc::Release(void* block) {
    if (m_SourceIsMalloc)
        std::free(block);
    else
        m_Source.release(m_Source.context, block);
}

void* HeapCMalloc::Allocate(uint32_t size, int /*from_top*/, const char* tag) {
    void* p = Obtain(size);
    const RecordKey key = RecordTable::KeyOf(Key(p));
    // Null is tested first, so a null block never leaves this path with the mutex taken and no
    // matching unlock.
    if (p == nullptr || !Mutex().lock_if_free()) [[unlikely]]
        return RecordAllocation(p, key, size, tag);
    // When the table has no room nothing has been counted yet, so RecordAllocation counts the call
    // once. The mutex is given back first because RecordAllocation takes it itself.
    if (!m_Tracker.OnAllocateIfRoom(key, size, tag)) [[unlikely]] {
        Mutex().unlock_taken_free();
        return RecordAllocation(p, key, size, tag);
    }
    Mutex().unlock_taken_free();
    return p;
}

void* HeapCMalloc::RecordAllocation(void* p, RecordKey key, uint32_t size, const char* tag) {
    bool recorded;
    {
        unique_lock lock(Mutex());
        // For a null p this only counts the call and answers true, so null is returned without
        // reaching Release.
        recorded = m_Tracker.OnAllocate(p, key, size, tag);
    }
    if (!recorded) {  // a block without a record could never be freed here
        Release(p);
        return nullptr;
    }
    return p;
}

bool HeapCMalloc::Free(void* p) {
    const RecordKey key = RecordTable::KeyOf(Key(p));
    if (p == nullptr || !Mutex().lock_if_free()) [[unlikely]]
        return RecordFree(p, key);
    const bool recorded = m_Tracker.OnFree(p, key);
    Mutex().unlock_taken_free();
    if (!recorded) [[unlikely]] {
        ReportUnknownFree(m_Tracker.Name(), p);
        return true;
    }
    Release(p);
    return true;
}

bool HeapCMalloc::RecordFree(void* p, RecordKey key) {
    bool recorded;
    {
        unique_lock lock(Mutex());
        // Null counts as a free but has no record, so it is neither released nor reported.
        recorded = m_Tracker.OnFree(p, key);
    }
    if (recorded) {
        Release(p);
    } else if (p != nullptr) {
        ReportUnknownFree(m_Tracker.Name(), p);
    }
    return true;
}

int32_t HeapCMalloc::GetSize(void* p) {
    unique_lock lock(Mutex());
    const AllocationRecord* record = m_Tracker.Find(p);
    // Both sizes in a record are set to the requested size, so any rounding up by malloc does not
    // show here.
    return record != nullptr ? static_cast<int32_t>(record->m_UsableSize) : -1;
}

void HeapCMalloc::UpdateStatistics() {
    unique_lock lock(Mutex());
    const uint32_t records = static_cast<uint32_t>(m_Tracker.RecordCount());
    const uint32_t in_use = m_Tracker.BytesInUse();
    // With capacity 100 and 150 bytes in use this is 4294967246.
    const uint32_t headroom = m_Tracker.Capacity() - in_use;  // wraps when over capacity
    HeapStatistics& s = m_Statistics;
    s.name = m_Tracker.Name();
    s.field[HeapStatistics::kCapacity] = m_Tracker.Capacity();
    s.field[HeapStatistics::kUsedBlocks] = records;
    s.field[HeapStatistics::kBytesInUse] = in_use;
    s.field[HeapStatistics::kPeakBytesInUse] = m_Tracker.PeakBytesInUse();
    s.field[HeapStatistics::kFreeOrLargest] = headroom;
    s.ClearUpper();
    s.field[HeapStatistics::kLength] = m_Tracker.Capacity();
    s.field[HeapStatistics::kFreeBlocks] = records;
    s.field[HeapStatistics::kBytesInUseCopy] = in_use;
    s.field[HeapStatistics::kFreeTotal] = headroom;
}

HeapStatistics HeapCMalloc::GetStatistics() {
    unique_lock lock(Mutex());
    return m_Statistics;
}

bool HeapCMalloc::Check(uint32_t /*unused*/) {
    // The false leaves the mutex untaken at first; try_lock answers 0 when it took it, and lock
    // then releases it on return.
    unique_lock lock(Mutex(), false);
    return lock.try_lock() == 0;
}

uint32_t HeapCMalloc::AllocationCount() {
    unique_lock lock(Mutex());
    return m_Tracker.AllocationCount();
}

uint32_t HeapCMalloc::FreeCount() {
    unique_lock lock(Mutex());
    return m_Tracker.FreeCount();
}

HeapCMalloc* CreateHeapCMalloc(const HeapConfig& config, const BlockSource& source) {
    // The heap object itself comes from the C++ operator new, not from source.
    return new (std::nothrow) HeapCMalloc(config, source);
}

}  // namespace prj
