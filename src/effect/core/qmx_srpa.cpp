#include "effect/core/qmx_srpa.h"

#include <cstring>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_log.h"
#include "framework/memory/arena.h"

namespace {

constexpr uint32_t kSrpa = QmxChunkTag("SRPA");
QmxSrpa* g_Srpa = nullptr;

}  // namespace

QmxSrpa::QmxSrpa(QmxChunkHeader* chunk) {
    Open(chunk, ~uint64_t{0}, false);
}

QmxSrpa::QmxSrpa(QmxChunkHeader* chunk, uint64_t available) {
    Open(chunk, available, true);
}

void QmxSrpa::Open(QmxChunkHeader* chunk, uint64_t available, bool checked) {
    if (chunk == nullptr || (checked && !QmxChunkCheckOne(chunk, available, "QmxSrpa")) || chunk->GetTag() != kSrpa) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Chunk = chunk;
    m_Body = static_cast<uint32_t*>(chunk->GetData());
    if (checked && !Check()) {
        m_Chunk = nullptr;
        m_Body = nullptr;
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Body != nullptr) m_Arrays = m_Body + 1 + m_Body[0];
    SetFlags(static_cast<uint16_t>((GetFlags() | QMX_FLAG_READY) & ~QMX_FLAG_FAILED));
    Relocate();
}

bool QmxSrpa::Check() const {
    if (m_Body == nullptr) return true;
    const uint64_t words = m_Chunk->size / 4;
    if (reinterpret_cast<uintptr_t>(m_Body) % 4 != 0 || words < 2 || uint64_t{m_Body[0]} + 2 > words ||
        uint64_t{m_Body[0]} + 2 + m_Body[m_Body[0] + 1] > words) {
        QmxLogPrintf("QmxSrpa: key and array counts do not fit the chunk of %u bytes\n", m_Chunk->size);
        return false;
    }
    const uint32_t* arrays = m_Body + 1 + m_Body[0];
    const bool relocated = (m_Chunk->flags & 1u) != 0;
    const uint32_t base = arena::OffsetOf(m_Body);
    for (uint32_t i = 0; i < arrays[0]; ++i) {
        const uint32_t entry = arrays[1 + i];
        const uint64_t offset = relocated ? uint64_t{entry} - base : entry;
        if ((relocated && entry < base) || offset % 4 != 0 || offset / 4 + 1 > words ||
            offset / 4 + 1 + m_Body[offset / 4] > words) {
            QmxLogPrintf("QmxSrpa: array %u lies outside the chunk\n", i);
            return false;
        }
    }
    return true;
}

void QmxSrpa::Relocate() {
    if (IsFailed() || m_Arrays == nullptr || (m_Chunk->flags & 1u) != 0) return;
    const uint32_t base = arena::OffsetOf(m_Body);
    for (uint32_t i = 0; i < m_Arrays[0]; ++i) m_Arrays[1 + i] += base;
    m_Chunk->flags = 1;
}

void QmxSrpa::Unrelocate() {
    if (IsFailed() || m_Arrays == nullptr || (m_Chunk->flags & 1u) == 0) return;
    const uint32_t base = arena::OffsetOf(m_Body);
    for (uint32_t i = 0; i < m_Arrays[0]; ++i) m_Arrays[1 + i] -= base;
    m_Chunk->flags &= ~1u;
}

uint32_t QmxSrpa::GetKeyCount() const {
    return IsFailed() || m_Body == nullptr ? 0 : m_Body[0];
}

uint32_t QmxSrpa::GetKey(uint32_t index) const {
    return index < GetKeyCount() ? m_Body[1 + index] : 0;
}

uint32_t QmxSrpa::GetArrayCount() const {
    return IsFailed() || m_Arrays == nullptr ? 0 : m_Arrays[0];
}

const uint32_t* QmxSrpa::GetArray(uint32_t index) const {
    if (index >= GetArrayCount() || (m_Chunk->flags & 1u) == 0) return nullptr;
    return static_cast<const uint32_t*>(arena::AtOffset(m_Arrays[1 + index]));
}

uint32_t QmxSrpa::GetLength(uint32_t array) const {
    const uint32_t* a = GetArray(array);
    return a == nullptr ? 0 : a[0];
}

uint32_t* QmxSrpa::Element(uint32_t array, uint32_t element) const {
    const uint32_t* a = GetArray(array);
    if (a == nullptr || element >= a[0]) return nullptr;
    return const_cast<uint32_t*>(a) + 1 + element;
}

int32_t QmxSrpa::GetInt(uint32_t array, uint32_t element, int32_t defaultValue) const {
    const uint32_t* e = Element(array, element);
    return e == nullptr ? defaultValue : static_cast<int32_t>(*e);
}

float QmxSrpa::GetFloat(uint32_t array, uint32_t element, float defaultValue) const {
    const uint32_t* e = Element(array, element);
    if (e == nullptr) return defaultValue;
    float value;
    std::memcpy(&value, e, 4);
    return value;
}

int32_t QmxSrpa::SetInt(uint32_t array, uint32_t element, int32_t value) {
    uint32_t* e = Element(array, element);
    if (e == nullptr) return 0;
    *e = static_cast<uint32_t>(value);
    return 1;
}

int32_t QmxSrpa::SetFloat(uint32_t array, uint32_t element, float value) {
    uint32_t* e = Element(array, element);
    if (e == nullptr) return 0;
    std::memcpy(e, &value, 4);
    return 1;
}

namespace {

int32_t Install(QmxSrpa* srpa) {
    QmxFreeSrpa();
    if (srpa == nullptr) return 0;
    if (srpa->IsFailed()) {
        srpa->DeleteThis(1);
        return 0;
    }
    g_Srpa = srpa;
    return 1;
}

}  // namespace

int32_t QmxLoadSrpa(QmxChunkHeader* chunk) {
    QmxFreeSrpa();
    return Install(new QmxSrpa(chunk));
}

int32_t QmxLoadSrpa(QmxChunkHeader* chunk, uint64_t available) {
    QmxFreeSrpa();
    return Install(new QmxSrpa(chunk, available));
}

void QmxFreeSrpa() {
    if (g_Srpa != nullptr) g_Srpa->DeleteThis(1);
    g_Srpa = nullptr;
}

QmxSrpa* QmxGetSrpa() {
    return g_Srpa;
}
