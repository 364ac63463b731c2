// Slot groups, the soldier marker's slot pairs, the distance scale, effect placement and the
// manager's position queries of the attack-mark widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/script_globals.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "ui/attackmark/attack_mark_fixture.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_mgr_services.h"

using namespace uitest;

TEST_F(AttackMarkTest, WidgetsTakeTheFirstFreeGroupAndAnEleventhRunsWithoutSlots) {
    std::vector<UIAttackMarkBase*> widgets;
    for (int32_t i = 0; i < 10; ++i) widgets.push_back(UIMgr_CreateAttackMarkGauge(Mark(600.0f + i), 3));
    for (int32_t i = 0; i < 10; ++i) {
        // Ten groups of five slots run from 456 to 505: three rings, the time bar and the burst.
        // The tenth group starts at 456 + 45 = 501, and the soldier markers begin right after it
        // at 506.
        const int32_t group = 456 + 5 * i;
        EXPECT_EQ(widgets[i]->GetSlot(MARK_RING0), group) << i;
        EXPECT_EQ(widgets[i]->GetSlot(MARK_RING2), group + 2) << i;
        EXPECT_EQ(widgets[i]->GetSlot(MARK_TIME_BAR), group + 3) << i;
        EXPECT_EQ(widgets[i]->GetSlot(MARK_BURST), group + 4) << i;
    }
    const std::vector<int32_t> used = m_Slots.UsedSlots();
    AttackMarkUpdater* extra = Mark(20.0f);
    UIAttackMarkBase* last = UIMgr_CreateAttackMarkGauge(extra, 3);
    for (int32_t index = MARK_RING0; index <= MARK_BURST; ++index) EXPECT_EQ(last->GetSlot(index), 0);
    EXPECT_EQ(m_Slots.UsedSlots(), used);
    // Slot 0 means no slot. A widget without slots must still take hits, run its 20 frames, report
    // the time up and leave, without touching the slots of the other ten.
    extra->NotifyDamage(1.0f, 0.3f, 1);
    Frames(21);
    EXPECT_EQ(extra->m_TimeUp, 1);
    EXPECT_EQ(m_Mgr->GetAttackMarks().size(), 10u);

    // A freed group is taken again.
    m_Mgr->ClearAll();
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
    EXPECT_EQ(UIMgr_CreateAttackMarkGauge(Mark(600.0f), 1)->GetSlot(MARK_RING0), 456);
}

TEST_F(AttackMarkTest, TheSoldierMarkerTakesASlotPairFadesInHoldsAndFinishes) {
    SetTuning("ATTACK_MARK_SOLDIER_TOTAL_FRAME", 60.0);
    SetTuning("ATTACK_MARK_SOLDIER_FADE_IN_FRAME", 20.0);
    SetTuning("ATTACK_MARK_SOLDIER_FADE_IN_SPEED", 2.0);
    SetTuning("ATTACK_MARK_SOLDIER_SCALE", 1.5);
    AttackMarkUpdater* mark = Mark(999.0f);
    ASSERT_EQ(UIMgr_CreateAttackMarkFadeIn(mark), 1);
    // The create call returns a success flag and not the widget, so the new one is fetched from
    // the end of the list. The cast is unchecked and relies on that order.
    auto* first = static_cast<UIAttackMark_FadeIn_One*>(m_Mgr->GetAttackMarks().back());
    ASSERT_EQ(UIMgr_CreateAttackMarkFadeIn(Mark(999.0f)), 1);
    auto* second = static_cast<UIAttackMark_FadeIn_One*>(m_Mgr->GetAttackMarks().back());
    // Each marker uses a slot from 506 to 515 together with the one ten above it, here 506 with
    // 516 and 507 with 517.
    EXPECT_EQ(first->GetMarkerSlot(), 506);
    EXPECT_EQ(second->GetMarkerSlot(), 507);
    EXPECT_TRUE(Slot(516).used);
    EXPECT_TRUE(Slot(517).used);
    EXPECT_FLOAT_EQ(first->GetSortKey(), 2000.0f);
    // The tuned 20 frames at speed 2 last 10. The marker's own timing ends it, long before the
    // mark's limit of 999.
    EXPECT_FLOAT_EQ(first->GetFadeInDuration(), 10.0f);
    EXPECT_FLOAT_EQ(Slot(506).speed, 2.0f);
    EXPECT_TRUE(Slot(506).hidden);

    // The marker reaches frame 10 after five frames at speed 2.
    EXPECT_EQ(FramesUntilState(first, ATTACK_MARK_UI_HOLDING), 6);
    EXPECT_FLOAT_EQ(Slot(506).speed, 1.0f);
    EXPECT_FALSE(Slot(506).hidden);
    EXPECT_FLOAT_EQ(Slot(506).position[0], 500.0f);
    EXPECT_FLOAT_EQ(Slot(516).position[1], 400.0f);
    // Hold 60 - 20 frames.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAttackMarks().empty(); }), 41);
    EXPECT_FALSE(Slot(506).used);
    EXPECT_FALSE(Slot(516).used);
}

