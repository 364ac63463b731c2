// A light manager under a task root over real render channels (46 user vectors each), the frame
// timer stepping one frame per tick and the pause stack running.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/task/ml_task_system.h"
#include "render/light/light_mgr.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_light.h"
#include "support/game/bank_fixture.h"
#include "support/scenegfx/layer_fixture.h"

namespace lighttest {

// Vector indices run from 0 to 45, and 45 is the highest one the light tests read.
inline constexpr int32_t kUserVectors = 46;

// Builds the layers from the bottom up: session, channels, timer, pause stack, tasks, manager.
// TearDown() undoes them with the manager first, because it uses the others.
class LightMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Session = std::make_unique<testsupport::LayerSession>(kUserVectors, 16);
        ASSERT_TRUE(m_Session->Started());
        ASSERT_TRUE(RenderChannels_Create());
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        // The frame counts in the tests rest on this: at a fixed rate of 60, one Main() call is
        // exactly one frame.
        ASSERT_FLOAT_EQ(FrameTimer_GetDeltaGS(), 1.0f);
        // The pause manager is a global that outlives a test, so it is reset here and again in
        // TearDown().
        g_CPauseMgr.Init();
        m_Tasks = new MlTaskSystem();
        m_Root = new MlTask(m_Tasks);
        mgr = static_cast<CLightMgr*>(LightMgr_Create(m_Root));
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override {
        // The manager goes with its parent task; the check on g_CLightMgr below confirms it.
        delete m_Root;
        delete m_Tasks;
        EXPECT_EQ(g_CLightMgr, nullptr);
        folder.reset();
        FrameTimer_Term();
        g_CPauseMgr.Init();
        RenderChannels_Destroy();
        m_Session.reset();
    }

    static KaEnv* Env(int32_t channel) { return RenderChannel_GetEnv(channel); }
    // Points into the channel's own parameters, so read it again after a Main() or Draw() call.
    static const float* Vector(int32_t channel, int32_t index) { return Env(channel)->GetUserParams()[index]; }
    static KaLight* Slot(int32_t channel, int32_t slot) { return Env(channel)->GetCurrentLightSet()->lights[slot]; }
    static KaLight* Ambient(int32_t channel) { return Env(channel)->GetCurrentLightSet()->ambient; }
    // Compares with an absolute tolerance, the same for large and small values.
    static void ExpectVector(const float* v, float x, float y, float z, float w, const char* what, float tol = 1e-5f) {
        EXPECT_NEAR(v[0], x, tol) << what;
        EXPECT_NEAR(v[1], y, tol) << what;
        EXPECT_NEAR(v[2], z, tol) << what;
        EXPECT_NEAR(v[3], w, tol) << what;
    }
    static void Pause(bool on) { g_CPauseMgr.SetLevel(on ? 1 : 0); }

    CLightMgr* mgr = nullptr;
    // Set by the tests that load banks; released after the manager.
    std::unique_ptr<testsupport::BankFolder> folder;

private:
    std::unique_ptr<testsupport::LayerSession> m_Session;
    MlTaskSystem* m_Tasks = nullptr;
    MlTask* m_Root = nullptr;
};

}  // namespace lighttest
