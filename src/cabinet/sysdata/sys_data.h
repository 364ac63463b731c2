// System data: the cabinet's running state — display size and aspect class, region, working
// settings with the guns' calibration, the rankings, per-game play bookkeeping and statistics.
// Times are milliseconds of the framework's timer channel 0.
#pragma once

#include <cstdint>

#include "cabinet/sysdata/rank_data.h"

inline constexpr const char* kShellDataIniPath = "../ShellData/ShellData.ini";
inline constexpr int32_t kPlayHistogramBuckets = 21;

struct SysDataSettings {
    uint8_t voiceLanguage;    // 0..2
    uint8_t shotFrameSwitch;  // 1: shot interval of 2 frames
    uint8_t reserved[2];
    // Per player: 255 - Xmax, 255 - Xmin, 255 - Ymax, 255 - Ymin, used as (lo X, hi X, lo Y, hi Y).
    uint8_t gunCalibration[2][4];
};

struct SysDataStatistics {
    int32_t totalPlayCount;
    int32_t firstPlayCount;
    int32_t firstContinueCount;
    int32_t continuePlayCount;
    int32_t soloPlayCount;
    uint64_t totalGameTime;
    uint64_t totalNonPlayTime;
    uint64_t totalNetPlayTime;
    uint64_t totalPlayTime;
    uint64_t longestPlay;
    uint64_t shortestPlay;
    int32_t playHistogram[kPlayHistogramBuckets];
    int32_t triggerPresses[2];
    uint64_t triggerHoldTime[2];
    int32_t swingReleases[2];
    int32_t swingEvents[2];
    int32_t startCount[2];
    int32_t continueCount[2];
    int32_t endCount[2];
    int32_t notStartCount[2];
};

void SysData_Create(uint32_t width, uint32_t height);
void SysData_Init();
void SysData_Tick();
void SysData_Destroy();
bool SysData_Exists();

int32_t SysData_GetRegion();
int32_t SysData_GetModeRegion();
int32_t SysData_GetVoiceLanguage();
int32_t SysData_GetShotFrameSwitch();
// 1 fixes the players' shot frames at 2.
inline int32_t SysData_GetFixedShotSetting() { return SysData_GetShotFrameSwitch(); }
int32_t SysData_GetAspect();
void SysData_GetDisplaySize(uint32_t* width, uint32_t* height);
int32_t SysData_GetLastChapter();
float SysData_GetPortVolume01();
float SysData_GetPortVolume23();
float SysData_GetGameVolume();
// The operator volume factors of the sound manager; always 1.0.
float SysData_GetBGMVolume();
float SysData_GetJingleVolume();
float SysData_GetSEVolume();
const uint8_t* SysData_GetGunCalibration(int32_t player);
const SysDataStatistics* SysData_GetStatistics();
RankEntry* SysData_GetRankData();
RankEntryBoth* SysData_GetRankDataBoth();
RankData* SysData_GetRankBlock();
void SysData_RequestRankSave();

void SysData_StartGame();
void SysData_EndGame();
void SysData_StartPlay(int32_t player);
void SysData_ContinuePlay(int32_t player);
void SysData_EndPlay(int32_t player);
void SysData_StartNonPlayTime(int32_t type, int32_t player, int32_t flag);
void SysData_StopNonPlayTime(int32_t type, int32_t player, int32_t flag);
void SysData_SetFinalSides(int32_t sides);
int32_t SysData_GetFinalSides();
void SysData_OnTriggerDown(int32_t player);
void SysData_OnTriggerUp(int32_t player);
void SysData_OnSwingEnd(int32_t player);
void SysData_OnSwing(int32_t player);
void SysData_ResetGameData();
void SysData_PrintDebug(int32_t pid);

// Reads the guns' calibration records from the cabinet settings file (defaults when missing).
void LoadGunCalibration(const char* iniPath, uint8_t calibration[2][4]);

// The aspect class of a display size: 0 for 1.25, 1 for 4:3, 2 for 5:3, 3 for 1.7066667,
// 4 for 1.7708334, 5 for 16:9, else -1.
int32_t SysData_AspectClass(uint32_t width, uint32_t height);

// Names used by other parts of the game.
inline void SysData_Start() { SysData_Init(); }
inline void SysData_Step8ms() { SysData_Tick(); }
inline int32_t SysData_GetScreenAspect() { return SysData_GetAspect(); }
inline int32_t SysData_GetFinalChapter() { return SysData_GetLastChapter(); }
inline void SysData_MarkRankDirty() { SysData_RequestRankSave(); }
inline void SysData_StampGameStart() { SysData_StartGame(); }
inline void SysData_SetPlayingSide(int32_t sides) { SysData_SetFinalSides(sides); }
inline int32_t SysData_GetPlayingSide() { return SysData_GetFinalSides(); }
inline void SysData_SendGameEnd() { SysData_EndGame(); }
