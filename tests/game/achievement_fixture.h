// A script manager with the three star factors at 1, a task tree with one root under which a
// test creates the achievement system, and a frame that walks every phase.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/task/ml_task_system.h"
#include "game/achievement/achievement_system.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"

namespace achievementtest {

using namespace game;

class AchievementTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        SetFactors(1.0, 1.0, 1.0);
        Lua("AchievementTargetNumber = {}");
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        ScriptMgr_Release();
    }

    static void SetFactors(double one, double two, double three) {
        SetScriptGlobalNumber("ACHIEVEMENT_ONE_STAR_FACTOR", one);
        SetScriptGlobalNumber("ACHIEVEMENT_TWO_STAR_FACTOR", two);
        SetScriptGlobalNumber("ACHIEVEMENT_THREE_STAR_FACTOR", three);
    }
    static void Lua(const std::string& text) { ASSERT_TRUE(RunScriptStdString(text)) << text; }

    AchievementSystem* Create() {
        CreateAchievementSystem(m_Root);
        EXPECT_NE(g_AchievementSystem, nullptr);
        return g_AchievementSystem;
    }
    void Frame() {
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        m_Tasks.RunPost();
        m_Tasks.RunCleanUp();
    }
    // Opens id and sends the messages in one frame, then runs the frame.
    void Play(int32_t id, std::initializer_list<int32_t> msgs) {
        OpenAchievement(id);
        for (int32_t msg : msgs) SendAchievementMsg(msg);
        Frame();
    }

    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace achievementtest
