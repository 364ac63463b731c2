/*
 * Checks a compiled script image against its size and records where each part lies, so that later
 * readers can go straight to the offsets. VxlCheckImage tests the header, lets CheckSections walk
 * the script chunk in file order, then follows the chunk chain to a debug chunk for CheckDebug.
 * CheckDebug relies on the alignment and counts that CheckSections stored, so that order is fixed.
 * VxlImageExtent is a separate walk that only measures an image and checks no contents.
 */
#include "effect/vm/vxl_image_format.h"

#include <cstring>

namespace {

using vxl::AlignUp;
using vxl::Read16;
using vxl::Read32;

// Counted in bytes, three fields of 4. Both chunk walks need this many bytes left before they read
// a header.
constexpr uint32_t kChunkWords = 12;  // tag, data size, header size

bool TagIs(const uint8_t* p, const char* tag, size_t length) {
    return std::memcmp(p, tag, length) == 0;
}

// True when a NUL lies in [from, to).
bool TerminatedWithin(const uint8_t* image, uint64_t from, uint64_t to) {
    // The from < to test comes first because the unsigned to - from would wrap; an empty range
    // counts as not terminated.
    return from < to && std::memchr(image + from, 0, to - from) != nullptr;
}

struct Checker {
    const uint8_t* image;
    uint64_t size;
    const char** why;

    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(const char* reason) const {
        *why = reason;
        return false;
    }
};

// Positions are 64-bit, so adding a count times its element size cannot wrap before the comparison
// with chunkEnd. Fields are stored as the walk goes, so a failed check leaves the layout partly
// filled.
bool CheckSections(const Checker& c, uint64_t chunkEnd, VxlImageLayout* l) {
    const uint8_t* image = c.image;
    l->stringDataSize = Read32(image + 52);
    l->moduleCount = Read16(image + 56);
    l->globalCount = Read16(image + 58);
    l->constantCount = Read16(image + 60);
    l->stringCount = Read16(image + 62);
    l->initialiserCount = Read16(image + 64);
    l->alignment = Read16(image + 66);
    const uint32_t a = l->alignment;
    // Must precede the first AlignUp, which divides by the alignment.
    if (a == 0) return c.Fail("alignment 0");

    // With alignment 16, offset 68 rounds up to 80; two modules of 8 bytes then put the names at
    // 96.
    uint64_t pos = AlignUp(VXL_SCRIPT_HEADER_END, a);
    l->moduleTable = static_cast<uint32_t>(pos);
    pos += uint64_t{l->moduleCount} * 8;
    if (pos > chunkEnd) return c.Fail("module table past the end of the script chunk");
    l->moduleNames = static_cast<uint32_t>(pos);
    for (uint32_t i = 0; i < l->moduleCount; ++i) {
        if (pos >= chunkEnd || !TerminatedWithin(image, pos, chunkEnd))
            return c.Fail("module name past the end of the script chunk");
        // The strlen stays inside the chunk because a NUL was just found there; the added 1 steps
        // over it.
        pos += std::strlen(reinterpret_cast<const char*>(image + pos)) + 1;
    }
    pos = AlignUp(pos, a);
    l->constants = static_cast<uint32_t>(pos);
    pos += uint64_t{l->constantCount} * 4;
    if (pos > chunkEnd) return c.Fail("constant pool past the end of the script chunk");
    pos = AlignUp(pos, a);
    l->stringOffsets = static_cast<uint32_t>(pos);
    pos += uint64_t{l->stringCount} * 4;
    if (pos > chunkEnd) return c.Fail("string offsets past the end of the script chunk");
    l->stringData = static_cast<uint32_t>(pos);
    pos += l->stringDataSize;
    if (pos > chunkEnd) return c.Fail("string data past the end of the script chunk");
    const uint64_t stringEnd = pos;
    for (uint32_t i = 0; i < l->stringCount; ++i) {
        // The offset is unsigned, so the text cannot start before the string data, and only its
        // end needs checking. Strings may share bytes.
        uint64_t text = uint64_t{l->stringData} + Read32(image + l->stringOffsets + 4 * i);
        if (!TerminatedWithin(image, text, stringEnd)) return c.Fail("string not terminated inside the string data");
    }
    pos = AlignUp(pos, a);
    l->initialisers = static_cast<uint32_t>(pos);
    pos += uint64_t{l->initialiserCount} * 6;
    if (pos > chunkEnd) return c.Fail("variable initialisers past the end of the script chunk");
    pos = AlignUp(pos, a);
    // Has to come before the subtraction below, which would wrap. Exactly at the end there are 0
    // code words, which only an image without modules passes; an odd last byte is dropped, so 7
    // bytes make 3 words.
    if (pos > chunkEnd) return c.Fail("code past the end of the script chunk");
    l->code = static_cast<uint32_t>(pos);
    l->codeWords = static_cast<uint32_t>((chunkEnd - pos) / 2);

    uint32_t previous = 0;
    for (uint32_t i = 0; i < l->moduleCount; ++i) {
        uint32_t entry = Read32(image + l->moduleTable + 8 * i);
        if (entry >= l->codeWords) return c.Fail("module entry outside the code");
        // Equal entries are accepted; only a step backwards fails.
        if (entry < previous) return c.Fail("module entries not ascending");
        previous = entry;
    }
    for (uint32_t i = 0; i < l->initialiserCount; ++i) {
        const uint8_t* init = image + l->initialisers + 6 * i;
        uint16_t index = Read16(init), kind = Read16(init + 2), operand = Read16(init + 4);
        if (index >= l->globalCount) return c.Fail("initialiser of a missing global variable");
        // For these kinds the operand is an index into the constant pool; for VXL_INIT_STRING it
        // indexes the string offsets. An immediate operand gets no range check.
        bool constant = kind == VXL_INIT_INT || kind == VXL_INIT_FLOAT || kind == VXL_INIT_FIXED;
        if (constant && operand >= l->constantCount) return c.Fail("initialiser constant out of range");
        if (kind == VXL_INIT_STRING && operand >= l->stringCount) return c.Fail("initialiser string out of range");
    }
    return true;
}

bool CheckDebug(const Checker& c, uint64_t start, uint64_t end, VxlImageLayout* l) {
    const uint8_t* image = c.image;
    const uint32_t a = l->alignment;
    uint64_t d = start + 32;
    if (d + VXL_DEBUG_HEADER_SIZE > end) return c.Fail("debug chunk shorter than its header");
    l->debugStart = static_cast<uint32_t>(d);
    l->breakpointCount = Read32(image + d + 48);
    l->sourceSize = Read32(image + d + 52);
    // For a chunk at 1000, D is 1032 and the header ends at 1096; three breakpoints reach 1108,
    // which alignment 16 rounds up to 1120.
    uint64_t pos = d + VXL_DEBUG_HEADER_SIZE + uint64_t{l->breakpointCount} * 4;
    if (pos > end) return c.Fail("breakpoints past the end of the debug chunk");
    pos = AlignUp(pos, a);
    l->source = 0;
    if (l->sourceSize > 0) {
        l->source = static_cast<uint32_t>(pos);
        pos += l->sourceSize;
        if (pos > end) return c.Fail("source reference past the end of the debug chunk");
        pos = AlignUp(pos, a);
    }
    l->debugNames = static_cast<uint32_t>(pos);
    // Two modules with globals need three name tables, the global one first; without globals there
    // are two.
    uint32_t tables = l->moduleCount + (l->globalCount > 0 ? 1u : 0u);
    for (uint32_t i = 0; i < tables; ++i) {
        VxlNameTablePlace place;
        if (!VxlPlaceNameTable(image, pos, end, a, &place)) return c.Fail("variable names past the end of the debug chunk");
        // Tables have no directory, so each one is found only from the end of the one before.
        pos = place.end;
    }
    return true;
}

}  // namespace

