// The updater's projection and the companions of the border and invisible mark types.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "objects/attack_mark/attack_mark_companions.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scene/entity_fixture.h"

namespace {

using K::UTILITY::Delegate0;

// Steps an attack mark's updater and its border and invisible companions by hand and checks their
// projection, timing, signals and departure from the scene. A companion receives the updater when
// it is built; the tests then call Update or Main and read the owner's highlight count, the node's
// dead flag and counted signals. PlacedAt supplies unrotated matrices for the nodes. The fixture
// sets the script values and the shared mark clock before any object is made, and clears the clock
// before the scripts are released.
KaMatrix PlacedAt(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// The delegates keep a pointer to this counter, so it has to outlive the last signal that can
// reach it.
struct SignalCounter {
    int32_t calls = 0;
    void On() { ++calls; }
};

class AttackMarkCompanionTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(ScriptMgr_Init());
        // The frame numbers, colours and widths expected below are worked out from these values,
        // so changing one shifts the expectations of several tests.
        SetScriptGlobalNumber("ATTACK_MARK_FADEIN_FRAME", 20);
        SetScriptGlobalNumber("TIME_BAR_FLASH_TIME", 30);
        SetScriptGlobalNumber("TIME_BAR_LAST_RED_TIME", 20);
        SetScriptGlobalNumber("ENEMY_BORDER_WIDTH", 2);
        SetScriptGlobalNumber("ENEMY_BORDER_FINAL_WIDTH", 5);
        SetScriptGlobalNumber("ATTACK_MARK_INIT_COLOR_R", 255);
        SetScriptGlobalNumber("ATTACK_MARK_INIT_COLOR_G", 0);
        SetScriptGlobalNumber("ATTACK_MARK_INIT_COLOR_B", 255);
        SetScriptGlobalNumber("ATTACK_MARK_INIT_COLOR_A", 255);
        AttackMark_SetClock(SpeederNOGS::GetInstance());
    }
    void TearDown() override {
        // The clock is shared by all marks, so it is cleared here and not carried into the next
        // test.
        AttackMark_SetClock(nullptr);
        ScriptMgr_Release();
        EntityTest::TearDown();
    }
};

TEST_F(AttackMarkCompanionTest, UpdaterFollowsItsNodeUntilFrozenAndProjectsOnSetNode) {
    auto* updater = new AttackMarkUpdater(130.0f, 0.7f, 0);
    SignalCounter positions;
    updater->GetPositionUpdatedSignal().Connect(Delegate0<void>(&positions, &SignalCounter::On));
    updater->PostMain();
    EXPECT_EQ(positions.calls, 0) << "no node: no projection";

    auto* node = new SceneNode(nullptr, PlacedAt(1, 2, 3));
    node->Attach(updater);
    EXPECT_EQ(positions.calls, 1) << "SetNode projects at once";
    EXPECT_FLOAT_EQ(updater->GetWorldPosition()[0], 1.0f);
    EXPECT_FLOAT_EQ(updater->GetScreenPosition()[0], -1000.0f) << "no game camera: off screen";

    // The node has no parent, so its local matrix is also its world matrix and the new position
    // can be compared directly.
    node->SetLocalMatrix(PlacedAt(4, 5, 6));
    node->Main();  // runs the updater's PostMain
    EXPECT_FLOAT_EQ(updater->GetWorldPosition()[1], 5.0f);
    updater->Freeze();
    node->SetLocalMatrix(PlacedAt(9, 9, 9));
    node->Main();
    EXPECT_FLOAT_EQ(updater->GetWorldPosition()[0], 4.0f) << "frozen where defeated";
    // One call comes from attaching and one from each of the two Main calls, including the one
    // after Freeze: freezing holds the world position but does not stop the projection.
    EXPECT_EQ(positions.calls, 3) << "projected on every frame";
    node->Release();
    updater->Release();
}

