/*
 * Starts a fixed set of effects on construction, sets their nodes to one constant point in each
 * Main and drops them on destruction.
 */
#include "vfx/objects/env_lightning_effect.h"

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/scene_effect_helpers.h"

EnvLightningEffect::EnvLightningEffect() : SceneObj("") {
    for (int32_t i = 0; i < kEnvLightningEffectCount; ++i)
        m_Effects[i] = SceneEffect_StartCommon(kEnvLightningEffects[i], 1.0f);
}

EnvLightningEffect::~EnvLightningEffect() {
    for (PlixEffect*& effect : m_Effects) SceneEffect_Drop(effect);
}

void EnvLightningEffect::Main() {
    KaMatrix at;
    KaMatrixIdentity(&at);
    // Elements 12 to 14 hold the translation; the identity leaves the effects unrotated.
    at.m[12] = kEnvLightningPoint[0], at.m[13] = kEnvLightningPoint[1], at.m[14] = kEnvLightningPoint[2];
    for (PlixEffect* effect : m_Effects) {
        // An effect without a node is skipped and the others are still placed.
        SceneNode* node = effect != nullptr ? effect->GetNode() : nullptr;
        if (node != nullptr) node->SetLocalMatrix(at);
    }
}

void EnvLightningEffect_Create() {
    if (!SceneEffect_HasScene()) return;
    auto* lightning = new EnvLightningEffect();
    SceneEffect_AttachToNewRootNode(lightning);
    // The node keeps the object alive.
    lightning->Release();
}
