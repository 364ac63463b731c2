// A rig for the game manager: recording player, UI and render neighbours writing one ordered
// call log, a fake shell, the configuration scripts with the game's globals, a fixed 60 Hz frame
// delta, the system data and a recording list of the managers that state 0 creates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/shell/shell_messages.h"
#include "game/game_mgr.h"
#include "objects/article_game_calls.h"
#include "player/player_game_calls.h"
#include "render/light_mgr.h"
#include "render/background_game_calls.h"
#include "render/render_game_calls.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/game/config_scripts_fixture.h"
#include "support/game/fake_managers.h"
#include "ui/ui_game_calls.h"
#include "vfx/plix_effect_game_calls.h"

namespace testsupport {

using CallLog = std::vector<std::string>;

class RecordingGamePlayers : public PlayerGameCalls {
public:
    explicit RecordingGamePlayers(CallLog* log) : m_Log(log) { PlayerMgr_SetGameCalls(this); }
    ~RecordingGamePlayers() override { PlayerMgr_SetGameCalls(nullptr); }
    void SetHoldMode(int32_t mode) override { Add("SetHoldMode", mode); }
    void ResetHoldMode(int32_t player) override { Add("ResetHoldMode", player); }
    void ResetPlayerRecords() override { Add("ResetPlayerRecords"); }
    void StartWaitingPlayers() override { Add("StartWaitingPlayers"); }
    void ClearContinueMarks() override { Add("ClearContinueMarks"); }
    void ResetInStagePlayers() override { Add("ResetInStagePlayers"); }
    void ClearSceneRecords() override { Add("ClearSceneRecords"); }
    void SetEntering(int32_t player, int32_t flag) override { Add("SetEntering", player, flag); }
    void BeginScene(int32_t player) override { Add("BeginScene", player); }
    void EndScene(int32_t player) override { Add("EndScene", player); }
    void ResetForNextStage(int32_t player) override { Add("ResetForNextStage", player); }
    void OnBossDefeated(int32_t player) override { Add("OnBossDefeated", player); }
    void PrepareEntry(int32_t player) override { Add("PrepareEntry", player); }
    void RefreshHPGauge(int32_t player) override { Add("RefreshHPGauge", player); }
    void EnterSelectMode() override { Add("EnterSelectMode"); }
    void ResetGun(int32_t player, int32_t mode) override { Add("ResetGun", player, mode); }
    void EnterEndingState() override { Add("EnterEndingState"); }
    void ResetCobot(int32_t player) override { Add("ResetCobot", player); }

private:
    void Add(const char* name, int32_t a = INT32_MIN, int32_t b = INT32_MIN);
    CallLog* m_Log;
};

class RecordingGameUI : public UIGameCalls {
public:
    explicit RecordingGameUI(CallLog* log) : m_Log(log) { UIMgr_SetGameCalls(this); }
    ~RecordingGameUI() override { UIMgr_SetGameCalls(nullptr); }
    void EnableDisp(int32_t display, int32_t flag) override { Add("EnableDisp", display, flag); }
    void CreateContinueCount(int32_t player) override { Add("CreateContinueCount", player); }
    void SetContinueCount(float value) override { shown.push_back(value); }
    void RestartContinueCount(int32_t seconds) override { Add("RestartContinueCount", seconds); }
    void RemoveContinueCount() override { Add("RemoveContinueCount"); }
    void CreateFinalResult(int32_t side, int32_t kind) override { Add("CreateFinalResult", side, kind); }
    int32_t IsFinalResultDone() override { return finalResultDone ? 1 : 0; }
    int32_t GetFinalResultPercentage() override { return finalPercentage; }
    void RemoveFinalResult() override { Add("RemoveFinalResult"); }
    void CreateNameEntry(int32_t side) override { Add("CreateNameEntry", side); }
    int32_t IsNameEntryDone() override { return nameEntryDone ? 1 : 0; }
    void GetNameEntryNames(int32_t out[6]) override {
        for (int32_t i = 0; i < 6; ++i) out[i] = letters[i];
    }
    void RemoveNameEntry() override { Add("RemoveNameEntry"); }
    void CreatePipCounter() override { Add("CreatePipCounter"); }
    void SetPipCounterValue(int32_t value) override { Add("SetPipCounterValue", value); }
    void Clear() override { Add("UIClear"); }
    void ResetForAttract() override { Add("ResetForAttract"); }
    void ResetScreenValues() override { Add("ResetScreenValues"); }
    void QueueScreenFx(float, int32_t kind) override { Add("QueueScreenFx", kind); }
    void RemoveLoading() override { Add("RemoveLoading"); }
    void SetShootPointState(int32_t, int32_t) override {}
    int32_t SetShootPointType(int32_t player, int32_t type) override {
        Add("SetShootPointType", player, type);
        return 1;
    }

