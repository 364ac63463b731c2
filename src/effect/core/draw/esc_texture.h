// The texture essence (type 300): a node's texture state, made from the essence record's 52-byte
// parameter block, and the texture-coordinate offsets that effects animate (one for the state,
// or one per item), plus the data creator and release of texture resources.
#pragma once

#include <cstdint>

#include "effect/core/qmx_essence.h"
#include "effect/scene/qmx_texture_state.h"

inline constexpr uint32_t QMX_ESSENCE_TEXTURE = 300;
inline constexpr uint32_t QMX_TAG_ESC_TEXTURE = VoMakeTag("ETEX");

class EscTexture : public QmxEssence {
public:
    EscTexture(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~EscTexture() override;
    uint32_t GetType() const override { return QMX_ESSENCE_TEXTURE; }
    virtual void SetUvOffset(float u, float v, int32_t item);
    virtual void AddUvOffset(float du, float dv, int32_t item);

    // 1 when the state names an outside texture, else the item count.
    uint32_t GetTextureCount() const;
    // count zeroed per-item offsets; 0 for count 0, on allocation failure, or when they exist.
    int32_t AllocItemOffsets(uint32_t count);

    QmxTextureState* GetState() { return &m_State; }
    const uint8_t* GetParameters() const { return m_Parameters; }
    int32_t IsChanged() const { return m_Changed; }
    void ClearChanged() { m_Changed = 0; }
    void MarkChanged() { m_Changed = 1; }
    uint32_t GetOffsetCount() const { return m_OffsetCount; }
    // u, v of one item; null outside the per-item offsets.
    const float* GetItemOffset(uint32_t item) const;
    float m_Values[5] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    int32_t m_Word = -1;

private:
    const uint8_t* m_Parameters = nullptr;
    QmxTextureState m_State;
    int32_t m_Changed = 0;
    uint32_t m_OffsetCount = 0;
    float* m_Offsets = nullptr;
};

// Registration with the essence dispatcher.
QmxEssence* EscTexture_Create(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
uint32_t EscTexture_GetTypeId();
// A texture list from texture data, or null (not texture data, or loading failed).
void* EscTexture_CreateData(void* data, uint32_t size, const char* name);
// Deletes the list (1) when the data is texture data; else 0.
int32_t EscTexture_ReleaseData(void* object, void* data, uint32_t size, const char* name);
