// Attribute trees as binary "ATRB" chunks. Integers are little-endian; offsets from the chunk
// start.
//
//    0  tag "ATRB"                      4  payload size: bytes from 48 to the padded payload end
//    8  data offset 48                 12  0
//   16  flags, bit 0: payload scrambled 20, 24  0
//   28  scramble key 0..255            32  format version (61005; 61004 and older: no blocks)
//   36  tree size                      40  string table size      44  string count
//   48  tree: one node record (the root) with everything below it
//       zero bytes to a multiple of 4 (61005 and later)
//       string table: u32 count, u32 offset[count] from the table start, zero-terminated texts
//       zero bytes to a multiple of 4
//       data blocks: u32 size and that many bytes each, in index order, unpadded
//       zero bytes to a multiple of 16, then the end chunk "EOFC" (32 bytes)
//
// Tree records start with a u16 head: 0x1 node, 0x2 attribute, 0x4 data, 0x8 end of a node's
// content (the whole head); value kind 0x20 signed, 0x40 unsigned, 0x80 float bits, 0x100 string
// index, 0x2000 block index; value width 0x200, 0x400, 0x800, 0x1000 = 1..4 bytes, stored as the
// low bytes and read back sign-extended.
//   node       head, name index (width), then attributes, data items, child nodes, end record
//   attribute  head, name index (4 bytes), value (width)
//   data       head, value (width)
// A node's flags travel as the unsigned attribute "ATR_NODE_FLAG". Fixed-point values have no
// record.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"
#include "effect/core/qmx_chunk.h"

class AtrNode;
class QmVariant;

inline constexpr uint32_t ATR_TAG_CONVERTER = VoMakeTag("ATRV");
inline constexpr uint32_t ATR_CHUNK_ATRB = QmxChunkTag("ATRB");
inline constexpr uint32_t ATR_BINARY_VERSION = 61005;
inline constexpr uint32_t ATR_BINARY_HEADER_SIZE = 48;
inline constexpr char ATR_NODE_FLAG_NAME[] = "ATR_NODE_FLAG";
// Nesting below which the reader stops descending (outside data may nest without end).
inline constexpr int32_t ATR_MAX_READ_DEPTH = 256;

inline constexpr uint16_t ATR_RECORD_NODE = 0x0001;
inline constexpr uint16_t ATR_RECORD_ATTRIBUTE = 0x0002;
inline constexpr uint16_t ATR_RECORD_DATA = 0x0004;
inline constexpr uint16_t ATR_RECORD_END = 0x0008;
inline constexpr uint16_t ATR_VALUE_SIGNED = 0x0020;
inline constexpr uint16_t ATR_VALUE_UNSIGNED = 0x0040;
inline constexpr uint16_t ATR_VALUE_FLOAT = 0x0080;
inline constexpr uint16_t ATR_VALUE_STRING = 0x0100;
inline constexpr uint16_t ATR_VALUE_BLOCK = 0x2000;
inline constexpr uint16_t ATR_VALUE_KIND_MASK = 0x21E0;

class AtrConverter : public QmxBase {
public:
    AtrConverter();
    ~AtrConverter() override;
    AtrConverter(const AtrConverter&) = delete;
    AtrConverter& operator=(const AtrConverter&) = delete;

    // For chunks the program built itself: the chunk's own sizes bound the reading.
    AtrNode* FromBinary(QmxChunkHeader* chunk);
    // For outside data: `available` bytes from the chunk's start. Every size, offset and index is
    // checked against them before use; a scrambled payload is unscrambled in place (and its flag
    // cleared) only after its header passed. Null for a chunk that cannot be read; a damaged
    // record ends its node and keeps what was read before it. Silent: the reason is kept in
    // GetReadError.
    AtrNode* FromBinary(QmxChunkHeader* chunk, uint64_t available);
    // A whole file holding an "ATRB" chunk at its start; null when it cannot be read.
    AtrNode* FromFile(const char* path);

    // 1 on success: the image (chunk and end chunk) is in `buffer` when given and in the
    // converter's own output copy. A buffer smaller than GetBinarySize is refused untouched.
    int32_t ToBinary(AtrNode* node, int32_t scramble, void* buffer, uint32_t capacity);
    uint32_t GetBinarySize(AtrNode* node) const;
    const void* GetOutput() const { return m_Output; }
    uint32_t GetOutputSize() const { return m_OutputSize; }
    // After reading: the string of the index, null outside the table.
    const char* GetString(int32_t index) const;
    // Why the last checked read refused the chunk or cut a node short; "" when it did neither.
    const char* GetReadError() const { return m_ReadError; }

    static uint32_t GetValueWidth(uint16_t head);
    static int32_t ReadSigned(const uint8_t* bytes, uint32_t width);

    struct _stringList;
    struct _bufferList;

private:
    struct Reader;
    struct Writer;

    // Reading.
    uint32_t ReadNode(const uint8_t* at, uint64_t room, AtrNode* parent, int32_t depth);
    uint32_t ReadAttribute(const uint8_t* at, uint64_t room, AtrNode* node, uint16_t head);
    uint32_t ReadData(const uint8_t* at, uint64_t room, AtrNode* node, uint16_t head);
    // Adds the record's value as an attribute or a data item; false when it names a block that is
    // not there.
    bool AddRecordValue(AtrNode* node, bool attribute, const char* name, uint16_t head, uint32_t value);
    // 1 found, 0 no block area (older files), -1 no such block.
    int32_t GetDataBlock(uint32_t index, const uint8_t** bytes, uint32_t* size) const;
    void Refuse(const char* why) { m_ReadError = why; }

    // Writing.
    void ClearWriteState();
    uint32_t AddString(const char* text);
    void AddBuffer(const void* bytes, uint32_t size);
    bool WriteNode(Writer& out, AtrNode* node);
    bool WriteValue(Writer& out, uint16_t record, const char* name, QmVariant& value);
    bool WriteStringTable(Writer& out);

    uint8_t* m_Output = nullptr;
    uint32_t m_OutputSize = 0;
    int32_t m_StringCount = 0;
    uint32_t m_DataBlockCount = 0;
    const uint8_t* m_StringTable = nullptr;
    uint32_t m_StringTableSize = 0;
    _stringList* m_Buckets[64] = {};
    const uint8_t* m_DataBlocks = nullptr;
    uint64_t m_DataBlocksSize = 0;
    _bufferList* m_Buffers = nullptr;
    _bufferList* m_BuffersTail = nullptr;
    const char* m_ReadError = "";
};

// Smallest width (1..4) that holds the value as a signed 32-bit number.
uint32_t AtrValueWidth(int32_t value);
// (text[0] xor text[1]) and 0x3F; 0 for an empty text.
uint32_t AtrStringHash(const char* text);
// The n low bytes of value, least significant first; returns n.
uint32_t AtrWriteLittleEndian(uint8_t* buffer, uint32_t value, uint32_t n);
// Upper bound of the tree, string table and data bytes of the node and everything below it.
uint64_t AtrEstimateBinarySize(AtrNode* node);
// Undoes the scramble of a chunk in place and clears its flag; nothing for a plain chunk.
void AtrUnscrambleChunk(QmxChunkHeader* chunk);
