// Stage 1's props and articles: a crate, an oil drum, a window glass, a wooden structure and two
// boulders, each put in the line of fire in front of an enemy that auto play shoots at, so that
// the shots meant for the enemy break it; then a stone thrown at the players and a missile flying
// at them, which auto play shoots down. Their banks and their tuning.
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/col_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

// Generates placeholder assets in memory and returns the Lua that puts them to use. Plain cube
// models and node motions are wrapped in tagged chunks, gathered into one ordered list per bank,
// and then either handed back by bank number or written out under a file name. An entry's position
// in that list is its only identity, so counts and order must match the indices by which the props
// are addressed. The two Lua builders return constant text: one defines local functions for the
// stage script to call, the other assigns global tuning values. Nothing here keeps state between
// calls.
Bytes Model(uint32_t colour, int32_t nodes = 3, float spacing = 1.0f) {
    return testsupport::MakeChunk("KMDL", testsupport::MakePlainCubeModel(colour, nodes, spacing), 16);
}
// Takes no parameters, so the motions of a bank are all made the same way and differ only in their
// index.
Bytes Motion() { return testsupport::MakeChunk("KMOT", testsupport::MakeNodeMotion(), 16); }

// Colour is the main thing that tells these props apart on screen: apart from the wood, every bank
// here is built with the default three nodes at a spacing of 1.0.
constexpr uint32_t kCrateColour = 0xFFB08040u;
constexpr uint32_t kDrumColour = 0xFF40A050u;
constexpr uint32_t kGlassColour = 0xFFB0D8E8u;
constexpr uint32_t kWoodColour = 0xFF8A5A30u;
constexpr uint32_t kSoilColour = 0xFF706050u;
constexpr uint32_t kIceColour = 0xFFC0E0F0u;
constexpr uint32_t kMissileColour = 0xFFD0D0D0u;
constexpr uint32_t kStoneColour = 0xFF909090u;

// These numbers are tested in IsPropBank and again in the switch of PropBankLists. A new bank has
// to be added to both, or one function accepts a number for which the other returns only its empty
// fallback.
constexpr int32_t kGlassBank = 45;
constexpr int32_t kMissileBank = 14;
constexpr int32_t kWoodBoxBank = 128;
constexpr int32_t kOildrumBank = 130;

// `count` models of one colour, then `motions` motions.
testsupport::BankLists Models(uint32_t colour, int32_t count, int32_t motions = 0, int32_t nodes = 3,
                              float spacing = 1.0f) {
    // Models go in before motions, so the first motion's index equals `count`. The crate, with 6
    // models and 1 motion, has its motion at 6; the soil stone, with 9 and 3, has motions at 9, 10
    // and 11. Raising a model count therefore shifts every motion index behind it.
    std::vector<Bytes> entries;
    // All models of a bank get the same arguments, so an intact and a broken model look alike and
    // only the index tells which state is drawn.
    for (int32_t i = 0; i < count; ++i) entries.push_back(Model(colour, nodes, spacing));
    for (int32_t i = 0; i < motions; ++i) entries.push_back(Motion());
    // The braces wrap the entries as one single list, which is why models and motions share one
    // run of indices.
    return {entries};
}

// The name goes into the path unchanged, case included: "Wood" becomes fs/bank/Wood.bnk and
// "STONE" becomes fs/bank/STONE.bnk.
void WriteBank(SampleWriter& out, const char* name, const testsupport::BankLists& lists) {
    out.Write(std::string("fs/bank/") + name + ".bnk", testsupport::BankImage(lists).bytes());
}

// The glass pane's collision: a quad 1.5 wide and 1.5 high standing on its origin, in the pane's
// own plane, in a group the glass loads (its attribute mask is 48).
constexpr uint32_t kGlassCollisionAttribute = 0x30;

