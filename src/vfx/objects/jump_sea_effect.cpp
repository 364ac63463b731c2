/*
 * Keeps a group of effects placed relative to the game camera, moving them each time Main runs.
 * The constructor starts the first four; Main adds the other three as the accumulated time reaches
 * two tuned thresholds, then places the whole group from the camera's eye and viewing direction.
 * Placement skips null pointers, so effects not yet started need no special case. The object holds
 * a reference to each effect and drops it in the destructor, while g_JumpSea holds the one
 * instance from JumpSeaCreate until its removal.
 */
#include "vfx/objects/jump_sea_effect.h"

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

JumpSeaEffect* g_JumpSea = nullptr;

constexpr float kJumpSeaNearSpread = 0.35f;
constexpr float kJumpSeaFarSpread = 0.55f;

void JumpSeaPlace(PlixEffect* effect, const KaVector& at) {
    if (effect != nullptr) SceneEffect_Place(effect->GetNode(), at);
}

}  // namespace

JumpSeaEffect::JumpSeaEffect() : SceneObj("") {
    for (int32_t i = 0; i < 3; ++i)
        m_Front[i] = SceneEffect_StartCommon(kJumpSeaFrontEffect, kJumpSeaFrontTimeScale);
    m_Eye1 = SceneEffect_StartCommon(kJumpSeaEyeEffect, 1.0f);
}

JumpSeaEffect::~JumpSeaEffect() {
    // JumpSeaEffect_Remove has already cleared the pointer when it gets here; the check covers
    // destruction by another route.
    if (g_JumpSea == this) g_JumpSea = nullptr;
    for (PlixEffect*& effect : m_Front) SceneEffect_Drop(effect);
    SceneEffect_Drop(m_Eye2);
    SceneEffect_Drop(m_Eye1);
}

void JumpSeaEffect::Main() {
    KaCamera* camera = SceneEffect_GameCamera();
    // Returning before the clock advances means that time without a camera or node does not count
    // towards the thresholds.
    if (camera == nullptr || GetNode() == nullptr) return;
    m_Elapsed += FrameTimer_GetDeltaGS();
    if (m_Elapsed >= GetTuningNumber("JUMP_SEA_EFFECT_DELTA_01")) {
        for (int32_t i = 3; i < 5; ++i) {
            // The null test starts each effect once, and tries again on the next frame if the
            // start returned null.
            if (m_Front[i] == nullptr)
                m_Front[i] = SceneEffect_StartCommon(kJumpSeaFrontEffect, kJumpSeaFrontTimeScale);
        }
    }
    if (m_Elapsed >= GetTuningNumber("JUMP_SEA_EFFECT_DELTA_02") && m_Eye2 == nullptr) {
        m_Eye2 = SceneEffect_StartCommon(kJumpSeaLateEyeEffect, 1.0f);
    }
    KaVector eye{}, f{};
    SceneEffect_ViewOf(camera, &eye, &f);
    // A horizontal unit vector at right angles to the view: f = (0, 0, 1) gives s = (1, 0, 0).
    // Looking straight up or down gives zero, and the sideways offsets below then vanish.
    const KaVector s = SceneEffect_Normalize(KaVector{f.z, 0.0f, -f.x, 0.0f});
    const float lower = GetTuningNumber("JUMP_SEA_EFFECT_HEIGHT_OFFSET");
    KaVector p1 = eye.Add(f.MulScalar(GetTuningNumber("JUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_01")));
    KaVector p2 = eye.Add(f.MulScalar(GetTuningNumber("JUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_02")));
    // The drop is along world y, not the camera's up axis, so it stays vertical when the camera
    // tilts.
    p1.y -= lower;
    p2.y -= lower;
    JumpSeaPlace(m_Front[0], p1.Add(s.MulScalar(kJumpSeaNearSpread)));
    JumpSeaPlace(m_Front[1], p1);
    JumpSeaPlace(m_Front[2], p1.Sub(s.MulScalar(kJumpSeaNearSpread)));
    JumpSeaPlace(m_Eye2, eye);
    JumpSeaPlace(m_Front[3], p2.Sub(s.MulScalar(kJumpSeaFarSpread)));
    JumpSeaPlace(m_Front[4], p2);
    JumpSeaPlace(m_Eye1, eye);
}

JumpSeaEffect* JumpSeaEffect_Get() {
    return g_JumpSea;
}

void JumpSeaCreate() {
    if (g_JumpSea != nullptr || !SceneEffect_HasScene()) return;
    g_JumpSea = new JumpSeaEffect();
    SceneEffect_AttachToNewRootNode(g_JumpSea);
}

void JumpSeaEffect_Remove() {
    SceneEffect_RemoveSingle(g_JumpSea);
}
