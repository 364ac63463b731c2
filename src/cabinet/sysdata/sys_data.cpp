/*
 * Keeps the cabinet's working settings, rankings, play statistics and per-player timing in one
 * heap object, which free functions reach through a global pointer and treat as optional.
 * SysData_Create makes the object, SysData_Init loads rankings and settings into it, and
 * SysData_Tick does nothing before that. Game events stamp times and raise flags in a book for
 * each player; ending a play or a game turns them into statistics and messages to the shell.
 * Swings and ranking saves are only noted when they arrive and are handled by the next tick.
 */
#include "cabinet/sysdata/sys_data.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/exec_options.h"
#include "cabinet/shell/shell_messages.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_setting_services.h"
#include "platform/win32/ini.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "ui/ui_mgr_services.h"

namespace {

// The side value for both players at once; it is a legal player argument for the non-play calls
// but not an index into the player arrays.
constexpr int32_t kBothSides = 2;
// A swing must come more than this long after the last counted one; exactly 200 ms is still too
// soon.
constexpr uint64_t kSwingGateMs = 200;

// Region rows 0..3; row 0 is never selected.
constexpr SysDataSettings kDefaultSettings[4] = {
    {0, 0, {0, 0}, {{55, 155, 55, 155}, {55, 155, 55, 155}}},
    {0, 0, {0, 0}, {{55, 155, 55, 155}, {55, 155, 55, 155}}},
    {0, 0, {0, 0}, {{55, 155, 55, 155}, {55, 155, 55, 155}}},
    {1, 0, {0, 0}, {{55, 155, 55, 155}, {55, 155, 55, 155}}},
};

// The shortest play starts at the largest value, so that the first finished play replaces it; zero
// would never be beaten.
SysDataStatistics DefaultStatistics() {
    SysDataStatistics s{};
    s.shortestPlay = UINT64_MAX;
    return s;
}

uint64_t NowMs() {
    return VoTimer0TicksToMs(VoTimer0GetElapsedTicks());
}

// The flags live from the start of a play until EndPlay counts and clears them, except continued,
// which lasts for the whole game. The times are restarted by StartPlay and ContinuePlay, not by
// ResetGameData.
struct PlayerBook {
    uint64_t playStart = 0;
    // Despite the name, the start time of the open non-play span in milliseconds; 0 means that no
    // span is open.
    uint64_t m_NonPlayTimeCnt = 0;
    uint64_t m_NonPlayTimeSum = 0;
    // Starts less stops; a start that replaces an open span leaves it unchanged.
    int32_t m_NonPlayReqNum = 0;
    uint64_t m_RealGameTime = 0;
    // Survives EndPlay, so only a player's first continue in a game raises firstContinue.
    int32_t continued = 0;
    uint64_t triggerHoldStart = 0;
    int32_t triggerHeld = 0;
    // Raised by SysData_OnSwing and consumed by the next tick; swungBefore holds the value of the
    // tick before.
    int32_t swung = 0;
    int32_t swungBefore = 0;
    uint64_t swingTime = 0;
    int32_t firstPlay = 0;
    int32_t played = 0;
    int32_t firstContinue = 0;
    int32_t continuePlay = 0;
    int32_t solo = 0;
};

// Methods taking a player index do not check it: the free functions do so with ValidPlayer before
// they call in.
class CSysData {
public:
    CSysData(uint32_t width, uint32_t height);

    void Init();
    void Tick();
    void ResetGameData();
    void StartPlay(int32_t p);
    void ContinuePlay(int32_t p);
    void EndPlay(int32_t p);
    void EndGame();
    void StartNonPlayTime(int32_t type, int32_t player, int32_t flag);
    void StopNonPlayTime(int32_t type, int32_t player, int32_t flag);
    void PrintDebug(int32_t pid) const;

