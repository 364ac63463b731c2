/*
 * Takes the application object from construction through its main loop to shutdown. The early
 * tests look at the start values and the clear colour; the last runs a recording subclass for two
 * frames against a fake shell and a null audio device, then examines the order of the slots and
 * the bytes the shell received. Each test needs arena::Init before it builds an app. A test that
 * creates a window also destroys it, unregisters its class and drains the message queue, because
 * these outlast the app object.
 */
#include "entry/my_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "entry/game_frame.h"
#include "framework/memory/arena.h"
#include "platform/xaudio2/xaudio2.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/steady_shell_link.h"

namespace {

TEST(MyApp, ConstructorStartsFullScreenWithTheGameInitBlock) {
    ASSERT_TRUE(arena::Init());
    MyApp app(nullptr, 1024, 768, 0, nullptr);
    // The development key reads its default 1: full screen.
    EXPECT_EQ(app.GetWindowedFlag(), 0);
    EXPECT_EQ(app.GetToggleRequest(), 0);
    EXPECT_EQ(app.GetMultiSampleRequest(), 1);
    EXPECT_EQ(app.GetWindowWidth(), 1024);
    const KaInitBlock& block = app.GetInitBlock();
    EXPECT_FLOAT_EQ(block.frameRate, 59.94f);
    EXPECT_EQ(block.screenWidth, 1024u);
    EXPECT_EQ(block.backBufferHeight, 768u);
    EXPECT_EQ(block.userParamCount, 46);
    // 850 MiB is 891,289,600 bytes, which still fits a signed 32-bit int.
    EXPECT_EQ(block.objectHeapSize, 850 * 1024 * 1024);
    EXPECT_EQ(block.textureHeapSize, 0);
    EXPECT_EQ(block.spareAreaSize, 0);
    EXPECT_EQ(block.generalHeapSize, 32 * 1024 * 1024);
    EXPECT_EQ(block.entryWorkSize, 4 * 1024 * 1024);
    EXPECT_EQ(block.debugTextCharCapacity, 4352);
    EXPECT_EQ(block.debugTextFormatSize, 512);
    EXPECT_EQ(block.tempAreaSize, 512 * 1024);
}

TEST(MyApp, InitializeClearsToBlack) {
    ASSERT_TRUE(arena::Init());
    MyApp app(nullptr, 640, 480, 0, nullptr);
    // The constructor leaves the app full screen, so windowed mode has to be chosen before Create.
    app.SetWindowedFlag(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    ASSERT_EQ(app.Initialize(), 0);
    // Starting from 1 shows that the zeros were written by GetClearColor and not left over.
    uint8_t r = 1, g = 1, b = 1;
    app.GetClearColor(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    app.Finalize();
    // Without the main loop nothing closes the window: leave no class behind for the next app.
    DestroyWindow(app.GetWindow());
    UnregisterClassA(app.GetTitle(), GetModuleHandleA(nullptr));
    MSG quit{};  // the destroyed window's quit request is this test's alone
    while (PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Records the slots the main loop calls and ends the loop after two frames.
class RecordingApp : public MyApp {
public:
    RecordingApp() : MyApp(nullptr, 640, 480, 0, nullptr) {}

    int32_t Initialize() override {
        // Each override notes its name before calling the base, so the list keeps the order in
        // which the slots were entered.
        m_Slots.push_back("Initialize");
        return MyApp::Initialize();
    }
    int32_t UpdateAndDraw() override {
        m_Slots.push_back("UpdateAndDraw");
        const int32_t result = MyApp::UpdateAndDraw();
        // The quit flag is set inside the second update, yet that frame's EndFrame is still
        // expected to run before Finalize.
        if (++m_Frames == 2) SetQuitFlag(1);
        return result;
    }
    int32_t EndFrame() override {
        m_Slots.push_back("EndFrame");
        const int32_t result = MyApp::EndFrame();
        // Read after the base's EndFrame: a frame counts as timed if the timer exists by then and
        // its m_Now is not zero.
        if (FrameTimer_Get() != nullptr && FrameTimer_Get()->m_Now != 0) ++m_TimedFrames;
        return result;
    }
    int32_t Finalize() override {
        m_Slots.push_back("Finalize");
        // Must be read before the base call, since the task system is expected to be gone once
        // MyApp::Finalize returns.
        m_TaskSystemAtFinalize = GetTaskSystem() != nullptr;
        return MyApp::Finalize();
    }

    std::vector<std::string> m_Slots;
    int32_t m_Frames = 0;
    int32_t m_TimedFrames = 0;
    bool m_TaskSystemAtFinalize = false;
};

// Counts where the frame's bytes occur, without regard to message boundaries. The search resumes
// one byte after each match, so overlapping ones count too: {1, 1} is found twice in {1, 1, 1}.
// The frame must not be empty, as an empty pattern matches at every byte.
size_t CountFrames(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& frame) {
    size_t count = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), frame.begin(), frame.end())) != bytes.end(); ++at) {
        ++count;
    }
    return count;
}

TEST(MyApp, MainLoopRunsTheGameThroughItsSlotsAndSendsTheShutdownOnce) {
    ASSERT_TRUE(arena::Init());
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Null);
    testsupport::FakeShell shell;
    // The link to the fake shell's port is made first, so that Accept has a connection to take.
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());

    RecordingApp app;
    app.SetWindowedFlag(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    app.Run();
    // The window class goes with the app, so that a later test can make its own window.
    DestroyWindow(app.GetWindow());
    UnregisterClassA(app.GetTitle(), GetModuleHandleA(nullptr));
    MSG quit{};
    while (PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(app.m_Slots, (std::vector<std::string>{"Initialize", "UpdateAndDraw", "EndFrame", "UpdateAndDraw",
                                                     "EndFrame", "Finalize"}));
    EXPECT_EQ(app.m_TimedFrames, 2) << "every frame end ticks the frame timer";
    EXPECT_TRUE(app.m_TaskSystemAtFinalize);
    EXPECT_EQ(GetTaskSystem(), nullptr) << "Finalize shut the game down";
    EXPECT_EQ(ShellMgr_Get(), nullptr);

    ShellMgr_Destroy();  // the entry's own close-down after the loop sends nothing more
    // Reading comes after ShellMgr_Destroy, so a second shutdown sent there would be among these
    // bytes and raise the count above 1.
    const std::vector<uint8_t> sent = shell.ReadUntilClosed();
    const std::vector<uint8_t> shutdown = testsupport::FakeShell::Frame(GAME_MSG_SHUTDOWN);
    EXPECT_EQ(CountFrames(sent, shutdown), 1u);
    // Stops the test if fewer bytes came than one shutdown frame holds; the subtraction below
    // would otherwise step before the start of the vector.
    ASSERT_GE(sent.size(), shutdown.size());
    EXPECT_TRUE(std::equal(shutdown.begin(), shutdown.end(), sent.end() - static_cast<long>(shutdown.size())))
        << "the shutdown is the last message";
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
}

}  // namespace
