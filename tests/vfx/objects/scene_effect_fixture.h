// The effect rig with the common effects of the scripted scene effects in bank 2 (each a tree that
// logs its updates under its entry number and plays on), the game camera at a scripted pose and
// seeded random generators.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "../effect/plix_effect_fixture.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plixomen_forester.h"

namespace vfxtest {

class SceneEffectTest : public EffectTest {
protected:
    explicit SceneEffectTest(std::initializer_list<int32_t> entries) {
        for (int32_t entry : entries) sets[entry] = testsupport::EndlessEffectSet(entry);
    }
    void SetUp() override {
        EffectTest::SetUp();
        if (HasFatalFailure()) return;
        KaMathSetFloatSeed(12345, 0);
        KaMathSetIntSeed(678, 0);
        camera = CameraTable_GetCamera(9);
        ASSERT_NE(camera, nullptr);
        Look({0, 0, 0, 1}, {0, 0, -1, 1});
    }
    void Look(const KaVector& eye, const KaVector& target, const KaVector& up = {0, 1, 0, 0}) {
        camera->SetPositionTarget(&eye, &target);
        camera->SetUpVector(&up);
    }
    // The live objects of type T on nodes under the scene root, in list order.
    template <class T>
    static std::vector<T*> UnderRoot() {
        std::vector<T*> found;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&](SceneNode* node) {
            if (node->IsDead()) return;
            if (auto* object = dynamic_cast<T*>(node->GetObject())) found.push_back(object);
        });
        return found;
    }
    static void ExpectAt(const KaVector& at, float x, float y, float z, const std::string& what) {
        EXPECT_NEAR(at.x, x, 1e-3f) << what;
        EXPECT_NEAR(at.y, y, 1e-3f) << what;
        EXPECT_NEAR(at.z, z, 1e-3f) << what;
    }

    KaCamera* camera = nullptr;
};

}  // namespace vfxtest
