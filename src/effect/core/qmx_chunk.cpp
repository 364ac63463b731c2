#include "effect/core/qmx_chunk.h"

#include <cstring>

#include "effect/core/qmx_log.h"
#include "framework/memory/arena.h"

namespace {

uint8_t* Bytes(const void* p) {
    return static_cast<uint8_t*>(const_cast<void*>(p));
}

uint32_t LoadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

enum class PofStatus { Done, BadEntry, Truncated };

// Walks the entries of a table whose entry bytes number `remaining`, calling visit(slot offset)
// for each. A zero byte ends the table; a non-zero byte with the top bits 00 (no writer emits
// one) and an entry longer than what is left end it too, reported as damage.
template <class Visit>
PofStatus WalkPofEntries(const uint8_t* p, uint32_t remaining, Visit visit) {
    uint64_t offset = 0;
    while (remaining != 0) {
        const uint8_t first = *p;
        if (first == 0) return PofStatus::Done;
        const uint32_t form = first >> 6;
        if (form == 0) return PofStatus::BadEntry;
        const uint32_t width = form == 1 ? 1u : form == 2 ? 2u : 4u;
        if (width > remaining) return PofStatus::Truncated;
        uint32_t value = first & 0x3Fu;
        for (uint32_t i = 1; i < width; ++i) value = value << 8 | p[i];
        p += width;
        remaining -= width;
        offset += uint64_t{value} * 4;
        if (!visit(offset)) return PofStatus::Truncated;
    }
    return PofStatus::Done;
}

void Relocate(QmxChunkHeader* chunk, uint64_t slotOffset, int32_t direction) {
    uint8_t* slot = Bytes(chunk) + slotOffset;
    uint32_t word;
    std::memcpy(&word, slot, 4);
    const uint32_t base = arena::OffsetOf(chunk);
    word = direction != 0 ? word + base : word - base;
    std::memcpy(slot, &word, 4);
}

// Moves every slot the table names; `table` is the length word.
void RelocateAll(QmxChunkHeader* chunk, const uint8_t* table, int32_t direction) {
    const uint32_t length = LoadLittle32(table);
    if (length <= 4) return;
    WalkPofEntries(table + 4, length - 4, [&](uint64_t offset) {
        Relocate(chunk, offset, direction);
        return true;
    });
}

bool AlreadyThere(const QmxChunkHeader* chunk, int32_t direction) {
    const bool relocated = (chunk->flags & 1u) != 0;
    return direction != 0 ? relocated : !relocated;
}

void MarkState(QmxChunkHeader* chunk, int32_t direction) {
    if (direction != 0) {
        chunk->flags = 1;
    } else {
        chunk->flags &= ~1u;
    }
}

}  // namespace

void QmxChunkHeader::Init() {
    *this = QmxChunkHeader{0, 0, QMX_CHUNK_HEADER_SIZE, 0, 0, 0, 0, 0};
}

int32_t QmxChunkHeader::InitEnd(void* address) {
    if (address == nullptr) return 0;
    QmxChunkHeader end{};
    end.Init();
    end.SetTag(QMX_CHUNK_EOFC);
    std::memcpy(address, &end, sizeof end);
    return 1;
}

bool QmxChunkHeader::IsFixup() const {
    return (GetTag() >> 8) == (QMX_CHUNK_POF0 >> 8);
}

void* QmxChunkHeader::GetData() const {
    return size == 0 ? nullptr : Bytes(this) + headerSize;
}

void* QmxChunkHeader::GetExtension() const {
    return headerSize == QMX_CHUNK_HEADER_SIZE ? nullptr : Bytes(this) + QMX_CHUNK_HEADER_SIZE;
}

QmxChunkHeader* QmxChunkHeader::GetChildChunk() const {
    return childOffset == 0 ? nullptr : reinterpret_cast<QmxChunkHeader*>(Bytes(this) + childOffset);
}

QmxChunkHeader* QmxChunkHeader::GetSiblingChunk() const {
    return siblingOffset == 0 ? nullptr : reinterpret_cast<QmxChunkHeader*>(Bytes(this) + siblingOffset);
}

QmxChunkHeader* QmxChunkHeader::Next(int32_t skipFixups) const {
    const QmxChunkHeader* chunk = this;
    do {
        chunk = reinterpret_cast<const QmxChunkHeader*>(Bytes(chunk) + chunk->headerSize + chunk->size);
        if (chunk->GetTag() == QMX_CHUNK_EOFC) return nullptr;
    } while (skipFixups != 0 && chunk->IsFixup());
    return const_cast<QmxChunkHeader*>(chunk);
}