    uint32_t m_Width;
    uint32_t m_Height;
    int32_t m_Aspect;
    SysDataSettings m_Settings{};
    SysDataStatistics m_Statistics = DefaultStatistics();
    RankData m_Ranking{};
    int32_t m_Initialised = 0;
    int32_t m_CalibrationLoaded = 0;
    // Requests made between two ticks merge into a single write.
    int32_t m_RankSaveRequested = 0;
    int32_t m_FinalSides = -1;
    // Start of the stretch of game time not yet added to totalGameTime.
    uint64_t m_GameTimeStamp = 0;
    PlayerBook m_Players[2];
    // The last two nonzero types passed to each non-play call, kept for PrintDebug; types above 7
    // are recorded too.
    int32_t m_scnTypeStartOld = 0;
    int32_t m_scnTypeStart = 0;
    int32_t m_scnTypeEndOld = 0;
    int32_t m_scnTypeEnd = 0;

private:
    void UpdateSolo(int32_t p);
    void StartSpan(int32_t p, uint64_t now);
    void StopSpan(int32_t p, uint64_t now);
};

CSysData* g_CSysData = nullptr;

bool ValidPlayer(int32_t p) {
    return p == 0 || p == 1;
}

// Calibration is read here already, so that SysData_GetGunCalibration gives the INI values before
// Init has run.
CSysData::CSysData(uint32_t width, uint32_t height)
    : m_Width(width), m_Height(height), m_Aspect(SysData_AspectClass(width, height)) {
    ResetGameData();
    LoadGunCalibration(kShellDataIniPath, m_Settings.gunCalibration);
}

void CSysData::Init() {
    int32_t region = SysData_GetRegion();
    // Replaces the whole structure, including the calibration read by the constructor, which is
    // why it is loaded again below.
    m_Settings = kDefaultSettings[region];
    m_Statistics = DefaultStatistics();
    // With SELECT STAGE off the alternative defaults apply; both tables hold the same entries.
    const RankData& defaults = RankData_GetDefaults();
    m_Ranking = defaults;
    // The result can be ignored because the block is filled either way. Without a readable file or
    // backup it holds the defaults with names moved to the name alphabet: the third single entry
    // {6, 7, 8} becomes {6, 7, 9}, "GHI".
    LoadRankData(&m_Ranking, defaults);
    m_Initialised = 1;
    LoadGunCalibration(kShellDataIniPath, m_Settings.gunCalibration);
    m_CalibrationLoaded = 1;
    // Gives a continue or game end that comes before SysData_StartGame a sensible starting point.
    m_GameTimeStamp = NowMs();
}

void CSysData::Tick() {
    if (!m_Initialised) return;
    if (m_RankSaveRequested) {
        // The write and its disk flush happen inside this tick. The request is cleared whatever
        // the result, so another attempt needs a new request.
        if (SaveRankData(m_Ranking)) VoPrintf("ranking: saved to %s\n", kRankDataPath);
        m_RankSaveRequested = 0;
    }
    uint64_t now = NowMs();
    for (int32_t p = 0; p < 2; ++p) {
        PlayerBook& b = m_Players[p];
        // Counts only the tick in which a swing begins; one reported in consecutive ticks counts
        // once. After a swing counted at 1000 ms, a new one at 1200 is ignored and leaves
        // swingTime alone, so one at 1201 or later can count.
        if (b.swung && !b.swungBefore && now - b.swingTime > kSwingGateMs) {
            ++m_Statistics.swingEvents[p];
            b.swingTime = now;
        }
        // Must copy the flag before it is cleared, or each tick of a continuous swing would look
        // like a new one.
        b.swungBefore = b.swung;
        b.swung = 0;
    }
}

// Clearing triggerHeld means that a trigger held across the reset adds no hold time when released.
// The accumulated statistics stay.
void CSysData::ResetGameData() {
    for (PlayerBook& b : m_Players) {
        b.continued = 0;
        b.triggerHeld = 0;
        b.swung = 0;
        b.swungBefore = 0;
        b.played = 0;
        b.firstPlay = 0;
        b.firstContinue = 0;
        b.continuePlay = 0;
        b.solo = 0;
    }
}

// Runs only when a play starts or continues. If player 0 starts alone and player 1 then joins,
// both flags drop to 0 and neither play counts as solo.
void CSysData::UpdateSolo(int32_t p) {
    if (PlayerMgr_GetPlayingSide(0, 1) == kBothSides) {
        m_Players[0].solo = 0;
        m_Players[1].solo = 0;
    } else {
        m_Players[p].solo = 1;
    }
}

// Clearing the non-play fields also discards a span still open, so EndPlay subtracts only time
// that belongs to this play.
void CSysData::StartPlay(int32_t p) {
    PlayerBook& b = m_Players[p];
    b.playStart = NowMs();
    b.m_NonPlayTimeCnt = 0;
    b.m_NonPlayTimeSum = 0;
    b.m_NonPlayReqNum = 0;
    b.firstPlay = 1;
    b.played = 1;
    UpdateSolo(p);
}

void CSysData::ContinuePlay(int32_t p) {
    PlayerBook& b = m_Players[p];
    uint64_t now = NowMs();
    b.playStart = now;
    b.m_NonPlayTimeCnt = 0;
    b.m_NonPlayTimeSum = 0;
    b.m_NonPlayReqNum = 0;
    if (!b.continued) {
        b.continued = 1;
        b.firstContinue = 1;
    }
    b.played = 1;
    b.continuePlay = 1;
    UpdateSolo(p);
    // Books game time up to now and moves the stamp, so EndGame adds only the remainder. With the
    // stamp at 10000, a continue at 70000 adds 60000 and an end at 100000 adds 30000. The message
    // carries whole seconds, rounded down.
    uint64_t sinceStamp = now - m_GameTimeStamp;
    ShellMgr_SendMessage(ShellMsg_ContinueTaken(p, static_cast<uint32_t>(sinceStamp / 1000)));
    m_Statistics.totalGameTime += sinceStamp;
    m_GameTimeStamp = now;
}

void CSysData::EndPlay(int32_t p) {
    PlayerBook& b = m_Players[p];
    uint64_t play = NowMs() - b.playStart;
    // Only closed spans are in the sum: a play of 100000 ms with 15000 ms of closed spans gives
    // 85000.
    uint64_t net = play - b.m_NonPlayTimeSum;
    m_Statistics.totalNonPlayTime += b.m_NonPlayTimeSum;
    b.m_RealGameTime = net;
    // Must be sent before the loop below, which clears the flags it reports.
    ShellMgr_SendMessage(ShellMsg_PlayEnd(p, b.played, b.solo, b.firstPlay, b.continuePlay,
                                          static_cast<uint32_t>(net / 1000), static_cast<uint32_t>(play / 1000)));
    // Pairs each flag with its counter, so that a raised flag is counted once and then lowered.
    struct FlagCount {
        int32_t* flag;
        int32_t* count;
    } counted[] = {
        {&b.solo, &m_Statistics.soloPlayCount},
        {&b.firstPlay, &m_Statistics.firstPlayCount},
        {&b.played, &m_Statistics.totalPlayCount},
        {&b.firstContinue, &m_Statistics.firstContinueCount},
        {&b.continuePlay, &m_Statistics.continuePlayCount},
    };
    for (const FlagCount& c : counted) {
        if (*c.flag) {
            *c.flag = 0;
            ++*c.count;
        }
    }
    m_Statistics.totalPlayTime += play;
    m_Statistics.totalNetPlayTime += net;
    // Buckets are 30 seconds wide: a play of 95000 ms falls in bucket 3. Plays too long for the
    // table go into the last bucket.
    uint64_t bucket = play / 30000;
    ++m_Statistics.playHistogram[bucket < kPlayHistogramBuckets - 1 ? bucket : kPlayHistogramBuckets - 1];
    if (play > m_Statistics.longestPlay) m_Statistics.longestPlay = play;
    if (play < m_Statistics.shortestPlay) m_Statistics.shortestPlay = play;
}

// Call after EndPlay, because the reset drops flags not yet counted. The stamp is not moved here,
// so SysData_StartGame must set it before the next game's time is booked.
void CSysData::EndGame() {
    uint64_t span = NowMs() - m_GameTimeStamp;
    ShellMgr_SendMessage(ShellMsg_GameEnd(static_cast<uint32_t>(span / 1000)));
    m_Statistics.totalGameTime += span;
    ResetGameData();
}

// Spans do not nest: a start while one is open banks the elapsed part and begins again. Starts at
// 1000 and 1400 with a stop at 2000 give 400 + 600 = 1000 ms, and that one stop ends it.
void CSysData::StartSpan(int32_t p, uint64_t now) {
    PlayerBook& b = m_Players[p];
    if (b.m_NonPlayTimeCnt != 0) {
        b.m_NonPlayTimeSum += now - b.m_NonPlayTimeCnt;
        --b.m_NonPlayReqNum;
    }
    ++b.m_NonPlayReqNum;
    b.m_NonPlayTimeCnt = now;
}

// A stop with no span open adds no time.
void CSysData::StopSpan(int32_t p, uint64_t now) {
    PlayerBook& b = m_Players[p];
    --b.m_NonPlayReqNum;
    if (b.m_NonPlayTimeCnt != 0) {
        b.m_NonPlayTimeSum += now - b.m_NonPlayTimeCnt;
        b.m_NonPlayTimeCnt = 0;
    }
}

void CSysData::StartNonPlayTime(int32_t type, int32_t player, int32_t flag) {
    if (type == 0) return;
    // -1 asks the player manager which side is meant; otherwise the caller names player 0, player
    // 1 or 2 for both.
    if (player == -1) player = PlayerMgr_GetPlayingSide(flag, 0);
    m_scnTypeStartOld = m_scnTypeStart;
    m_scnTypeStart = type;
    // Types above 7 are recorded for the debug print but open no span.
    if (type > 7) return;
    uint64_t now = NowMs();
    // Type 6 starts regardless of playing; type 4 asks with the caller's flag, the others with 0.
    int32_t askFlag = type == 4 ? flag : 0;
    for (int32_t p = 0; p < 2; ++p) {
        if (player != kBothSides && player != p) continue;
        if (type == 6 || PlayerMgr_IsPlaying(p, askFlag)) StartSpan(p, now);
    }
}

void CSysData::StopNonPlayTime(int32_t type, int32_t player, int32_t flag) {
    if (type == 0) return;
    if (player == -1) player = PlayerMgr_GetPlayingSide(flag, 0);
    m_scnTypeEndOld = m_scnTypeEnd;
    m_scnTypeEnd = type;
    if (type > 7) return;
    uint64_t now = NowMs();
    for (int32_t p = 0; p < 2; ++p) {
        if (player != kBothSides && player != p) continue;
        // Types 4 and 6 close without asking whether the player is playing, so their spans can end
        // after play has stopped. The type is not matched with the one that opened the span.
        if (type == 4 || type == 6 || PlayerMgr_IsPlaying(p, 0)) StopSpan(p, now);
    }
}

// The pid is only printed; the books of both players are shown whatever it is.
void CSysData::PrintDebug(int32_t pid) const {
    int32_t bank = 0;
    int32_t motion = 0;
    CamCtrlMgr_GetMotionId(&bank, &motion);
    VoPrintInfo("GmMgr_GetChapterNo() = %d", GmMgr_GetChapterNo());
    VoPrintInfo("GmMgr_GetSceneNo()   = %d", GmMgr_GetSceneNo());
    VoPrintInfo("Cam bankNo           = %d", bank);
    VoPrintInfo("Cam cammotNo         = %d", motion);
    VoPrintInfo("Cam frame            = %4.4f", CamCtrlMgr_GetMotionFrame());
    VoPrintInfo("UIMgr_IsPlayMovieBG()= %d", UIMgr_IsPlayMovieBG());
    VoPrintInfo("UIMgr_GetPlayMovieCnt()= %d", UIMgr_GetPlayMovieCnt());
    VoPrintInfo("m_scnTypeEndOld      = %d", m_scnTypeEndOld);
    VoPrintInfo("m_scnTypeEnd         = %d", m_scnTypeEnd);
    VoPrintInfo("m_scnTypeStartOld    = %d", m_scnTypeStartOld);
    VoPrintInfo("m_scnTypeStart       = %d", m_scnTypeStart);
    VoPrintInfo("pid                  = %d", pid);
    // The 64-bit values print through "%d": their low 32 bits show.
    for (int32_t p = 0; p < 2; ++p) {
        const PlayerBook& b = m_Players[p];
        VoPrintInfo("m_NonPlayTimeCnt[%d] = %d", p, static_cast<int32_t>(b.m_NonPlayTimeCnt));
        VoPrintInfo("m_NonPlayTimeSum[%d] = %d", p, static_cast<int32_t>(b.m_NonPlayTimeSum));
        VoPrintInfo("m_NonPlayReqNum [%d] = %d", p, b.m_NonPlayReqNum);
        VoPrintInfo("m_RealGameTime  [%d] = %d", p, static_cast<int32_t>(b.m_RealGameTime));
    }
}

}  // namespace

