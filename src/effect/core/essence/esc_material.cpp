/*
 * Builds the surface essences from their parameter blocks. The constructors copy the block's
 * colour, and power where there is one, into members, and a block that cannot be had sets
 * `QMX_FLAG_FAILED` and leaves the member defaults. The chunk essence has no block of its own: it
 * asks for item 0, and its create and release functions pass the data through without making or
 * freeing anything.
 */
#include "effect/core/essence/esc_material.h"

#include <cstring>

EscMaterial::EscMaterial(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_MATERIAL);
    m_Block = Block<const uint32_t>();
    if (m_Block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Color = *m_Block;
    // The initial colour counts as new, so a reader that polls the dirty mark picks it up once;
    // `m_Changed` stays 0 until `SetColor` is called.
    m_ColorDirty = 1;
}

void EscMaterial::SetColor(uint32_t color) {
    m_Changed = 1;
    if (color == m_Color) return;
    m_Color = color;
    m_ColorDirty = 1;
}

EscMaterialSpecular::EscMaterialSpecular(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_MATERIAL_SURFACE);
    // Without a record the essence stays usable with white and power 0; it is not marked failed.
    if (record == nullptr) return;
    m_Block = Block<const EscSpecularBlock>();
    if (m_Block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    std::memcpy(m_Color, m_Block->color, sizeof(m_Color));
    m_Power = m_Block->power;
}

EscMaterialEmission::EscMaterialEmission(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_MATERIAL_SURFACE);
    if (record == nullptr) return;
    m_Block = Block<const EscEmissionBlock>();
    if (m_Block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    std::memcpy(m_Color, m_Block->color, sizeof(m_Color));
}

EscChunk::EscChunk(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_CHUNK);
    if (GetItemCount() == 0) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The returned address is dropped here; callers get it through `GetCurrentResource`.
    GetItemResource(0);
}

void* EscChunkCreate(void* data, uint32_t, const char*) {
    return data;
}

int32_t EscChunkRelease(void*, void*, uint32_t, const char*) {
    return 1;
}
