// The entity's motion slots: cross-fades at game time, overshoot carry, wraps, overlay and layer
// weights, filters and node velocities, read from the blended pose of the three-node cube.
#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/scene/entity_fixture.h"
#include "xw/motion/xw_motion_data.h"

namespace {

int32_t MotionTestOnlyNode0(int32_t node) {
    return node == 0 ? 1 : 0;
}

int32_t MotionTestNone(int32_t /*node*/) {
    return 0;
}

class EntityMotionTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        m_Entity = new EntityObj(new KaObject3D(m_Model), 1, "");
    }
    void TearDown() override {
        m_Entity->Release();
        EntityTest::TearDown();
    }
    // Plays the motion held at the frame.
    void PlayHeld(KaMotion* motion, float frame) {
        m_Entity->PlayMotion(motion);
        m_Entity->SetMotionSpeed(0.0f);
        m_Entity->SetMotionFrame(frame);
    }
    EntityObj* m_Entity = nullptr;
};

TEST_F(EntityMotionTest, CrossFadeShareRisesOverTheBlendFramesAtGameTime) {
    KaMotion* oldMotion = LoadMotion(0, 10, 0);    // node 0 stays at x 0
    KaMotion* newMotion = LoadMotion(0, 10, 100);  // node 0 at x 10 per frame
    struct Case {
        float gameSpeed;
        int32_t frames;
        float x;
    };
    const Case cases[] = {{1.0f, 1, 5.0f}, {1.0f, 5, 25.0f}, {1.0f, 9, 45.0f},
                          {1.0f, 10, 50.0f}, {0.5f, 2, 5.0f}, {0.5f, 10, 25.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        SetFrameDelta(c.gameSpeed);
        m_Entity->StopAllMotions();
        PlayHeld(oldMotion, 0.0f);
        PlayHeld(newMotion, 5.0f);
        m_Entity->SetBlendFrames(10.0f);
        for (int32_t i = 0; i < c.frames; ++i) m_Entity->Main();
        EXPECT_NEAR(PoseX(*m_Entity, 0), c.x, 1e-3f);
    }
    // Without blend frames the switch is immediate.
    SetFrameDelta(1.0f);
    m_Entity->StopAllMotions();
    PlayHeld(oldMotion, 0.0f);
    PlayHeld(newMotion, 5.0f);
    m_Entity->Main();
    EXPECT_NEAR(PoseX(*m_Entity, 0), 50.0f, 1e-3f);
}

TEST_F(EntityMotionTest, SecondPlayInTheFirstHalfOfACrossFadeDropsTheFirstNewMotion) {
    KaMotion* a = LoadMotion(0, 10, 10);
    KaMotion* b = LoadMotion(0, 20, 10);
    KaMotion* c = LoadMotion(1, 10, 10);
    m_Entity->PlayMotion(a);
    m_Entity->PlayMotion(b);
    m_Entity->SetBlendFrames(10.0f);
    for (int32_t i = 0; i < 4; ++i) m_Entity->AdvanceMotions();
    m_Entity->PlayMotion(c);
    EXPECT_EQ(m_Entity->GetBaseSlot(0).motion, c);
    EXPECT_EQ(m_Entity->GetBaseSlot(1).motion, nullptr);
    EXPECT_EQ(m_Entity->GetBaseSlot(2).motion, a);
    // Past the half, the current motion moves into the fading pair.
    m_Entity->AdvanceMotions();
    m_Entity->AdvanceMotions();
    m_Entity->PlayMotion(b);
    EXPECT_EQ(m_Entity->GetBaseSlot(0).motion, b);
    EXPECT_EQ(m_Entity->GetBaseSlot(2).motion, c);
}

TEST_F(EntityMotionTest, BaseSlotFramesCarryWrapAndStop) {
    KaMotion* tenFrames = LoadMotion(0, 10, 10);
    KaMotion* next = LoadMotion(0, 20, 20);
    // Overshoot past the end is carried into the next motion.
    m_Entity->PlayMotion(tenFrames);
    m_Entity->SetMotionFrame(9.5f);
    m_Entity->AdvanceMotions();
    m_Entity->AdvanceMotions();
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 10.5f);
    EXPECT_TRUE(m_Entity->IsMotionFinished());
    m_Entity->PlayMotion(next);
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 0.5f);
    // A looping slot wraps.
    m_Entity->PlayMotionLoop(tenFrames);
    m_Entity->SetMotionFrame(9.5f);
    m_Entity->AdvanceMotions();
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 0.5f);
    EXPECT_FALSE(m_Entity->IsMotionFinished());
    // Backwards without loop: stops once at its start and reports finished; no carry then.
    m_Entity->PlayMotion(tenFrames);
    m_Entity->SetMotionSpeed(-1.0f);
    m_Entity->SetMotionFrame(2.0f);
    m_Entity->AdvanceMotions();
    EXPECT_FALSE(m_Entity->IsMotionFinished());
    m_Entity->AdvanceMotions();
    EXPECT_TRUE(m_Entity->IsMotionFinished());
    m_Entity->AdvanceMotions();
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 0.0f);
    m_Entity->PlayMotion(next);
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 0.0f);
    // Frames follow the game speed.
    SetFrameDelta(0.5f);
    m_Entity->AdvanceMotions();
    EXPECT_FLOAT_EQ(m_Entity->GetMotionFrame(), 0.5f);
}

