// The player's gun object: its display states, kick, bullets, flashes, weapon light and trail.
#include <gtest/gtest.h>

#include <cmath>

#include "app/display_mode.h"
#include "game/data_mgr.h"
#include "game/game_mgr.h"
#include "game/script_globals.h"
#include "player/firing_fixture.h"
#include "player/gun/player_gun_effects.h"
#include "player/gun/player_gun_obj.h"
#include "player/player_mgr.h"
#include "render/background/dp_tex.h"
#include "render/background/dp_tex_registry.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "vfx/smoke/smoke_puff_calls.h"

namespace playertest {
namespace {

// Registers itself for as long as it lives, so a local recorder collects the puffs of one scope
// and the destructor leaves no pointer to it behind.
class PuffRecorder final : public SmokePuffCalls {
public:
    PuffRecorder() { SmokeMgr_SetPuffCalls(this); }
    ~PuffRecorder() override { SmokeMgr_SetPuffCalls(nullptr); }
    void AddSmokePuff(const SmokePuffRequest& request) override { puffs.push_back(request); }
    std::vector<SmokePuffRequest> puffs;
};

// Runs the real gun objects on top of the firing fixture. Several tests call TearDown and SetUp
// inside a loop to give each case a fresh game; the first TearDown there ends the set-up made by
// gtest, and gtest's own TearDown ends the last case.
class PlayerGunObjTest : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        PlayerGunObj_ResetForTest();
        // The gun objects themselves, not the recorder of the player tests.
        PlayerGunObj_SetCalls(nullptr);
        m_Game.state = GM_STATE_IN_STAGE;
        // Hangs under m_Unwalked and not under m_Tasks, the tree that Frame walks.
        m_GameMgr = new CGameMgr(new MlTask(m_Unwalked.get()));
        // Creating the game manager can overwrite the tuning globals through its config scripts,
        // so they are written again afterwards.
        ApplyTuning();
        m_GameMgr->SetState(GM_STATE_IN_STAGE);
        // Set last, so that stage, scene and state queries are answered by m_Game whatever was
        // registered while the game manager was created.
        GmMgr_SetQueries(&m_Game);
    }
    void TearDown() override {
        // The base takes the game down first; the guns' global state is reset only after that.
        FiringTest::TearDown();
        PlayerGunObj_ResetForTest();
    }
    // Player 0 in play with his gun shown.
    PlayerGunObj* Ready() {
        Create();
        Join(0);
        // Three steps are enough for the gun to slide in and be shown when no slide motion is
        // loaded.
        Steps(3);
        PlayerGunObj* gun = PlayerGunObj_Get(0);
        // ASSERT_NE needs a function that returns void, so this only records the failure and a
        // null gun still reaches the caller.
        EXPECT_NE(gun, nullptr);
        return gun;
    }
    // The visible bullets under the UI camera's node.
    std::vector<PlayerGunBullet*> Bullets() const {
        std::vector<PlayerGunBullet*> out;
        // Other objects may hang under the same node; the cast gives null for them and they are
        // skipped. The pointers are borrowed from the scene, so callers fetch the list again after
        // a step.
        SceneMgr_GetUICameraNode()->ForEachLinkedChild([&out](SceneNode* child) {
            if (auto* bullet = dynamic_cast<PlayerGunBullet*>(child->GetObject())) out.push_back(bullet);
        });
        return out;
    }

    CGameMgr* m_GameMgr = nullptr;
};

