// The framework's side of the sound kit: start-up and shutdown with the framework's
// configuration, the per-frame service, the sound layer's hooks and the shared handle limit.
#pragma once

#include <cstdint>

#include "platform/cri/cri_kit.h"

class VoAdxSystemServer;

struct VoAdxConfig {
    const char* rootPath;
    const char* fileSystemPath;
    int32_t rofsEnable;
    void* rofsWork;
    int32_t maxOpenFiles;
    int32_t maxVolumes;
    int32_t maxDirectories;
    int32_t reserved;
};

// Functions without arguments that the sound layer installs; their results are ignored.
using VoAdxHook = int32_t (*)();

// 1 on success or when already initialised ("[ADX] Already initialize."); 0 for a null record
// or when the read-only file system's work area cannot be allocated.
int32_t VoAdxInit(const VoAdxConfig* config, int32_t threadMode, int32_t kitValue);
void VoAdxShutdown();
inline void VoAdxTerm() {
    VoAdxShutdown();
}
// Updates every registered AFS manager, then runs one kit server step; the step's result.
int32_t VoAdxService();
void VoAdxSetPreInitHook(VoAdxHook hook);
void VoAdxSetPreShutdownHook(VoAdxHook hook);
// Null installs the default, which prints "[ADX] %s".
void VoAdxSetErrorCallback(ADXERR_Callback callback, void* user);

int32_t VoAdxIsInitialized();
int32_t VoAdxIsThreadMode();
int32_t VoAdxGetMaxOpenFiles();
int32_t VoAdxGetOpenCount();
int32_t VoAdxGetReservedCount();
const char* VoAdxGetRootPath();
const char* VoAdxGetFileSystemPath();
int32_t VoAdxGetRofsEnable();
int32_t VoAdxGetMaxVolumes();
int32_t VoAdxGetMaxDirectories();
VoAdxSystemServer* VoAdxGetSystemServer();

// The handle count that VoAdxFile keeps against the maximum.
void VoAdxAddOpenCount(int32_t delta);

// One kit server step and, in thread mode, the wait for the next tick.
void VoAdxServerStepAndWait();

// Elapsed-time accumulator over timer channel 1.
void VoAdxProfileStart();
void VoAdxProfileAdd();
uint64_t VoAdxProfileGetUs();
void VoAdxProfileClear();
// Writes two words as "%08x.%08x" (18 bytes with the terminating zero); returns out.
char* VoAdxFormatWords(char* out, uint32_t high, uint32_t low);
