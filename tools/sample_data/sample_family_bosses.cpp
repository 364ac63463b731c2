// The bosses and mid-bosses of the sample set's stage 3: their banks, tuning and waves. Each boss
// is a piece of its own (sample_family_bosses_*.cpp); this file joins them in the order stage 3
// brings them on, the simplest first, with the Lua helpers they share.
#include "sample_data/sample_family_bosses.h"

#include <algorithm>
#include <cmath>

#include "datakit/camera_motion_writer.h"

namespace sampledata {

namespace {

// Shared by the bosses' waves: a boss takes its life from the players' shots on its hit volumes,
// and each phase lasts until its life has fallen to the phase's threshold or its frames run out,
// so that every wave returns by itself. Bosses with no hit volumes of their own (the tower, the
// mothership) and JoltCrest, which shots cannot kill, go by their attack marks or cores instead.
constexpr const char* kBossHelpers = R"(
local BOSS_MARK_FRAMES = 600
local BOSS_FALL_FRAMES = 120
local BOSS_PHASE_FRAMES = 900

-- The bosses seen defeated, by id: a defeated boss may leave before its wave looks again.
local BossDown = {}

local function BossSay(boss, what)
  print("stage3: " .. boss .. " " .. what)
end

-- The boss's life left, in whole points.
local function BossLife(id)
  return string.format("%.0f", math.max(0, EnemyGetHP(id)))
end

-- The boss's life left as a share of its full life, in percent.
local function BossLifePercent(id)
  local full = EnemyGetMaxHP(id)
  if not (full > 0) then return 0 end
  return math.max(0, EnemyGetHP(id)) * 100 / full
end

local function BossSeenDown(id)
  if EnemyIsCreated(id) and EnemyIsDefeated(id) then BossDown[id] = true end
  return BossDown[id] == true
end

-- Says that a phase starts, with the life the boss has at it.
local function BossPhase(id, boss, what)
  BossSay(boss, string.format("%s, life %.0f%%", what, BossLifePercent(id)))
end

-- Waits while the players shoot the boss until its life has fallen to `percent` of its full life
-- (0: until it is defeated), at most BOSS_PHASE_FRAMES frames; true when it has.
local function BossShootTo(id, percent)
  local function reached()
    if BossSeenDown(id) then return true end
    if not EnemyIsCreated(id) then return false end
    return percent > 0 and BossLifePercent(id) <= percent
  end
  for frame = 1, BOSS_PHASE_FRAMES do
    if reached() or not EnemyIsCreated(id) then break end
    coroutine.yield()
  end
  return reached()
end

-- Waits until `ended()` holds, at most `frames` frames; true when it does.
local function BossWaitUntil(ended, frames)
  for frame = 1, frames do
    if ended() then return true end
    coroutine.yield()
  end
  return ended()
end

-- Waits until the enemy is created, at most `frames` frames; true when it is.
local function BossWaitCreated(id, frames)
  return BossWaitUntil(function() return EnemyIsCreated(id) end, frames)
end

-- Creates the boss at its place and says so; false (said too) when it was not created. Damage
-- stays as the boss's form sets it. A boss on a path (bank, path) is placed by its path instead.
local function BossCreate(id, type, boss, x, y, z, bank, path)
  if bank then EnemyCreate(id, type, bank, path) else EnemyCreate(id, type) end
  if not BossWaitCreated(id, 10) then
    BossSay(boss, "not created")
    return false
  end
  if not bank then EnemySetPos(id, x, y, z) end
  BossSay(boss, "created")
  return true
end

-- Takes `percent` of the boss's full life, at most what it has left: for a boss whose life the
-- script keeps (the tower), with damage switched on for the call alone.
local function BossTakeLife(id, percent)
  EnemySetEnableDamage(id, true)
  EnemySetDamagePercent(id, percent)
  EnemySetEnableDamage(id, false)
end

-- An attack mark on the boss's part for auto play to shoot, with a hit sphere of its own (of
-- `radius`); true when it went down in time.
local function BossShootMark(id, part, hp, radius)
  EnemyCreateAttackMark(id, part, ATTACK_MARK_AROUND_ONE, hp, 0, 0, BOSS_MARK_FRAMES, radius, 100, true, 10,
    false)
  local frame = 0
  while EnemyIsCreated(id) and not EnemyIsAttackMarkDefeated(id, part) and frame < BOSS_MARK_FRAMES do
    coroutine.yield()
    frame = frame + 1
  end
  local down = EnemyIsCreated(id) and EnemyIsAttackMarkDefeated(id, part)
  if EnemyIsCreated(id) then EnemyRemoveAttackMark(id, part) end
  return down
end

-- The boss's end: once its life is gone it is defeated; it stays a moment, then the script takes
-- it away. Without a defeat the line says so and the boss is removed all the same.
local function BossFinish(id, boss)
  if BossSeenDown(id) then
    BossSay(boss, "defeated")
    Wait(BOSS_FALL_FRAMES)
  else
    BossSay(boss, "not defeated, life " .. (EnemyIsCreated(id) and BossLife(id) or "gone"))
  end
  EnemyRemove(id)
  WaitGone({id}, BOSS_FALL_FRAMES)
end
)";

