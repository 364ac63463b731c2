// QmVariant: the effect runtime's typed 32-bit value (signed, unsigned, float, string, data block,
// 20.12 fixed point) with conversions computed from the stored word, a cached text form and a data
// block of its own on the work heap.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

enum QmVariantType : int32_t {
    QM_VARIANT_SINT = 0,
    QM_VARIANT_UINT = 1,
    QM_VARIANT_FLOAT = 2,
    QM_VARIANT_STRING = 3,
    QM_VARIANT_BUF = 4,
    QM_VARIANT_FIXED = 5,
};

class QmVariant : public QmxBase {
public:
    // "SINT" 0.
    QmVariant();
    // Type, value word and (shared) text; the block is not copied.
    QmVariant(const QmVariant& other);
    explicit QmVariant(int32_t value);
    explicit QmVariant(uint32_t value);
    explicit QmVariant(float value);
    explicit QmVariant(const char* text);
    explicit QmVariant(const QmString& text);
    // The text is stored with the given type and, unless the type is "STRING", parsed into the value.
    // The type is the enumeration so that (bytes, size) always picks the data constructor.
    QmVariant(const char* text, QmVariantType type);
    QmVariant(const QmString& text, QmVariantType type);
    // "BUF" with a copy of size bytes.
    QmVariant(const void* bytes, uint32_t size);
    ~QmVariant() override;

    // Copies type and value, shares the text and duplicates the other's block (or frees its own).
    QmVariant& operator=(const QmVariant& other);
    // Converts by the other's type; "FIXED" and unknown types change nothing.
    void Assign(const QmVariant& other);

    int32_t GetType() const { return m_Type; }
    uint32_t GetRaw() const { return m_Value; }
    int32_t GetInt() const;
    uint32_t GetUnsigned() const;
    float GetFloat() const;
    int32_t GetFixed() const;
    uint32_t TestBit(int32_t n) const;
    void* GetDataPtr() const { return m_Block; }
    uint32_t GetDataSize() const { return m_Type == QM_VARIANT_BUF ? m_Value : 0; }
    int32_t GetStringLength() const { return m_Type == QM_VARIANT_STRING ? m_Text.Length() : 0; }
    // Fills the cached text form while it is empty.
    void UpdateString();
    const QmString& GetStringObject();
    const char* GetString();

    void SetInt(int32_t value);
    void SetUnsigned(uint32_t value);
    void SetFloat(float value);
    void SetFixed(int32_t raw);
    // "UINT" (old word AND keep) OR set.
    void SetMasked(uint32_t keep, uint32_t set);
    // Replaces the word only; type and text stay.
    void SetRaw(uint32_t word) { m_Value = word; }
    void SetString(const char* text);
    void SetStringN(const char* text, int32_t length);
    void SetStringObject(const QmString& text);
    void SetTextAs(const char* text, int32_t type);
    void SetData(const void* bytes, uint32_t size);
    // Sets the value from the text for the current type.
    void ParseString();

private:
    void SetNumber(int32_t type, uint32_t word);
    // Replaces the block with `size` new bytes: the first `available` copied from `bytes`, the rest
    // zero. A failed allocation leaves no block.
    void ReplaceBlock(const void* bytes, uint32_t available, uint32_t size);
    void FreeBlock();

    int32_t m_Type;
    uint32_t m_Value;
    QmString m_Text;
    void* m_Block;
    uint32_t m_BlockSize;  // bytes of m_Block, which the value word need not match after SetRaw
};

// "SINT", "UINT", "FLOAT", "STRING", "BUF", "FIXED"; null for other codes.
const char* QmVariantTypeName(int32_t type);
const char* QmVariantTypeNameOf(const QmVariant* variant);
// The code whose name equals the text exactly, or -1.
int32_t QmVariantTypeFromName(const char* text);
