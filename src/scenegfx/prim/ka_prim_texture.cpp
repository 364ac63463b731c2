/*
 * Wraps one unit's texture record in a fresh one-entry list, because the library selects and binds
 * textures by list and index. Both entry points build the list first and do nothing when that
 * gives null, so the texture selected or bound before stays in force.
 */
#include "scenegfx/prim/ka_prim_texture.h"

#include <cstring>

#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"

namespace {

XwTextureList* KaPrimOneEntryList(const KaTextureUnit* unit) {
    const XwTexture* record = KaGetXwTexture(unit);
    if (record == nullptr) return nullptr;
    void* memory = KaEntryAlloc(static_cast<int32_t>(xwGetTextureListSize(1)));
    if (memory == nullptr) return nullptr;
    XwTextureList* list = nullptr;
    xwInitTextureList(&list, 1, memory);
    // The list gets a byte copy of the record, so later changes to the unit's own record do not
    // reach it.
    std::memcpy(list->m_Entries.get(), record, sizeof(XwTexture));
    return list;
}

}  // namespace

void KaPrimSelectUnitTexture(const KaTextureUnit* unit) {
    if (XwTextureList* list = KaPrimOneEntryList(unit)) xwPrimSetTexture(list, 0);
}

void KaPrimBindUnitStage(const KaTextureUnit* unit, int32_t stage) {
    if (XwTextureList* list = KaPrimOneEntryList(unit)) xwBindTextureListEntry(static_cast<DWORD>(stage), list, 0);
}
