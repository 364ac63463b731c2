// Hits, ring breaks, defeat, restart, expiry and the owner link of the attack-mark widgets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/attackmark/attack_mark_fixture.h"
#include "ui/ui_mgr_entries.h"

using namespace uitest;

namespace {

// Since the game camera sits at the origin, the length of an effect's translation is its distance
// from that camera.
float Length(const KaVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The log is a static member, so a free function can read it. It grows until a test clears it, and
// the count covers everything since the last clear.
int32_t CountEffects(int32_t entry) {
    int32_t count = 0;
    for (const UIAttackMarkEffectRequest& request : AttackMarkTest::s_Effects) count += request.entry == entry ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(AttackMarkTest, AShotPulsesTheRingsAndSparksInTheCurrentColour) {
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 1);
    Move(mark, 500.0f, 400.0f, -10.0f);
    // A ratio of 0.9 lies above the ring bands and the last argument 0 makes this an ordinary hit,
    // so the spark is the one effect expected in the log.
    mark->NotifyDamage(1.0f, 0.9f, 0);
    EXPECT_FLOAT_EQ(widget->GetPulseScale(), 0.8f);
    ASSERT_EQ(s_Effects.size(), 1u);
    const UIAttackMarkEffectRequest& spark = s_Effects[0];
    EXPECT_EQ(spark.entry, kAttackMarkSparkEffect);
    EXPECT_TRUE(spark.tinted);
    EXPECT_EQ(spark.argb, 0xFF0000FFu);  // the initial blue
    // At distance 10 the spark sits 12 units out along the view ray of (500, 400).
    EXPECT_NEAR(Length(spark.translation), 12.0f, 1e-4f);
    // With a 90-degree field of view the half height of 540 pixels stands for a slope of 1. The
    // mark is 960 - 500 = 460 pixels left of the centre and 540 - 400 = 140 above it. Dividing by
    // the negative z flips both signs, giving 460/540 and -140/540.
    EXPECT_NEAR(spark.translation.x / spark.translation.z, 460.0f / 540.0f, 1e-5f);
    EXPECT_NEAR(spark.translation.y / spark.translation.z, -140.0f / 540.0f, 1e-5f);
    EXPECT_LT(spark.translation.z, 0.0f);
    // The pulse must still be below 1 after four frames and be back at 1 on the fifth, which pins
    // the length of the recovery.
    Frames(4);
    EXPECT_LT(widget->GetPulseScale(), 1.0f);
    Frame();
    EXPECT_NEAR(widget->GetPulseScale(), 1.0f, 1e-6f);
}

// Each case hits a fresh running widget once and compares the frame ranges of rings 1 and 2 with
// the table. Ring 0 is left out, since no ratio in the table is expected to break it.
TEST_F(AttackMarkTest, RingsBreakByHpBandPerMember) {
    struct Case {
        int32_t count;
        bool gauge;
        float ratio;
        float ring1End;  // 0: untouched
        float ring2End;
    };
    // The bands are not one simple threshold per ring. On the three-ring gauge 0.5 breaks ring 2
    // and 0.3 breaks both, yet 0.34 and 0.67 break none. On the two-ring gauge 0.5 still counts as
    // inside the band, while a ratio of 0 breaks nothing. The flash widgets have other limits and,
    // with three rings, other end frames.
    const Case cases[] = {
        {2, true, 0.5f, 183.0f, 0.0f},   {2, true, 0.51f, 0.0f, 0.0f},    {2, true, 0.0f, 0.0f, 0.0f},
        {3, true, 0.5f, 0.0f, 184.0f},   {3, true, 0.3f, 183.0f, 184.0f}, {3, true, 0.67f, 0.0f, 0.0f},
        {3, true, 0.34f, 0.0f, 0.0f},    {2, false, 0.59f, 183.0f, 0.0f}, {2, false, 0.6f, 0.0f, 0.0f},
        {3, false, 0.7f, 0.0f, 183.0f},  {3, false, 0.4f, 184.0f, 184.0f}, {3, false, 0.75f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.gauge ? "guage " : "flash ") + std::to_string(c.count) + " at " +
                                  std::to_string(c.ratio);
        // Clearing the widgets, the effect log and the ring count makes the numbers below belong
        // to this case alone. It also leaves the list empty, which the flash branch needs to find
        // its widget with front().
        m_Mgr->ClearAll();
        s_Effects.clear();
        m_Listener.rings = 0;
        AttackMarkUpdater* mark = Mark(600.0f);
        UIAttackMarkBase* widget =
            c.gauge ? UIMgr_CreateAttackMarkGauge(mark, c.count)
                    : (UIMgr_CreateAttackMarkFlash(mark, c.count), m_Mgr->GetAttackMarks().front());
        // Forty frames take the widget past its appear phase. The state is asserted because a hit
        // on a widget that is still appearing could be ignored and make the untouched cases pass
        // for the wrong reason.
        Frames(40);
        ASSERT_EQ(widget->GetState(), ATTACK_MARK_UI_RUNNING) << label;
        mark->NotifyDamage(1.0f, c.ratio, 0);
        const float ends[2] = {c.ring1End, c.ring2End};
        int32_t broken = 0;
        for (int32_t ring = 0; ring < 2; ++ring) {
            const RecordedSlot& slot = Slot(widget->GetSlot(MARK_RING1 + ring));
            if (ends[ring] == 0.0f) {
                EXPECT_NE(slot.start, 153.0f) << label << " ring " << ring + 1;
                continue;
            }
            // Broken rings are counted from the table and then compared with both the listener and
            // the break effects. The three-ring gauge at 0.3 gives 2 for each of them, but still a
            // single spark, because the spark belongs to the hit and not to the ring.
            ++broken;
            EXPECT_FLOAT_EQ(slot.start, 153.0f) << label << " ring " << ring + 1;
            EXPECT_FLOAT_EQ(slot.end, ends[ring]) << label << " ring " << ring + 1;
        }
        EXPECT_EQ(m_Listener.rings, broken) << label;
        EXPECT_EQ(CountEffects(kAttackMarkBreakEffect), broken) << label;
        EXPECT_EQ(CountEffects(kAttackMarkSparkEffect), 1) << label;
    }
}

TEST_F(AttackMarkTest, AThreeRingGaugeLosesOneRingPerBandAndIgnoresHitsWhileAppearing) {
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 3);
    // No frame has run yet, so the three-ring gauge is still appearing. The hit must leave no
    // trace at all, neither an effect nor a pulse.
    mark->NotifyDamage(1.0f, 0.3f, 1);
    EXPECT_TRUE(s_Effects.empty());
    EXPECT_FLOAT_EQ(widget->GetPulseScale(), 1.0f);
    Frames(25);
    mark->NotifyDamage(1.0f, 0.5f, 0);
    EXPECT_EQ(m_Listener.rings, 1);
    EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_RING2)).start, 153.0f);
    EXPECT_NE(Slot(widget->GetSlot(MARK_RING1)).start, 153.0f);
    Frame();
    // Ring 2 went with the previous hit, so this one adds only ring 1 and the listener's total
    // goes from 1 to 2. On an untouched gauge the same ratio breaks both rings at once, as the
    // band table shows.
    mark->NotifyDamage(1.0f, 0.3f, 0);
    EXPECT_EQ(m_Listener.rings, 2);
    EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_RING1)).start, 153.0f);
    EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_RING1)).end, 183.0f);

    // A single-ring gauge takes hits while it appears.
    AttackMarkUpdater* other = Mark(600.0f);
    UIAttackMarkBase* one = UIMgr_CreateAttackMarkGauge(other, 1);
    other->NotifyDamage(1.0f, 0.3f, 0);
    EXPECT_FLOAT_EQ(one->GetPulseScale(), 0.8f);
}

