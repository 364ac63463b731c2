/*
 * Holds an environment's lights and switches them on in the layer's render state. SetLight
 * prepares a light's record, Renumber gives the lights consecutive shader slots, and Load or
 * Enable then applies them under a mask. Renumber has to follow changes to the lights, because
 * Apply reads the stored slot numbers.
 */
#include "scenegfx/light/ka_env_light_set.h"

#include "scenegfx/light/ka_light.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/render/ka_render_state.h"
#include "xw/shader/xw_lights.h"

namespace {

// Layer light slots the light sets switch: 1 the ambient light, 3 to 10 the renumbered lights.
constexpr int32_t kLightSetFirstLayerSlot = 1;
constexpr int32_t kLightSetLastLayerSlot = 10;
constexpr uint32_t kLightSetAmbientBit = 1u;

}  // namespace

KaEnvLightSet::KaEnvLightSet()
    : lightMask(KA_ENV_LIGHT_MASK_ALL), ambient(nullptr), unusedWord(0), lights{}, shaderSlots{} {}

void KaEnvLightSet::SetLight(int32_t slot, KaLight* light) {
    if (slot < 0 || slot >= KA_ENV_LIGHT_SLOTS) return;
    // Only the pointer is kept, and Apply reads the record through it, so the light must live as
    // long as it is set here.
    lights[slot] = light;
    if (light == nullptr) return;
    // The type code goes into the light's own record, so every set holding that light sees it.
    KaLightRecord* record = light->GetRecord();
    bool plain = false;
    switch (light->GetKind()) {
        case KA_LIGHT_PARALLEL: plain = true; [[fallthrough]];
        case KA_LIGHT_PARALLEL_SPECULAR: record->typeCode = 1; break;
        case KA_LIGHT_POINT: plain = true; [[fallthrough]];
        case KA_LIGHT_POINT_SPECULAR: record->typeCode = 2; break;
        case KA_LIGHT_POINT2: plain = true; record->typeCode = 18; break;
        case KA_LIGHT_SPOT: record->typeCode = 7; break;
        default: return;
    }
    if (plain) KaLightRecSetSecondColour(record, nullptr);
}

void KaEnvLightSet::Renumber() {
    // Gaps close up: with lights at 0 and 2 only, they get the first shader slot and the one after
    // it.
    int32_t next = KA_ENV_LIGHT_FIRST_SHADER_SLOT;
    for (int32_t i = 0; i < KA_ENV_LIGHT_SLOTS; ++i) {
        const KaLight* light = lights[i];
        if (light == nullptr || light->GetKind() < KA_LIGHT_PARALLEL || light->GetKind() > KA_LIGHT_SPOT)
            continue;
        shaderSlots[i] = next++;
    }
}

void KaEnvLightSet::Apply(const KaMatrix* view, uint32_t mask, bool load) const {
    const uint32_t b = mask & lightMask;
    // Everything goes off first, so no light of a previously applied set stays lit.
    for (int32_t i = kLightSetFirstLayerSlot; i <= kLightSetLastLayerSlot; ++i) KaRenderStateSetLightEnable(i, 0);
    if (load && view != nullptr) xwSetLightViewMatrix(reinterpret_cast<const XwMatrix*>(view));
    if (ambient != nullptr && (b & kLightSetAmbientBit) != 0) {
        KaRenderStateSetLightEnable(KA_RS_LIGHT_AMBIENT, 1);
        if (load) KaRenderStateSetLight(KA_RS_LIGHT_AMBIENT, ambient->GetRecord());
    }
    for (int32_t i = 0; i < KA_ENV_LIGHT_SLOTS; ++i) {
        // Mask bits follow the position in the set, not the shader slot: lights[0] answers to bit
        // 2, so mask 0x5 means the ambient light and lights[0].
        if (lights[i] == nullptr || (b & (1u << (i + 2))) == 0) continue;
        KaRenderStateSetLightEnable(shaderSlots[i], 1);
        if (load) KaRenderStateSetLight(shaderSlots[i], lights[i]->GetRecord());
    }
}

void KaEnvLightSet::Load(const KaMatrix* view, uint32_t mask) const { Apply(view, mask, true); }

// Sends no records or view matrix, so the slots light with what an earlier Load left in them.
void KaEnvLightSet::Enable(uint32_t mask) const { Apply(nullptr, mask, false); }
