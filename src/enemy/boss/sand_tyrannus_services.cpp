/*
 * Spawns a dust effect under the camera node: a new scene node holds the place, and the effect is
 * created on it, tuned and then left to end by itself. Bad numbers or a missing camera end the
 * call before the node is allocated.
 */
#include "enemy/boss/sand_tyrannus_services.h"

#include <cmath>

#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kSandTyrannusDustEffect = 332;
constexpr float kSandTyrannusDustRate = 0.7f;

}  // namespace

void SandTyrannus_SpawnDustEffect(float x, float y, float z, float frames) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(frames)) {
        VoPrintError("SandTyrannus_DustEffect: (%f, %f, %f) for %f frames is not finite; ignored\n", x, y, z, frames);
        return;
    }
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    if (cameraNode == nullptr) return;
    auto* node = new SceneNode(cameraNode, KaVector{x, y, z, 1.0f}, SceneNodeRotation{});
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusDustEffect), node,
                      kPlixDefaultLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    // The pointer starts as null, so if creation leaves it that way the tuning is skipped, while
    // the node's reference is still dropped below.
    if (effect != nullptr) {
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
        effect->m_TimeScale = kSandTyrannusDustRate;
        effect->m_AutoRemove = 1;
        effect->SetLifeTime(frames);
        effect->Release();
    }
    node->Release();
}