TEST_F(AttackMarkTest, APercentageHitBreaksTheOutermostRingOnceAndThenTheBurst) {
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 3);
    Frames(25);
    // A ratio of 0.9 is outside every band, so the break can only come from the last argument, 1,
    // which marks a percentage hit.
    mark->NotifyDamage(1.0f, 0.9f, 1);
    EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_RING2)).start, 153.0f);
    EXPECT_FLOAT_EQ(Slot(widget->GetSlot(MARK_RING2)).end, 184.0f);
    EXPECT_EQ(CountEffects(kAttackMarkBreakEffect), 1);
    Frames(3);
    // The second hit falls inside the 31 frames of ring 2's break (153 to 184). It still sparks,
    // but neither moves on to ring 1 nor shows the burst.
    mark->NotifyDamage(1.0f, 0.9f, 1);  // ring 2 is still breaking
    EXPECT_NE(Slot(widget->GetSlot(MARK_RING1)).start, 153.0f);
    EXPECT_FALSE(Slot(widget->GetSlot(MARK_BURST)).used);
    EXPECT_EQ(CountEffects(kAttackMarkBreakEffect), 1);
    EXPECT_EQ(CountEffects(kAttackMarkSparkEffect), 2);
    EXPECT_EQ(m_Listener.rings, 0);  // the owner hears only of band breaks

    AttackMarkUpdater* single = Mark(600.0f);
    UIAttackMarkBase* one = UIMgr_CreateAttackMarkGauge(single, 1);
    Frames(20);
    Move(single, 700.0f, 300.0f, -10.0f);
    single->NotifyDamage(1.0f, 0.9f, 1);
    // A single-ring gauge has no outer ring to give up, so the percentage hit shows the burst slot
    // instead, playing frames 153 to 177.
    const RecordedSlot& burst = Slot(one->GetSlot(MARK_BURST));
    ASSERT_TRUE(burst.used);
    EXPECT_FLOAT_EQ(burst.start, 153.0f);
    EXPECT_FLOAT_EQ(burst.end, 177.0f);
    EXPECT_FLOAT_EQ(burst.colour[3], 1.0f);
    // The burst's position is read after one more frame and must match where the mark was moved
    // before the hit.
    Frame();
    EXPECT_FLOAT_EQ(Slot(one->GetSlot(MARK_BURST)).position[0], 700.0f);
    EXPECT_FLOAT_EQ(Slot(one->GetSlot(MARK_BURST)).position[1], 300.0f);
}

