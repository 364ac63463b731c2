// The attribute list of a node: adding, reading and deleting.
#include "effect/atre/atr_node.h"

#include "effect/atre/atr_history.h"
#include "effect/core/qmx_text_parse.h"

// Keeps a node's attributes as a singly linked list headed by m_FirstAttribute, with
// m_AttributeCount held in step by the linking and deleting code. The typed adders create a named
// attribute, store its value and only then link it, because linking is also the point where the
// addition is recorded. Readers find an attribute by index or name, take its value and pass it to
// a small conversion helper that turns a missing value into 0. The deleters unlink an attribute,
// record the deletion and free it last.
AtrAttribute* AtrNode::NewAttribute(const char* name) {
    AtrAttribute* attribute = new AtrAttribute();
    if (attribute != nullptr) attribute->SetName(name);
    return attribute;
}

// The position is resolved to the attribute the new one follows. With the list A, B, C, position 2
// looks up index 1 and links between B and C; position 9 finds nothing at index 8 and falls back
// to C, as does -1. The attribute must already hold its value.
void AtrNode::LinkAttribute(AtrAttribute* attribute, int32_t position) {
    AtrAttribute* after = nullptr;
    if (position != 0 && m_FirstAttribute != nullptr) {
        after = position > 0 ? GetAttribute(position - 1) : nullptr;
        if (after == nullptr) after = GetLastAttribute();
    }
    // Null is left only for position 0 or an empty list, and heading the list is right for both:
    // in an empty list the new attribute simply gets a null next link.
    if (after == nullptr) {
        attribute->SetNext(m_FirstAttribute);
        m_FirstAttribute = attribute;
    } else {
        attribute->SetNext(after->GetNext());
        after->SetNext(attribute);
    }
    ++m_AttributeCount;
    // Recorded last, when the attribute is linked and counted and its value is set.
    if (IsRecording()) m_History->RecordAddAttribute(this, attribute, "ADD ATTRIBUTE");
}

AtrAttribute* AtrNode::AddAttributeText(const char* name, const char* text) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    attribute->SetText(text);
    LinkAttribute(attribute, -1);
    return attribute;
}

AtrAttribute* AtrNode::AddAttributeInt(const char* name, int32_t value) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    attribute->SetInt(value);
    LinkAttribute(attribute, -1);
    return attribute;
}

AtrAttribute* AtrNode::AddAttributeUnsigned(const char* name, uint32_t value) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    attribute->SetUnsigned(value);
    LinkAttribute(attribute, -1);
    return attribute;
}

AtrAttribute* AtrNode::AddAttributeFloat(const char* name, float value) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    attribute->SetFloat(value);
    LinkAttribute(attribute, -1);
    return attribute;
}

AtrAttribute* AtrNode::AddAttributeData(const char* name, const void* bytes, uint32_t size) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    attribute->SetData(bytes, size);
    LinkAttribute(attribute, -1);
    return attribute;
}

// The result is appended whatever the kind. An unknown kind does not fail: the text is ignored and
// an integer 0 is added under the name.
AtrAttribute* AtrNode::AddAttributeFromText(const char* name, const char* text, int32_t kind) {
    switch (kind) {
        case ATR_TEXT_INT:
        case ATR_TEXT_UNSIGNED:
            return AddAttributeInt(name, QmxParseInt(text));
        case ATR_TEXT_FLOAT:
            return AddAttributeFloat(name, atr::ParseFloat(text));
        case ATR_TEXT_STRING:
            return AddAttributeText(name, text);
        default:
            return AddAttributeInt(name, 0);
    }
}

AtrAttribute* AtrNode::AddAttributeAt(const char* name, const QmVariant& value, int32_t position) {
    AtrAttribute* attribute = NewAttribute(name);
    if (attribute == nullptr) return nullptr;
    // The value goes in before linking, as in the other adders, so that the recorded addition
    // carries it.
    attribute->Set(name, value);
    LinkAttribute(attribute, position);
    return attribute;
}

