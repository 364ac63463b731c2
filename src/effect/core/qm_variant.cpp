#include "effect/core/qm_variant.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_math.h"

namespace {

constexpr char kQmVariantSource[] = "qmx_variant";

// Six 8-byte name slots in code order.
constexpr char kTypeNames[6][8] = {"SINT", "UINT", "FLOAT", "STRING", "BUF", "FIXED"};

float WordToFloat(uint32_t word) {
    return std::bit_cast<float>(word);
}

uint32_t FloatToWord(float value) {
    return std::bit_cast<uint32_t>(value);
}

int32_t RoundHalfAwayFloat(float scaled, float source) {
    return qmx::TruncateToInt32(source > 0.0f ? scaled + 0.5f : scaled - 0.5f);
}

int32_t RoundHalfAwayDouble(double scaled, double source) {
    return qmx::TruncateToInt32(source > 0.0 ? scaled + 0.5 : scaled - 0.5);
}

uint32_t LowWordOfTruncation(float value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(qmx::TruncateToInt64(value)));
}

}  // namespace

QmVariant::QmVariant() : m_Type(QM_VARIANT_SINT), m_Value(0), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(const QmVariant& other)
    : QmxBase(other),
      m_Type(other.m_Type),
      m_Value(other.m_Value),
      m_Text(other.m_Text),
      m_Block(nullptr),
      m_BlockSize(0) {}

QmVariant::QmVariant(int32_t value)
    : m_Type(QM_VARIANT_SINT), m_Value(static_cast<uint32_t>(value)), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(uint32_t value)
    : m_Type(QM_VARIANT_UINT), m_Value(value), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(float value)
    : m_Type(QM_VARIANT_FLOAT), m_Value(FloatToWord(value)), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(const char* text)
    : m_Type(QM_VARIANT_STRING), m_Value(0), m_Text(text), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(const QmString& text)
    : m_Type(QM_VARIANT_STRING), m_Value(0), m_Text(text), m_Block(nullptr), m_BlockSize(0) {}

QmVariant::QmVariant(const char* text, QmVariantType type)
    : m_Type(type), m_Value(0), m_Text(text), m_Block(nullptr), m_BlockSize(0) {
    if (type != QM_VARIANT_STRING) ParseString();
}

QmVariant::QmVariant(const QmString& text, QmVariantType type)
    : m_Type(type), m_Value(0), m_Text(text), m_Block(nullptr), m_BlockSize(0) {
    if (type != QM_VARIANT_STRING) ParseString();
}

QmVariant::QmVariant(const void* bytes, uint32_t size)
    : m_Type(QM_VARIANT_SINT), m_Value(0), m_Block(nullptr), m_BlockSize(0) {
    SetData(bytes, size);
}

QmVariant::~QmVariant() {
    FreeBlock();
}

void QmVariant::FreeBlock() {
    if (m_Block != nullptr) QmxWorkFree(m_Block, kQmVariantSource, __LINE__);
    m_Block = nullptr;
    m_BlockSize = 0;
}

void QmVariant::ReplaceBlock(const void* bytes, uint32_t available, uint32_t size) {
    // The new block is made before the old one goes, so the source may be this variant's own block.
    void* block = QmxWorkAlloc(size, 0, kQmVariantSource, __LINE__);
    if (block != nullptr) {
        uint32_t copied = bytes != nullptr ? (available < size ? available : size) : 0;
        if (copied != 0) std::memcpy(block, bytes, copied);
        if (copied < size) std::memset(static_cast<uint8_t*>(block) + copied, 0, size - copied);
    }
    FreeBlock();
    m_Block = block;
    m_BlockSize = block != nullptr ? size : 0;
}

