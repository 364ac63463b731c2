/*
 * Hands script, attribute and path addresses to other code unread, and owns working variants and
 * parameter tables. The variant array is allocated at construction and doubles as the base class's
 * value list. Parameter tables are built one by one when first asked for and kept until the
 * essence is destroyed, so `GetStpa` changes state while the value getters only read.
 */
#include "effect/core/essence/esc_script_data.h"

#include <cstring>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/core/qmx_stpa.h"

EscScript::EscScript(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_SCRIPT);
    m_Block = Block<const EscPointerBlock>();
    if (m_Block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Script = m_Block->target.get();
    // The size is measured from the script's offset, so whoever parses the script has a bound for
    // its reads; it stays 0 without a script or a control.
    if (m_Script != nullptr && m_Control != nullptr) m_ScriptSize = m_Control->NodeBytesFrom(m_Block->target.offset);
}

EscAtre::EscAtre(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_ATRE);
    const auto* block = Block<const EscPointerBlock>();
    if (block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Attributes = block->target.get();
}

EscFilePath::EscFilePath(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_FILE_PATH);
    // Not read here: only the address is kept.
    if (record != nullptr) m_Path = record->parameters.get();
}

EscVariant::EscVariant(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_VARIANT);
    const auto* block = Block<const EscVariantBlock>();
    if (block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // No variants is a valid state, not a failure; `GetValue` then answers null for every index.
    if (block->count <= 0) return;
    m_Variants = new QmVariant[static_cast<uint32_t>(block->count)];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_VariantCount = block->count;
    // The working variants are the essence's values: parameter senders and scripts write them.
    m_Values = m_Variants;
    m_ValueCount = static_cast<uint32_t>(block->count);
}

EscVariant::~EscVariant() {
    // The base members point at the array freed below. They are cleared first so that the base
    // destructor, which runs after this one, does not see a dangling pointer.
    m_Values = nullptr;
    m_ValueCount = 0;
    delete[] m_Variants;
}

QmVariant* EscVariant::GetValue(int32_t index) {
    if (IsFailed() || index < 0 || index >= m_VariantCount) return nullptr;
    return &m_Variants[index];
}

EscStpa::EscStpa(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_STPA);
    m_Table = Block<const EscValueTable>();
    const uint32_t count = GetItemCount();
    if (count > 0) {
        // One allocation holds the pointers followed by a tried byte per item; with 8-byte
        // pointers, 3 items take 27 bytes. The 64-bit product is checked before it is narrowed.
        const uint64_t bytes = uint64_t{count} * (sizeof(QmxStpa*) + 1);
        if (bytes <= UINT32_MAX)
            m_Objects = static_cast<QmxStpa**>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, __FILE__, __LINE__));
    }
    // An essence without items also ends here, since nothing was allocated for it.
    if (m_Objects == nullptr) {
        FreeObjects();
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Zeroing makes every slot null and untried, which `FreeObjects` and `GetStpa` both rely on.
    std::memset(m_Objects, 0, uint64_t{count} * (sizeof(QmxStpa*) + 1));
    m_ObjectCount = static_cast<int32_t>(count);
}

EscStpa::~EscStpa() {
    FreeObjects();
}

void EscStpa::FreeObjects() {
    if (m_Objects != nullptr) {
        for (int32_t i = 0; i < m_ObjectCount; ++i)
            if (m_Objects[i] != nullptr) m_Objects[i]->DeleteThis(1);
        QmxWorkFree(m_Objects, __FILE__, __LINE__);
    }
    m_Objects = nullptr;
    m_ObjectCount = 0;
}

QmxStpa* EscStpa::GetStpa(int32_t index) {
    if (IsFailed() || index < 0 || index >= m_ObjectCount) return nullptr;
    // The tried bytes start right behind the last pointer, so `m_ObjectCount` must not change
    // while the block lives.
    auto* tried = reinterpret_cast<uint8_t*>(m_Objects + m_ObjectCount);
    if (tried[index] != 0) return m_Objects[index];
    // Marked before the attempt, so missing or invalid data is tried once and later calls return
    // the null slot.
    tried[index] = 1;
    auto* chunk = static_cast<QmxChunkHeader*>(GetItemResource(index));
    const uint32_t size = GetItemSize(index);
    if (chunk == nullptr) return nullptr;
    // Item data comes from the effect file: the checked reader.
    auto* table = new QmxStpa(chunk, size);
    if (table != nullptr && table->IsFailed()) {
        table->DeleteThis(1);
        table = nullptr;
    }
    m_Objects[index] = table;
    return table;
}

int32_t EscStpa::GetValue(int32_t index) const {
    // The value table is optional: without it the essence still serves its parameter tables. A
    // result of 0 can therefore mean a stored 0 or no value.
    if (IsFailed() || m_Table == nullptr || index < 0 || index >= m_Table->count) return 0;
    // The whole array must lie inside the data, even when the requested entry alone would fit.
    if (!HoldsData(m_Table->values.offset, uint64_t(m_Table->count) * sizeof(int32_t))) return 0;
    return m_Table->values.get()[index];
}

int32_t EscStpa::GetValueCount() const {
    // The count is returned as stored, unchecked against the data, so `GetValue` may answer 0 for
    // an index below it.
    return IsFailed() || m_Table == nullptr ? 0 : m_Table->count;
}