// Negative indexes give null here, whereas GetData reads them as the last item. LinkAttribute
// relies on the null past the end to fall back to appending.
AtrAttribute* AtrNode::GetAttribute(int32_t index) const {
    if (index < 0) return nullptr;
    AtrAttribute* attribute = m_FirstAttribute;
    for (int32_t i = 0; attribute != nullptr && i < index; ++i) attribute = attribute->GetNext();
    return attribute;
}

// n is only counted down on a name match, since the comparison comes first in the condition. With
// the names a, b, a and n = 1, the first a lowers n to 0, b leaves it alone and the second a is
// returned. A negative n finds nothing.
AtrAttribute* AtrNode::FindAttribute(const char* name, int32_t n) const {
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr; attribute = attribute->GetNext())
        if (atr::NamesEqual(attribute->GetName(), name) && n-- == 0) return attribute;
    return nullptr;
}

AtrAttribute* AtrNode::AttributeByName(const char* name) const {
    return FindAttribute(name, 0);
}

AtrAttribute* AtrNode::GetLastAttribute() const {
    AtrAttribute* attribute = m_FirstAttribute;
    while (attribute != nullptr && attribute->GetNext() != nullptr) attribute = attribute->GetNext();
    return attribute;
}

// Counts by walking the list instead of adjusting the old number, so it gives the right count even
// after the whole list was exchanged.
uint32_t AtrNode::RecountAttributes() {
    uint32_t count = 0;
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr; attribute = attribute->GetNext())
        ++count;
    m_AttributeCount = count;
    return count;
}

// The caller gets a reference to the attribute's own value or to its own fallback, never a copy,
// so the fallback must live as long as the result is used.
AtrData& AtrNode::GetAttributeValueAt(int32_t index, AtrData& fallback) const {
    AtrAttribute* attribute = GetAttribute(index);
    return attribute != nullptr ? *attribute->GetValue() : fallback;
}

AtrData& AtrNode::GetAttributeValue(const char* name, AtrData& fallback) const {
    AtrAttribute* attribute = AttributeByName(name);
    return attribute != nullptr ? *attribute->GetValue() : fallback;
}

AtrData* AtrNode::GetAttributeDataAt(int32_t index) const {
    AtrAttribute* attribute = GetAttribute(index);
    return attribute != nullptr ? attribute->GetValue() : nullptr;
}

AtrData* AtrNode::GetAttributeData(const char* name) const {
    AtrAttribute* attribute = AttributeByName(name);
    return attribute != nullptr ? attribute->GetValue() : nullptr;
}

namespace {

// The 1 says that the value exists, not that its text fitted: with a capacity of 0 nothing is
// copied and the result is still 1.
int32_t AtrStringOf(AtrData* value, char* buffer, int32_t capacity) {
    if (value == nullptr) return 0;
    atr::CopyText(buffer, capacity, value->GetString());
    return 1;
}

// A null out is allowed and turns the call into a plain existence test. On 0 the output keeps what
// the caller put there, so a default can be set beforehand.
int32_t AtrIntOf(const AtrData* value, int32_t* out) {
    if (value == nullptr) return 0;
    if (out != nullptr) *out = value->GetInt();
    return 1;
}

int32_t AtrFloatOf(const AtrData* value, float* out) {
    if (value == nullptr) return 0;
    if (out != nullptr) *out = value->GetFloat();
    return 1;
}

// Either output may be null when only the other is wanted. No bytes are copied here; the caller
// receives the pointer the value itself reports.
int32_t AtrBlockOf(const AtrData* value, void** data, uint32_t* size) {
    if (value == nullptr) return 0;
    if (data != nullptr) *data = value->GetDataPtr();
    if (size != nullptr) *size = value->GetDataSize();
    return 1;
}

// Here a null out yields 0 even when the value exists, unlike in the number and block helpers.
int32_t AtrQmStringOf(AtrData* value, QmString* out) {
    if (value == nullptr || out == nullptr) return 0;
    out->AssignString(value->GetStringObject());
    return 1;
}

}  // namespace

