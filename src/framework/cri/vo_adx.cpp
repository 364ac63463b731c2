/*
 * Starts, services and stops the sound kit, with all state in one static record that the getters
 * read. VoAdxInit copies the configuration, brings up the file system, framework and kit in that
 * order, then optionally the ROFS device; VoAdxShutdown takes them down again. Between the two,
 * VoAdxService is the regular update, while VoAdxServerStepAndWait serves code that is waiting for
 * a kit operation. File objects share the open count kept here to stay within the configured
 * maximum.
 */
#include "framework/cri/vo_adx.h"

#include <cstdio>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx_system_server.h"
#include "framework/memory/vo_memory.h"
#include "framework/timer/vo_timer.h"

namespace {

constexpr size_t kPathBufferSize = 256;

// The hooks and profileTicks are not reset by start or shutdown, so hooks can be installed before
// the first start and stay for later ones.
struct AdxState {
    bool initialized = false;
    int32_t threadMode = 0;
    int32_t openCount = 0;
    VoAdxConfig config{};
    char rootPath[kPathBufferSize] = {};
    char fileSystemPath[kPathBufferSize] = {};
    void* rofsWork = nullptr;
    bool rofsWorkSupplied = false;
    VoAdxHook preInitHook = nullptr;
    VoAdxHook preShutdownHook = nullptr;
    VoAdxSystemServer* server = nullptr;
    uint64_t profileTicks = 0;
};

AdxState g_Adx;

void DefaultErrorCallback(void*, const char* message) {
    VoPrintWarning("[ADX] %s", message);
}

// A null text becomes an empty string, and a path longer than 255 characters is cut to fit the
// buffer.
void CopyPath(char* out, const char* text) {
    out[0] = '\0';
    if (text != nullptr) std::snprintf(out, kPathBufferSize, "%s", text);
}

}  // namespace

int32_t VoAdxInit(const VoAdxConfig* config, int32_t threadMode, int32_t kitValue) {
    if (config == nullptr) return 0;
    if (g_Adx.initialized) {
        VoPrintWarning("[ADX] Already initialize.");
        return 1;
    }
    g_Adx.config = VoAdxConfig{};
    g_Adx.rootPath[0] = '\0';
    g_Adx.fileSystemPath[0] = '\0';
    g_Adx.openCount = 0;
    // A failed earlier start may have left a server behind.
    delete g_Adx.server;
    g_Adx.server = new VoAdxSystemServer;
    g_Adx.config = *config;
    CopyPath(g_Adx.rootPath, config->rootPath);
    CopyPath(g_Adx.fileSystemPath, config->fileSystemPath);
    // The stored configuration must point at the copies, because the caller's strings need not
    // outlive this call.
    g_Adx.config.rootPath = g_Adx.rootPath;
    g_Adx.config.fileSystemPath = g_Adx.fileSystemPath;

    ADXPC_SprmFs sprm{g_Adx.fileSystemPath};
    // The caller's pointer is tested, not the copy, because the copy turns null into an empty
    // string and would hide that no path was given.
    ADXPC_SetupFileSystem(config->fileSystemPath != nullptr ? &sprm : nullptr);
    ADXPC_SetupFramework(threadMode == 0 ? 1 : 0);
    if (g_Adx.preInitHook != nullptr) g_Adx.preInitHook();
    ADXT_Init();
    ADXT_SetMode(2);
    AIXP_Init();
    if (threadMode == 0) ADXM_SetValue(kitValue);
    // Each start puts the default callback back, so a custom one has to be set after VoAdxInit
    // returns.
    VoAdxSetErrorCallback(nullptr, nullptr);
    ADXM_SetOption(-1);

    g_Adx.rofsWork = nullptr;
    g_Adx.rofsWorkSupplied = false;
    if (config->rofsEnable != 0) {
        void* work = config->rofsWork;
        g_Adx.rofsWorkSupplied = work != nullptr;
        if (work == nullptr) {
            // The sum is done in 64 bits so that large limits cannot overflow. With 10
            // directories, 1 volume and 8 open files it is (480 + 76) * 1 + 480 + 4364 = 5400
            // bytes.
            int64_t size = (static_cast<int64_t>(config->maxDirectories) * 48 + 76) * config->maxVolumes +
                           static_cast<int64_t>(config->maxOpenFiles) * 60 + 4364;
            work = size > 0 ? VoMemAlloc(static_cast<size_t>(size), 0) : nullptr;
            if (work == nullptr) {
                VoPrintWarning("[ADX] Cannot allocate for ROFS work.");
                return 0;
            }
        }
        g_Adx.rofsWork = work;
        ROFS_InitPrm prm{config->maxOpenFiles, config->maxVolumes, config->maxDirectories, work};
        ROFS_Init(&prm);
        ROFS_AddDevice("ROFS");
    }
    g_Adx.threadMode = threadMode;
    // Set last, so a start that returned 0 can be tried again instead of being taken for a running
    // one.
    g_Adx.initialized = true;
    return 1;
}

