// Damaged copies of a data set carrying every moving, turning and placing behaviour (blocks with
// state arrays, command records, placement and binding tables and a part name) are refused or
// played without crashing or reading outside the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_change_rotate.h"
#include "effect/behaviour/mom_coordinate.h"
#include "effect/behaviour/mom_mouse_drag.h"
#include "effect/behaviour/mom_move.h"
#include "effect/behaviour/mom_place.h"
#include "effect/behaviour/mom_place_individual.h"
#include "effect/behaviour/mom_translate_goal.h"
#include "effect/behaviour/mom_translate_input.h"
#include "effect/behaviour/mom_turn_direction.h"
#include "effect/scene/qmx_node_command.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// n words of value v.
MomBlock& MotionWords(MomBlock& b, int n, int32_t v = 0) {
    for (int i = 0; i < n; ++i) b.Int(v);
    return b;
}

// Builds the undamaged set. Blocks refer to each other by name, so every name passed to Ptr needs
// its block in desc.blocks. The order of the behaviours matters too, because the test addresses
// them by index and expects the mouse drag last.
MomSetDesc MotionSet() {
    MomSetDesc desc;
    desc.copies = 2;
    desc.behaviours = {
        MomRef(MomTranslateGoal::kTypeId, "goal", 1),     MomRef(MomTranslateInput::kTypeId, "input", 2),
        MomRef(MomChangeRotate::kTypeId, "rot", 3),       MomRef(MomTurnDirection::kTypeId, "turn", 4),
        MomRef(MomScaleProportional::kTypeId, "scale", 5), MomRef(MomMoveBound::kTypeId, "bound", 6),
        MomRef(MomMovePendulum::kTypeId, "pend", 7),      MomRef(MomPlaceLinear::kTypeId, "lin", 8),
        MomRef(MomPlaceFanShaped::kTypeId, "fan", 9),     MomRef(MomPlaceIndividual::kTypeId, "ind", 10),
        MomRef(MomCoordinate::kTypeId, "coord", 11),      MomRef(MomDimensionConvert::kTypeId, "dim", 12),
        MomRef(MomMouseDrag::kTypeId, "drag", 13),
    };
    MomBlock goal("goal");
    goal.Int(1).Int(0).Int(0).Int(0).Int(1).Int(1).Int(0).Int(3).Int(2).Int(5);
    MotionWords(goal, 24, 0);
    MomBlock input("input");
    MotionWords(input, 25, 1);
    MomBlock rot("rot");
    rot.Ptr("rotStates").Int(2).Int(0);
    MomBlock states("rotStates");
    // Each state record is 16 zero words followed by seven values. The last word is 1 in record 0
    // and 0 in record 1, and the word two places before it is 0 and then 2.
    for (int i = 0; i < 2; ++i) {
        MotionWords(states, 16, 0);
        states.Float(0).Float(1).Int(2).Int(2).Int(2 * i).Int(2).Int(1 - i);
    }
    MomBlock turn("turn");
    turn.Int(2).Int(3).Int(1);
    MomBlock scale("scale");
    scale.Int(3).Float(1).Float(2).Float(3).Int(0).Float(2).Float(3).Float(4);
    MomBlock bound("bound");
    bound.Ptr("boundCommands").Int(1).Float(3).Float(-200000).Float(0).Float(-200000).Float(-1).Float(-200000);
    bound.Float(0.5f).Float(-200000).Float(0).Int(1);
    MomBlock commands("boundCommands");
    // A single command record, in line with the 1 written after the pointer in the bound block.
    commands.Int(QMX_CMD_PRIORITY).Int(3).Int(0).Int(0).Int(1).Int(1).Float(0);
    MomBlock pend("pend");
    pend.Float(5).Int(0).Int(8192).Float(0).Float(20).Int(0).Int(2).Float(0.5f);
    MomBlock lin("lin");
    lin.Vec(0, 0, 0).Float(4).Float(0).Float(0);
    MomBlock fan("fan");
    fan.Int(2).Float(0).Float(90).Float(2).Int(1);
    MomBlock ind("ind");
    ind.Int(4).Int(2).Ptr("indRows");
    MomBlock rows("indRows");
    MotionWords(rows, 24, 0);
    MomBlock coord("coord");
    coord.Int(2).Ptr("coordBindings");
    MomBlock bindings("coordBindings");
    // The two records match the count of 2 in coord. The first points to a name block and the
    // second to none, so both forms of the name pointer end up in the data that gets damaged.
    bindings.Int(QMX_MOM_BIND_PART).Int(1).Int(1).Int(-1).Ptr("coordName");
    bindings.Int(QMX_MOM_BIND_NODE).Int(1).Int(0).Int(0).Ptr("");
    MomBlock name("coordName");
    name.Text("arm");
    MomBlock dim("dim");
    dim.Int(1).Float(10).Int(1);
    MomBlock drag("drag");
    drag.Int(0).Int(-1).Int(10).Int(0).Float(0).Float(0).Float(4).Float(4).Int(0).Int(0);
    desc.blocks = {goal, input, rot, states, turn, scale, bound, commands, pend, lin, fan, ind, rows, coord,
                   bindings, name, dim, drag};
    return desc;
}

// Adds nothing to the fixture; it only gives the test a suite name of its own.
class MomMotionRecordTest : public BehaviourTest {};

TEST_F(MomMotionRecordTest, DamagedSetsNeverCrash) {
    const std::vector<uint8_t> validBytes = testsupport::MomSetBytes(MotionSet());
    // The undamaged bytes have to play first. If they were refused themselves, the refusal of
    // damaged copies would prove nothing.
    ASSERT_TRUE(PlayBytes(validBytes));
    Frames(3);
    // Checks indices 0 to 11, leaving out the drag at 12. A behaviour that failed here would drop
    // out of the run, and damage to its block would test little, so the log is printed with the
    // failure.
    for (int32_t i = 0; i < 12; ++i) {  // the drag fails without a mouse
        ASSERT_NE(Main(i), nullptr) << i;
        EXPECT_FALSE(Main(i)->IsFailed()) << i << "\n" << Logged();
    }

    // Surviving the call is the main check. The count must also be above 0, so that the run cannot
    // pass without having done anything, and the log must hold a type message from QmxMomentum.
    EXPECT_GT(PlayDamagedCopies(validBytes, 0x94), 0);
    EXPECT_NE(Logged().find("QmxMomentum: type"), std::string::npos);
}

}  // namespace
