#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_bytes.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "framework/memory/arena.h"

using namespace vochunk;

namespace {

constexpr int kMaxNesting = 16;

bool IsContainer(const void* c) {
    return c != nullptr && Load32(c) == VO_CHUNK_TAG_VOCA;
}
bool IsRelocated(const void* c) {
    return (Load16(c, 12) & VO_CHUNK_ARRAY_RELOCATED) != 0;
}

struct Tables {
    uint8_t* listTable;  // list count, reserved, then the list records
    uint32_t listCount;
    uint8_t* entries;  // the entry words after the list records
};

Tables TablesOf(const void* container) {
    auto* c = static_cast<uint8_t*>(const_cast<void*>(container));
    uint8_t* table = c + Load32(c, 8);
    uint32_t lists = Load32(table);
    return {table, lists, table + 8 + uint64_t{lists} * 8};
}

uint64_t TotalEntries(const Tables& t) {
    uint64_t total = 0;
    for (uint32_t k = 0; k < t.listCount; ++k) total += Load32(t.listTable, 8 + uint64_t{k} * 8 + 4);
    return total;
}

// A word of the container in either form: an arena offset once relocated, else a container offset.
uint8_t* Resolve(const void* container, uint32_t word) {
    if (word == 0) return nullptr;
    if (IsRelocated(container)) return static_cast<uint8_t*>(arena::AtOffset(word));
    return static_cast<uint8_t*>(const_cast<void*>(container)) + word;
}

VoChunk* EntryOf(const void* container, uint32_t list, uint32_t index) {
    Tables t = TablesOf(container);
    if (list >= t.listCount) return nullptr;
    uint64_t record = 8 + uint64_t{list} * 8;
    if (index >= Load32(t.listTable, record + 4)) return nullptr;
    uint8_t* table = Resolve(container, Load32(t.listTable, record));
    if (table == nullptr) return nullptr;
    return reinterpret_cast<VoChunk*>(Resolve(container, Load32(table, uint64_t{index} * 4)));
}

// Adds `delta` to every nonzero table and entry word (the two directions of relocation).
void ShiftWords(void* container, uint32_t delta) {
    Tables t = TablesOf(container);
    uint64_t total = TotalEntries(t);
    for (uint32_t k = 0; k < t.listCount; ++k) {
        uint64_t record = 8 + uint64_t{k} * 8;
        if (uint32_t word = Load32(t.listTable, record)) Store32(t.listTable, record, word + delta);
    }
    for (uint64_t i = 0; i < total; ++i)
        if (uint32_t word = Load32(t.entries, i * 4)) Store32(t.entries, i * 4, word + delta);
}

template <class F>
void ForEachEntry(const void* container, F&& f) {
    uint32_t lists = VoChunkArrayGetListCount(container);
    for (uint32_t k = 0; k < lists; ++k) {
        uint32_t count = VoChunkArrayGetEntryCount(container, k);
        for (uint32_t i = 0; i < count; ++i) f(EntryOf(container, k, i));
    }
}

struct EntryRange {
    uint64_t begin, end;
    bool container;
};

// A nested container is rewritten in place when it is relocated, so no other entry may share
// its bytes (such a chunk would read relocated words as its sizes).
bool NestedContainersStandAlone(std::vector<EntryRange>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const EntryRange& a, const EntryRange& b) { return a.begin < b.begin; });
    uint64_t reach = 0;  // the furthest end of the ranges sorted before the current one
    for (size_t i = 0; i < ranges.size(); ++i) {
        const EntryRange& r = ranges[i];
        if (r.container && (reach > r.begin || (i + 1 < ranges.size() && ranges[i + 1].begin < r.end)))
            return false;
        reach = std::max(reach, r.end);
    }
    return true;
}

