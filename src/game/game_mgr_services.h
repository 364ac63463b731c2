// The game manager's queries used by other areas, with their answers when there is no manager.
// The manager registers itself as the query target.
#pragma once

#include <cstdint>
#include <string>

class GmMgrQueries {
public:
    virtual ~GmMgrQueries() = default;
    virtual int32_t GetChapterNo() = 0;
    virtual int32_t GetSceneNo() = 0;
    // Stage index 0-3 of the current chapter, -1 when the chapter is out of range.
    virtual int32_t GetStageNo() = 0;
    virtual int32_t GetState() { return 0; }
    // The 64-bit count of game frames.
    virtual uint64_t GetFrameCount() { return 0; }
    // 0 none, 1 normal, 2 smart, 3 custom.
    virtual int32_t GetAutoPlayType(int32_t /*player*/) { return 0; }
    virtual void Request(int32_t /*request*/) {}
    // The flag that lets a hit take a player's last hit point.
    virtual int32_t GetCanKill() { return 0; }
};

void GmMgr_SetQueries(GmMgrQueries* queries);

bool GmMgr_Exists();           // false without a game manager
int32_t GmMgr_QueryCanKill();  // 0 without a game manager
int32_t GmMgr_GetChapterNo();  // -1 without a game manager
int32_t GmMgr_GetSceneNo();    // 0 without a game manager
int32_t GmMgr_GetStageNo();    // -1 without a game manager
int32_t GmMgr_GetState();      // the play state; 0 without a game manager
// Game frames; without a game manager the running time of timer channel 0 in 60 Hz frames.
uint64_t GmMgr_GetFrameCount();

// The player's auto-play type 0-3 from the exec options (a registered fake may answer instead).
int32_t GmMgr_GetAutoPlayType(int32_t player);
// Either player has auto-play type 1 to 3.
bool GmMgr_IsAutoPlay();
// Request 2 restarts the continue countdown; nothing without a game manager.
void GmMgr_Request(int32_t request);

// "1" to "4" for the stage indexes 0 to 3; "" for any other index.
const char* GetStageNumberString(int32_t stage);

// The words of the aging report for the quit types 0-4; a value outside them reads as 0.
const char* GmMgr_GetQuitTypeText(int32_t quitType);

// Local date "%04d-%02d-%02d" and time "%02d:%02d:%02d" of now, or of a calendar time.
std::string GmMgr_GetDateText();
std::string GmMgr_GetTimeText();
std::string GmMgr_FormatDateText(int64_t calendarTime);
std::string GmMgr_FormatTimeText(int64_t calendarTime);

// Name of the camera-index entry of the current camera motion; "" when none.
const char* GmMgr_GetCurrentCameraEntry();

// The flag that makes enemy hurt and death motions and the physics step use the game-speed delta.
bool GmMgr_GetSpeedAffectsHurtDeadMotion();
void GmMgr_SetSpeedAffectsHurtDeadMotion(bool flag);

// The game speed scaling game-time motion; 1.0 without a game manager.
float GmMgr_GetGameSpeed();

// The ranking row of the result the game manager entered last (-1: none); the ranking screen
// highlights it and resets it when it goes.
int32_t GmMgr_GetRankingHighlight();
void GmMgr_SetRankingHighlight(int32_t row);
// Set by the ranking screen shown after a game when it has ended; the game manager waits for it.
bool GmMgr_IsRankingDone();
void GmMgr_SetRankingDone(bool done);
