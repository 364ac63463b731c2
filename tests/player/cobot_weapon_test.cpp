/*
 * Checks the shared slot for the partner cannon and the life of the cannon in it. The enable, show
 * and remove calls write the global g_CobotWeapon; each frame step then updates the aim and the
 * marker first and the state second, depending on whether the cannon is usable and the trigger is
 * held. Usable means that both players play, aim close together and are in neither hold nor QTE
 * mode. A cannon that is put away leaves the slot at once but may stay in the scene to finish its
 * motion, so tests that look at it afterwards take their own reference first. Timing is read from
 * the steps counted and from the recorded sounds and port stops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/display_mode.h"
#include "game/script_globals.h"
#include "player/cannon/cobot_cannons.h"
#include "player/cannon/cobot_weapon_entries.h"
#include "player/cannon/zkn_cannon_bullet.h"
#include "player/firing_fixture.h"
#include "player/player_game_calls.h"
#include "player/player_mgr.h"
#include "scenegfx/math/ka_random.h"
#include "scene/node/scene_node.h"
#include "script/check/check_stage_script_mgr.h"
#include "ui/shootpoint/ui_gatling_marker.h"

namespace playertest {
namespace {

class CobotTest : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        Create();
        Join(0);
        Join(1);
        Step();
        // Sounds and stops from joining are dropped, so the tests count from zero.
        m_Sounds.cues.clear();
        m_Sounds.stops.clear();
    }
    void TearDown() override {
        CobotWeapon_ResetForTest();
        FiringTest::TearDown();
    }
    // Both guns on one byte point; the trigger of player 0 as given.
    void Aim(uint8_t x, uint8_t y, bool trigger = false) {
        // With both guns on one point the gap is zero, which meets the aim condition.
        m_Gun[0] = GunInput{x, y, trigger};
        m_Gun[1] = GunInput{x, y, false};
    }
    CobotWeapon* Active() const { return g_CobotWeapon; }
    int32_t Count(uint32_t id) const { return m_Sounds.Count(static_cast<int32_t>(id)); }
    // Steps until the active cannon reaches the state (at most limit steps); the steps taken.
    int32_t StepUntil(int32_t state, int32_t limit = 200) {
        // A step is taken before each look, so a state that holds already is reported after one
        // step at the earliest. A state not reached gives -1, which fails the callers' checks for
        // more than 0.
        for (int32_t i = 1; i <= limit; ++i) {
            Step();
            if (Active() != nullptr && Active()->GetState() == state) return i;
        }
        return -1;
    }
};

TEST_F(CobotTest, EnableRulesCreateKeepOrReplacePerKind) {
    CobotWeapon_EnableVlCannonCar(true);
    CobotWeapon* valorin = Active();
    ASSERT_NE(valorin, nullptr);
    EXPECT_EQ(valorin->GetKind(), COBOT_VALORIN_CAR);
    // ZKN car and the human forms only create when none is active.
    CobotWeapon_EnableZKNCannon(true);
    CobotWeapon_EnableVlCannonHuman(true, 0.2f);
    CobotWeapon_EnableCWCannonHuman(true, -0.9f);
    // The same pointer shows that the first cannon was kept and not made anew.
    EXPECT_EQ(Active(), valorin);
    // Off only for the own kind.
    CobotWeapon_EnableZKNCannon(false);
    CobotWeapon_RemoveCWCannonCar();
    EXPECT_EQ(Active(), valorin);
    // The others replace at once.
    CobotWeapon_EnableZKNCannonRobot(true);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetKind(), COBOT_ZKN_ROBOT);
    CobotWeapon_EnableCWCannonCar(true);
    EXPECT_EQ(Active()->GetKind(), COBOT_CRAGWHEEL_CAR);
    // The cannon is still hidden, so the slot is empty as soon as the call returns.
    CobotWeapon_EnableCWCannonCar(false);
    EXPECT_EQ(Active(), nullptr);
    CobotWeapon_EnableZKNCannon(true);
    EXPECT_EQ(Active()->GetKind(), COBOT_ZKN_CAR);
}

TEST_F(CobotTest, EntriesAreIdleWhileTheScriptCheckerRuns) {
    CheckStageScriptMgr_SetEnabled(true);
    CobotWeapon_EnableVlCannonCar(true);
    CobotWeapon_ShowCWCannonHuman(true, 0.0f);
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(Active(), nullptr);
    CobotWeapon_EnableVlCannonCar(true);
    CheckStageScriptMgr_SetEnabled(true);
    // Removing is idle too: the cannon made while checking was off survives a remove call made
    // while it is on.
    CobotWeapon_RemoveVlCannonCar();
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_NE(Active(), nullptr);
}

TEST_F(CobotTest, PutAwayWhileHiddenLeavesAtOnceAndClearsTheCannonPlayer) {
    CobotWeapon_EnableZKNCannon(true);
    PlayerMgr_SetAllyCannonPlayer(1);
    CobotWeapon* cannon = Active();
    // The extra reference keeps the cannon readable after it has left the slot; the Release at the
    // end gives it back.
    cannon->Grab();
    EXPECT_EQ(cannon->GetState(), COBOT_HIDDEN);
    CobotWeapon_EnableZKNCannon(false);
    EXPECT_EQ(Active(), nullptr);
    // 0 and 1 name a player; 2 is the value after clearing.
    EXPECT_EQ(PlayerMgr_GetAllyCannonPlayer(), 2);
    // Detached from its node or on a node marked dead, the cannon counts as gone either way.
    EXPECT_EQ(cannon->GetNode() == nullptr || cannon->GetNode()->IsDead(), true);
    cannon->Release();
}

TEST_F(CobotTest, PutAwayWhileShownRetractsBeforeLeaving) {
    Aim(128, 128);
    CobotWeapon_EnableZKNCannon(true);
    CobotWeapon* cannon = Active();
    cannon->Grab();
    // The cannon must be out before it is put away, because a hidden one has nothing to retract
    // and leaves at once.
    ASSERT_GT(StepUntil(COBOT_READY), 0);
    // The game manager's cleanup reaches the cannons through the default game calls.
    PlayerMgr_SetAllyCannonPlayer(1);
    PlayerGameCalls defaults;
    defaults.ResetCobot(0);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(PlayerMgr_GetAllyCannonPlayer(), 2);
    EXPECT_EQ(cannon->GetState(), COBOT_PUT_AWAY);
    EXPECT_EQ(Count(kCobotRetractSE), 1);
    // The slot is already empty, but the node lives on so that the put-away motion can be played.
    EXPECT_FALSE(cannon->GetNode()->IsDead());
    // A second call finds the slot empty and must cope with that.
    defaults.ResetCobot(1);
    // Without motion data the put-away motion is over at once: the cannon leaves next frame.
    Step();
    EXPECT_TRUE(cannon->GetNode() == nullptr || cannon->GetNode()->IsDead());
    cannon->Release();
}

TEST_F(CobotTest, ShowAndHideOfTheHumanFormsAndTheHeightSetter) {
    // The Valorin show does not create a cannon, while the Cragwheel show below does and starts
    // the deploy within the call.
    CobotWeapon_ShowVlCannonHuman(true);
    EXPECT_EQ(Active(), nullptr);
    CobotWeapon_ShowCWCannonHuman(true, 0.5f);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetKind(), COBOT_CRAGWHEEL_HUMAN);
    EXPECT_EQ(Active()->GetState(), COBOT_DEPLOY);
    EXPECT_FLOAT_EQ(Active()->GetSide(0).modelOffset.y, 0.5f);
    // On a cannon that is already out the call changes the height of both sides and leaves the
    // sideways offsets at -2.4 and 2.4.
    CobotWeapon_ShowCWCannonHuman(true, 1.25f);
    EXPECT_FLOAT_EQ(Active()->GetSide(0).modelOffset.y, 1.25f);
    EXPECT_FLOAT_EQ(Active()->GetSide(1).modelOffset.y, 1.25f);
    EXPECT_FLOAT_EQ(Active()->GetSide(0).modelOffset.x, -2.4f);
    EXPECT_FLOAT_EQ(Active()->GetSide(1).modelOffset.x, 2.4f);
    // The Valorin show acts only on its own kind.
    CobotWeapon_ShowVlCannonHuman(false);
    EXPECT_EQ(Active()->GetState(), COBOT_DEPLOY);
    // This hide leaves the cannon as it is, even though its state would allow a retract.
    CobotWeapon_HideCWCannonCar();
    EXPECT_EQ(Active()->GetState(), COBOT_DEPLOY);
    CobotWeapon_ShowCWCannonHuman(false, 0.0f);
    EXPECT_EQ(Active()->GetState(), COBOT_RETRACT);

    // The car form replaces the active cannon. The Cragwheel show that follows finds another kind
    // in the slot and neither replaces nor shows it.
    CobotWeapon_EnableVlCannonCar(true);
    CobotWeapon_ShowCWCannonHuman(true, 0.0f);
    EXPECT_EQ(Active()->GetKind(), COBOT_VALORIN_CAR);
    EXPECT_EQ(Active()->GetState(), COBOT_HIDDEN);
}

TEST_F(CobotTest, UsableOnlyWhenBothPlayAimCloseAndNoHoldOrQTE) {
    CobotWeapon_EnableZKNCannon(true);
    Aim(128, 128);
    Step();
    EXPECT_TRUE(Active()->IsUsable());
    // No step is needed between these changes: IsUsable asks for the modes at the moment of the
    // call.
    PlayerMgr_SetQTEMode();
    EXPECT_FALSE(Active()->IsUsable());
    PlayerMgr_ResetQTEMode();
    PlayerMgr_SetHoldMode(1);
    EXPECT_FALSE(Active()->IsUsable());
    PlayerMgr_ResetHoldMode(-1);
    EXPECT_TRUE(Active()->IsUsable());
    // Aim gaps around the limit: find the byte gap whose pixel distance crosses 200.
    m_Gun[1].x = 128;
    // One byte is about 7.5 pixels on a display 1920 wide, so 26 bytes (about 196 pixels) are
    // still close enough and 27 (about 203) are not. The loop stops at the first gap over the
    // limit, and its bound keeps the byte from wrapping round.
    for (uint8_t x = 129; x < 255; ++x) {
        m_Gun[0].x = x;
        Step();
        // Both guns keep the same height, so the sideways difference is the whole distance.
        const float gap = CobotWeapon_GetPlayerAimPoint(0).x - CobotWeapon_GetPlayerAimPoint(1).x;
        EXPECT_EQ(Active()->IsUsable(), gap < kCobotAimLimit) << "gap " << gap;
        if (gap >= kCobotAimLimit) break;
    }
}

TEST_F(CobotTest, OnePlayerNeverMakesItUsable) {
    // The aims coincide, so the missing second player is the one reason left for the cannon to
    // stay hidden.
    P(1)->SetState(PLAYER_STATE_OUT);
    Aim(128, 128);
    CobotWeapon_EnableZKNCannon(true);
    Steps(5);
    EXPECT_FALSE(Active()->IsUsable());
    EXPECT_EQ(Active()->GetState(), COBOT_HIDDEN);
}

TEST_F(CobotTest, CycleEntrySoundsOnTheOwnPortAndTheCadenceOfAHeldTrigger) {
    // The trigger is held from the start, so the cannon fires in its first frame in ready.
    Aim(128, 128, true);
    CobotWeapon_EnableVlCannonCar(true);
    const int32_t port = Active()->GetSEPort();
    Step();
    EXPECT_EQ(Active()->GetState(), COBOT_DEPLOY);
    ASSERT_EQ(Count(kCobotDeploySE), 1);
    for (const Cue& cue : m_Sounds.cues) {
        if (cue.id == static_cast<int32_t>(kCobotDeploySE)) {
            EXPECT_EQ(cue.port, port);
        }
    }
    // The own port is stopped before each of its sounds.
    ASSERT_EQ(std::count(m_Sounds.stops.begin(), m_Sounds.stops.end(), port), 1);
    // 40 frames of deploy, a frame to change to ready, a frame in ready that fires.
    EXPECT_EQ(StepUntil(COBOT_RECOIL), 42);
    // One stop for the deploy sound and one for the ready sound. The shot has sounded as well by
    // now but has not stopped this port.
    EXPECT_EQ(std::count(m_Sounds.stops.begin(), m_Sounds.stops.end(), port), 2);
    EXPECT_EQ(Count(kCobotReadySE), 1);
    EXPECT_EQ(Count(kCobotShotSE), 1);
    // Held down: one shot every 43 frames.
    const int32_t shots = Count(kCobotShotSE);
    int32_t frames = 0;
    // The first shot is already counted, so the loop ends with the second and the steps taken are
    // the time between the two.
    while (Count(kCobotShotSE) == shots && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 43);
    EXPECT_EQ(Count(kCobotReadySE), 2);  // deploy done, then the first recoil done
}

TEST_F(CobotTest, LosingTheAimMidDeployRetractsFromTheReachedFrameThenHides) {
    Aim(128, 128);
    CobotWeapon_EnableZKNCannon(true);
    // Five frames are well short of the 40 that a deploy takes.
    Steps(5);
    ASSERT_EQ(Active()->GetState(), COBOT_DEPLOY);
    m_Gun[0].x = 255;
    m_Gun[1].x = 0;
    Step();
    EXPECT_EQ(Active()->GetState(), COBOT_RETRACT);
    EXPECT_EQ(Count(kCobotRetractSE), 1);
    EXPECT_GT(StepUntil(COBOT_HIDDEN, 60), 0);
}

// Aim points and the shot's clamp are both in display pixels, on any display.
TEST_F(CobotTest, JitteredShotPointsStayWithin25PixelsAndOnScreen) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // The pixel values further down hold for this display size alone, so the test stops here on
    // another one.
    ASSERT_EQ(width, 1920u) << "the test runs on the full-HD display";
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    CobotWeapon_EnableZKNCannon(true);
    // At 0 and 255 the random offset can point off the screen, which puts the clamp to work; 128
    // leaves room on both sides.
    for (const uint8_t x : {uint8_t{0}, uint8_t{128}, uint8_t{255}}) {
        Aim(x, x);
        // The offset is random, so one step would prove little.
        for (int32_t i = 0; i < 20; ++i) {
            Step();
            const KaVector& aim = Active()->GetAimPoint();
            const KaVector& shot = Active()->GetShotAimPoint();
            EXPECT_LE(std::fabs(shot.x - aim.x), 25.0f);
            EXPECT_LE(std::fabs(shot.y - aim.y), 25.0f);
            EXPECT_GE(shot.x, 0.0f);
            EXPECT_LE(shot.x, w);
            EXPECT_GE(shot.y, 0.0f);
            EXPECT_LE(shot.y, h);
        }
    }
    // The lower right of the full-HD screen, beyond the old 1280 x 720 area.
    Aim(239, 236);  // (1800, 1000) within a pixel
    // 239 / 255 x 1920 is about 1800, and 236 / 255 x 1080 about 1000. A clamp to 1280 x 720 would
    // pull the shot 520 pixels to the left, far outside the tolerance.
    for (int32_t i = 0; i < 20; ++i) {
        Step();
        const KaVector& aim = Active()->GetAimPoint();
        ASSERT_NEAR(aim.x, 1800.0f, 1.0f);
        ASSERT_NEAR(aim.y, 1000.0f, 1.0f);
        const KaVector& shot = Active()->GetShotAimPoint();
        // 25 pixels of offset and one for the rounding of the aim itself.
        EXPECT_LE(std::fabs(shot.x - 1800.0f), 26.0f);
        EXPECT_LE(std::fabs(shot.y - 1000.0f), 26.0f);
    }
}

// The turret rules' offsets are those of the 1280 x 720 display and scale with the display.
TEST_F(CobotTest, TurretScreenPointsByClassAndHeight) {
    const KaVector aim{400.0f, 300.0f, 0.0f, 1.0f};
    struct Case {
        int32_t kind;
        float height;
        int32_t side;
        float x, y;     // on the 1280 x 720 display
        float fx, fy;   // on the 1920 x 1080 display
    };
    // Worked for the aim (400, 300): the right half is half the aim plus half the width, 200 + 640
    // = 840 on the small display and 200 + 960 = 1160 on the large one. The left half is 200 on
    // both. The Valorin car takes the middle between aim and screen centre, (400 + 640) / 2 = 520,
    // and lies 140 pixels below it at 720 lines, 210 at 1080.
    const Case cases[] = {
        {COBOT_ZKN_CAR, 0.0f, 0, 400.0f, 300.0f, 400.0f, 300.0f},
        {COBOT_ZKN_ROBOT, 0.0f, 0, 840.0f, 300.0f, 1160.0f, 300.0f},
        {COBOT_VALORIN_CAR, 0.0f, 0, 520.0f, 470.0f, 680.0f, 630.0f},
        {COBOT_VALORIN_HUMAN, 0.4f, 0, 840.0f, 300.0f, 1160.0f, 300.0f},
        {COBOT_VALORIN_HUMAN, 1.0f, 0, 400.0f, 300.0f, 400.0f, 300.0f},
        {COBOT_VALORIN_HUMAN, 1.5f, 0, 840.0f, 510.0f, 1160.0f, 690.0f},
        {COBOT_CRAGWHEEL_HUMAN, -0.9f, 0, 200.0f, 440.0f, 200.0f, 560.0f},
        {COBOT_CRAGWHEEL_HUMAN, -0.9f, 1, 840.0f, 440.0f, 1160.0f, 560.0f},
    };
    // The rules themselves on both displays.
    const CobotTurretRule rules[] = {CobotTurretRule::Aim,      CobotTurretRule::ByHeight, CobotTurretRule::HalfCentre,
                                     CobotTurretRule::ByHeight, CobotTurretRule::ByHeight, CobotTurretRule::ByHeight,
                                     CobotTurretRule::LeftHalf, CobotTurretRule::RightHalf};
    // Rules and cases are paired by position, so a row added to one list needs its partner at the
    // same place in the other.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const KaVector hd = CobotTurretScreenPoint(rules[i], c.height, aim, 1280.0f, 720.0f);
        const KaVector full = CobotTurretScreenPoint(rules[i], c.height, aim, 1920.0f, 1080.0f);
        EXPECT_FLOAT_EQ(hd.x, c.x) << "case " << i;
        EXPECT_FLOAT_EQ(hd.y, c.y) << "case " << i;
        EXPECT_FLOAT_EQ(full.x, c.fx) << "case " << i;
        EXPECT_FLOAT_EQ(full.y, c.fy) << "case " << i;
    }
    // Each class picks its rule, on the display the test runs on.
    for (const Case& c : cases) {
        // The car form of ZKN and the human forms are created only into an empty slot, so the
        // cannon of the previous row has to go first.
        CobotWeapon_ResetForTest();
        if (c.kind == COBOT_ZKN_CAR) CobotWeapon_EnableZKNCannon(true);
        if (c.kind == COBOT_ZKN_ROBOT) CobotWeapon_EnableZKNCannonRobot(true);
        if (c.kind == COBOT_VALORIN_CAR) CobotWeapon_EnableVlCannonCar(true);
        if (c.kind == COBOT_VALORIN_HUMAN) CobotWeapon_EnableVlCannonHuman(true, c.height);
        if (c.kind == COBOT_CRAGWHEEL_HUMAN) CobotWeapon_EnableCWCannonHuman(true, c.height);
        ASSERT_NE(Active(), nullptr);
        // The aim is passed in, so neither the guns nor a step affect the result.
        const KaVector p = Active()->GetTurretScreenPoint(c.side, aim);
        EXPECT_FLOAT_EQ(p.x, c.fx) << "kind " << c.kind << " height " << c.height;
        EXPECT_FLOAT_EQ(p.y, c.fy) << "kind " << c.kind << " height " << c.height;
    }
}

TEST_F(CobotTest, TheMarkerFollowsTheAimExceptWhileRetracting) {
    Aim(128, 128);
    CobotWeapon_EnableZKNCannon(true);
    Step();
    const float x = Active()->GetAimPoint().x;
    EXPECT_FLOAT_EQ(Active()->GetAimMarker().GetPointX(), x);
    // The aim step comes before the state step: this frame's aim step sees the retract.
    Active()->SetState(COBOT_RETRACT);
    Aim(40, 128);
    Step();
    // The aim itself has moved, so the marker stands still because of the retract and not for want
    // of a new aim.
    EXPECT_NE(Active()->GetAimPoint().x, x);
    EXPECT_FLOAT_EQ(Active()->GetAimMarker().GetPointX(), x);
    // Without motion data the retract is over within that same step, so the aim step of the next
    // frame lets the marker follow again.
    ASSERT_NE(Active()->GetState(), COBOT_RETRACT);
    Step();
    EXPECT_FLOAT_EQ(Active()->GetAimMarker().GetPointX(), Active()->GetAimPoint().x);
}

}  // namespace
}  // namespace playertest
