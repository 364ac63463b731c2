// Polygon collision files (".col"): groups of triangles, each group tagged with a 32-bit
// attribute. All values little-endian.
//
//   offset  size  field
//   0       4     magic "COL0"
//   4       4     version "001\0"
//   8       36    written by the exporting tool, not read
//   44      4     group count G (signed 32-bit; 0 or less: no groups)
//   48      ...   G groups, back to back:
//
//   group   size  field
//   0       4     not read
//   4       4     attribute (unsigned 32-bit collision category and surface bits)
//   8       24    not read
//   32      4     triangle count T (signed 32-bit)
//   36      52*T  triangles when T > 0, otherwise nothing
//
//   triangle size  field
//   0        16   not read
//   16       12   first vertex  x, y, z (32-bit floats)
//   28       12   second vertex
//   40       12   third vertex
//
// A file that ends early reads as zeros from its end on; counts are capped at the records that
// start inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace colfile {

inline constexpr char kMagic[4] = {'C', 'O', 'L', '0'};
inline constexpr char kVersion[4] = {'0', '0', '1', '\0'};

struct ColFileHeader {
    char magic[4];         // 0
    char version[4];       // 4
    uint8_t reserved[36];  // 8
};
static_assert(sizeof(ColFileHeader) == 44);

struct ColGroupHeader {
    uint32_t reserved0;      // 0
    uint32_t attribute;      // 4
    uint8_t reserved1[24];   // 8
};
static_assert(sizeof(ColGroupHeader) == 32);

struct ColTriangle {
    uint8_t reserved[16];  // 0
    float vertices[3][3];  // 16, 28, 40
};
static_assert(sizeof(ColTriangle) == 52);
static_assert(offsetof(ColTriangle, vertices) == 16);

// Reads forward through a buffer. A read past the end copies what remains, zero-fills the rest of
// the destination and leaves the cursor at the end; nothing outside the buffer is touched.
class ReadCursor {
public:
    ReadCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    void Read(void* out, size_t length) {
        const size_t available = Remaining() < length ? Remaining() : length;
        if (available > 0) std::memcpy(out, m_Data + m_Position, available);
        if (available < length) std::memset(static_cast<uint8_t*>(out) + available, 0, length - available);
        m_Position += available;
    }

    int32_t ReadInt32() {
        int32_t value = 0;
        Read(&value, sizeof(value));
        return value;
    }

    size_t Remaining() const { return m_Size - m_Position; }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// True when the first 8 bytes carry the magic and the version.
inline bool HasColSignature(const uint8_t* data, size_t size) {
    return size >= 8 && std::memcmp(data, kMagic, 4) == 0 && std::memcmp(data + 4, kVersion, 4) == 0;
}

}  // namespace colfile