    bool finalResultDone = true;
    int32_t finalPercentage = 0;
    bool nameEntryDone = true;
    int32_t letters[6] = {1, 2, 3, 4, 5, 6};
    std::vector<float> shown;

private:
    void Add(const char* name, int32_t a = INT32_MIN, int32_t b = INT32_MIN);
    CallLog* m_Log;
};

// Also the light target: records the lights the game sets and hands the drawing passes' calls to
// the target registered before it (a test's own light fake), if any.
class RecordingGameRender : public RenderGameCalls, public LightMgrTarget {
public:
    explicit RecordingGameRender(CallLog* log);
    ~RecordingGameRender() override;
    void SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, const float direction[4],
                          float frames, int32_t, int32_t) override;
    void LightOff(int32_t scene, int32_t index) override;
    void SetLightScene(int32_t scene) override;
    void GetLightDirection(float out[4]) override;
    int32_t GetLightParamA(float out[3]) override;
    int32_t GetLightParamB(float out[3]) override;
    void Finish() override;
    void SetInfiniteOceanEnabled(int32_t flag) override {
        m_Log->push_back("SetInfiniteOceanEnabled " + std::to_string(flag));
    }

    float lightColour[4] = {};
    float lightDirection[3] = {};
    int32_t lights = 0;

private:
    CallLog* m_Log;
    LightMgrTarget* m_PreviousLights = nullptr;
};

// The shadow settings the game manager makes, logged as "SetShadowColor r g b" (0-255),
// "SetShadowMapProjection map size" and "SetShadowOrthoProjection size".
class RecordingGameShadow : public ShadowMgrTarget {
public:
    explicit RecordingGameShadow(CallLog* log) : m_Log(log) { ShadowMgr_SetTarget(this); }
    ~RecordingGameShadow() override { ShadowMgr_SetTarget(nullptr); }
    void SetColor(float r, float g, float b) override;
    void SetOrthoWindow(int32_t map, float window, float distance, int32_t cascade) override;

private:
    CallLog* m_Log;
};

// A fog manager in the game's task tree that logs "SetFogEnabled flag".
class RecordingGameFog : public CFogMgr {
public:
    RecordingGameFog(MlTask* parent, CallLog* log) : CFogMgr(parent), m_Log(log) {}
    void SetEnable(int32_t flag) override;

private:
    CallLog* m_Log;
};

class RecordingGameArticles : public ArticleGameCalls {
public:
    explicit RecordingGameArticles(CallLog* log) : m_Log(log) { ArticleGlobals_SetGameCalls(this); }
    ~RecordingGameArticles() override { ArticleGlobals_SetGameCalls(nullptr); }
    void ResetGlobals() override { m_Log->push_back("ResetArticleGlobals"); }
    void ClearBoostFlag() override { m_Log->push_back("ClearBoostFlag"); }

private:
    CallLog* m_Log;
};