int32_t QmxChunkHeader::CountChunks() const {
    int32_t count = 1;
    for (const QmxChunkHeader* chunk = Next(1); chunk != nullptr; chunk = chunk->Next(1)) ++count;
    return count;
}

QmxChunkHeader* QmxChunkHeader::Find(uint32_t wantedTag) const {
    return FindNth(wantedTag, 0);
}

QmxChunkHeader* QmxChunkHeader::FindNth(uint32_t wantedTag, int32_t n) const {
    const QmxChunkHeader* chunk = this;
    for (;;) {
        chunk = reinterpret_cast<const QmxChunkHeader*>(Bytes(chunk) + chunk->headerSize + chunk->size);
        const uint32_t found = chunk->GetTag();
        if (found == wantedTag && n-- == 0) return const_cast<QmxChunkHeader*>(chunk);
        if (found == QMX_CHUNK_EOFC) return nullptr;
    }
}

int32_t QmxPofApply(QmxChunkHeader* chunk, const void* table, int32_t direction) {
    if (chunk == nullptr) return 0;
    if (AlreadyThere(chunk, direction)) return 1;
    if (!arena::Contains(chunk)) {
        QmxLogPrintf("QmxPofApply: chunk %p lies outside the arena\n", static_cast<void*>(chunk));
        return 0;
    }
    const uint8_t* entries = nullptr;
    uint32_t length = 0;
    if (table == nullptr) {
        const auto* pof = reinterpret_cast<const QmxChunkHeader*>(Bytes(chunk) + chunk->headerSize + chunk->size);
        if (pof->GetTag() != QMX_CHUNK_POF0) return 0;
        if (pof->size != 0) {
            entries = Bytes(pof) + pof->headerSize;
            length = LoadLittle32(entries);
        }
    } else {
        entries = Bytes(table);
        length = LoadLittle32(entries);
    }
    if (length > 4) RelocateAll(chunk, entries, direction);
    MarkState(chunk, direction);
    return 1;
}

int32_t QmxPofToPointers(QmxChunkHeader* chunk, const void* table) {
    return QmxPofApply(chunk, table, 1);
}

int32_t QmxPofToOffsets(QmxChunkHeader* chunk, const void* table) {
    return QmxPofApply(chunk, table, 0);
}

int32_t QmxChunkCheckOne(const QmxChunkHeader* chunk, uint64_t available, const char* who) {
    if (chunk == nullptr) {
        QmxLogPrintf("%s: no chunk\n", who);
        return 0;
    }
    if (available < QMX_CHUNK_HEADER_SIZE) {
        QmxLogPrintf("%s: chunk header past the end of the block (%llu bytes left)\n", who,
                     static_cast<unsigned long long>(available));
        return 0;
    }
    if (chunk->headerSize < QMX_CHUNK_HEADER_SIZE || chunk->headerSize % 4 != 0) {
        QmxLogPrintf("%s: chunk header size %u is not valid\n", who, chunk->headerSize);
        return 0;
    }
    const uint64_t extent = uint64_t{chunk->headerSize} + chunk->size;
    if (extent > available) {
        QmxLogPrintf("%s: chunk of %llu bytes runs past the end of the block (%llu bytes left)\n", who,
                     static_cast<unsigned long long>(extent), static_cast<unsigned long long>(available));
        return 0;
    }
    return 1;
}

int32_t QmxChunkCheckChain(const void* start, uint64_t length, const char* who) {
    uint64_t at = 0;
    for (;;) {
        const auto* chunk = reinterpret_cast<const QmxChunkHeader*>(Bytes(start) + at);
        if (length - at < QMX_CHUNK_HEADER_SIZE) {
            QmxLogPrintf("%s: the chunk file ends without an end chunk\n", who);
            return 0;
        }
        if (chunk->GetTag() == QMX_CHUNK_EOFC) return 1;
        if (!QmxChunkCheckOne(chunk, length - at, who)) return 0;
        at += uint64_t{chunk->headerSize} + chunk->size;
        if (at % 4 != 0) {
            QmxLogPrintf("%s: chunk at %llu is not on a word boundary\n", who, static_cast<unsigned long long>(at));
            return 0;
        }
    }
}