// The gun points at the aim: seen through the UI camera, its barrel's vanishing point is the aim
// pixel, also when the UI camera's screen projects into a layout rectangle of its own size that
// is stretched over the display (a 1024 x 768 layout on a 1920 x 1080 display).
TEST_F(PlayerGunObjTest, TheBarrelPointsAtTheAimPixel) {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    struct Layout {
        const char* name;
        float rect[2];  // the projection rectangle's size
    };
    const Layout layouts[] = {{"the display's size", {w, h}}, {"a layout of its own", {1024.0f, 768.0f}}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TearDown();
        SetUp();
        KaScreen* screen = CameraTable_GetScreen(62);
        ASSERT_NE(screen, nullptr);
        // The first rectangle is the one the camera projects into, with its centre as the
        // vanishing point; the second is the display area it is stretched over. In the first
        // layout both have the same size, so only the second one tests the stretch.
        screen->SetRectOnly(0.0f, 0.0f, layout.rect[0], layout.rect[1]);
        screen->SetOffset(layout.rect[0] / 2.0f, layout.rect[1] / 2.0f);
        screen->SetRect2(0.0f, 0.0f, w, h);
        // The distance to the projection plane in layout pixels. The field of view counts 65536 to
        // a full turn, so multiplying by pi / 65536 gives half the angle in radians. For example,
        // 8192 is 45 degrees, and a height of 768 then gives 384 / tan(22.5 degrees), about 927.
        const float f = layout.rect[1] / (2.0f * std::tan(CameraTable_GetCamera(62)->GetFovy() * 3.1415927f / 65536.0f));
        PlayerGunObj* gun = Ready();
        ASSERT_NE(gun, nullptr);
        // Aim bytes run from 0 to 255 across the display: on a width of 1920, 20 is pixel 150.6
        // and 128 is 963.8, just right of the centre.
        const uint8_t aims[][2] = {{128, 128}, {20, 30}, {230, 200}, {200, 40}};
        for (const auto& aim : aims) {
            m_Gun[0].x = aim[0];
            m_Gun[0].y = aim[1];
            Step();
            // The barrel runs along the model's z axis from the gun's place; the aim lies 200
            // from the eye on the aim pixel's ray, so the barrel's line meets it there.
            const KaMatrix& m = gun->GetNode()->GetLocalMatrix();
            const float d[3] = {m.m[8], m.m[9], m.m[10]};
            const float b[3] = {m.m[12], m.m[13], m.m[14]};
            const float bd = b[0] * d[0] + b[1] * d[1] + b[2] * d[2];
            const float bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
            // Solves |b + t * d| = 200 for t, with d of unit length and the eye at the origin, and
            // takes the root ahead of the gun. If b is 56 long and at right angles to d, t is
            // sqrt(40000 - 3136) = 192.
            const float t = -bd + std::sqrt(bd * bd - bb + 200.0f * 200.0f);
            const float p[3] = {b[0] + t * d[0], b[1] + t * d[1], b[2] + t * d[2]};
            // The view looks along negative z, so a point in front has p[2] below zero. This also
            // keeps the divisions by -p[2] below on the right side of zero.
            ASSERT_LT(p[2], 0.0f) << "the barrel points away from the view";
            // Projects in layout pixels and then scales to the display: a point on the axis lands
            // at 512 of 1024, which is 960 of 1920. For y the sign is turned, as screen rows count
            // downwards.
            const float sx = (layout.rect[0] / 2.0f + f * p[0] / -p[2]) * w / layout.rect[0];
            const float sy = (layout.rect[1] / 2.0f - f * p[1] / -p[2]) * h / layout.rect[1];
            // Two pixels is less than one step of the aim byte, about 7.5 pixels across 1920 and
            // 4.2 down 1080, so an aim that is off by one step fails.
            EXPECT_NEAR(sx, aim[0] / 255.0f * w, 2.0f) << int(aim[0]) << " " << int(aim[1]);
            EXPECT_NEAR(sy, aim[1] / 255.0f * h, 2.0f) << int(aim[0]) << " " << int(aim[1]);
        }
    }
}

