// QmxEssence: the run-time object that one essence record of a node turns into. The node asks it
// for its items; each item's resource object, data and size come from the scene data control.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxQdtDataControl;
class QmxQuimbel;
class QmVariant;
struct QmxQdtEssenceRecord;

class QmxEssence : public QmxBase {
public:
    QmxEssence(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~QmxEssence() override = default;
    QmxEssence(const QmxEssence&) = delete;
    QmxEssence& operator=(const QmxEssence&) = delete;

    // Makes index current when it is below the item count; returns the count.
    virtual uint32_t SelectItem(uint32_t index, int32_t unused);
    virtual uint32_t GetCurrentItem() const { return m_CurrentItem; }
    virtual uint32_t GetItemCount() const;
    // The item's resource id, -1 for an index at or past the item count.
    virtual int32_t GetItemResourceId(uint32_t index) const;
    virtual void* GetElement(uint32_t kindCode, uint32_t index);
    virtual uint32_t GetType() const = 0;
    virtual int32_t Reserved() { return 0; }

    // index -1 is the current item.
    void* GetItemData(int32_t index);
    void* GetItemResource(int32_t index);
    uint32_t GetItemSize(int32_t index);
    const char* GetItemFileName(int32_t index);
    void SetValueFloat(uint32_t index, float value);
    void SetValueInt(uint32_t index, int32_t value);

    QmxQuimbel* GetOwner() const { return m_Owner; }
    void SetOwner(QmxQuimbel* owner) { m_Owner = owner; }
    QmxQdtDataControl* GetControl() const { return m_Control; }
    const QmxQdtEssenceRecord* GetRecord() const { return m_Record; }

protected:
    uint32_t ResolveIndex(int32_t index) const;
    // [offset, offset + bytes) (an arena offset) lies inside the node data the control bound; the
    // essences check every count and pointer of their parameter blocks this way before use.
    bool HoldsData(uint32_t offset, uint64_t bytes) const;
    // The record's parameter block when its first `bytes` lie inside that data, else null.
    uint8_t* ParameterBlock(uint64_t bytes) const;
    template <class T>
    T* Block() const {
        return reinterpret_cast<T*>(ParameterBlock(sizeof(T)));
    }

    QmxQuimbel* m_Owner = nullptr;
    QmxQdtDataControl* m_Control;
    const QmxQdtEssenceRecord* m_Record;
    uint32_t m_CurrentItem = 0;
    QmVariant* m_Values = nullptr;
    uint32_t m_ValueCount = 0;
    // Where GetItemResource leaves the latest data address (the chunk essence reads it).
    void* m_CurrentResource = nullptr;
};
