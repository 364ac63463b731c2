// A lookup structure kept beside each block heap's area so that allocation and release find their
// place in the size-ordered free list without walking it. The list in the area stays the one
// record of the heap; the index only remembers where each size class starts in it:
//
//   - sizes map to classes that never decrease with the size (16-byte steps below 4 KiB,
//     rounding up, then 16 steps per power of two), so the blocks of one class form one run of
//     the sorted list. In an area whose alignment is a multiple of 16 block sizes are too (the
//     header is 48 bytes), except at the area's odd end, so below 4 KiB a class holds no block
//     smaller than a request of that class. Other areas take the slower paths more often. The
//     small sizes most programs allocate share a few bitmap words, so the class search rarely
//     has to look past the word it starts in;
//   - for every class the first and the last block of its run, and a bitmap of the classes that
//     have one; keeping both ends lets a block join or leave a run without reading its
//     neighbours' sizes.
//
// The first block not smaller than a size is then found from the head of the first non-empty
// class at or above the size's class, skipping only the same-class blocks that are smaller.
// Before each use the index compares the list head and free count it last saw with the area's;
// when they differ (the area was changed behind it) it is rebuilt from the list.
#pragma once

#include <cstdint>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap_layout.h"

namespace vomem {

class FreeIndex {
public:
    static constexpr uint32_t kLinearLimit = 4096;
    static constexpr uint32_t kLinearStep = 16;
    static constexpr uint32_t kLinearClasses = kLinearLimit / kLinearStep + 1;
    static constexpr uint32_t kStepsPerOctave = 16;
    static constexpr uint32_t kClassCount = kLinearClasses + (32 - 12) * kStepsPerOctave;  // 4 KiB = 2^12
    static constexpr uint32_t kWords = (kClassCount + 63) / 64;
    static_assert(kWords < 32);

    static inline uint32_t ClassOf(uint32_t size);
    // The sizes whose classes lie in the first bitmap word.
    static constexpr uint32_t kFirstWordSizes = 63 * kLinearStep;

    // Empty, for an area whose free list is about to be built; out of sync until then.
    void Reset(AreaHeader* area);
    // True when the index matches the free list of its area (given) as last seen. An index
    // that is not valid remembers a list state no area holds (see kNoState).
    bool InSync(const AreaHeader* area) const {
        return m_Head == area->freeList && m_FreeCount == area->freeCount;
    }
    bool Valid() const { return m_Valid; }
    // Rebuilds from the area's free list; false (index unusable) when the list is damaged.
    bool Rebuild(AreaHeader* area);
    // Records the area's list head and free count after an operation on a valid index.
    void Sync(const AreaHeader* area) {
        m_Head = area->freeList;
        m_FreeCount = area->freeCount;
    }

    // Offset of the first block in the list whose size is at least `size`, 0 when none.
    uint32_t FirstNotSmaller(uint32_t size) const;
    // The first class in use at or above the class of `size` (kClassCount when none), and the
    // first block of a class's run (0 for kClassCount). FirstNotSmaller(size) is that block when
    // it is not smaller than `size`, which holds for every size below 4 KiB in an area whose
    // block sizes are multiples of 16.
    uint32_t FirstClassInUseFor(uint32_t size) const { return NextClassInUse(ClassOf(size)); }
    uint32_t HeadOf(uint32_t cls) const { return m_Heads[cls]; }
    // Unlinks a listed block (its size unchanged since it was inserted).
    void Remove(AreaHeader* area, BlockHeader* block);
    // Unlinks the first block of the run of class `cls`; the block's own list links are left
    // for the caller to overwrite.
    void RemoveHead(AreaHeader* area, BlockHeader* block, uint32_t cls);
    // RemoveHead for a class of the first bitmap word (below 64).
    void RemoveFirstWordHead(AreaHeader* area, BlockHeader* block, uint32_t cls);
    // Resize for the first block of the run of class `cls`, shrinking.
    void ShrinkHead(AreaHeader* area, BlockHeader* block, uint32_t cls, uint32_t size);
    // Inserts a block before the first listed block that is not smaller.
    void Insert(AreaHeader* area, BlockHeader* block);
    // Insert when that block heads the first class in use at or above the block's class: the
    // common case, which links the block in without a call. False, with nothing changed, for a
    // block above the first bitmap word's sizes, when no listed block is as large, or when
    // smaller ones of the same class come first (an odd size, or a class of several sizes);
    // InsertElsewhere then places it.
    bool InsertBeforeClassHead(AreaHeader* area, BlockHeader* block);
    void InsertElsewhere(AreaHeader* area, BlockHeader* block);
    // Gives a listed block a new size, with the list order that removing and inserting it again
    // would give; it keeps its place when its neighbours already bound the new size.
    void Resize(AreaHeader* area, BlockHeader* block, uint32_t size);
    // Resize for a block that grows.
    void Grow(AreaHeader* area, BlockHeader* block, uint32_t size);

