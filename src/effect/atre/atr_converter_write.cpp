// Writing attribute trees as "ATRB" chunks.
#include <cstring>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_converter_lists.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_scramble.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_random.h"

namespace {

constexpr char kAtrWriterSource[] = "atr_converter_write";

// The width is coded as a single bit above the low byte: width 1 gives 0x0200, width 2 gives
// 0x0400 and width 4 gives 0x1000.
uint16_t AtrWidthBits(uint32_t width) {
    return static_cast<uint16_t>(0x0100u << width);
}

}  // namespace

// A bounded cursor over the output: a write that does not fit is refused and marks the writer.
struct AtrConverter::Writer {
    uint8_t* bytes;
    uint64_t capacity;
    uint64_t position = 0;
    bool overflow = false;

    // A refused write leaves the position alone, so a later, shorter write may still succeed. The
    // overflow mark is not taken back, and the output counts only if it is clear at the end.
    bool Fits(uint64_t count) {
        if (position + count <= capacity) return true;
        overflow = true;
        return false;
    }
    void Put(const void* data, uint64_t count) {
        if (count == 0 || !Fits(count)) return;
        std::memcpy(bytes + position, data, count);
        position += count;
    }
    void PutLittleEndian(uint32_t value, uint32_t width) {
        if (!Fits(width)) return;
        position += AtrWriteLittleEndian(bytes + position, value, width);
    }
    void Put16(uint16_t value) { PutLittleEndian(value, 2); }
    void Put32(uint32_t value) { PutLittleEndian(value, 4); }
    void PadTo(uint64_t alignment) {
        // Rounds up to the next multiple: position 50 with alignment 4 becomes 52 and two zero
        // bytes are written, while 52 stays 52.
        const uint64_t padded = (position + alignment - 1) / alignment * alignment;
        if (!Fits(padded - position)) return;
        std::memset(bytes + position, 0, padded - position);
        position = padded;
    }
    // Patches a field that is already written. There is no bounds check and the position does not
    // move, so the four bytes must lie inside the output.
    void Store32(uint64_t at, uint32_t value) { AtrWriteLittleEndian(bytes + at, value, 4); }
};

// A record is a 16-bit tag with record, kind and width bits, then for an attribute a name index of
// four bytes, then the value word in its own width. Strings and blocks are not stored in place;
// the word is their index.
bool AtrConverter::WriteValue(Writer& out, uint16_t record, const char* name, QmVariant& value) {
    uint16_t kind;
    uint32_t word;
    switch (value.GetType()) {
        case QM_VARIANT_SINT:
            kind = ATR_VALUE_SIGNED;
            word = value.GetRaw();
            break;
        case QM_VARIANT_UINT:
            kind = ATR_VALUE_UNSIGNED;
            word = value.GetRaw();
            break;
        case QM_VARIANT_FLOAT:
            kind = ATR_VALUE_FLOAT;
            word = value.GetRaw();
            break;
        case QM_VARIANT_STRING:
            kind = ATR_VALUE_STRING;
            word = AddString(value.GetString());
            break;
        case QM_VARIANT_BUF:
            kind = ATR_VALUE_BLOCK;
            // Read before AddBuffer runs, so the word is the number of blocks listed ahead of this
            // one.
            word = m_DataBlockCount;
            AddBuffer(value.GetDataPtr(), value.GetDataSize());
            break;
        default:
            return true;  // fixed point has no record
    }
    // The value's string goes into the pool before the attribute's name.
    const uint32_t nameIndex = record == ATR_RECORD_ATTRIBUTE ? AddString(name) : 0;
    const uint32_t width = AtrValueWidth(static_cast<int32_t>(word));
    out.Put16(static_cast<uint16_t>(record | kind | AtrWidthBits(width)));
    if (record == ATR_RECORD_ATTRIBUTE) out.Put32(nameIndex);
    out.PutLittleEndian(word, width);
    return !out.overflow;
}

// The record carries no counts, so the end record is what closes a node, even an empty one.
// Children are written by recursion between the node's data items and its end record.
bool AtrConverter::WriteNode(Writer& out, AtrNode* node) {
    const uint32_t nameIndex = AddString(node->GetName());
    const uint32_t width = AtrValueWidth(static_cast<int32_t>(nameIndex));
    out.Put16(static_cast<uint16_t>(ATR_RECORD_NODE | AtrWidthBits(width)));
    out.PutLittleEndian(nameIndex, width);
    // Node flags travel as an ordinary attribute; a node that already has one of that name keeps
    // it, so the name is not written twice.
    if (node->GetFlags() != 0 && !node->HasAttribute(ATR_NODE_FLAG_NAME)) {
        QmVariant flags(node->GetFlags());
        WriteValue(out, ATR_RECORD_ATTRIBUTE, ATR_NODE_FLAG_NAME, flags);
    }
    // The results of WriteValue are not tested here: a write that did not fit stays marked in the
    // writer and shows in the return value below.
    for (int32_t i = 0; AtrAttribute* attribute = node->GetAttribute(i); ++i)
        WriteValue(out, ATR_RECORD_ATTRIBUTE, attribute->GetName(), *attribute->GetValue());
    for (AtrData* item = node->GetData(0); item != nullptr; item = item->GetNext())
        WriteValue(out, ATR_RECORD_DATA, nullptr, *item);
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext())
        if (!WriteNode(out, child)) return false;
    out.Put16(ATR_RECORD_END);
    return !out.overflow;
}

