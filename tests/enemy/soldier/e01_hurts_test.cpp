// The soldiers' hurt performers: motion, slot kind, node filter, length, cool-down and the snipe
// and attack variants; the hurt queries and the dismembering switch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e01_form.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "support/enemy/soldier/soldier_probe.h"
#include "support/enemy/soldier/soldier_scene.h"

#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierMotionAt;
using testsupport::SoldierProbe;
using testsupport::SoldierProbes;
using testsupport::SoldierScene;

namespace e01_hurts_test {

// Calls the soldier's hurt performers directly with a hurt type and reads back what they leave:
// the motion in an overlay or base slot, that slot's filter and fades, the hurt type, the length
// and the end time. Soldier supplies the scene and the probe, and FilterOf and EndOf turn slots
// and motions into values to compare. Successive hurts of one soldier share a counter, a growing
// cool-down and an end time that blocks the next hurt, so tests with several hurts move the frame
// number or reset the end time between them.
enum class Filter { None, Upper, AttackUpper, AttackLeg };

// The filter a slot's function is, told by the nodes 9, 10, 13 and 14.
Filter FilterOf(MotionSlotFilter filter) {
    // No function at all is a valid answer and means that the slot has no filter.
    if (filter == nullptr) return Filter::None;
    // The four answers form a binary number, node 9 highest. 14 is 1110: nodes 9, 10 and 13 pass
    // and 14 does not. 8 passes node 9 alone, and 9 passes nodes 9 and 14. Another pattern fails
    // the test here, so the None returned after it cannot hide it.
    const int32_t pattern = filter(9) * 8 + filter(10) * 4 + filter(13) * 2 + filter(14);
    if (pattern == 14) return Filter::Upper;
    if (pattern == 8) return Filter::AttackUpper;
    if (pattern == 9) return Filter::AttackLeg;
    ADD_FAILURE() << "an unknown filter " << pattern;
    return Filter::None;
}

// The end frame of a motion, taken from a temporary slot so that no soldier is touched. -1 when
// the motion does not exist.
float EndOf(int32_t motion) {
    MotionSlot slot;
    slot.motion = SoldierMotionAt(motion);
    return slot.motion != nullptr ? slot.EndFrame() : -1.0f;
}

constexpr const char* kKeys =
    "ENEMY_E01_HURT_MOTION_CD_DELTA = 2 ENEMY_E01_HURT_MOTION_CD_MAX = 20 "
    "ENEMY_HURT_MOTION_BLEND_DELAY_FRAME = 2 "
    "ENEMY_HURT_MOTION_BLEND_MOTION_SPEED = 1.5";

// A fresh E01 with its probe and the standard keys. p stays null when the form is no probe, so
// tests assert it before use.
struct Soldier {
    explicit Soldier(const SceneNodeRotation& turn = SceneNodeRotation{})
        : scene(std::make_unique<SoldierScene>(ENEMY_FORM_TYPE_E01, BehaviourSoldierMotions(),
                                               KaVector{0.0f, 0.0f, 0.0f, 1.0f}, turn)) {
        p = dynamic_cast<SoldierProbe*>(scene->form);
        if (p != nullptr) scene->Script(kKeys);
    }
    // Members are built in the order of declaration. This one must stay above scene so that it
    // exists while the scene creates its form, and it is destroyed after it.
    SoldierProbes probes;
    std::unique_ptr<SoldierScene> scene;
    SoldierProbe* p = nullptr;
};

// Speed, pose and link decide where a hurt goes. Type 0 is an upper-body overlay at speed 0, but
// at 15 it becomes type 2 with motion 172, on the base slot with link 0 and on an overlay with
// link 1. Types 2 and 3 at speed 0 play an overlay chosen by pose and leave the hurt type at -1;
// pose 5 plays nothing. At speed 3 they take the base slot. Types 6 and -1 do nothing.
TEST(E01Hurts, PerformersByTypeSpeedClassPoseAndState) {
    struct Case {
        int32_t type;
        int32_t state;
        float speed;
        int32_t pose;  // -1: the enemy's own (standing: 0 or 1)
        int32_t link;
        int32_t hurtType;
        int32_t overlay;  // motion index on overlay slot 0, -1 none
        int32_t base;     // motion index the base slot takes, -1 unchanged
        Filter filter;    // of the slot that took the hurt
        float fadeIn, fadeOut;
    };
    const Case cases[] = {
        {0, EFS_MOVING, 0.0f, -1, 0, 0, 178, -1, Filter::Upper, 0.0f, 20.0f},
        {0, EFS_ATTACKING, 0.0f, -1, 0, 0, 178, -1, Filter::AttackUpper, 0.0f, 20.0f},
        {0, EFS_MOVING, 15.0f, -1, 0, 2, -1, 172, Filter::None, 0.0f, 0.0f},
        {0, EFS_ATTACKING, 15.0f, -1, 0, 2, -1, 172, Filter::AttackLeg, 0.0f, 0.0f},
        {0, EFS_MOVING, 15.0f, -1, 1, 2, 172, -1, Filter::None, 5.0f, 3.0f},
        {1, EFS_ATTACKING, 3.0f, -1, 0, 1, 100, -1, Filter::AttackUpper, 0.0f, 20.0f},
        {2, EFS_MOVING, 0.0f, 1, 0, -1, 99, -1, Filter::None, 5.0f, 3.0f},
        {2, EFS_ATTACK_OUT, 0.0f, 0, 0, -1, 99, -1, Filter::AttackLeg, 5.0f, 3.0f},
        {2, EFS_MOVING, 0.0f, 2, 0, -1, 94, -1, Filter::None, 5.0f, 3.0f},
        {3, EFS_MOVING, 0.0f, 2, 0, -1, 93, -1, Filter::None, 5.0f, 3.0f},
        {3, EFS_MOVING, 0.0f, 0, 0, -1, 99, -1, Filter::None, 5.0f, 3.0f},
        {2, EFS_MOVING, 0.0f, 5, 0, -1, -1, -1, Filter::None, 0.0f, 0.0f},
        {2, EFS_MOVING, 3.0f, -1, 0, 2, -1, 237, Filter::None, 0.0f, 0.0f},
        {3, EFS_MOVING, 3.0f, -1, 0, 3, -1, 236, Filter::None, 0.0f, 0.0f},
        {3, EFS_MOVING, 15.0f, -1, 1, 3, 171, -1, Filter::None, 5.0f, 3.0f},
        // The first turn of the whole-body pickers: 54 of 53, 54, 55 and 63 of 64, 63, 67.
        {4, EFS_MOVING, 0.0f, -1, 1, 4, -1, 54, Filter::None, 0.0f, 0.0f},
        {5, EFS_ATTACKING, 0.0f, -1, 1, 5, -1, 63, Filter::None, 0.0f, 0.0f},
        {6, EFS_MOVING, 0.0f, -1, 0, -1, -1, -1, Filter::None, 0.0f, 0.0f},
        {-1, EFS_MOVING, 0.0f, -1, 0, -1, -1, -1, Filter::None, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Soldier t;
        SoldierProbe* p = t.p;
        ASSERT_NE(p, nullptr);
        if (c.type == 1) p->CallProc(23);  // leg hurts off: the type-1 overlay without the random leg step
        if (c.pose >= 0) t.scene->enemy->SetPose(c.pose);
        t.scene->SetSpeed(c.speed);
        p->ForceState(c.state);
        p->SetHeadShoulderWaistLink(c.link, 1);
        // Kept so that rows with an overlay or no hurt can prove that the base motion was left
        // alone.
        KaMotion* before = p->GetBaseSlot(0).motion;
        p->PerformHurt(c.type);
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " state " << c.state << " speed " << c.speed
                                          << " pose " << c.pose << " link " << c.link);
        EXPECT_EQ(p->GetHurtType(), c.hurtType);
        EXPECT_EQ(p->GetPreviousHurtType(), c.hurtType);
        const MotionSlot& overlay = p->GetOverlaySlot(0);
        EXPECT_EQ(overlay.motion, c.overlay >= 0 ? SoldierMotionAt(c.overlay) : nullptr);
        if (c.overlay >= 0) {
            EXPECT_EQ(FilterOf(overlay.allChannelsFilter), c.filter);
            EXPECT_FLOAT_EQ(overlay.fadeIn, c.fadeIn);
            EXPECT_FLOAT_EQ(overlay.fadeOut, c.fadeOut);
            // A fade-out of 20 marks the upper-body overlays. They start at frame -2, from the
            // scripted delay of 2, and run at the scripted speed of 1.5.
            if (c.fadeOut == 20.0f) {
                EXPECT_FLOAT_EQ(overlay.frame, -2.0f) << "the blend starts late";
                EXPECT_FLOAT_EQ(overlay.speed, 1.5f);
            }
        }
        const MotionSlot& base = p->GetBaseSlot(0);
        EXPECT_EQ(base.motion, c.base >= 0 ? SoldierMotionAt(c.base) : before);
        if (c.base >= 0) {
            EXPECT_EQ(p->GetHurtMotion(), SoldierMotionAt(c.base));
            EXPECT_EQ(base.loop, 0);
            EXPECT_FLOAT_EQ(base.frame, 0.0f);
            EXPECT_FLOAT_EQ(p->GetCrossFadeLength(), 10.0f);
            // Whole-body hurts run on the SpeederNOGS clock and drop the link, which the rows set
            // to 1, back to 0.
            if (c.type == 4 || c.type == 5) {
                EXPECT_EQ(base.timeSource, SpeederNOGS::GetInstance());
                EXPECT_EQ(p->GetHeadShoulderWaistLink(), 0);
            } else {
                EXPECT_EQ(FilterOf(base.allChannelsFilter), c.filter);
            }
        }
    }
}

TEST(E01Hurts, TheRunningUpperBodyHurtEndsAtItsMotionsEnd) {
    Soldier t;
    ASSERT_NE(t.p, nullptr);
    // A start other than 0 shows that the end time is an absolute frame: 50 plus the end frame of
    // motion 172.
    t.scene->game.frames = 50;
    t.scene->SetSpeed(15.0f);
    t.p->PerformHurt(0);
    EXPECT_EQ(t.p->GetHurtType(), 2);
    EXPECT_FLOAT_EQ(t.p->GetHurtEndTime(), 50.0f + EndOf(172));
}

// Proc 21 switches hurts off and proc 20 switches them on again. A refused hurt must change
// neither the type nor the counter, since the counter decides which hurt gets its full length.
TEST(E01Hurts, NothingIsPerformedWhileHurtsAreOffOrBeforeTheHurtEnds) {
    Soldier t;
    SoldierProbe* p = t.p;
    ASSERT_NE(p, nullptr);
    p->CallProc(21);
    p->PerformHurt(0);
    EXPECT_EQ(p->GetHurtType(), -1);
    EXPECT_EQ(p->GetHurtCounter(), 0) << "not even counted";
    p->CallProc(20);
    p->PerformHurt(0);
    ASSERT_EQ(p->GetHurtType(), 0);
    const float end = p->GetHurtEndTime();
    // The cast drops the fraction, so this lies before the end time: an end of 33.5 gives frame
    // 32.
    t.scene->game.frames = static_cast<uint64_t>(end) - 1;
    // Cleared by hand, so that a -1 after the next call proves that nothing was performed.
    p->m_HurtType = -1;
    p->PerformHurt(0);
    EXPECT_EQ(p->GetHurtType(), -1) << "not ready before the end time";
    EXPECT_EQ(p->GetOverlaySlot(1).motion, nullptr);
    // Rounded up to the first whole frame that is not before the end: 33.5 gives 34.
    t.scene->game.frames = static_cast<uint64_t>(std::ceil(end));
    p->PerformHurt(0);
    EXPECT_EQ(p->GetHurtType(), 0);
    // The first hurt still holds slot 0, so the second one goes to slot 1.
    EXPECT_EQ(p->GetOverlaySlot(1).motion, SoldierMotionAt(178));
}

// The counter runs 1, 2, 3, 0 and starts again. At 0 the hurt plays its whole motion; at the other
// values its length is random, from the minimum up to but not including the maximum.
TEST(E01Hurts, RandomLengthsWithTheFullHurtEveryFourthTime) {
    Soldier t;
    SoldierProbe* p = t.p;
    ASSERT_NE(p, nullptr);
    t.scene->Script(
        "ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME = true ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MIN "
        "= 5 "
        "ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MAX = 10 ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME "
        "= true "
        "ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MIN = 3 ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MAX = 8");
    const float upperEnd = EndOf(178);
    for (int32_t i = 1; i <= 8; ++i) {
        // An end time of 0 makes the next hurt ready at once, and stopping the overlays puts it
        // into slot 0 again, where the fade is read.
        p->m_HurtEndTime = 0.0f;
        p->StopOverlayMotions();
        p->PerformHurt(0);
        EXPECT_EQ(p->GetHurtCounter(), i % 4);
        const float length = p->GetHurtFrameLength();
        if (i % 4 == 0) {
            EXPECT_FLOAT_EQ(length, upperEnd) << i;
        } else {
            EXPECT_GE(length, 5.0f) << i;
            EXPECT_LT(length, 10.0f) << i;
        }
        EXPECT_FLOAT_EQ(p->GetOverlaySlot(0).fadeOut, 0.0f) << "random lengths cut the fade";
    }
    // Whole-body hurts: end - 1 at counter 0, else the random span.
    for (int32_t i = 1; i <= 4; ++i) {
        p->m_HurtEndTime = 0.0f;
        p->PerformHurt(4);
        // Read after the hurt, because the whole-body picker takes turns between motions of
        // different lengths.
        const float last = p->GetBaseSlot(0).EndFrame() - 1.0f;
        if (p->GetHurtCounter() == 0) {
            EXPECT_FLOAT_EQ(p->GetHurtFrameLength(), last);
        } else {
            EXPECT_GE(p->GetHurtFrameLength(), 3.0f);
            EXPECT_LT(p->GetHurtFrameLength(), 8.0f);
        }
    }
}

// The first value of 12 with a step of 2 means that the cool-down starts from 10. The fifth call
// reaches the scripted maximum of 20 and the sixth stays there.
TEST(E01Hurts, TheCoolDownGrowsToItsMaximum) {
    Soldier t;
    SoldierProbe* p = t.p;
    ASSERT_NE(p, nullptr);
    const float expected[] = {12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 20.0f};
    for (float value : expected) EXPECT_FLOAT_EQ(p->GrowHurtCoolDown(), value);
}

// The random length lies between 5 and 6, below the cool-down, so the cool-down sets the end. From
// a start of 10 with steps of 2, the end uses 14, the second growth, and 16 is left behind, the
// third. One short hurt thus moves the cool-down three steps.
TEST(E01Hurts, AHurtShorterThanTheCoolDownLastsTheGrownCoolDown) {
    Soldier u;
    ASSERT_NE(u.p, nullptr);
    u.scene->Script(
        "ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME = true ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MIN "
        "= 5 "
        "ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MAX = 6");
    u.scene->game.frames = 100;
    u.p->PerformHurt(0);
    EXPECT_FLOAT_EQ(u.p->GetHurtEndTime(), 100.0f + 14.0f);
    EXPECT_FLOAT_EQ(u.p->GetHurtMotionCooldown(), 16.0f);
    // A long one keeps its own length.
    u.scene->Script("ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME = false");
    // Past the first hurt's end at 114, so the second one is ready. Its full motion outlasts the
    // cool-down, which cannot exceed 20, and sets the end alone.
    u.scene->game.frames = 200;
    u.p->PerformHurt(0);
    EXPECT_FLOAT_EQ(u.p->GetHurtEndTime(), 200.0f + EndOf(178));
}

// The snipe variant ignores the random lengths that the script turns on. Types 1, 2 and 3 all
// record hurt type 1 and differ only in the overlay motion, while 4 and 5 use the base slot.
TEST(E01Hurts, TheSnipeVariantPlaysWholeMotions) {
    struct Case {
        int32_t type;
        int32_t hurtType;
        int32_t overlay;
        int32_t base;
    };
    const Case cases[] = {{0, 0, 178, -1}, {1, 1, 100, -1}, {2, 1, 99, -1},
                          {3, 1, 94, -1},  {4, 4, -1, 54},  {5, 5, -1, 63}};
    for (const Case& c : cases) {
        Soldier t;
        SoldierProbe* p = t.p;
        ASSERT_NE(p, nullptr);
        t.scene->Script(
            "ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME = true "
            "ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MIN = 5 "
            "ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MAX = 6 "
            "ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME = true");
        // Counting on from 2 would give 3, so the 0 expected below shows that this variant resets
        // the counter.
        p->m_HurtCounter = 2;
        p->PerformHurtSnipe(c.type);
        EXPECT_EQ(p->GetHurtCounter(), 0);
        EXPECT_EQ(p->GetHurtType(), c.hurtType) << c.type;
        if (c.overlay >= 0) {
            const MotionSlot& slot = p->GetOverlaySlot(0);
            ASSERT_EQ(slot.motion, SoldierMotionAt(c.overlay)) << c.type;
            EXPECT_FLOAT_EQ(p->GetHurtFrameLength(), slot.EndFrame()) << c.type;
            EXPECT_FLOAT_EQ(slot.fadeOut, c.type == 0 ? 20.0f : 5.0f);
        } else {
            EXPECT_EQ(p->GetBaseSlot(0).motion, SoldierMotionAt(c.base));
            EXPECT_FLOAT_EQ(p->GetHurtFrameLength(), p->GetBaseSlot(0).EndFrame() - 1.0f)
                << "no random length";
        }
    }
}

// Performs only with leg hurts on, at speed 0 and in the standing pose; the other rows break one
// condition at a time. Proc 23 is the switch that turns leg hurts off.
TEST(E01Hurts, TheAttackHurtIsALegOverlayOfTheStandingSoldier) {
    struct Case {
        bool leg;
        float speed;
        int32_t pose;
        bool performs;
    };
    for (const Case& c : {Case{true, 0.0f, -1, true}, Case{false, 0.0f, -1, false},
                          Case{true, 3.0f, -1, false}, Case{true, 0.0f, 2, false}}) {
        Soldier t;
        SoldierProbe* p = t.p;
        ASSERT_NE(p, nullptr);
        if (!c.leg) p->CallProc(23);
        if (c.pose >= 0) t.scene->enemy->SetPose(c.pose);
        t.scene->SetSpeed(c.speed);
        p->ForceState(EFS_ATTACK_IN);
        // One try in three passes the dice.
        for (int32_t i = 0; i < 60 && p->GetHurtType() == -1; ++i) p->PerformAttackHurt();
        EXPECT_EQ(p->GetHurtType(), c.performs ? 1 : -1) << c.leg << " " << c.speed << " " << c.pose;
        if (!c.performs) continue;
        const MotionSlot& slot = p->GetOverlaySlot(0);
        EXPECT_EQ(slot.motion, SoldierMotionAt(100));
        EXPECT_FLOAT_EQ(slot.fadeIn, 5.0f);
        EXPECT_FLOAT_EQ(slot.fadeOut, 0.0f);
        EXPECT_EQ(slot.allChannelsFilter, nullptr);
        EXPECT_EQ(p->GetOverlaySlot(1).motion, nullptr) << "one hurt, then the end time holds";
    }
}

// With a hurt type set, the soldier is injured even at frame 200, long after the end time of 100.
// Without one it is injured up to frame 99. The hurt counts as ended only more than 30 frames
// after the end time: 130 is too early and 131 is enough. From 100 to 130 neither query holds.
TEST(E01Hurts, InjuredAndHurtEndedAndTheThirtyFramesBetween) {
    Soldier t;
    SoldierProbe* p = t.p;
    ASSERT_NE(p, nullptr);
    struct Step {
        int32_t hurtType;
        uint64_t frame;
        bool injured;
        bool ended;
    };
    p->m_HurtEndTime = 100.0f;
    for (const Step& s : {Step{0, 200, true, false}, Step{-1, 99, true, false}, Step{-1, 100, false, false},
                          Step{-1, 130, false, false}, Step{-1, 131, false, true}}) {
        p->m_HurtType = s.hurtType;
        t.scene->game.frames = s.frame;
        EXPECT_EQ(p->QueryFormFlagA(), s.injured) << s.hurtType << " at " << s.frame;
        EXPECT_EQ(p->IsHurtPlayEnded(), s.ended) << s.hurtType << " at " << s.frame;
    }
    EXPECT_FALSE(p->IsHighLightFinished()) << "no mark under part -1";
}

// Without a ragdoll the call leaves the thresholds at 500. With one, joints 1, 2, 4, 6 and 8 drop
// to 0, and Bullet disables a constraint once its impulse reaches the threshold, so these would
// give way at the next solver step.
TEST(E01Hurts, BreakEnemyFreesTheLimbJointsOnlyWithARagdoll) {
    Soldier t;
    SoldierProbe* p = t.p;
    ASSERT_NE(p, nullptr);
    // The joints only need some valid body to hang on, because no simulation step runs here.
    RigidBody* anchor = p->GetPartBodies().begin()->second;
    std::vector<std::unique_ptr<btPoint2PointConstraint>> joints;
    for (int32_t i = 0; i < kE01JointCount; ++i) {
        joints.push_back(
            std::make_unique<btPoint2PointConstraint>(*anchor->GetLibraryBody(), btVector3(0, 0, 0)));
        joints.back()->setBreakingImpulseThreshold(500.0f);
        // The form only borrows these pointers; the vector owns the joints.
        p->m_Joints[i] = joints.back().get();
    }
    p->BreakEnemy();
    for (int32_t i = 0; i < kE01JointCount; ++i)
        EXPECT_FLOAT_EQ(joints[i]->getBreakingImpulseThreshold(), 500.0f);
    p->m_RagdollOn = 1;
    p->BreakEnemy();
    for (int32_t i = 0; i < kE01JointCount; ++i) {
        const bool limb = i == 1 || i == 2 || i == 4 || i == 6 || i == 8;
        EXPECT_FLOAT_EQ(joints[i]->getBreakingImpulseThreshold(), limb ? 0.0f : 500.0f) << i;
    }
    // The vector is destroyed before the soldier, as locals go in reverse order. Cleared here, the
    // form is not left with pointers to dead joints when it is torn down.
    for (btTypedConstraint*& joint : p->m_Joints) joint = nullptr;
}

}  // namespace e01_hurts_test
