// The mothership: its resident bank (the ship on which its thrusters hang, its tail and the two
// cores' models) and its wave. The ship has no hit volumes of its own: each core auto play shoots
// down (an attack mark on the ship) takes its share of the ship's life, as a broken core does.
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
local MOTHERSHIP_CORES = 2
local MOTHERSHIP_CORE_HP = 20

-- The mothership flies in hidden, shows itself with its life gauge, and loses a share of its
-- life with each core shot down, the last one its end.
local function MotherShipWaves()
  local id = MOTHERSHIP_ID
  if not BossCreate(id, ENEMY_MOTHERSHIP, "mothership", 0, 5, -30) then return end
  MotherShip_Hide()
  Wait(20)
  MotherShip_Show()
  MotherShip_CreateHpGauge()
  MotherShip_ShowHpGauge()
  BossSay("mothership", "shows itself")
  for core = 1, MOTHERSHIP_CORES do
    if not BossShootMark(id, BODY + core, MOTHERSHIP_CORE_HP, 3) then break end
    BossTakeLife(id, 100 / MOTHERSHIP_CORES)
    BossSay("mothership", "core " .. core .. " broken, life " .. BossLife(id))
  end
  MotherShip_HideHpGauge()
  MotherShip_DestroyHpGauge()
  BossFinish(id, "mothership")
end
)";

constexpr const char* kMotherShipTuningLua = R"(ENEMY_MOTHERSHIP_HP = 200
ENEMY_MOTHERSHIP_SCORE = 5000
)";

}  // namespace

BossPiece MotherShipPiece() {
    return {kMotherShipWavesLua, "MotherShipWaves",   kMotherShipTuningLua, {},
            IsMotherShipBank,    MotherShipBankLists, NoBossFiles};
}

}  // namespace sampledata
