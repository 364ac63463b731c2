/*
 * Drives the camera manager frame by frame and checks what it lays over or around the base pose:
 * offset motions, a whole-camera offset, a second context, forced clip planes, corner rotation and
 * pause handling. A test arranges state through the CamCtrlMgr_ functions, manager fields or
 * script globals, runs a tick or frame on the rig, then reads the camera back. Ticks suffice where
 * just a motion's frame number matters; checks on the resulting camera need a full frame or
 * Main(). The last two tests do without the rig, covering a missing manager and a manager without
 * a camera.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "support/game/fake_managers.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::ExpectNear3;
using testsupport::MakeSlidingCameraMotion;

constexpr int32_t kLayerBank = 54;
constexpr int32_t kLayerReloadBank = 8;  // not resident: it can be freed and loaded again

// SetUp loads a bank holding a single motion, entry 0, whose x runs from 0 to 10 over 10 frames at
// z = 10. Frame number and x therefore agree, so a position such as (4, 0, 10) tells which frame
// was posed.
class CamCtrlLayersTest : public testing::Test {
protected:
    void SetUp() override { rig.LoadBank(kLayerBank, {MakeSlidingCameraMotion(10.0f, 0.0f, 10.0f)}); }
    CamCtrlContext* Context() { return rig.Mgr()->GetContext(); }

    testsupport::CamCtrlRig rig;
};

TEST_F(CamCtrlLayersTest, OffsetMotionLoopsOrEnds) {
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 1.0f);  // none: reads as ended
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionLastFrame(), 1.0f);
    EXPECT_EQ(CamCtrlMgr_SetOffsetMotion(72, 0, 1.0f, 1.0f, 1), 0);  // bank not loaded
    // The bank is loaded here but has just entry 0, so this refusal comes from the entry lookup.
    EXPECT_EQ(CamCtrlMgr_SetOffsetMotion(kLayerBank, 3, 1.0f, 1.0f, 1), 0);

    struct Case {
        const char* name;
        int32_t loop;
        float speed;
        int ticks;
        bool remains;
        float frame;
    };
    // The motion spans 10 frames: 12 ticks at speed 1 wrap to 2, and 7 ticks at speed 2 reach 14
    // and wrap to 4. Without looping, tick 9 still reads 9, while tick 10 drops the motion and the
    // getter falls back to 1.
    const Case cases[] = {
        {"looping wraps", 1, 1.0f, 12, true, 2.0f},
        {"looping at double speed", 1, 2.0f, 7, true, 4.0f},
        {"plain ends", 0, 1.0f, 9, true, 9.0f},
        {"plain is dropped at its end", 0, 1.0f, 10, false, 1.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kLayerBank, 0, 0.5f, c.speed, c.loop), 1) << c.name;
        // Setting a motion replaces the one the previous case left running and starts again at
        // frame 0, so the cases do not affect one another.
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionLastFrame(), 10.0f) << c.name;
        EXPECT_FLOAT_EQ(Context()->offsetMotionScale, 0.5f) << c.name;
        for (int i = 0; i < c.ticks; ++i) rig.Tick();
        // The pointer is checked as well because a frame of 1 is ambiguous: it is also the answer
        // when there is no motion.
        EXPECT_EQ(CamCtrlMgr_GetOffsetMotion() != nullptr, c.remains) << c.name;
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), c.frame) << c.name;
    }
    EXPECT_EQ(CamCtrlMgr_SetOffsetMotion(kLayerBank, 0, 1.0f, 1.0f, 0), 1);
    EXPECT_EQ(CamCtrlMgr_ResetOffsetMotion(), 1);
    EXPECT_EQ(CamCtrlMgr_GetOffsetMotion(), nullptr);
}

TEST_F(CamCtrlLayersTest, OffsetMotionRealTimeFlag) {
    // At half speed a tick adds 0.5. With the ignore flag on it adds a full 1, giving 1.5, and
    // with the flag off again 0.5, giving 2.
    GameSpeed = 0.5f;
    ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kLayerBank, 0, 1.0f, 1.0f, 1), 1);
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 0.5f);
    EXPECT_EQ(CamCtrlMgr_SetOffsetMotionIgnoreGameSpeed(), 1);
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 1.5f);
    EXPECT_EQ(CamCtrlMgr_ResetOffsetMotionIgnoreGameSpeed(), 1);
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 2.0f);
}

TEST_F(CamCtrlLayersTest, OffsetMotionMultipliesTheViewOnTopOfThePose) {
    rig.Frame();
    KaMatrix plain;
    rig.Camera()->GetViewMatrix(&plain);
    ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kLayerBank, 0, 1.0f, 1.0f, 1), 1);
    for (int i = 0; i < 5; ++i) rig.Frame();
    KaMatrix moved;
    ASSERT_EQ(CamCtrlMgr_GetViewMatrix(&moved), 1);
    // The pose itself stays; the view carries the offset motion's camera at frame 5.
    ExpectNear3(rig.Position(), 0, 0, 0, "pose");
    float difference = 0.0f;
    // Summing the element differences shows that the view changed noticeably, without pinning down
    // the exact matrix.
    for (int i = 0; i < 16; ++i) difference += std::abs(moved.m[i] - plain.m[i]);
    EXPECT_GT(difference, 1.0f);
}

TEST_F(CamCtrlLayersTest, EntireOffsetMovesOnlyTheGameCamera) {
    rig.Mgr()->m_EntireOffsetEnabled = 1;
    rig.Mgr()->m_EntireOffset[0] = 1.0f;
    rig.Mgr()->m_EntireOffset[1] = 2.0f;
    rig.Mgr()->m_EntireOffset[2] = 3.0f;
    rig.Frame();
    ExpectNear3(rig.Position(), 1, 2, 3, "fixed pose shifted");
    // The target moves with the position, from z = -50 to -47, so the view direction is unchanged.
    ExpectNear3(rig.Target(), 1, 2, -47, "fixed pose shifted");
    ExpectNear3(rig.Up(), 0, 1, 0, "up is a direction");

    // The second context drives slot 8, but the entire offset still lands on slot 9.
    KaCamera* sky = CameraTable_GetCamera(8);
    sky->SetPositionXYZ(5.0f, 5.0f, 5.0f);
    EXPECT_EQ(CamCtrlMgr_StartSecondContext(), 1);
    // Index 0 selects the second context and index 1 the game's. Putting the second one in free
    // mode stops it posing slot 8, so the (5, 5, 5) set above must survive unless the offset
    // reaches that camera.
    CamCtrlMgr_SelectContext(0);
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    CamCtrlMgr_SelectContext(1);
    rig.Frame();
    ExpectNear3(sky->GetPositionPtr()[0], 5, 5, 5, "second camera");
    // The fixed pose puts slot 9 at the origin, then both context updates add (1, 2, 3).
    ExpectNear3(rig.Position(), 2, 4, 6, "shifted once per context update");
    EXPECT_EQ(CamCtrlMgr_StopSecondContext(), 1);
    rig.Frame();
    // Back to a single shift: the fixed pose is written anew in a frame, so offsets do not pile up
    // over frames.
    ExpectNear3(rig.Position(), 1, 2, 3, "game context only");
}

TEST_F(CamCtrlLayersTest, SecondContextStartsAsACopyAndDrivesSlotEight) {
    ASSERT_EQ(CamCtrlMgr_SetMotion(kLayerBank, 0, 0, 0.0f, nullptr), 1);
    CamCtrlMgr_SetMotionFrame(4.0f, 0, 0.0f);
    CamCtrlMgr_StartSecondContext();
    // Main() alone poses without advancing the motion, so the copied frame 4 shows as x = 4.
    rig.Mgr()->Main();
    ExpectNear3(CameraTable_GetCamera(8)->GetPositionPtr()[0], 4, 0, 10, "slot 8 follows the copied motion");
    EXPECT_EQ(CamCtrlMgr_SelectContext(0), 1);
    EXPECT_EQ(rig.Mgr()->GetCamera(), CameraTable_GetCamera(8));
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
    // Changes the mode of the second context alone; the game context must still report motion mode
    // afterwards.
    CamCtrlMgr_SetControlMode(kCamCtrlModeExternal, 0, 0.0f);
    CamCtrlMgr_SelectContext(1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
}

TEST_F(CamCtrlLayersTest, FixedPlanesAreForcedWhileSet) {
    // CamCtrlMgr_SetParam is the setter of the forced near plane, as the GetNear check below
    // shows.
    CamCtrlMgr_SetParam(0.1f);
    CamCtrlMgr_SetFixedFarPlane(500.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.Camera()->GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(rig.Camera()->GetFar(), 500.0f);
    CamCtrlMgr_ResetFixedNearPlane();
    CamCtrlMgr_ResetFixedFarPlane();
    // Once the forced values are reset, planes set directly on the camera must outlast a frame.
    rig.Camera()->SetNear(3.0f);
    rig.Camera()->SetFar(30.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.Camera()->GetNear(), 3.0f);
    EXPECT_FLOAT_EQ(rig.Camera()->GetFar(), 30.0f);
}

TEST_F(CamCtrlLayersTest, CornerRotationFollowsTheGlobalsEveryFrame) {
    struct Case {
        bool enabled;
        double yawDegrees;
        float dx, dz;  // target - position
    };
    // A positive yaw turns the view from -z towards -x and keeps the 50 unit distance. The first
    // case has a yaw but no enable flag, so it must have no effect. Yaw 0 after 90 shows that the
    // rotation does not accumulate.
    const Case cases[] = {
        {false, 90.0, 0.0f, -50.0f},
        {true, 90.0, -50.0f, 0.0f},
        {true, 0.0, 0.0f, -50.0f},
        {true, -90.0, 50.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.enabled) + " " + std::to_string(c.yawDegrees);
        if (c.enabled) {
            SetScriptGlobalInt("CAMERA_CORNER_OFFSET_ROTATE_ENABLE", 1);
        } else {
            SetScriptGlobalNil("CAMERA_CORNER_OFFSET_ROTATE_ENABLE");
        }
        SetScriptGlobalNumber("CAMERA_CORNER_OFFSET_ROTATE_Y", c.yawDegrees);
        rig.Frame();
        const KaVector p = rig.Position(), t = rig.Target();
        EXPECT_NEAR(t.x - p.x, c.dx, 0.05f) << label;
        EXPECT_NEAR(t.z - p.z, c.dz, 0.05f) << label;
    }
}

TEST_F(CamCtrlLayersTest, PausesReposeFromTheLastRunningFrame) {
    struct Case {
        uint16_t level;
        bool reposed;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        const std::string label = "level " + std::to_string(c.level);
        // An unpaused frame has to come first: it poses the camera again and renews the snapshot,
        // which the previous case's hand-moved camera would otherwise blur.
        g_CPauseMgr.SetLevel(0);
        rig.Frame();  // fixed pose at the origin becomes the snapshot
        g_CPauseMgr.SetLevel(c.level);
        // Moves the camera by hand as a probe: levels 1 and 2 pull it back to the snapshot, levels
        // 3 and 4 leave it here.
        rig.Camera()->SetPositionXYZ(9.0f, 9.0f, 9.0f);
        const uint64_t before = Context()->trace.last;
        rig.Frame();
        if (c.reposed) {
            ExpectNear3(rig.Position(), 0, 0, 0, label);
            ExpectNear3(rig.Target(), 0, 0, -50, label);
        } else {
            ExpectNear3(rig.Position(), 9, 9, 9, label);
        }
        // The trace advances at the levels that do not repose too, so an untouched camera does not
        // mean the update was skipped.
        EXPECT_GT(Context()->trace.last, before) << label;
    }
    // The pause manager is global, so the level is put back for later tests.
    g_CPauseMgr.SetLevel(0);
}

TEST_F(CamCtrlLayersTest, PlayersRecomputeTheirShotRaysAfterThePose) {
    struct Players : testsupport::FakePlayerMgr {
        void UpdateShotRays() override {
            ++calls;
            // Records the camera as it stands during the call. Seeing (1, 0, 10), the pose of
            // frame 1, proves that the pose was written first.
            CamCtrlMgr_GetCameraPos(&seen);
        }
        int calls = 0;
        KaVector seen{};
    } players;
    ASSERT_EQ(CamCtrlMgr_SetMotion(kLayerBank, 0, 0, 0.0f, nullptr), 1);
    rig.Frame();
    EXPECT_EQ(players.calls, 1);
    ExpectNear3(players.seen, 1, 0, 10, "the posed camera");
    g_CPauseMgr.SetLevel(1);
    rig.Frame();
    // The count stays at 1 because a paused frame does not ask for the rays.
    EXPECT_EQ(players.calls, 1);
    g_CPauseMgr.SetLevel(0);
}

TEST_F(CamCtrlLayersTest, CameraGetters) {
    rig.Frame();  // at the origin looking down -z
    KaVector v;
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&v), 1);
    ExpectNear3(v, 0, 0, 0, "position");
    ASSERT_EQ(CamCtrlMgr_GetTargetPos(&v), 1);
    ExpectNear3(v, 0, 0, -50, "target");
    ASSERT_EQ(CamCtrlMgr_GetUpVector(&v), 1);
    ExpectNear3(v, 0, 1, 0, "up");
    int32_t roll = -1;
    ASSERT_EQ(CamCtrlMgr_GetRoll(&roll), 1);
    EXPECT_EQ(roll, rig.Camera()->GetRoll(nullptr));

    struct Case {
        KaVector point;
        int32_t yaw;
    };
    // A quarter turn is 16384 units, so 65536 make a full circle. Straight ahead is 0, +x is
    // negative and -x positive; the point's height does not matter, and the diagonal gives 8192.
    const Case cases[] = {
        {{0, 0, -10, 1}, 0},     {{0, 5, -10, 1}, 0},      {{10, 0, 0, 1}, -16384},
        {{-10, 0, 0, 1}, 16384}, {{-10, 0, -10, 1}, 8192},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CamCtrlMgr_GetYawToPoint(&c.point), c.yaw, 2) << c.point.x << " " << c.point.z;
}

TEST_F(CamCtrlLayersTest, FixedCameraTakesTheGivenVectors) {
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    // The target is just 10 units away, but the pose keeps only its direction: it reads back 50
    // units ahead, at x = 50.
    const KaVector position = {0.0f, 0.0f, 20.0f, 1.0f}, target = {10.0f, 0.0f, 20.0f, 1.0f};
    ASSERT_EQ(CamCtrlMgr_SetFixedCamera(&position, &target, nullptr), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeFixed);
    // Moves the camera off so that the checks pass only if the frame writes the fixed pose again.
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    rig.Frame();
    ExpectNear3(rig.Position(), 0, 0, 20, "fixed");
    ExpectNear3(rig.Target(), 50, 0, 20, "fixed");
}

TEST_F(CamCtrlLayersTest, DamagedMotionsAreRefusedOrPlayedSafely) {
    const std::vector<uint8_t> valid = MakeSlidingCameraMotion(10.0f, 0.0f, 10.0f);
    const std::string bytes(valid.begin(), valid.end());
    // A constant seed makes the damage, and so any failure, repeatable.
    testsupport::SeededMutator mutator(46);
    int refused = 0, played = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string damaged = mutator.Damage(bytes, 6, 0, round % 3 == 0);
        // Both references are dropped before the bank is loaded again, since the context would
        // otherwise keep pointing at motions of the former load.
        CamCtrlMgr_SetMotionInstance(nullptr);
        CamCtrlMgr_ResetOffsetMotion();
        rig.LoadBank(kLayerReloadBank, {std::vector<uint8_t>(damaged.begin(), damaged.end())});
        // Odd rounds start with a 3 frame blend, so damaged data goes through the blended path as
        // well as the direct one.
        if (CamCtrlMgr_SetMotion(kLayerReloadBank, 0, round % 2, 3.0f, nullptr) == 0) {
            ++refused;
            continue;
        }
        ++played;
        // The result is ignored on purpose: what matters is that the frames below run whether or
        // not the offset motion was accepted.
        CamCtrlMgr_SetOffsetMotion(kLayerReloadBank, 0, 1.0f, 1.0f, 1);
        for (int i = 0; i < 12; ++i) rig.Frame();
    }
    // Both counts must be above zero, or the rounds would have exercised just one of the two
    // outcomes.
    EXPECT_GT(refused, 0);
    EXPECT_GT(played, 0);
    // A truncated motion never becomes the camera motion.
    CamCtrlMgr_SetMotionInstance(nullptr);
    rig.LoadBank(kLayerReloadBank, {std::vector<uint8_t>(valid.begin(), valid.begin() + 40)});
    EXPECT_EQ(CamCtrlMgr_SetMotion(kLayerReloadBank, 0, 0, 0.0f, nullptr), 0);
}

TEST(CamCtrlWithoutManager, EntryPointsAnswerTheirDefaults) {
    ASSERT_EQ(g_CamCtrlMgr, nullptr);
    // The sevens are markers: a failed call must leave its outputs untouched.
    int32_t bank = 7, data = 7;
    EXPECT_EQ(CamCtrlMgr_GetMotionId(&bank, &data), 0);
    EXPECT_EQ(bank, 7);
    EXPECT_EQ(data, 7);
    KaVector v = {1, 2, 3, 4};
    KaMatrix m{};
    EXPECT_EQ(CamCtrlMgr_GetCameraPos(&v), 0);
    EXPECT_EQ(CamCtrlMgr_GetViewMatrix(&m), 0);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_EQ(CamCtrlMgr_SetControlMode(2, 0, 0.0f), 0);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), 0);
    EXPECT_EQ(CamCtrlMgr_SetMotion(1, 0, 0, 0.0f, nullptr), 0);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 0.0f);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionSpeed(), 0.0f);
    // Frame and last frame both answer 1, so a caller comparing them sees an ended motion rather
    // than waiting for one.
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionFrame(), 1.0f);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetOffsetMotionLastFrame(), 1.0f);
    EXPECT_EQ(CamCtrlMgr_GetOffsetMotion(), nullptr);
    EXPECT_EQ(CamCtrlMgr_IsBlending(), 0);
    EXPECT_EQ(CamCtrlMgr_IsBusy(), 0);
    EXPECT_EQ(CamCtrlMgr_StartSecondContext(), 0);
    // These two return nothing; the check is that they come back without a manager.
    CamCtrlMgr_AdvanceMotion();
    CamCtrlMgr_ClearNextOffsetFrame();
}

// Without the camera table the manager has no camera: the pose is never read.
TEST(CamCtrlWithoutCamera, PoseCaptureFailsAndLeavesTheOutputs) {
    // Declared before the root task so that it outlives it.
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    CamCtrlMgr_Create(root);
    ASSERT_NE(g_CamCtrlMgr, nullptr);
    EXPECT_EQ(g_CamCtrlMgr->GetCamera(), nullptr);
    KaVector position = {1, 2, 3, 1};
    KaQuaternion rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(g_CamCtrlMgr->CaptureCameraPose(&position, &rotation), 0);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(rotation.w, 0.5f);
    // With a kick active the capture must still fail rather than produce a pose without a camera.
    g_CamCtrlMgr->GetContext()->kick.active = 1;
    EXPECT_EQ(g_CamCtrlMgr->CaptureCameraPose(&position, &rotation), 0);
    // A mode change succeeds without a camera, even with a blend requested, whereas the calls
    // below that need a motion or a pose return 0.
    EXPECT_EQ(CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 1, 5.0f), 1);
    EXPECT_EQ(CamCtrlMgr_SetMotionFrame(1.0f, 0, 0.0f), 0);
    EXPECT_EQ(CamCtrlMgr_SetFixedCamera(&position, nullptr, nullptr), 0);
    EXPECT_EQ(CamCtrlMgr_GetUpVector(&position), 0);
    g_CamCtrlMgr->Update();
    // The busy word is the current context's.
    EXPECT_EQ(CamCtrlMgr_IsBusy(), 0);
    g_CamCtrlMgr->GetSecondContext()->busy = 1;
    EXPECT_EQ(CamCtrlMgr_IsBusy(), 0);
    g_CamCtrlMgr->GetContext()->busy = 1;
    EXPECT_EQ(CamCtrlMgr_IsBusy(), 1);
    // Deleting the root also destroys the manager created under it and clears the global pointer,
    // which the test without a manager relies on being null.
    delete root;
    EXPECT_EQ(g_CamCtrlMgr, nullptr);
}

}  // namespace