std::string GlassCollision() {
    // Each triangle is three x, y, z corners. Both share the diagonal from (-0.75, 0) to (0.75,
    // 1.5) and run counterclockwise seen from +z, so their normals agree; swapping two corners of
    // one would turn half the pane the other way.
    const testsupport::ColTri lower = {-0.75f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.75f, 1.5f, 0.0f};
    const testsupport::ColTri upper = {-0.75f, 0.0f, 0.0f, 0.75f, 1.5f, 0.0f, -0.75f, 1.5f, 0.0f};
    // The attribute belongs to the group and not to a triangle, so keeping both halves in one
    // group means that they are loaded or passed over together.
    return testsupport::BuildColFile(
        testsupport::ColFileDesc({testsupport::ColGroupDesc(kGlassCollisionAttribute, {lower, upper})}));
}

}  // namespace

// True for exactly the numbers that PropBankLists has a case for; any other number, negative ones
// included, gives false.
bool IsPropBank(int32_t bank) {
    return bank == kGlassBank || bank == kMissileBank || bank == kWoodBoxBank || bank == kOildrumBank;
}

testsupport::BankLists PropBankLists(int32_t bank) {
    switch (bank) {
        // The count has to cover both ranges, 9 + 9 = 18; a smaller one would cut off intact panes
        // first, since they come last.
        case kGlassBank: return Models(kGlassColour, 18);  // cracked panes 0..8, intact 9..17
        // Indices 0 to 3, with no motion behind them.
        case kMissileBank: return Models(kMissileColour, 4);
        // Intact, damaged, broken, the three pieces, the break motion.
        case kWoodBoxBank: return Models(kCrateColour, 6, 1);
        // Unlike the crate, the drum has no motion entry, so its list ends at index 3.
        case kOildrumBank: return Models(kDrumColour, 4);
        // An unknown number still yields a list with one entry, which holds no bytes, so a caller
        // that needs to tell a real prop bank from this one should ask IsPropBank first.
        default: return {{Bytes{}}};
    }
}

// Writes the assets that are found by file name; the four numbered banks are not written here but
// come from PropBankLists. The counts follow the highest index in use: the wood's node 9 needs ten
// nodes, and the thrown stones' model 18 needs 19 entries.
void WriteStageOneProps(SampleWriter& out) {
    // The wooden structure's cylinders follow nodes 2 to 9 of its model: ten nodes close together.
    WriteBank(out, "Wood", Models(kWoodColour, 3, 3, 10, 0.05f));
    // The boulders: three sizes of intact, damaged and broken models, then their break motions
    // (the soil's at 9 to 11, the ice's at 9, 11 and 13).
    WriteBank(out, "SoilStone", Models(kSoilColour, 9, 3));
    // Five motions make 9 + 5 = 14 entries, so that index 13 exists. Entries 10 and 12 merely fill
    // the gaps between the motions in use.
    WriteBank(out, "IceStone", Models(kIceColour, 9, 5));
    // The thrown stones pick model 11, 13, 16 or 18.
    WriteBank(out, "STONE", Models(kStoneColour, 19));
    // The quad is given around the pane's own origin, whereas the ground's collision body has its
    // triangles in world coordinates.
    out.Write("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_A.col", GlassCollision());
}