TEST_F(PlayerGunObjTest, TheGunSlidesInWhileThePlayerPlaysInAStageAndOutOtherwise) {
    struct Case {
        const char* name;
        void (*leave)();
        void (*back)();
    };
    // Each case pairs a way to leave play with the way back. The last one changes the game manager
    // itself; m_Game.state stays at GM_STATE_IN_STAGE throughout.
    const Case cases[] = {
        {"hold mode", [] { PlayerMgr_SetHoldMode(0); }, [] { PlayerMgr_ResetHoldMode(-1); }},
        {"QTE mode", [] { PlayerMgr_SetQTEMode(); }, [] { PlayerMgr_ResetQTEMode(); }},
        {"outside a stage", [] { GmMgr_Get()->SetState(GM_STATE_CONTINUE_OFFER); },
         [] { GmMgr_Get()->SetState(GM_STATE_IN_STAGE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Create();
        Join(0);
        PlayerGunObj* gun = PlayerGunObj_Get(0);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(PlayerGunObj_GetCount(), 1);
        std::vector<int32_t> states;
        const auto run = [&](int32_t frames) {
            for (int32_t i = 0; i < frames; ++i) {
                Step();
                // Only changes are stored, so the list shows the order of the states and not how
                // long each one lasted.
                if (states.empty() || states.back() != gun->GetDisplay()) states.push_back(gun->GetDisplay());
            }
        };
        run(3);
        c.leave();
        run(3);
        c.back();
        run(3);
        // The list starts with the slide-in, so the gun must have left the hidden state by the end
        // of the first step after the join.
        EXPECT_EQ(states, (std::vector<int32_t>{PLAYER_GUN_SLIDING_IN, PLAYER_GUN_SHOWN, PLAYER_GUN_SLIDING_OUT,
                                                PLAYER_GUN_HIDDEN, PLAYER_GUN_SLIDING_IN, PLAYER_GUN_SHOWN}));
        EXPECT_EQ(gun->IsVisible(), 1);
    }
}

TEST_F(PlayerGunObjTest, InKidsModeTheGunIsNeverDrawnAndItsLightBurnsFromTheSlideIn) {
    // Loaded before Create, so the setting is already in force when the gun is made.
    Settings("KIDS MODE=ON\n");
    Create();
    Join(0);
    PlayerGunObj* gun = PlayerGunObj_Get(0);
    ASSERT_NE(gun, nullptr);
    Step();
    EXPECT_EQ(gun->GetDisplay(), PLAYER_GUN_SLIDING_IN);
    EXPECT_EQ(gun->GetLastMotion(), nullptr) << "no slide motion in kids mode";
    Step();
    // The display state advances as it does for a drawn gun, and with no motion to wait for the
    // slide ends on the next step. Only the visibility differs.
    EXPECT_EQ(gun->GetDisplay(), PLAYER_GUN_SHOWN);
    EXPECT_EQ(gun->IsVisible(), 0);
}

TEST_F(PlayerGunObjTest, EachShotKicksTheGunBackAlongItsCurve) {
    struct Case {
        const char* name;
        int32_t command;
        std::vector<float> kicks;  // from the frame that shows the shot on
    };
    // The plain kick starts at 1.05 and falls by 0.25 a frame, stopping at 0 where a further step
    // would give -0.2. The laser sight starts at 0.15 and falls by 0.03.
    const Case cases[] = {
        {"plain gun", 0, {1.05f, 0.8f, 0.55f, 0.3f, 0.05f, 0.0f}},
        {"laser sight", player::CMD_LASER_SIGHT, {0.15f, 0.12f, 0.09f, 0.06f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The trigger stays held below, so both intervals are set to 30 frames; a second shot
        // within the checked frames would start the curve again.
        SetScriptGlobalNumber("PLAYER_SHOTFRAME", 30);
        SetScriptGlobalNumber("LASERSIGHT_SHOTFRAME", 30);
        PlayerGunObj* gun = Ready();
        if (c.command != 0) PlayerMgr_Command(0, c.command, 6000, 0, 0);
        Step();
        EXPECT_EQ(gun->GetKick(), 0.0f);
        m_Gun[0].shot = true;
        // The kick does not show on this step, so the comparison starts with the one after it.
        Step();  // the shot
        for (float want : c.kicks) {
            Step();
            EXPECT_NEAR(gun->GetKick(), want, 1e-5f);
        }
    }
}

TEST_F(PlayerGunObjTest, OneBulletPerDueShotAndOnConsecutiveFramesOnlyForTheMachineGun) {
    struct Case {
        const char* name;
        int32_t command;
        int32_t bulletFrames;
    };
    // Over 30 frames a shot every 6 gives 5 bullet frames and a shot every frame gives 30. The
    // check below allows one more or less, depending on where the first shot falls.
    const Case cases[] = {
        {"plain gun every 6 frames", 0, 5},
        {"machine gun every frame", player::CMD_MACHINE_GUN, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetScriptGlobalNumber("MACHINEGUN_SHOTFRAME", 1);
        PlayerGunObj* gun = Ready();
        if (c.command != 0) PlayerMgr_Command(0, c.command, 6000, 0, 0);
        m_Gun[0].shot = true;
        int32_t frames = 0;
        int32_t most = 0;
        for (int32_t i = 0; i < 30; ++i) {
            Step();
            frames += gun->GetShotFlag();
            // At most one bullet starts per frame and each lives 15 frames, so even the machine
            // gun cannot have more than 15 in flight.
            most = std::max(most, static_cast<int32_t>(Bullets().size()));
        }
        EXPECT_NEAR(frames, c.bulletFrames, 1);
        EXPECT_LE(most, 15) << "a bullet lives 15 frames";
        EXPECT_GT(most, 0);
    }
    // The plain gun firing every frame shows only the first of a run.
    TearDown();
    SetUp();
    // A shot is now due on each frame, so the whole run is consecutive and the flag rises only on
    // its first frame.
    SetScriptGlobalNumber("PLAYER_SHOTFRAME", 1);
    PlayerGunObj* gun = Ready();
    m_Gun[0].shot = true;
    int32_t frames = 0;
    for (int32_t i = 0; i < 30; ++i) {
        Step();
        frames += gun->GetShotFlag();
    }
    EXPECT_EQ(frames, 1);
}

TEST_F(PlayerGunObjTest, AMachineGunStageWithoutARangeStillStartsItsBulletsAtAPoint) {
    SetScriptGlobalNumber("MACHINEGUN_SHOTFRAME", 5);
    PlayerGunObj* gun = Ready();
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 6000, 0, 0);
    m_Gun[0].shot = true;
    Steps(3);
    // Stops the test here when there are no bullets, since the loop below would otherwise pass
    // without checking anything.
    ASSERT_FALSE(Bullets().empty());
    EXPECT_NE(gun->GetFlash(), nullptr);
    for (PlayerGunBullet* bullet : Bullets()) {
        // False for NaN as well as for infinity, the results a division by an empty range would
        // give.
        EXPECT_TRUE(std::isfinite(bullet->GetStart().x));
        EXPECT_TRUE(std::isfinite(bullet->GetStart().y));
    }
}

TEST_F(PlayerGunObjTest, TheFlashControllerFollowsThePowerUp) {
    PlayerGunObj* gun = Ready();
    EXPECT_NE(dynamic_cast<PlayerGunEffectFlameBlink*>(gun->GetFlash()), nullptr);
    PlayerMgr_Command(0, player::CMD_LASER_SIGHT, 6000, 0, 0);
    // The controller is exchanged during a step and not by the command, so GetFlash is read again
    // after each one.
    Step();
    EXPECT_EQ(gun->GetFlashKind(), player::kPowerUpLaserSight);
    EXPECT_NE(dynamic_cast<PlayerGunEffectFlame*>(gun->GetFlash()), nullptr);
    PlayerMgr_Command(0, player::CMD_MACHINE_GUN, 6000, 0, 0);
    Step();
    EXPECT_NE(dynamic_cast<PlayerGunEffectFlameBlink*>(gun->GetFlash()), nullptr);
    PlayerMgr_ClearPowerUpWeapon(0);
    Step();
    // The plain gun and the machine gun share the blinking flame, so the class alone cannot tell
    // that the power-up has ended; the kind does.
    EXPECT_EQ(gun->GetFlashKind(), player::kPowerUpNone);
    EXPECT_NE(dynamic_cast<PlayerGunEffectFlameBlink*>(gun->GetFlash()), nullptr);
}

TEST_F(PlayerGunObjTest, APutAwayIsReportedOnceTheSlideOutEnds) {
    PlayerGunObj* gun = Ready();
    EXPECT_EQ(PlayerGunObj_IsPutAway(0), 0);
    PlayerGunObj_PutAway(0);
    // The state changes within the call, before any step. No slide motion is loaded here, so the
    // single step below completes the slide-out.
    EXPECT_EQ(gun->GetDisplay(), PLAYER_GUN_SLIDING_OUT);
    EXPECT_EQ(PlayerGunObj_IsPutAway(0), 0);
    Step();
    EXPECT_EQ(PlayerGunObj_IsPutAway(0), 1);
    // Elsewhere 2 names both players, and player 1 has no gun here.
    EXPECT_EQ(PlayerGunObj_IsPutAway(2), 0);
    EXPECT_TRUE(PlayerGunObj_Exists(0));
    EXPECT_FALSE(PlayerGunObj_Exists(1));
}

TEST_F(PlayerGunObjTest, TheSlidesPlayMotionsSixAndSevenOfTheGunBankAndLastUntilTheirMotionEnds) {
    testsupport::BankFolder folder;
    using testsupport::BankEntry;
    // Entries: a texture, two models (the plain gun is model 1), a spare motion, then the slides.
    std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry(0xFF)};
    // Each model takes two entries. With the texture at 0, the models fill 1 to 4 and the spare
    // motion is 5, which puts the slides at 6 and 7.
    for (int32_t i = 0; i < 2; ++i) {
        list.push_back(BankEntry("KMDL", testsupport::TextureListModel(1, 0x1, 0.0f)));
        list.push_back(BankEntry("KTTB", testsupport::TablePayload({0})));
    }
    list.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10.0f, 1.0f)));
    list.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 30.0f, 1.0f)));
    list.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 60.0f, 1.0f)));
    // The bank is loaded before the gun is created, so the slide motions are there for its first
    // slide.
    testsupport::LoadBankNow(folder, kPlayerGunModelBank, {list});
    KaMotion* slideIn = DataMgr_GetNodeMotion(kPlayerGunModelBank, kPlayerGunSlideInMotion);
    KaMotion* slideOut = DataMgr_GetNodeMotion(kPlayerGunModelBank, kPlayerGunSlideOutMotion);
    ASSERT_NE(slideIn, nullptr);
    ASSERT_NE(slideOut, nullptr);

    Create();
    Join(0);
    PlayerGunObj* gun = PlayerGunObj_Get(0);
    ASSERT_NE(gun, nullptr);
    Step();
    ASSERT_EQ(gun->GetDisplay(), PLAYER_GUN_SLIDING_IN);
    EXPECT_EQ(gun->GetMotion(), slideIn);
    EXPECT_FLOAT_EQ(gun->GetMotionSpeed(), gun->GetMotionLastFrame() / 2.5f);
    // 29 motion frames at 11.6 a frame: the slide-in ends on the third frame after it began (a
    // missing motion would end it on the first).
    int32_t frames = 0;
    // The limit of 20 makes a slide that does not end fail the checks below instead of hanging the
    // test.
    while (gun->GetDisplay() == PLAYER_GUN_SLIDING_IN && frames < 20) {
        Step();
        ++frames;
    }
    EXPECT_EQ(gun->GetDisplay(), PLAYER_GUN_SHOWN);
    EXPECT_EQ(frames, 3);

    PlayerGunObj_PutAway(0);
    ASSERT_EQ(gun->GetDisplay(), PLAYER_GUN_SLIDING_OUT);
    EXPECT_EQ(gun->GetMotion(), slideOut);
    EXPECT_FLOAT_EQ(gun->GetMotionSpeed(), gun->GetMotionLastFrame() / 2.5f);
    // The slide-out's last frame is 59, so its speed is 23.6 a frame and one step leaves it well
    // short of the end.
    Step();
    EXPECT_EQ(PlayerGunObj_IsPutAway(0), 0) << "not put away while the slide-out plays";
}