// Returns the index of the matching ratio: 1280x1024 gives 0 and 1920x1080 gives 5.
int32_t SysData_AspectClass(uint32_t width, uint32_t height) {
    static constexpr float kAspects[] = {1.25f, 4.0f / 3.0f, 5.0f / 3.0f, 1.7066667f, 1.7708334f, 16.0f / 9.0f};
    float r = static_cast<float>(width) / static_cast<float>(height);
    for (int32_t i = 0; i < 6; ++i) {
        // The tolerance is finer than the spacing of floats in this range, so this is in effect an
        // equality test: 1366x768 matches nothing and gives -1. A zero height matches nothing
        // either.
        if (std::fabs(r - kAspects[i]) < 1e-10f) return i;
    }
    return -1;
}

void LoadGunCalibration(const char* iniPath, uint8_t calibration[2][4]) {
    static constexpr const char* kSections[2] = {"Player1Gun", "Player2Gun"};
    for (int32_t p = 0; p < 2; ++p) {
        UINT xmax = GetPrivateProfileIntA(kSections[p], "Xmax", 200, iniPath);
        UINT xmin = GetPrivateProfileIntA(kSections[p], "Xmin", 100, iniPath);
        UINT ymax = GetPrivateProfileIntA(kSections[p], "Ymax", 200, iniPath);
        UINT ymin = GetPrivateProfileIntA(kSections[p], "Ymin", 100, iniPath);
        // Stored inverted, so the maximum gives the smaller byte: the fallbacks 200 and 100 become
        // 55 and 155, as in the default settings. INI values need to lie in 0..255 to fit the
        // byte.
        calibration[p][0] = static_cast<uint8_t>(255 - xmax);
        calibration[p][1] = static_cast<uint8_t>(255 - xmin);
        calibration[p][2] = static_cast<uint8_t>(255 - ymax);
        calibration[p][3] = static_cast<uint8_t>(255 - ymin);
    }
}

