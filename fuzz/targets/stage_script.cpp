// Stage scripts: the file started as the stage coroutine by the script manager, as the game
// starts it, then a few frames of its script phase (resume, TraversalCoroutine), in the
// stage-script checking mode so that the script-facing entry points report to a recording
// checker instead of reaching managers. Each run is bounded by the manager's instruction budget;
// precompiled chunks are refused by the manager's loaders.
#include <string>

#include "fuzz_memory_file.h"
#include "fuzz_script_host.h"
#include "fuzz_target.h"
#include "game/script_mgr.h"
#include "script/check/check_stage_script_bank_tables.h"
#include "script/check/check_stage_script_book.h"
#include "script/check/check_stage_script_mgr.h"

namespace fuzz_stage_script {

constexpr int kFrames = 3;

std::vector<FuzzSeed> Seeds() {
    // In waves.lua, wave 2 creates enemies 20 to 22, yields once and deletes them. The traversal
    // in coroutines.lua counts downwards because table.remove shifts later entries, so removing
    // entry i leaves the entries still to visit in place. In scene.lua, t[3] is answered by the
    // __index function as 6, and the script ends in a raised error. endless.lua yields before it
    // spins, so the instruction budget has to stop it in a resume after the first.
    return {
        {"waves.lua", FuzzBytes("-- Waves of enemies between camera moves.\n"
                                "local ENEMY_COMMON = 0\n"
                                "local function Wait(frames) for i = 1, frames do coroutine.yield() end end\n"
                                "local function SetExParams(...)\n"
                                "  local values = {...}\n"
                                "  EX_PARAM_NUM = #values\n"
                                "  for i, v in ipairs(values) do _G['EX_PARAM' .. i] = v end\n"
                                "end\n"
                                "function TraversalCoroutine() FRAMES = (FRAMES or 0) + 1 end\n"
                                "for wave = 1, 3 do\n"
                                "  CameraSetMotion(BANK_Stage1, wave - 1, true, 20)\n"
                                "  for id = wave * 10, wave * 10 + 2 do\n"
                                "    SetExParams(BANK_Stage1, 0)\n"
                                "    EnemyCreate(id, ENEMY_COMMON, BANK_Stage1, 0)\n"
                                "    SetExParams()\n"
                                "    EnemySetMotion(id, BANK_Stage1, 1)\n"
                                "    EnemySetPos(id, wave, 0, -id)\n"
                                "  end\n"
                                "  Wait(1)\n"
                                "  for id = wave * 10, wave * 10 + 2 do EnemyDelete(id) end\n"
                                "end\n")},
        {"coroutines.lua", FuzzBytes("COROUTINES = {}\n"
                                     "function StartCoroutine(body) table.insert(COROUTINES, coroutine.create(body)) "
                                     "end\n"
                                     "function TraversalCoroutine()\n"
                                     "  for i = #COROUTINES, 1, -1 do\n"
                                     "    local ok = coroutine.resume(COROUTINES[i])\n"
                                     "    if not ok or coroutine.status(COROUTINES[i]) == 'dead' then "
                                     "table.remove(COROUTINES, i) end\n"
                                     "  end\n"
                                     "end\n"
                                     "StartCoroutine(function() for i = 1, 5 do SoundPlay(i) coroutine.yield() end "
                                     "end)\n"
                                     "while true do coroutine.yield() end\n")},
        {"scene.lua", FuzzBytes("#!/usr/bin/lua\n"
                                "GameSceneInit(GameGetStartSceneNo() + 1)\n"
                                "coroutine.yield()\n"
                                "local t = setmetatable({}, {__index = function(t, k) return k * 2 end})\n"
                                "ArticleCreate(t[3], 1, 0, 0, 0)\n"
                                "ArticleRemoveArticle(t[3])\n"
                                "GameSetSpeed(GameGetSpeed() * 0.5)\n"
                                "print(string.format('%d %s %5.2f', 7, 'x', 1.5))\n"
                                "error('stage over')\n")},
        {"endless.lua", FuzzBytes("coroutine.yield()\nwhile true do end\n")},
    };
}

// Counts what the entry points report and keeps the entity book as the checker does.
class RecordingChecker : public CheckStageScriptChecker {
public:
    // Bank, entity and equipment calls go unchanged to m_Book. The other overrides answer from the
    // two counters, the static type tables or a constant.
    void CheckBankLoaded(int32_t bank) override { m_Book.CheckBankLoaded(bank); }
    TrackedEntity* FindEntity(int32_t id, bool quiet) override { return m_Book.FindEntity(id, quiet); }
    TrackedEntity* AddEntity(int32_t id, bool quiet) override { return m_Book.AddEntity(id, quiet); }
    void SetEntityBank(int32_t id, int32_t bank, int32_t slot) override { m_Book.SetEntityBank(id, bank, slot); }
    int32_t AddEquipment(int32_t id, int32_t bank) override { return m_Book.AddEquipment(id, bank); }
    void RemoveEquipment(int32_t id, int32_t index) override { m_Book.RemoveEquipment(id, index); }
    void RemoveEntity(int32_t id) override { m_Book.RemoveEntity(id); }
    void MarkEntityDead(int32_t id) override { m_Book.MarkEntityDead(id); }
    bool IsEntityDead(int32_t id) override { return m_Book.IsEntityDead(id); }
    void OnBankUnload(int32_t bank) override { m_Book.OnBankUnload(bank); }
    // GetPartIndex hands this value back; it is 0 until a scene is set.
    void SetSceneNo(int32_t scene) override { m_Scene = scene; }
    // Type lookups read shared tables and not the book, so Reset has nothing to restore for them.
    int32_t GetEnemyTypeBank(int32_t type) override { return CheckStageScript_EnemyTypeBank(type); }
    int32_t GetArticleTypeBank(int32_t type) override { return CheckStageScript_ArticleTypeBank(type); }
    uint64_t GetFrameCount() override { return m_Frames; }
    // Time is derived from the frame counter at 60 frames a second, so frame 3 is 0.05 seconds.
    // With no wall clock involved, the same input sees the same times on every run.
    double GetGameTime() override { return static_cast<double>(m_Frames) / 60.0; }
    // Follows the same counter as GetGameTime, so the two clocks never drift apart.
    double GetRealTime() override { return static_cast<double>(m_Frames) / 60.0; }
    int32_t GetStageIndex() override { return 0; }
    int32_t GetPartIndex() override { return m_Scene; }

