// Checked reading of behaviour records: blocks, arrays and names outside the data set fail the
// behaviour with one message and touch nothing; damaged sets never crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_matrix.h"
#include "effect/behaviour/mom_matrix_goal.h"
#include "effect/behaviour/mom_matrix_speed.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_node_record.h"
#include "framework/memory/arena.h"
#include "mom_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// Fixture for damaged behaviour records. Tests either play a set that is wrong from the start, or
// play a valid one and overwrite an offset through Reference before making an instance.
// ExpectRefused then checks the outcome that these refusals share.
class MomRecordTest : public BehaviourTest {
protected:
    // Walks i next links from the first reference of list 0 without a null check, so i must be
    // below the number of behaviours in the set. The const is cast away because tests damage the
    // live record in place.
    QmxMomReference* Reference(int32_t i) const {
        auto* r = const_cast<QmxMomReference*>(Node()->GetRecord()->listTable.get()[0].first.get());
        for (int32_t k = 0; k < i; ++k) r = r->next.get();
        return r;
    }
    // A refused behaviour must be marked failed, log its reason and then act as a no-op: the step
    // reports flag 0 and the translation of 4 comes back unchanged. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void ExpectRefused(const MomPtr& b, const std::string& message) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsFailed()) << message;
        EXPECT_NE(Logged().find(message), std::string::npos) << Logged();
        // Copied before the step, so the last comparison proves that stepping a failed behaviour
        // writes nothing into the loaded data.
        const std::vector<uint8_t> before = image->bytes();
        QmxMatrix world = MomIdentity();
        world.m[3][1] = 4;
        const testsupport::MomApplied r = Step(b.get(), world);
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.world.m[3][1], 4.0f);
        EXPECT_EQ(image->bytes(), before);
    }
};

TEST_F(MomRecordTest, ArraysOutsideTheDataAreRefused) {
    momtest::Channel channel;
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<MomBlock> blocks;
        const char* message;
    };
    // Each case starts from a well-formed set and replaces only its first block, the parameters.
    // The count is then the only thing wrong: here 1000 channels are claimed while the array holds
    // one.
    std::vector<MomBlock> tooMany = momtest::MatrixBlocks("p", {channel});
    tooMany[0] = MomBlock("p").Int(0).Int(1000).Ptr("pChannels");
    std::vector<MomBlock> negative = momtest::MatrixBlocks("p", {channel});
    negative[0] = MomBlock("p").Int(0).Int(-1).Ptr("pChannels");
    const std::vector<MomBlock> nullArray = {MomBlock("p").Int(0).Int(1).Ptr("")};
    std::vector<MomBlock> goal = momtest::GoalBlocks("p", {}, {momtest::GoalEntry{}});
    // The same damage for goal entries: 40 claimed, one present.
    goal[0] = MomBlock("p").Ptr("pEntries").Int(40).Int(-1).Int(0).Int(0).Int(0).Int(0).Int(0).Float(0).Float(-1);
    std::vector<MomBlock> speed = momtest::SpeedBlocks("p", {}, {momtest::SpeedEntry{}});
    speed[0] = MomBlock("p").Ptr("pEntries").Int(-5).Int(-1).Int(0).Int(0).Int(0).Float(0).Float(-1);
    const Case cases[] = {
        {"channels past the end", MomMatrix::kTypeId, tooMany,
         "QmxMomentum: type 100 behaviour 1: channel array lies outside the effect data"},
        {"negative channel count", MomMatrix::kTypeId, negative,
         "QmxMomentum: type 100 behaviour 1: channel array has a negative count"},
        {"null channels", MomMatrix::kTypeId, nullArray,
         "QmxMomentum: type 100 behaviour 1: channel array is null with a count above 0"},
        {"goal entries past the end", MomMatrixGoal::kTypeId, goal,
         "QmxMomentum: type 106 behaviour 1: entry array lies outside the effect data"},
        {"negative speed entry count", MomMatrixSpeed::kTypeId, speed,
         "QmxMomentum: type 107 behaviour 1: entry array has a negative count"},
    };
    for (const Case& c : cases) {
        MomSetDesc desc;
        // No number is given here, and the messages expect behaviour 1; the next test passes 9 and
        // expects 9.
        desc.behaviours = {MomRef(c.type, "p")};
        desc.blocks = c.blocks;
        ASSERT_TRUE(Play(desc)) << c.name;
        // The list's own instance was refused in the first frame and stays failed in its entry.
        ASSERT_NE(Main(0), nullptr) << c.name;
        EXPECT_TRUE(Main(0)->IsFailed()) << c.name;
        // Make builds a further instance from the same reference, so the refusal is also checked
        // away from the list's own entry.
        ExpectRefused(Make(0), c.message);
    }
}

