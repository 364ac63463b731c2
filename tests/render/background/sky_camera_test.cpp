// The sky camera under a playing camera motion: channel 10's camera takes the motion on top of
// the view it copies from channel 11's, and only while the camera control manager plays one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "game/data_mgr.h"
#include "render/background/sky.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/env/ka_env.h"
#include "support/render/recording_render.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"

namespace {

// Compares view matrices to show when SkyCamera_Sync multiplies a motion onto the view it copies
// from channel 11's camera to channel 10's. Sync writes to whichever camera channel 10 holds, so
// the test swaps cameras there to keep several results side by side. The plain view is made first
// and serves as the reference for the two cases that must leave the motion out.
constexpr int32_t kMotionBank = 54;

void ExpectViewsEqual(KaCamera* got, KaCamera* want, const char* what) {
    const KaMatrix a = *got->GetViewMatrixPtr();
    const KaMatrix b = *want->GetViewMatrixPtr();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " element " << i;
}

// One element more than 1e-3 apart is enough. That is wider than the 1e-4 tolerance of
// ExpectViewsEqual, so two views can't pass as both equal and different.
bool ViewsDiffer(KaCamera* a, KaCamera* b) {
    const KaMatrix x = *a->GetViewMatrixPtr();
    const KaMatrix y = *b->GetViewMatrixPtr();
    for (int i = 0; i < 16; ++i)
        if (std::abs(x.m[i] - y.m[i]) > 1e-3f) return true;
    return false;
}

TEST(SkyCamera, TheMotionIsMultipliedOnOnlyWhileTheCameraControlPlaysOne) {
    testsupport::CamCtrlRig rig;
    rig.LoadBank(kMotionBank, {testsupport::MakeSlidingCameraMotion(30.0f, 0.0f, 30.0f)});
    testsupport::RecordingRenderChannels channels;
    auto* sky = new KaCamera();
    auto* game = new KaCamera();
    channels.Env(10)->SetCamera(sky);
    channels.Env(11)->SetCamera(game);
    const KaVector eye{5.0f, 7.0f, -3.0f, 1.0f};
    const KaVector look{6.0f, 8.0f, 0.0f, 1.0f};
    game->SetPositionTarget(&eye, &look);
    auto* motion = static_cast<KaCameraMotion*>(DataMgr_GetCameraMotion(kMotionBank, 0));
    ASSERT_NE(motion, nullptr);
    motion->SetFrame(12.0f);

    // The view the sync makes without any motion, for comparison.
    auto* plain = new KaCamera();
    channels.Env(10)->SetCamera(plain);
    SkyCamera_Sync(nullptr, 1.0f);
    channels.Env(10)->SetCamera(sky);

    ASSERT_FALSE(CamCtrlMgr_IsPlayingMotion());
    SkyCamera_Sync(motion, 1.0f);
    ExpectViewsEqual(sky, plain, "no motion playing: the motion is left out");

    // Starts the motion in the camera control manager, the only condition that changes between
    // this sync and the one before.
    ASSERT_EQ(CamCtrlMgr_SetMotion(kMotionBank, 0, 0, 0.0f, nullptr), 1);
    ASSERT_TRUE(CamCtrlMgr_IsPlayingMotion());
    SkyCamera_Sync(motion, 1.0f);
    // Builds the expected view by hand: a sync without a motion, then the motion multiplied on at
    // the same frame, 12.
    auto* multiplied = new KaCamera();
    channels.Env(10)->SetCamera(multiplied);
    SkyCamera_Sync(nullptr, 1.0f);
    multiplied->MultiplyMotion(motion, 1.0f);
    EXPECT_TRUE(ViewsDiffer(sky, plain)) << "the motion moves the sky camera";
    ExpectViewsEqual(sky, multiplied, "the copied view times the motion's");
    EXPECT_EQ(sky->GetFar(), FLT_MAX);

    // The manager is still playing here, so only the null motion keeps the view plain.
    channels.Env(10)->SetCamera(sky);
    SkyCamera_Sync(nullptr, 1.0f);
    ExpectViewsEqual(sky, plain, "no motion given: none multiplied");

    // The channels let go of their cameras before the test releases them.
    channels.Env(10)->SetCamera(nullptr);
    channels.Env(11)->SetCamera(nullptr);
    for (KaCamera* camera : {sky, game, plain, multiplied}) camera->Release();
}

}  // namespace
