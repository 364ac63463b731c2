#include "support/enemy/weapon_rig.h"

#include <gtest/gtest.h>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/plix_effect.h"

namespace testsupport {

int32_t RecordingSounds::Count(int32_t sound) const {
    int32_t count = 0;
    for (const auto& play : plays) count += play.first == sound ? 1 : 0;
    return count;
}

WeaponRig::WeaponRig(const KaVector& eye, const std::vector<int32_t>& moreEffects) {
    std::map<int32_t, std::vector<uint8_t>> sets;
    for (const int32_t entry : {30, 40, 49, 66, 120, 131, 202, 254, 281, 288, 294, 354, 356, 367, 370, 371, 374, 375, 376,
                                400, 421})
        sets[entry] = FinishingEffectSet(entry, kWeaponRigEffectLife);
    for (const int32_t entry : moreEffects) sets[entry] = FinishingEffectSet(entry, kWeaponRigEffectLife);
    EXPECT_TRUE(m_Effects.LoadCommonBank(sets));
    // The manager is never run: the camera keeps the pose the tests give it.
    m_CameraTasks = std::make_unique<MlTaskSystem>();
    CamCtrlMgr_Create(new MlTask(m_CameraTasks.get()));
    KaCamera* camera = Camera();
    EXPECT_NE(camera, nullptr);
    if (camera != nullptr) {
        camera->SetFovy(10923);  // 60 degrees
        camera->SetAspect(16.0f / 9.0f);
        camera->SetNear(0.1f);
        camera->SetFar(10000.0f);
    }
    PoseCamera(eye, KaVector{eye.x, eye.y, eye.z - 10.0f, 1.0f});
    Seed(1);
}

WeaponRig::~WeaponRig() {
    m_Effects.ShutDownScene();
    m_CameraTasks.reset();
}

void WeaponRig::Script(const char* text) { EXPECT_TRUE(RunScriptString(text)) << text; }

void WeaponRig::Seed(uint32_t seed) {
    KaMathSetFloatSeed(seed, 0);
    KaMathSetIntSeed(seed * 7u + 3u, 0);
}

std::vector<PlixEffect*> EffectsUnder(::SceneNode* parent) {
    std::vector<PlixEffect*> found;
    if (parent == nullptr) return found;
    parent->ForEachLinkedChild([&found](::SceneNode* child) {
        if (child->IsDead()) return;
        if (auto* effect = dynamic_cast<PlixEffect*>(child->GetObject())) found.push_back(effect);
    });
    return found;
}

KaCamera* WeaponRig::Camera() const { return CameraTable_GetCamera(9); }

void WeaponRig::PoseCamera(const KaVector& eye, const KaVector& target) {
    if (KaCamera* camera = Camera()) camera->SetPositionTarget(&eye, &target);
}

}  // namespace testsupport