int32_t ValidateAt(const uint8_t* c, uint64_t size, int depth) {
    if (c == nullptr) {
        VoPrintError("VOCA: no container");
        return 0;
    }
    if ((reinterpret_cast<uintptr_t>(c) & 3) != 0) {
        VoPrintError("VOCA: container @ %p is not aligned to 4 bytes", static_cast<const void*>(c));
        return 0;
    }
    if (size < 16) {
        VoPrintError("VOCA: image of %llu bytes is smaller than a chunk header",
                     static_cast<unsigned long long>(size));
        return 0;
    }
    if (Load32(c) != VO_CHUNK_TAG_VOCA) {
        VoPrintError("VOCA: tag %08x is not a chunk array", Load32(c));
        return 0;
    }
    uint32_t headerSize = Load32(c, 8);
    if (headerSize < 16) {
        VoPrintError("VOCA: header size %u is below 16", headerSize);
        return 0;
    }
    if (uint64_t{headerSize} + 8 > size) {
        VoPrintError("VOCA: list table at %u lies past the image end (%llu bytes)", headerSize,
                     static_cast<unsigned long long>(size));
        return 0;
    }
    uint32_t lists = Load32(c, headerSize);
    uint64_t entriesStart = uint64_t{headerSize} + 8 + uint64_t{lists} * 8;
    if (entriesStart > size) {
        VoPrintError("VOCA: %u list records run past the image end", lists);
        return 0;
    }
    uint64_t total = 0;
    for (uint32_t k = 0; k < lists; ++k) total += Load32(c, headerSize + 8 + uint64_t{k} * 8 + 4);
    uint64_t entriesEnd = entriesStart + total * 4;
    if (entriesEnd > size) {
        VoPrintError("VOCA: %llu entry words run past the image end", static_cast<unsigned long long>(total));
        return 0;
    }
    // The chunks lie between the entry words and the end of the data; the end chunk (or, for a
    // container copied into another, the bytes the dump reads as one) follows.
    const uint64_t dataEnd = uint64_t{headerSize} + Load32(c, 4);
    if (dataEnd < entriesEnd || dataEnd + 16 > size) {
        VoPrintError("VOCA: data size %u does not fit between the entry words and the image end", Load32(c, 4));
        return 0;
    }
    // Relocated words hold arena offsets; compare them as container offsets.
    bool relocated = IsRelocated(c);
    if (relocated && !arena::ContainsRange(c, size)) {
        VoPrintError("VOCA: relocated container @ %p lies outside the memory arena",
                     static_cast<const void*>(c));
        return 0;
    }
    uint64_t base = relocated ? arena::OffsetOf(c) : 0;
    auto local = [&](uint32_t word) -> uint64_t { return word < base ? ~uint64_t{0} : word - base; };
    // Each list's table is its run of the entry words, in list order, as the builder writes it:
    // the accessors index it by the list's own word.
    uint64_t tableAt = entriesStart;
    for (uint32_t k = 0; k < lists; ++k) {
        uint64_t record = headerSize + 8 + uint64_t{k} * 8;
        uint32_t word = Load32(c, record);
        uint32_t count = Load32(c, record + 4);
        if (count == 0 && word == 0) continue;
        if (word == 0 || local(word) != tableAt) {
            VoPrintError("VOCA: entry table of list %u does not start at its entry words (%llu)", k,
                         static_cast<unsigned long long>(tableAt));
            return 0;
        }
        tableAt += uint64_t{count} * 4;
    }
    uint64_t nested = 0;
    for (uint64_t i = 0; i < total; ++i) {
        uint32_t word = Load32(c, entriesStart + i * 4);
        if (word == 0) continue;
        uint64_t at = local(word);
        bool fits = at % 4 == 0 && at >= entriesEnd && at <= dataEnd && dataEnd - at >= 16;
        if (fits) {
            uint64_t length = uint64_t{Load32(c, at + 8)} + Load32(c, at + 4);
            fits = Load32(c, at + 8) >= 16 && length <= dataEnd - at;
        }
        if (!fits) {
            VoPrintError("VOCA: chunk of entry %llu lies outside the chunk area [%llu, %llu)",
                         static_cast<unsigned long long>(i), static_cast<unsigned long long>(entriesEnd),
                         static_cast<unsigned long long>(dataEnd));
            return 0;
        }
        if (Load32(c, at) == VO_CHUNK_TAG_VOCA) {
            ++nested;
            if (depth >= kMaxNesting) {
                VoPrintError("VOCA: containers nest deeper than %d", kMaxNesting);
                return 0;
            }
            if (!ValidateAt(c + at, size - at, depth + 1)) {
                VoPrintError("VOCA: nested container of entry %llu is damaged",
                             static_cast<unsigned long long>(i));
                return 0;
            }
        }
    }
    if (nested == 0) return 1;
    try {
        std::vector<EntryRange> ranges;
        ranges.reserve(static_cast<size_t>(total));
        for (uint64_t i = 0; i < total; ++i) {
            if (uint32_t word = Load32(c, entriesStart + i * 4)) {
                uint64_t at = local(word);
                ranges.push_back({at, at + Load32(c, at + 8) + Load32(c, at + 4),
                                  Load32(c, at) == VO_CHUNK_TAG_VOCA});
            }
        }
        if (!NestedContainersStandAlone(ranges)) {
            VoPrintError("VOCA: a nested container shares its bytes with another entry");
            return 0;
        }
    } catch (const std::bad_alloc&) {
        VoPrintError("VOCA: no memory to check %llu entries", static_cast<unsigned long long>(total));
        return 0;
    }
    return 1;
}

}  // namespace