// The alignment must not be 0. On failure, place may be partly written.
bool VxlPlaceNameTable(const uint8_t* image, uint64_t position, uint64_t end, uint32_t alignment,
                       VxlNameTablePlace* place) {
    if (position + 2 > end) return false;
    place->count = Read16(image + position);
    place->entries = static_cast<uint32_t>(position + 2);
    if (place->count == 0) {
        place->names = place->entries;
        // An empty table is just its 2-byte count, and its end is not aligned.
        place->end = place->entries;
        return true;
    }
    uint64_t entriesEnd = position + 2 + uint64_t{place->count} * 4;
    if (entriesEnd > end) return false;
    // A table at 100 with 3 names has entries from 102 to 114, and alignment 4 puts the names at
    // 116.
    uint64_t name = AlignUp(entriesEnd, alignment);
    place->names = static_cast<uint32_t>(name);
    for (uint32_t i = 0; i < place->count; ++i) {
        uint16_t length = Read16(image + place->entries + 4 * i + 2);
        // A length of 0 fails, as there is no room for the NUL. Names advance by their stated
        // length, so bytes after the NUL are skipped.
        if (name + length > end || !TerminatedWithin(image, name, name + length)) return false;
        name += length;
    }
    // Rounding may carry this past the limit; a following table is then refused by the first test
    // above.
    place->end = static_cast<uint32_t>(AlignUp(name, alignment));
    return true;
}