QmVariant& QmVariant::operator=(const QmVariant& other) {
    if (&other == this) return *this;
    QmxBase::operator=(other);
    m_Type = other.m_Type;
    m_Value = other.m_Value;
    m_Text.AssignString(other.m_Text);
    if (other.m_Block != nullptr) {
        // The duplicate takes the other's block size for "BUF"; a number variant still holding a
        // block keeps its own type and gets a copy of the block as it is.
        uint32_t size = other.m_Type == QM_VARIANT_BUF ? other.m_Value : other.m_BlockSize;
        ReplaceBlock(other.m_Block, other.m_BlockSize, size);
    } else {
        FreeBlock();
    }
    return *this;
}

void QmVariant::Assign(const QmVariant& other) {
    switch (other.m_Type) {
        case QM_VARIANT_SINT:
            SetInt(other.GetInt());
            break;
        case QM_VARIANT_UINT:
            SetUnsigned(other.GetUnsigned());
            break;
        case QM_VARIANT_FLOAT:
            SetFloat(other.GetFloat());
            break;
        case QM_VARIANT_STRING:
            SetString(other.m_Text.CStr());
            break;
        case QM_VARIANT_BUF:
            m_Type = QM_VARIANT_BUF;
            m_Value = other.m_Value;
            ReplaceBlock(other.m_Block, other.m_BlockSize, other.m_Value);
            break;
        default:
            break;
    }
}

int32_t QmVariant::GetInt() const {
    switch (m_Type) {
        case QM_VARIANT_FLOAT:
            return qmx::TruncateToInt32(WordToFloat(m_Value));
        case QM_VARIANT_STRING:
            return std::atoi(m_Text.CStr());
        case QM_VARIANT_FIXED:
            return static_cast<int32_t>(m_Value) >> 12;
        default:
            return static_cast<int32_t>(m_Value);
    }
}

uint32_t QmVariant::GetUnsigned() const {
    switch (m_Type) {
        case QM_VARIANT_FLOAT:
            return LowWordOfTruncation(WordToFloat(m_Value));
        case QM_VARIANT_STRING:
            return static_cast<uint32_t>(std::strtoul(m_Text.CStr(), nullptr, 0));
        case QM_VARIANT_FIXED:
            return static_cast<uint32_t>(static_cast<int32_t>(m_Value) >> 12);
        default:
            return m_Value;
    }
}

float QmVariant::GetFloat() const {
    switch (m_Type) {
        case QM_VARIANT_SINT:
            return static_cast<float>(static_cast<int32_t>(m_Value));
        case QM_VARIANT_UINT:
            return static_cast<float>(static_cast<double>(m_Value));
        case QM_VARIANT_FLOAT:
            return WordToFloat(m_Value);
        case QM_VARIANT_STRING:
            return static_cast<float>(std::atof(m_Text.CStr()));
        case QM_VARIANT_FIXED:
            return static_cast<float>(static_cast<int32_t>(m_Value)) * (1.0f / 4096.0f);
        default:
            return 0.0f;
    }
}

int32_t QmVariant::GetFixed() const {
    switch (m_Type) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
            return static_cast<int32_t>(m_Value << 12);
        case QM_VARIANT_FLOAT: {
            float value = WordToFloat(m_Value);
            return RoundHalfAwayFloat(value * 4096.0f, value);
        }
        case QM_VARIANT_STRING: {
            double value = std::atof(m_Text.CStr());
            return RoundHalfAwayDouble(value * 4096.0, value);
        }
        case QM_VARIANT_FIXED:
            return static_cast<int32_t>(m_Value);
        default:
            return 0;
    }
}

uint32_t QmVariant::TestBit(int32_t n) const {
    uint32_t operand;
    switch (m_Type) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
        case QM_VARIANT_FIXED:
            operand = m_Value;
            break;
        case QM_VARIANT_FLOAT:
            operand = LowWordOfTruncation(WordToFloat(m_Value));
            break;
        case QM_VARIANT_STRING:
            operand = static_cast<uint32_t>(std::atoi(m_Text.CStr()));
            break;
        default:
            return 0;
    }
    return operand & (1u << (static_cast<uint32_t>(n) & 31));
}

