// The values of an attribute tree: AtrData (one variant, linked into a node's data list) and
// AtrAttribute (a named AtrData, linked into a node's attribute list).
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qm_variant.h"

inline constexpr uint32_t ATR_TAG_ATTRIBUTE = VoMakeTag("ATRA");

class AtrData : public QmVariant {
public:
    AtrData() = default;
    // Type, value, text and a copy of the data block; the copy is not linked.
    AtrData(const AtrData& other);
    explicit AtrData(const QmString& text) : QmVariant(text) {}
    AtrData(const QmString& text, QmVariantType type) : QmVariant(text, type) {}
    explicit AtrData(int32_t value) : QmVariant(value) {}
    explicit AtrData(uint32_t value) : QmVariant(value) {}
    explicit AtrData(float value) : QmVariant(value) {}
    explicit AtrData(const char* text) : QmVariant(text) {}
    AtrData(const char* text, QmVariantType type) : QmVariant(text, type) {}
    AtrData& operator=(const AtrData& other);

    // Type, value, text and data block of the other; without a block there, this one's is freed.
    void CopyFrom(const QmVariant& other);

    AtrData* GetNext() const { return m_Next; }
    void SetNext(AtrData* next) { m_Next = next; }

private:
    AtrData* m_Next = nullptr;
};

class AtrAttribute : public QmxBase {
public:
    AtrAttribute() { SetTag(ATR_TAG_ATTRIBUTE); }
    AtrAttribute(const AtrAttribute&) = delete;
    AtrAttribute& operator=(const AtrAttribute&) = delete;

    const char* GetName() const { return m_Name.CStr(); }
    const QmString& GetNameObject() const { return m_Name; }
    AtrData* GetValue() { return &m_Value; }
    const AtrData* GetValue() const { return &m_Value; }
    AtrAttribute* GetNext() const { return m_Next; }
    void SetNext(AtrAttribute* next) { m_Next = next; }

    int32_t GetType() const { return m_Value.GetType(); }
    int32_t GetInt() const { return m_Value.GetInt(); }
    uint32_t GetUnsigned() const { return m_Value.GetUnsigned(); }
    float GetFloat() const { return m_Value.GetFloat(); }
    const char* GetString() { return m_Value.GetString(); }
    int32_t GetStringLength() const { return m_Value.GetStringLength(); }
    void* GetDataPtr() const { return m_Value.GetDataPtr(); }
    uint32_t GetDataSize() const { return m_Value.GetDataSize(); }
    uint32_t TestBit(int32_t n) const { return m_Value.TestBit(n); }

    void Set(const char* name, const QmVariant& value);
    void SetName(const char* name) { m_Name.Assign(name); }
    // Each setter renames the attribute as well when name is not null.
    void SetInt(int32_t value, const char* name = nullptr);
    void SetUnsigned(uint32_t value, const char* name = nullptr);
    void SetFloat(float value, const char* name = nullptr);
    void SetText(const char* text, const char* name = nullptr);
    void SetData(const void* bytes, uint32_t size, const char* name = nullptr);
    // Unsigned: bits OR (old value AND mask).
    void SetUnsignedMasked(uint32_t mask, uint32_t bits);

private:
    void Rename(const char* name) {
        if (name != nullptr) m_Name.Assign(name);
    }

    QmString m_Name;
    AtrData m_Value;
    AtrAttribute* m_Next = nullptr;
};
