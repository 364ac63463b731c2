// The sound and movie kit's start-up, shutdown, settings, error callback and server step, as far
// as the framework calls them. The stand-in runs in the kit's non-threaded mode: all of its
// work (partition loads, opens, sector reads) moves on inside ADXM_ExecServer.
#pragma once

#include <cstdint>

// The file-system set-up record: one word holding the file-system path (may be null).
struct ADXPC_SprmFs {
    const char* path;
};

// Read-only-file-system start-up parameters.
struct ROFS_InitPrm {
    int32_t maxFiles;
    int32_t maxVolumes;
    int32_t maxDirectories;
    void* work;
};

using ADXERR_Callback = void (*)(void* user, const char* message);

inline constexpr const char* ADXT_VERSION = "ADXT/PCx86 Ver.11.39";
inline constexpr const char* AIXP_VERSION = "AIXP/PCx86 Ver.3.26";
inline constexpr const char* ROFS_VERSION = "ROFS/PCx86 Ver.2.25";

// Null sets the file system up without a path.
void ADXPC_SetupFileSystem(const ADXPC_SprmFs* sprm);
// Closes every handle and forgets every partition.
void ADXPC_ShutdownFileSystem();
// Type 1 is the non-threaded framework, 0 the threaded one.
void ADXPC_SetupFramework(int32_t type);
void ADXPC_ShutdownFramework();
void ADXT_Init();
void ADXT_Finish();
void AIXP_Init();
void AIXP_Finish();
// Settings the framework passes at start-up; the stand-in keeps them.
void ADXT_SetMode(int32_t mode);
void ADXM_SetValue(int32_t value);
void ADXM_SetOption(int32_t option);
void ADXERR_SetCallback(ADXERR_Callback callback, void* user);
void ROFS_Init(const ROFS_InitPrm* prm);
void ROFS_Finish();
// 1 when the device was added.
int32_t ROFS_AddDevice(const char* name);
void ROFS_RemoveDevice(const char* name);
// Detaches the stream output from the engine (cri_stream.h); nothing when it has none.
void ADXXAUDIO2_ShutdownSound();

// One server step: completes pending partition loads, opens and reads. Returns the number of
// operations it completed.
int32_t ADXM_ExecServer();
// Sleeps to the next 1/60 s tick (at most 17 ms); used in the threaded mode only.
void ADXM_WaitVsync();

namespace cri {

struct KitState {
    bool fileSystemUp;
    bool frameworkUp;
    int32_t frameworkType;
    bool adxtUp;
    bool aixpUp;
    bool rofsUp;
    bool rofsDeviceAdded;
    int32_t mode;
    int32_t value;
    int32_t option;
    bool errorCallbackSet;
    int32_t openHandles;
    char fileSystemPath[256];
};

const KitState& GetKitState();

// Reports a kit error through the installed callback.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test seams. While stalled, server steps complete nothing. The tick sleep can be replaced so
// threaded-mode waits cost no wall-clock time.
void SetServerStallForTest(bool stalled);
bool IsServerStalled();
void SetTickSleepForTest(void (*sleeper)());

}  // namespace cri