    // Whether the area's whole range was found carved and has not been returned to the arena since.
    bool Verified() const { return VerifiedArea() != nullptr; }
    // The area while Verified, else null: one compare tells both that an operation's area is
    // this index's and that it is verified.
    AreaHeader* VerifiedArea() const { return __atomic_load_n(&m_VerifiedArea, __ATOMIC_RELAXED); }
    void MarkVerified(uint32_t carvedSize) {
        constexpr uint32_t kBlockSpace = kAreaHeaderSize + kBlockHeaderSize;
        if (carvedSize < kBlockSpace) {  // room for no block: nothing to cover
            Forget();
            return;
        }
        m_VerifiedSize = carvedSize;
        m_CoverStart = reinterpret_cast<uintptr_t>(m_Area) + kBlockSpace;
        __atomic_store_n(&m_CoverLimit, (carvedSize - kBlockSpace) / 4 + 1, __ATOMIC_RELAXED);
        __atomic_store_n(&m_VerifiedArea, m_Area, __ATOMIC_RELAXED);
    }
    // The area's range is no longer known to be carved (the arena is returning it).
    void Forget() {
        __atomic_store_n(&m_CoverLimit, uint64_t{0}, __ATOMIC_RELAXED);
        __atomic_store_n(&m_VerifiedArea, static_cast<AreaHeader*>(nullptr), __ATOMIC_RELAXED);
    }
    // True when the block header in front of `data` lies in this area's verified block space:
    // `data` is 4-aligned and inside it. One compare: rotating the distance from the start
    // moves a misalignment into the top bits, and a data pointer below the start wraps. An
    // index that is not verified covers nothing.
    bool Covers(const void* data) const {
        const uint64_t distance = reinterpret_cast<uintptr_t>(data) - m_CoverStart;
        return (distance >> 2 | distance << 62) < __atomic_load_n(&m_CoverLimit, __ATOMIC_RELAXED);
    }
    // The area size that was verified carved: a block it covers lies inside the area while the
    // area header still gives this size.
    uint32_t VerifiedSize() const { return m_VerifiedSize; }
    AreaHeader* Area() const { return m_Area; }
    // The area's offset in the arena, as block headers record it.
    uint32_t AreaOffset() const { return m_AreaOffset; }

