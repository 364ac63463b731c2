// Surface essences: a colour (`EscMaterial`), a specular colour and power, an emission colour,
// and the raw chunk essence that hands its item-0 data on.
//
// Material block:  0 u32 initial colour (ARGB)
// Specular block:  0 4 x f32 colour   16 f32 power
// Emission block:  0 4 x f32 colour
#pragma once

#include <cstdint>

#include "effect/core/qmx_essence.h"

struct EscSpecularBlock {
    float color[4];  // 0
    float power;     // 16
};
static_assert(sizeof(EscSpecularBlock) == 20);

struct EscEmissionBlock {
    float color[4];  // 0
};
static_assert(sizeof(EscEmissionBlock) == 16);

inline constexpr uint32_t ESC_TAG_MATERIAL = VoMakeTag("EMCL");
inline constexpr uint32_t ESC_TAG_MATERIAL_SURFACE = VoMakeTag("EMSC");
inline constexpr uint32_t ESC_TAG_CHUNK = VoMakeTag("ESCR");

class EscMaterial : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 101;
    EscMaterial(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    uint32_t GetColor() const { return m_Color; }
    // Marks the essence changed; a different value is stored and marks the colour dirty.
    void SetColor(uint32_t color);
    int32_t IsChanged() const { return m_Changed; }
    int32_t IsColorDirty() const { return m_ColorDirty; }
    // The reader that took the new colour clears the mark.
    void ClearColorDirty() { m_ColorDirty = 0; }

private:
    int32_t m_Changed = 0;
    int32_t m_ColorDirty = 0;
    uint32_t m_Color = 0xFFFFFFFFu;
    const uint32_t* m_Block = nullptr;
};

class EscMaterialSpecular : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 110;
    EscMaterialSpecular(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Power = 0.0f;

private:
    const EscSpecularBlock* m_Block = nullptr;
};

class EscMaterialEmission : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 111;
    EscMaterialEmission(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    const EscEmissionBlock* m_Block = nullptr;
};

class EscChunk : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 700;
    // Failed without items; the current resource is item 0's data address.
    EscChunk(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetCurrentResource() const { return m_CurrentResource; }
};

// The chunk essence's resource object is the data itself; its release keeps it.
void* EscChunkCreate(void* data, uint32_t size, const char* name);
int32_t EscChunkRelease(void* object, void* data, uint32_t size, const char* name);
