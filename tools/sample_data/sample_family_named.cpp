// The named robots, props and actors of the sample set's stage 2: their tuning and waves (their
// banks are in sample_family_named_banks.cpp). The props, the partner robots, the Pteranodon and
// the evil Valorin cannot be shot down: each is driven through its procedures and functions and
// then removed. The evil Zephyrkin with a decoy, the evil Cragwheels with their chain and the
// Tuskfang are defeated by auto play.
#include "sample_data/sample_family_named.h"
#include "sample_data/sample_enemy_family.h"

namespace sampledata {

namespace {

// Gives the stage's wave script as Lua text, which does nothing until a Lua state runs it.
// NamedWaves at its end takes the parts in turn; each part waits inside itself, some with a bare
// coroutine.yield, so NamedWaves has to run in a coroutine. A Lua local is visible only below its
// declaration and inside its own chunk: a helper must stay above the functions that use it, and
// NamedWaves can be called by name only from code that follows in the same chunk. The parts use
// separate ids, such as 501-504 for the evil Zephyrkin and 521-523 for the evil Cragwheels.
std::string NamedWavesLua() {
    // NamedFight keeps `said` by id, so a defeat is logged once: if 501 falls at frame 100 and 504
    // at frame 250, the loop runs on to 250 and breaks there. At the frame limit it removes
    // whatever still stands, so one survivor can't hold up the stage. NamedTuskfangPhases needs
    // its own coroutine, started before NamedFight, which returns only when the fight is over.
    // With a maximum life of 60 its thresholds are 40 and 20, and it yields only while the next
    // one isn't reached, so a fall from 45 to 15 in one frame shows both phases, in order.
    return R"(
local NAMED_TUSKFANG = 23
local NAMED_EVILZEPHYRKIN = 24
local NAMED_EVILZEPHYRKIN_DECOY = 25
local NAMED_EVILCRAGWHEEL = 26
local NAMED_EVILCRAGWHEEL_CHAIN = 27
local NAMED_EVILVALORIN = 28
local NAMED_ELEVATORDOOR = 30
local NAMED_OFFICEDOOR = 31
local NAMED_CONTAINER = 32
local NAMED_PTERANODON = 37
local NAMED_ZEPHYRKIN = 39
local NAMED_CRAGWHEEL = 40
local NAMED_VALORIN = 41
-- The longest a robot that auto play shoots at may stand before the wave gives up on it.
local NAMED_FIGHT_FRAMES = 900

local function NamedSay(text)
  print("stage2: named " .. text)
end

-- The named robots report each attack mark shot off their bodies (the evil Valorin reports as the
-- evil Zephyrkin does).
for _, robot in ipairs({"EvilZephyrkin", "EvilCragwheelA", "EvilCragwheelB", "EvilCragwheelChain", "Tuskfang"}) do
  _G[robot .. "_OnAttackMarkDefeated"] = function(part)
    NamedSay(robot .. " mark on part " .. part .. " shot off")
  end
end

-- An attack mark on the robot's body that auto play, aiming at the body's origin, can shoot off:
-- a hit volume of its own there.
local function NamedBodyMark(id)
  EnemyCreateAttackMark(id, BODY, ATTACK_MARK_AROUND_ONE, 5, 0, 0, 600, 1, 100, true, 10, false)
end

-- Creates an enemy at a place in front of the camera and says so with its form.
local function NamedCreate(id, type, x, y, z)
  EnemyCreate(id, type)
  EnemySetPos(id, x, y, z)
  NamedSay(EnemyGetType(id) .. " created: id " .. id .. " " .. EnemyGetFormName(id))
end

-- Removes an enemy the players cannot defeat, once it is done.
local function NamedRemove(id)
  local type = EnemyGetType(id)
  EnemyRemove(id)
  NamedSay(type .. " removed: id " .. id)
end

-- Waits, at most `frames` frames, until auto play has defeated each of the enemies; each one
-- defeated is said, one still standing is removed.
local function NamedFight(ids, frames)
  local said = {}
  for frame = 1, frames do
    local standing = false
    for _, id in ipairs(ids) do
      if not said[id] and (EnemyIsDefeated(id) or not EnemyIsCreated(id)) then
        said[id] = true
        NamedSay(EnemyGetType(id) .. " defeated: id " .. id)
      end
      if not said[id] then standing = true end
    end
    if not standing then break end
    coroutine.yield()
  end
  for _, id in ipairs(ids) do
    if not said[id] then
      NamedSay("id " .. id .. " was not defeated in " .. frames .. " frames")
      NamedRemove(id)
    end
  end
  WaitGone(ids, 120)
  for _, id in ipairs(ids) do
    if EnemyIsCreated(id) then EnemyRemove(id) end
  end
end

-- The props: the container blows up, the doors stand; none can be shot down.
local function NamedProps()
  NamedCreate(561, NAMED_CONTAINER, -3, 0, -9)
  NamedCreate(562, NAMED_ELEVATORDOOR, 0, 0, -12)
  NamedCreate(563, NAMED_OFFICEDOOR, 3, 0, -10)
  EnemyCreateAttackMark(561, BODY_PART_PELVIS, ATTACK_MARK_AROUND_ONE, 10, 0, 0, 120, 1, 100, false, 10, false)
  Wait(40)
  EnemyExplode(561, 0)
  NamedSay("container blows up")
  Wait(30)
  for _, id in ipairs({561, 562, 563}) do NamedRemove(id) end
end

-- The partner robots as actors: they shoot at points, turn a node and change their models.
local function NamedActors()
  NamedCreate(541, NAMED_ZEPHYRKIN, -3, 0, -9)
  NamedCreate(542, NAMED_CRAGWHEEL, 0, 0, -11)
  NamedCreate(543, NAMED_VALORIN, 3, 0, -10)
  Wait(10)
  SetExParams(-3, 1, -20, 8)
  EnemyCallProc(541, ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
  SetExParams(3, 10, 0, 0)
  EnemyCallProc(541, ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT)
  EnemyCallProc(541, ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON)
  SetExParams(0, 1, -25, 0, 0.5, 0, 26, 12, 2, 1, 1, 1)
  EnemyCallProc(542, ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
  EnemyCallProc(542, ENEMY_PROC_CUSTOM_FEIGN_ATTACK)
  SetExParams(3, 1, -25, 0, 0.5, 0, 26, 12, 2, 1, 1, 1, 1)
  EnemyCallProc(543, ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
  EnemyCallProc(543, ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION)
  EnemyCallProc(543, ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT)
  NamedSay("actors fire and change their models")
  Wait(30)
  EnemyCallProc(541, ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL)
  EnemyCallProc(543, ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL)
  Wait(20)
  for _, id in ipairs({541, 542, 543}) do NamedRemove(id) end
end

-- The Pteranodon flies over, escaping then floundering; the players must not shoot it.
local function NamedPteranodon()
  NamedCreate(551, NAMED_PTERANODON, 0, 6, -20)
  EnemySetMotion(551, BANK_B8C, 1)
  for frame = 1, 40 do
    EnemySetPos(551, -8 + frame * 0.4, 6, -20)
    coroutine.yield()
  end
  EnemySetMotion(551, BANK_B8C, 2)
  NamedSay("pteranodon flounders")
  Wait(30)
  NamedRemove(551)
end

-- The evil Valorin: marks on its body, its two arm guns feigning and firing, its scripted shots.
local function NamedEvilValorin()
  NamedCreate(511, NAMED_EVILVALORIN, 0, 0, -14)
  EnemyCreateAttackMark(511, BODY_PART_LEFT_CHEST, ATTACK_MARK_AROUND_ONE, 10, 0, 0, 120, 1, 100, false, 10, false)
  EnemyStartFeignAttack(511)
  Wait(20)
  EnemyStopFeignAttack(511)
  EnemyAttack(511, 0)
  SetExParams(-2, 1, -30, 0, 0, 0, 26, 12, 2, 1, 1, 1)
  EnemyCallProc(511, ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
  SetExParams(2, 1, -30, 0, 0, 0, 6, 12, 2, 1, 1, 1)
  EnemyCallProc(511, ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION)
  NamedSay("evil valorin fires both guns")
  Wait(40)
  NamedRemove(511)
end

-- The evil Zephyrkin: its gauge and launcher, a blink and a fade to its decoys' look, a hurt, a
-- shot, hiding; two decoys that vanish and break; then auto play shoots it down.
local function NamedEvilZephyrkin()
  NamedCreate(501, NAMED_EVILZEPHYRKIN, 0, 0, -10)
  EvilZephyrkin_CreateHpGauge()
  EvilZephyrkin_BindMissileLauncher()
  EvilZephyrkin_SetDecoyFlash()
  EnemySetEnableDamage(501, false)
  NamedCreate(502, NAMED_EVILZEPHYRKIN_DECOY, -3, 0, -11)
  NamedCreate(503, NAMED_EVILZEPHYRKIN_DECOY, 3, 0, -11)
  EnemySetEnableDamage(502, false)
  EnemySetEnableDamage(503, false)
  -- The decoys' guns feign; the robot's own gun and one decoy's fire.
  EnemyStartFeignAttack(502)
  EnemyStartFeignAttack(503)
  Wait(30)
  EnemyStopFeignAttack(502)
  EnemyStopFeignAttack(503)
  EnemyAttack(501, 0)
  EnemyAttack(503, 0)
  EvilZephyrkin_SetDecoyFade()
  EvilZephyrkin_Injured(41, 0)
  if EvilZephyrkin_IsInjuring() then NamedSay("evil zephyrkin hurt") end
  SetExParams(0, 1, -30, 1)
  EnemyCallProc(501, ENEMY_PROC_EVILZEPHYRKIN_CREATE_A_BULLET_TO)
  EvilZephyrkin_Hide()
  Wait(10)
  EvilZephyrkin_Show()
  EnemyCallProc(502, ENEMY_PROC_EVILZEPHYRKIN_DECOY_DISAPPEAR)
  EnemyCallProc(503, ENEMY_PROC_EVILZEPHYRKIN_DECOY_SHOOTBREAK)
  NamedSay("decoys vanish and break")
  Wait(40)
  NamedRemove(502)
  NamedRemove(503)
  EvilZephyrkin_UnbindMissileLauncher()
  EvilZephyrkin_ResetInjure()
  -- A third decoy stays to be shot down with the robot.
  NamedCreate(504, NAMED_EVILZEPHYRKIN_DECOY, -2, 0, -10)
  EnemySetEnableDamage(501, true)
  NamedBodyMark(501)
  NamedFight({501, 504}, NAMED_FIGHT_FRAMES)
end

-- The evil Cragwheels A and B and their chain: hurts on A and B, A's gauge; auto play shoots all
-- three down.
local function NamedEvilCragwheels()
  SetExParams(0)
  NamedCreate(521, NAMED_EVILCRAGWHEEL, -2.5, 0, -11)
  SetExParams(2)
  NamedCreate(522, NAMED_EVILCRAGWHEEL, 2.5, 0, -11)
  NamedCreate(523, NAMED_EVILCRAGWHEEL_CHAIN, 0, 1.5, -11)
  EnemySetEnableDamage(521, false)
  EnemySetEnableDamage(522, false)
  EnemySetEnableDamage(523, false)
  EvilCragwheel_CreateHpGauge()
  EvilCragwheelA_Injured(30, 17)
  EvilCragwheelB_Injured(10, 24)
  if EvilCragwheelA_IsInjuring() and EvilCragwheelB_IsInjuring() then NamedSay("evil cragwheels hurt") end
  SetExParams(0, 1, -30, 0, 0.5, 0, 26, 12, 2, 1, 1, 1)
  EnemyCallProc(521, ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
  EnemyCallProc(522, ENEMY_PROC_CUSTOM_FEIGN_ATTACK)
  Wait(20)
  EvilCragwheelA_ResetInjure()
  EvilCragwheelB_ResetInjure()
  -- The chain breaks into links that fly off and go after a second.
  SetExParams(9001, 28, 60)
  EnemyCallProc(523, ENEMY_PROC_EVILCRAGWHEEL_CHAIN_BREAK)
  NamedSay("chain breaks")
  Wait(70)
  for _, id in ipairs({521, 522, 523}) do EnemySetEnableDamage(id, true) end
  NamedFight({521, 522, 523}, NAMED_FIGHT_FRAMES)
  EvilCragwheel_DestroyHpGauge()
end

-- The Tuskfang's phases, by the share of its life the players' shots have left it: at two thirds
-- its eyes turn and it snorts, at one third it smokes and is hurt.
local NAMED_TUSKFANG_PHASES = {
  { life = 2 / 3, show = function()
      Tuskfang_ChangeEye()
      Tuskfang_CreateNoseEffect()
    end },
  { life = 1 / 3, show = function()
      Tuskfang_CreateRandomBodySmokeEffect()
      Tuskfang_Injured(20, 2)
      if Tuskfang_IsInjuring() then NamedSay("tuskfang hurt") end
    end },
}

-- Follows the Tuskfang's life while it stands, moving it on to each phase its life has reached.
local function NamedTuskfangPhases(id)
  local phase, max = 1, EnemyGetMaxHP(id)
  while EnemyIsCreated(id) and not EnemyIsDefeated(id) and phase <= #NAMED_TUSKFANG_PHASES do
    local hp = EnemyGetHP(id)
    if hp <= max * NAMED_TUSKFANG_PHASES[phase].life then
      NamedSay(string.format("tuskfang phase %d at life %d of %d", phase + 1, hp, max))
      NAMED_TUSKFANG_PHASES[phase].show()
      phase = phase + 1
    else
      coroutine.yield()
    end
  end
end

-- The Tuskfang: its gauge, eyes, hiding; auto play shoots it down through its phases.
local function NamedTuskfang()
  NamedCreate(531, NAMED_TUSKFANG, 0, 0, -18)
  Tuskfang_CreateHpGauge()
  Tuskfang_SetEnableAutoHideEye(false)
  Tuskfang_Hide()
  Wait(10)
  Tuskfang_Show()
  StartCoroutine(function() NamedTuskfangPhases(531) end)
  NamedFight({531}, NAMED_FIGHT_FRAMES)
  Tuskfang_ResetInjure()
  Tuskfang_DestroyHpGauge()
end

local function NamedWaves()
  NamedProps()
  NamedActors()
  NamedPteranodon()
  NamedEvilValorin()
  NamedEvilZephyrkin()
  NamedEvilCragwheels()
  NamedTuskfang()
end
)";
}

// Gives the tuning as Lua text. Its settings are plain globals, unlike the locals of the wave
// script, so that code outside this chunk can read them by name. Hit points are set just for the
// types that NamedFight waits on, and they have to be weighed against its limit of
// NAMED_FIGHT_FRAMES: a robot given more life than auto play can take in 900 frames is logged as
// not defeated and removed, and the stage goes on without the kill. The Tuskfang's phases are
// shares of its maximum life, so they move with its value here: 60 puts them at 40 and 20, 90
// would put them at 60 and 30.
std::string NamedTuningLua() {
    // The camera loop joins each name to five endings, which makes 25 globals; "TUSKFANG" and
    // "_CAM_SHAKE_FRAME" give TUSKFANG_CAM_SHAKE_FRAME = 10. A search for such a full name won't
    // find it here, and a further robot gets its set by joining the list. The hurt tables are
    // keyed by act with gaps, so they have to be indexed and not walked with ipairs, which would
    // stop at once on a table without a key 1. In this raw literal, as in the wave script's,
    // backslashes reach Lua untouched, and a closing parenthesis directly before a double quote
    // would end the text early.
    return R"(
-- The named robots: hit points (the actors, props, Pteranodon and evil Valorin cannot be shot down)
-- and the score for a kill.
ENEMY_EVILZEPHYRKIN_HP = 40
ENEMY_EVILZEPHYRKIN_DECOY_HP = 20
ENEMY_EVILCRAGWHEEL_HP = 40
ENEMY_EVILCRAGWHEEL_CHAIN_HP = 20
ENEMY_TUSKFANG_HP = 60
ENEMY_EVILZEPHYRKIN_SCORE = 1000
ENEMY_EVILZEPHYRKIN_DECOY_SCORE = 200
ENEMY_EVILCRAGWHEEL_SCORE = 1000
ENEMY_EVILCRAGWHEEL_CHAIN_SCORE = 300
ENEMY_TUSKFANG_SCORE = 2000
-- The share in percent of an attack mark's hit points that one explosion wave takes.
ENEMY_EVILVALORIN_HIT_BY_ENERGY_WAVE_PERCENT = 50
ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT = 50
ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT = 50
ENEMY_EVILCRAGWHEEL_CHAIN_HIT_BY_ENERGY_WAVE_PERCENT = 50
ENEMY_TUSKFANG_HIT_BY_ENERGY_WAVE_PERCENT = 50
-- A destroyed mark shakes the camera: frequency, amplitude, attenuation, their factor and frames.
for _, name in ipairs({"EVILVALORIN", "EVILZEPHYRKIN", "EVILCRAGWHEEL", "EVILCRAGWHEEL_CHAIN", "TUSKFANG"}) do
  _G[name .. "_CAM_SHAKE_FREQUENCY"] = 20
  _G[name .. "_CAM_SHAKE_AMPLITUDE"] = 0.5
  _G[name .. "_CAM_SHAKE_ATTENUATION"] = 0.9
  _G[name .. "_CAM_SHAKE_RATE"] = 1
  _G[name .. "_CAM_SHAKE_FRAME"] = 10
end
-- Hurt motions by act and round: fade-in and fade-out frames, and frames the hurt lasts after.
EVILZEPHYRKIN_HURT_MOTION_PARAM = { [4] = { { 4, 4, 10 } }, [7] = { { 4, 4, 10 } } }
EVILCRAGWHEEL_HURT_MOTION_PARAM = { [1] = { { 4, 4, 10 } }, [3] = { { 4, 4, 10 } }, [5] = { { 4, 4, 10 } } }
TUSKFANG_HURT_MOTION_PARAM = { [2] = { { 4, 4, 10 } }, [3] = { { 4, 4, 10 } }, [5] = { { 4, 4, 10 } } }
-- The eyes' tails fade at this speed; the Tuskfang's eye change steps, and its body smoke count.
ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED = 0.1
TUSKFANG_EYE_EFFECT_TAIL_HIDE_SPEED = 0.1
TUSKFANG_CHANGE_EYE_BASE_TIMER = 10
TUSKFANG_CHANGE_EYE_STEP_TIMER = 4
TUSKFANG_CHANGE_EYE_END_TIMER = 30
TUSKFNAG_BODY_EFFECT_MIN_NUM = 1
TUSKFANG_BODY_EFFECT_MAX_NUM = 3
-- The evil Valorin's arm guns wait this long between feign bursts.
VOIDSHRIEK_FEIGN_ATTACK_CD_TIME = 30
)";
}

}  // namespace

// Describes the family to the sample set as one record. The script builders are handed over as
// functions and not called here, so making the record builds no text. The wave function goes by
// name, as a string the compiler can't check: renaming NamedWaves in the Lua text means changing
// it here too, or the script is asked for a function it doesn't have. The stage number 2 is
// likewise repeated by hand in the "stage2: named" prefix that NamedSay prints, so a move to
// another stage has to change both.
EnemyFamily NamedFamily() {
    // The values are matched to EnemyFamily's members by position. NamedWavesLua, NamedTuningLua
    // and NamedBankRowsLua share one signature, so the compiler would accept them in each other's
    // places; check the order against the struct when adding a member. NoFamilyLua and
    // NoFamilyFiles fill places this family has no use for, and dropping either would shift the
    // values after it. NamedBankRowsLua lists just the banks whose residency is above
    // BANK_RESIDENCY_MAX_RESIDENT. WriteNamedBanks applies the same test and takes the file name
    // from the same Bank_GetName, so each row has its file; the two tests must change together.
    return {"named",
            2,
            NamedWavesLua,
            "NamedWaves",
            NamedTuningLua,
            NoFamilyLua,
            NamedBankRowsLua,
            IsNamedBank,
            NamedBankLists,
            NoFamilyFiles};
}

}  // namespace sampledata