TEST_F(PlayerGunObjTest, EachGunJoinsTheStageTextureVariantsAndLeavesThemWhenRemoved) {
    // The registry has to exist before the guns, which join it when they are created.
    DPTex_Create();
    DPTexRegistry* registry = DPTex_Get();
    ASSERT_NE(registry, nullptr);
    Create();
    // Makes the guns of both players directly, without joining player 1.
    PlayerGunObj_Create(2, -1);
    PlayerGunObj* first = PlayerGunObj_Get(0);
    PlayerGunObj* second = PlayerGunObj_Get(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(registry->GetGroup(first), 0);
    EXPECT_EQ(registry->GetGroup(second), 0);
    EXPECT_EQ(registry->GetCount(), 2u);
    PlayerGunObj_Remove(2);
    // The removed guns go during the walk, so the counts are read only after these steps.
    Steps(2);
    EXPECT_EQ(PlayerGunObj_GetCount(), 0);
    EXPECT_EQ(registry->GetCount(), 0u) << "a removed gun leaves the registry";
    DPTex_Destroy();
}

TEST_F(PlayerGunObjTest, TheWeaponLightShowsWhileSwitchedOnAndGoesOffWithTheLastGun) {
    PlayerGunObj* gun = Ready();
    Join(1);
    Steps(2);
    ASSERT_NE(gun->GetWeaponLight(), nullptr);
    EXPECT_EQ(gun->GetWeaponLight()->m_Visible, 0);
    // The switch is shared by the guns, while m_Visible belongs to one gun's light and also needs
    // that gun to be out.
    Weapon_DefaultActiveLight();
    Step();
    EXPECT_EQ(gun->GetWeaponLight()->m_Visible, 1);
    PlayerMgr_SetHoldMode(0);
    Steps(3);  // slid out: no light
    EXPECT_EQ(gun->GetWeaponLight()->m_Visible, 0);
    // The switch stayed on while the gun was away, so the light returns with the gun and no second
    // call is needed.
    PlayerMgr_ResetHoldMode(-1);
    Steps(2);
    EXPECT_EQ(gun->GetWeaponLight()->m_Visible, 1);
    // From here on the gun pointer is no longer used; the checks read only the shared switch and
    // the count.
    PlayerGunObj_Remove(0);
    Steps(2);
    EXPECT_TRUE(Weapon_IsDefaultLightOn()) << "player 1's gun still carries it";
    PlayerGunObj_Remove(1);
    Steps(2);
    EXPECT_FALSE(Weapon_IsDefaultLightOn());
    EXPECT_EQ(PlayerGunObj_GetCount(), 0);
}

TEST_F(PlayerGunObjTest, TheSmokeTrailRunsOnlyWithThePlainGunInItsScene) {
    struct Case {
        int32_t stage, scene, command;
        bool puffs;
    };
    // Only stage 2, scene 4 with the plain gun makes smoke. The other rows each change one of the
    // three conditions.
    const Case cases[] = {{2, 4, 0, true}, {2, 3, 0, false}, {1, 4, 0, false}, {2, 4, player::CMD_MACHINE_GUN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 10 + c.scene);
        TearDown();
        SetUp();
        PuffRecorder puffs;
        SetScriptGlobalNumber("PLAYER_GUN_SMOKE_EMITTER_LIFE_TIME", 10);
        SetScriptGlobalNumber("PLAYER_GUN_SMOKE_EMITTER_STEP_TIME", 2);
        SetScriptGlobalNumber("PLAYER_GUN_SMOKE_EMITTER_SPEED", 3);
        SetScriptGlobalNumber("PLAYER_GUN_SMOKE_EMITTER_DELTA", 100);
        // m_Game is a member and outlives TearDown and SetUp, so each case writes both values, and
        // does so before the gun is made.
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        Ready();
        if (c.command != 0) PlayerMgr_Command(0, c.command, 6000, 0, 0);
        m_Gun[0].shot = true;
        // Twenty steps outlast the emitter's 10 frames but end before the 100-frame wait would
        // allow a second one, though the trigger stays held.
        Steps(20);
        EXPECT_EQ(!puffs.puffs.empty(), c.puffs);
        if (c.puffs) {
            // One emitter (the pacing waits 100 frames), one puff every 2 of its 10 frames.
            EXPECT_EQ(puffs.puffs.size(), 5u);
            const SmokePuffRequest& first = puffs.puffs[0];
            const SmokePuffRequest& second = puffs.puffs[1];
            const float moved = std::sqrt(std::pow(second.position.x - first.position.x, 2.0f) +
                                          std::pow(second.position.y - first.position.y, 2.0f) +
                                          std::pow(second.position.z - first.position.z, 2.0f));
            EXPECT_NEAR(moved, 6.0f, 1e-3f);  // speed 3 x step 2
        }
    }
}

}  // namespace
}  // namespace playertest

