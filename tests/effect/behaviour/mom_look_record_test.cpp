// The appearance behaviours read their records in place: damaged and truncated copies of a valid
// set are refused with a message or played without crashing or reading past the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_essence_set.h"
#include "effect/behaviour/mom_material.h"
#include "effect/behaviour/mom_motion_set.h"
#include "effect/behaviour/mom_particle_assist.h"
#include "effect/behaviour/mom_texture_pattern.h"
#include "effect/behaviour/mom_uv_scroll.h"
#include "effect/behaviour/mom_uv_set.h"
#include "mom_look_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// Builds one set holding eight appearance behaviours together with the material and texture
// essences they work on, and serialises it to bytes. The intact bytes are played first to show
// that each behaviour accepts its record, and the same bytes are then the source of the damaged
// copies. Blocks are found by label, so each behaviour reference must match the label of a block
// pushed earlier in the test.
class MomLookRecordTest : public BehaviourTest {};

TEST_F(MomLookRecordTest, DamagedSetsNeverCrash) {
    MomSetDesc desc;
    desc.essences = {{101, {}, "mat"}, {300, {}, "tex"}};
    desc.blocks.push_back(looktest::MaterialEssenceBlock(0xFF808080u));
    desc.blocks.push_back(looktest::TextureEssenceBlock("tex"));
    looktest::ColorKey k0, k1;
    k1.a = 0xFF0000FFu, k1.source = 5, k1.periodMax = 4.0f;
    for (const MomBlock& b : looktest::MaterialBlocks("m", {}, {k0, k1})) desc.blocks.push_back(b);
    for (const MomBlock& b : looktest::InterlockedBlocks("i", 2, {{0xFFFFFFFFu, 0.0f}, {0, 10.0f}}))
        desc.blocks.push_back(b);
    looktest::PatternParams pattern;
    // The table has two cells, so lastCell drops from its default of 7 to 1 to stay inside it.
    pattern.layout = 2, pattern.table = {{0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 1}}, pattern.lastCell = 1;
    for (const MomBlock& b : looktest::PatternBlocks("p", pattern)) desc.blocks.push_back(b);
    desc.blocks.push_back(MomBlock("u").Int(-1).Int(1).Float(0).Float(0).Float(1).Float(1).Float(0.1f).Float(0).Float(0).Int(4));
    desc.blocks.push_back(MomBlock("s").Int(1).Int(0).Float(2).Float(0).Float(0.5f).Float(0).Float(1).Float(1));
    // Chooses an item of the material essence, type 101, by camera distance (mode 2); its single
    // row runs from 0 with no far limit.
    desc.blocks.push_back(MomBlock("e").Int(101).Int(0).Int(2).Int(1).Ptr("eRows"));
    desc.blocks.push_back(MomBlock("eRows").Int(0).Float(0).Float(-1));
    MomBlock motion("ms");
    motion.Int(0).Int(0).Int(-1).Int(0).Int(1).Int(4).Int(0).Int(1).Ptr("msEntries");
    MomBlock entry("msEntries");
    entry.Int(0).Int(0).Float(1).Float(0).Float(3).Int(1);
    // These zero words keep the command flag, pointer and count that follow at their places in the
    // entry; dropping one would shift all three.
    for (int w = 0; w < 14; ++w) entry.Int(0);
    entry.Int(1).Ptr("msCommand").Int(1);  // run commands, one command
    desc.blocks.push_back(motion);
    desc.blocks.push_back(entry);
    desc.blocks.push_back(MomBlock("msCommand").Int(9).Int(0).Int(0).Int(0).Int(1).Int(1).Float(0));
    MomBlock assist("pa");
    // This record starts with its two pointers, to the colour keys and to the scales, so both
    // blocks must be pushed under exactly these labels.
    assist.Ptr("paColours").Ptr("paScales").Int(2).Int(1).Int(1).Int(2).Int(2).Int(4).Int(0).Float(2).Int(7).Int(0);
    MomBlock colours("paColours");
    // Two keys of ten words each.
    for (int key = 0; key < 2; ++key) colours.Int(-1).Int(0).Int(0).Int(5).Float(4).Int(0).Int(1).Float(1).Float(5).Int(0);
    desc.blocks.push_back(assist);
    desc.blocks.push_back(colours);
    desc.blocks.push_back(MomBlock("paScales").Float(1).Float(2).Float(3));
    desc.behaviours = {MomRef(MomMaterial::kTypeId, "m", 1),       MomRef(MomMaterialInterlocked::kTypeId, "i", 2),
                       MomRef(MomTexturePatternAnimation::kTypeId, "p", 3), MomRef(MomUvSet::kTypeId, "u", 4),
                       MomRef(MomUvScroll::kTypeId, "s", 5),       MomRef(MomEssenceSet::kTypeId, "e", 6),
                       MomRef(MomMotionSet::kTypeId, "ms", 7),     MomRef(MomParticleAssist::kTypeId, "pa", 8)};
    // Kept in a variable because the intact run and the damaged copies must start from identical
    // bytes.
    const std::vector<uint8_t> validBytes = testsupport::MomSetBytes(desc);
    ASSERT_TRUE(PlayBytes(validBytes));
    // Several frames are played so that the per-frame code reads the records too, not just the
    // constructors.
    Frames(3);
    // Main(i) follows the order of desc.behaviours. If a behaviour already failed here, a refusal
    // of a damaged copy would say nothing about the damage.
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_NE(Main(i), nullptr) << i;
        EXPECT_FALSE(Main(i)->IsFailed()) << i;
    }

    EXPECT_GT(PlayDamagedCopies(validBytes, 0x95), 0);
    // The log must hold at least one refusal message, so a run that reports no damage at all does
    // not pass.
    EXPECT_NE(Logged().find("QmxMomentum: type"), std::string::npos);
}

}  // namespace
