// QmxPofControl writes the "POF0" table of a chunk being built: the writer registers each pointer
// slot of the chunk, Build sorts them and sizes the table, WriteChunk emits it. Slot records come
// from the buffer heap.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxChunkHeader;

class QmxPofControl : public QmxBase {
public:
    explicit QmxPofControl(QmxChunkHeader* base);
    ~QmxPofControl() override;
    QmxPofControl(const QmxPofControl&) = delete;
    QmxPofControl& operator=(const QmxPofControl&) = delete;

    // The slot at base + offset, holding an arena offset, becomes an offset from base and is
    // registered; a slot holding 0 is a null pointer and is skipped (1).
    int32_t AddOffset(uint32_t offset);
    // Registers a slot without touching it: 0 for null, a slot registered already or no memory.
    int32_t AddSlot(void* slot);
    int32_t Contains(const void* slot) const;
    // Sorts the slots and computes each entry's width and the table length.
    void Build();
    // The table (length word, entries, zero padding) at out; 0 when there is nothing to write.
    int32_t WriteTable(void* out) const;
    // A "POF0" chunk header at out and the table after it; 0 for a null out.
    int32_t WriteChunk(void* out) const;

    uint32_t GetTableSize() const { return m_TableSize; }

private:
    struct Slot {
        uint8_t* address;
        uint32_t distance;
        uint32_t width;  // 1: one byte, 2: two bytes, 3: four bytes
        uint32_t taken;
        Slot* next;
    };
    static void FreeList(Slot* head);
    bool Sort();

    uint8_t* m_Base;
    uint32_t m_TableSize = 0;
    Slot* m_Slots = nullptr;
};
