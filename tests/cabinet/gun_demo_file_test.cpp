/*
 * Tests reading, checking and playing a single four-frame gun demo file. The fixture registers a
 * known block with the gun manager, has the manager write it to a scratch folder and keeps the
 * resulting bytes in m_File. The tests then read that file back, or shorten, lengthen or damage
 * copies of it to see what the parser refuses. The last test leaves the file aside and steps the
 * block through GunDemoImportPlayer, checking the game record after each frame.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/pause_mgr.h"
#include "cabinet/gun/gun_demo_file.h"
#include "cabinet/gun/gun_mgr.h"
#include "support/cabinet/gun_rig.h"

using testsupport::GunRig;

namespace {

namespace fs = std::filesystem;

// Bit 1 is ShotOn, 2 is YSwing, 4 is SWOn and 8 is Swing. The trigger goes off, on, off, on over
// the four frames, which gives two separate presses.
constexpr uint8_t kRecordedFlags[4] = {0x0, 0x1 | 0x4, 0x2, 0x1 | 0x8};
constexpr float kRecordedSwing[4] = {0.0f, 0.0f, 0.75f, 0.0f};

// A block in the registered layout: aim (30f+5, 40f+7), the flags and swing values above, and
// generator and kept bytes that differ everywhere.
GunDemoBlock RecordedBlock() {
    GunDemoBlock block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int f = 0; f < 4; ++f) {
        block[f * 2] = static_cast<uint8_t>(30 * f + 5);
        block[f * 2 + 1] = static_cast<uint8_t>(40 * f + 7);
        block[8 + f] = kRecordedFlags[f];
        // Swing values start at byte 12 in the block but at 148 in the file, so reader and writer
        // both have to move them.
        std::memcpy(&block[12 + f * 4], &kRecordedSwing[f], 4);
    }
    return block;
}

std::vector<uint8_t> ReadRecordingFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The recorder's own file of RecordedBlock(), written in a folder of its own.
class DemoFileTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        // The process id keeps test programs running side by side out of each other's folder;
        // remove_all clears what an interrupted run left under the same id.
        m_Folder = fs::temp_directory_path() / ("gun_demo_file_" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        const fs::path previous = fs::current_path();
        // The manager writes into the current directory. The old directory is restored before the
        // ASSERT, so a failed write cannot leave the process inside a folder that TearDown
        // deletes.
        fs::current_path(m_Folder);
        GunMgr_RegisterDemoData(0, m_Block.data());
        const int32_t written = GunMgr_WriteDemoFiles();
        fs::current_path(previous);
        ASSERT_EQ(written, 1);
        m_File = ReadRecordingFile(m_Folder / "demodat00.bin");
        ASSERT_EQ(m_File.size(), static_cast<size_t>(GUN_DEMO_BLOCK_SIZE));
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    const GunRecord& Game() const { return *GunMgr_GetRecord(0, 0); }

    GunRig m_Rig{false};
    GunDemoBlock m_Block = RecordedBlock();
    fs::path m_Folder;
    std::vector<uint8_t> m_File;
};

TEST_F(DemoFileTest, TheRecordersFileReadsBackAsTheRegisteredBlock) {
    GunDemoBlock read{};
    std::string error;
    ASSERT_TRUE(GunDemoFile_Read((m_Folder / "demodat00.bin").string(), &read, &error)) << error;
    EXPECT_EQ(read, m_Block);
}

TEST_F(DemoFileTest, WrongSizesAndMissingFilesAreRefusedWithAMessage) {
    // Sizes 0 to 163 are all too short. The 0xAB marker differs from the file's first byte, 5, so
    // a partial copy into the block would show.
    for (size_t size = 0; size < m_File.size(); ++size) {
        GunDemoBlock block{};
        block[0] = 0xAB;
        std::string error;
        EXPECT_FALSE(GunDemoFile_Parse(m_File.data(), size, &block, &error)) << size;
        EXPECT_NE(error.find("164 bytes"), std::string::npos) << error;
        EXPECT_EQ(block[0], 0xAB) << "a refused file changed the block";
    }
    const fs::path longer = m_Folder / "longer.bin";
    std::vector<uint8_t> bytes = m_File;
    bytes.push_back(0);
    // The temporary stream closes at the end of the statement, so the 165 bytes are written out
    // before the read below.
    std::ofstream(longer, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 165);
    GunDemoBlock block{};
    std::string error;
    EXPECT_FALSE(GunDemoFile_Read(longer.string(), &block, &error));
    EXPECT_NE(error.find("longer.bin"), std::string::npos) << error;
    EXPECT_FALSE(GunDemoFile_Read((m_Folder / "none.bin").string(), &block, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(DemoFileTest, SwingValuesThatAreNotNumbersAreRefused) {
    struct Case {
        size_t offset;  // file order
        float value;
        const char* message;
    };
    // Frame f's swing is at 148 + 4f in the file: 152 for frame 1, 160 for frame 3.
    const Case cases[] = {
        {148 + 4, std::numeric_limits<float>::quiet_NaN(), "frame 1's swing"},
        {148 + 12, -std::numeric_limits<float>::infinity(), "frame 3's swing"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = m_File;
        std::memcpy(damaged.data() + c.offset, &c.value, 4);
        GunDemoBlock block{};
        std::string error;
        EXPECT_FALSE(GunDemoFile_Parse(damaged.data(), damaged.size(), &block, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(DemoFileTest, DamagedCopiesAreReadOrRefusedNeverMisread) {
    // The fixed seed makes the same 400 damaged files on each run, so a failing round can be
    // repeated.
    std::mt19937 random(136);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> damaged = m_File;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        GunDemoBlock block{};
        std::string error;
        // Aim and flags take bytes 0 to 11 in both layouts, so they compare directly; the bytes
        // after them are ordered differently.
        if (GunDemoFile_Parse(damaged.data(), damaged.size(), &block, &error)) {
            // What was read is the damaged file's own aim points and flags.
            EXPECT_EQ(std::memcmp(block.data(), damaged.data(), 12), 0) << round;
        } else {
            EXPECT_FALSE(error.empty()) << round;
        }
    }
}

TEST_F(DemoFileTest, ThePlayerPressesTheTriggerWhenItTurnsOnAndHoldsTheLastFrame) {
    GunDemoImportPlayer player(m_Block);
    struct Expected {
        int frame;
        int press;
    };
    // Frames 4 and 5 hold frame 3: its trigger stays on without a new press.
    const Expected steps[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {3, 0}, {3, 0}};
    for (const Expected& step : steps) {
        // Step offers the next frame and must come before Frame, in which the manager takes it
        // into the game record.
        player.Step();
        m_Rig.Frame();
        EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_IMPORT);
        const int f = step.frame;
        EXPECT_EQ(Game().ShotX, 30 * f + 5) << f;
        EXPECT_EQ(Game().ShotY, 40 * f + 7) << f;
        EXPECT_EQ(Game().ShotOn, (kRecordedFlags[f] & 1) != 0) << f;
        EXPECT_EQ(GunMgr_IsShotPressed(0, 0), step.press) << f;
        EXPECT_EQ(Game().YSwing, (kRecordedFlags[f] & 2) != 0) << f;
        EXPECT_EQ(Game().SWOn, (kRecordedFlags[f] & 4) != 0) << f;
        EXPECT_EQ(Game().Swing, (kRecordedFlags[f] & 8) != 0) << f;
        // Only zero or non-zero counts in playback: the recorded 0.75 of frame 2 comes out as 2.0.
        EXPECT_EQ(Game().SwingRate, kRecordedSwing[f] != 0.0f ? 2.0f : 0.0f) << f;
        EXPECT_EQ(Game().source, GunMgr_GetRecord(0, 1)->source);
    }
}

}  // namespace
