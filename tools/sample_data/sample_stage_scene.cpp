// Stage 1's scene: its ground, structures and sky, the lights its models draw with and the fog;
// the banks of the ground and the sky, and the ground's collision body.
#include <cstdio>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/xw_container_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGroundColour = 0xFF607040u;
constexpr uint32_t kWallColour = 0xFF8090A0u;
constexpr uint32_t kBlockColour = 0xFF908070u;
constexpr uint32_t kSkyColour = 0xFF4080D0u;
// Far enough that the play area lies well inside it; the sky's camera clips nothing by distance.
constexpr float kSkyHalfExtent = 150.0f;
// The ground slab's thickness below its top.
constexpr float kGroundHalfHeight = 0.5f;

struct Box {
    float halfExtents[3];
    uint32_t colour;
};

Bytes BoxEntry(const Box& box) {
    testsupport::PlainBoxOptions options;
    options.colour = box.colour;
    for (int axis = 0; axis < 3; ++axis) options.halfExtents[axis] = box.halfExtents[axis];
    return testsupport::MakeChunk("KMDL", testsupport::MakePlainBoxModel(options), 16);
}

Bytes Bank(const std::vector<Box>& boxes) {
    std::vector<Bytes> entries;
    for (const Box& box : boxes) entries.push_back(BoxEntry(box));
    return testsupport::BankImage(testsupport::BankLists{entries}).bytes();
}

// The two structures standing on the ground behind the enemies' paths: a low wall and a block.
constexpr Box kWall = {{2.5f, 1.0f, 0.5f}, kWallColour};
constexpr Box kBlock = {{1.5f, 2.5f, 1.5f}, kBlockColour};

Box GroundBox() {
    const StageGround& g = kStageOneGround;
    return {{(g.maxX - g.minX) / 2.0f, kGroundHalfHeight, (g.maxZ - g.minZ) / 2.0f}, kGroundColour};
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

void WriteStageOneScene(SampleWriter& out) {
    out.Write("fs/bank/Stage1_BG1.bnk", Bank({GroundBox(), kWall, kBlock}));
    out.Write("fs/bank/Stage1_Sky.bnk",
              Bank({{{kSkyHalfExtent, kSkyHalfExtent, kSkyHalfExtent}, kSkyColour}}));
}

std::string StageOneSceneLua() {
    const StageGround& g = kStageOneGround;
    // The ground slab's top is the ground's height; the structures stand on it.
    const std::string ground = Number((g.minX + g.maxX) / 2.0f) + ", " + Number(g.top - kGroundHalfHeight) + ", " +
                               Number((g.minZ + g.maxZ) / 2.0f);
    const std::string wallY = Number(g.top + kWall.halfExtents[1]);
    const std::string blockY = Number(g.top + kBlock.halfExtents[1]);
    return R"(
local function StageScene()
  BackgroundAdd(1, BANK_Stage1_BG1, 0, )" + ground + R"()
  BackgroundAddObj(2, BANK_Stage1_BG1, 1, -5, )" + wallY + R"(, -20)
  BackgroundAddObj(3, BANK_Stage1_BG1, 2, 6, )" + blockY + R"(, -22)
  BackgroundAddSky(4, BANK_Stage1_Sky, 0, 0, 0, 0)
  -- The ground's collision floor (its triangles are in world coordinates): ragdolls, dropped
  -- articles and missed shots meet it at the slab's top.
  BackgroundAddCollision(5, ")" + std::string(kStageOneCollisionFile) + R"(")
  -- The stage's lights (the light scene its models draw with): a white ambient, a warm key light
  -- from the left and a cool fill from the right; a blue-grey haze that thickens over the ground's
  -- far end and ends beyond the sky, so the sky keeps some of its own colour.
  LightSetGlobalAmbient(LIGHT_SCENE, 1, 1, 1)
  LightSetParallelLight(LIGHT_SCENE, 0, 0.7, 0.65, 0.6, -1, -0.5, -0.3)
  LightSetParallelLight(LIGHT_SCENE, 1, 0.3, 0.35, 0.45, 1, -0.2, -0.3)
  FogSetParam(0.45, 0.55, 0.7, 30, 250)
  FogSetEnable()
  -- Most of the frame is the empty clear colour, whose luminance would drive the exposure to its
  -- highest gain: the adapted luminance is kept at or above the exposure key, so the shapes keep
  -- their own brightness.
  CompositorSetConstant(TN_HDR, "fLuminanceLower", 0.27)
end
)";
}

std::string SceneTuningLua() {
    return R"(
-- The soldiers' ragdolls on the ground: the friction that stops them sliding, their joints' limits
-- at the soldier tables' own spans (factor 1), and the push a shot gives the part it hit.
ENEMY_E01_RAGDOLL_FRICTION = 0.9
ENEMY_E01_RAGDOLL_FRICTION_IMPACT = 0.9
ENEMY_E01_RAGDOLL_ConstraintFactor = 1
PLAYER_BULLET_IMPULSE_TO_RAGDOLL_INIT = 6
NPC_BULLET_IMPULSE_TO_RAGDOLL_INIT = 6
)";
}

}  // namespace sampledata
