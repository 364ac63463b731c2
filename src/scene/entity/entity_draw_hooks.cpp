/*
 * Swaps a marked material's diffuse colour for a scene palette colour and back, and turns depth
 * writes on for one material kind. EntityPaletteHook hands out one of the generated routines; that
 * routine saves the old colour in g_EntityPaletteSaved and applies the material, and
 * EntityPaletteRestoreHook later writes the saved colour back. There is one saved colour for all
 * entities, so a palette routine needs its restore before the next one runs on a marked material.
 */
#include "scene/entity/entity_draw_hooks.h"

#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/device/xw_device.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace {

constexpr D3DRENDERSTATETYPE kEntityDepthWriteState = static_cast<D3DRENDERSTATETYPE>(14);

// The colour the last palette routine replaced, put back by the restore routine.
float g_EntityPaletteSaved[4] = {};

XwMaterial* EntityHookMaterial(const XwDrawState* draw, uint32_t kind) {
    if (draw == nullptr || draw->m_MaterialEntry == nullptr) return nullptr;
    auto* material = draw->m_MaterialEntry->As<XwMaterial>();
    if (material == nullptr || !(material->m_RenderFlags & kEntityMarkedMaterialBit) || material->m_Unused4 != kind)
        return nullptr;
    return material;
}

// Only the scene manager's colour of the entry replaces the diffuse colour.
template <int Index>
int32_t EntityPaletteHookOf(XwDrawState* draw) {
    if (XwMaterial* material = EntityHookMaterial(draw, kEntityPaletteMaterialKind)) {
        if (XwMaterialColors* colors = material->m_Colors.get()) {
            std::memcpy(g_EntityPaletteSaved, colors->m_Diffuse, sizeof g_EntityPaletteSaved);
            KaVector palette{};
            SceneMgr_GetPaletteColor(&palette, Index);
            colors->m_Diffuse[0] = palette.x;
            colors->m_Diffuse[1] = palette.y;
            colors->m_Diffuse[2] = palette.z;
            colors->m_Diffuse[3] = palette.w;
        }
    }
    return xwApplyMaterial(draw);
}

// A hook receives nothing but the draw state, so each palette index is built into an instantiation
// of its own. The indices must be listed in order from 0: position i of the table has to hold the
// routine of entry i.
template <int... I>
constexpr XwMaterialHook kEntityPaletteHooksOf[] = {&EntityPaletteHookOf<I>...};

constexpr const XwMaterialHook* kEntityPaletteHooks =
    kEntityPaletteHooksOf<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;

}  // namespace

XwMaterialHook EntityPaletteHook(int32_t index) {
    return index >= 0 && index < kEntityPaletteCount ? kEntityPaletteHooks[index] : nullptr;
}

// Applies no material. It makes the same bit and kind test as the palette routine, so both must
// still hold here or the replaced colour stays in the material.
int32_t EntityPaletteRestoreHook(XwDrawState* draw) {
    if (XwMaterial* material = EntityHookMaterial(draw, kEntityPaletteMaterialKind)) {
        if (XwMaterialColors* colors = material->m_Colors.get())
            std::memcpy(colors->m_Diffuse, g_EntityPaletteSaved, sizeof g_EntityPaletteSaved);
    }
    return 1;
}

// Goes by the kind word alone; bit 31, which the palette pair requires, is not tested.
int32_t EntityDepthWriteHook(XwDrawState* draw) {
    if (draw == nullptr || draw->m_MaterialEntry == nullptr) return 0;
    const auto* material = draw->m_MaterialEntry->As<XwMaterial>();
    if (material == nullptr || material->m_Unused4 != kEntityDepthWriteMaterialKind) return 0;
    // Straight to the device: the state cache is left stale, as its callers expect.
    if (IDirect3DDevice9* device = xwGetDevice()) device->SetRenderState(kEntityDepthWriteState, 1);
    return xwApplyMaterial(draw);
}

int32_t EntityReturnOneHook(XwDrawState*) { return 1; }
