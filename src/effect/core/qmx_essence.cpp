#include "effect/core/qmx_essence.h"

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"

QmxEssence::QmxEssence(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : m_Control(control), m_Record(record) {}

uint32_t QmxEssence::SelectItem(uint32_t index, int32_t) {
    const uint32_t count = GetItemCount();
    if (index < count) m_CurrentItem = index;
    return count;
}

uint32_t QmxEssence::GetItemCount() const {
    return m_Record == nullptr ? 0 : m_Record->itemCount;
}

int32_t QmxEssence::GetItemResourceId(uint32_t index) const {
    if (index >= GetItemCount()) return -1;
    return m_Record->items.get()[index].resourceId;
}

void* QmxEssence::GetElement(uint32_t, uint32_t) {
    return nullptr;
}

uint32_t QmxEssence::ResolveIndex(int32_t index) const {
    return index < 0 ? m_CurrentItem : static_cast<uint32_t>(index);
}

void* QmxEssence::GetItemData(int32_t index) {
    if (m_Control == nullptr) return nullptr;
    return m_Control->GetItemObject(m_Record, ResolveIndex(index));
}

void* QmxEssence::GetItemResource(int32_t index) {
    m_CurrentResource = m_Control == nullptr ? nullptr : m_Control->GetItemData(m_Record, ResolveIndex(index));
    return m_CurrentResource;
}

uint32_t QmxEssence::GetItemSize(int32_t index) {
    return m_Control == nullptr ? 0 : m_Control->GetItemSize(m_Record, ResolveIndex(index));
}

const char* QmxEssence::GetItemFileName(int32_t index) {
    return m_Control == nullptr ? nullptr : m_Control->GetItemFileName(m_Record, ResolveIndex(index));
}

void QmxEssence::SetValueFloat(uint32_t index, float value) {
    if (m_Values != nullptr && index < m_ValueCount) m_Values[index].SetFloat(value);
}

void QmxEssence::SetValueInt(uint32_t index, int32_t value) {
    if (m_Values != nullptr && index < m_ValueCount) m_Values[index].SetInt(value);
}

bool QmxEssence::HoldsData(uint32_t offset, uint64_t bytes) const {
    return m_Control != nullptr && m_Control->HoldsNodeData(offset, bytes);
}

uint8_t* QmxEssence::ParameterBlock(uint64_t bytes) const {
    if (m_Record == nullptr || !HoldsData(m_Record->parameters.offset, bytes)) return nullptr;
    return m_Record->parameters.get();
}
