// Stages 2 and 3: stage 1's ground and sky, then the enemy families' waves in order (stage 2 the
// soldiers, the vehicles and the named robots; stage 3 the bosses), each family's files written by
// its own piece. A run may start a stage at a later family or wave (see StageReached).
#include <string>

#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

constexpr const char* kMiddleStageHelpers = R"(
local ENEMY_COMMON = 0
local BODY = 0x10000
local LIGHT_SCENE = 4

local function Wait(frames)
  for i = 1, frames do coroutine.yield() end
end

local function SetExParams(...)
  local values = {...}
  EX_PARAM_NUM = #values
  for i, v in ipairs(values) do _G["EX_PARAM" .. i] = v end
end

local function WorldPos(id)
  return string.format("%.1f %.1f %.1f", EnemyGetPosInWorldX(id), EnemyGetPosInWorldY(id), EnemyGetPosInWorldZ(id))
end

-- A run may start the stage further on (the frame captures of one family need not sit through
-- the others): SAMPLE_STAGE_FIRST_FAMILY (a global of config.lua) names the family whose waves
-- come first and SAMPLE_STAGE_FIRST_WAVE the first wave within it; those before are skipped.
-- Without them every wave runs.
local StageFirst = { family = SAMPLE_STAGE_FIRST_FAMILY, wave = SAMPLE_STAGE_FIRST_WAVE }

-- Whether the family's or the wave's turn has come (`kind` "family" or "wave"): from the first one
-- of that kind on, every one's has.
local function StageReached(kind, name)
  if StageFirst[kind] == nil then return true end
  if StageFirst[kind] ~= name then return false end
  StageFirst[kind] = nil
  return true
end

-- Waits until none of the enemies is created any more, at most `frames` frames; true when all went.
local function WaitGone(ids, frames)
  for frame = 1, frames do
    local left = false
    for _, id in ipairs(ids) do
      if EnemyIsCreated(id) then left = true end
    end
    if not left then return true end
    coroutine.yield()
  end
  return false
end
)";

std::string MiddleStageScript(int32_t stage) {
    const std::string name = "stage" + std::to_string(stage);
    std::string script = "-- Stage " + std::to_string(stage) + " of the sample set: enemy families.\n";
    script += kMiddleStageHelpers;
    script += StageOneSceneLua();
    for (const EnemyFamily& family : EnemyFamilies())
        if (family.stage == stage) script += family.wavesLua();
    script += "\nprint(\"" + name + ": start\")\n"
              "StageScene()\n"
              "CameraSetMotion(BANK_Stage1, 5)\n"
              "SendSignal(SIGNAL_SCENE_STARTED)\n"
              "UISetPlayerInfoDisp(true)\n"
              "-- The players come in invincible for PLAYER_ENTRY_INVINCIBLE_FRAME frames (at most 600 are\n"
              "-- waited): the first wave waits that out, so that its attack can take life.\n"
              "Wait(math.max(30, math.min(tonumber(PLAYER_ENTRY_INVINCIBLE_FRAME) or 0, 600)))\n";
    for (const EnemyFamily& family : EnemyFamilies()) {
        if (family.stage != stage) continue;
        script += "if StageReached(\"family\", \"" + std::string(family.name) + "\") then\n"
                  "  print(\"" + name + ": " + family.name + "\")\n"
                  "  " + family.wavesFunction + "()\n"
                  "end\n";
    }
    // A first family or wave that never came is said, not passed over in silence.
    for (const char* kind : {"family", "wave"})
        script += std::string("if StageFirst.") + kind + " ~= nil then print(\"" + name + ": no " + kind +
                  " \" .. tostring(StageFirst." + kind + ") .. \" to start at\") end\n";
    script += "print(\"" + name + ": end\")\n"
              "UISetPlayerInfoDisp(false)\n"
              "SendSignal(SIGNAL_SCENE_ENDED)\n";
    return script;
}

}  // namespace

std::string MiddleStageBankRowsLua(int32_t stage) {
    // Stage 1's bank (its camera moves) and its scene's banks, then the families'.
    return "  { \"BANK_Stage1\", false, 0, 0 },\n"
           "  { \"BANK_Stage1_BG1\", false, 0, 0 },\n"
           "  { \"BANK_Stage1_Sky\", false, 0, 0 },\n" +
           FamiliesBankRowsLua(stage);
}

void WriteMiddleStages(SampleWriter& out) {
    WriteFamilyStageBanks(out);
    for (const EnemyFamily& family : EnemyFamilies()) family.writeFiles(out);
    for (int32_t stage : {2, 3}) out.Write("fs/script/Stage" + std::to_string(stage) + ".lua", MiddleStageScript(stage));
}

}  // namespace sampledata
