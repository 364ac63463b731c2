#include "platform/cri/cri_kit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>

#include "platform/cri/adxf_internal.h"
#include "platform/cri/cri_stream.h"

namespace cri {

namespace {

KitState g_State{};
ADXERR_Callback g_ErrorCallback = nullptr;
void* g_ErrorUser = nullptr;
bool g_Stalled = false;
void (*g_TickSleeper)() = nullptr;

}  // namespace

const KitState& GetKitState() {
    g_State.openHandles = OpenHandleCount();
    return g_State;
}

void ReportError(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_ErrorCallback != nullptr) g_ErrorCallback(g_ErrorUser, text);
}

void SetServerStallForTest(bool stalled) {
    g_Stalled = stalled;
}

bool IsServerStalled() {
    return g_Stalled;
}

void SetTickSleepForTest(void (*sleeper)()) {
    g_TickSleeper = sleeper;
}

}  // namespace cri

using cri::g_State;

void ADXPC_SetupFileSystem(const ADXPC_SprmFs* sprm) {
    g_State.fileSystemUp = true;
    g_State.fileSystemPath[0] = '\0';
    if (sprm != nullptr && sprm->path != nullptr) {
        std::snprintf(g_State.fileSystemPath, sizeof g_State.fileSystemPath, "%s", sprm->path);
    }
}

void ADXPC_ShutdownFileSystem() {
    cri::ShutdownFiles();
    g_State.fileSystemUp = false;
}

void ADXPC_SetupFramework(int32_t type) {
    g_State.frameworkUp = true;
    g_State.frameworkType = type;
}

void ADXPC_ShutdownFramework() {
    g_State.frameworkUp = false;
}

void ADXT_Init() {
    g_State.adxtUp = true;
}

void ADXT_Finish() {
    cri::StopAllStreams();
    g_State.adxtUp = false;
}

void AIXP_Init() {
    g_State.aixpUp = true;
}

void AIXP_Finish() {
    g_State.aixpUp = false;
}

void ADXT_SetMode(int32_t mode) {
    g_State.mode = mode;
}

void ADXM_SetValue(int32_t value) {
    g_State.value = value;
}

void ADXM_SetOption(int32_t option) {
    g_State.option = option;
}

void ADXERR_SetCallback(ADXERR_Callback callback, void* user) {
    cri::g_ErrorCallback = callback;
    cri::g_ErrorUser = user;
    g_State.errorCallbackSet = callback != nullptr;
}

void ROFS_Init(const ROFS_InitPrm* prm) {
    g_State.rofsUp = prm != nullptr && prm->work != nullptr;
    if (!g_State.rofsUp) cri::ReportError("ROFS: no work area.");
}

void ROFS_Finish() {
    g_State.rofsUp = false;
    g_State.rofsDeviceAdded = false;
}

int32_t ROFS_AddDevice(const char* name) {
    if (!g_State.rofsUp || name == nullptr || std::strcmp(name, "ROFS") != 0) return 0;
    g_State.rofsDeviceAdded = true;
    return 1;
}

void ROFS_RemoveDevice(const char* name) {
    if (name != nullptr && std::strcmp(name, "ROFS") == 0) g_State.rofsDeviceAdded = false;
}

int32_t ADXM_ExecServer() {
    if (cri::g_Stalled) return 0;
    int32_t done = cri::ServerStep();
    return done + cri::StreamServerStep();
}

void ADXM_WaitVsync() {
    if (cri::g_TickSleeper != nullptr) {
        cri::g_TickSleeper();
        return;
    }
    using namespace std::chrono;
    constexpr int64_t tick = 1'000'000 / 60;
    int64_t now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    std::this_thread::sleep_for(microseconds(tick - now % tick));
}
