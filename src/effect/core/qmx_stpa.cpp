#include "effect/core/qmx_stpa.h"

#include <cstring>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_log.h"
#include "framework/memory/arena.h"

namespace {

constexpr uint32_t kStpa = QmxChunkTag("STPA");

uint32_t Load(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The byte after a NUL-terminated text that starts at p, or null when the text reaches end.
const uint8_t* SkipText(const uint8_t* p, const uint8_t* end) {
    const void* nul = p < end ? std::memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
    return nul == nullptr ? nullptr : static_cast<const uint8_t*>(nul) + 1;
}

void Unshift(uint8_t* p) {
    for (; *p != 0; ++p) *p = static_cast<uint8_t>(*p - QMX_STPA_TEXT_SHIFT);
}

}  // namespace

QmxStpa::QmxStpa(QmxChunkHeader* chunk) {
    Open(chunk, ~uint64_t{0}, false);
}

QmxStpa::QmxStpa(QmxChunkHeader* chunk, uint64_t available) {
    Open(chunk, available, true);
}

void QmxStpa::Open(QmxChunkHeader* chunk, uint64_t available, bool checked) {
    if (chunk == nullptr || (checked && !QmxChunkCheckOne(chunk, available, "QmxStpa")) || chunk->GetTag() != kStpa) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Chunk = chunk;
    m_Body = static_cast<uint8_t*>(chunk->GetData());
    if (checked && !Check()) {
        m_Chunk = nullptr;
        m_Body = nullptr;
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if ((chunk->flags & 1u) == 0) Prepare();
    SetFlags(static_cast<uint16_t>((GetFlags() | QMX_FLAG_READY) & ~QMX_FLAG_FAILED));
}

const uint8_t* QmxStpa::BodyEnd() const {
    return m_Body + m_Chunk->size;
}

bool QmxStpa::Check() const {
    if (m_Body == nullptr) return true;
    const uint64_t size = m_Chunk->size;
    const bool prepared = (m_Chunk->flags & 1u) != 0;
    const uint32_t base = arena::OffsetOf(m_Body);
    if (size < 4 || 4 + uint64_t{Load(m_Body)} * 4 > size) {
        QmxLogPrintf("QmxStpa: record count does not fit the chunk of %llu bytes\n", static_cast<unsigned long long>(size));
        return false;
    }
    const uint32_t count = Load(m_Body);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = Load(m_Body + 4 + 4 * i);
        const uint64_t offset = prepared ? uint64_t{entry} - base : entry;
        if ((prepared && entry < base) || offset + 4 > size ||
            offset + 4 + uint64_t{Load(m_Body + offset)} * 4 > size) {
            QmxLogPrintf("QmxStpa: record %u lies outside the chunk\n", i);
            return false;
        }
        const uint8_t* text1 = m_Body + offset + 4 + uint64_t{Load(m_Body + offset)} * 4;
        const uint8_t* after = SkipText(text1, BodyEnd());
        while (after != nullptr && after < BodyEnd() && *after == 0) ++after;
        if (after == nullptr || SkipText(after, BodyEnd()) == nullptr) {
            QmxLogPrintf("QmxStpa: texts of record %u run past the chunk\n", i);
            return false;
        }
    }
    return true;
}

void QmxStpa::Prepare() {
    if (m_Body != nullptr) {
        const uint32_t count = Load(m_Body);
        const uint32_t base = arena::OffsetOf(m_Body);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = Load(m_Body + 4 + 4 * i) + base;
            std::memcpy(m_Body + 4 + 4 * i, &entry, 4);
        }
        if ((m_Chunk->transform & 1u) != 0) {
            for (uint32_t i = 0; i < count; ++i) {
                Unshift(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(GetText(i))));
                Unshift(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(GetText2(i))));
            }
        }
    }
    m_Chunk->flags = 1;
}

uint32_t QmxStpa::GetRecordCount() const {
    return IsFailed() || m_Body == nullptr ? 0 : Load(m_Body);
}

const uint8_t* QmxStpa::GetRecord(uint32_t index) const {
    if (index >= GetRecordCount()) return nullptr;
    return static_cast<const uint8_t*>(arena::AtOffset(Load(m_Body + 4 + 4 * uint64_t{index})));
}

uint32_t QmxStpa::GetValueCount(uint32_t index) const {
    const uint8_t* record = GetRecord(index);
    return record == nullptr ? 0 : Load(record);
}

uint8_t* QmxStpa::ValueSlot(uint32_t index, uint32_t value) const {
    const uint8_t* record = GetRecord(index);
    if (record == nullptr || value >= Load(record)) return nullptr;
    return const_cast<uint8_t*>(record) + 4 + 4 * uint64_t{value};
}

int32_t QmxStpa::GetInt(uint32_t index, uint32_t value, int32_t defaultValue) const {
    const uint8_t* slot = ValueSlot(index, value);
    return slot == nullptr ? defaultValue : static_cast<int32_t>(Load(slot));
}

float QmxStpa::GetFloat(uint32_t index, uint32_t value, float defaultValue) const {
    const uint8_t* slot = ValueSlot(index, value);
    if (slot == nullptr) return defaultValue;
    float result;
    std::memcpy(&result, slot, 4);
    return result;
}

int32_t QmxStpa::SetInt(uint32_t index, uint32_t value, int32_t newValue) {
    uint8_t* slot = ValueSlot(index, value);
    if (slot == nullptr) return 0;
    std::memcpy(slot, &newValue, 4);
    return 1;
}

int32_t QmxStpa::SetFloat(uint32_t index, uint32_t value, float newValue) {
    uint8_t* slot = ValueSlot(index, value);
    if (slot == nullptr) return 0;
    std::memcpy(slot, &newValue, 4);
    return 1;
}

const char* QmxStpa::GetText(uint32_t index) const {
    const uint8_t* record = GetRecord(index);
    if (record == nullptr) return "";
    return reinterpret_cast<const char*>(record + 4 + 4 * uint64_t{Load(record)});
}

const char* QmxStpa::GetText2(uint32_t index) const {
    const uint8_t* record = GetRecord(index);
    if (record == nullptr) return "";
    const uint8_t* p = SkipText(reinterpret_cast<const uint8_t*>(GetText(index)), BodyEnd());
    while (p != nullptr && p < BodyEnd() && *p == 0) ++p;
    return p == nullptr || p >= BodyEnd() ? "" : reinterpret_cast<const char*>(p);
}
