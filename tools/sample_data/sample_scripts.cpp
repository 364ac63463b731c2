// The six configuration scripts with plain tuning values of our own.
#include "sample_data/sample_enemy_family.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

// TraversalCoroutine walks the list backwards, so removing an entry does not skip another, and a
// coroutine started during the walk waits for the next one. A finished coroutine is dropped on the
// walk after its last step, a failed one at once with its message printed. `COROUTINES or {}`
// keeps the waiting coroutines if the script is loaded again. GetStageScriptCurrentLine looks for
// status "normal", a thread that has resumed another and waits for it. The raw string ends at the
// first closing parenthesis followed by a double quote, so no Lua line here may contain that pair.
constexpr const char* kConfig = R"(-- Frame-time report threshold in microseconds, and the per-frame coroutine traversal.
LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 100000
LONG_TIME_CONSUMING_AUTO_PAUSE = false

-- Auto play's simulated gunner: aim speed in pixels a frame, frames between aim changes,
-- accuracy in percent and the largest aim offset in pixels.
AUTOPLAY_NORMAL_MOVE_SPEED = 24
AUTOPLAY_NORMAL_MOVE_CYCLE = 10
AUTOPLAY_NORMAL_MOVE_ACCURACY = 90
AUTOPLAY_NORMAL_OFFSET_MAX = 4
-- The second player's custom gunner: slower and looser, so its aim trails the first one's.
AUTOPLAY_2P_CUSTOM_MOVE_SPEED = 8
AUTOPLAY_2P_CUSTOM_MOVE_CYCLE = 20
AUTOPLAY_2P_CUSTOM_MOVE_ACCURACY = 70
AUTOPLAY_2P_CUSTOM_OFFSET_MAX = 60

-- Seconds the stage select waits before it picks the next stage by itself (select off).
AUTO_SELECT_STAGE1_WAIT_TIME = 1
AUTO_SELECT_STAGE2_WAIT_TIME = 1
AUTO_SELECT_STAGE3_WAIT_TIME = 1
AUTO_SELECT_STAGE4_WAIT_TIME = 1
-- Seconds the players have to shoot a stage's button (select on) before the countdown picks one.
SELECT_STAGE_WAIT_TIME = 15

-- No stage counts as cleared: a game plays stages 1 to 4.
STAGE2_CLEAR_STATE = 0
STAGE3_CLEAR_STATE = 0

-- The players' hit points: at every entry, their maximum, and the frames of invincibility after
-- an entry.
PLAYER_LIFE = 100
PLAYER_LIFE_MAX = 100
PLAYER_ENTRY_INVINCIBLE_FRAME = 120

-- The players' guns: reach and shot radius in units, aim scatter in pixels, frames between
-- shots, damage per shot, and the gun sound's share and cool-down.
PLAYER_RANGE_OF_FIRE = 200
PLAYER_ATTACK_SPHERE_CAST_RADIUS = 0.05
PLAYER_OFFSET_OF_FIRE = 0
PLAYER_SHOTFRAME = 6
PLAYER_BULLET_DAMAGE = 5
PLAYER_BOTH_GUN_SHOT_SE_RATE = 1
PLAYER_GUN_SE_CD_TIME = 2
LASERSIGHT_OFFSET_OF_FIRE = 0
LASERSIGHT_SHOTFRAME = 4
LASERSIGHT_BULLET_DAMAGE0 = 8
LASERSIGHT_BULLET_DAMAGE1 = 6
MACHINEGUN_SHOTFRAME = 3
MACHINEGUN_BULLET_DAMAGE = 4

-- Attack marks' rings: scale (and its bounds by the mark's distance), the frames they take to
-- appear, the time bar's offset under the ring and its last red and blinking frames, the ring
-- colour (0-255) and its opacity. The rings appear in place.
ATTACK_MARK_SCALE = 1
ATTACK_MARK_SCALE_MIN = 0.6
ATTACK_MARK_SCALE_MAX = 1.6
ATTACK_MARK_FADE_IN_FRAME = 14
ATTACK_MARK_OFFSET_X = 0
ATTACK_MARK_OFFSET_Y = 80
ATTACK_MARK_TIME_BAR_LAST_RED_TIME = 20
ATTACK_MARK_TIME_BAR_FLASH_TIME = 20
ATTACK_MARK_FADE_IN_RATE_X = -1
ATTACK_MARK_FADE_IN_RATE_Y = -1
ATTACK_MARK_FADE_IN_SPEED_RATE = 1
ATTACK_MARK_INIT_COLOR_R = 80
ATTACK_MARK_INIT_COLOR_G = 230
ATTACK_MARK_INIT_COLOR_B = 80
ATTACK_MARK_INIT_COLOR_A = 255
ATTACK_MARK_TRANSPARENT = 0.9

-- Achievement targets; the sample set has none.
AchievementTargetNumber = {}

-- Coroutines that scripts start with StartCoroutine run one step per unpaused frame.
COROUTINES = COROUTINES or {}

function StartCoroutine(body)
  table.insert(COROUTINES, coroutine.create(body))
end

function TraversalCoroutine()
  for i = #COROUTINES, 1, -1 do
    local co = COROUTINES[i]
    if coroutine.status(co) == "dead" then
      table.remove(COROUTINES, i)
    else
      local ok, message = coroutine.resume(co)
      if not ok then
        print("coroutine failed: " .. tostring(message))
        table.remove(COROUTINES, i)
      end
    end
  end
end