// The second row traced: t = (110 - 96.1 + 20) / 60 = 0.565, and (0.565 - 0.33) / (0.8 - 0.33) =
// 0.5. Half way from the initial colour (1, 0, 1) to yellow (1, 1, 0) is (1, 0.5, 0.5).
TEST_F(AttackMarkCompanionTest, BorderLookFollowsTheTimeBar) {
    const float initial[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        float remaining;
        float colour[4];
        float width;
    };
    // Time limit 130, fade-in 20, flash 30, last red 20: t = (110 - remaining + 20) / 60; flashing
    // from 70 remaining, red from 40.
    const Case cases[] = {
        {111.0f, {1, 0, 1, 1}, 2},        // t < 0.33: the initial colour
        {96.1f, {1, 0.5f, 0.5f, 1}, 2},   // half way between 0.33 and 0.8
        {75.0f, {1, 1, 0, 1}, 2},         // 0.8 <= t < 1: yellow
        {70.0f, {1, 0, 0, 1}, 2},         // flashing, p = 0: red
        {67.0f, {1, 0.5f, 0, 1}, 2},    // p = 3: half way to yellow
        {65.5f, {1, 1, 0, 1}, 2},       // p = 4: yellow
        {40.0f, {1, 0, 0, 1}, 5},       // last red, final width
        {1.0f, {1, 0, 0, 1}, 5},
    };
    for (const Case& c : cases) {
        const BorderLook look = AttackMarkBorderLook(c.remaining, 130.0f, initial);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(look.colour[i], c.colour[i], 0.02f) << c.remaining << " [" << i << "]";
        EXPECT_FLOAT_EQ(look.width, c.width) << c.remaining;
    }
}

TEST_F(AttackMarkCompanionTest, BorderSwitchesOnAfterTheFadeInAndReportsTimeUpEveryFrameAfterTheEnd) {
    auto* updater = new AttackMarkUpdater(130.0f, 0.7f, 0);
    auto* owner = new EntityObj(nullptr, 0, "owner");
    auto* border = new HighlightBorderMark(updater, owner, false);
    SignalCounter timeUps;
    updater->GetTimeUpSignal().Connect(Delegate0<void>(&timeUps, &SignalCounter::On));
    border->SetBorderFlag(1);
    std::vector<int32_t> onAt;
    // Runs two frames past the limit of 130, which shows that the border repeats its time-up
    // signal instead of sending it once.
    for (int frame = 1; frame <= 132; ++frame) {
        border->Update();
        if (frame == 19 || frame == 20) onAt.push_back(owner->GetHighlightCount());
        // At frame 95 there are 130 - 95 = 35 left, below the 40 at which the last red stretch
        // begins; the fourth colour component carries the width.
        if (frame == 95) {
            EXPECT_FLOAT_EQ(owner->GetHighlightColor()[3], 5.0f) << "final width";
        }
    }
    EXPECT_EQ(onAt, (std::vector<int32_t>{0, 1})) << "switched on at frame 20";
    EXPECT_EQ(timeUps.calls, 3) << "frames 130, 131 and 132";
    EXPECT_EQ(updater->m_TimeOver, 1);
    EXPECT_EQ(owner->GetHighlightCount(), 0) << "switched off at the end";
    updater->Release();  // the border forgets the updater
    // The border is stepped once more with its updater gone and must not read it any longer.
    border->Update();
    border->Release();
    owner->Release();
}

TEST_F(AttackMarkCompanionTest, InvisibleMarkReportsTheTimeUpOnceAndLeaves) {
    auto* updater = new AttackMarkUpdater(5.0f, 0.7f, 0);
    auto* invisible = new InvisibleMark(updater);
    auto* node = new SceneNode(nullptr, PlacedAt(0, 0, 0));
    node->Attach(invisible);
    SignalCounter timeUps;
    updater->GetTimeUpSignal().Connect(Delegate0<void>(&timeUps, &SignalCounter::On));
    // Ten updates against a limit of 5: unlike the border, the invisible mark signals once and
    // marks its node dead, so the remaining updates add nothing.
    for (int frame = 0; frame < 10; ++frame) invisible->Update();
    EXPECT_EQ(timeUps.calls, 1);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    invisible->Release();
    updater->Release();
}