    // The index of no area, which this thread's recent index is until it uses one: it covers
    // nothing and is never verified, so every check against it fails. Never written.
    static FreeIndex s_none;

private:
    uint32_t NextClassInUse(uint32_t from) const;
    // NextClassInUse for a class in the first word.
    uint32_t NextClassInFirstWord(uint32_t from) const {
        return LowestBitOr(m_InUse[0] >> from, m_FirstLarge - from) + from;
    }
    // NextClassInUse for a class above the first word, through the word summary.
    uint32_t NextLargeClassInUse(uint32_t from) const;
    // Class `cls`, above the first word, lost its last block: m_FirstLarge follows.
    void ForgetLargeClass(uint32_t cls);
    // FirstNotSmaller for a size whose class is `cls`.
    uint32_t FirstNotSmallerIn(uint32_t cls, uint32_t size) const;
    void SetRun(uint32_t cls, uint32_t head, uint32_t tail);
    // Class `cls` has a run.
    void MarkInUse(uint32_t cls);
    // MarkInUse for a class of the first word, whose summary bit is not kept, ORing the class
    // bit into the stored word,
    // for the release fast path: keeping the word from the class search in a register until then
    // costs it a saved register.
    void MarkInUseInMemory(uint32_t cls);
    // Clears the bit of class `cls` when `emptied` (its run has just lost its last block).
    void ClearIfEmpty(uint32_t cls, bool emptied);
    // The first block of the run of class `cls` leaves the run; gives the block's offset.
    uint32_t LeaveRunAsHead(uint32_t cls, const BlockHeader* block);
    // A listed block joins the run of its class: `prev` and `next` are its list neighbours.
    void JoinRun(uint32_t cls, uint32_t self, uint32_t prev, uint32_t next);
    // A listed block leaves the run of its class, before it is unlinked or changes class.
    void LeaveRun(uint32_t cls, const BlockHeader* block, uint32_t self);

    // The tail of the list: the last block of the highest class in use, 0 for an empty list.
    uint32_t ListTail() const;

    // A list state that no area holds: a free list head that is not 4-aligned.
    static constexpr uint32_t kNoState = ~0u;