// Built once, on the first call. This order decides the order of the waves, the tuning and the
// bank rows, and which piece is asked first about a resident bank.
const std::vector<BossPiece>& BossPieces() {
    static const std::vector<BossPiece> pieces = {MotherShipPiece(), TowerPiece(), JoltCrestPiece(),
                                                  EchoPulsePiece(),  ThuddPiece(), SandTyrannusPiece(),
                                                  TyrantorPiece()};
    return pieces;
}

std::string BossWavesLua() {
    // The helpers must lead the text: they are Lua locals, visible only to code after them, and
    // the pieces' waves call them. Their waits are bounded by frame counts. BossShootTo(id, 50) on
    // a boss with a full life of 200 ends once 100 or less is left, or after 900 frames, and tests
    // once more after the loop so that a hit on the last frame counts. With 0 only a defeat ends
    // it as reached, and BossDown remembers that defeat after the boss is gone.
    std::string lua = kBossHelpers;
    for (const BossPiece& piece : BossPieces()) lua += piece.wavesLua;
    // BossWaves comes after the pieces because it calls their local functions. A piece whose
    // wavesFunction is "X" adds the line `if StageReached("wave", "X") then X() end`, so that name
    // must match the function its wavesLua defines.
    lua += "\nlocal function BossWaves()\n";
    // A run that starts at a later boss (its waves function names it) skips the ones before.
    for (const BossPiece& piece : BossPieces())
        lua += "  if StageReached(\"wave\", \"" + piece.wavesFunction + "\") then " + piece.wavesFunction + "() end\n";
    lua += "end\n";
    return lua;
}

std::string BossTuningLua() {
    // The leading newline keeps this Lua comment off the end of whatever text comes before it.
    std::string lua = "\n-- The bosses of stage 3.\n";
    for (const BossPiece& piece : BossPieces()) lua += piece.tuningLua;
    return lua;
}

std::string BossBankRowsLua() {
    // A stage bank named "ABC" becomes the row { "BANK_ABC", false, 0, 0 }, with a trailing comma
    // so that other families' rows can follow. Names are not checked for repeats: two pieces
    // listing one bank give two rows.
    std::string rows;
    for (const BossPiece& piece : BossPieces())
        for (const std::string& bank : piece.stageBanks)
            rows += "  { \"BANK_" + bank + "\", false, 0, 0 },\n";
    return rows;
}

// This is the family's fillsBank, so it decides whether BossResidentBankLists is asked about a
// bank at all.
bool IsBossResidentBank(int32_t bank) {
    for (const BossPiece& piece : BossPieces())
        if (piece.isResidentBank(bank)) return true;
    return false;
}

// The first piece that claims the bank supplies all of its lists. Nothing is merged between
// bosses, unlike between families, so a resident bank should be claimed by one piece.
testsupport::BankLists BossResidentBankLists(int32_t bank) {
    for (const BossPiece& piece : BossPieces())
        if (piece.isResidentBank(bank)) return piece.residentBankLists(bank);
    // Not reached by way of LayOverFamilyBanks, which asks fillsBank first.
    return {};
}

// Calls the pointer untested, so a piece without files of its own sets NoBossFiles.
void WriteBossFiles(SampleWriter& out) {
    for (const BossPiece& piece : BossPieces()) piece.writeFiles(out);
}

}  // namespace

