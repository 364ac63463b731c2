// The data list of a node: unnamed values in order, linked through AtrData's next link.
#include "effect/atre/atr_node.h"

#include "effect/atre/atr_history.h"
#include "effect/core/qmx_text_parse.h"
#include "framework/base/vo_debug.h"

namespace {

// Records the addition of a ready item.
AtrData* AtrRecordAddedData(AtrNode* node, AtrData* item) {
    // A null item passes straight through, so the adders can hand over a failed NewData result
    // without a check of their own.
    if (item != nullptr && node->IsRecording()) node->GetHistoryManager()->RecordAddData(node, item, "ADD DATA");
    return item;
}

// The item a new one goes after for an index (negative appends, 0 heads, n goes after item n - 1
// or at the end of a shorter list); null to head the list.
AtrData* AtrDataInsertionPoint(const AtrNode* node, int32_t index) {
    // GetData(0) is null exactly when the list is empty, and then every index means the head. With
    // two items, index 1 gives the first, while index 5 and -1 both give the last.
    if (index == 0 || node->GetData(0) == nullptr) return nullptr;
    AtrData* after = index > 0 ? node->GetData(index - 1) : nullptr;
    return after != nullptr ? after : node->GetData(-1);
}

// The last item of a chain and its length; null for a chain that runs back into itself.
AtrData* AtrChainEnd(AtrData* chain, uint32_t* length) {
    AtrData* slow = chain;
    AtrData* last = chain;
    uint32_t count = 1;
    while (last->GetNext() != nullptr) {
        last = last->GetNext();
        ++count;
        // slow moves on every second step of last, so in a straight chain it stays behind and the
        // two can only meet in a loop. For A, B and back to A, last goes B, A, B while slow goes
        // A, B, B: they meet at count 4 and null is returned, with length unwritten.
        if ((count & 1) == 1) slow = slow->GetNext();
        if (last == slow) return nullptr;
    }
    *length = count;
    return last;
}

}  // namespace

// Splices a run of items in; a single item is passed as both first and last. The count is left to
// the caller, because the run's length is not known here.
void AtrNode::LinkData(AtrData* first, AtrData* last, int32_t index) {
    AtrData* after = AtrDataInsertionPoint(this, index);
    if (after == nullptr) {
        last->SetNext(m_FirstData);
        m_FirstData = first;
    } else {
        // The run's end takes over the following items before the predecessor is redirected; the
        // other way round they would be lost.
        last->SetNext(after->GetNext());
        after->SetNext(first);
    }
}

