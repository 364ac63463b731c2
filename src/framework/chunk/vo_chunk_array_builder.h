// VoChunkArray: writes chunk-array containers ("VOCA", layout in vo_chunk.h). Lists are created
// on demand; each entry keeps a copy of its chunk until the builder is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/vo_base.h"
#include "framework/chunk/vo_chunk.h"

class VoChunkArray : public VoBase {
public:
    VoChunkArray();
    ~VoChunkArray() override;

    // Appends a copy of the chunk (header size + data size bytes), or an empty entry for null, as
    // the last entry of `list`, creating the lists up to it. 0 when the builder is not valid.
    int32_t AddEntry(const VoChunk* chunk, uint32_t list);
    // Keeps a copy of the user header; 0 for null data, size 0 or an invalid builder.
    int32_t SetUserHeader(const void* data, uint32_t size);
    // A nonzero multiple of 4; otherwise 0 and no change.
    int32_t SetAlignment(uint32_t alignment);
    // The container's total size; 0 without lists.
    uint32_t GetSize() const;
    // Remembers the buffer (GetSize bytes) and clears it.
    int32_t SetOutput(void* buffer);
    // Lays the container out into the output buffer; 0 without lists or output buffer.
    int32_t Write();

    bool IsValid() const { return m_Valid; }

private:
    struct Entry {
        uint8_t* chunk;  // copy from VoMemAlloc, or null for an empty entry
        uint32_t size;
        uint32_t offset;
    };
    struct List {
        std::vector<Entry> entries;
        uint32_t tableOffset;
    };

    uint32_t Align(uint64_t value) const;

    bool m_Valid = true;
    std::vector<List> m_Lists;
    uint8_t* m_Output = nullptr;
    uint8_t* m_UserHeader = nullptr;
    uint32_t m_UserHeaderSize = 0;
    uint32_t m_Alignment = 4;
};
