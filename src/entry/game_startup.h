// The game's start-up and shutdown in their fixed, logged order, called by the application
// object: the system layers (heaps, threads, sound, effect runtime), then the game's services
// and managers; the shutdown undoes them in a fixed order.
#pragma once

#include <cstdint>

#include "platform/win32/window_metrics.h"
#include "sound/zo_sound.h"

// The start-up's reading of the development keys the game manager uses (all default 0).
struct GameDevelopKeys {
    int32_t autoPlay1P;
    int32_t autoPlay2P;
    int32_t autoPlaySequence;
    int32_t autoPlayLoopCountDown;
    int32_t invariableDifficultyLevel;
    int32_t defaultStageNo;
};

inline constexpr const char* kGameMounts[][2] = {
    {"fsys+", "./fs"},          {"data+", "./fs/bank/"},   {"afs+", "./fs/afs/"},
    {"shader+", "./fs/shader/"}, {"bgm+", "./fs/bgm/"},
};

// App_SystemInit, the pump's timer, GameStartup, then "InitDeviceObjects".
int32_t App_Init(HWND window);
void App_SystemInit(HWND window);
// 1, or 0 when TaskInit fails (the later steps are then skipped).
int32_t GameStartup();
// GameShutdown, then App_SystemTerm.
void App_Term();
int32_t GameShutdown();
void App_SystemTerm();

// The sound layer's start-up record for the window.
ZoSoundConfig App_MakeSoundConfig(HWND window);
// The sound layer, the ADX system server and the ADX ports; a failure enters the error trap.
void App_InitSoundLayer(const ZoSoundConfig& config);

const GameDevelopKeys& GameStartup_GetDevelopKeys();