// The text relies on SetExParams, Wait and ENEMY_COMMON from the script's helpers, and defines
// PropsPlace, PropWaves and PropsRemove for the flow. As these are Lua locals, it must be joined
// after the helpers and before the flow. Crate and drum have no add function in PROPS because
// PropsPlace has already set them up. All waits are bounded: six turns of 50 frames, the stone's
// 180, a pause of 60 and the missile's 180 come to 720 frames at most.
std::string StageOnePropWavesLua() {
    // The `lua` delimiter is needed because the print in PropTurn contains a closing bracket
    // followed by a quote, which would end a plain raw string there. PropX centres the six props
    // on x = 0: prop 1 stands at (1 - 3.5) * 1.2 = -3 and prop 6 at 3. Enemy ids are 150 + i, so
    // prop 101 is paired with enemy 151 and prop 106 with 156. In a turn's first frame the enemy
    // does not exist yet, so the same branch that replaces a dead one also creates the first.
    return R"lua(
-- A prop in front of an enemy: auto play aims at the enemy and the prop takes the shots. Ids 101..
-- for the props, 151.. for the enemies, cubes of the common form standing at the props' height;
-- an enemy shot down comes back while its prop's turn lasts. The crate and the oil drum stand
-- from the opening on, the others come at their turns; all stand in a row ahead of where the
-- waves leave the camera.
local PROP_TURN_FRAMES = 50
local PROP_Z = -5
local TARGET_Y = 0.5

-- Where prop i stands; its enemy stands one unit behind it.
local function PropX(i)
  return (i - 3.5) * 1.2
end

local PROPS = {
  {101, "crate"},
  {102, "oil drum"},
  {103, "glass", function(x, z) BreakableAddGlass(103, x, 0, z, 0, 0, 0, 1) end},
  {104, "wood", function(x, z) BreakableAddWood(104, x, 0.5, z) end},
  {105, "soil stone", function(x, z) BreakableAddSmallSoilStone(105, x, 0, z) end},
  {106, "ice stone", function(x, z) BreakableAddSmallIceStone(106, x, 0, z) end},
}

local function PropsPlace()
  BreakableAddCrate(101, PropX(1), 0, PROP_Z)
  BreakableAddOildrum(102, PropX(2), 0, PROP_Z)
end

-- A cube of the common form (the stage bank's model 0) standing at a place, without a path.
local function SpawnStandingEnemy(id, x, y, z)
  SetExParams(BANK_Stage1, 0)
  EnemyCreate(id, ENEMY_COMMON)
  SetExParams()
  EnemySetPos(id, x, y, z)
  EnemySetState(id, EFS_MOVING)
end

local function PropTurn(i)
  local id, name, add = PROPS[i][1], PROPS[i][2], PROPS[i][3]
  local x = PropX(i)
  local enemy = 150 + i
  print("stage1: prop " .. id .. " (" .. name .. ")")
  if add then add(x, PROP_Z) end
  for frame = 1, PROP_TURN_FRAMES do
    if not EnemyIsCreated(enemy) or EnemyIsDead(enemy) then
      EnemyRemove(enemy)
      SpawnStandingEnemy(enemy, x, TARGET_Y, PROP_Z - 1)
    end
    coroutine.yield()
  end
  EnemyRemove(enemy)
end

-- An article's turn: it is auto play's only target until it is gone, at the latest after
-- ARTICLE_TURN_FRAMES.
local ARTICLE_TURN_FRAMES = 180
local STONE = 201
local MISSILE = 202

local function ArticleTurn(id)
  for frame = 1, ARTICLE_TURN_FRAMES do
    if not ArticleIsMissileAlive(id) then break end
    coroutine.yield()
  end
  ArticleRemoveArticle(id)
end

-- A stone thrown at the players: it rides down a path of the stage bank, is let go and falls
-- onto a point in front of the camera.
local function ThrowStone()
  print("stage1: stone " .. STONE)
  ArticleCreate(STONE, ARTICLE_TYPE_SMALL_DROPSTONE, BANK_Stage1, 4)
  -- Drop set-up: screen slot 1, mode 0, gravity, last speed, armed after 5 frames, let go 120
  -- frames before the path's end, the path's speed from 1 to 1, hit points and damage.
  SetExParams(2, 1, 0, -0.002, 2, 5, 120, 1, 1, 3, 10)
  ArticleCallProc(STONE, ARTICLE_PROC_INIT_PARAM)
  SetExParams()
  ArticleTurn(STONE)
end

-- A missile launched at the players on its own flight.
local function LaunchMissile()
  print("stage1: missile " .. MISSILE)
  ArticleCreate(MISSILE, ARTICLE_TYPE_MISSILE_NORMAL)
  SetExParams(0)
  ArticleCallProc(MISSILE, ARTICLE_PROC_INIT_PARAM)
  SetExParams()
  ArticleSetStartPos(MISSILE, CameraGetCameraPosX() + 6, 5, CameraGetCameraPosZ() - 45)
  ArticleTurn(MISSILE)
end

local function PropWaves()
  print("stage1: props")
  UISetPlayerInfoDisp(true)
  for i = 1, #PROPS do PropTurn(i) end
  ThrowStone()
  -- A second apart: the missile comes once the stone's pieces no longer draw the aim.
  Wait(60)
  LaunchMissile()
end

local function PropsRemove()
  for _, prop in ipairs(PROPS) do BreakableRemove(prop[1]) end
end
)lua";
}

