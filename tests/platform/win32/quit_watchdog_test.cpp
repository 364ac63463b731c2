// The quit watchdog in a child process: a loop stuck in a frame when a signal or a window close
// comes is ended after the grace with status 0 and one line naming what ran; a loop that goes on ending frames, or that hears the
// request through the handler installed before the watchdog, ends the program itself.
#include "platform/win32/quit_watchdog.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/window_events.h"

namespace {

volatile sig_atomic_t g_Heard = 0;

void Hear(int) {
    g_Heard = 1;
}

void Describe(char* text, size_t size) {
    std::snprintf(text, size, "script at stage.lua:42");
}

struct ChildRun {
    int status = -1;
    std::string output;
    bool ended = false;
};

// Forks `body` (which never returns), sends `signal` (none for 0) once it runs, and collects its output; a
// child that outlives a generous bound is killed and reported as not ended.
template <class Body>
ChildRun RunChild(int signal, Body body) {
    int pipeEnds[2];
    ChildRun run;
    if (pipe(pipeEnds) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        body();
        _exit(99);
    }
    close(pipeEnds[1]);
    // The child says it is ready with one byte.
    char ready = 0;
    const ssize_t got = read(pipeEnds[0], &ready, 1);
    EXPECT_EQ(got, 1);
    kill(child, signal);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (waitpid(child, &run.status, WNOHANG) == child) {
            run.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.ended) {
        kill(child, SIGKILL);
        waitpid(child, &run.status, 0);
    }
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) run.output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    return run;
}

TEST(QuitWatchdog, AStuckLoopEndsAfterTheGraceNamingWhatRan) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const ChildRun run = RunChild(signal, [] {
            QuitWatchdog_Install(Describe, 0.1);
            [[maybe_unused]] const ssize_t w = write(STDOUT_FILENO, "r", 1);
            volatile uint64_t spin = 0;
            for (;;) spin = spin + 1;
        });
        ASSERT_TRUE(run.ended) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        EXPECT_NE(run.output.find("quit: " + name +
                                  " and the frame did not end within 0.1 s; the program ends (running: script at "
                                  "stage.lua:42)\n"),
                  std::string::npos)
            << run.output;
    }
}

// A close request entering SDL's queue while the frame is stuck (taking in events, as a long
// script run does) arms the watchdog as a signal does.
TEST(QuitWatchdog, AWindowCloseDuringAStuckFrameEndsTheProgramAfterTheGrace) {
    for (const Uint32 type : {Uint32{SDL_QUIT}, Uint32{SDL_WINDOWEVENT}}) {
        SCOPED_TRACE(type);
        const ChildRun run = RunChild(0, [type] {
            // Video without GL or a display: enough for SDL's queue.
            if (!SDL_WasInit(SDL_INIT_VIDEO)) {
                setenv("SDL_VIDEODRIVER", "dummy", 1);
                if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(97);
            }
            win32::PumpWindowEvents();
            QuitWatchdog_Install(Describe, 0.1);
            [[maybe_unused]] const ssize_t w = write(STDOUT_FILENO, "r", 1);
            SDL_Event close{};
            close.type = type;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            if (SDL_PushEvent(&close) != 1) _exit(98);
            for (;;) {
                win32::PumpWindowEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        ASSERT_TRUE(run.ended) << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_NE(run.output.find("quit: a window close and the frame did not end within 0.1 s; the program ends "
                                  "(running: script at stage.lua:42)\n"),
                  std::string::npos)
            << run.output;
    }
}

TEST(QuitWatchdog, ALoopThatEndsFramesOrHasEndedIsLeftToEndItself) {
    const ChildRun frames = RunChild(SIGTERM, [] {
        QuitWatchdog_Install(Describe, 1.0);
        [[maybe_unused]] const ssize_t w = write(STDOUT_FILENO, "r", 1);
        // Frames for longer than the grace, then the loop's own end and a shutdown longer than
        // the grace as well.
        const auto framesEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < framesEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QuitWatchdog_NoteFrame();
        }
        QuitWatchdog_Disarm();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        _exit(5);
    });
    ASSERT_TRUE(frames.ended) << frames.output;
    ASSERT_TRUE(WIFEXITED(frames.status));
    EXPECT_EQ(WEXITSTATUS(frames.status), 5) << frames.output;
    EXPECT_EQ(frames.output.find("quit:"), std::string::npos) << frames.output;
}

TEST(QuitWatchdog, TheHandlerInstalledBeforeStillHearsTheSignal) {
    const ChildRun run = RunChild(SIGTERM, [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = Hear;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        QuitWatchdog_Install(Describe, 60.0);
        [[maybe_unused]] const ssize_t w = write(STDOUT_FILENO, "r", 1);
        // The frame loop: it ends the program once it hears the request.
        while (g_Heard == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        _exit(7);
    });
    ASSERT_TRUE(run.ended) << run.output;
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 7);
    EXPECT_EQ(run.output.find("quit:"), std::string::npos) << run.output;
}

}  // namespace