// The index and name forms of each getter differ only in the lookup; a failed lookup arrives at
// the helper as null and comes back as 0.
int32_t AtrNode::GetAttributeStringAt(int32_t index, char* buffer, int32_t capacity) const {
    return AtrStringOf(GetAttributeDataAt(index), buffer, capacity);
}

int32_t AtrNode::GetAttributeString(const char* name, char* buffer, int32_t capacity) const {
    return AtrStringOf(GetAttributeData(name), buffer, capacity);
}

int32_t AtrNode::GetAttributeIntAt(int32_t index, int32_t* out) const {
    return AtrIntOf(GetAttributeDataAt(index), out);
}

int32_t AtrNode::GetAttributeInt(const char* name, int32_t* out) const {
    return AtrIntOf(GetAttributeData(name), out);
}

int32_t AtrNode::GetAttributeFloatAt(int32_t index, float* out) const {
    return AtrFloatOf(GetAttributeDataAt(index), out);
}

int32_t AtrNode::GetAttributeFloat(const char* name, float* out) const {
    return AtrFloatOf(GetAttributeData(name), out);
}

int32_t AtrNode::GetAttributeBlockAt(int32_t index, void** data, uint32_t* size) const {
    return AtrBlockOf(GetAttributeDataAt(index), data, size);
}

int32_t AtrNode::GetAttributeBlock(const char* name, void** data, uint32_t* size) const {
    return AtrBlockOf(GetAttributeData(name), data, size);
}

int32_t AtrNode::GetAttributeQmStringAt(int32_t index, QmString* out) const {
    return AtrQmStringOf(GetAttributeDataAt(index), out);
}

int32_t AtrNode::GetAttributeQmString(const char* name, QmString* out) const {
    return AtrQmStringOf(GetAttributeData(name), out);
}

namespace {

// Unlinks the attribute after `previous` (the head when previous is null).
void AtrUnlinkAttribute(AtrAttribute** head, AtrAttribute* previous, AtrAttribute* attribute) {
    // A singly linked list has no way back, so the caller must supply the true predecessor. The
    // attribute is neither freed nor taken off the count here.
    if (previous == nullptr)
        *head = attribute->GetNext();
    else
        previous->SetNext(attribute->GetNext());
}

}  // namespace

// A negative or too large index deletes nothing; in DeleteDataAt a negative one means the last
// item.
void AtrNode::DeleteAttributeAt(int32_t index) {
    if (index < 0) return;
    AtrAttribute* previous = nullptr;
    AtrAttribute* attribute = m_FirstAttribute;
    for (int32_t i = 0; attribute != nullptr && i < index; ++i) {
        previous = attribute;
        attribute = attribute->GetNext();
    }
    if (attribute == nullptr) return;
    AtrUnlinkAttribute(&m_FirstAttribute, previous, attribute);
    // The history is handed the attribute itself, so this has to come before the delete.
    if (IsRecording()) m_History->RecordDeleteAttribute(this, attribute, "DELETE ATTRIBUTE");
    delete attribute;
    --m_AttributeCount;
}

// Only the first attribute of the name goes; later ones with the same name stay.
void AtrNode::DeleteAttribute(const char* name) {
    AtrAttribute* previous = nullptr;
    for (AtrAttribute* attribute = m_FirstAttribute; attribute != nullptr; attribute = attribute->GetNext()) {
        if (atr::NamesEqual(attribute->GetName(), name)) {
            AtrUnlinkAttribute(&m_FirstAttribute, previous, attribute);
            if (IsRecording()) m_History->RecordDeleteAttribute(this, attribute, "DELETE ATTRIBUTE");
            delete attribute;
            --m_AttributeCount;
            // Leaving at once is also necessary because the loop step would read the next link of
            // the attribute just freed.
            return;
        }
        previous = attribute;
    }
}
