// Chunk files of the effect runtime. A file is a sequence of chunks closed by "EOFC"; it is used
// in place from the block it was read into. Pointer slots inside a chunk are stored as offsets
// from the chunk's header and listed in the "POF0" chunk that follows it; relocation turns them
// into arena offsets (the Ptr32 form) and back.
//
// Chunk header (32 bytes, little-endian words):
//    0 tag            four characters in reading order
//    4 size           body bytes, from start + headerSize to the next chunk (padding included)
//    8 headerSize     offset of the body: 32, or more with a header extension
//   12 flags          bit 0: pointers relocated (relocation stores 1, the reverse clears bit 0)
//   16 transform      bit 0: body stored transformed (undone by the chunk kind's reader)
//   20 childOffset    offset of the first child chunk, 0 = none
//   24 siblingOffset  offset of the next chunk at the same level, 0 = none
//   28 transformParam parameter of the body transform
// The next chunk of the sequence starts at start + headerSize + size. End chunk: "EOFC", size 0,
// headerSize 32, other words 0.
//
// "POF0" table (body of the fix-up chunk, headerSize 32):
//    0 u32 length in bytes (this word, the entries and padding to a multiple of 4)
//    4 entries, each the distance in words from the previous slot (the first from the fixed
//      chunk's header), big-endian, told by the top two bits of the first byte:
//        01 one byte, 6 bits   10 two bytes, 14 bits   11 four bytes, 30 bits   00 zero: end
//
// The plain functions trust the file: they are for images the program built itself. Data from
// outside goes through the checked forms, which take the bytes available from the chunk on.
#pragma once

#include <cstdint>

#include "effect/core/qmx_math.h"
#include "framework/base/vo_base.h"

inline constexpr uint32_t QMX_CHUNK_HEADER_SIZE = 32;

// The tag as a number whose most significant byte is the first character ("EOFC" -> 0x454F4643).
constexpr uint32_t QmxChunkTag(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

inline constexpr uint32_t QMX_CHUNK_EOFC = QmxChunkTag("EOFC");
inline constexpr uint32_t QMX_CHUNK_POF0 = QmxChunkTag("POF0");
inline constexpr uint32_t QMX_CHUNK_FILS = QmxChunkTag("FILS");
inline constexpr uint32_t QMX_CHUNK_FILE = QmxChunkTag("FILE");
inline constexpr uint32_t QMX_CHUNK_FLNM = QmxChunkTag("FLNM");

struct QmxChunkHeader {
    uint32_t tag;             // 0
    uint32_t size;            // 4
    uint32_t headerSize;      // 8
    uint32_t flags;           // 12
    uint32_t transform;       // 16
    uint32_t childOffset;     // 20
    uint32_t siblingOffset;   // 24
    uint32_t transformParam;  // 28

    void Init();
    // Writes an end chunk at the address: 0 for null, else 1.
    static int32_t InitEnd(void* address);

    uint32_t GetTag() const { return QmxByteSwap32(tag); }
    void SetTag(uint32_t value) { tag = QmxByteSwap32(value); }
    bool IsFixup() const;  // a tag beginning "POF"
    void* GetData() const;
    void* GetExtension() const;
    QmxChunkHeader* GetChildChunk() const;
    QmxChunkHeader* GetSiblingChunk() const;
    uint32_t GetChildOffset() const { return childOffset; }
    uint32_t GetSiblingOffset() const { return siblingOffset; }
    uint32_t GetHeaderSize() const { return headerSize; }
    uint32_t GetSize() const { return size; }
    void SetSize(uint32_t value) { size = value; }
    void SetHeaderSize(uint32_t value) { headerSize = value; }
    void SetTransform(uint32_t value) { transform = value; }
    void SetChildOffset(uint32_t value) { childOffset = value; }
    void SetSiblingOffset(uint32_t value) { siblingOffset = value; }
    void SetTransformParam(uint32_t value) { transformParam = value; }

    // The chunk after this one by the plain walk, null when it is the end chunk; with skipFixups
    // non-zero "POF" chunks are stepped over.
    QmxChunkHeader* Next(int32_t skipFixups) const;
    // This chunk and every non-fix-up chunk after it up to the end chunk.
    int32_t CountChunks() const;
    // The first (n-th, from 0) chunk after this one with the tag; an end chunk is examined and
    // then stops the walk.
    QmxChunkHeader* Find(uint32_t wantedTag) const;
    QmxChunkHeader* FindNth(uint32_t wantedTag, int32_t n) const;
};
static_assert(sizeof(QmxChunkHeader) == 32);

// Direction 1 turns offsets into arena offsets, 0 turns them back. `table` is a "POF0" table (its
// length word) or null for the body of the "POF0" chunk right after `chunk`. 1 on success or when
// the chunk is already in that state; 0 for a null chunk, a missing table or a chunk outside the
// arena.
int32_t QmxPofApply(QmxChunkHeader* chunk, const void* table, int32_t direction);
int32_t QmxPofToPointers(QmxChunkHeader* chunk, const void* table);
int32_t QmxPofToOffsets(QmxChunkHeader* chunk, const void* table);

// Checked forms for data from outside; `available` is the number of bytes from the chunk's start
// to the end of its block, and `who` starts the messages.
//
// The chain from `start` to its end chunk lies inside `length` bytes, every header is whole and
// has a header size of at least 32. 1, or 0 with a message.
int32_t QmxChunkCheckChain(const void* start, uint64_t length, const char* who);
// The chunk's header and body lie inside `available` bytes.
int32_t QmxChunkCheckOne(const QmxChunkHeader* chunk, uint64_t available, const char* who);
// What a checked relocation changed, so that a later refusal can put the bytes back without
// reading the chunk's words again: the table found before anything moved and the flags word as it
// was. `chunk` is null when nothing was changed.
struct QmxPofUndo {
    QmxChunkHeader* chunk = nullptr;
    const uint8_t* table = nullptr;  // the "POF0" length word; null for a table without entries
    uint32_t flags = 0;
    int32_t direction = 0;

    void Restore();
};

// QmxPofApply with the table of the following "POF0" chunk, after checking the chunk, that "POF0"
// chunk, its length word, every entry, every slot (after the fixed chunk's header, inside its
// body, each past the one before) and every target (inside the block). On failure nothing is
// changed. With `undo`, it receives what the call changed.
int32_t QmxPofApplyChecked(QmxChunkHeader* chunk, uint64_t available, int32_t direction, const char* who,
                           QmxPofUndo* undo = nullptr);