TEST_F(AttackMarkTest, DefeatBreaksEveryRingHoldsAndKeepsTheCameraTenFrames) {
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 3);
    Frames(25);
    EXPECT_EQ(CameraTargets(), 25u);
    // The slot number is taken before the defeat, so the check that the bar was released does not
    // depend on what GetSlot returns afterwards.
    const int32_t bar = widget->GetSlot(MARK_TIME_BAR);
    mark->NotifyDefeated();
    EXPECT_EQ(widget->GetState(), ATTACK_MARK_UI_DEFEATED);
    EXPECT_EQ(widget->IsDefeated(), 1);
    EXPECT_FALSE(Slot(bar).used);
    const float ends[3] = {177.0f, 183.0f, 184.0f};
    for (int32_t ring = 0; ring < 3; ++ring) {
        const RecordedSlot& slot = Slot(widget->GetSlot(ring));
        EXPECT_FLOAT_EQ(slot.start, 153.0f) << ring;
        EXPECT_FLOAT_EQ(slot.end, ends[ring]) << ring;
        EXPECT_FLOAT_EQ(slot.colour[3], 1.0f) << ring;
    }
    ASSERT_EQ(CountEffects(kAttackMarkDefeatEffect), 1);
    EXPECT_FALSE(s_Effects.back().tinted);
    std::vector<D3DXVECTOR4> positions;
    UIMgr_GetAttackMarkPositions(&positions);
    EXPECT_TRUE(positions.empty());
    // The longest break, on ring 2, runs 184 - 153 = 31 frames. The widget must outlive them all
    // and leave the manager on frame 32.
    Frames(31);
    ASSERT_EQ(m_Mgr->GetAttackMarks().size(), 1u);
    Frame();
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());
    // One target for each of the 25 frames before the defeat plus 10 after it makes 35, although
    // the widget itself stays for 32 frames.
    EXPECT_EQ(CameraTargets(), 35u);
    EXPECT_EQ(mark->m_TimeUp, 0);
}

TEST_F(AttackMarkTest, TheSharedMarkerLoopsAndHoldsItsDefeatLonger) {
    AttackMarkUpdater* mark = Mark(1000.0f, 500.0f, 400.0f, 1);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 2);
    // A shared mark draws everything through the one shared slot, so its own five slot numbers
    // stay 0.
    for (int32_t index = MARK_RING0; index <= MARK_BURST; ++index) EXPECT_EQ(widget->GetSlot(index), 0);
    EXPECT_TRUE(Slot(kAttackMarkSharedSlot).used);
    EXPECT_EQ(m_Slots.UsedSlots(), std::vector<int32_t>{kAttackMarkSharedSlot});
    Frames(55);
    const RecordedSlot& shared = Slot(kAttackMarkSharedSlot);
    EXPECT_FLOAT_EQ(shared.start, 50.0f);
    EXPECT_FLOAT_EQ(shared.end, 109.0f);
    EXPECT_NE(shared.flags & ui::kSlotLoop, 0u);
    EXPECT_FLOAT_EQ(shared.position[0], 500.0f);
    mark->NotifyDamage(1.0f, 0.5f, 0);
    ASSERT_FALSE(s_Effects.empty());
    EXPECT_EQ(s_Effects.back().argb, 0xFFFF0000u);
    mark->NotifyDefeated();
    // The defeat swaps the looping range 50 to 109 for a single pass from 110 to 175. The widget
    // stays listed through 66 frames and goes on the 67th, against 32 for the three-ring gauge.
    EXPECT_FLOAT_EQ(Slot(kAttackMarkSharedSlot).start, 110.0f);
    EXPECT_FLOAT_EQ(Slot(kAttackMarkSharedSlot).end, 175.0f);
    EXPECT_EQ(Slot(kAttackMarkSharedSlot).flags & ui::kSlotLoop, 0u);
    EXPECT_EQ(s_Effects.back().entry, kAttackMarkDefeatEffect);
    EXPECT_EQ(s_Effects.back().argb, 0xFFFF0000u);
    Frames(66);
    ASSERT_EQ(m_Mgr->GetAttackMarks().size(), 1u);
    Frame();
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());
    EXPECT_FALSE(Slot(kAttackMarkSharedSlot).used);
}