// Links and counts the item but records nothing, since its value is not set yet. The adders record
// once they have filled it in.
AtrData* AtrNode::NewData(int32_t index) {
    AtrData* item = new AtrData();
    if (item == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    LinkData(item, item, index);
    ++m_DataCount;
    return item;
}

int32_t AtrNode::InsertDataChain(AtrData* chain, int32_t position) {
    if (chain == nullptr) return 0;
    uint32_t length = 0;
    // The chain is checked before anything is linked, so a refused one leaves list and count as
    // they were.
    AtrData* last = AtrChainEnd(chain, &length);
    if (last == nullptr) {
        VoPrintWarning("AtrNode::InsertDataChain: the chain runs back into itself");
        return 0;
    }
    // Chain a, b, c at position 1 of the list x, y gives x, a, b, c, y, and the count goes from 2
    // to 5.
    LinkData(chain, last, position);
    m_DataCount += length;
    AtrRecordAddedData(this, chain);
    return static_cast<int32_t>(length);
}

AtrData* AtrNode::AddDataAt(const QmVariant& value, int32_t index) {
    AtrData* item = NewData(index);
    if (item != nullptr) item->CopyFrom(value);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataInt(int32_t value) {
    AtrData* item = NewData(-1);
    if (item != nullptr) item->SetInt(value);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataUnsigned(uint32_t value) {
    AtrData* item = NewData(-1);
    if (item != nullptr) item->SetUnsigned(value);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataFloat(float value) {
    AtrData* item = NewData(-1);
    if (item != nullptr) item->SetFloat(value);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataString(const char* text, int32_t length) {
    AtrData* item = NewData(-1);
    // Negative lengths are turned into 0, the value that stands for text up to its terminating
    // zero.
    if (item != nullptr) item->SetStringN(text, length > 0 ? length : 0);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataBlock(const void* bytes, uint32_t size) {
    AtrData* item = NewData(-1);
    if (item != nullptr) item->SetData(bytes, size);
    return AtrRecordAddedData(this, item);
}

AtrData* AtrNode::AddDataFromText(const QmString& text, int32_t kind, int32_t index) {
    AtrData* item = NewData(index);
    if (item == nullptr) return nullptr;
    switch (kind) {
        case ATR_TEXT_INT:
            item->SetInt(QmxParseInt(text.CStr()));
            break;
        case ATR_TEXT_UNSIGNED:
            item->SetUnsigned(atr::ParseDecimal(text.CStr()));
            break;
        case ATR_TEXT_FLOAT:
            item->SetFloat(atr::ParseFloat(text.CStr()));
            break;
        case ATR_TEXT_STRING:
            item->SetStringObject(text);
            break;
        // An unknown kind keeps the integer 0 of the fresh item, which is still added and
        // recorded.
        default:
            break;
    }
    return AtrRecordAddedData(this, item);
}

// An empty list gives null for every index, the negative ones included.
AtrData* AtrNode::GetData(int32_t index) const {
    AtrData* item = m_FirstData;
    if (index < 0) {
        while (item != nullptr && item->GetNext() != nullptr) item = item->GetNext();
        return item;
    }
    for (int32_t i = 0; item != nullptr && i < index; ++i) item = item->GetNext();
    return item;
}

void AtrNode::GetDataString(int32_t index, char* buffer, int32_t capacity) const {
    AtrData* item = GetData(index);
    if (item != nullptr) atr::CopyText(buffer, capacity, item->GetString());
}

// A missing item writes 0, so the caller cannot tell it from a stored 0; GetDataString leaves its
// buffer untouched instead.
void AtrNode::GetDataInt(int32_t index, int32_t* out) const {
    AtrData* item = GetData(index);
    if (out != nullptr) *out = item != nullptr ? item->GetInt() : 0;
}

void AtrNode::GetDataFloat(int32_t index, float* out) const {
    AtrData* item = GetData(index);
    if (out != nullptr) *out = item != nullptr ? item->GetFloat() : 0.0f;
}

// previous trails item by one in both walks and stays null when the head is to go.
void AtrNode::DeleteDataAt(int32_t index) {
    if (m_FirstData == nullptr) return;
    AtrData* previous = nullptr;
    AtrData* item = m_FirstData;
    if (index < 0) {
        while (item->GetNext() != nullptr) {
            previous = item;
            item = item->GetNext();
        }
    } else {
        for (int32_t i = 0; item != nullptr && i < index; ++i) {
            previous = item;
            item = item->GetNext();
        }
        if (item == nullptr) return;
    }
    // Must be taken while the item is still linked, as IndexOfData would return -1 afterwards. For
    // index -1 on three items it yields 2, so the history gets the real position.
    const int32_t formerIndex = IndexOfData(item);
    if (previous == nullptr)
        m_FirstData = item->GetNext();
    else
        previous->SetNext(item->GetNext());
    // The item is passed by reference and must still exist here, hence the delete comes after.
    if (IsRecording()) m_History->RecordDeleteData(this, *item, formerIndex, "DELETE DATA");
    delete item;
    --m_DataCount;
}

// Looks for this very item by address, so equal values elsewhere in the list do not matter.
int32_t AtrNode::IndexOfData(const AtrData* item) const {
    int32_t index = 0;
    for (const AtrData* at = m_FirstData; at != nullptr; at = at->GetNext(), ++index)
        if (at == item) return index;
    return -1;
}
