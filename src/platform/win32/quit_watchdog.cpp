#include "platform/win32/quit_watchdog.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The signal that armed the watchdog, or kCloseRequest.
constexpr int kCloseRequest = -1;
volatile sig_atomic_t g_Signal = 0;
struct sigaction g_Previous[2];
std::atomic<QuitWatchdogDescribe> g_Describe{nullptr};
std::atomic<double> g_Grace{kQuitWatchdogGraceSeconds};
std::atomic<bool> g_Installed{false};
std::atomic<uint64_t> g_Frames{0};
std::atomic<bool> g_Disarmed{false};

void OnSignal(int signal) {
    g_Signal = signal;
    for (size_t i = 0; i < 2; ++i) {
        if (kSignals[i] != signal) continue;
        const struct sigaction& previous = g_Previous[i];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
            previous.sa_handler != nullptr)
            previous.sa_handler(signal);
    }
}

void Watch() {
    while (g_Signal == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int signal = g_Signal;
    uint64_t frames = g_Frames.load();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::duration<double>(g_Grace.load()));
        if (g_Disarmed.load()) return;
        const uint64_t now = g_Frames.load();
        if (now == frames) break;
        frames = now;
    }
    char running[256] = "nothing known";
    if (QuitWatchdogDescribe describe = g_Describe.load()) describe(running, sizeof(running));
    running[sizeof(running) - 1] = '\0';
    char line[384];
    const int length = std::snprintf(line, sizeof(line),
                                     "quit: %s and the frame did not end within %.1f s; the program ends (running: %s)\n",
                                     signal == kCloseRequest ? "a window close"
                                     : signal == SIGINT      ? "SIGINT"
                                                             : "SIGTERM",
                                     g_Grace.load(), running);
    if (length > 0) {
        const size_t bytes = static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1;
        // Straight to the descriptors: the main thread may hold any lock of the streams.
        [[maybe_unused]] const ssize_t a = write(STDOUT_FILENO, line, bytes);
        [[maybe_unused]] const ssize_t b = write(STDERR_FILENO, line, bytes);
    }
    _exit(0);
}

}  // namespace

void QuitWatchdog_ArmForClose() {
    if (g_Signal == 0) g_Signal = kCloseRequest;
}

void QuitWatchdog_NoteFrame() {
    g_Frames.fetch_add(1, std::memory_order_relaxed);
}

void QuitWatchdog_Disarm() {
    g_Disarmed = true;
}

void QuitWatchdog_Install(QuitWatchdogDescribe describe, double graceSeconds) {
    g_Describe = describe;
    g_Grace = graceSeconds > 0.0 ? graceSeconds : 0.0;
    if (g_Installed.exchange(true)) return;
    for (size_t i = 0; i < 2; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &g_Previous[i]);
    }
    std::thread(Watch).detach();
}