TEST_F(AttackMarkTest, TheSoldierMarkerWithoutAFreePairOrSpeedStillKeepsItsHold) {
    SetTuning("ATTACK_MARK_SOLDIER_TOTAL_FRAME", 30.0);
    SetTuning("ATTACK_MARK_SOLDIER_FADE_IN_FRAME", 10.0);
    SetTuning("ATTACK_MARK_SOLDIER_FADE_IN_SPEED", 0.0);
    // Occupying 506 to 515 leaves no pair to take even though 516 to 525 are free. The list of
    // used slots is saved afterwards, so any slot the marker creates or releases would show as a
    // difference.
    for (int32_t slot = 506; slot <= 515; ++slot) ui::CreateStopSlot(slot, 3);
    const std::vector<int32_t> used = m_Slots.UsedSlots();
    AttackMarkUpdater* mark = Mark(999.0f);
    UIMgr_CreateAttackMarkFadeIn(mark);
    auto* widget = static_cast<UIAttackMark_FadeIn_One*>(m_Mgr->GetAttackMarks().back());
    EXPECT_EQ(widget->GetMarkerSlot(), 0);
    EXPECT_EQ(m_Slots.UsedSlots(), used);
    // A zero speed shows the marker at once: holding from the first update.
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_HOLDING), 1);
    // The hold is 30 - 10 = 20 frames, the same rule as with slots, and removal follows on frame
    // 21.
    EXPECT_EQ(FramesUntil([&] { return m_Mgr->GetAttackMarks().empty(); }), 21);
    EXPECT_EQ(m_Slots.UsedSlots(), used);
}