bool VxlCheckImage(const uint8_t* image, uint64_t size, VxlImageLayout* layout, const char** why) {
    Checker c{image, size, why};
    *layout = VxlImageLayout{};
    if (image == nullptr) return c.Fail("no image");
    if (size < VXL_SCRIPT_HEADER_END) return c.Fail("shorter than the script header");
    if (!TagIs(image, "VSCR", 4)) return c.Fail("not a script image");
    if (Read32(image + 48) != VXL_IMAGE_VERSION) return c.Fail("unknown version");
    // Widened to 64 bits so that the two 32-bit sizes cannot wrap to a small sum.
    uint64_t chunkEnd = uint64_t{Read32(image + 8)} + Read32(image + 4);
    if (chunkEnd > size) return c.Fail("script chunk past the end of the image");
    if (chunkEnd < VXL_SCRIPT_HEADER_END) return c.Fail("script chunk shorter than the script header");
    if (!CheckSections(c, chunkEnd, layout)) return false;

    // The debug chunk is the first chunk after the script that is not a fix-up chunk.
    uint64_t pos = chunkEnd;
    for (;;) {
        // An image that stops right after its script chunk fails here, since the chain needs at
        // least one more chunk header.
        if (pos + kChunkWords > size) return c.Fail("chunk chain runs past the end of the image");
        const uint8_t* header = image + pos;
        uint64_t next = pos + Read32(header + 8) + Read32(header + 4);
        if (TagIs(header, "EOFC", 4)) return true;
        bool fixup = TagIs(header, "POF", 3);
        // A chunk of some other kind ends the search, and the image passes with hasDebug false.
        if (!fixup && !TagIs(header, "VDBG", 4)) return true;
        if (next > size) return c.Fail("chunk past the end of the image");
        if (!fixup) {
            layout->hasDebug = true;
            return CheckDebug(c, pos, next, layout);
        }
        // A fix-up chunk with both sizes 0 would leave pos unchanged and the loop would never end.
        if (next == pos) return c.Fail("empty fix-up chunk");
        pos = next;
    }
}

uint64_t VxlImageExtent(const uint8_t* image, uint64_t limit) {
    uint64_t pos = 0;
    while (pos + kChunkWords <= limit) {
        uint64_t next = pos + Read32(image + pos + 8) + Read32(image + pos + 4);
        if (TagIs(image + pos, "EOFC", 4) || next <= pos) {
            // Sizes of 0 still count the 12-byte header: an end chunk at 432 gives 444, or 464
            // when its header size is 32 and its data size 0. The result never exceeds limit.
            uint64_t end = next > pos ? next : pos + kChunkWords;
            return end < limit ? end : limit;
        }
        pos = next;
    }
    return limit;
}