void VoAdxShutdown() {
    if (!g_Adx.initialized) return;
    // The hook runs while the kit is still up, so the sound layer can let go of its kit objects
    // first.
    if (g_Adx.preShutdownHook != nullptr) g_Adx.preShutdownHook();
    AIXP_Finish();
    ADXT_Finish();
    if (g_Adx.threadMode != 0) ADXPC_ShutdownFramework();
    if (g_Adx.rofsWork != nullptr) {
        ROFS_RemoveDevice("ROFS");
        ROFS_Finish();
        // Only a work area allocated by VoAdxInit is freed; one supplied in the configuration
        // stays the caller's. ROFS_Finish comes first because the area is in use until then.
        if (!g_Adx.rofsWorkSupplied) VoMemFree(g_Adx.rofsWork, 0);
        g_Adx.rofsWork = nullptr;
    }
    ADXPC_ShutdownFileSystem();
    ADXXAUDIO2_ShutdownSound();
    g_Adx.initialized = false;
    g_Adx.openCount = 0;
    delete g_Adx.server;
    g_Adx.server = nullptr;
}

int32_t VoAdxService() {
    if (g_Adx.server != nullptr) g_Adx.server->UpdateAll();
    return ADXM_ExecServer();
}

// Unlike VoAdxService this leaves the AFS managers alone. Without thread mode it returns right
// after the step, so a waiting caller drives the kit by calling again.
void VoAdxServerStepAndWait() {
    ADXM_ExecServer();
    if (g_Adx.threadMode != 0) ADXM_WaitVsync();
}

void VoAdxSetPreInitHook(VoAdxHook hook) {
    g_Adx.preInitHook = hook;
}

void VoAdxSetPreShutdownHook(VoAdxHook hook) {
    g_Adx.preShutdownHook = hook;
}

void VoAdxSetErrorCallback(ADXERR_Callback callback, void* user) {
    if (callback == nullptr) {
        ADXERR_SetCallback(DefaultErrorCallback, nullptr);
    } else {
        ADXERR_SetCallback(callback, user);
    }
}

int32_t VoAdxIsInitialized() {
    return g_Adx.initialized ? 1 : 0;
}
int32_t VoAdxIsThreadMode() {
    return g_Adx.threadMode != 0 ? 1 : 0;
}
int32_t VoAdxGetMaxOpenFiles() {
    return g_Adx.config.maxOpenFiles;
}
int32_t VoAdxGetOpenCount() {
    return g_Adx.openCount;
}
int32_t VoAdxGetReservedCount() {
    return 0;
}
const char* VoAdxGetRootPath() {
    return g_Adx.rootPath;
}
const char* VoAdxGetFileSystemPath() {
    return g_Adx.fileSystemPath;
}
int32_t VoAdxGetRofsEnable() {
    return g_Adx.config.rofsEnable;
}
int32_t VoAdxGetMaxVolumes() {
    return g_Adx.config.maxVolumes;
}
int32_t VoAdxGetMaxDirectories() {
    return g_Adx.config.maxDirectories;
}
VoAdxSystemServer* VoAdxGetSystemServer() {
    return g_Adx.server;
}

void VoAdxAddOpenCount(int32_t delta) {
    g_Adx.openCount += delta;
    // Start and shutdown set the count to 0 while a file may still hold its share; that file's
    // later -1 then stays at 0 instead of raising the effective limit.
    if (g_Adx.openCount < 0) g_Adx.openCount = 0;
}

void VoAdxProfileStart() {
    VoTimerRestart(1);
}
void VoAdxProfileAdd() {
    // Adds the time since the last VoAdxProfileStart, so each measured span needs its own start.
    g_Adx.profileTicks += VoTimerGetElapsedTicks(1);
}
uint64_t VoAdxProfileGetUs() {
    return VoTimerTicksToUs(1, g_Adx.profileTicks);
}
void VoAdxProfileClear() {
    g_Adx.profileTicks = 0;
}

char* VoAdxFormatWords(char* out, uint32_t high, uint32_t low) {
    // 18 is 8 digits, a dot, 8 digits and the terminator: 1 and 0xABC give 00000001.00000abc. The
    // caller's buffer must hold that many.
    std::snprintf(out, 18, "%08x.%08x", high, low);
    return out;
}