// Effects named by their bank data ("effect 2/71"); every effect created is a live object of the
// recorder until released.
class RecordingGameEffects : public PlixEffectGameCalls {
public:
    explicit RecordingGameEffects(CallLog* log) : m_Log(log) { PlixEffect_SetGameCalls(this); }
    ~RecordingGameEffects() override { PlixEffect_SetGameCalls(nullptr); }
    PlixEffect* Create(int32_t bank, int32_t data) override;
    void Start(PlixEffect* effect) override { Add("StartEffect", effect); }
    void SetPlayerLoop(PlixEffect* effect, int32_t flag) override { Add("SetEffectLoop", effect, flag); }
    void SetPosition(PlixEffect* effect, const KaVector& position) override;
    void SetStrength(PlixEffect* effect, float value) override;
    void AttachToNode(PlixEffect* effect, ::SceneNode* node) override { Add("AttachEffect", effect, node != nullptr); }
    void Release(PlixEffect* effect) override;

    int32_t live = 0;

private:
    void Add(const char* call, PlixEffect* effect, int32_t value = INT32_MIN);
    CallLog* m_Log;
    std::vector<std::string> m_Names;  // by handle - 1
};

class RecordingGameBackgrounds : public BackgroundGameCalls {
public:
    explicit RecordingGameBackgrounds(CallLog* log) : m_Log(log) { BackgroundGame_SetCalls(this); }
    ~RecordingGameBackgrounds() override { BackgroundGame_SetCalls(nullptr); }
    void AddObj(int32_t id, int32_t bank, int32_t model, const KaVector&, const KaVector&) override;
    int32_t CallProc(int32_t id, int32_t procedure) override;
    void SetEnableDraw(int32_t id, int32_t flag) override;
    void Remove(int32_t id) override;

private:
    CallLog* m_Log;
};

// Players for the game score: playing flags and per-chapter scores (FakeStatPlayers) plus the side.
class GamePlayers : public FakeStatPlayers {
public:
    int32_t GetPlayingSide(int32_t, int32_t) override {
        if (playing[0] && playing[1]) return 2;
        if (playing[0]) return 0;
        return playing[1] ? 1 : -1;
    }
};

// Globals for a stage-select test: the three clear states and every automatic wait time.
std::string SelectClearGlobals(int32_t one, int32_t two, int32_t three, int32_t waitSeconds = 2);

class GameMgrRig {
public:
    // `extraGlobals` is appended to the last configuration script.
    explicit GameMgrRig(const std::string& extraGlobals, const std::string& settings = "");
    ~GameMgrRig();

    CGameMgr* Start();
    // One game frame: the game manager's Main, then the 2D animations advance.
    void Frame();
    // Runs frames until the state is reached (false after `limit` frames).
    bool RunUntilState(int32_t state, int32_t limit = 2000);
    void Frames(int32_t count);
    // Messages read from the shell since the last call, keepalives left out.
    std::vector<ShellPacket> Messages();
    std::vector<int32_t> MessageCodes();
    bool Contains(const std::string& call) const;
    // Index of the call in the log, -1 when absent.
    int32_t IndexOf(const std::string& call, int32_t from = 0) const;
    void Finish();  // deletes the game manager

    static std::vector<std::string>& Created();

    ConfigScriptsFixture folder;
    CallLog log;
    RecordingGamePlayers players{&log};
    RecordingGameUI ui{&log};
    RecordingGameRender render{&log};
    RecordingGameShadow shadow{&log};
    RecordingGameArticles articles{&log};
    RecordingGameEffects effects{&log};
    RecordingGameBackgrounds backgrounds{&log};
    GamePlayers stats;
    LedPatternRecorder leds;
    FakeShell shell;
    CGameMgr* game = nullptr;

private:
    std::string m_SettingsPath;
    MlTaskSystem* m_Tasks = nullptr;
    MlTask* m_Root = nullptr;
    MlTask* m_Anim2D = nullptr;  // plays the 2D slots' animations between game frames
};

}  // namespace testsupport