void QmVariant::UpdateString() {
    if (m_Text.Length() != 0) return;
    switch (m_Type) {
        case QM_VARIANT_SINT:
            m_Text.Format("%d", static_cast<int32_t>(m_Value));
            break;
        case QM_VARIANT_UINT:
        case QM_VARIANT_BUF:
            m_Text.Format("%u", m_Value);
            break;
        case QM_VARIANT_FLOAT:
            m_Text.Format("%f", static_cast<double>(WordToFloat(m_Value)));
            break;
        case QM_VARIANT_FIXED:
            m_Text.Format("%f", static_cast<double>(static_cast<float>(static_cast<int32_t>(m_Value)) *
                                                    (1.0f / 4096.0f)));
            break;
        default:
            break;
    }
}

const QmString& QmVariant::GetStringObject() {
    UpdateString();
    return m_Text;
}

const char* QmVariant::GetString() {
    UpdateString();
    return m_Text.CStr();
}

void QmVariant::SetNumber(int32_t type, uint32_t word) {
    m_Type = type;
    m_Value = word;
    m_Text.Clear();
}

void QmVariant::SetInt(int32_t value) {
    SetNumber(QM_VARIANT_SINT, static_cast<uint32_t>(value));
}

void QmVariant::SetUnsigned(uint32_t value) {
    SetNumber(QM_VARIANT_UINT, value);
}

void QmVariant::SetFloat(float value) {
    SetNumber(QM_VARIANT_FLOAT, FloatToWord(value));
}

void QmVariant::SetFixed(int32_t raw) {
    SetNumber(QM_VARIANT_FIXED, static_cast<uint32_t>(raw));
}

void QmVariant::SetMasked(uint32_t keep, uint32_t set) {
    SetNumber(QM_VARIANT_UINT, (m_Value & keep) | set);
}

void QmVariant::SetString(const char* text) {
    m_Type = QM_VARIANT_STRING;
    m_Text.Assign(text);
}

void QmVariant::SetStringN(const char* text, int32_t length) {
    m_Type = QM_VARIANT_STRING;
    m_Text.Assign(text, length);
}

void QmVariant::SetStringObject(const QmString& text) {
    m_Type = QM_VARIANT_STRING;
    m_Text.AssignString(text);
}

void QmVariant::SetTextAs(const char* text, int32_t type) {
    m_Type = type;
    m_Text.Assign(text);
    if (type != QM_VARIANT_STRING) ParseString();
}

void QmVariant::SetData(const void* bytes, uint32_t size) {
    m_Value = size;
    m_Type = QM_VARIANT_BUF;
    ReplaceBlock(bytes, size, size);
}

void QmVariant::ParseString() {
    if (m_Text.Length() == 0) return;
    const char* text = m_Text.CStr();
    switch (m_Type) {
        case QM_VARIANT_SINT:
            m_Value = static_cast<uint32_t>(std::atoi(text));
            break;
        case QM_VARIANT_UINT:
            m_Value = static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
            break;
        case QM_VARIANT_FLOAT:
            m_Value = FloatToWord(static_cast<float>(std::atof(text)));
            break;
        case QM_VARIANT_BUF: {
            uint32_t size = static_cast<uint32_t>(m_Text.Length()) + 1;
            FreeBlock();
            m_Value = size;
            ReplaceBlock(text, size, size);
            break;
        }
        case QM_VARIANT_FIXED: {
            float value = static_cast<float>(std::atof(text));
            m_Value = static_cast<uint32_t>(RoundHalfAwayFloat(value * 4096.0f, value));
            break;
        }
        default:
            break;
    }
}

const char* QmVariantTypeName(int32_t type) {
    return type >= 0 && type < 6 ? kTypeNames[type] : nullptr;
}

const char* QmVariantTypeNameOf(const QmVariant* variant) {
    return variant != nullptr ? QmVariantTypeName(variant->GetType()) : nullptr;
}

int32_t QmVariantTypeFromName(const char* text) {
    if (text == nullptr) return -1;
    for (int32_t type = 0; type < 6; ++type)
        if (std::strcmp(kTypeNames[type], text) == 0) return type;
    return -1;
}
