/*
 * Copies and sets the values of an attribute tree. Copying an AtrData, by constructor, by
 * assignment or through AtrAttribute::Set, ends in CopyFrom, so the source's list link is not
 * taken over. The typed setters rename first, if a name is given, and then leave the value to the
 * variant.
 */
#include "effect/atre/atr_data.h"

// The base starts out empty and CopyFrom fills it, so m_Next keeps its null initializer.
AtrData::AtrData(const AtrData& other) : QmVariant() {
    CopyFrom(other);
}

AtrData& AtrData::operator=(const AtrData& other) {
    if (&other != this) CopyFrom(other);
    return *this;
}

void AtrData::CopyFrom(const QmVariant& other) {
    // The variant's assignment copies the block (or frees this one's when the other has none);
    // the link stays this item's own.
    AtrData* next = m_Next;
    QmVariant::operator=(other);
    m_Next = next;
}

void AtrAttribute::Set(const char* name, const QmVariant& value) {
    m_Name.Assign(name);
    m_Value.CopyFrom(value);
}

void AtrAttribute::SetInt(int32_t value, const char* name) {
    Rename(name);
    m_Value.SetInt(value);
}

void AtrAttribute::SetUnsigned(uint32_t value, const char* name) {
    Rename(name);
    m_Value.SetUnsigned(value);
}

void AtrAttribute::SetFloat(float value, const char* name) {
    Rename(name);
    m_Value.SetFloat(value);
}

void AtrAttribute::SetText(const char* text, const char* name) {
    Rename(name);
    m_Value.SetString(text);
}

void AtrAttribute::SetData(const void* bytes, uint32_t size, const char* name) {
    Rename(name);
    m_Value.SetData(bytes, size);
}

void AtrAttribute::SetUnsignedMasked(uint32_t mask, uint32_t bits) {
    m_Value.SetMasked(mask, bits);
}
