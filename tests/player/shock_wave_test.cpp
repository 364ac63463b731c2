/*
 * Launches a shock wave through the special attack fixture and follows it frame by frame until it
 * is gone. While it lives it moves with the camera, blocks damage, switches on the blur and slows
 * the game before the speed climbs back. The tests read these effects from the players, the global
 * GameSpeed, a recording blur technique, and the sounds and subtitles. The blur, the stage, the
 * scene and the speed switch are set up before the launch, so that they apply from the wave's
 * first frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/frame_timer.h"
#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/subtitle_mgr.h"
#include "player/player_mgr.h"
#include "player/special_attack_fixture.h"
#include "render/compositor/compositor_factory.h"
#include "render/compositor/compositor_mgr.h"
#include "support/framework/print_capture.h"
#include "support/render/test_composition.h"
#include "vfx/effect/plix_effect.h"

namespace playertest {
namespace {

constexpr int32_t kBlurTechnique = 7;

// Technique 7 of one pass that takes the radial blur's four constants.
class BlurRecorder final : public CompositionTechnique {
public:
    explicit BlurRecorder(CompositorManager* manager) : CompositionTechnique(manager, kBlurTechnique) {}
    // The pass is given the addresses of these floats, so a value set by constant name lands here,
    // where the test can read it.
    float constants[4] = {0.0f, 0.0f, 0.0f, 0.0f};

protected:
    void BuildPasses() override {
        auto* pass = new testsupport::TestCompositionPass(this, 0);
        pass->RegisterPixelConstant("CenterX", &constants[0]);
        pass->RegisterPixelConstant("CenterY", &constants[1]);
        pass->RegisterPixelConstant("SampleDist", &constants[2]);
        pass->RegisterPixelConstant("SampleStrength", &constants[3]);
        AddPass(pass, -1);
    }
};

CompositionTechnique* MakeBlurRecorder(CompositorManager* manager) { return new BlurRecorder(manager); }

class ShockWaveTest : public SpecialAttackTest {
protected:
    void TearDown() override {
        // The compositor holds the recording technique, so it goes before the former factory is
        // put back and before the base teardown.
        if (CompositorManager* compositor = CompositorMgr_Get()) delete compositor;
        if (m_SavedBlur != nullptr) CompositorFactory_Replace(kBlurTechnique, m_SavedBlur);
        SpecialAttackTest::TearDown();
    }
    // Player 0 (and 1) in play holding one item, then the first lever.
    ShockWave* Launch(bool both = false) {
        // The lever needs an item in hand and the item needs a player in play, so these steps keep
        // this order.
        Ready(both);
        Pick(1);
        Pull(1);
        return ShockWave_Get();
    }
    // Frames until the wave is gone (at most 120); GameSpeed after each.
    std::vector<float> RunOut() {
        std::vector<float> speeds;
        // The limit is twice the wave's life of 60 frames, so the loop ends even if the wave
        // stays.
        while (ShockWave_Exists() && speeds.size() < 120) {
            Step();
            speeds.push_back(GameSpeed);
        }
        return speeds;
    }
    BlurRecorder* InstallBlur() {
        // The factory is swapped before AddTechnique, so technique 7 is built as a recorder. The
        // former factory is kept for TearDown.
        m_SavedBlur = CompositorFactory_Replace(kBlurTechnique, MakeBlurRecorder);
        testsupport::PrintCapture quiet;
        CompositorManager* compositor = CompositorMgr_Create(new MlTask(m_Unwalked.get()));
        if (compositor == nullptr) return nullptr;
        auto* blur = dynamic_cast<BlurRecorder*>(compositor->AddTechnique(kBlurTechnique, -1));
        // Starts switched off, so that finding it on later is the wave's doing.
        if (blur != nullptr) blur->SetEnabled(0);
        return blur;
    }

    CompositionTechniqueFactory m_SavedBlur = nullptr;
};

TEST_F(ShockWaveTest, FollowsTheCameraWithItsRingAndKeepsBothPlayersFromDamage) {
    ShockWave* wave = Launch(true);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(Weapon_InShockWave());
    EXPECT_EQ(Sounds(0x70029), 1);
    EXPECT_EQ(Hit(0, 1, 10), 0);
    EXPECT_EQ(Hit(1, 1, 10), 0);
    EXPECT_EQ(P(0)->GetLife(), P(1)->GetLife());
    const int32_t life = P(0)->GetLife();

    Camera(KaVector{5.0f, 1.0f, 0.0f, 1.0f}, KaVector{15.0f, 1.0f, 0.0f, 1.0f}, 8192, 16.0f / 9.0f);
    Steps(2);
    const KaMatrix& at = wave->GetNode()->GetWorldMatrix();
    EXPECT_FLOAT_EQ(at.m[12], 5.0f);
    // The eye is at height 1 and the wave at -1, so the offset is 2 downward.
    EXPECT_FLOAT_EQ(at.m[13], -1.0f) << "SHOCKWAVE_Y_OFFSET below the eye";
    ASSERT_NE(wave->GetRing(), nullptr);
    const KaMatrix& ring = wave->GetRing()->GetNode()->GetLocalMatrix();
    // Looking along +x: the ring's third row points back at the camera, its second stays up.
    EXPECT_NEAR(ring.m[8], -1.0f, 1e-5f);
    EXPECT_NEAR(ring.m[10], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ring.m[5], 1.0f);
    EXPECT_FLOAT_EQ(ring.m[12], 5.0f);
    EXPECT_FLOAT_EQ(ring.m[13], -1.0f);

    // Read after the steps above, so it is compared with the frames still to come. The life runs
    // in real time: scaled by a game speed of 0.25 it would last far longer.
    const float lifeLeft = wave->GetLife();
    const std::vector<float> speeds = RunOut();
    EXPECT_NEAR(static_cast<float>(speeds.size()), lifeLeft, 1.5f) << "a life of 60 real-time frames";
    EXPECT_FALSE(Weapon_InShockWave());
    Cool();
    // The same hit that was refused before now counts, so it was the wave that blocked it.
    EXPECT_EQ(Hit(0, 1, 10), 1);
    EXPECT_LT(P(0)->GetLife(), life);
}

TEST_F(ShockWaveTest, SlowsTheGameThenClimbsBackToTheBaseSpeedAndRestoresItAtTheEnd) {
    // A base of 0.8 instead of 1 keeps two things apart: the climb stops at 0.8, and the 1 set at
    // the end marks where the slowdown is over.
    GmMgr_SetGameSpeed(0.8f);
    BlurRecorder* blur = InstallBlur();
    ShockWave* wave = Launch();
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(GmMgr_GetSpeedAffectsHurtDeadMotion());
    if (blur != nullptr) {
        EXPECT_EQ(blur->IsEnabled(), 1);
        EXPECT_EQ(std::vector<float>(blur->constants, blur->constants + 4),
                  (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
    } else {
        ADD_FAILURE() << "no compositor for the blur";
    }
    EXPECT_FLOAT_EQ(GameSpeed, 0.25f);
    const std::vector<float> speeds = RunOut();
    ASSERT_GT(speeds.size(), 40u);
    // Half the display radius (30 of 60 at 1 per frame) before the speed climbs.
    EXPECT_FLOAT_EQ(speeds[25], 0.25f);
    const size_t end = static_cast<size_t>(std::find(speeds.begin(), speeds.end(), 1.0f) - speeds.begin());
    ASSERT_LT(end, speeds.size()) << "set back to 1 at the end";
    for (size_t i = 1; i < end; ++i) EXPECT_GE(speeds[i], speeds[i - 1]) << i;
    const size_t climb = static_cast<size_t>(std::find_if(speeds.begin(), speeds.end(), [](float v) { return v > 0.25f; }) -
                                             speeds.begin());
    ASSERT_LT(climb + 1, end);
    EXPECT_NEAR(speeds[climb], 0.35f, 1e-5f) << "SHOCKWAVE_GAMESPEED_ACCELERATION a frame";
    EXPECT_NEAR(speeds[climb + 1], 0.45f, 1e-5f);
    // The climb runs 0.35, 0.45, 0.55, 0.65, 0.75 and then 0.8, because 0.85 would pass the base.
    EXPECT_FLOAT_EQ(speeds[end - 1], 0.8f) << "at most the base speed";
    for (size_t i = end; i < speeds.size(); ++i) EXPECT_FLOAT_EQ(speeds[i], 1.0f);
    // The display radius grows by 1 a frame: half of 60 is reached about 30 frames after the launch.
    EXPECT_NEAR(static_cast<float>(climb), 27.0f, 2.0f);
    EXPECT_FALSE(GmMgr_GetSpeedAffectsHurtDeadMotion());
    if (blur != nullptr) {
        EXPECT_EQ(blur->IsEnabled(), 0);
    }
}

TEST_F(ShockWaveTest, ExcludedScenesAndTheSwitchKeepTheGameSpeedWhileTheRestRuns) {
    struct Case {
        int32_t stage, scene;
        bool switchOn;
    };
    // Six pairs of stage and scene keep the speed by themselves. The last row gets the same result
    // from the switch, in a scene that is not among them.
    const Case cases[] = {{0, 3, true}, {2, 3, true}, {3, 2, true}, {0, 5, true},
                          {1, 6, true}, {3, 4, true}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.scene << (c.switchOn ? "" : " switch off"));
        TearDown();
        SetUp();
        GmMgr_SetGameSpeed(0.9f);
        Weapon_SetShockWaveAffectTimeSpeed(c.switchOn);
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        BlurRecorder* blur = InstallBlur();
        ShockWave* wave = Launch(true);
        ASSERT_NE(wave, nullptr);
        EXPECT_NE(wave->GetRing(), nullptr);
        EXPECT_EQ(Hit(1, 1, 10), 0);
        if (blur != nullptr) {
            EXPECT_EQ(blur->IsEnabled(), 1);
        }
        const std::vector<float> speeds = RunOut();
        // 0.9 differs from both the slowed 0.25 and the closing 1, so a change in either direction
        // shows.
        for (const float speed : speeds) ASSERT_FLOAT_EQ(speed, 0.9f);
        EXPECT_FLOAT_EQ(GameSpeed, 0.9f);
        if (blur != nullptr) {
            EXPECT_EQ(blur->IsEnabled(), 0);
        }
    }
}

TEST_F(ShockWaveTest, TheThirdHitPlaysTheHitVoiceOfTheScene) {
    struct Case {
        int32_t stage, scene;
        int32_t hitVoice;
    };
    for (const Case& c : {Case{2, 4, 0xE001D}, Case{1, 4, 0xE001C}, Case{3, 1, 0xE001C}}) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.scene);
        TearDown();
        SetUp();
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        ShockWave* wave = Launch();
        ASSERT_NE(wave, nullptr);
        WeaponMgr_SetShockWaveSEEnabled(1);
        // Five hits are sent to show that the fourth and fifth do not repeat the voice.
        for (int32_t i = 0; i < 5; ++i) ShockWave_NotifyHit();
        EXPECT_EQ(wave->GetHitCount(), 5);
        EXPECT_EQ(Sounds(c.hitVoice), 1) << "the third hit only";
    }
}

TEST_F(ShockWaveTest, AnnouncesTheFirstBrokenMarkAndAMissOnlyAtItsEnd) {
    struct Case {
        const char* name;
        bool announcements;
        int32_t hits;
        int32_t marks;
        int32_t stage, scene;
        std::vector<QueuedSubtitle> queued;
    };
    // A miss queues 112 with a voice that depends on the scene, and a hit or a broken mark
    // suppresses it. Two broken marks still queue a single 84, so the announcement belongs to the
    // first.
    const Case cases[] = {
        {"a miss", true, 0, 0, 1, 0, {{112, 0xE00C7}}},
        {"a miss at sea", true, 0, 0, 2, 4, {{112, 0xE00C8}}},
        {"a hit", true, 1, 0, 1, 0, {}},
        {"a broken mark", true, 0, 2, 1, 0, {{84, 0xE0043}}},
        {"announcements off", false, 0, 1, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        ShockWave* wave = Launch();
        ASSERT_NE(wave, nullptr);
        WeaponMgr_SetShockWaveSEEnabled(c.announcements ? 1 : 0);
        for (int32_t i = 0; i < c.hits; ++i) ShockWave_NotifyHit();
        for (int32_t i = 0; i < c.marks; ++i) ShockWave_SetAvailable(1);
        if (c.marks > 0) {
            EXPECT_EQ(wave->GetMarkBroken(), 1);
        }
        // Taken before the wave runs out, to show that a broken mark's subtitle is queued at once
        // and not at the end.
        const std::vector<QueuedSubtitle> during = Subtitles();
        RunOut();
        EXPECT_EQ(Subtitles(), c.queued);
        if (c.marks > 0) {
            EXPECT_EQ(during, c.queued) << "queued when the mark broke";
        }
    }
}

TEST_F(ShockWaveTest, TheGameManagersEndTurnsTheSpeedSwitchBackOn) {
    Weapon_SetShockWaveAffectTimeSpeed(false);
    EXPECT_FALSE(ShockWave_GetAffectTimeSpeed());
    m_GameMgr->Kill();
    // The member is cleared so that later fixture code does not reach the killed manager. The
    // clean-up then carries out its end, after which the switch is on again.
    m_GameMgr = nullptr;
    m_Unwalked->RunCleanUp();
    EXPECT_TRUE(ShockWave_GetAffectTimeSpeed());
}

}  // namespace
}  // namespace playertest