    // Run calls this ahead of each update, so the three updates see frames 1, 2 and 3, while
    // anything that runs during the start sees 0.
    void NextFrame() { ++m_Frames; }
    // One checker serves every input. Without this, entities, frame count and scene from one
    // script would still be there for the next and a result would depend on the inputs before it.
    void Reset() {
        m_Book.Clear();
        m_Frames = 0;
        m_Scene = 0;
    }

private:
    CheckStageScriptBook m_Book;
    uint64_t m_Frames = 0;
    int32_t m_Scene = 0;
};

// Holds what lives for the whole process: the started manager, the checker and the file whose
// contents each input replaces.
struct Host {
    Host() {
        ready = fuzz_script_host::StartManager();
        // Checking mode is switched on once, before any script starts, and stays on for all
        // inputs.
        CheckStageScriptMgr_SetEnabled(true);
    }
    // Stays false if the manager could not be started, which makes Run return at once for every
    // input.
    bool ready = false;
    RecordingChecker checker;
    FuzzMemoryFile file{"fuzz_stage.lua"};
};

// The static is built on the first call and not during program start-up, so the manager starts
// only when the first input arrives.
Host& TheHost() {
    static Host host;
    return host;
}

void Run(const uint8_t* data, size_t size) {
    Host& host = TheHost();
    // The order matters through short-circuiting: a fresh state is asked for only with a running
    // manager, and the input is stored only once that state exists. If any of the three fails, the
    // input is dropped.
    if (!host.ready || !fuzz_script_host::FreshState() || !host.file.Store(data, size)) return;
    // Done before the start, so that whatever the script reports while starting lands in an empty
    // book.
    host.checker.Reset();
    ScriptMgr_StartStageScript(host.file.Path().c_str());
    // All frames run whatever became of the script, so the manager is also updated after a script
    // has ended or failed.
    for (int frame = 0; frame < kFrames; ++frame) {
        host.checker.NextFrame();
        ScriptMgr_Update();
    }
}

}  // namespace fuzz_stage_script

VO_FUZZ_TARGET(stage_script)