// A second call keeps the existing object and its display size. If allocation fails the pointer
// stays null, which the other functions accept.
void SysData_Create(uint32_t width, uint32_t height) {
    if (g_CSysData == nullptr) g_CSysData = new (std::nothrow) CSysData(width, height);
}

void SysData_Init() {
    if (g_CSysData != nullptr) g_CSysData->Init();
}

void SysData_Tick() {
    if (g_CSysData != nullptr) g_CSysData->Tick();
}

// Pointers handed out by the getters end here, and a pending ranking save needs a tick beforehand.
// Clearing the global lets SysData_Create start afresh.
void SysData_Destroy() {
    delete g_CSysData;
    g_CSysData = nullptr;
}

bool SysData_Exists() {
    return g_CSysData != nullptr;
}

// The result indexes kDefaultSettings; the CHN option wins if both are set, and 2 is the answer
// with neither.
int32_t SysData_GetRegion() {
    if (IsExecOptionSet(EXEC_OPT_REGION_CHN)) return 3;
    if (IsExecOptionSet(EXEC_OPT_REGION_USA)) return 1;
    return 2;
}

int32_t SysData_GetModeRegion() {
    return SysData_GetRegion();
}

int32_t SysData_GetVoiceLanguage() {
    int32_t region = SysData_GetRegion();
    if (region == 3) return 1;
    // 3 is out of range on purpose: without the object, the test below falls through to the
    // region's default. The shot frame switch uses 2 the same way.
    int32_t working = g_CSysData != nullptr ? g_CSysData->m_Settings.voiceLanguage : 3;
    return working < 3 ? working : kDefaultSettings[region].voiceLanguage;
}

