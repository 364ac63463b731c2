// The event intros beside a game manager in a chosen stage: they lower the music while shown and
// raise it again at their end, hide the subtitles and show them again, and the energy intro
// queues its subtitle outside stage index 2 only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/subtitle_mgr.h"
#include "game/subtitle_mgr_services.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_internal.h"
#include "support/game/game_mgr_rig.h"
#include "support/sound/sound_fakes.h"
#include "support/ui/slot_recorder.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/intro/ui_intros.h"

namespace {

constexpr int32_t kEnergySubtitleKind = 3;
constexpr int32_t kEnergySubtitleText = 16;
constexpr int32_t kEnergySubtitleVoice = 0xE01C7;

// A sound manager over recording stand-ins, for its lifetime.
class SoundScope {
public:
    SoundScope() { SoundMgr_Init(); }
    ~SoundScope() { SoundMgr_Shutdown(); }
    // The level the music is fading to, and over how long.
    float Target() const { return g_SoundMgr->levelFade.targetLevel; }
    uint64_t Duration() const { return g_SoundMgr->levelFade.durationMs; }
    // Sets a level no intro asks for, to see the next request.
    void Mark() const { SoundMgr_SetBGMVolumeByLinear(0.123f, 1); }

private:
    testsupport::FakePackageManager m_Package;
    testsupport::RecordingPorts m_Ports;
};

// The game manager with the automatic choice made for the first chapter, and the subtitle
// manager a game start creates.
struct ChosenStage {
    explicit ChosenStage(const int32_t cleared[3])
        : rig(testsupport::SelectClearGlobals(cleared[0], cleared[1], cleared[2], 1)) {
        CGameMgr* game = rig.Start();
        game->Main();
        EXPECT_TRUE(rig.RunUntilState(GM_STATE_LOADING_START, 1000));
        game->SetState(GM_STATE_IN_STAGE);
        subtitles = SubTitleMgr_Create(game);
        UIIntro_ResetValues();
    }
    testsupport::GameMgrRig rig;
    CSubTitleMgr* subtitles = nullptr;
};

int32_t RunOut(UIIntroBase& intro, testsupport::SlotRecorder& slots) {
    int32_t frames = 0;
    while (intro.IsFinished() == 0 && frames < 3000) {
        intro.Update();
        intro.Draw();
        slots.Advance(1.0f);
        ++frames;
    }
    return frames;
}

TEST(GameMgrIntroCalls, TheEnergyIntroQueuesItsSubtitleOutsideStageTwoAndDimsTheMusic) {
    struct Case {
        int32_t cleared[3];
        int32_t stage;
        bool subtitle;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, true},
        {{1, 0, 0}, 1, true},
        {{1, 1, 0}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        SoundScope sound;
        ChosenStage game(c.cleared);
        ASSERT_EQ(GmMgr_GetStageNo(), c.stage);
        testsupport::SlotRecorder slots;
        slots.SetSceneRange(126, 0.0f, 700.0f);
        {
            UIEnergyIntro intro(600.0f, 0);
            ASSERT_EQ(intro.IsFinished(), 0);
            EXPECT_FLOAT_EQ(sound.Target(), 0.8f);
            EXPECT_EQ(sound.Duration(), 500u);
            EXPECT_EQ(game.subtitles->IsEnabled(), 0) << "hidden while the intro shows";
            const SubTitleRecord& line = game.subtitles->GetRecord(0);
            EXPECT_EQ(line.active != 0, c.subtitle);
            if (c.subtitle) {
                EXPECT_EQ(line.kind, kEnergySubtitleKind);
                EXPECT_EQ(line.textIndex, kEnergySubtitleText);
                EXPECT_EQ(line.voiceCue, kEnergySubtitleVoice);
                EXPECT_FLOAT_EQ(line.displayTime, 105.0f);
            }
            RunOut(intro, slots);
            EXPECT_EQ(intro.IsFinished(), 1);
            EXPECT_FLOAT_EQ(sound.Target(), 0.9f) << "raised again from frame 293 of the panel";
            EXPECT_EQ(game.subtitles->IsEnabled(), 1);
            sound.Mark();
        }
        EXPECT_FLOAT_EQ(sound.Target(), 0.9f) << "and at its end";
        EXPECT_EQ(sound.Duration(), 500u);
        EXPECT_EQ(game.subtitles->IsEnabled(), 1);
    }
}

TEST(GameMgrIntroCalls, TheOtherIntrosDimTheMusicAndTheSnapIntroHidesTheSubtitles) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<UIIntroBase>()> make;
        bool hidesSubtitles;
    };
    const Case cases[] = {
        {"lever", [] { return std::make_unique<UILeverGameIntro>(0.0f); }, false},
        {"snap", [] { return std::make_unique<UISnapIntro>(300.0f); }, true},
        {"combo", [] { return std::make_unique<UIComboEventIntro>(); }, false},
    };
    const int32_t cleared[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundScope sound;
        ChosenStage game(cleared);
        testsupport::SlotRecorder slots;
        std::unique_ptr<UIIntroBase> intro = c.make();
        ASSERT_EQ(intro->IsFinished(), 0);
        EXPECT_FLOAT_EQ(sound.Target(), 0.8f);
        EXPECT_EQ(sound.Duration(), 500u);
        EXPECT_EQ(game.subtitles->IsEnabled(), c.hidesSubtitles ? 0 : 1);
        EXPECT_EQ(game.subtitles->GetRecord(0).active, 0) << "no subtitle is queued";
        sound.Mark();
        intro.reset();
        EXPECT_FLOAT_EQ(sound.Target(), 0.9f);
        EXPECT_EQ(sound.Duration(), 500u);
        EXPECT_EQ(game.subtitles->IsEnabled(), 1);
    }
}

}  // namespace
