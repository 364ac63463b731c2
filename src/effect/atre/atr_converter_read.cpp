// Reading "ATRB" chunks into attribute trees.
#include <bit>
#include <cstring>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_scramble.h"

namespace {

// Assembles the word byte by byte, so it works at unaligned addresses and on any host byte order.
// The casts come before the shifts so that a top byte of 0x80 or more does not shift into the sign
// of an int.
uint32_t AtrLoad32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t AtrLoad16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void AtrStore32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// 49 becomes 52 and 52 stays. The 64-bit type keeps offsets near 4 GiB from wrapping.
uint64_t AtrAlign4(uint64_t offset) {
    return (offset + 3) & ~uint64_t{3};
}

// Header words of an "ATRB" chunk.
constexpr uint32_t kAtrbPayloadSize = 4;
constexpr uint32_t kAtrbDataOffset = 8;
constexpr uint32_t kAtrbFlags = 16;
constexpr uint32_t kAtrbKey = 28;
constexpr uint32_t kAtrbVersion = 32;
constexpr uint32_t kAtrbTreeSize = 36;
constexpr uint32_t kAtrbTableSize = 40;
constexpr uint32_t kAtrbStringCount = 44;
// First version with padding after the tree and with a data-block area; the reader branches on it
// for both.
constexpr uint32_t kAtrbAlignedVersion = 61005;

}  // namespace

// Exactly one of the four width bits must be set. With none or several the width is 0: the record
// then has no value bytes and its value reads as 0. Head 0x0222 masks to 0x0200, so 1 byte.
uint32_t AtrConverter::GetValueWidth(uint16_t head) {
    switch (head & 0x1E00) {
        case 0x0200:
            return 1;
        case 0x0400:
            return 2;
        case 0x0800:
            return 3;
        case 0x1000:
            return 4;
        default:
            return 0;
    }
}

// Moves the top stored byte to the top of the word and shifts back arithmetically, which copies
// its sign bit down. One byte 0xF0 with shift 24 becomes 0xF0000000, then -16. Width 0 must leave
// early, because a shift by 32 is undefined.
int32_t AtrConverter::ReadSigned(const uint8_t* bytes, uint32_t width) {
    if (width == 0 || width > 4) return 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    const uint32_t shift = 32 - 8 * width;
    return static_cast<int32_t>(value << shift) >> shift;
}

// Uses the offset and size from the header unchecked, so the caller must already know that the
// payload lies inside its memory.
void AtrUnscrambleChunk(QmxChunkHeader* chunk) {
    if (chunk == nullptr) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(chunk);
    const uint32_t flags = AtrLoad32(bytes + kAtrbFlags);
    if ((flags & 1) == 0) return;
    const uint32_t start = AtrLoad32(bytes + kAtrbDataOffset);
    QmxUnscrambleBytes(AtrLoad32(bytes + kAtrbKey), bytes + start, AtrLoad32(bytes + kAtrbPayloadSize), nullptr);
    // Clearing the flag makes a second call do nothing; unscrambling the same bytes twice would
    // spoil them.
    AtrStore32(bytes + kAtrbFlags, flags & ~1u);
}

// Takes the limit from the chunk itself, for example offset 48 plus payload 100 gives 148. The
// payload check in the other overload then passes by construction, so the caller vouches for that
// much readable memory.
AtrNode* AtrConverter::FromBinary(QmxChunkHeader* chunk) {
    if (chunk == nullptr) return nullptr;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chunk);
    return FromBinary(chunk, uint64_t{AtrLoad32(bytes + kAtrbDataOffset)} + AtrLoad32(bytes + kAtrbPayloadSize));
}

