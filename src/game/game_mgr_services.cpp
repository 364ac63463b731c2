/*
 * Answers questions about the running game for code that does not hold the game manager. Each
 * query goes to the one registered GmMgrQueries object, or gives a fixed or computed fallback when
 * none is registered, so callers need no check of their own. Date and time texts are formatted
 * from local time. The hurt-motion flag and the ranking values are plain globals that keep their
 * contents whether or not a manager exists.
 */
#include "game/game_mgr_services.h"

#include <cstdio>
#include <ctime>

#include "app/frame_timer.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_rules.h"
#include "scene/camera/camera_index.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// Borrowed, not owned: nothing here deletes it. Whoever registers an object must pass null before
// that object goes away, or later queries would use a dangling pointer.
GmMgrQueries* g_queries = nullptr;

// Uses localtime_r because it fills the caller's struct instead of a shared static one. The struct
// is zeroed first, so its fields are defined even if the conversion fails.
std::tm LocalTime(int64_t calendarTime) {
    const std::time_t time = static_cast<std::time_t>(calendarTime);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace

void GmMgr_SetQueries(GmMgrQueries* queries) {
    g_queries = queries;
}

bool GmMgr_Exists() {
    return g_queries != nullptr;
}

int32_t GmMgr_GetChapterNo() {
    return g_queries != nullptr ? g_queries->GetChapterNo() : -1;
}

int32_t GmMgr_QueryCanKill() {
    return g_queries != nullptr ? g_queries->GetCanKill() : 0;
}

int32_t GmMgr_GetSceneNo() {
    return g_queries != nullptr ? g_queries->GetSceneNo() : 0;
}

int32_t GmMgr_GetStageNo() {
    return g_queries != nullptr ? g_queries->GetStageNo() : -1;
}

int32_t GmMgr_GetState() {
    return g_queries != nullptr ? g_queries->GetState() : 0;
}

uint64_t GmMgr_GetFrameCount() {
    // The stage-script checker counts its own frames from the part it started.
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_GetFrameCount();
    if (g_queries != nullptr) return g_queries->GetFrameCount();
    const uint64_t frequency = VoTimer0GetFrequency();
    // The product is formed in 128 bits because ticks times 60 could overflow 64 bits after a long
    // run. Three seconds' worth of ticks gives 180; a partial frame is cut off.
    const unsigned __int128 frames = static_cast<unsigned __int128>(VoTimer0GetElapsedTicks()) * 60u;
    return frequency != 0 ? static_cast<uint64_t>(frames / frequency) : 0;
}

// Unlike the other fallbacks this is no constant: without a manager the type comes from the
// options.
int32_t GmMgr_GetAutoPlayType(int32_t player) {
    return g_queries != nullptr ? g_queries->GetAutoPlayType(player) : GmMgr_AutoPlayTypeFromOptions(player);
}

bool GmMgr_IsAutoPlay() {
    for (int32_t player = 0; player < 2; ++player) {
        int32_t type = GmMgr_GetAutoPlayType(player);
        if (type >= 1 && type <= 3) return true;
    }
    return false;
}

void GmMgr_Request(int32_t request) {
    if (g_queries != nullptr) g_queries->Request(request);
}

// Turns a zero-based index into the number shown to people. The text is static, so callers must
// not free it.
const char* GetStageNumberString(int32_t stage) {
    static const char* const kNumbers[] = {"1", "2", "3", "4"};
    return stage >= 0 && stage < 4 ? kNumbers[stage] : "";
}

const char* GmMgr_GetQuitTypeText(int32_t quitType) {
    static const char* const kTexts[] = {"N/A  ", "Debug", "Dead ", "Clear", "ComingSoon"};
    // Index 0 also catches every out-of-range value, which keeps the array access within its five
    // entries.
    return kTexts[quitType >= 0 && quitType <= 4 ? quitType : 0];
}

// This and GmMgr_GetTimeText each read the clock, so a pair taken around midnight can disagree.
// For a matching pair, pass one time value to both Format functions.
std::string GmMgr_GetDateText() {
    return GmMgr_FormatDateText(std::time(nullptr));
}

std::string GmMgr_GetTimeText() {
    return GmMgr_FormatTimeText(std::time(nullptr));
}

std::string GmMgr_FormatDateText(int64_t calendarTime) {
    const std::tm local = LocalTime(calendarTime);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 100, 1 and 3 print as 2000-02-03.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string GmMgr_FormatTimeText(int64_t calendarTime) {
    const std::tm local = LocalTime(calendarTime);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

const char* GmMgr_GetCurrentCameraEntry() {
    return CameraIndex_GetCurrentDataName();
}

namespace {
bool g_GmMgrSpeedAffectsHurtDeadMotion = false;
}  // namespace

void GmMgr_SetSpeedAffectsHurtDeadMotion(bool flag) {
    g_GmMgrSpeedAffectsHurtDeadMotion = flag;
}

bool GmMgr_GetSpeedAffectsHurtDeadMotion() {
    return g_GmMgrSpeedAffectsHurtDeadMotion;
}

float GmMgr_GetGameSpeed() {
    // GameSpeed is read only while a manager is registered; a value left in it has no effect
    // afterwards.
    return GmMgr_Exists() ? GameSpeed : 1.0f;
}

namespace {
int32_t g_GmMgrRankingHighlight = -1;
// Nothing here resets this, so it must be set to false again before another wait.
bool g_GmMgrRankingDone = false;
}  // namespace

int32_t GmMgr_GetRankingHighlight() { return g_GmMgrRankingHighlight; }
void GmMgr_SetRankingHighlight(int32_t row) { g_GmMgrRankingHighlight = row; }
bool GmMgr_IsRankingDone() { return g_GmMgrRankingDone; }
void GmMgr_SetRankingDone(bool done) { g_GmMgrRankingDone = done; }
