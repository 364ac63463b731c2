// The light updaters: a light riding on a node, and the single follow-camera light.
#include "vfx/objects/light_updaters.h"
#include "game/script_globals.h"
#include "render/light/light_mgr.h"
#include "scene_effect_fixture.h"

namespace vfxtest {
namespace {

// Checks two objects that write a position into the light manager's table each frame: one copies
// the place of the node it is mounted on, the other places its light relative to the camera. Tests
// create an updater for a light index, move the node or the camera, run frames and read the table
// back through Light. The follow-camera updater exists once at a time, so a second create is
// ignored until the first is destroyed, which TearDown does before the rig goes.
class LightUpdaterTest : public SceneEffectTest {
protected:
    LightUpdaterTest() : SceneEffectTest({}) {}
    void TearDown() override {
        LightDestroyFollowCamera();
        SceneEffectTest::TearDown();
    }
    static KaVector Light(int32_t index) {
        const float* p = g_CLightMgr->GetBGPointLight(index)->position;
        return KaVector{p[0], p[1], p[2], 1.0f};
    }
};

TEST_F(LightUpdaterTest, ANodeMountedUpdaterMovesItsLightWithTheNode) {
    ASSERT_NE(g_CLightMgr, nullptr);
    SceneNode* carrier = NewNode(10, 0, 0);
    auto* mount = new SceneNode(carrier, KaVector{0, 5, 0, 1}, SceneNodeRotation{});
    // The caller owns the returned reference besides the one the node takes, hence both
    // RemoveFromScene and Release at the end.
    LightUpdaterObj* updater = LightUpdaterObj_New(3);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->IsVisible(), 0) << "draws nothing";
    mount->Attach(updater);
    rig->Frame();
    ExpectAt(Light(3), 10, 5, 0, "at the node");
    carrier->SetPosition(KaVector{-4, 2, 7, 1});
    // The mount's world matrix is refreshed after its object's Main: the light follows a frame
    // later.
    rig->Frames(2);
    // The carrier's (-4, 2, 7) plus the mount's own offset of 5 in y gives (-4, 7, 7), so the
    // updater uses the world position and not the local one.
    ExpectAt(Light(3), -4, 7, 7, "moved with the carrier");
    ExpectAt(Light(2), 0, 0, 0, "other lights untouched");
    updater->RemoveFromScene();
    updater->Release();
    mount->Release();
    carrier->Release();
}

TEST_F(LightUpdaterTest, CreatorsRefuseLightIndicesOutsideTheTable) {
    // Valid indices are 0 to 7. The value 8 is the first one past the end, and 7 is tried below as
    // the last one accepted.
    for (int32_t index : {-1, 8, 100}) {
        EXPECT_EQ(LightUpdaterObj_New(index), nullptr) << index;
        LightCreateFollowCamera(index, 0, 0, 0);
        EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), nullptr) << index;
    }
    LightUpdaterObj* last = LightUpdaterObj_New(7);
    ASSERT_NE(last, nullptr);
    last->Release();
}

TEST_F(LightUpdaterTest, TheFollowCameraLightKeepsItsOffsetsAlongTheCameraAxes) {
    struct Case {
        KaVector eye, target, up;
        float side, upOffset, forward;
        KaVector expected;
        const char* what;
    };
    // The light is the eye plus each offset times its axis, with side = up x forward. In the first
    // case the axes are (-1, 0, 0), (0, 1, 0) and (0, 0, -1), so (1 - 2, 2 + 3, 3 - 4) = (-1, 5,
    // -1). In the last, up is parallel to the view, the cross product is zero and the side offset
    // of 5 has no effect.
    const Case cases[] = {
        {{1, 2, 3, 1},
         {1, 2, -7, 1},
         {0, 1, 0, 0},
         2,
         3,
         4,
         {-1, 5, -1, 1},
         "side points to the screen's left"},
        {{1, 2, 3, 1}, {11, 2, 3, 1}, {0, 2, 0, 0}, 2, 3, 4, {5, 5, 1, 1}, "looking along +x, up normalised"},
        {{1, 2, 3, 1}, {4, 6, 3, 1}, {0, 1, 0, 0}, 0, 0, 0, {1, 2, 3, 1}, "zero offsets: the eye"},
        {{1, 2, 3, 1}, {1, 2, -7, 1}, {0, 0, 1, 0}, 5, 1, 0, {1, 2, 4, 1}, "up along the view: no side"},
    };
    for (const Case& c : cases) {
        LightCreateFollowCamera(4, c.side, c.upOffset, c.forward);
        ASSERT_NE(FollowCameraLightUpdaterObj_Get(), nullptr);
        Look(c.eye, c.target, c.up);
        rig->Frame();
        ExpectAt(Light(4), c.expected.x, c.expected.y, c.expected.z, c.what);
        // Without this the next create would keep the present updater and its offsets.
        LightDestroyFollowCamera();
    }
}

TEST_F(LightUpdaterTest, CreateDestroyCreateGivesANewUpdaterWithTheNewParameters) {
    LightDestroyFollowCamera();  // none: harmless
    FollowCameraLight_Create(1, 1, 2, 3);
    FollowCameraLightUpdaterObj* first = FollowCameraLightUpdaterObj_Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsVisible(), 0);
    SceneNode* node = first->GetNode();
    node->Grab();
    FollowCameraLight_Create(2, 9, 9, 9);
    EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), first) << "the first keeps its parameters";
    EXPECT_EQ(first->GetLightIndex(), 1);
    FollowCameraLight_Destroy();
    EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    rig->Frame();
    // Taken after the old updater has gone, to show that later frames no longer write to light 1.
    const KaVector kept = Light(1);
    LightCreateFollowCamera(5, 0, 0, 10);
    FollowCameraLightUpdaterObj* second = FollowCameraLightUpdaterObj_Get();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetLightIndex(), 5);
    EXPECT_FLOAT_EQ(second->GetForwardOffset(), 10.0f);
    rig->Frame();
    // Look is not called in this test, so the default camera applies: at the origin, facing -z.
    ExpectAt(Light(5), 0, 0, -10, "ten ahead");
    ExpectAt(Light(1), kept.x, kept.y, kept.z, "the old light stays where it was");
}

}  // namespace
}  // namespace vfxtest
