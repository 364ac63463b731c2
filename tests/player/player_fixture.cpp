/*
 * Builds a small running game around the player manager for a test and takes it down afterwards.
 * SetUp starts the script manager before it writes the tuning globals, then installs the observers
 * and makes the task tree. A test calls Create before Join or Cool, which reach the players
 * through m_Mgr, and Frame drives the whole tree. Achievement events and the tick pass through
 * namespace variables because their callbacks carry no fixture pointer.
 */
#include "player/player_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/achievement/achievement_system.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/cabinet/steady_shell_link.h"

namespace playertest {

namespace {

std::vector<int32_t> g_Events;
uint64_t g_Tick = 0;

void RecordEvent(int32_t msg, int32_t) { g_Events.push_back(msg); }
uint64_t TestTick() { return g_Tick; }

// Every mode of the test controller starts nothing.
const ModeTableRow kIdleModes[MODE_COUNT] = {};

struct Tuning {
    const char* name;
    double value;
};

// With both life values at 100, damage reads as a percentage: a hit of 30 on a full player leaves
// 70. A test that needs another value overwrites the global after SetUp.
constexpr Tuning kTuning[] = {
    {"PLAYER_LIFE_MAX", 100},
    {"PLAYER_LIFE", 100},
    {"PLAYER_ENTRY_INVINCIBLE_FRAME", 0},
    {"PLAYER_DAMAGE_INVINCIBLE_FRAME", 30},
    {"PLAYER_DAMAGE_UI_SPEED", 1.5},
    {"PLAYER_REVIVAL_LIFE", 10},
    {"COMBO_INTERVAL_FRAME_MAX", 120},
    {"COMBO_INTERVAL_FRAME_MIN", 30},
    {"COMBO_INTERVAL_FRAME_START_CHANGE_COUNT", 10},
    {"COMBO_INTERVAL_FRAME_STOP_CHANGE_COUNT", 40},
    {"COMBO_DISPLAY_FRAME", 60},
    {"HP_BONUS_COMBO_AND_GREATSHOT_PERCENT", 5},
    {"HP_BONUS_COBATTLE_PERCENT", 25},
    {"HP_BONUS_QTE_PERCENT", 15},
    {"HP_BONUS_COOPERATION_PERCENT", 20},
    {"ENEMY_COMMON_SHAKE_FREQUENCY", 4},
    {"ENEMY_COMMON_SHAKE_AMPLITUDE", 2},
    {"ENEMY_COMMON_SHAKE_ATTENUATION", 0.5},
    {"ENEMY_COMMON_SHAKE_FRAME", 10},
};

}  // namespace

int32_t RecordingSounds::Count(int32_t id) const {
    return static_cast<int32_t>(std::count_if(cues.begin(), cues.end(), [id](const Cue& c) { return c.id == id; }));
}

RecordingWeapons::RecordingWeapons() {
    WeaponMgr_SetQueries(this);
    PlayerGunObj_SetCalls(this);
}

RecordingWeapons::~RecordingWeapons() {
    WeaponMgr_SetQueries(nullptr);
    PlayerGunObj_SetCalls(nullptr);
}

// Joins the parts with spaces, so Create(0, 9) logs "gun+ 0 9" and the log keeps the order of the
// calls.
void RecordingWeapons::Add(const char* what, int32_t player, int32_t k) {
    log.push_back(std::string(what) + " " + std::to_string(player) + " " + std::to_string(k));
}

void PlayerTest::SetUp() {
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    g_CPauseMgr.Init();
    ASSERT_TRUE(ScriptMgr_Init());
    ApplyTuning();
    g_Events.clear();
    SetAchievementEventObserver(RecordEvent);
    g_Tick = 1000;
    Player_SetTickSource(TestTick);
    m_Tasks = std::make_unique<MlTaskSystem>();
    // The scene walks ahead of the players each frame: timers and gauges hang under its root.
    ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
    m_Root = new MlTask(m_Tasks.get());
}

void PlayerTest::ApplyTuning() {
    for (const Tuning& entry : kTuning) SetScriptGlobalNumber(entry.name, entry.value);
}

void PlayerTest::TearDown() {
    // The tasks go first, while the script manager and the settings still exist. The raw pointers
    // below are then only cleared, not deleted.
    m_Tasks.reset();
    m_Mgr = nullptr;
    if (m_Shell) ShellMgr_Destroy();
    m_Shell.reset();
    m_Received.clear();
    m_ModeCtrl = nullptr;
    Player_SetTickSource(nullptr);
    GameSetting_Unload();
    SetAchievementEventObserver(nullptr);
    ScriptMgr_Release();
    g_CPauseMgr.Init();
    FrameTimer_Term();
}

void PlayerTest::EnterPlayMode() { m_ModeCtrl = new CModeCtrl(m_Tasks.get(), kIdleModes, MODE_GAME); }

CPlayerMgr* PlayerTest::Create() {
    PlayerMgr_Create(m_Root);
    m_Mgr = PlayerMgr_Get();
    return m_Mgr;
}

void PlayerTest::Frame() {
    m_Tasks->RunPre();
    m_Tasks->RunMain();
    m_Tasks->RunPost();
}

void PlayerTest::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

// The frame walks the whole tree, so joining a second player also gives the first one another
// frame.
CPlayer* PlayerTest::Join(int32_t player) {
    P(player)->SetState(PLAYER_STATE_ENTRY);
    Frame();
    return P(player);
}

int32_t PlayerTest::Hit(int32_t player, int32_t source, int32_t damage) {
    const float at[4] = {960.0f, 540.0f, 0.0f, 1.0f};
    return PlayerMgr_DamagePlayer(player, 0, source, damage, 0, at, 0, 1.0f);
}

// Runs the manager's Main alone instead of Frame, so the cooldown runs down without a walk of the
// other tasks.
void PlayerTest::Cool() {
    while (m_Mgr->GetDamageCooldown() > 0.0f) m_Mgr->Main();
}

std::vector<int32_t> PlayerTest::Events() const { return g_Events; }

void PlayerTest::SetTick(uint64_t ms) { g_Tick = ms; }

// The process id in the file name keeps parallel test processes apart. The inner block closes the
// stream, so the text is written out before it is loaded.
void PlayerTest::Settings(const std::string& lines) {
    const auto path = std::filesystem::temp_directory_path() / ("player_settings_" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path);
        out << "[GameSettings]\n" << lines;
    }
    GameSetting_LoadFrom(path.c_str());
    std::filesystem::remove(path);
}

void PlayerTest::OpenShell() {
    m_Shell = std::make_unique<testsupport::FakeShell>();
    testsupport::CreateSteadyShellLink(m_Shell->Port());
    ASSERT_TRUE(m_Shell->Accept());
}

// Drains the link into m_Received and filters that history, so packets of other codes are kept for
// later calls and a repeated call returns the earlier matches again.
std::vector<testsupport::ShellPacket> PlayerTest::Packets(int32_t code) {
    testsupport::ShellPacket packet;
    while (m_Shell->Read(&packet, 100)) m_Received.push_back(packet);
    std::vector<testsupport::ShellPacket> out;
    for (const auto& each : m_Received) {
        if (each.code == code) out.push_back(each);
    }
    return out;
}

}  // namespace playertest
