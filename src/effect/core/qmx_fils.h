// File-list images "FILS": named blocks of data gathered into one chunk file. A = the list's
// alignment (a positive multiple of 4); align(x) rounds up to a multiple of A. Words are
// little-endian; offsets count from the start of the chunk they belong to.
//
// "FILS" chunk (the image's first chunk), H = align(48):
//    0 "FILS"   4 total length of the FILE chunks   8 H   12..19 0
//   20 first-child offset H (the first FILE chunk)
//   24 next offset H + FILE total (the FLNM chunk)       28 0
//   32 entry count (i32)   36 header value (i32, -1 by default)   40 A   44 reserved word (0)
//   48 zero bytes up to H
// One "FILE" chunk per entry, each at a multiple of A, L = align(32), S = the data size,
// P = (A - S mod A) mod A:
//    0 "FILE"   4 S   8 L   12..23 0   24 next offset L + S + P   28 0
//    L the data (zeros for a name stored without its file), then P zero bytes
// "FLNM" chunk, L = align(32), N its whole length (a multiple of A):
//    0 "FLNM"   4 N - L   8 L   12..23 0   24 next offset N   28 0
//    L per entry in order: its name, a zero byte, zeros up to a multiple of 4 (no name: 4 zero
//      bytes); zeros up to N
// Then the end chunk "EOFC" (32 bytes). The data size of a FILE chunk excludes its padding, so
// the chunks are walked by their next offsets, never by header size plus data size.
#pragma once

#include <cstdint>

struct QmxChunkHeader;

// The header extension of the "FILS" chunk (offset 32).
struct QmxFilsExtension {
    int32_t count;        // 0
    int32_t headerValue;  // 4
    uint32_t alignment;   // 8
    uint32_t reserved;    // 12
};
static_assert(sizeof(QmxFilsExtension) == 16);

inline constexpr uint32_t QMX_FILS_HEADER_BYTES = 48;

// Walks the chunks that follow the "FILS" header: from its first-child offset along next offsets
// up to the "FLNM" or end chunk. The checked form (available = bytes from the "FILS" chunk to the
// end of its block) makes sure that each chunk it hands out lies whole inside the block, that
// offsets are multiples of 4 and that each step moves past the chunk's body; on damage it says
// why with `who` and stops.
class QmxFilsWalk {
public:
    // For images the program built itself.
    explicit QmxFilsWalk(const QmxChunkHeader* fils);
    QmxFilsWalk(const QmxChunkHeader* fils, uint64_t available, const char* who);

    // The next file chunk, or null at the "FLNM" or end chunk (then Stop() is that chunk), when
    // there are no files, or on damage.
    QmxChunkHeader* NextFile();
    // The chunk that ended the walk (null when there was none or on damage).
    QmxChunkHeader* Stop() const { return m_Stop; }
    // Offset of that chunk from the "FILS" chunk.
    uint64_t StopOffset() const { return m_At; }
    bool Damaged() const { return m_Damaged; }

private:
    bool Refuse(const char* why);

    const uint8_t* m_Base;
    uint64_t m_Available;
    const char* m_Who;
    uint64_t m_At;
    QmxChunkHeader* m_Stop = nullptr;
    bool m_Checked;
    bool m_Done = false;
    bool m_Damaged = false;
};
