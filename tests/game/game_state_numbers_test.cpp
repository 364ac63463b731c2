/*
 * Puts a NaN and then a negative infinity into the sound volumes and checks which value the search
 * names and how many it counts, before the manager exists, while it runs and after the values are
 * finite again.
 */
#include "game/game_state_numbers.h"

#include <gtest/gtest.h>

#include <limits>

#include "sound/sound_mgr.h"
#include "support/sound/sound_fakes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(GameStateNumbers, NamesTheFirstNumberThatIsNotFiniteAndCountsThemAll) {
    EXPECT_EQ(GameStateNumbers_FindNotFinite().count, 0) << "nothing alive";
    testsupport::FakePackageManager package;
    testsupport::RecordingPorts ports;
    SoundMgr_Init();
    EXPECT_EQ(GameStateNumbers_FindNotFinite().count, 0) << "a fresh sound manager";

    SoundMgr_SetPackageVolume(3, kNaN);
    GameNumberNotFinite found = GameStateNumbers_FindNotFinite();
    EXPECT_EQ(found.name, "sound 3 SE bank volume");
    EXPECT_EQ(found.count, 1);

    // The master volume is named although it was set later, so the name follows the search order;
    // the bank volume still counts, which makes 2.
    SoundMgr_SetMasterVolume(-kInf);
    found = GameStateNumbers_FindNotFinite();
    EXPECT_EQ(found.name, "sound master volume");
    EXPECT_EQ(found.count, 2);
    EXPECT_EQ(GameStateNumbers_FormatLine(found), "state: not finite: sound master volume -inf (2 values)");

    SoundMgr_SetMasterVolume(0.5f);
    SoundMgr_SetPackageVolume(3, 0.45f);
    EXPECT_EQ(GameStateNumbers_FindNotFinite().count, 0);
    SoundMgr_Shutdown();
}

}  // namespace