// Every way a slot comes to hold a motion makes the frame's advance step it, also a slot that was
// emptied (and so left out of the advance) before it was filled again.
TEST_F(EntityMotionTest, EverySlotGivenAMotionIsAdvancedEvenAfterItWasEmptied) {
    KaMotion* motion = LoadMotion(0, 40, 40);
    struct Case {
        const char* how;
        void (*fill)(EntityObj* entity, KaMotion* motion);
        const MotionSlot& (EntityObj::*slotOf)(int32_t) const;
        int32_t slot;
    };
    const Case cases[] = {
        {"play", [](EntityObj* e, KaMotion* m) { e->PlayMotion(m); }, &EntityObj::GetBaseSlot, 0},
        {"slot motion", [](EntityObj* e, KaMotion* m) { e->SetSlotMotion(3, m); }, &EntityObj::GetBaseSlot, 3},
        {"cross-fade copy",
         [](EntityObj* e, KaMotion* m) {
             e->PlayMotion(m);
             e->PlayMotion(m);
         },
         &EntityObj::GetBaseSlot, 2},
        {"layer", [](EntityObj* e, KaMotion* m) { e->SetLayerSlot(1, MotionSlot(m, 0)); }, &EntityObj::GetLayerSlot,
         1},
        {"overlay",
         [](EntityObj* e, KaMotion* m) {
             for (int32_t i = 0; i < 3; ++i) e->PlayOverlayMotion(MotionSlot(m, 0));
         },
         &EntityObj::GetOverlaySlot, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        for (int32_t round = 0; round < 2; ++round) {
            c.fill(m_Entity, motion);
            const float before = (m_Entity->*c.slotOf)(c.slot).frame;
            m_Entity->AdvanceMotions();
            EXPECT_FLOAT_EQ((m_Entity->*c.slotOf)(c.slot).frame, before + 1.0f) << "round " << round;
            m_Entity->StopAllMotions();
            m_Entity->AdvanceMotions();  // finds every slot empty
        }
    }
}

TEST_F(EntityMotionTest, BusyOverlaysGiveWayToTheOneWithMostProgress) {
    KaMotion* motion = LoadMotion(0, 10, 10);
    KaMotion* incoming = LoadMotion(1, 10, 10);
    struct Case {
        float frames[4];
        int32_t replaced;
    };
    const Case cases[] = {
        {{2, 8, 5, 1}, 1}, {{2, 8, 5, 8}, 1}, {{0, 0, 0, 0}, 0}, {{0, 0, 3, 0}, 2}, {{-1, -2, -1, -3}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replaced);
        m_Entity->StopOverlayMotions();
        for (float f : c.frames) {
            MotionSlot record(motion, 0);
            record.frame = f;
            m_Entity->PlayOverlayMotion(record);
        }
        m_Entity->PlayOverlayMotion(MotionSlot(incoming, 0));
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(m_Entity->GetOverlaySlot(i).motion == incoming, i == c.replaced);
    }
}

TEST_F(EntityMotionTest, OverlayWeightsFadeInAndOutAndTheSlotFreesItself) {
    m_Entity->BlendMotions();
    ASSERT_NEAR(PoseX(*m_Entity, 0), 0.0f, 1e-4f);
    KaMotion* fiveFrames = LoadMotion(0, 5, 8);
    struct Case {
        float fadeIn, fadeOut, frame, x;
    };
    const Case cases[] = {
        {10, 4, 5, 4.0f},  // at the end still fading in: 5 / 10
        {10, 4, 7, 2.0f},  // half way out from 0.5
        {2, 4, 1, 0.8f},   // fading in over 2 frames: half of x 1.6
        {0, 4, 3, 4.8f},   // no fade-in
        {0, 0, 6, 0.0f},   // past the end without fade-out: nothing
        {2, 0, -1, 0.0f},  // before its start: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        m_Entity->StopOverlayMotions();
        MotionSlot record(fiveFrames, 0);
        record.fadeIn = c.fadeIn;
        record.fadeOut = c.fadeOut;
        record.frame = c.frame;
        m_Entity->PlayOverlayMotion(record);
        m_Entity->BlendMotions();
        EXPECT_NEAR(PoseX(*m_Entity, 0), c.x, 1e-3f);
    }
    // Freed at end plus fade-out.
    m_Entity->StopOverlayMotions();
    MotionSlot record(fiveFrames, 0);
    record.fadeOut = 4;
    record.frame = 7;
    m_Entity->PlayOverlayMotion(record);
    m_Entity->AdvanceMotions();
    EXPECT_NE(m_Entity->GetOverlaySlot(0).motion, nullptr);
    m_Entity->AdvanceMotions();
    EXPECT_EQ(m_Entity->GetOverlaySlot(0).motion, nullptr);
}

TEST_F(EntityMotionTest, LayerPastItsEndFollowsTheSignOfItsFadeOut) {
    KaMotion* fiveFrames = LoadMotion(0, 5, 8);
    struct Case {
        float fadeOut, x;
    };
    for (const Case& c : {Case{0, 8.0f}, Case{-1, 0.0f}, Case{4, 4.0f}}) {
        SCOPED_TRACE(c.fadeOut);
        MotionSlot record(fiveFrames, 0);
        record.fadeOut = c.fadeOut;
        record.frame = 7;
        m_Entity->SetLayerSlot(0, record);
        m_Entity->BlendMotions();
        EXPECT_NEAR(PoseX(*m_Entity, 0), c.x, 1e-3f);
    }
    // Layers never free themselves.
    for (int32_t i = 0; i < 20; ++i) m_Entity->AdvanceMotions();
    EXPECT_NE(m_Entity->GetLayerSlot(0).motion, nullptr);
    m_Entity->StopLayerMotion(0);
    EXPECT_EQ(m_Entity->GetLayerSlot(0).motion, nullptr);
}

TEST_F(EntityMotionTest, FiltersChooseTheNodesAndChannelsASlotBlends) {
    m_Entity->BlendMotions();
    const float rest1 = PoseX(*m_Entity, 1);
    KaMotion* node1 = LoadMotion(1, 10, 10);
    struct Case {
        MotionSlotFilter all, position, rotation;
        bool moves;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {MotionTestOnlyNode0, nullptr, nullptr, false},
        {MotionTestNone, MotionTestOnlyNode0, nullptr, false},  // the all-channels filter decides
        {nullptr, MotionTestNone, nullptr, false},
        {nullptr, nullptr, MotionTestNone, true},
    };
    for (const Case& c : cases) {
        MotionSlot record(node1, 0);
        record.frame = 5;
        record.allChannelsFilter = c.all;
        record.positionFilter = c.position;
        record.rotationFilter = c.rotation;
        m_Entity->SetLayerSlot(0, record);
        m_Entity->BlendMotions();
        EXPECT_NEAR(PoseX(*m_Entity, 1), c.moves ? 5.0f : rest1, 1e-3f);
    }
    // The base slot's all-channels filter.
    m_Entity->StopAllMotions();
    m_Entity->PlayMotion(node1);
    m_Entity->SetMotionFrame(5);
    m_Entity->SetSlotFilter(0, MotionTestOnlyNode0);
    m_Entity->BlendMotions();
    EXPECT_NEAR(PoseX(*m_Entity, 1), rest1, 1e-3f);
    // A base slot before its start contributes nothing.
    m_Entity->SetSlotFilter(0, nullptr);
    m_Entity->SetMotionFrame(-1);
    m_Entity->BlendMotions();
    EXPECT_NEAR(PoseX(*m_Entity, 1), rest1, 1e-3f);
}

// A camera or light motion in a slot carries no node channels: the slot leaves the pose as the
// other slots make it, whatever was blended before it (on this entity or another).
TEST_F(EntityMotionTest, SlotsWithoutNodeChannelsLeaveThePoseAlone) {
    m_Entity->BlendMotions();
    const float rest1 = PoseX(*m_Entity, 1);
    KaMotion* node1 = LoadMotion(1, 10, 10);
    KaMotion* other = LoadMotion(1, 10, 30);
    other->GetMotion()->m_Word &= ~XW_MOTION_NODE;
    // A base slot alone, after a frame that blended a node motion.
    PlayHeld(node1, 5);
    m_Entity->BlendMotions();
    EXPECT_NEAR(PoseX(*m_Entity, 1), 5.0f, 1e-3f);
    m_Entity->StopAllMotions();
    PlayHeld(other, 5);
    m_Entity->BlendMotions();
    EXPECT_NEAR(PoseX(*m_Entity, 1), rest1, 1e-3f);
    // Beside a node motion, as a second base slot, an overlay and a layer.
    m_Entity->StopAllMotions();
    PlayHeld(node1, 5);
    m_Entity->SetSlotMotion(1, other);
    m_Entity->SetSlotFrame(1, 5);
    MotionSlot record(other, 0);
    record.frame = 5;
    m_Entity->PlayOverlayMotion(record);
    m_Entity->SetLayerSlot(0, record);
    EntityObj* neighbour = new EntityObj(new KaObject3D(m_Model), 1, "");
    neighbour->PlayMotion(other);
    neighbour->SetMotionFrame(8);
    neighbour->BlendMotions();
    m_Entity->BlendMotions();
    EXPECT_NEAR(PoseX(*m_Entity, 1), 5.0f, 1e-3f);
    neighbour->Release();
}

TEST_F(EntityMotionTest, NodeVelocityIsScaledBySpeedAndTimeSource) {
    KaVector v{};
    m_Entity->GetMotionNodeVelocity(&v, 0);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    KaMotion* motion = LoadMotion(0, 10, 30);  // 3 units a frame
    m_Entity->PlayMotion(motion);
    struct Case {
        float frame, speed;
        bool realTime;
        float vx;
    };
    for (const Case& c : {Case{0, 1, false, 180}, Case{5, 2, false, 360}, Case{5, -1, true, -180}}) {
        m_Entity->SetMotionFrame(c.frame);
        m_Entity->SetMotionSpeed(c.speed);
        m_Entity->SetMotionSpeeder(c.realTime ? static_cast<Speeder*>(SpeederNOGS::GetInstance())
                                              : static_cast<Speeder*>(SpeederGS::Instance()));
        m_Entity->GetMotionNodeVelocity(&v, 0);
        EXPECT_NEAR(v.x, c.vx, 1e-2f);
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    }
}

}  // namespace