// These are globals, unlike the locals of the stage text, so their names are what ties them to
// their readers. ThrowStone passes -0.002, last speed 2, hit points 3 and damage 10 as literals
// that equal the stone's values here; neither side is derived from the other, so a change to one
// leaves the other as it was.
std::string PropTuningLua() {
    // Hp is indexed first by player count from 1, then by level from 0. The explicit [0] is needed
    // because Lua numbers plain list items from 1; the five values after it become levels 1 to 5.
    // For the oil drum, Hp[1][0] is 15 and Hp[2][0] is 20.
    return R"(
-- Breakable props: hit points by player count and starting difficulty level, and the score.
BreakableCrate_Difficulty_Tbl = {
  Hp = { { [0] = 10, 10, 10, 10, 10, 10 }, { [0] = 10, 10, 10, 10, 10, 10 } },
  Score = 7500,
}
BreakableOildrum_Difficulty_Tbl = {
  Hp = { { [0] = 15, 15, 15, 15, 15, 15 }, { [0] = 20, 20, 20, 20, 20, 20 } },
  Score = 12000,
}
BreakableGlass_Difficulty_Tbl = {
  Hp = { { [0] = 10, 10, 10, 10, 10, 10 }, { [0] = 10, 10, 10, 10, 10, 10 } },
  Score = 0,
}
BreakableWood_Difficulty_Tbl = {
  Hp = { { [0] = 4, 4, 4, 4, 4, 4 }, { [0] = 6, 6, 6, 6, 6, 6 } },
  Score = 9000,
}
BreakableStoneSmall_Difficulty_Tbl = {
  Hp = { { [0] = 4, 4, 4, 4, 4, 4 }, { [0] = 6, 6, 6, 6, 6, 6 } },
  Score = 6000,
}
BreakableStoneNormal_Difficulty_Tbl = {
  Hp = { { [0] = 6, 6, 6, 6, 6, 6 }, { [0] = 9, 9, 9, 9, 9, 9 } },
  Score = 9000,
}
BreakableStoneBig_Difficulty_Tbl = {
  Hp = { { [0] = 8, 8, 8, 8, 8, 8 }, { [0] = 12, 12, 12, 12, 12, 12 } },
  Score = 12000,
}
-- The frames a hit effect waits per 50 units from the camera; the blast light of an oil drum's,
-- a missile's and a stone's explosion; an explosion's size between two camera distances.
ENEMY_HIT_EFFECT_DELAY_FRAME = 2
BLAST_LIGHT_FRAME = 20
BLAST_LIGHT_COLOR = 0xFFB060
BLAST_LIGHT_FALLOFF_START = 2
BLAST_LIGHT_FALLOFF_END = 12
BLAST_SPEED_REDUCTION_FRAME = 30
ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5
ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 60
-- Articles: the missile's and the thrown stone's hit points, scores and damage to a player; the
-- stone's spin and its fall's shape.
ARTICLE_MISSILE_NORMAL_HP = 3
ARTICLE_MISSILE_NORMAL_SCORE = 22500
ARTICLE_MISSILE_DAMAGE = 10
ARTICLE_SMALL_DROPSTONE_HP = 3
ARTICLE_SMALL_DROPSTONE_SCORE = 18000
ARTICLE_STONE_DAMAGE = 10
STONE_ROTATE_SPEED_MIN = 0.05
STONE_ROTATE_SPEED_MAX = 0.3
STONE_ROTATE_MODERATE_FRAME = 30
STONE_ADD_SPEED3Y = -0.002
STONE_STAGE2_SCALE = 2
STONE_LAST_SPEED = 2
)";
}

}  // namespace sampledata
