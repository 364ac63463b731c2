// Compiled script images: a chunk file whose first chunk "VSCR" holds the script and whose first
// chunk after it that is not a fix-up chunk ("POF...") may be the debug chunk "VDBG". Values are
// little-endian; offsets are from the image start; "align" rounds a position up to a multiple of
// the image's alignment A, counted from the image start.
//
// Chunk header: 0 tag, 4 u32 data size, 8 u32 header size; the next chunk starts at
// start + header size + data size. The script header lies at offset 32 of the first chunk.
//
// Script header
//   48  u32  version, 2000
//   52  u32  string data size in bytes
//   56  u16  module count M            58  u16  global count G
//   60  u16  constant count K          62  u16  string count S
//   64  u16  initialiser count I       66  u16  alignment A (>= 1)
//
// Sections from offset 68
//   align  module table      M x {u32 entry position, u16 local count, u16 unused}
//          module names      M NUL-terminated texts, directly after the table
//   align  constant pool     K x u32
//   align  string offsets    S x u32, from the start of the string data
//          string data       directly after the offsets, NUL-terminated texts
//   align  initialisers      I x {u16 global index, u16 kind (31..35), u16 operand}
//   align  code              u16 words up to the end of the chunk
//
// Debug chunk, D = chunk start + 32
//   D+0   48 bytes  debug name        D+48  u32  breakpoint count B
//   D+52  u32       source size R     D+64  B x u32 breakpoint lines
//   then: align; R bytes of source reference and align (when R > 0);
//   the global name table (when G > 0), then one name table per module.
//   Name table: u16 N; when N > 0: N x {u16 element count, u16 name length}, align, the names
//   (each filling its length, NUL inside it), align.
#pragma once

#include <cstdint>

inline constexpr uint32_t VXL_IMAGE_VERSION = 2000;
inline constexpr uint32_t VXL_SCRIPT_HEADER_END = 68;
inline constexpr uint32_t VXL_DEBUG_NAME_SIZE = 48;
inline constexpr uint32_t VXL_DEBUG_HEADER_SIZE = 64;

// Initialiser kinds: the opcodes of the matching pushes.
inline constexpr uint16_t VXL_INIT_IMMEDIATE = 31;
inline constexpr uint16_t VXL_INIT_INT = 32;
inline constexpr uint16_t VXL_INIT_FLOAT = 33;
inline constexpr uint16_t VXL_INIT_FIXED = 34;
inline constexpr uint16_t VXL_INIT_STRING = 35;

// Where a name table's parts lie; `end` is the position after it.
struct VxlNameTablePlace {
    uint32_t count;
    uint32_t entries;
    uint32_t names;
    uint32_t end;
};

// Positions of a checked image (offsets from the image start).
struct VxlImageLayout {
    uint32_t stringDataSize;
    uint16_t moduleCount, globalCount, constantCount, stringCount, initialiserCount, alignment;
    uint32_t moduleTable, moduleNames, constants, stringOffsets, stringData, initialisers, code;
    uint32_t codeWords;
    bool hasDebug;
    uint32_t debugStart;  // D
    uint32_t breakpointCount;
    uint32_t sourceSize;
    uint32_t source;
    uint32_t debugNames;  // the global name table (or the first module's when G is 0)
};

// Checks everything the loader and the machine rely on against `size`. On failure returns false
// with `why` naming the damage.
bool VxlCheckImage(const uint8_t* image, uint64_t size, VxlImageLayout* layout, const char** why);

// Reads the name table at `position`; false when it does not fit before `end`.
bool VxlPlaceNameTable(const uint8_t* image, uint64_t position, uint64_t end, uint32_t alignment,
                       VxlNameTablePlace* place);

// The extent of an image the program built: up to the end of its "EOFC" chunk (or of the chunk
// where the walk leaves `limit`).
uint64_t VxlImageExtent(const uint8_t* image, uint64_t limit);

namespace vxl {
inline uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t AlignUp(uint64_t position, uint32_t alignment) {
    return (position + alignment - 1) / alignment * alignment;
}
}  // namespace vxl