// Must run after the whole tree, because WriteNode and WriteValue fill the pool.
bool AtrConverter::WriteStringTable(Writer& out) {
    const uint32_t count = static_cast<uint32_t>(m_StringCount);
    const char** texts = nullptr;
    if (count != 0) {
        texts = static_cast<const char**>(
            QmxWorkAlloc(static_cast<uint32_t>(count * sizeof(const char*)), 0, kAtrWriterSource, __LINE__));
        if (texts == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return false;
        }
        // The buckets are not in index order, so each text is first put into its index slot.
        // Nothing here clears the array and strlen reads each slot, so the indices must cover 0 to
        // count - 1 without a gap.
        for (_stringList* head : m_Buckets)
            for (_stringList* entry = head; entry != nullptr; entry = entry->next) texts[entry->index] = entry->text.CStr();
    }
    out.Put32(count);
    // Offsets count from the start of the table. For "a" and "bc" they are 12 and 14, and the
    // table is 17 bytes long.
    uint64_t offset = 4 + 4 * uint64_t{count};
    for (uint32_t i = 0; i < count; ++i) {
        out.Put32(static_cast<uint32_t>(offset));
        offset += std::strlen(texts[i]) + 1;
    }
    for (uint32_t i = 0; i < count; ++i) out.Put(texts[i], std::strlen(texts[i]) + 1);
    if (texts != nullptr) QmxWorkFree(texts, kAtrWriterSource, __LINE__);
    return !out.overflow;
}

int32_t AtrConverter::ToBinary(AtrNode* node, int32_t scramble, void* buffer, uint32_t capacity) {
    if (m_Output != nullptr) QmxWorkFree(m_Output, kAtrWriterSource, __LINE__);
    m_Output = nullptr;
    m_OutputSize = 0;
    // Each conversion starts clean: the pool, the block list and its count, and the status.
    ClearWriteState();
    ClearFlags(QMX_FLAG_FAILED);
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    const uint32_t needed = GetBinarySize(node);
    void* own = nullptr;
    if (buffer == nullptr) {
        capacity = needed;
        own = QmxWorkAlloc(capacity, 16, kAtrWriterSource, __LINE__);
        if (own == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return 0;
        }
        buffer = own;
    } else if (capacity < needed) {
        // Checked before a byte of the caller's buffer is touched.
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }

    Writer out{static_cast<uint8_t*>(buffer), capacity};
    // The header fields come to 48 bytes. ATR_BINARY_HEADER_SIZE has to agree, because the sizes
    // below are the position minus that constant.
    out.Put("ATRB", 4);
    out.Put32(0);  // payload size, below
    out.Put32(ATR_BINARY_HEADER_SIZE);
    for (int i = 0; i < 5; ++i) out.Put32(0);
    out.Put32(ATR_BINARY_VERSION);
    for (int i = 0; i < 3; ++i) out.Put32(0);  // tree size, table size, string count
    bool written = WriteNode(out, node);
    // Tree and table sizes are taken before the padding, so a reader has to round up to 4 to find
    // the next part.
    const uint64_t treeSize = out.position - ATR_BINARY_HEADER_SIZE;
    out.PadTo(4);
    const uint64_t tableStart = out.position;
    written = written && WriteStringTable(out);
    const uint64_t tableSize = out.position - tableStart;
    out.PadTo(4);
    for (_bufferList* entry = m_Buffers; written && entry != nullptr; entry = entry->next) {
        out.Put32(entry->size);
        out.Put(entry->bytes, entry->size);
    }
    out.PadTo(16);
    const uint64_t payloadSize = out.position - ATR_BINARY_HEADER_SIZE;
    // The end chunk opens like the header: four letters, a size of 0 and its own length, 32. It is
    // not part of the payload size.
    const uint8_t end[32] = {'E', 'O', 'F', 'C', 0, 0, 0, 0, 32};
    out.Put(end, sizeof(end));
    if (!written || out.overflow || IsFailed()) {
        AddFlags(QMX_FLAG_FAILED);
        if (own != nullptr) QmxWorkFree(own, kAtrWriterSource, __LINE__);
        return 0;
    }
    out.Store32(4, static_cast<uint32_t>(payloadSize));
    out.Store32(36, static_cast<uint32_t>(treeSize));
    out.Store32(40, static_cast<uint32_t>(tableSize));
    out.Store32(44, static_cast<uint32_t>(m_StringCount));
    // Only the payload is scrambled, and in place, so a caller's buffer ends up with the same
    // bytes as m_Output. The header stays plain, with the key at offset 28 and the mark at 16.
    if (scramble != 0) {
        const uint32_t key = static_cast<uint32_t>(QmxRandInt(255));
        out.Store32(28, key);
        out.Store32(16, 1);
        QmxScrambleBytes(key, out.bytes + ATR_BINARY_HEADER_SIZE, static_cast<uint32_t>(payloadSize), nullptr);
    }
    const uint32_t total = static_cast<uint32_t>(out.position);
    // The converter keeps a copy of its own, cut to the bytes written, even when the caller gave a
    // buffer. If this allocation fails the result is 0, although that buffer is already filled.
    m_Output = static_cast<uint8_t*>(QmxWorkAlloc(total, 16, kAtrWriterSource, __LINE__));
    if (m_Output == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
    } else {
        std::memcpy(m_Output, buffer, total);
        m_OutputSize = total;
    }
    if (own != nullptr) QmxWorkFree(own, kAtrWriterSource, __LINE__);
    return IsFailed() ? 0 : 1;
}
