#include "scenegfx/light/ka_env_light_set.h"

#include "scenegfx/light/ka_light.h"

KaEnvLightSet::KaEnvLightSet()
    : lightMask(KA_ENV_LIGHT_MASK_ALL), ambient(nullptr), unusedWord(0), lights{}, shaderSlots{} {}

void KaEnvLightSet::SetLight(int32_t slot, KaLight* light) {
    if (slot < 0 || slot >= KA_ENV_LIGHT_SLOTS) return;
    lights[slot] = light;
    if (light == nullptr) return;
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
    int32_t next = KA_ENV_LIGHT_FIRST_SHADER_SLOT;
    for (int32_t i = 0; i < KA_ENV_LIGHT_SLOTS; ++i) {
        const KaLight* light = lights[i];
        if (light == nullptr || light->GetKind() < KA_LIGHT_PARALLEL || light->GetKind() > KA_LIGHT_SPOT)
            continue;
        shaderSlots[i] = next++;
    }
}