int32_t SysData_GetShotFrameSwitch() {
    int32_t working = g_CSysData != nullptr ? g_CSysData->m_Settings.shotFrameSwitch : 2;
    return working < 2 ? working : kDefaultSettings[SysData_GetRegion()].shotFrameSwitch;
}

int32_t SysData_GetAspect() {
    if (g_CSysData == nullptr) return -1;
    int32_t aspect = g_CSysData->m_Aspect;
    return aspect >= 0 && aspect <= 5 ? aspect : -1;
}

void SysData_GetDisplaySize(uint32_t* width, uint32_t* height) {
    if (g_CSysData == nullptr) return;
    if (width != nullptr) *width = g_CSysData->m_Width;
    if (height != nullptr) *height = g_CSysData->m_Height;
}

int32_t SysData_GetLastChapter() {
    return 3;
}

float SysData_GetPortVolume01() {
    return 1.0f;
}

float SysData_GetPortVolume23() {
    return 1.0f;
}

float SysData_GetGameVolume() {
    return 1.0f;
}

float SysData_GetBGMVolume() {
    return 1.0f;
}

float SysData_GetJingleVolume() {
    return 1.0f;
}

float SysData_GetSEVolume() {
    return 1.0f;
}

const uint8_t* SysData_GetGunCalibration(int32_t player) {
    if (g_CSysData == nullptr || !ValidPlayer(player)) return nullptr;
    return g_CSysData->m_Settings.gunCalibration[player];
}