// Works from the outside in: header, payload range, unscrambling, tree and table ranges, string
// offsets, and only then the records. Each step relies on the ones before it, so the order
// matters.
AtrNode* AtrConverter::FromBinary(QmxChunkHeader* chunk, uint64_t available) {
    // Results of an earlier read are dropped first, so a refused chunk does not leave the old
    // string table or error text in place.
    m_ReadError = "";
    m_StringTable = nullptr;
    m_StringTableSize = 0;
    m_StringCount = 0;
    m_DataBlocks = nullptr;
    m_DataBlocksSize = 0;
    m_OutputSize = 0;
    if (chunk == nullptr) {
        Refuse("no chunk");
        return nullptr;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(chunk);
    // The length is tested before the tag, so the tag is read only when a whole chunk header is
    // there.
    if (available < QMX_CHUNK_HEADER_SIZE || chunk->GetTag() != ATR_CHUNK_ATRB) {
        Refuse(available < QMX_CHUNK_HEADER_SIZE ? "chunk header cut short" : "not an ATRB chunk");
        return nullptr;
    }
    const uint64_t dataOffset = AtrLoad32(bytes + kAtrbDataOffset);
    if (dataOffset < ATR_BINARY_HEADER_SIZE || available < ATR_BINARY_HEADER_SIZE) {
        Refuse(dataOffset < ATR_BINARY_HEADER_SIZE ? "no header extension" : "header extension cut short");
        return nullptr;
    }
    // Summed in 64 bits, so two large header words cannot wrap to a small end that would pass the
    // check.
    const uint64_t payloadEnd = dataOffset + AtrLoad32(bytes + kAtrbPayloadSize);
    if (payloadEnd > available) {
        Refuse("payload runs past the data");
        return nullptr;
    }
    // Must follow the range check, since it rewrites the payload in place, and precede any look at
    // tree or strings. The words read next lie below offset 48 and so outside the scrambled range.
    AtrUnscrambleChunk(chunk);

    const uint32_t version = AtrLoad32(bytes + kAtrbVersion);
    // A tree size of 50 ends at 98. The table then starts at 100 from version 61005 on, and
    // directly at 98 in older files.
    const uint64_t treeEnd = uint64_t{ATR_BINARY_HEADER_SIZE} + AtrLoad32(bytes + kAtrbTreeSize);
    const uint64_t tableStart = version >= kAtrbAlignedVersion ? AtrAlign4(treeEnd) : treeEnd;
    const uint64_t tableSize = AtrLoad32(bytes + kAtrbTableSize);
    const int32_t count = static_cast<int32_t>(AtrLoad32(bytes + kAtrbStringCount));
    // The second test also covers padding: if rounding alone moves the table start past the
    // payload, it fails even for an empty table.
    if (treeEnd > payloadEnd || tableStart + tableSize > payloadEnd) {
        Refuse(treeEnd > payloadEnd ? "tree runs past the payload" : "string table runs past the payload");
        return nullptr;
    }
    // The table needs its count word and one offset per string, so 3 strings take at least 16
    // bytes. With no strings, a table of size 0 is accepted.
    if (count < 0 || (count > 0 && 4 + 4 * uint64_t(count) > tableSize)) {
        Refuse("string count does not fit the table");
        return nullptr;
    }
    const uint8_t* table = bytes + tableStart;
    // A string is terminated inside the table when it starts at or before the last zero byte.
    uint64_t lastZero = 0;
    // Needed beside lastZero, whose 0 could mean either a zero at position 0 or none found.
    bool anyZero = false;
    for (uint64_t i = tableSize; i-- > 0;)
        if (table[i] == 0) {
            lastZero = i;
            anyZero = true;
            break;
        }
    // One backward scan has found the last zero, so each string needs just a comparison instead of
    // a search for its end. GetString relies on this check and does none of its own on offsets.
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = AtrLoad32(table + 4 + 4 * static_cast<uint64_t>(i));
        if (!anyZero || offset >= tableSize || offset > lastZero) {
            Refuse("string not terminated inside the table");
            return nullptr;
        }
    }
    m_StringTable = table;
    m_StringTableSize = static_cast<uint32_t>(tableSize);
    m_StringCount = count;
    // Older versions keep m_DataBlocks null, which GetDataBlock reports as 0, no block area.
    if (version >= kAtrbAlignedVersion) {
        const uint64_t blocksStart = AtrAlign4(tableStart + tableSize);
        // An absent or empty area still gets a non-null pointer, with size 0. A lookup then
        // answers -1, a missing block, instead of 0.
        m_DataBlocks = bytes + (blocksStart < payloadEnd ? blocksStart : payloadEnd);
        m_DataBlocksSize = blocksStart < payloadEnd ? payloadEnd - blocksStart : 0;
    }

    // A temporary parent for the tree: ReadNode hangs what it reads under a parent, so the real
    // root becomes this node's child.
    AtrNode* root = AtrNewNode(nullptr, nullptr);
    if (root == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        Refuse("no memory for the tree");
        return nullptr;
    }
    m_OutputSize = ReadNode(bytes + ATR_BINARY_HEADER_SIZE, treeEnd - ATR_BINARY_HEADER_SIZE, root, 0);
    // The children are detached before the holder is deleted, as they are the result. It is null
    // when no node was read.
    AtrNode* node = root->ReleaseChildren();
    AtrDeleteNode(root, nullptr);
    // These point into the caller's chunk, which may be freed after the call, as FromFile does.
    m_StringTable = nullptr;
    m_DataBlocks = nullptr;
    m_StringCount = 0;
    return node;
}