TEST_F(AttackMarkTest, ComputeScaleClampsBetweenTheTwoBoundsInEitherOrder) {
    AttackMarkUpdater* mark = Mark(600.0f);
    // The probe opens up the protected steps and is not registered with the manager. It is
    // destroyed at the end of the test, while its mark lives on in the fixture.
    GuageProbe probe(mark);
    struct Case {
        float first, second, size, z, want;
    };
    // Distance 10 under a 90-degree field of view over 1080 lines: 54 per 160 units of size.
    const Case cases[] = {
        {0.5f, 2.0f, 4.0f, -10.0f, 1.35f},  {2.0f, 0.5f, 4.0f, -10.0f, 1.35f},  {0.5f, 2.0f, 160.0f, -10.0f, 2.0f},
        {2.0f, 0.5f, 160.0f, -10.0f, 2.0f}, {0.5f, 2.0f, 1.0f, -10.0f, 0.5f},   {2.0f, 0.5f, 1.0f, -10.0f, 0.5f},
        {0.5f, 2.0f, 4.0f, -20.0f, 0.675f}, {0.5f, 2.0f, 4.0f, 0.0f, 2.0f},     {2.0f, 0.5f, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // The lower key receives the larger value in half of the cases, and the result must not
        // change.
        SetTuning("ATTACK_MARK_SCALE_MIN", c.first);
        SetTuning("ATTACK_MARK_SCALE_MAX", c.second);
        Move(mark, 500.0f, 400.0f, c.z);
        const std::string label = std::to_string(c.first) + "/" + std::to_string(c.second) + " size " +
                                  std::to_string(c.size) + " z " + std::to_string(c.z);
        EXPECT_NEAR(probe.ComputeScale(c.size, 160.0f, kAttackMarkGameCamera), c.want, 1e-4f) << label;
    }
    // No camera in the slot: 0; a zero field of view: the upper bound.
    EXPECT_EQ(probe.ComputeScale(4.0f, 160.0f, 80), 0.0f);
    Move(mark, 500.0f, 400.0f, -10.0f);
    // This alters the camera in the shared table, so it comes after every check that needs the
    // 90-degree view.
    CameraTable_GetCamera(kAttackMarkGameCamera)->SetFovy(0);
    EXPECT_FLOAT_EQ(probe.ComputeScale(4.0f, 160.0f, kAttackMarkGameCamera), 2.0f);
}

TEST_F(AttackMarkTest, BreakEffectsSitFartherInTheLastStageAndTintsSaturate) {
    AttackMarkUpdater* mark = Mark(600.0f);
    GuageProbe probe(mark);
    struct Case {
        int32_t stage, scene;
        float z, distance;
    };
    // The near rule takes a quarter of the mark's distance but at least 12, so 10 gives 12 and 100
    // gives 25. In stage 3, scene 0 break effects go to twice the distance instead: 20 and 200.
    // Scene 1 of the same stage keeps the near rule.
    for (const Case& c : {Case{0, 0, -10.0f, 12.0f}, Case{0, 0, -100.0f, 25.0f}, Case{3, 0, -10.0f, 20.0f},
                          Case{3, 1, -10.0f, 12.0f}, Case{3, 0, -100.0f, 200.0f}}) {
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        Move(mark, 960.0f, 540.0f, c.z);
        s_Effects.clear();
        // A null colour leaves the effect untinted, and the second argument chooses between the
        // break effect (0) and the defeat effect (1).
        probe.SpawnBreakEffect(nullptr, 0);
        probe.SpawnBreakEffect(&kAttackMarkRed, 1);
        probe.SpawnHitSpark(kAttackMarkYellow);
        ASSERT_EQ(s_Effects.size(), 3u);
        const std::string label = "stage " + std::to_string(c.stage) + " scene " + std::to_string(c.scene);
        EXPECT_EQ(s_Effects[0].entry, kAttackMarkBreakEffect);
        EXPECT_FALSE(s_Effects[0].tinted);
        EXPECT_EQ(s_Effects[1].entry, kAttackMarkDefeatEffect);
        EXPECT_EQ(s_Effects[1].argb, 0xFFFF0000u);
        EXPECT_NEAR(s_Effects[0].translation.z, -c.distance, 1e-4f) << label;
        EXPECT_NEAR(s_Effects[0].translation.x, 0.0f, 1e-5f) << label;
        // The spark keeps the near rule in every stage.
        EXPECT_NEAR(s_Effects[2].translation.z, -std::max(12.0f, -c.z * 0.25f), 1e-4f) << label;
        EXPECT_EQ(s_Effects[2].argb, 0xFFFFFF00u);
    }
    struct Tint {
        float r, g, b;
        uint32_t want;
    };
    // Each expected byte is the low byte of the channel times 255, cut to an integer. 0.5 gives
    // 127, or 7F; 2.0 gives 510 = 0x1FE, which leaves FE; -1.0 gives -255, which leaves 01. NaN is
    // expected as 00 and a huge value as FF.
    for (const Tint& t : {Tint{1.0f, 0.5f, 0.0f, 0xFFFF7F00u}, Tint{0.0f, 0.0f, 1.0f, 0xFF0000FFu},
                          Tint{2.0f, 0.0f, 0.0f, 0xFFFE0000u}, Tint{-1.0f, 0.0f, 0.0f, 0xFF010000u},
                          Tint{std::numeric_limits<float>::quiet_NaN(), 1e30f, 0.0f, 0xFF00FF00u}}) {
        EXPECT_EQ(UIAttackMarkEffect_Tint(t.r, t.g, t.b), t.want) << t.r << " " << t.g << " " << t.b;
    }
}

TEST_F(AttackMarkTest, ZeroTuningValuesPlayTheAppearAtOnceAndPutTheRingsOnTheMark) {
    SetTuning("ATTACK_MARK_FADE_IN_FRAME", 0.0);
    SetTuning("ATTACK_MARK_FADE_IN_SPEED_RATE", 0.0);
    AttackMarkUpdater* mark = Mark(600.0f);
    UIAttackMarkBase* widget = UIMgr_CreateAttackMarkGauge(mark, 2);
    const RecordedSlot& ring0 = Slot(widget->GetSlot(MARK_RING0));
    // With no fade-in the ring must already stand at frame 17. The finite checks guard against a
    // speed computed by dividing by the zero tuning values.
    EXPECT_FLOAT_EQ(ring0.frame, 17.0f);
    EXPECT_TRUE(std::isfinite(ring0.speed));
    EXPECT_TRUE(std::isfinite(Slot(widget->GetSlot(MARK_TIME_BAR)).speed));
    EXPECT_EQ(FramesUntilState(widget, ATTACK_MARK_UI_RUNNING), 1);

    // With fade-in frames the rings fly in; a zero ease puts them straight on the mark.
    SetTuning("ATTACK_MARK_FADE_IN_FRAME", 28.0);
    AttackMarkUpdater* other = Mark(600.0f, 300.0f, 200.0f);
    UIAttackMarkBase* flying = UIMgr_CreateAttackMarkGauge(other, 1);
    Move(other, 300.0f, 200.0f, -10.0f);
    Frame();
    const RecordedSlot& start = Slot(flying->GetSlot(MARK_RING0));
    // The ring starts on the far side of the screen centre, half as far out as the mark: (960 -
    // 300) / 2 + 960 = 1290 across and (540 - 200) / 2 + 540 = 710 down.
    EXPECT_FLOAT_EQ(start.position[0], (960.0f - 300.0f) * 0.5f + 960.0f);
    EXPECT_FLOAT_EQ(start.position[1], (540.0f - 200.0f) * 0.5f + 540.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(Slot(flying->GetSlot(MARK_RING0)).position[0], 300.0f);
    EXPECT_FLOAT_EQ(Slot(flying->GetSlot(MARK_RING0)).position[1], 200.0f);
}

TEST_F(AttackMarkTest, TheManagerListsScreenRecordsAndTheAimPointsWorldPositions) {
    AttackMarkUpdater* live = Mark(600.0f);
    UIMgr_CreateAttackMarkGauge(live, 1);
    live->SetWorldPosition(1.0f, 2.0f, -30.0f);
    Move(live, 700.0f, 350.0f, -30.0f);
    AttackMarkUpdater* beaten = Mark(500.0f);
    UIMgr_CreateAttackMarkGauge(beaten, 1);
    // A defeated mark keeps its widget for the animation but must drop out of both lists, so each
    // is expected to hold just the live mark.
    beaten->NotifyDefeated();
    std::vector<D3DXVECTOR4> screen;
    UIMgr_GetAttackMarkPositions(&screen);
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].x, 700.0f);
    EXPECT_EQ(screen[0].y, 350.0f);
    EXPECT_EQ(screen[0].w, 1.0f);
    std::vector<D3DXVECTOR4> world;
    UIMgr_CollectAimPoints(&world);
    ASSERT_EQ(world.size(), 1u);
    // The expected x is 0 and not the 1 passed to SetWorldPosition before the Move.
    EXPECT_EQ(world[0].x, 0.0f);
    EXPECT_EQ(world[0].z, -30.0f);
    EXPECT_EQ(world[0].w, 1.0f);
}
