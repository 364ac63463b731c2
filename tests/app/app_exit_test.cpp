// Ends of the process that skip the game's shutdown: exit() from a library while the sound and
// timer threads run ends with its own status, and an error the script library cannot hand to a
// protected call ends the program with the script panic status; neither aborts.
#include "app/app_exit.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework/base/vo_debug.h"
#include "game/script_mgr.h"
#include "platform/cri/cri_stream.h"
#include "platform/mmtimer/mmsystem.h"
#include "platform/xaudio2/xaudio2.h"

namespace {

void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    ++*reinterpret_cast<std::atomic<int>*>(user);
}

int32_t ToStderr(const char* text) {
    std::fputs(text, stderr);
    return 0;
}

TEST(AppExitDeathTest, ExitWhileTheStreamAndTimerThreadsRunEndsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
            void* object = nullptr;
            if (CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object) != S_OK) _exit(1);
            auto* engine = static_cast<IXAudio2*>(object);
            IXAudio2MasteringVoice* master = nullptr;
            if (engine->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR) != S_OK) _exit(2);
            if (engine->CreateMasteringVoice(&master) != S_OK || ADXXAUDIO2_SetupSound(engine) != 1) _exit(3);
            static std::atomic<int> ticks{0};
            if (timeSetEvent(1, 0, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC) == 0) _exit(4);
            while (ticks.load() < 2) std::this_thread::yield();
            // As a library's exit() would: the statics are destroyed with the threads still running.
            std::exit(7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(AppExitDeathTest, AnUnprotectedScriptErrorEndsTheProgramWithThePanicStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VoSetPrintHook(ToStderr);
            VoSetOutputFlags(VO_OUTPUT_HOOK);
            if (!ScriptMgr_Init()) _exit(1);
            lua_State* state = ScriptMgr_GetLuaState();
            lua_pushstring(state, "raised outside any protected call");
            lua_error(state);
            _exit(1);
        },
        testing::ExitedWithCode(kExitStatusScriptPanic),
        "unprotected error in call to Lua API \\(raised outside any protected call\\); the program ends");
}

TEST(AppExit, TheFirstRequestedStatusIsKept) {
    App_ClearExitRequestForTest();
    EXPECT_EQ(App_GetRequestedExitStatus(), 0);
    App_RequestExit();
    EXPECT_EQ(App_GetRequestedExitStatus(), 0);
    App_RequestExitWithStatus(kExitStatusStageStuck);
    App_RequestExitWithStatus(9);
    EXPECT_TRUE(App_IsExitRequested());
    EXPECT_EQ(App_GetRequestedExitStatus(), kExitStatusStageStuck);
    App_ClearExitRequestForTest();
    EXPECT_FALSE(App_IsExitRequested());
    EXPECT_EQ(App_GetRequestedExitStatus(), 0);
}

}  // namespace