const char* AtrConverter::GetString(int32_t index) const {
    if (m_StringTable == nullptr || index < 0 || index >= m_StringCount) return nullptr;
    return reinterpret_cast<const char*>(m_StringTable +
                                         AtrLoad32(m_StringTable + 4 + 4 * static_cast<uint64_t>(index)));
}

// Blocks are unpadded and have no offset table, so the position is found by stepping over the
// earlier ones. With sizes 3 and 5, block 1 starts at 7 and its bytes at 11.
int32_t AtrConverter::GetDataBlock(uint32_t index, const uint8_t** bytes, uint32_t* size) const {
    if (m_DataBlocks == nullptr) return 0;
    uint64_t position = 0;
    for (uint32_t i = 0;; ++i) {
        // Also ends the search for an index that is too large: each step advances by at least 4
        // bytes, so the end of the area is reached.
        if (position + 4 > m_DataBlocksSize) return -1;
        const uint32_t length = AtrLoad32(m_DataBlocks + position);
        if (position + 4 + length > m_DataBlocksSize) return -1;
        if (i == index) {
            *bytes = m_DataBlocks + position + 4;
            *size = length;
            return 1;
        }
        position += 4 + uint64_t{length};
    }
}

// Reads one node with everything below it and returns the bytes used, or 0 when no node could be
// started. The count lets the caller step to the next record.
uint32_t AtrConverter::ReadNode(const uint8_t* at, uint64_t room, AtrNode* parent, int32_t depth) {
    if (room < 2 || (AtrLoad16(at) & ATR_RECORD_NODE) == 0) {
        if (room < 2) Refuse("tree ends inside a record");
        return 0;
    }
    const uint16_t head = AtrLoad16(at);
    const uint32_t width = GetValueWidth(head);
    if (2 + uint64_t{width} > room) {
        Refuse("tree ends inside a node record");
        return 0;
    }
    // The node joins its parent before its content is read, so what was read before a damaged
    // record stays in the tree.
    AtrNode* node = AtrNewNode(parent, nullptr);
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    node->SetName(GetString(ReadSigned(at + 2, width)));
    uint64_t position = 2 + width;
    while (true) {
        // position never exceeds room, because each record reader checks that its record fits
        // before returning a length. The subtraction therefore cannot wrap.
        if (room - position < 2) {
            Refuse("tree ends inside a node");
            break;
        }
        const uint16_t record = AtrLoad16(at + position);
        uint32_t used = 0;
        switch (record & 0xF) {
            case ATR_RECORD_NODE:
                // The root has depth 0, so the deepest node read has depth 255. This bounds the
                // recursion and with it the stack used.
                if (depth + 1 >= ATR_MAX_READ_DEPTH) {
                    Refuse("nodes nested too deeply");
                    return static_cast<uint32_t>(position);
                }
                used = ReadNode(at + position, room - position, node, depth + 1);
                break;
            case ATR_RECORD_ATTRIBUTE:
                used = ReadAttribute(at + position, room - position, node, record);
                break;
            case ATR_RECORD_DATA:
                used = ReadData(at + position, room - position, node, record);
                break;
            case ATR_RECORD_END:
                // The end record's 2 bytes are included, so the parent continues at the record
                // after this node.
                return static_cast<uint32_t>(position + 2);
            default:
                break;
        }
        // Zero means the record was unknown or unreadable. position still points at it, so the
        // parent resumes on the same record and stops there in turn.
        if (used == 0) break;
        position += used;
    }
    return static_cast<uint32_t>(position);
}

