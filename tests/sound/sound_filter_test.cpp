#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "sound/sound_filter.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_script.h"
#include "sound_mgr_fixture.h"
#include "support/framework/stepping_counter.h"

using soundtest::SoundMgrTest;

namespace {

struct FilterPlay {
    uint64_t frame;
    int32_t cue;
    bool sounds;
};

class SoundFilterTest : public SoundMgrTest {
protected:
    void Run(const std::vector<FilterPlay>& plays) {
        for (const FilterPlay& play : plays) {
            m_Game.frames = play.frame;
            const size_t before = m_Package.plays.size();
            SoundMgr_PlaySE(play.cue, 1.0f);
            EXPECT_EQ(m_Package.plays.size() > before, play.sounds)
                << "cue 0x" << std::hex << play.cue << std::dec << " at frame " << play.frame;
        }
    }
};

TEST_F(SoundFilterTest, DefaultFiltersOfBothKinds) {
    // At most one per 5 frames.
    Run({{100, 0x60000, true}, {101, 0x60000, false}, {102, 0x60000, false}, {105, 0x60000, true}});
    // At most 3 per 15 frames, shared by 0x6001E..0x60020.
    Run({{200, 0x6001E, true},
         {200, 0x6001F, true},
         {200, 0x60020, true},
         {200, 0x6001E, false},
         {214, 0x6001F, false},
         {215, 0x60020, true}});
    // At most 2 per 130 frames.
    Run({{300, 0x60001, true},
         {310, 0x60001, true},
         {429, 0x60001, false},
         {430, 0x60001, true},
         {439, 0x60001, false},
         {440, 0x60001, true}});
    Run({{0, 0x60005, true}, {0, 0x60005, true}});  // unfiltered
}

TEST_F(SoundFilterTest, ANeverPlayedFilterAllowsAtFrameZero) {
    Run({{0, 0x60002, true}, {29, 0x60002, false}, {30, 0x60002, true}});
    SoundMgr_SetSoundFilter(0x70005, 60, 3);
    Run({{0, 0x70005, true}, {0, 0x70005, true}, {0, 0x70005, true}, {0, 0x70005, false}});
}

TEST_F(SoundFilterTest, SettingAndClearingUseTheCueItselfAndCountZeroRemoves) {
    SoundMgr_ScriptSetSoundFilter(0x30000, 30, 5);
    Run({{10, 0x30000, true},
         {10, 0x30000, true},
         {10, 0x30000, true},
         {10, 0x30000, true},
         {10, 0x30000, true},
         {10, 0x30000, false},
         {40, 0x30000, true}});
    for (int32_t count : {0, -4}) {
        SoundMgr_ScriptSetSoundFilter(0x30000, 30, count);
        EXPECT_FALSE(SoundMgr_HasSoundFilter(0x30000)) << count;
        Run({{41, 0x30000, true}, {41, 0x30000, true}});
    }
    SoundMgr_ScriptSetSoundFilter(0x30000, 30, 1);
    SoundMgr_ScriptClearSoundFilter(0x30000);
    Run({{50, 0x30000, true}, {50, 0x30000, true}});

    // A filter set on 0x6001F sits under its own key, which no play consults.
    SoundMgr_ClearSoundFilter(0x6001E);
    SoundMgr_SetSoundFilter(0x6001F, 100, 1);
    EXPECT_TRUE(SoundMgr_HasSoundFilter(0x6001F));
    Run({{60, 0x6001F, true}, {60, 0x6001F, true}});
    SoundMgr_SetSoundFilter(0x6001E, 100, 1);
    SoundMgr_ClearSoundFilter(0x6001F);
    EXPECT_TRUE(SoundMgr_HasSoundFilter(0x6001E));
    Run({{70, 0x60020, true}, {70, 0x6001F, false}});
    EXPECT_FALSE(SoundMgr_IsCueAllowed(0x6001E));
    EXPECT_TRUE(SoundMgr_IsCueAllowed(0x60003));
}

TEST_F(SoundFilterTest, ResetInstallsFreshFilters) {
    Run({{10, 0x60000, true}, {11, 0x60000, false}});
    SoundMgr_Reset();
    Run({{11, 0x60000, true}, {12, 0x60000, false}});
}

TEST(SoundFilterFrames, WithoutAGameManagerFramesComeFromTheTimer) {
    testsupport::SteppingCounter counter(0);
    ASSERT_EQ(VoTimer0Init(), 1);
    const uint64_t start = GmMgr_GetFrameCount();
    counter.AdvanceUs(1'000'000);
    EXPECT_EQ(GmMgr_GetFrameCount(), start + 60);

    SoundFilter_AtMostOnePerNFrame filter(5);
    EXPECT_TRUE(filter.IsAllowed());
    filter.OnPlayed();
    counter.AdvanceUs(66'000);  // 3.96 frames
    EXPECT_FALSE(filter.IsAllowed());
    counter.AdvanceUs(18'000);  // 5.04 frames
    EXPECT_TRUE(filter.IsAllowed());
    filter.OnPlayed();
    filter.Reset();
    EXPECT_TRUE(filter.IsAllowed());
}

}  // namespace
