// Texture-list slots: one slot pointed at a texture surface's unit, and applying a list.
#include <cstring>

#include "scenegfx/ka_report_error.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

int32_t KaTexture::SetSurface(KaTextureSurface* surface, int32_t index) {
    if (index < 0 || index >= m_Count || m_Units == nullptr || surface == nullptr) return 0;
    KaTextureUnit* unit = surface->GetUnit();
    if (unit == nullptr) {
        KaReportError(3, 49);
        AddFlags(VO_FLAG_FAILED);
        return 0;
    }
    KaTextureUnit* old = m_Units[index];
    if (old == unit) return 1;
    if (old != nullptr && --old->m_RefCount <= 0) delete old;
    m_Units[index] = unit;
    ++unit->m_RefCount;
    std::memcpy(&m_List->m_Entries.get()[index], unit->m_Holder.record, sizeof(XwTexture));
    m_RecordsCurrent = 0;
    return 1;
}

XwTexture* KaTexture::GetRecord(int32_t index) const {
    return m_List != nullptr ? &m_List->m_Entries.get()[index] : nullptr;
}

int32_t KaTexture::Apply() {
    if (m_Units == nullptr) {
        KaReportError(3, 48);
        return 0;
    }
    if (!m_RecordsCurrent) {
        bool all = true;
        for (int32_t i = 0; i < m_Count; ++i) {
            const XwTexture* record = m_Units[i] != nullptr ? m_Units[i]->m_Holder.record : nullptr;
            if (record != nullptr && xwGetRecordTexture(record) != nullptr) {
                std::memcpy(&m_List->m_Entries.get()[i], record, sizeof(XwTexture));
            } else {
                all = false;
            }
        }
        if (all) m_RecordsCurrent = 1;
    }
    xwSetCurrentTextureList(m_List);
    return 1;
}

int32_t KaTextureApply(KaTexture* texture) { return texture != nullptr ? texture->Apply() : 0; }

int32_t KaTextureUnitPrepare(KaTextureUnit* unit) { return unit != nullptr ? unit->Prepare() : 0; }