TEST_F(AttackMarkTest, RestartReplaysTheAppearAndExpireRunsOutTheTime) {
    SetTuning("ATTACK_MARK_FADE_IN_FRAME", 28.0);
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 3);
    Frames(50);  // running since frame 41 (fade-in 40)
    ASSERT_EQ(widget->GetState(), ATTACK_MARK_UI_RUNNING);
    // Restarting a running widget must put it back into the appear phase with its offset and ring
    // ranges set anew. Ring 0 plays 14 frames at speed 0.5, which takes 28 updates, the value
    // tuned above.
    mark->NotifyRestart();
    EXPECT_EQ(widget->GetState(), ATTACK_MARK_UI_APPEARING);
    EXPECT_FLOAT_EQ(widget->GetStartOffset(), 10.0f);
    const float ends[3] = {14.0f, 22.0f, 30.0f};
    for (int32_t ring = 0; ring < 3; ++ring) {
        const RecordedSlot& slot = Slot(widget->GetSlot(ring));
        EXPECT_FLOAT_EQ(slot.start, 0.0f) << ring;
        EXPECT_FLOAT_EQ(slot.end, ends[ring]) << ring;
        EXPECT_FLOAT_EQ(slot.speed, 0.5f) << ring;
    }

    AttackMarkUpdater* other = Mark(600.0f);
    UIAttackMarkBase* expiring = UIMgr_CreateAttackMarkGauge(other, 1);
    Frames(45);
    ASSERT_EQ(expiring->GetState(), ATTACK_MARK_UI_RUNNING);
    other->NotifyExpire();
    // Expiry shows on the next update, not inside the notification. The owner's time-up flag then
    // follows 10 frames after the widget has entered the timed-out state.
    Frame();
    EXPECT_EQ(expiring->GetState(), ATTACK_MARK_UI_TIMED_OUT);
    EXPECT_EQ(FramesUntil([&] { return other->m_TimeUp != 0; }), 10);
}

TEST_F(AttackMarkTest, LosingTheOwnerFinishesUnlessDefeatedAndListenersGoWithTheWidget) {
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 2);
    Frames(3);
    // This destroys the updater while its widget lives on. The widget must drop its pointer at
    // once and report itself finished, and the manager removes it on the next frame. The local
    // pointer to the mark is dangling from here on.
    m_Marks.clear();
    EXPECT_EQ(widget->GetUpdater(), nullptr);
    EXPECT_EQ(widget->IsFinished(), 1);
    Frame();
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());

    AttackMarkUpdater* beaten = Mark(600.0f);
    UIMgr_CreateAttackMarkFlash(beaten, 1);
    UIAttackMarkBase* flash = m_Mgr->GetAttackMarks().front();
    // The order matters here: a widget defeated before its owner goes keeps its state and is not
    // finished, so that the defeat animation can play out.
    beaten->NotifyDefeated();
    m_Marks.clear();
    EXPECT_EQ(flash->GetState(), ATTACK_MARK_UI_DEFEATED);
    EXPECT_EQ(flash->IsFinished(), 0);
    m_Mgr->ClearAll();

    AttackMarkUpdater* kept = Mark(600.0f);
    // Built directly and not through the manager, so the test owns the widget and can delete it
    // while the updater stays alive.
    auto* own = new UIAttackMark_Guage_Two(kept);
    EXPECT_EQ(kept->GetDestroyedSignal().Size(), 1u);
    EXPECT_EQ(kept->GetDamageSignal().size(), 1u);
    delete own;
    // A connection left behind would call into the deleted widget on the next notification. The
    // damage signal has another type and is checked on its own below.
    for (K::UTILITY::Signal0* signal :
         {&kept->GetDestroyedSignal(), &kept->GetSizeChangedSignal(), &kept->GetPositionUpdatedSignal(),
          &kept->GetDefeatedSignal(), &kept->GetRestartSignal(), &kept->GetExpireSignal()}) {
        EXPECT_EQ(signal->Size(), 0u);
    }
    EXPECT_TRUE(kept->GetDamageSignal().empty());
    s_Effects.clear();
    kept->NotifyDamage(1.0f, 0.5f, 1);  // reaches nothing
    EXPECT_TRUE(s_Effects.empty());
}