TEST_F(AttackMarkCompanionTest, BorderLeavesTenGameFramesAfterDefeat) {
    auto* updater = new AttackMarkUpdater(130.0f, 0.7f, 0);
    auto* owner = new EntityObj(nullptr, 0, "owner");
    auto* border = new HighlightBorderMark(updater, owner, false);
    auto* node = new SceneNode(nullptr, PlacedAt(0, 0, 0));
    node->Attach(border);
    // 25 updates take the border past the fade-in of 20, so there is a highlight for the defeat to
    // switch off.
    for (int frame = 0; frame < 25; ++frame) border->Update();
    EXPECT_EQ(owner->GetHighlightCount(), 1);
    // Freeze switches the highlight off at once, without an update. The border itself stays for
    // nine more updates and leaves on the tenth.
    updater->Freeze();
    EXPECT_EQ(owner->GetHighlightCount(), 0) << "off at defeat";
    for (int frame = 0; frame < 9; ++frame) border->Update();
    EXPECT_FALSE(node->IsDead());
    border->Update();
    EXPECT_TRUE(node->IsDead());
    node->Release();
    border->Release();
    updater->Release();
    owner->Release();
}

TEST_F(AttackMarkCompanionTest, CompanionsLeaveTheSceneWhenTheirUpdaterGoes) {
    for (const bool border : {true, false}) {
        const char* what = border ? "border" : "invisible";
        auto* updater = new AttackMarkUpdater(130.0f, 0.7f, 0);
        auto* owner = new EntityObj(nullptr, 0, "owner");
        HighlightBorderMark* borderMark = border ? new HighlightBorderMark(updater, owner, false) : nullptr;
        // The invisible mark is not given the owner, so the owner's highlight count must stay 0
        // throughout that round.
        InvisibleMark* invisibleMark = border ? nullptr : new InvisibleMark(updater);
        // The cast gives both arms a common type, since the two companion classes are only related
        // through their base.
        SceneObj* companion = border ? static_cast<SceneObj*>(borderMark) : invisibleMark;
        const auto runMain = [&] { border ? borderMark->Main() : invisibleMark->Main(); };
        auto* node = new SceneNode(nullptr, PlacedAt(0, 0, 0));
        node->Attach(companion);
        for (int frame = 0; frame < 25; ++frame) runMain();
        EXPECT_EQ(owner->GetHighlightCount(), border ? 1 : 0) << what << ": border on after the fade-in";
        EXPECT_FALSE(node->IsDead()) << what;
        // Releasing the updater alone must take the companion out of the scene; the companion and
        // its node still belong to the test and are released further down.
        updater->Release();
        EXPECT_TRUE(node->IsDead()) << what << ": removed with the updater";
        EXPECT_EQ(owner->GetHighlightCount(), 0) << what << ": no highlight left behind";
        runMain();  // a removed companion no longer reads the updater
        EXPECT_EQ(owner->GetHighlightCount(), 0) << what;
        node->Release();
        companion->Release();
        owner->Release();
    }
}

TEST_F(AttackMarkCompanionTest, BorderTimeRunsOnTheAttackMarkClock) {
    SetFrameDelta(0.5f);  // game time at half speed
    struct Case {
        Speeder* clock;
        float remaining;
    };
    // Twenty updates with a frame delta of 0.5: the first clock ignores it and takes 20 off,
    // leaving 110, while the second follows game time and takes 10 off, leaving 120.
    for (const Case& c : {Case{SpeederNOGS::GetInstance(), 110.0f}, Case{SpeederGS::Instance(), 120.0f}}) {
        AttackMark_SetClock(c.clock);
        auto* updater = new AttackMarkUpdater(130.0f, 0.7f, 0);
        // Without an owner there is nothing to highlight, but the border still has to keep its
        // time.
        auto* border = new HighlightBorderMark(updater, nullptr, false);
        for (int frame = 0; frame < 20; ++frame) border->Update();
        EXPECT_FLOAT_EQ(border->GetRemaining(), c.remaining);
        border->Release();
        updater->Release();
    }
    // The frame delta is shared state, so it goes back to full speed for the tests that follow.
    SetFrameDelta(1.0f);
}

}  // namespace