const SysDataStatistics* SysData_GetStatistics() {
    return g_CSysData != nullptr ? &g_CSysData->m_Statistics : nullptr;
}

// Points at the live table of ten entries. Changes reach the disk only after
// SysData_RequestRankSave and a following tick.
RankEntry* SysData_GetRankData() {
    return g_CSysData != nullptr ? g_CSysData->m_Ranking.m_RankData : nullptr;
}

RankEntryBoth* SysData_GetRankDataBoth() {
    return g_CSysData != nullptr ? g_CSysData->m_Ranking.m_RankDataBoth : nullptr;
}

RankData* SysData_GetRankBlock() {
    return g_CSysData != nullptr ? &g_CSysData->m_Ranking : nullptr;
}

void SysData_RequestRankSave() {
    if (g_CSysData != nullptr) g_CSysData->m_RankSaveRequested = 1;
}

void SysData_StartGame() {
    if (g_CSysData != nullptr) g_CSysData->m_GameTimeStamp = NowMs();
}

void SysData_EndGame() {
    if (g_CSysData != nullptr) g_CSysData->EndGame();
}

void SysData_StartPlay(int32_t player) {
    if (g_CSysData != nullptr && ValidPlayer(player)) g_CSysData->StartPlay(player);
}

void SysData_ContinuePlay(int32_t player) {
    if (g_CSysData != nullptr && ValidPlayer(player)) g_CSysData->ContinuePlay(player);
}

void SysData_EndPlay(int32_t player) {
    if (g_CSysData != nullptr && ValidPlayer(player)) g_CSysData->EndPlay(player);
}

void SysData_StartNonPlayTime(int32_t type, int32_t player, int32_t flag) {
    if (g_CSysData != nullptr) g_CSysData->StartNonPlayTime(type, player, flag);
}

void SysData_StopNonPlayTime(int32_t type, int32_t player, int32_t flag) {
    if (g_CSysData != nullptr) g_CSysData->StopNonPlayTime(type, player, flag);
}

void SysData_SetFinalSides(int32_t sides) {
    if (g_CSysData != nullptr) g_CSysData->m_FinalSides = sides;
}

int32_t SysData_GetFinalSides() {
    return g_CSysData != nullptr ? g_CSysData->m_FinalSides : -1;
}

void SysData_OnTriggerDown(int32_t player) {
    if (g_CSysData == nullptr || !ValidPlayer(player)) return;
    PlayerBook& b = g_CSysData->m_Players[player];
    // A repeated press while held keeps the first start time but still counts as a press: down at
    // 1000 and 1300, up at 2000, gives two presses and 1000 ms held.
    if (!b.triggerHeld) b.triggerHoldStart = NowMs();
    ++g_CSysData->m_Statistics.triggerPresses[player];
    b.triggerHeld = 1;
}

void SysData_OnTriggerUp(int32_t player) {
    if (g_CSysData == nullptr || !ValidPlayer(player)) return;
    PlayerBook& b = g_CSysData->m_Players[player];
    // Without a recorded press there is no valid start time to measure from.
    if (!b.triggerHeld) return;
    g_CSysData->m_Statistics.triggerHoldTime[player] += NowMs() - b.triggerHoldStart;
    b.triggerHeld = 0;
}

// Counted at once, without the gate that Tick applies to swingEvents.
void SysData_OnSwingEnd(int32_t player) {
    if (g_CSysData != nullptr && ValidPlayer(player)) ++g_CSysData->m_Statistics.swingReleases[player];
}

void SysData_OnSwing(int32_t player) {
    if (g_CSysData != nullptr && ValidPlayer(player)) g_CSysData->m_Players[player].swung = 1;
}

void SysData_ResetGameData() {
    if (g_CSysData != nullptr) g_CSysData->ResetGameData();
}

void SysData_PrintDebug(int32_t pid) {
    if (g_CSysData != nullptr) g_CSysData->PrintDebug(pid);
}
