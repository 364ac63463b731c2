#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/file/vo_file_server.h"
#include "sound/play_rec_snd.h"
#include "sound_mgr_fixture.h"
#include "support/platform/win32/temp_dir.h"

using Lines = std::vector<std::string>;

namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
void PlayRecPut(Bytes& out, size_t at, T value) {
    std::memcpy(&out[at], &value, sizeof(T));
}

struct SeEvent {
    int32_t cue;
    float volume;
    int8_t port;
};

// Header {0, 12, last frame}, then one 40-byte record per frame.
Bytes SeRecordFile(const std::vector<std::vector<SeEvent>>& frames, int8_t forcedCount = -100) {
    Bytes out(12 + 40 * frames.size(), 0);
    PlayRecPut<uint32_t>(out, 4, 12);
    PlayRecPut<int32_t>(out, 8, static_cast<int32_t>(frames.size()) - 1);
    for (size_t f = 0; f < frames.size(); ++f) {
        const size_t at = 12 + 40 * f;
        for (size_t i = 0; i < frames[f].size() && i < 4; ++i) {
            PlayRecPut(out, at + 4 * i, frames[f][i].cue);
            PlayRecPut(out, at + 16 + 4 * i, frames[f][i].volume);
            out[at + 32 + i] = static_cast<uint8_t>(frames[f][i].port);
        }
        out[at + 36] =
            static_cast<uint8_t>(forcedCount != -100 ? forcedCount : static_cast<int8_t>(frames[f].size()));
    }
    return out;
}

// Header with the records at offset 16, one 24-byte record per frame.
Bytes VoiceRecordFile(const std::vector<std::vector<std::pair<int32_t, int8_t>>>& frames) {
    Bytes out(16 + 24 * frames.size(), 0);
    PlayRecPut<uint32_t>(out, 4, 16);
    PlayRecPut<int32_t>(out, 8, static_cast<int32_t>(frames.size()) - 1);
    for (size_t f = 0; f < frames.size(); ++f) {
        const size_t at = 16 + 24 * f;
        for (size_t i = 0; i < frames[f].size(); ++i) {
            PlayRecPut(out, at + 4 * i, frames[f][i].first);
            out[at + 16 + i] = static_cast<uint8_t>(frames[f][i].second);
        }
        out[at + 20] = static_cast<uint8_t>(frames[f].size());
    }
    return out;
}

class PlayRecSndTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        VoFileServerCreate();
        VoFileServerAssign("data+", 1, (m_Dir.Path() + "/").c_str(), 0);
        SoundMgr_Update();
        m_Ports.Take();
    }
    void TearDown() override {
        VoFileServerDestroy();
        SoundMgrTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) {
        m_Dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempDir m_Dir;
};

TEST_F(PlayRecSndTest, FramesReplayOnceOnTheirPorts) {
    Write("se.rec", SeRecordFile({{{0x60005, 0.5f, -1}, {0x60006, 1.0f, 3}}, {}, {{0x60007, 1.0f, 11}}}));
    Write("voice.rec", VoiceRecordFile({{}, {{30, 2}}, {}}));
    CPlayRecSndHolder holder;
    holder.Load("se.rec", "voice.rec");
    ASSERT_TRUE(holder.GetPlayer(0)->HasRecord());
    ASSERT_TRUE(holder.GetPlayer(1)->HasRecord());
    for (int32_t frame : {0, 0, 1, 1, 2, 3, -1, 2}) holder.PlayFrame(frame);
    // Package 6 at 0.45 x master 0.86 x trim 0.84 = 0.325 at volume 1.
    EXPECT_EQ(TakePlays(), (Lines{"13:5@0.163", "3:6@0.325", "11:7@0.325"}));
    // The voice record starts music: stream 2 of partition 0 with a 30-frame fade-in.
    const Lines log = m_Ports.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "start 1 0:2"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "fade 1 30 0.76"), 1);
}

TEST_F(PlayRecSndTest, EventCountsAreClampedToFour) {
    const std::vector<SeEvent> four = {{0x60001, 1, 1}, {0x60002, 1, 2}, {0x60003, 1, 3}, {0x60004, 1, 4}};
    for (int8_t count : {int8_t{9}, int8_t{-3}}) {
        Write("se.rec", SeRecordFile({four}, count));
        CSEPlayRecSnd player;
        player.LoadSERecord("se.rec");
        player.PlayFrame(0);
        EXPECT_EQ(TakePlays().size(), count > 0 ? 4u : 0u) << int{count};
    }
}

TEST_F(PlayRecSndTest, DamagedRecordsAreRefusedAndNeverReadPastTheFile) {
    CSEPlayRecSnd missing;
    missing.LoadSERecord("absent.rec");
    EXPECT_FALSE(missing.HasRecord());
    missing.PlayFrame(0);

    const Bytes valid = SeRecordFile({{{0x60003, 1.0f, 3}}, {{0x60004, 1.0f, 99}}, {{0x6000B, 1.0f, -1}}});
    std::mt19937 random(1069);
    int32_t refused = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = valid;
        if (round % 2 == 0) {
            damaged.resize(random() % valid.size());
        } else {
            for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
                damaged[random() % 12] = static_cast<uint8_t>(random());  // the header words
        }
        Write("se.rec", damaged);
        m_Print.Clear();
        CSEPlayRecSnd player;
        player.LoadSERecord("se.rec");
        if (!player.HasRecord()) {
            ++refused;
            EXPECT_NE(m_Print.Text().find("play record"), std::string::npos) << round;
        }
        for (int32_t frame = -2; frame < 8; ++frame) player.PlayFrame(frame);
        player.PlayFrame(0x7FFFFFFF);
    }
    EXPECT_GT(refused, 100);
    m_Package.plays.clear();

    // Port 99 of the valid record is refused by the play, not read past the port table.
    Write("se.rec", valid);
    CSEPlayRecSnd player;
    player.LoadSERecord("se.rec");
    m_Print.Clear();
    for (int32_t frame = 0; frame < 3; ++frame) player.PlayFrame(frame);
    EXPECT_EQ(TakePlays().size(), 2u);
    EXPECT_NE(m_Print.Text().find("SE port 99 does not exist"), std::string::npos);
}

}  // namespace