TEST_F(MomRecordTest, ParameterBlockPastTheNodeDataIsRefused) {
    // The same damage is run through five types, since each has to refuse a bad parameter block
    // under its own type number.
    for (uint32_t type : {MomMatrix::kTypeId, MomMatrixErase::kTypeId, MomTurnCamera::kTypeId,
                          MomMatrixGoal::kTypeId, MomMatrixSpeed::kTypeId}) {
        MomSetDesc desc;
        desc.behaviours = {MomRef(type, "p", 9)};
        // A start this late keeps the list from making its own instance during Play, so the offset
        // can be damaged before a behaviour reads it.
        desc.behaviours[0].start = 1e9f;
        desc.blocks = {MomBlock("p").Int(0).Int(0).Int(0).Int(0)};
        ASSERT_TRUE(Play(desc));
        // The last word of the image lies in the resource table, after the node table chunk.
        Reference(0)->parameters.offset = arena::OffsetOf(image->data() + image->size() - 4);
        // The damaged offset still points inside the loaded image, so a check against the image
        // size alone would accept it. The bounds must be those of the node data.
        ExpectRefused(Make(0), "QmxMomentum: type " + std::to_string(type) +
                                   " behaviour 9: parameter block lies outside the effect data");
    }
}

TEST_F(MomRecordTest, NamesMustEndInsideTheData) {
    MomSetDesc desc;
    desc.behaviours = {MomRef(MomMatrixErase::kTypeId, "p")};
    desc.behaviours[0].start = 1e9f;
    desc.blocks = {MomBlock("p").Int(0).Int(0).Int(0).Int(0), MomBlock("name").Text("MTRA")};
    ASSERT_TRUE(Play(desc));
    MomPtr b = Make(0);
    // The reader is bound to b: a read it refuses marks b as failed, which the end of the test
    // relies on.
    qmx::mom::RecordAccess access(b.get(), Node());
    Ptr32<char> name;
    // The parameter block is four 4-byte integers, so 16 bytes past its start is the text block
    // that follows it.
    name.offset = Reference(0)->parameters.offset + 16;
    EXPECT_STREQ(access.Name(name, "name"), "MTRA");
    EXPECT_FALSE(access.Refused());
    // A text running into the end of the node data has no terminator inside it.
    name.offset = arena::OffsetOf(image->data() + image->size() - 1);
    // An unterminated name gives null rather than a partial text, so callers must be ready for
    // null.
    EXPECT_EQ(access.Name(name, "name"), nullptr);
    EXPECT_TRUE(b->IsFailed());
    EXPECT_NE(Logged().find("QmxMomentum: type 105 behaviour 1: name does not end inside the effect data"),
              std::string::npos);
}

TEST_F(MomRecordTest, DamagedSetsNeverCrash) {
    momtest::Channel move;
    move.a = {1, 2, 3, 0};
    momtest::Channel face;
    face.kind = 100;
    momtest::GoalEntry goal;
    goal.goal = {3, 0, 0, 0};
    momtest::SpeedEntry speed;
    speed.velocity = {1, 0, 0, 0};
    MomSetDesc desc;
    desc.essences = {{EscMatrix::kTypeId, {}}};
    desc.behaviours = {MomRef(MomMatrix::kTypeId, "m"), MomRef(MomMatrixGoal::kTypeId, "g", 2),
                       MomRef(MomMatrixSpeed::kTypeId, "s", 3), MomRef(MomTurnCamera::kTypeId, "t", 4),
                       MomRef(MomMatrixErase::kTypeId, "e", 5)};
    momtest::Append(&desc.blocks, momtest::MatrixBlocks("m", {move, face}));
    momtest::Append(&desc.blocks, momtest::GoalBlocks("g", {}, {goal, goal}));
    momtest::Append(&desc.blocks, momtest::SpeedBlocks("s", {}, {speed, speed}));
    desc.blocks.push_back(MomBlock("t").Int(0).Float(1));
    desc.blocks.push_back(MomBlock("e").Int(1).Int(1).Int(0).Int(1));
    // One byte image serves both the clean run and the damaged copies, so the two differ only by
    // the damage.
    const std::vector<uint8_t> validBytes = testsupport::MomSetBytes(desc);
    ASSERT_TRUE(PlayBytes(validBytes));
    // The undamaged set has to run first with all five behaviours working; otherwise the refusals
    // logged later could come from a mistake in the set itself.
    Frames(3);
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(Main(i), nullptr) << i;
        EXPECT_FALSE(Main(i)->IsFailed()) << i;
    }

    EXPECT_GT(PlayDamagedCopies(validBytes, 0x93), 0);
    // Some copies reach the behaviours themselves and are refused there.
    EXPECT_NE(Logged().find("QmxMomentum: type"), std::string::npos);
}

}  // namespace