// These three fill the function pointers of a BossPiece that has no such content; the loops above
// call them without a null test.
bool NoBossResidentBank(int32_t) {
    return false;
}
testsupport::BankLists NoBossBankLists(int32_t) {
    return {};
}
void NoBossFiles(SampleWriter&) {}

// Wraps the payload with the same last argument, 16, as FamilyModelSlot, so models and
// placeholders in a bank are chunks made alike.
std::vector<uint8_t> BossBankEntry(const std::string& tag, const std::vector<uint8_t>& payload) {
    return testsupport::MakeChunk(tag, payload, 16);
}

// The bounding radius is a cheap upper limit, not the exact reach. Half extents of 1, 2 and 2 sum
// to 5, though the box's corner lies at 3; a node at (0, 3, 4) adds 7, though it lies at 5. The
// radius is then 12, where 8 would do. Summing absolute values can only overshoot, so the box
// stays inside the bound on whichever node it is drawn.
std::vector<uint8_t> BossBoxModel(uint32_t colour, int32_t nodeCount, const std::array<float, 3>& halfExtents,
                                  const std::vector<testsupport::FigureNode>& nodes) {
    testsupport::FigureModelOptions figure;
    figure.nodes = nodes;
    figure.colour = colour;
    figure.nodeCount = nodeCount;
    float boxRadius = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        figure.boxHalfExtents[axis] = halfExtents[axis];
        boxRadius += halfExtents[axis];
    }
    // Stays zero when no nodes are listed, since the others sit at the root; the box alone then
    // sets the radius.
    float farthestNode = 0.0f;
    for (const testsupport::FigureNode& node : nodes)
        farthestNode =
            std::max(farthestNode, std::abs(node.at[0]) + std::abs(node.at[1]) + std::abs(node.at[2]));
    figure.boundRadius = boxRadius + farthestNode;
    return BossBankEntry("KMDL", testsupport::MakeFigureModel(figure));
}

// The line runs from the origin to (0, lift, 0), so only the height changes and a negative lift
// lowers the node.
std::vector<uint8_t> BossNodeMotion(int32_t node, float frames, bool loop, float lift) {
    return BossBankEntry("KMOT",
                         NodeLineMotion({frames, node, loop, {0.0f, 0.0f, 0.0f}, {0.0f, lift, 0.0f}}));
}

// Only the position moves. Going from x = 0 to x = 10 over 60 frames gives the X channel the keys
// (0, 0) and (60, 10); Y and Z are keyed the same way, even where both ends are equal.
std::vector<uint8_t> BossCameraMove(float frames, const std::array<float, 3>& from,
                                    const std::array<float, 3>& to, const std::array<float, 3>& target) {
    using testsupport::CamChannel;
    // The target has no channel below, so the pose is the only place that carries it. The position
    // is set to the starting point, in agreement with the keys at frame 0.
    testsupport::CamPose pose;
    for (int axis = 0; axis < 3; ++axis) {
        pose.position[axis] = from[axis];
        pose.target[axis] = target[axis];
    }
    const std::vector<CamChannel> channels = {
        {testsupport::kCamChannelPositionX, {{0.0f, from[0]}, {frames, to[0]}}},
        {testsupport::kCamChannelPositionY, {{0.0f, from[1]}, {frames, to[1]}}},
        {testsupport::kCamChannelPositionZ, {{0.0f, from[2]}, {frames, to[2]}}},
    };
    return BossBankEntry("KCAM", testsupport::MakeCameraMotion(frames, channels, pose));
}

// The values are matched to EnemyFamily's fields by position, and several neighbours share a type,
// so swapping two of the Lua functions would still compile. The bank functions answer only for
// banks a piece claims through isResidentBank; names in stageBanks reach the bank rows alone, and
// listing one there does not make WriteFamilyStageBanks write its file.
EnemyFamily BossFamily() {
    return {"bosses",
            3,
            BossWavesLua,
            "BossWaves",
            BossTuningLua,
            NoFamilyLua,
            BossBankRowsLua,
            IsBossResidentBank,
            BossResidentBankLists,
            WriteBossFiles};
}

}  // namespace sampledata
