// Validation of chunk-array images from outside, and checked relocation, which validates and
// relocates in one pass over the entry words: each word is checked and rewritten in turn, and a
// refusal undoes the words already rewritten, so a refused image is left as it was.
#include <algorithm>
#include <bit>
#include <new>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_bytes.h"
#include "framework/chunk/vo_chunk_entry_groups.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "framework/memory/arena.h"

using namespace vochunk;

namespace {

constexpr int kMaxNesting = 16;

bool MarkedRelocated(const void* c) {
    return (Load16(c, 12) & VO_CHUNK_ARRAY_RELOCATED) != 0;
}

// The parts of a container image that its header places, once they were found inside the image.
struct Layout {
    uint32_t headerSize;
    uint32_t lists;
    uint64_t entriesStart, entriesEnd;  // the entry words
    uint64_t dataEnd;                    // the chunks lie in [entriesEnd, dataEnd)
    uint64_t total;                      // entry words
    uint64_t base;                       // subtracted from a word to give a container offset
};

// A word as a container offset; relocated words hold arena offsets. Below the base it is no
// offset into the container at all.
uint64_t Local(const Layout& l, uint32_t word) {
    return word < l.base ? ~uint64_t{0} : word - l.base;
}

bool ReadLayout(const uint8_t* c, uint64_t size, Layout* l) {
    if (c == nullptr) {
        VoPrintError("VOCA: no container");
        return false;
    }
    if ((reinterpret_cast<uintptr_t>(c) & 3) != 0) {
        VoPrintError("VOCA: container @ %p is not aligned to 4 bytes", static_cast<const void*>(c));
        return false;
    }
    if (size < 16) {
        VoPrintError("VOCA: image of %llu bytes is smaller than a chunk header",
                     static_cast<unsigned long long>(size));
        return false;
    }
    if (Load32(c) != VO_CHUNK_TAG_VOCA) {
        VoPrintError("VOCA: tag %08x is not a chunk array", Load32(c));
        return false;
    }
    l->headerSize = Load32(c, 8);
    if (l->headerSize < 16) {
        VoPrintError("VOCA: header size %u is below 16", l->headerSize);
        return false;
    }
    if (uint64_t{l->headerSize} + 8 > size) {
        VoPrintError("VOCA: list table at %u lies past the image end (%llu bytes)", l->headerSize,
                     static_cast<unsigned long long>(size));
        return false;
    }
    l->lists = Load32(c, l->headerSize);
    l->entriesStart = uint64_t{l->headerSize} + 8 + uint64_t{l->lists} * 8;
    if (l->entriesStart > size) {
        VoPrintError("VOCA: %u list records run past the image end", l->lists);
        return false;
    }
    l->total = 0;
    for (uint32_t k = 0; k < l->lists; ++k) l->total += Load32(c, l->headerSize + 8 + uint64_t{k} * 8 + 4);
    l->entriesEnd = l->entriesStart + l->total * 4;
    if (l->entriesEnd > size) {
        VoPrintError("VOCA: %llu entry words run past the image end", static_cast<unsigned long long>(l->total));
        return false;
    }
    // The chunks lie between the entry words and the end of the data; the end chunk (or, for a
    // container copied into another, the bytes the dump reads as one) follows.
    l->dataEnd = uint64_t{l->headerSize} + Load32(c, 4);
    if (l->dataEnd < l->entriesEnd || l->dataEnd + 16 > size) {
        VoPrintError("VOCA: data size %u does not fit between the entry words and the image end", Load32(c, 4));
        return false;
    }
    const bool relocated = MarkedRelocated(c);
    if (relocated && !arena::ContainsRange(c, size)) {
        VoPrintError("VOCA: relocated container @ %p lies outside the memory arena",
                     static_cast<const void*>(c));
        return false;
    }
    l->base = relocated ? arena::OffsetOf(c) : 0;
    // Each list's table is its run of the entry words, in list order, as the builder writes it:
    // the accessors index it by the list's own word.
    uint64_t tableAt = l->entriesStart;
    for (uint32_t k = 0; k < l->lists; ++k) {
        const uint64_t record = l->headerSize + 8 + uint64_t{k} * 8;
        const uint32_t word = Load32(c, record);
        const uint32_t count = Load32(c, record + 4);
        if (count == 0 && word == 0) continue;
        if (word == 0 || Local(*l, word) != tableAt) {
            VoPrintError("VOCA: entry table of list %u does not start at its entry words (%llu)", k,
                         static_cast<unsigned long long>(tableAt));
            return false;
        }
        tableAt += uint64_t{count} * 4;
    }
    return true;
}

int32_t ValidateAt(const uint8_t* c, uint64_t size, int depth);

// Checks the chunk that entry `i` (a nonzero word) names: 4-aligned, inside the chunk area with
// its whole length, and a nested container valid in the bytes from it to the image end. Counts
// nested containers. Inline: the checked relocation runs it for every entry.
[[gnu::always_inline]] inline bool EntryFits(const uint8_t* c, uint64_t size, const Layout& l, uint64_t i,
                                             uint32_t word, int depth, uint64_t* nested) {
    const uint64_t at = Local(l, word);
    // dataEnd >= entriesEnd >= 24 (ReadLayout), so dataEnd - 16 does not wrap.
    bool fits = at % 4 == 0 && at >= l.entriesEnd && at <= l.dataEnd - 16;
    if (fits) {
        const uint32_t headerSize = Load32(c, at + 8);
        fits = headerSize >= 16 && uint64_t{headerSize} + Load32(c, at + 4) <= l.dataEnd - at;
    }
    if (!fits) [[unlikely]] {
        VoPrintError("VOCA: chunk of entry %llu lies outside the chunk area [%llu, %llu)",
                     static_cast<unsigned long long>(i), static_cast<unsigned long long>(l.entriesEnd),
                     static_cast<unsigned long long>(l.dataEnd));
        return false;
    }
    if (Load32(c, at) != VO_CHUNK_TAG_VOCA) [[likely]]
        return true;
    ++*nested;
    if (depth >= kMaxNesting) {
        VoPrintError("VOCA: containers nest deeper than %d", kMaxNesting);
        return false;
    }
    if (!ValidateAt(c + at, size - at, depth + 1)) {
        VoPrintError("VOCA: nested container of entry %llu is damaged", static_cast<unsigned long long>(i));
        return false;
    }
    return true;
}

struct EntryRange {
    uint64_t begin, end;
    bool container;
};

// A nested container is rewritten in place when it is relocated, so no other entry may share
// its bytes (such a chunk would read relocated words as its sizes). `delta` is what the entry
// words hold beyond the layout's own form (the relocation already applied to them).
bool NestedContainersStandAlone(const uint8_t* c, const Layout& l, uint32_t delta) {
    try {
        std::vector<EntryRange> ranges;
        ranges.reserve(static_cast<size_t>(l.total));
        for (uint64_t i = 0; i < l.total; ++i) {
            if (uint32_t word = Load32(c, l.entriesStart + i * 4)) {
                const uint64_t at = Local(l, word - delta);
                ranges.push_back({at, at + Load32(c, at + 8) + Load32(c, at + 4), Load32(c, at) == VO_CHUNK_TAG_VOCA});
            }
        }
        std::sort(ranges.begin(), ranges.end(),
                  [](const EntryRange& a, const EntryRange& b) { return a.begin < b.begin; });
        uint64_t reach = 0;  // the furthest end of the ranges sorted before the current one
        for (size_t i = 0; i < ranges.size(); ++i) {
            const EntryRange& r = ranges[i];
            if (r.container && (reach > r.begin || (i + 1 < ranges.size() && ranges[i + 1].begin < r.end))) {
                VoPrintError("VOCA: a nested container shares its bytes with another entry");
                return false;
            }
            reach = std::max(reach, r.end);
        }
        return true;
    } catch (const std::bad_alloc&) {
        VoPrintError("VOCA: no memory to check %llu entries", static_cast<unsigned long long>(l.total));
        return false;
    }
}

int32_t ValidateAt(const uint8_t* c, uint64_t size, int depth) {
    Layout l;
    if (!ReadLayout(c, size, &l)) return 0;
    uint64_t nested = 0;
    for (uint64_t i = 0; i < l.total; ++i) {
        const uint32_t word = Load32(c, l.entriesStart + i * 4);
        if (word != 0 && !EntryFits(c, size, l, i, word, depth, &nested)) return 0;
    }
    return nested == 0 || NestedContainersStandAlone(c, l, 0) ? 1 : 0;
}

// Subtracts `delta` again from the nonzero words of entries [0, end).
void UndoEntries(uint8_t* c, const Layout& l, uint64_t end, uint32_t delta) {
    for (uint64_t i = 0; i < end; ++i) {
        const uint64_t at = l.entriesStart + i * 4;
        if (uint32_t word = Load32(c, at)) Store32(c, at, word - delta);
    }
}

// The checked relocation of an image in file form that lies in the arena: every entry word is
// checked and shifted in one pass, then the list records; 0 with every word as it was when an
// entry (or the nested containers' layout) is refused.
int32_t RelocateInOnePass(uint8_t* c, uint64_t size) {
    Layout l;
    if (!ReadLayout(c, size, &l)) return 0;
    const uint32_t delta = arena::OffsetOf(c);
    // A plain chunk well inside the chunk area passes the quick test; anything else (a nested
    // container, a refusal and its message) takes the full one. In file form a word is the
    // chunk's container offset. The quick test is the full one's for a plain chunk, in fewer
    // steps: an offset is 4-aligned and in [lo, hi] exactly when its distance from lo (a
    // multiple of 4), rotated right by two, is at most a quarter of hi - lo.
    // With no room for a chunk at all, lo = 2^64 - 4 fails every word (a word is below 2^32).
    uint64_t lo = (l.entriesEnd + 3) & ~uint64_t{3};
    const uint64_t hi = l.dataEnd - 16;  // dataEnd >= entriesEnd >= 24
    const uint64_t quarterSpan = hi >= lo ? (hi - lo) >> 2 : 0;
    const bool room = hi >= lo;
    if (!room) lo = ~uint64_t{3};
    uint64_t nested = 0;
    uint8_t* words = c + l.entriesStart;
    // Checks and shifts entry i; false after the refusal's message.
    auto relocateEntry = [&](uint64_t i) __attribute__((always_inline)) {
        const uint32_t word = Load32(words, i * 4);
        if (word == 0) return true;
        const uint64_t chunk = word;
        bool quick = std::rotr(chunk - lo, 2) <= quarterSpan;
        if (quick) {
            const uint64_t sizes = Load64(c, chunk + 4);  // data size, then header size
            const uint64_t headerSize = sizes >> 32;
            quick = headerSize >= 16 && chunk + headerSize + static_cast<uint32_t>(sizes) <= l.dataEnd &&
                    Load32(c, chunk) != VO_CHUNK_TAG_VOCA;
        }
        if (!quick && !EntryFits(c, size, l, i, word, 0, &nested)) [[unlikely]]
            return false;
        Store32(words, i * 4, word + delta);
        return true;
    };
    uint64_t i = 0;
#if defined(__SSE2__)
    // Groups of entries at a time while their words and chunks pass the quick test; a group of
    // four with an empty entry, a container or damage goes through the per-entry test.
    if (room && l.dataEnd < EntryGroups::kDataEndLimit) {
        const EntryGroups groups(lo, hi, l.dataEnd, delta);
        while ((i = groups.RelocateGroups(c, words, i, l.total)) + 4 <= l.total) {
            for (const uint64_t end = i + 4; i < end; ++i) {
                if (!relocateEntry(i)) {
                    UndoEntries(c, l, i, delta);
                    return 0;
                }
            }
        }
    }
#endif
    for (; i < l.total; ++i) {
        if (!relocateEntry(i)) {
            UndoEntries(c, l, i, delta);
            return 0;
        }
    }
    if (nested != 0 && !NestedContainersStandAlone(c, l, delta)) {
        UndoEntries(c, l, l.total, delta);
        return 0;
    }
    for (uint32_t k = 0; k < l.lists; ++k) {
        const uint64_t record = l.headerSize + 8 + uint64_t{k} * 8;
        if (uint32_t word = Load32(c, record)) Store32(c, record, word + delta);
    }
    Store16(c, 12, Load16(c, 12) | VO_CHUNK_ARRAY_RELOCATED);
    return 1;
}

}  // namespace

int32_t VoChunkArrayValidate(const void* container, size_t size) {
    return ValidateAt(static_cast<const uint8_t*>(container), size, 0);
}

int32_t VoChunkArrayRelocateChecked(void* container, size_t size, VoChunkUtility* utility) {
    auto* c = static_cast<uint8_t*>(container);
    const bool inArena = c != nullptr && arena::ContainsRange(c, size);
    // A relocated image is only validated (relocation leaves it as it is); an image outside the
    // arena is refused after validation has said what else is wrong with it.
    if (!inArena || (size >= 16 && MarkedRelocated(c))) {
        if (!VoChunkArrayValidate(c, size)) return 0;
        if (!inArena) {
            VoPrintError("VOCA: container @ %p lies outside the memory arena", container);
            return 0;
        }
        return 1;
    }
    if (!RelocateInOnePass(c, size)) return 0;
    if (utility != nullptr) {
        const uint32_t lists = VoChunkArrayGetListCount(c);
        for (uint32_t k = 0; k < lists; ++k) {
            const uint32_t count = VoChunkArrayGetEntryCount(c, k);
            for (uint32_t i = 0; i < count; ++i) utility->Initialize(VoChunkArrayGetEntry(c, k, i), 0, 0);
        }
    }
    return 1;
}
