// Essences that carry data for compiled scripts, text attributes, paths, working variants and
// parameter tables.
//
// Script block:     0 -> compiled script data
// Attribute block:  0 -> attribute data
// Variant block:    0 i32 number of working variants
// Value table:      0 -> i32 values   4 i32 value count
#pragma once

#include <cstdint>

#include "effect/core/qmx_essence.h"
#include "framework/memory/ptr32.h"

class QmVariant;
class QmxStpa;

struct EscPointerBlock {
    Ptr32<uint8_t> target;  // 0
};
static_assert(sizeof(EscPointerBlock) == 4);

struct EscVariantBlock {
    int32_t count;  // 0
};
static_assert(sizeof(EscVariantBlock) == 4);

struct EscValueTable {
    Ptr32<int32_t> values;  // 0
    int32_t count;          // 4
};
static_assert(sizeof(EscValueTable) == 8);

inline constexpr uint32_t ESC_TAG_SCRIPT = VoMakeTag("EVSC");
inline constexpr uint32_t ESC_TAG_ATRE = VoMakeTag("ESAT");
inline constexpr uint32_t ESC_TAG_FILE_PATH = VoMakeTag("EVTX");
inline constexpr uint32_t ESC_TAG_VARIANT = VoMakeTag("ESVR");
inline constexpr uint32_t ESC_TAG_STPA = VoMakeTag("ESTP");

class EscScript : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 900;
    EscScript(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    // The compiled script the cut node builds its script from; this essence does not read it.
    uint8_t* GetScript() const { return m_Script; }
    // Bytes of node data from the script to the end of that data (0 when it lies outside).
    uint64_t GetScriptSize() const { return m_ScriptSize; }

private:
    const EscPointerBlock* m_Block = nullptr;
    uint8_t* m_Script = nullptr;
    uint64_t m_ScriptSize = 0;
};

class EscAtre : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1003;
    EscAtre(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    uint8_t* GetAttributes() const { return m_Attributes; }

private:
    uint8_t* m_Attributes = nullptr;
};

class EscFilePath : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1004;
    EscFilePath(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    const uint8_t* GetPath() const { return m_Path; }

private:
    const uint8_t* m_Path = nullptr;
};

class EscVariant : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1005;
    EscVariant(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~EscVariant() override;
    uint32_t GetType() const override { return kTypeId; }
    QmVariant* GetValue(int32_t index);
    int32_t GetVariantCount() const { return m_VariantCount; }

private:
    QmVariant* m_Variants = nullptr;
    int32_t m_VariantCount = 0;
};

class EscStpa : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1006;
    EscStpa(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~EscStpa() override;
    uint32_t GetType() const override { return kTypeId; }

    // The parameter table made from item index on the first request; an item whose data makes
    // no valid table answers null from then on.
    QmxStpa* GetStpa(int32_t index);
    int32_t GetValue(int32_t index) const;
    int32_t GetValueCount() const;

private:
    void FreeObjects();

    const EscValueTable* m_Table = nullptr;
    // objectCount object pointers, then one byte per item telling that it was tried.
    QmxStpa** m_Objects = nullptr;
    int32_t m_ObjectCount = 0;
};
