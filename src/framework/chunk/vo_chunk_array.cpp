#include <cstdio>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_bytes.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "framework/memory/arena.h"

using namespace vochunk;

namespace {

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