    AreaHeader* m_Area = nullptr;
    uint32_t m_AreaOffset = 0;
    bool m_Valid = false;
    uint32_t m_Head = kNoState;
    uint32_t m_FreeCount = kNoState;
    // Written by the arena's release hook, which may run on another thread, hence atomic.
    AreaHeader* m_VerifiedArea = nullptr;
    uintptr_t m_CoverStart = 0;  // the verified block space's data addresses
    uint64_t m_CoverLimit = 0;   // the count of 4-byte steps in it plus one; 0 covers nothing
    uint32_t m_VerifiedSize = 0;
    // Bit w (w > 0): m_InUse[w] is not zero. Bit 0 is not kept: readers take the first word as
    // in use.
    uint32_t m_WordsInUse = 0;
    // The first class in use above the first word, kClassCount when none: the answer of a
    // search from the first word that finds nothing there, chosen without a branch.
    uint32_t m_FirstLarge = kClassCount;
    // unsigned long long, not uint64_t: uint64_t is the arena base's type (unsigned long), so a
    // store to a word of it would make the compiler read the base again for every later header.
    using ClassWord = unsigned long long;
    ClassWord m_InUse[kWords + 1] = {};  // the last word stays 0
    uint32_t m_Heads[kClassCount + 1] = {};  // the last slot stays 0
    uint32_t m_Tails[kClassCount] = {};
};

// Inline: every allocation and release goes through these.
inline uint32_t FreeIndex::ClassOf(uint32_t size) {
    if (size < kLinearLimit) return (size + kLinearStep - 1) / kLinearStep;
    const uint32_t octave = 31u - static_cast<uint32_t>(__builtin_clz(size));  // 12..31
    const uint32_t step = (size >> (octave - 4)) & (kStepsPerOctave - 1);
    return kLinearClasses + (octave - 12) * kStepsPerOctave + step;
}

inline uint32_t FreeIndex::NextClassInUse(uint32_t from) const {
    // The bits of `from` and above in its word are shifted down, so that their lowest is `from`
    // itself. The first word covers the sizes below 1 KiB, where most requests fall; whether one
    // of them finds a block there follows the list's contents, so the answer beyond the word is
    // kept at hand and selected without a branch.
    if (from < 64) [[likely]]
        return NextClassInFirstWord(from);
    return NextLargeClassInUse(from);
}

inline uint32_t FreeIndex::NextLargeClassInUse(uint32_t from) const {
    // No later word in use leads to the zero word past the end, and from there to kClassCount.
    const uint32_t word = from >> 6;
    const ClassWord bits = m_InUse[word] >> (from & 63);
    if (bits != 0) return from + static_cast<uint32_t>(__builtin_ctzll(bits));
    const uint32_t next = LowestBitOr(m_WordsInUse & (~1u << word), kWords);
    return next * 64 + LowestBitOr(m_InUse[next], kClassCount - kWords * 64);
}

inline void FreeIndex::MarkInUse(uint32_t cls) {
    m_InUse[cls >> 6] |= 1ull << (cls & 63);
    m_WordsInUse |= 1u << (cls >> 6);
    if (cls >= 64 && cls < m_FirstLarge) m_FirstLarge = cls;
}


inline void FreeIndex::MarkInUseInMemory(uint32_t cls) {
#if defined(__x86_64__)
    // The bit is derived from `cls` afresh, so that the search's copy of it need not live until
    // here either.
    asm("" : "+r"(cls));
    asm("orq %[bit], %[word]" : [word] "+m"(m_InUse[0]) : [bit] "r"(1ull << cls));
#else
    m_InUse[0] |= 1ull << cls;
#endif
}

inline void FreeIndex::ClearIfEmpty(uint32_t cls, bool emptied) {
    const ClassWord left = m_InUse[cls >> 6] & ~(static_cast<ClassWord>(emptied) << (cls & 63));
    m_InUse[cls >> 6] = left;
    const uint32_t keep = ~(static_cast<uint32_t>(left == 0) << (cls >> 6));
#if defined(__x86_64__)
    // Into memory, as in MarkInUseInMemory: the summary word read by the class search would
    // otherwise stay in a saved register until here.
    asm("andl %[keep], %[words]" : [words] "+m"(m_WordsInUse) : [keep] "r"(keep));
#else
    m_WordsInUse &= keep;
#endif
    if (cls >= 64 && emptied) [[unlikely]]
        ForgetLargeClass(cls);
}

inline void FreeIndex::ForgetLargeClass(uint32_t cls) {
    if (cls == m_FirstLarge) m_FirstLarge = NextLargeClassInUse(cls);
}

inline uint32_t FreeIndex::LeaveRunAsHead(uint32_t cls, const BlockHeader* block) {
    // The head of a run leaves it to the next block in the list unless it was also the run's last
    // (the list neighbour beyond a run's end belongs to another class). The tail of a run that
    // becomes empty is left as it is: a run without a head has no tail.
    // Whether the run empties is read from its ends, not from the new head: the class bitmap,
    // which the next operation's search reads, then waits on no block header.
    const uint32_t self = m_Heads[cls];
    const uint32_t tail = m_Tails[cls];
    m_Heads[cls] = SelectIfEqual(tail, self, 0, block->listNext);
    ClearIfEmpty(cls, tail == self);
    return self;
}

inline void FreeIndex::SetRun(uint32_t cls, uint32_t head, uint32_t tail) {
    m_Heads[cls] = head;
    m_Tails[cls] = tail;
    MarkInUse(cls);
}

inline void FreeIndex::JoinRun(uint32_t cls, uint32_t self, uint32_t prev, uint32_t next) {
    // The run is contiguous in the list, so a block next to one of its ends extends it there; an
    // empty run (head 0) starts with it. Whether the run is empty follows the sizes in the list,
    // so the ends are chosen by conditional moves.
    const uint32_t head = m_Heads[cls];
    const uint32_t tail = m_Tails[cls];
    m_Heads[cls] = SelectIfEqual(head, next, self, SelectIfEqual(head, 0, self, head));
    m_Tails[cls] = SelectIfEqual(tail, prev, self, SelectIfEqual(head, 0, self, tail));
    MarkInUse(cls);
}

inline void FreeIndex::LeaveRun(uint32_t cls, const BlockHeader* block, uint32_t self) {
    // The list neighbours beyond a run's ends belong to other classes, so a block that is both
    // ends leaves the run empty. Whether it is follows the sizes in the list: no branches.
    const uint32_t head = m_Heads[cls];
    const uint32_t tail = m_Tails[cls];
    m_Heads[cls] = SelectIfEqual(head, self, SelectIfEqual(tail, self, 0, block->listNext), head);
    m_Tails[cls] = SelectIfEqual(tail, self, SelectIfEqual(head, self, 0, block->listPrev), tail);
    ClearIfEmpty(cls, ((head ^ self) | (tail ^ self)) == 0);
}

inline uint32_t FreeIndex::FirstNotSmaller(uint32_t size) const {
    return FirstNotSmallerIn(ClassOf(size), size);
}

inline uint32_t FreeIndex::FirstNotSmallerIn(uint32_t cls, uint32_t size) const {
    // Every block before the head of the first class in use at or above the size's class belongs
    // to a lower class and is smaller; inside the class the list is still sorted, so the walk
    // stops at the first block that is large enough. No class in use gives the empty slot past
    // the last class.
    uint32_t cur = m_Heads[NextClassInUse(cls)];
    while (cur != 0 && BlockAt(cur)->size < size) cur = BlockAt(cur)->listNext;
    return cur;
}

[[gnu::always_inline]] inline void FreeIndex::RemoveHead(AreaHeader* area, BlockHeader* block, uint32_t cls) {
    LeaveRunAsHead(cls, block);
    ListUnlink(&area->freeList, block);
}

[[gnu::always_inline]] inline void FreeIndex::RemoveFirstWordHead(AreaHeader* area, BlockHeader* block,
                                                                  uint32_t cls) {
    // As LeaveRunAsHead, without the word summary (whose bit 0 is not kept) or m_FirstLarge.
    const uint32_t self = m_Heads[cls];
    const uint32_t tail = m_Tails[cls];
    m_Heads[cls] = SelectIfEqual(tail, self, 0, block->listNext);
    m_InUse[0] &= ~(static_cast<ClassWord>(tail == self) << cls);
    ListUnlink(&area->freeList, block);
}

[[gnu::always_inline]] inline void FreeIndex::Remove(AreaHeader* area, BlockHeader* block) {
    const uint32_t self = arena::OffsetOf(block);
    LeaveRun(ClassOf(block->size), block, self);
    ListRemove(&area->freeList, block);
}

[[gnu::always_inline]] inline bool FreeIndex::InsertBeforeClassHead(AreaHeader* area, BlockHeader* block) {
    const uint32_t self = arena::OffsetOf(block);
    const uint32_t size = block->size;
    if (size > kFirstWordSizes) [[unlikely]]
        return false;
    const uint32_t cls = (size + kLinearStep - 1) / kLinearStep;
    const uint32_t found = NextClassInFirstWord(cls);
    const uint32_t next = m_Heads[found];
    if (next == 0 || BlockAt(next)->size < size) [[unlikely]]
        return false;
    ListLinkBetween(&area->freeList, block, BlockAt(next)->listPrev, next);
    // The block goes before every block of its class, so it heads the run; it ends the run too
    // when the run was empty (the class search passed over it).
    m_Heads[cls] = self;
    m_Tails[cls] = SelectIfEqual(found, cls, m_Tails[cls], self);
    MarkInUseInMemory(cls);
    return true;
}

[[gnu::always_inline]] inline void FreeIndex::Insert(AreaHeader* area, BlockHeader* block) {
    if (!InsertBeforeClassHead(area, block)) InsertElsewhere(area, block);
}

[[gnu::always_inline]] inline void FreeIndex::ShrinkHead(AreaHeader* area, BlockHeader* block, uint32_t cls,
                                                        uint32_t size) {
    // In the first word's classes it is taken out and inserted again, which gives the order of
    // keeping its place too: whether it would keep it follows the sizes in the list, so there is
    // no branch on it.
    if (cls < 64) {
        RemoveFirstWordHead(area, block, cls);
        block->size = size;
        Insert(area, block);
        return;
    }
    // It keeps its place when the block before it is smaller than the new size (as in Resize).
    const uint32_t prev = block->listPrev;
    if (prev != 0 && BlockAt(prev)->size >= size) {
        RemoveHead(area, block, cls);
        block->size = size;
        Insert(area, block);
        return;
    }
    block->size = size;
    const uint32_t newClass = ClassOf(size);
    if (newClass == cls) return;
    // In place in a lower class, it ends that class's run: every block after it is at least its
    // old size, so of its old class or above. It heads the run when the run was empty.
    const uint32_t self = LeaveRunAsHead(cls, block);
    const uint32_t joined = m_Heads[newClass];
    m_Heads[newClass] = SelectIfEqual(joined, 0, self, joined);
    m_Tails[newClass] = self;
    MarkInUse(newClass);
}

[[gnu::always_inline]] inline void FreeIndex::Resize(AreaHeader* area, BlockHeader* block, uint32_t size) {
    // Insertion goes before the first block that is not smaller. A shrinking block keeps its
    // place when the block before it is smaller than the new size (an equal one would have to
    // follow it); a growing block keeps it when the block after it is not smaller.
    const uint32_t prev = block->listPrev;
    const uint32_t next = block->listNext;
    const bool inPlace = size < block->size ? prev == 0 || BlockAt(prev)->size < size
                                            : next == 0 || BlockAt(next)->size >= size;
    if (!inPlace) {
        Remove(area, block);
        block->size = size;
        Insert(area, block);
        return;
    }
    const uint32_t oldClass = ClassOf(block->size);
    const uint32_t newClass = ClassOf(size);
    block->size = size;
    if (oldClass == newClass) return;
    const uint32_t self = arena::OffsetOf(block);
    LeaveRun(oldClass, block, self);
    JoinRun(newClass, self, prev, next);
}

[[gnu::always_inline]] inline void FreeIndex::Grow(AreaHeader* area, BlockHeader* block, uint32_t size) {
    if (size > kFirstWordSizes) {
        Resize(area, block, size);
        return;
    }
    // Within the first word's sizes it is taken out and inserted again whether or not it would
    // keep its place (as in ShrinkHead). Its old class, below the new one, is in the first word
    // too, whose summary bit is not kept.
    const uint32_t self = arena::OffsetOf(block);
    const uint32_t cls = (block->size + kLinearStep - 1) / kLinearStep;
    const uint32_t head = m_Heads[cls];
    const uint32_t tail = m_Tails[cls];
    m_Heads[cls] = SelectIfEqual(head, self, SelectIfEqual(tail, self, 0, block->listNext), head);
    m_Tails[cls] = SelectIfEqual(tail, self, SelectIfEqual(head, self, 0, block->listPrev), tail);
    m_InUse[0] &= ~(static_cast<ClassWord>(((head ^ self) | (tail ^ self)) == 0) << cls);
    ListUnlink(&area->freeList, block);
    block->size = size;
    Insert(area, block);
}

// constinit: readers need no check for a dynamic initialiser.
extern thread_local constinit FreeIndex* t_recentIndex;

FreeIndex& LookUpIndex(AreaHeader* area);

// The index of the area, created (unsynchronised) on first use. The area must be readable and
// tagged. Safe to call from several threads for different areas.
inline FreeIndex& IndexOf(AreaHeader* area) {
    FreeIndex* recent = t_recentIndex;
    return recent->Area() == area ? *recent : LookUpIndex(area);
}
// The index this thread used last, or FreeIndex::s_none.
inline FreeIndex* RecentIndex() {
    return t_recentIndex;
}

}  // namespace vomem
