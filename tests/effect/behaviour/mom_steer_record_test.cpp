// Damaged and cut copies of a set holding every steering, parameter, curve and collision
// behaviour are refused or played without crashing, with collision world 0, the deferred
// callback registry and the mouse present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_collision.h"
#include "effect/behaviour/mom_curve.h"
#include "effect/behaviour/mom_send_param.h"
#include "effect/behaviour/mom_time_state.h"
#include "mom_look_blocks.h"
#include "mom_steer_fixture.h"

namespace mom_steer_record_tests {

using testsupport::MomBlock;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// Builds one set in which each steering behaviour type occurs once, so that a single run over
// damaged copies reaches all their records. The test plays the intact bytes first and checks that
// the ten behaviours come up and send notices; only then do the same bytes go to
// PlayDamagedCopies, so a refusal there comes from the damage and not from a bad set. Blocks are
// joined by label: a Ptr names the block it points at, and several records share one.
MomSetDesc SteerSet() {
    MomSetDesc desc;
    desc.nodeFlags = 0x80000000u;  // debug drawing queued too
    // The rate stands before the state change, which therefore counts its time in half steps. The
    // two curve behaviours read the same "curve" block.
    desc.behaviours = {MomRef(MomTimeRate::kTypeId, "rate", 1),      MomRef(MomChangeState::kTypeId, "state", 2),
                       MomRef(MomSendParam::kTypeId, "send", 3),     MomRef(MomRandomSeed::kTypeId, "seed", 4),
                       MomRef(MomCurve::kTypeId, "curve", 5),        MomRef(MomMaterialCurve::kTypeId, "curve", 6),
                       MomRef(MomBlendSet::kTypeId, "blend", 7),     MomRef(MomCollision::kTypeId, "hit", 8),
                       MomRef(MomCursorCollision::kTypeId, "cursor", 9), MomRef(MomMouseCollision::kTypeId, "mouse", 10)};
    desc.essences = {{101, {}, "mat"}, {300, {}, "tex"}, {1001, {}, "shape"}};
    MomBlock curveRows("curveRows");
    // Both rows point at curveKeys, which holds two entries of seven values each.
    curveRows.Int(0).Int(0).Int(1).Int(0).Float(255).Float(0).Int(2).Ptr("curveKeys");
    curveRows.Int(9).Int(1).Int(3).Int(1).Float(255).Float(0).Int(1).Ptr("curveKeys");
    MomBlock curveKeys("curveKeys");
    curveKeys.Float(0).Float(0).Float(1).Float(0).Float(1).Float(0).Int(0);
    curveKeys.Float(9).Float(10).Float(1).Float(0).Float(1).Float(0).Int(0);
    MomBlock shape("shape");
    shape.Int(3).Float(0).Float(0).Float(0).Float(2).Float(0).Float(0).Float(0).Int(1);
    MomBlock rows("rows");
    rows.Int(1).Int(2);
    // Notice appends to the block it is given, so this command lies directly behind the 1 and the
    // 2 in rows.
    momtest::Notice(rows, 5);
    desc.blocks = {
        MomBlock("rate").Float(0.5f).Int(3),
        MomBlock("state").Int(2).Int(0).Int(1).Int(0).Int(0).Ptr("commands").Int(2),
        momtest::Notices("commands", {1, 2}),
        MomBlock("send").Int(1).Float(3).Float(20).Int(1).Int(2).Ptr("segments").Int(2).Int(-1).Int(0).Int(0).Int(1)
            .Int(2).Int(3).Int(0).Int(2).Float(10).Float(0),
        MomBlock("segments").Int(3).Float(5).Float(1).Float(4).Float(0).Float(3).Int(11).Float(2).Float(1).Float(2)
            .Float(0).Float(4),
        MomBlock("seed").Int(0).Int(99).Int(1),
        MomBlock("curve").Int(2).Int(1).Int(-1).Int(4).Int(1004).Ptr("curveRows"),
        curveRows,
        curveKeys,
        MomBlock("blend").Int(0).Int(4),
        looktest::MaterialEssenceBlock(0xFF808080u),
        looktest::TextureEssenceBlock("tex"),
        shape,
        MomBlock("hit").Ptr("commands").Int(2).Int(2).Float(3).Int(0).Int(1),
        MomBlock("cursor").Ptr("commands").Ptr("commands").Ptr("rows").Int(2).Int(1).Int(1).Int(0).Float(1).Float(2)
            .Float(8).Float(8).Int(1).Int(1).Int(1).Int(1),
        rows,
        MomBlock("mouse").Ptr("commands").Ptr("commands").Ptr("rows").Int(2).Int(2).Int(1).Int(-1).Int(10).Int(0)
            .Float(0).Float(0).Float(16).Float(16).Int(1).Int(1).Int(1).Int(0),
    };
    return desc;
}

class MomSteerRecordTest : public momtest::SteerBehaviourTest {};

TEST_F(MomSteerRecordTest, DamagedSetsNeverCrash) {
    StartDevices(false);
    // The world and the registry are there before the set is played, so the collision behaviours
    // meet them from their first frame on.
    ASSERT_EQ(QmxCollisionWorldCreate(0), 1);
    ASSERT_EQ(QmxStdCallbackInit(), 1);
    const std::vector<uint8_t> validBytes = testsupport::MomSetBytes(SteerSet());
    ASSERT_TRUE(PlayBytes(validBytes));
    // Three frames are enough for the state change to fire: the rate of 0.5 covers the frame of
    // Play and the next two, so the clock reads 0.5, 1 and 1.5 here, and the time to reach is 1.
    for (int f = 0; f < 3; ++f) {
        Frame();
        RunPhase(MOM_PHASE_TEST);
        RunPhase(MOM_PHASE_DEBUG_DRAW);
    }
    for (int32_t i = 0; i < 10; ++i) {
        ASSERT_NE(Main(i), nullptr) << i;
        EXPECT_FALSE(Main(i)->IsFailed()) << i << "\n" << Logged();
    }
    EXPECT_FALSE(Sent().empty());

    EXPECT_GT(PlayDamagedCopies(validBytes, 0x96), 0);
    // Callbacks that the damaged copies may have left in the lists are run as well, which must not
    // crash either.
    RunPhase(MOM_PHASE_TEST);
    RunPhase(MOM_PHASE_DEBUG_DRAW);
    EXPECT_NE(Logged().find("QmxMomentum: type"), std::string::npos);
}

}  // namespace mom_steer_record_tests
