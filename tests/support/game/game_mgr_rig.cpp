#include "support/game/game_mgr_rig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/delegate.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/task/ml_task_system.h"
#include "game/config_scripts.h"
#include "game/game_setting.h"
#include "game/mode_task_services.h"
#include "game/script_mgr.h"
#include "scenegfx/math/ka_math_types.h"
#include "ui2d/anim/a2d_manager.h"
#include "support/cabinet/steady_shell_link.h"

namespace testsupport {

namespace {

std::string GameRigCall(const char* name, int32_t a, int32_t b) {
    std::string text = name;
    if (a != INT32_MIN) text += " " + std::to_string(a);
    if (b != INT32_MIN) text += " " + std::to_string(b);
    return text;
}

void GameRigCreate(const char* name) { GameMgrRig::Created().push_back(name); }

const GameMgrCreator kGameRigCreators[] = {
    {"PlayerMgr", [](MlTask*) { GameRigCreate("PlayerMgr"); }},
    {"CamCtrlMgr", [](MlTask*) { GameRigCreate("CamCtrlMgr"); }},
    {"SceneMgr", [](MlTask*) { GameRigCreate("SceneMgr"); }},
    {"DynamicsWorld", [](MlTask*) { GameRigCreate("DynamicsWorld"); }},
    {"LightMgr", nullptr},
};

}  // namespace

std::string SelectClearGlobals(int32_t one, int32_t two, int32_t three, int32_t waitSeconds) {
    std::string text = "STAGE1_CLEAR_STATE = " + std::to_string(one) + "\nSTAGE2_CLEAR_STATE = " + std::to_string(two) +
                       "\nSTAGE3_CLEAR_STATE = " + std::to_string(three) + "\n";
    for (int32_t stage = 1; stage <= 4; ++stage) {
        text += "AUTO_SELECT_STAGE" + std::to_string(stage) + "_WAIT_TIME = " + std::to_string(waitSeconds) + "\n";
    }
    return text;
}

void RecordingGamePlayers::Add(const char* name, int32_t a, int32_t b) { m_Log->push_back(GameRigCall(name, a, b)); }
void RecordingGameUI::Add(const char* name, int32_t a, int32_t b) { m_Log->push_back(GameRigCall(name, a, b)); }

// Handles are 1-based indexes into the names.
PlixEffect* RecordingGameEffects::Create(int32_t bank, int32_t data) {
    m_Names.push_back("effect " + std::to_string(bank) + "/" + std::to_string(data));
    m_Log->push_back("CreateEffect " + m_Names.back());
    ++live;
    return reinterpret_cast<PlixEffect*>(static_cast<uintptr_t>(m_Names.size()));
}

void RecordingGameEffects::Add(const char* call, PlixEffect* effect, int32_t value) {
    const size_t index = reinterpret_cast<uintptr_t>(effect) - 1;
    std::string text = std::string(call) + " " + (index < m_Names.size() ? m_Names[index] : "?");
    if (value != INT32_MIN) text += " " + std::to_string(value);
    m_Log->push_back(text);
}

void RecordingGameEffects::SetPosition(PlixEffect* effect, const KaVector& position) {
    char text[96];
    std::snprintf(text, sizeof(text), "SetEffectPosition %g %g %g", position.x, position.y, position.z);
    Add(text, effect);
}

void RecordingGameEffects::SetStrength(PlixEffect* effect, float value) {
    Add("SetEffectStrength", effect, static_cast<int32_t>(value));
}

void RecordingGameEffects::Release(PlixEffect* effect) {
    Add("ReleaseEffect", effect);
    --live;
}

void RecordingGameBackgrounds::AddObj(int32_t id, int32_t bank, int32_t model, const KaVector&, const KaVector&) {
    m_Log->push_back("AddBackground " + std::to_string(id) + " " + std::to_string(bank) + " " + std::to_string(model));
}
int32_t RecordingGameBackgrounds::CallProc(int32_t id, int32_t procedure) {
    m_Log->push_back(GameRigCall("BackgroundProc", id, procedure));
    return 1;
}
void RecordingGameBackgrounds::SetEnableDraw(int32_t id, int32_t flag) {
    m_Log->push_back(GameRigCall("ShowBackground", id, flag));
}
void RecordingGameBackgrounds::Remove(int32_t id) { m_Log->push_back(GameRigCall("RemoveBackground", id, INT32_MIN)); }

RecordingGameRender::RecordingGameRender(CallLog* log) : m_Log(log), m_PreviousLights(LightMgr_GetTarget()) {
    RenderGame_SetCalls(this);
    LightMgr_SetTarget(this);
}
RecordingGameRender::~RecordingGameRender() {
    RenderGame_SetCalls(nullptr);
    LightMgr_SetTarget(m_PreviousLights);
}
void RecordingGameRender::SetParallelLight(int32_t scene, int32_t index, float r, float g, float b,
                                           const float direction[4], float frames, int32_t, int32_t) {
    ++lights;
    lightColour[0] = r;
    lightColour[1] = g;
    lightColour[2] = b;
    std::copy(direction, direction + 3, lightDirection);
    m_Log->push_back(GameRigCall("SetParallelLight", scene, index) + " " + std::to_string(static_cast<int>(frames)));
}
void RecordingGameRender::LightOff(int32_t scene, int32_t index) { m_Log->push_back(GameRigCall("LightOff", scene, index)); }
void RecordingGameRender::SetLightScene(int32_t scene) {
    if (m_PreviousLights != nullptr) m_PreviousLights->SetLightScene(scene);
}
void RecordingGameRender::GetLightDirection(float out[4]) {
    if (m_PreviousLights != nullptr) {
        m_PreviousLights->GetLightDirection(out);
        return;
    }
    const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(up, up + 4, out);
}
int32_t RecordingGameRender::GetLightParamA(float out[3]) {
    return m_PreviousLights != nullptr ? m_PreviousLights->GetLightParamA(out) : 0;
}
int32_t RecordingGameRender::GetLightParamB(float out[3]) {
    return m_PreviousLights != nullptr ? m_PreviousLights->GetLightParamB(out) : 0;
}
void RecordingGameRender::Finish() {
    if (m_PreviousLights != nullptr) m_PreviousLights->Finish();
}
void RecordingGameShadow::SetColor(float r, float g, float b) {
    m_Log->push_back(GameRigCall("SetShadowColor", static_cast<int32_t>(r * 255.0f + 0.5f),
                                 static_cast<int32_t>(g * 255.0f + 0.5f)) +
                     " " + std::to_string(static_cast<int32_t>(b * 255.0f + 0.5f)));
}
void RecordingGameShadow::SetOrthoWindow(int32_t map, float window, float, int32_t) {
    if (map < 0) {
        m_Log->push_back(GameRigCall("SetShadowOrthoProjection", static_cast<int32_t>(window), INT32_MIN));
    } else {
        m_Log->push_back(GameRigCall("SetShadowMapProjection", map, static_cast<int32_t>(window)));
    }
}
void RecordingGameFog::SetEnable(int32_t flag) { m_Log->push_back(GameRigCall("SetFogEnabled", flag, INT32_MIN)); }

std::vector<std::string>& GameMgrRig::Created() {
    static std::vector<std::string> created;
    return created;
}

GameMgrRig::GameMgrRig(const std::string& extraGlobals, const std::string& settings) {
    folder.Write("fs/script/event.lua", ConfigScriptsFixture::Script("event.lua") + "\n" + extraGlobals);
    if (!settings.empty()) {
        m_SettingsPath = folder.Write("GameSettings.ini", "[GameSettings]\n" + settings);
        GameSetting_LoadFrom(m_SettingsPath.c_str());
    }
    FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    ScriptMgr_Init();
    ScriptMgr_GetInitSignal().Connect(K::UTILITY::Delegate0<void>(&RunConfigScripts));
    testsupport::CreateSteadyShellLink(shell.Port());
    shell.Accept();
    SysData_Create(1920, 1080);
    SysData_Init();
    Created().clear();
    GmMgr_SetManagerCreators(kGameRigCreators, static_cast<int32_t>(std::size(kGameRigCreators)));
    m_Tasks = new MlTaskSystem();
    m_Root = new MlTask(m_Tasks);
    new RecordingGameFog(m_Root, &log);  // the root deletes it
    m_Anim2D = new a2d::TaskA2dManager(m_Root);
    PlayerMgr_SetQueries(&stats);
}

GameMgrRig::~GameMgrRig() {
    Finish();
    delete m_Anim2D;
    delete m_Root;
    delete m_Tasks;
    PlayerMgr_SetQueries(nullptr);
    GmMgr_SetManagerCreators(nullptr, 0);
    SysData_Destroy();
    ShellMgr_Destroy();
    ScriptMgr_GetInitSignal().Disconnect(K::UTILITY::Delegate0<void>(&RunConfigScripts));
    ScriptMgr_Release();
    FrameTimer_Term();
    GameSetting_Unload();
    g_CPauseMgr.Init();
}

CGameMgr* GameMgrRig::Start() {
    game = static_cast<CGameMgr*>(CGameMgr_Create(m_Root));
    return game;
}

void GameMgrRig::Finish() {
    delete game;
    game = nullptr;
}

void GameMgrRig::Frame() {
    game->Main();
    m_Anim2D->Main();
    m_Anim2D->Post();
}

void GameMgrRig::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

bool GameMgrRig::RunUntilState(int32_t state, int32_t limit) {
    for (int32_t i = 0; i < limit && game->GetState() != state; ++i) Frame();
    return game->GetState() == state;
}

std::vector<ShellPacket> GameMgrRig::Messages() {
    std::vector<ShellPacket> out;
    ShellPacket packet;
    while (shell.Read(&packet, 50)) {
        if (packet.code != GAME_MSG_KEEPALIVE && packet.code != GAME_MSG_LAUNCHED_OK) out.push_back(packet);
    }
    return out;
}

std::vector<int32_t> GameMgrRig::MessageCodes() {
    std::vector<int32_t> codes;
    for (const ShellPacket& packet : Messages()) codes.push_back(packet.code);
    return codes;
}

bool GameMgrRig::Contains(const std::string& call) const { return IndexOf(call) >= 0; }

int32_t GameMgrRig::IndexOf(const std::string& call, int32_t from) const {
    for (int32_t i = std::max(from, 0); i < static_cast<int32_t>(log.size()); ++i) {
        if (log[i] == call) return i;
    }
    return -1;
}

}  // namespace testsupport