// True also when nothing was added, as for an unknown kind: the record is then simply skipped by
// its length. Only a missing block gives false, which makes the reader stop the node.
bool AtrConverter::AddRecordValue(AtrNode* node, bool attribute, const char* name, uint16_t head, uint32_t value) {
    const uint16_t kind = head & ATR_VALUE_KIND_MASK;
    if (kind == ATR_VALUE_BLOCK) {
        const uint8_t* block = nullptr;
        uint32_t size = 0;
        if (GetDataBlock(value, &block, &size) < 0) {
            Refuse("record names a missing data block");
            return false;
        }
        // Empty blocks, and blocks of files without a block area, add nothing.
        if (block == nullptr || size == 0) return true;
        if (attribute)
            node->AddAttributeData(name, block, size);
        else
            node->AddDataBlock(block, size);
        return true;
    }
    switch (kind) {
        case ATR_VALUE_SIGNED:
            attribute ? (void)node->AddAttributeInt(name, static_cast<int32_t>(value))
                      : (void)node->AddDataInt(static_cast<int32_t>(value));
            break;
        case ATR_VALUE_UNSIGNED:
            attribute ? (void)node->AddAttributeUnsigned(name, value) : (void)node->AddDataUnsigned(value);
            break;
        // The value holds the float's bit pattern, so it is reinterpreted, not converted:
        // 0x3F800000 becomes 1.0.
        case ATR_VALUE_FLOAT:
            attribute ? (void)node->AddAttributeFloat(name, std::bit_cast<float>(value))
                      : (void)node->AddDataFloat(std::bit_cast<float>(value));
            break;
        case ATR_VALUE_STRING: {
            const char* text = GetString(static_cast<int32_t>(value));
            attribute ? (void)node->AddAttributeText(name, text) : (void)node->AddDataString(text);
            break;
        }
        default:
            break;
    }
    return true;
}

// The name index has a fixed 4 bytes, so an attribute takes 6 plus the value width: 7 bytes for a
// one-byte value.
uint32_t AtrConverter::ReadAttribute(const uint8_t* at, uint64_t room, AtrNode* node, uint16_t head) {
    const uint32_t width = GetValueWidth(head);
    if (6 + uint64_t{width} > room) {
        Refuse("tree ends inside an attribute record");
        return 0;
    }
    const char* name = GetString(ReadSigned(at + 2, 4));
    // Unsigned values are sign-extended as well, so 200 has to be stored as C8 00; a lone C8 would
    // come back as 0xFFFFFFC8.
    const uint32_t value = static_cast<uint32_t>(ReadSigned(at + 6, width));
    // This name goes to the node's flags and is not added as an attribute. The value kind in the
    // head is not looked at here.
    if (name != nullptr && std::strcmp(name, ATR_NODE_FLAG_NAME) == 0) {
        node->SetFlags(0, value);
        return 6 + width;
    }
    return AddRecordValue(node, true, name, head, value) ? 6 + width : 0;
}

// A data item has no name, so its value follows the head directly and the record takes 2 plus the
// width, at most 6 bytes.
uint32_t AtrConverter::ReadData(const uint8_t* at, uint64_t room, AtrNode* node, uint16_t head) {
    const uint32_t width = GetValueWidth(head);
    if (2 + uint64_t{width} > room) {
        Refuse("tree ends inside a data record");
        return 0;
    }
    const uint32_t value = static_cast<uint32_t>(ReadSigned(at + 2, width));
    return AddRecordValue(node, false, nullptr, head, value) ? 2 + width : 0;
}
