// The looping gun sound: started when the shot-sound flag rises, its port stopped when it falls.
#include <gtest/gtest.h>

#include "game/script_globals.h"
#include "player/firing_fixture.h"
#include "player/player_mgr.h"

namespace playertest {
namespace {

class PlayerGunSoundTest : public FiringTest {
protected:
    // Joins player 0, and player 1 as well when both is set, then runs one frame and empties the
    // recorded cues and stops, so that a test counts only the sounds of its own trigger pulls.
    void Ready(bool both = false) {
        Create();
        Join(0);
        if (both) Join(1);
        Step();
        m_Sounds.cues.clear();
        m_Sounds.stops.clear();
    }
};

TEST_F(PlayerGunSoundTest, AStartWhenTheTriggerIsPulledAndAPortStopWhenItIsReleased) {
    Ready();
    m_Gun[0].shot = true;
    Steps(30);  // five shots, one start
    ASSERT_EQ(m_Sounds.cues.size(), 1u);
    const Cue& cue = m_Sounds.cues[0];
    EXPECT_EQ(cue.port, 11);  // the reserved port of player number 1
    EXPECT_TRUE(cue.id == 0x7000A || cue.id == 0x7000C || cue.id == 0x7000E || cue.id == 0x70010) << cue.id;
    EXPECT_FLOAT_EQ(cue.volume, 0.8f);
    EXPECT_TRUE(m_Sounds.stops.empty());
    m_Gun[0].shot = false;
    Steps(3);
    EXPECT_EQ(m_Sounds.stops, std::vector<int32_t>{11});
}

TEST_F(PlayerGunSoundTest, NeitherStartNorStopInState6AndNoStopOfTheSharedPorts) {
    Ready();
    // The state changes before the trigger flag rises, so neither the rise nor the fall happens in
    // the play state.
    P(0)->SetState(PLAYER_STATE_EVENT_A);
    m_Gun[0].shot = true;
    Steps(10);
    m_Gun[0].shot = false;
    Steps(2);
    EXPECT_TRUE(m_Sounds.cues.empty());
    EXPECT_TRUE(m_Sounds.stops.empty());

    // The sound manager reserves port -1 (the shared ports) for both players: it is never stopped.
    TearDown();
    SetUp();
    // Set before Ready, so the players are created with the shared port already in force.
    m_Sounds.reservedBase = -1;
    Ready();
    m_Gun[0].shot = true;
    Steps(2);
    ASSERT_EQ(m_Sounds.cues.size(), 1u);
    EXPECT_EQ(m_Sounds.cues[0].port, -1);
    m_Gun[0].shot = false;
    Steps(2);
    EXPECT_TRUE(m_Sounds.stops.empty());
    m_Tasks.reset();  // the players' destructors stop their ports too
    EXPECT_TRUE(m_Sounds.stops.empty());
    m_Sounds.reservedBase = 10;
}

TEST_F(PlayerGunSoundTest, TheCooldownAndTheLoadingStateHoldTheSoundBack) {
    SetScriptGlobalNumber("PLAYER_GUN_SE_CD_TIME", 3);
    Ready();
    // One pull is one attempt to start the sound: a frame with the flag up, then six with it down.
    // With the global at 3 the first pull plays, while the second and third stay silent.
    const auto pull = [this] {
        m_Gun[0].shot = true;
        Steps(1);
        m_Gun[0].shot = false;
        Steps(6);  // past the shot frames
    };
    pull();
    pull();  // the cooldown falls by one per attempt: 3 - 1 = 2 still holds it back
    pull();  // 1
    EXPECT_EQ(m_Sounds.cues.size(), 1u);
    // With the global at 0 no later pull is held back by a new cooldown, so a cue missing further
    // down can only be due to the game state.
    SetScriptGlobalNumber("PLAYER_GUN_SE_CD_TIME", 0);
    pull();  // 0: plays again
    EXPECT_EQ(m_Sounds.cues.size(), 2u);
    m_Game.state = 3;
    pull();
    EXPECT_EQ(m_Sounds.cues.size(), 2u);
    m_Game.state = 7;
    pull();
    EXPECT_EQ(m_Sounds.cues.size(), 3u);
}

TEST_F(PlayerGunSoundTest, CueSetsAndVolumesByPowerUpStageAndPlayerCount) {
    // A cue is valid if it is firstCue plus a multiple of cueStep, with cueCount choices: 0x7000A,
    // 4 and 2 allow 0x7000A, 0x7000C, 0x7000E and 0x70010.
    struct Case {
        const char* name;
        int32_t command;
        int32_t stage, scene;
        bool both;
        int32_t firstCue, cueCount, cueStep;
        float volume;
    };
    // The rows with both players use the rate of 0.5 set in the loop, so 0.8 becomes 0.4. The
    // laser sight row keeps its full 1.0 even with two players.
    const Case cases[] = {
        {"plain", 0, 0, 0, false, 0x7000A, 4, 2, 0.8f},
        {"plain, both", 0, 0, 0, true, 0x7000A, 4, 2, 0.8f * 0.5f},
        {"plain in the sea scene", 0, 2, 4, false, 0x7000B, 4, 2, 0.7f},
        {"plain in the sea scene, both", 0, 2, 4, true, 0x7000B, 4, 2, 0.7f * 0.5f},
        {"machine gun", player::CMD_MACHINE_GUN, 0, 0, false, 0x70013, 6, 1, 0.7f},
        {"machine gun, both", player::CMD_MACHINE_GUN, 0, 0, true, 0x70013, 6, 1, 0.7f * 0.5f},
        {"laser sight, both", player::CMD_LASER_SIGHT, 0, 0, true, 0x7001C, 5, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetScriptGlobalNumber("PLAYER_BOTH_GUN_SHOT_SE_RATE", 0.5);
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        Ready(c.both);
        if (c.command != 0) PlayerMgr_Command(0, c.command, 6000, 0, 0);
        std::vector<bool> seen(static_cast<size_t>(c.cueCount), false);
        // Every cue of a set must turn up at least once, so the loop needs far more pulls than the
        // six cues of the largest set.
        for (int32_t pull = 0; pull < 60; ++pull) {
            m_Gun[0].shot = true;
            Step();
            m_Gun[0].shot = false;
            Steps(6);
        }
        ASSERT_EQ(m_Sounds.cues.size(), 60u);
        for (const Cue& cue : m_Sounds.cues) {
            // In the plain set 0x7000E gives offset 4, a multiple of 2, and so index 2. The assert
            // has to come before the write, as it also keeps the index inside seen.
            const int32_t offset = cue.id - c.firstCue;
            ASSERT_TRUE(offset >= 0 && offset % c.cueStep == 0 && offset / c.cueStep < c.cueCount) << cue.id;
            seen[static_cast<size_t>(offset / c.cueStep)] = true;
            EXPECT_FLOAT_EQ(cue.volume, c.volume);
        }
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "cue " << i << " never chosen";
    }
}

}  // namespace
}  // namespace playertest
