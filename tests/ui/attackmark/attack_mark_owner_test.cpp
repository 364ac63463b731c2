// Attack marks over the real UI manager: the marker each mark type creates, a protected last mark
// waiting for its marker's lead time, the mark forgetting a marker the manager deleted, and the
// optional screen sprite that follows the mark.
#include <gtest/gtest.h>

#include <string>

#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_companions.h"
#include "scene/node/scene_node.h"
#include "player/shot_hit_info.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/attackmark/attack_mark_fixture.h"
#include "ui/ui_mgr_entries.h"

using namespace uitest;

namespace {

// The caller owns the returned mark and has to call Release on it. A gaugeHp of -1 leaves the ring
// count to hp, as the type 4 rows of the marker table show.
AttackMark* NewMark(int32_t type, float hp, float gaugeHp, float timeLimit = 130.0f, float protectTime = 0.0f) {
    AttackMarkDesc desc;
    desc.type = type;
    desc.hp = hp;
    desc.gaugeHp = gaugeHp;
    desc.timeLimit = timeLimit;
    desc.ownCollision = 0;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new AttackMark(desc, nullptr, -1, identity, false, protectTime);
}

// Goes through the mark's own shot handler and not its updater, so the last-mark protection has
// its say before hit points are lost.
void ShootMark(AttackMark* mark, float damage) {
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = damage;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
}

// Rings of a widget, negative for a flash marker.
int32_t RingsOf(UIAttackMarkBase* widget) {
    // A null widget passes through every cast as null and ends at 0. The marker table relies on
    // this for the types that create no widget.
    if (dynamic_cast<UIAttackMark_Guage_One*>(widget) != nullptr) return 1;
    if (dynamic_cast<UIAttackMark_Guage_Two*>(widget) != nullptr) return 2;
    if (dynamic_cast<UIAttackMark_Guage_Three*>(widget) != nullptr) return 3;
    if (dynamic_cast<UIAttackMark_Flash_One*>(widget) != nullptr) return -1;
    if (dynamic_cast<UIAttackMark_Flash_Two*>(widget) != nullptr) return -2;
    if (dynamic_cast<UIAttackMark_Flash_Three*>(widget) != nullptr) return -3;
    return 0;
}

TEST_F(AttackMarkTest, EachMarkTypeCreatesItsMarker) {
    SetTuning("ENEMY_HP_FACTOR_TWO_PLAYER", 1.0);  // the fixture's players play on both sides
    struct Case {
        int32_t type;
        float hp, gaugeHp;
        bool stored;
        int32_t rings;  // 0: no widget; negative: flash rings
    };
    // Type 4 chooses its rings by hit points: 250 gives two, and a gauge value overrides hp, so 50
    // with a gauge of 350 gives three and 500 with a gauge of 90 gives one. Several types create a
    // widget that the mark does not keep, which is why stored and rings are separate columns.
    const Case cases[] = {
        {0, 100, -1, false, 0},   {1, 100, -1, true, 1},   {2, 100, -1, true, 2},    {3, 100, -1, true, 3},
        {4, 250, -1, false, 2},   {4, 50, 350, false, 3},  {4, 500, 90, false, 1},   {5, 100, -1, true, 3},
        {7, 100, -1, false, -1},  {9, 100, -1, false, -3}, {10, 300, -1, false, -2}, {13, 100, -1, true, 1},
        {15, 100, -1, true, 3},   {16, 100, -1, false, 1}, {17, 100, -1, false, 0},
    };
    for (const Case& c : cases) {
        AttackMark* mark = NewMark(c.type, c.hp, c.gaugeHp);
        UIAttackMarkBase* widget = nullptr;
        int32_t widgets = 0;
        // No frame runs between the cases, so widgets of earlier marks may still be listed.
        // Matching on the updater picks out this mark's widget, and the count shows up a second
        // one. The comma puts both assignments under the if.
        for (UIAttackMarkBase* w : m_Mgr->GetAttackMarks()) {
            if (w->GetUpdater() == mark->GetUpdater()) widget = w, ++widgets;
        }
        EXPECT_EQ(widgets, c.rings != 0 ? 1 : 0) << c.type;
        EXPECT_EQ(RingsOf(widget), c.rings) << c.type << " hp " << c.hp << " gauge " << c.gaugeHp;
        EXPECT_EQ(mark->GetMarker() != nullptr, c.stored) << c.type;
        // The pointers are compared only for types that keep their marker. For the others
        // GetMarker is null even when a widget was found.
        if (c.stored) {
            EXPECT_EQ(mark->GetMarker(), widget) << c.type;
        }
        mark->Release();
    }
}

TEST_F(AttackMarkTest, AProtectedLastMarkHoldsAtOneHpUntilTheMarkersLeadTime) {
    SetTuning("ENEMY_HP_FACTOR_TWO_PLAYER", 1.0);
    AttackMark* mark = NewMark(1, 5, -1, 130.0f, 30.0f);
    // The protection applies only to a mark flagged as the last one, so the flag is set by hand.
    // The unflagged mark at the end of the test has the same values and falls to its first shot.
    mark->m_LastMark = true;
    ASSERT_NE(mark->GetMarker(), nullptr);
    // The lead time is part of the limit worked out below, so a different value would shift the
    // frame at which the protection ends.
    ASSERT_FLOAT_EQ(mark->GetMarker()->GetLeadTime(), 10.0f);
    // After 89 updates 130 - 89 - 10 = 31 frames are left, one more than the protect time of 30,
    // so the mark is still held. A shot of 100 against 5 hit points then stops at 1.
    for (int frame = 0; frame < 89; ++frame) mark->Update();
    ASSERT_FLOAT_EQ(mark->GetElapsed(), 89.0f);
    ShootMark(mark, 100.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 1.0f);
    EXPECT_FALSE(mark->IsDefeated());
    mark->Update();  // elapsed 90: 30 >= 130 - 90 - 10
    ShootMark(mark, 100.0f);
    EXPECT_TRUE(mark->IsDefeated());
    mark->Release();

    AttackMark* notLast = NewMark(1, 5, -1, 130.0f, 30.0f);
    ShootMark(notLast, 100.0f);
    EXPECT_TRUE(notLast->IsDefeated()) << "only the last mark is protected";
    notLast->Release();
}

TEST_F(AttackMarkTest, AMarkForgetsTheMarkerTheManagerDeleted) {
    SetTuning("ENEMY_HP_FACTOR_TWO_PLAYER", 1.0);
    AttackMark* mark = NewMark(1, 5, -1, 100.0f, 30.0f);
    mark->m_LastMark = true;
    ASSERT_NE(mark->GetMarker(), nullptr);
    // With nothing elapsed the remaining time is 100 - 0 - 10 = 90, well above the protect time of
    // 30, so the marker still blocks the defeat.
    EXPECT_FALSE(mark->CanBeDefeated());
    Frames(120);  // the marker's time bar runs out and the manager deletes it
    EXPECT_TRUE(m_Mgr->GetAttackMarks().empty());
    // The manager owns the widget and deletes it on its own schedule. The mark has to clear its
    // pointer then, or the next protection check would read freed memory.
    EXPECT_EQ(mark->GetMarker(), nullptr);
    EXPECT_TRUE(mark->IsTimeUp()) << "the marker reported the end of its bar";
    EXPECT_TRUE(mark->CanBeDefeated()) << "no marker: defeat allowed";
    mark->Release();
}

TEST_F(AttackMarkTest, UpdaterProjectsThroughTheGameCameraOrStaysOffScreen) {
    struct Case {
        float z;
        bool onScreen;
    };
    // The game camera looks down -z, so -10 lies in front of it and 10 behind. Both nodes are on
    // the view axis, so the visible one must land on the screen centre.
    for (const Case& c : {Case{-10.0f, true}, Case{10.0f, false}}) {
        auto* updater = new AttackMarkUpdater(130.0f, 1.0f, 0);
        KaMatrix at;
        KaMatrixIdentity(&at);
        // Element 14 of the matrix is the z part of its translation.
        at.m[14] = c.z;
        auto* node = new SceneNode(nullptr, at);
        node->Attach(updater);
        const float* screen = updater->GetScreenPosition();
        // A coordinate of -1000 stands for off screen. The mark counts as visible only if neither
        // coordinate has that value.
        EXPECT_EQ(screen[0] != -1000.0f && screen[1] != -1000.0f, c.onScreen) << c.z;
        if (c.onScreen) {
            EXPECT_NEAR(screen[0], 960.0f, 1.0f);
            EXPECT_NEAR(screen[1], 540.0f, 1.0f);
        }
        node->Release();
        updater->Release();
    }
}

TEST_F(AttackMarkTest, CompanionsKeepTheCameraOnTheMark) {
    auto* updater = new AttackMarkUpdater(5.0f, 1.0f, 0);
    auto* invisible = new InvisibleMark(updater);
    // The recorded targets pile up over the test, so each companion is measured by the difference
    // from a count taken before it runs.
    const size_t before = CameraTargets();
    for (int frame = 0; frame < 8; ++frame) invisible->Update();
    // With a time limit of 5, updates 1 to 4 each add a target. The fifth uses up the time, and
    // the remaining ones add nothing.
    EXPECT_EQ(CameraTargets() - before, 4u) << "one target per frame while time remains";
    EXPECT_EQ(updater->m_TimeUp, 1);
    invisible->Release();

    // This key is spelled FADEIN, unlike the FADE_IN key that the gauge widgets read, so setting
    // one does not affect the other.
    SetTuning("ATTACK_MARK_FADEIN_FRAME", 2.0);
    auto* border = new HighlightBorderMark(updater, nullptr, false);
    border->SetBorderFlag(1);
    const size_t start = CameraTargets();
    for (int frame = 0; frame < 8; ++frame) border->Update();
    // Frames 2 to 4 lie inside the time bar after the fade-in, frames 5 to 8 after its end.
    EXPECT_EQ(CameraTargets() - start, 7u);
    EXPECT_EQ(updater->m_TimeOver, 1);
    // Both companions worked on the same updater, so it is released after them.
    border->Release();
    updater->Release();
}

TEST_F(AttackMarkTest, ScreenSpriteWaitsFollowsTheNodeAndGoesAtTheEndOfItsLifetime) {
    struct Case {
        const char* what;
        int32_t slot;
        bool hasNode;
        float z;  // of the node; the game camera looks down -z
        float delay, lifetime;
        int32_t unpausedAt;  // first draw that unpauses the slot; 0: none
        int32_t places;      // draws that placed the slot
        int32_t releasedAt;  // draw that released the slot; 0: none
    };
    // Delay and lifetime count from the same start. With a delay of 2 and a lifetime of 4 the slot
    // is unpaused on draw 3 and released on draw 4, having been placed on every draw up to then. A
    // lifetime of 0 means no end. Without a node, or with the node behind the camera, the slot is
    // never placed but is still unpaused and released on time.
    const Case cases[] = {
        {"delayed and timed", 400, true, -10.0f, 2.0f, 4.0f, 3, 4, 4},
        {"no delay, no lifetime", 400, true, -10.0f, 0.0f, 0.0f, 1, 6, 0},
        {"behind the camera", 400, true, 10.0f, 0.0f, 2.0f, 1, 0, 2},
        {"no node", 400, false, -10.0f, 1.0f, 3.0f, 2, 0, 3},
        {"slot 0 is no sprite", 0, true, -10.0f, 0.0f, 1.0f, 0, 0, 0},
        {"no sprite", -1, true, -10.0f, 0.0f, 1.0f, 0, 0, 0},
    };
    // Six draws go past the longest lifetime in the table, 4, so a second release would show up in
    // the log.
    constexpr int32_t kDraws = 6;
    for (const Case& c : cases) {
        // A type 0 mark creates no widget, so no marker adds slot calls to the log.
        AttackMark* mark = NewMark(0, 10, -1);
        SceneNode* node = nullptr;
        if (c.hasNode) {
            KaMatrix at;
            KaMatrixIdentity(&at);
            at.m[14] = c.z;
            node = new SceneNode(nullptr, at);
            node->Attach(mark->GetUpdater());
        }
        // The slot starts paused at (-1, -1), which lets the test tell an unpaused or placed
        // sprite from an untouched one.
        if (c.slot > 0) {
            m_Slots.CreateSlot(c.slot, 0, 0, 0);
            m_Slots.SetPause(c.slot, true);
            m_Slots.SetPosition(c.slot, -1.0f, -1.0f, 0.0f);
        }
        // The setup itself pauses and places the slot. Without clearing the log here those calls
        // would be counted as the mark's.
        m_Slots.ClearLog();
        mark->SetScreenSprite(c.slot, c.delay, c.lifetime);
        EXPECT_EQ(mark->GetScreenSpriteSlot(), c.slot) << c.what;

        const std::string slot = std::to_string(c.slot);
        int32_t unpausedAt = 0, releasedAt = 0;
        for (int32_t draw = 1; draw <= kDraws; ++draw) {
            mark->Draw();
            // The log keeps growing over the draws, so the first draw on which a call appears is
            // kept and later ones are ignored.
            if (unpausedAt == 0 && !m_Slots.Calls("pause " + slot + " 0").empty()) unpausedAt = draw;
            if (releasedAt == 0 && !m_Slots.Calls("release " + slot).empty()) releasedAt = draw;
            if (releasedAt != 0) {
                EXPECT_EQ(mark->GetScreenSpriteSlot(), -1) << c.what << " draw " << draw;
            }
        }
        EXPECT_EQ(unpausedAt, c.unpausedAt) << c.what;
        EXPECT_EQ(static_cast<int32_t>(m_Slots.Calls("place " + slot).size()), c.places) << c.what;
        EXPECT_EQ(releasedAt, c.releasedAt) << c.what;
        // This counts releases of any slot, not just the sprite's, so a stray release of another
        // slot fails as well.
        EXPECT_EQ(m_Slots.Calls("release").size(), c.releasedAt != 0 ? 1u : 0u) << c.what << ": released once";
        if (c.slot <= 0) {
            EXPECT_TRUE(m_Slots.Log().empty()) << c.what;
        }
        if (c.places > 0) {
            EXPECT_NEAR(Slot(c.slot).position[0], 960.0f, 1.0f) << c.what;
            EXPECT_NEAR(Slot(c.slot).position[1], 540.0f, 1.0f) << c.what;
        } else if (c.slot > 0) {
            EXPECT_EQ(Slot(c.slot).position[0], -1.0f) << c.what;
        }
        if (c.releasedAt == 0) {
            EXPECT_EQ(mark->GetScreenSpriteSlot(), c.slot) << c.what << ": kept";
            if (c.slot > 0) {
                EXPECT_TRUE(m_Slots.IsSlotUsed(c.slot)) << c.what;
            }
        }
        mark->Release();
        if (node != nullptr) node->Release();
        // A sprite without a lifetime is still in use here. It is released so that the next case
        // can create the same slot again.
        if (c.slot > 0 && m_Slots.IsSlotUsed(c.slot)) m_Slots.ReleaseSlot(c.slot);
    }
}

}  // namespace