-- The stage-script checker's report: a value printed to the console, and the line the stage
-- script is at (its innermost frame on the thread that runs it; 0 when none runs).
function LogPrintToConsole(value)
  print(tostring(value))
end

function GetStageScriptCurrentLine()
  for _, thread in pairs(debug.getregistry()) do
    if type(thread) == "thread" and coroutine.status(thread) == "normal" then
      for level = 0, 64 do
        local info = debug.getinfo(thread, level, "Sl")
        if info == nil then break end
        if info.currentline > 0 and string.find(info.short_src, "Stage%d+%.lua$") then return info.currentline end
      end
    end
  end
  return 0
end
)";

// Only the head of common.lua: WriteConfigScripts appends the script functions and the tuning of
// enemies, weapons, props, scenes and families.
constexpr const char* kCommon = R"(-- Damage and hit points shared by every stage.
ENEMY_DAMAGE_DEFAULT = 10
ENEMY_HP_FACTOR_TWO_PLAYER = 1.5
)";

// The rows name their banks as strings, so the script loads before the bank globals exist; eval
// looks a name up only when called. It returns a value that is not a string unchanged and raises
// an error for a name that is no number global, so a misspelt bank shows up there and not at
// loading. The lists of stages 2 and 3 are generated and follow this text.
constexpr const char* kBank = R"(-- The banks of each stage, requested when the stage is chosen: the bank (a bank-name global,
-- evaluated by eval), whether the row holds a scene range, and the range's first and last scene
-- (-1 leaves that end open). A resident bank is loaded at start-up already and stays.
function eval(value)
  if type(value) == "string" then
    local bank = _G[value]
    if type(bank) ~= "number" then error("no bank named " .. value) end
    return bank
  end
  return value
end

BankList_Stage1 = {
  { "BANK_Stage1", false, 0, 0 },
  { "BANK_Stage1_BG1", false, 0, 0 },
  { "BANK_Stage1_Sky", false, 0, 0 },
  { "BANK_E05", false, 0, 0 },
  { "BANK_E09", false, 0, 0 },
  -- the props' and the thrown stone's
  { "BANK_Wood", false, 0, 0 },
  { "BANK_SoilStone", false, 0, 0 },
  { "BANK_IceStone", false, 0, 0 },
  { "BANK_STONE", false, 0, 0 },
}
BankList_Stage4 = {
  { "BANK_Stage4", false, 0, 0 },
  { "BANK_Stage4_BG1", false, 0, 0 },
  { "BANK_Stage4_Sky", false, 0, 0 },
}
)";

// The five rows differ only in their start points, 30 to 70, all between the lower bound 10 and
// the upper bound 100. Against the level table, a start of 30 lies between 20 and 35, so in the
// first level's range, and 70 lies between 60 and 80, in the fourth's. Keep the level table rising
// when changing it. The enemies' and families' difficulty text is appended to this one.
constexpr const char* kDifficulty = R"(-- Operator difficulty rows: start, upper and lower points, then the step columns.
SYSTEM_DIFFICULTY_PARAM = {
  { 30, 100, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 0.25 },
  { 40, 100, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 0.25 },
  { 50, 100, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 0.25 },
  { 60, 100, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 0.25 },
  { 70, 100, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 0.25 },
}
-- The points at which each difficulty level starts.
DIFFICULTY_LEVEL_START_DP_TABLE = { 20, 35, 45, 60, 80 }
)";

// Plain globals that make up the whole of score.lua; nothing is appended to them.
constexpr const char* kScore = R"(-- Boss defeat bonus.
BOSS_DEFEAT_BONUS_TOWER_BASE = 1000
BOSS_DEFEAT_BONUS_TOWER_CONTINUE_MINUS_UNIT = 300
BOSS_DEFEAT_BONUS_TOWER_ADJUST = 0
)";

constexpr const char* kEvent = R"(-- Game log switches.
GAMELOG_SWITCH_STAGE = false
GAMELOG_SWITCH_DAMAGE = false
)";

}  // namespace

// Each script is one Lua text joined from pieces. Every literal above ends with a line break, so
// an appended piece starts on a line of its own. Lua runs a file from the top, so a global that a
// later piece assigns again takes the later value.
void WriteConfigScripts(SampleWriter& out) {
    out.Write("fs/script/config.lua", std::string(kConfig));
    // The script functions come ahead of the tuning texts, because a top-level line can call only
    // a function that is already defined above it.
    out.Write("fs/script/common.lua", std::string(kCommon) + EnemyScriptFunctionsLua() + EnemyTuningLua() +
                                          WeaponTuningLua() + PropTuningLua() + SceneTuningLua() +
                                          FamiliesTuningLua());
    // MiddleStageBankRowsLua supplies only the rows, so the table's name and its braces are added
    // here. The names follow the pattern of the lists for stages 1 and 4 in the literal, which
    // gives each of the four stages a list.
    out.Write("fs/script/bank.lua", std::string(kBank) + "BankList_Stage2 = {\n" + MiddleStageBankRowsLua(2) + "}\n" +
                                        "BankList_Stage3 = {\n" + MiddleStageBankRowsLua(3) + "}\n");
    out.Write("fs/script/difficulty.lua", std::string(kDifficulty) + EnemyDifficultyLua() +
                                              FamiliesDifficultyLua());
    out.Write("fs/script/score.lua", std::string(kScore));
    out.Write("fs/script/event.lua", std::string(kEvent));
}

}  // namespace sampledata