void QmxPofUndo::Restore() {
    if (chunk == nullptr) return;
    if (table != nullptr) RelocateAll(chunk, table, direction != 0 ? 0 : 1);
    chunk->flags = flags;
    chunk = nullptr;
}

int32_t QmxPofApplyChecked(QmxChunkHeader* chunk, uint64_t available, int32_t direction, const char* who,
                           QmxPofUndo* undo) {
    if (undo != nullptr) *undo = QmxPofUndo{};
    if (!QmxChunkCheckOne(chunk, available, who)) return 0;
    if (AlreadyThere(chunk, direction)) return 1;
    if (reinterpret_cast<uintptr_t>(chunk) % 4 != 0 || !arena::ContainsRange(chunk, available)) {
        QmxLogPrintf("%s: chunk block is not word-aligned arena memory\n", who);
        return 0;
    }
    const uint64_t extent = uint64_t{chunk->headerSize} + chunk->size;
    const auto* pof = reinterpret_cast<const QmxChunkHeader*>(Bytes(chunk) + extent);
    if (extent % 4 != 0 || available - extent < QMX_CHUNK_HEADER_SIZE || pof->GetTag() != QMX_CHUNK_POF0) {
        QmxLogPrintf("%s: no \"POF0\" chunk after the chunk\n", who);
        return 0;
    }
    if (!QmxChunkCheckOne(pof, available - extent, who)) return 0;
    uint32_t length = 0;
    const uint8_t* entries = Bytes(pof) + pof->headerSize;
    if (pof->size != 0) {
        if (pof->size < 4 || (length = LoadLittle32(entries)) < 4 || length > pof->size) {
            QmxLogPrintf("%s: \"POF0\" table length %u does not fit its chunk of %u bytes\n", who,
                         pof->size < 4 ? 0u : LoadLittle32(entries), pof->size);
            return 0;
        }
    }
    // A slot in the header would move the words that locate the table and the body; a slot named
    // twice would be moved twice. Both are refused, so relocation changes body words only.
    enum class Fault { None, InHeader, NotRising, OutsideChunk, Target };
    Fault fault = Fault::None;
    const uint32_t base = arena::OffsetOf(chunk);
    uint64_t badSlot = 0;
    uint64_t previous = 0;
    const PofStatus status = length <= 4 ? PofStatus::Done : WalkPofEntries(entries + 4, length - 4, [&](uint64_t offset) {
        uint32_t word = 0;
        if (offset < chunk->headerSize) {
            fault = Fault::InHeader;
        } else if (offset <= previous) {
            fault = Fault::NotRising;
        } else if (offset + 4 > extent) {
            fault = Fault::OutsideChunk;
        } else {
            std::memcpy(&word, Bytes(chunk) + offset, 4);
            const uint64_t target = direction != 0 ? uint64_t{word} : uint64_t{word} - base;
            if ((direction == 0 && word < base) || target >= available) fault = Fault::Target;
        }
        badSlot = offset;
        previous = offset;
        return fault == Fault::None;
    });
    if (status == PofStatus::BadEntry) {
        QmxLogPrintf("%s: \"POF0\" table holds an entry of no known form\n", who);
        return 0;
    }
    if (status == PofStatus::Truncated) {
        const auto at = static_cast<unsigned long long>(badSlot);
        switch (fault) {
            case Fault::InHeader:
                QmxLogPrintf("%s: fix-up at %llu lies inside the chunk header of %u bytes\n", who, at, chunk->headerSize);
                break;
            case Fault::NotRising:
                QmxLogPrintf("%s: fix-up at %llu does not lie past the one before it\n", who, at);
                break;
            case Fault::OutsideChunk:
                QmxLogPrintf("%s: fix-up at %llu lies outside its chunk of %llu bytes\n", who, at,
                             static_cast<unsigned long long>(extent));
                break;
            case Fault::Target:
                QmxLogPrintf("%s: pointer at %llu points outside the block\n", who, at);
                break;
            case Fault::None:
                QmxLogPrintf("%s: \"POF0\" entry cut short by the table length\n", who);
                break;
        }
        return 0;
    }
    if (undo != nullptr) *undo = QmxPofUndo{chunk, length > 4 ? entries : nullptr, chunk->flags, direction};
    return QmxPofApply(chunk, nullptr, direction);
}
