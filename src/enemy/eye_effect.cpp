/*
 * Runs the trail effect's per-frame step and repeats it when the node has moved far enough since
 * the previous call. The stored world matrix links one frame to the next: PreDraw measures against
 * it, then overwrites it. The distance is taken per call and not scaled by elapsed time.
 */
#include "enemy/eye_effect.h"

#include <cmath>

#include "game/script_globals.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

EyeEffect::EyeEffect(int32_t tag, const PlixEffectData* data)
    : EyeEffect(tag, data, kEyeEffectDefaultExtraSteps,
                GetTuningNumber("ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED")) {}

EyeEffect::EyeEffect(int32_t tag, const PlixEffectData* data, int32_t extraSteps, float speedThreshold)
    : PlixEffect(tag, data), m_ExtraSteps(extraSteps), m_SpeedThreshold(speedThreshold) {
    // Until the first PreDraw with a node, the reference position is the world origin.
    KaMatrixIdentity(&m_PreviousWorld);
}

EyeEffect::~EyeEffect() = default;

// Kilometres per hour to metres per second, then to one of 60 frames: 216 km/h is 60 m/s, or 1
// unit a frame.
float EyeEffect::ThresholdPerFrame(float kilometresPerHour) {
    return kilometresPerHour * 1000.0f / 3600.0f / 60.0f;
}

void EyeEffect::PreDraw() {
    PlixEffect::PreDraw();
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    const KaMatrix& world = node->GetWorldMatrix();
    const float dx = world.m[12] - m_PreviousWorld.m[12], dy = world.m[13] - m_PreviousWorld.m[13],
                dz = world.m[14] - m_PreviousWorld.m[14];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= ThresholdPerFrame(m_SpeedThreshold)) {
        // The qualified call runs the base step only; an unqualified one would recurse into this
        // override.
        for (int32_t i = 0; i < m_ExtraSteps; ++i) PlixEffect::PreDraw();
    }
    m_PreviousWorld = world;
}
