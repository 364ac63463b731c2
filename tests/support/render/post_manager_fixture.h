// A rig for the full-screen managers outside the compositor: a started layer, 74 recording
// channel environments, the camera and screen table, and a task tree the managers join.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/env/ka_env.h"
#include "support/framework/print_capture.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"

namespace testsupport {

class PostManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        App_ResetDisplayModeForTest();
        m_Session = std::make_unique<LayerSession>(4, 4);
        ASSERT_TRUE(m_Session->Started());
        m_Channels = std::make_unique<RecordingRenderChannels>();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        m_Tasks.KillRoots();
        FrameTimer_Term();
        m_Tasks.RunCleanUp();
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
            m_Channels->Env(channel)->SetCamera(nullptr);
            m_Channels->Env(channel)->SetScreen(nullptr);
        }
        CameraTable_Destroy();
        m_Channels.reset();
        m_Session.reset();
    }
    // Binds a channel's environment to a table slot (camera and screen).
    void Bind(int32_t channel, int32_t slot) { CameraTable_FillEnv(m_Channels->Env(channel), slot); }
    // The last target call for a channel; op "" when none.
    RecordingRenderChannels::TargetCall LastTarget(int32_t channel) const {
        RecordingRenderChannels::TargetCall found{"", channel, 0, 0, 0};
        for (const auto& call : m_Channels->targetCalls)
            if (call.channel == channel) found = call;
        return found;
    }

    std::unique_ptr<LayerSession> m_Session;
    std::unique_ptr<RecordingRenderChannels> m_Channels;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace testsupport
