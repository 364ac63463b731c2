// The mothership: its resident bank (the ship on which its thrusters hang, its tail and the two
// cores' models) and its wave. The ship has no hit volumes of its own: its two cores are articles
// beside its hulls, and each core whose attack mark the players shoot down breaks and takes its
// share of the ship's life.
#include "sample_data/sample_family_bosses.h"

namespace sampledata {

namespace {

constexpr int32_t kMotherShipBankNumber = 100;
constexpr uint32_t kMotherShipColour = 0xFF808898u;
constexpr uint32_t kMotherShipCoreColour = 0xFFE04040u;
// The ship's two hulls, nodes 1 and 2 (its thrusters hang from node 1), each holding a core.
constexpr int32_t kMotherShipNodes = 3;
const std::vector<testsupport::FigureNode> kMotherShipHulls = {{1, {-4.0f, 0.0f, 0.0f}},
                                                               {2, {4.0f, 0.0f, 0.0f}}};
constexpr int32_t kMotherShipTailMotionNode = 1;

bool IsMotherShipBank(int32_t bank) {
    return bank == kMotherShipBankNumber;
}

// Model 0 the ship, 1 its tail, 2 and 3 the cores, 4 the tail's motion.
testsupport::BankLists MotherShipBankLists(int32_t) {
    return {{
        BossBoxModel(kMotherShipColour, kMotherShipNodes, {3.0f, 2.0f, 10.0f}, kMotherShipHulls),
        BossBoxModel(kMotherShipColour, kMotherShipNodes, {1.5f, 1.5f, 3.0f}),
        BossBoxModel(kMotherShipCoreColour, kMotherShipNodes, {1.0f, 1.0f, 1.0f}),
        BossBoxModel(kMotherShipCoreColour, kMotherShipNodes, {1.0f, 1.0f, 1.0f}),
        BossNodeMotion(kMotherShipTailMotionNode, 30.0f, true, 0.5f),
    }};
}

constexpr const char* kMotherShipWavesLua = R"(
local ENEMY_MOTHERSHIP = 15
local MOTHERSHIP_ID = 301
local ARTICLE_SMALL_CORE = 17
-- The cores' article ids and their places beside the ship's hulls.
local MOTHERSHIP_CORES = { { 311, -4, 5, -26 }, { 312, 4, 5, -26 } }
-- Each core is broken by its attack mark: the core's own life running out would only blow it up.
local MOTHERSHIP_CORE_MARK_HP = 15
local MOTHERSHIP_CORE_MARK_RADIUS = 1.5

-- Waits (bounded) until the core is broken; true when it is.
local function MotherShipCoreBroken(core)
  return BossWaitUntil(function() return ArticleIsCoreBroken(core) end, BOSS_PHASE_FRAMES)
end

-- The mothership flies in hidden, shows itself with its life gauge and its cores; each core
-- broken takes half its life (the share given to the core), the last one its end.
local function MotherShipWaves()
  local id = MOTHERSHIP_ID
  if not BossCreate(id, ENEMY_MOTHERSHIP, "mothership", 0, 5, -30) then return end
  MotherShip_Hide()
  Wait(20)
  MotherShip_Show()
  MotherShip_CreateHpGauge()
  MotherShip_ShowHpGauge()
  for _, core in ipairs(MOTHERSHIP_CORES) do
    SetExParams(100 / #MOTHERSHIP_CORES, 0)
    ArticleCreate(core[1], ARTICLE_SMALL_CORE)
    SetExParams()
    ArticleSetPosition(core[1], core[2], core[3], core[4])
    ArticleCallProc(core[1], ARTICLE_PROC_CORE_APPEAR)
    ArticleCreateAttackMark(core[1], 0, ATTACK_MARK_AROUND_ONE, MOTHERSHIP_CORE_MARK_HP, BOSS_PHASE_FRAMES,
      MOTHERSHIP_CORE_MARK_RADIUS, 500, true)
  end
  BossPhase(id, "mothership", "shows itself")
  for number, core in ipairs(MOTHERSHIP_CORES) do
    if not MotherShipCoreBroken(core[1]) then break end
    BossPhase(id, "mothership", "core " .. number .. " broken")
  end
  BossSeenDown(id)
  for _, core in ipairs(MOTHERSHIP_CORES) do ArticleRemoveArticle(core[1]) end
  MotherShip_HideHpGauge()
  MotherShip_DestroyHpGauge()
  BossFinish(id, "mothership")
end
)";

constexpr const char* kMotherShipTuningLua = R"(ENEMY_MOTHERSHIP_HP = 200
ENEMY_MOTHERSHIP_SCORE = 5000
ARTICLE_SMALL_CORE_HP = 100
ARTICLE_SMALL_CORE_SCORE = 1000
-- A broken core shakes the camera: frequency, amplitude, attenuation and frames.
CORE_ATTACKMARK_CAM_SHAKE_FREQUENCY = 20
CORE_ATTACKMARK_CAM_SHAKE_AMPLITUDE = 0.5
CORE_ATTACKMARK_CAM_SHAKE_ATTENUATION = 0.9
CORE_ATTACKMARK_CAM_SHAKE_FRAME = 10
)";

}  // namespace

BossPiece MotherShipPiece() {
    return {kMotherShipWavesLua, "MotherShipWaves",   kMotherShipTuningLua, {},
            IsMotherShipBank,    MotherShipBankLists, NoBossFiles};
}

}  // namespace sampledata