int32_t VoChunkArrayRelocate(void* container, VoChunkUtility* utility) {
    if (!IsContainer(container)) return 0;
    if (IsRelocated(container)) return 1;
    if (!arena::Contains(container)) {
        VoPrintError("VOCA: container @ %p lies outside the memory arena", container);
        return 0;
    }
    ShiftWords(container, arena::OffsetOf(container));
    Store16(container, 12, Load16(container, 12) | VO_CHUNK_ARRAY_RELOCATED);
    if (utility != nullptr)
        ForEachEntry(container, [&](VoChunk* chunk) { utility->Initialize(chunk, 0, 0); });
    return 1;
}

int32_t VoChunkArrayUnrelocate(void* container, VoChunkUtility* utility) {
    if (!IsContainer(container)) return 0;
    if (!IsRelocated(container)) return 1;
    if (utility != nullptr)
        ForEachEntry(container, [&](VoChunk* chunk) { utility->ClearAddressInfo(chunk, 0, 0); });
    ShiftWords(container, 0u - arena::OffsetOf(container));
    Store16(container, 12, Load16(container, 12) & ~VO_CHUNK_ARRAY_RELOCATED);
    return 1;
}

int32_t VoChunkArrayRelease(void* container, VoChunkUtility* utility) {
    if (container == nullptr) return 0;
    if (utility != nullptr) ForEachEntry(container, [&](VoChunk* chunk) { utility->Release(chunk, 0, 0); });
    return 1;
}

uint32_t VoChunkArrayGetListCount(const void* container) {
    return container != nullptr ? TablesOf(container).listCount : 0;
}

uint32_t VoChunkArrayGetEntryCount(const void* container, uint32_t list) {
    if (container == nullptr) return 0;
    Tables t = TablesOf(container);
    return list < t.listCount ? Load32(t.listTable, 8 + uint64_t{list} * 8 + 4) : 0;
}

uint32_t VoChunkArrayGetTotalEntryCount(const void* container) {
    return container != nullptr ? static_cast<uint32_t>(TotalEntries(TablesOf(container))) : 0;
}

VoChunk* VoChunkArrayGetEntry(const void* container, uint32_t list, uint32_t index) {
    return container != nullptr ? EntryOf(container, list, index) : nullptr;
}

int32_t VoChunkArrayDump(const void* container) {
    if (container == nullptr) return 0;
    std::printf("//***** VOCA Informations. *****//\n");
    uint32_t lists = VoChunkArrayGetListCount(container);
    for (uint32_t k = 0; k < lists; ++k) {
        uint32_t count = VoChunkArrayGetEntryCount(container, k);
        std::printf("List No.%03d(%3d) : ", static_cast<int>(k), static_cast<int>(count));
        for (uint32_t i = 0; i < count; ++i) {
            if (const VoChunk* chunk = EntryOf(container, k, i)) {
                const auto* tag = reinterpret_cast<const char*>(chunk);
                std::printf("[%c%c%c%c] ", tag[0], tag[1], tag[2], tag[3]);
            } else {
                std::printf("[----] ");
            }
            if ((i + 1) % 5 == 0) std::printf("\n                   ");
        }
        std::printf("\n");
    }
    uint32_t headerSize = Load32(container, 8);
    uint32_t dataSize = Load32(container, 4);
    uint64_t end = uint64_t{headerSize} + dataSize;
    std::printf("\nSize\n");
    std::printf("  Header : %d\n", static_cast<int>(headerSize));
    std::printf("  Data   : %d\n", static_cast<int>(dataSize));
    uint64_t total = end;
    if (Load32(container, end) == VO_CHUNK_TAG_EOFC) {
        uint32_t eofc = Load32(container, end + 8) + Load32(container, end + 4);
        std::printf("  EOFC   : %d\n", static_cast<int>(eofc));
        total += eofc;
    } else {
        std::printf("  EOFC   : none\n");
    }
    std::printf("  Total  : %d\n", static_cast<int>(total));
    std::fflush(stdout);
    return 1;
}

int32_t VoChunkArrayValidate(const void* container, size_t size) {
    return ValidateAt(static_cast<const uint8_t*>(container), size, 0);
}

int32_t VoChunkArrayRelocateChecked(void* container, size_t size, VoChunkUtility* utility) {
    if (!VoChunkArrayValidate(container, size)) return 0;
    if (!arena::ContainsRange(container, size)) {
        VoPrintError("VOCA: container @ %p lies outside the memory arena", container);
        return 0;
    }
    return VoChunkArrayRelocate(container, utility);
}
