// The converter's own state (string pool, data-block list, output copy), the size estimate and
// reading from files.
#include "effect/atre/atr_converter.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "effect/atre/atr_converter_lists.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_path.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_heap.h"

namespace {

constexpr char kAtrConverterSource[] = "atr_converter";
// Waiting for a busy file gives up after this many 1 ms naps.
constexpr int32_t kAtrFileBusyNaps = 10000;

// Rounds up to a multiple of 4: 5 gives 8, while 8 stays 8. Adding 3 carries any remainder over
// the boundary and the mask then drops the low two bits.
uint64_t AtrRound4(uint64_t bytes) {
    return (bytes + 3) & ~uint64_t{3};
}

// Counts the terminating zero before rounding, so "abc" costs 4 and "abcd" costs 8. A null text is
// costed like an empty one, 4 bytes.
uint64_t AtrTextCost(const char* text) {
    return AtrRound4(std::strlen(text != nullptr ? text : "") + 1);
}

// The value part of an attribute or data record in the estimate.
uint64_t AtrValueCost(AtrData* value) {
    // The 8 added for a string is a value of up to 4 bytes (its index) plus its 4-byte offset in
    // the string table. For a block it is the index plus the 4-byte size in front of the bytes.
    // Everything else is at most a 4-byte value.
    switch (value->GetType()) {
        case QM_VARIANT_STRING:
            return AtrTextCost(value->GetString()) + 8;
        case QM_VARIANT_BUF:
            return AtrRound4(value->GetDataSize()) + 8;
        default:
            return 4;
    }
}

}  // namespace

AtrConverter::AtrConverter() {
    SetTag(ATR_TAG_CONVERTER);
}

AtrConverter::~AtrConverter() {
    ClearWriteState();
    if (m_Output != nullptr) QmxWorkFree(m_Output, kAtrConverterSource, __LINE__);
    m_Output = nullptr;
}

// Returns the string pool and block list to their empty state. Both counters restart at 0 together
// with the lists, because the next indices are taken from them.
void AtrConverter::ClearWriteState() {
    for (_stringList*& head : m_Buckets) {
        for (_stringList* entry = head; entry != nullptr;) {
            // The link is read before the entry is deleted, since it lives inside the entry.
            _stringList* next = entry->next;
            delete entry;
            entry = next;
        }
        head = nullptr;
    }
    for (_bufferList* entry = m_Buffers; entry != nullptr;) {
        _bufferList* next = entry->next;
        delete entry;
        entry = next;
    }
    m_Buffers = nullptr;
    // AddBuffer tells an empty list by its tail, so the tail has to be reset along with the head.
    m_BuffersTail = nullptr;
    m_DataBlockCount = 0;
    m_StringCount = 0;
}

// Pools equal texts under one index, numbered 0, 1, 2 in order of first use. A failure also
// returns 0, which is a valid index, so only the failed flag tells the two apart.
uint32_t AtrConverter::AddString(const char* text) {
    if (text == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    // Walks the links rather than the entries: when no text matches, link is the empty slot at the
    // chain's end, which works for an empty bucket too.
    _stringList** link = &m_Buckets[AtrStringHash(text)];
    for (; *link != nullptr; link = &(*link)->next)
        if (std::strcmp((*link)->text.CStr(), text) == 0) return (*link)->index;
    _stringList* entry = new _stringList();
    if (entry == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    entry->text.Assign(text);
    entry->index = static_cast<uint32_t>(m_StringCount++);
    *link = entry;
    return entry->index;
}

// Appends at the tail because a block's index is its position in the list. Equal blocks are not
// merged. The bytes must stay valid until the blocks have been written.
void AtrConverter::AddBuffer(const void* bytes, uint32_t size) {
    _bufferList* entry = new _bufferList();
    if (entry == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    entry->bytes = bytes;
    entry->size = size;
    if (m_BuffersTail == nullptr)
        m_Buffers = entry;
    else
        m_BuffersTail->next = entry;
    m_BuffersTail = entry;
    ++m_DataBlockCount;
}

// The ranges are signed because the reader extends the top bit: 127 fits one byte, but 128 needs
// two, as a lone 0x80 would come back as -128.
uint32_t AtrValueWidth(int32_t value) {
    if (value >= -128 && value <= 127) return 1;
    if (value >= -32768 && value <= 32767) return 2;
    if (value >= -8388608 && value <= 8388607) return 3;
    return 4;
}

// The mask keeps the result in 0..63, one value per bucket. A one-character text is fine, since
// text[1] is then its terminating zero. "ab" gives 0x61 xor 0x62 = 3.
uint32_t AtrStringHash(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    return (static_cast<uint8_t>(text[0]) ^ static_cast<uint8_t>(text[1])) & 0x3F;
}

// Writing 0x1234 with n = 2 stores 34 12. n must not exceed 4, the width of the value.
uint32_t AtrWriteLittleEndian(uint8_t* buffer, uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(value >> (8 * i));
    return n;
}

uint64_t AtrEstimateBinarySize(AtrNode* node) {
    if (node == nullptr) return 0;
    // The 10 is a 2-byte head, a name index of up to 4 bytes and the name's 4-byte table offset;
    // the 2 is the end record. Names are counted at every use although the pool stores each once,
    // which keeps this an upper bound.
    uint64_t size = AtrTextCost(node->GetName()) + 10 + 2;
    // The flags attribute is written without being one of the node's attributes.
    if (node->GetFlags() != 0 && !node->HasAttribute(ATR_NODE_FLAG_NAME))
        size += AtrTextCost(ATR_NODE_FLAG_NAME) + 10 + 4;
    for (int32_t i = 0; AtrAttribute* attribute = node->GetAttribute(i); ++i)
        size += AtrTextCost(attribute->GetName()) + 10 + AtrValueCost(attribute->GetValue());
    for (AtrData* item = node->GetData(0); item != nullptr; item = item->GetNext()) size += 2 + AtrValueCost(item);
    // Recurses into the children only; siblings of the node passed in are not counted.
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext())
        size += AtrEstimateBinarySize(child);
    return size;
}

uint32_t AtrConverter::GetBinarySize(AtrNode* node) const {
    // Header 48, end chunk 32, the string count and the worst padding after the tree (3), the
    // table (3) and the blocks (15): 105, kept at a multiple of 16.
    const uint64_t size = AtrEstimateBinarySize(node) + 112;
    // The sum is 64-bit and clamped, so a huge tree cannot wrap round to a small size.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

AtrNode* AtrConverter::FromFile(const char* path) {
    QmString expanded;
    QmxFile file(AtrExpandPath(expanded, path).CStr());
    for (int32_t nap = 0; nap < kAtrFileBusyNaps && file.IsBusy(); ++nap)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop also ends when the naps run out, so the busy state is asked once more.
    if (file.IsFailed() || file.IsBusy()) return nullptr;
    const uint32_t size = file.GetSize();
    if (size == 0 || file.IsFailed()) return nullptr;
    void* bytes = QmxWorkAlloc(size, 16, kAtrConverterSource, __LINE__);
    if (bytes == nullptr) return nullptr;
    AtrNode* node = nullptr;
    // The real file size is passed as the limit, so the sizes in the header are checked against
    // what was loaded.
    if (file.Read(bytes, 0, size) > 0 && !file.IsFailed())
        node = FromBinary(static_cast<QmxChunkHeader*>(bytes), size);
    QmxWorkFree(bytes, kAtrConverterSource, __LINE__);
    return node;
}
