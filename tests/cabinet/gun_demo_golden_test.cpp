// A demo-input file laid out by hand, byte by byte, read, played and written back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/pause_mgr.h"
#include "cabinet/gun/game_random.h"
#include "cabinet/gun/gun_demo_file.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "cabinet/gun/gun_mgr.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/gun_rig.h"
#include "support/golden_bytes.h"

using testsupport::GunRig;

namespace {

namespace fs = std::filesystem;

// Frame f's four generator states: scene float, scene integer, game float, game integer.
uint64_t GoldenFrameState(int frame, int which) {
    return 0x0102030405060700ull * static_cast<uint64_t>(which + 1) +
           static_cast<uint64_t>(0x10 * frame + which);
}

// Frames 2 and 3 carry flag bits no recorder writes (0xF0 and every bit); frames 1 and 3 swing.
constexpr uint8_t kFlags[4] = {0x01, 0x0E, 0xF0, 0xFF};
constexpr float kSwing[4] = {0.0f, 1.5f, 0.0f, -0.25f};

// "demodat%02x.bin", 164 bytes, little-endian, in the file order.
std::vector<uint8_t> GoldenDemoFile() {
    std::vector<uint8_t> file(164, 0xEE);
    // 0: ShotX, ShotY of frames 0 to 3
    const uint8_t aim[8] = {0x10, 0x20, 0x11, 0x21, 0x12, 0x22, 0x13, 0x23};
    std::memcpy(&file[0], aim, 8);
    // 8: one flag byte per frame
    std::memcpy(&file[8], kFlags, 4);
    // 12: per frame the scene layer's float then integer state; 76: the game's
    for (int f = 0; f < 4; ++f) {
        golden::Le64(file, 12 + 16 * static_cast<size_t>(f), GoldenFrameState(f, 0));
        golden::Le64(file, 12 + 16 * static_cast<size_t>(f) + 8, GoldenFrameState(f, 1));
        golden::Le64(file, 76 + 16 * static_cast<size_t>(f), GoldenFrameState(f, 2));
        golden::Le64(file, 76 + 16 * static_cast<size_t>(f) + 8, GoldenFrameState(f, 3));
    }
    // 140: the eight bytes playback ignores
    const uint8_t kept[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
    std::memcpy(&file[140], kept, 8);
    // 148: the per-frame floats 0.0, 1.5, 0.0, -0.25
    const uint8_t swing[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBE};
    std::memcpy(&file[148], swing, 16);
    return file;
}

uint64_t DemoBlockLe64(const GunDemoBlock& block, size_t at) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(block[at + i]) << (8 * i);
    return value;
}

uint64_t TakeGeneratorState(uint64_t (*set)(uint32_t, uint32_t)) {
    return set(0, 0);
}

std::vector<uint8_t> ReadDemoBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteDemoBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DemoGoldenTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        m_Folder = fs::temp_directory_path() / ("gun_demo_golden_" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // What frame f of the golden file puts into a record.
    static void ExpectFrame(const GunRecord& record, int f) {
        EXPECT_EQ(record.ShotX, 0x10 + f) << f;
        EXPECT_EQ(record.ShotY, 0x20 + f) << f;
        EXPECT_EQ(record.ShotOn, (kFlags[f] & 1) != 0) << f;
        EXPECT_EQ(record.YSwing, (kFlags[f] & 2) != 0) << f;
        EXPECT_EQ(record.SWOn, (kFlags[f] & 4) != 0) << f;
        EXPECT_EQ(record.Swing, (kFlags[f] & 8) != 0) << f;
        EXPECT_EQ(record.SwingRate, kSwing[f] != 0.0f ? 2.0f : 0.0f) << f;
    }

    fs::path m_Folder;
};

TEST_F(DemoGoldenTest, AHandLaidFileReadsIntoTheRegisteredBlockLayout) {
    const std::vector<uint8_t> file = GoldenDemoFile();
    GunDemoBlock block{};
    std::string error;
    ASSERT_TRUE(GunDemoFile_Parse(file.data(), file.size(), &block, &error)) << error;
    // Block layout: 0 aim, 8 flags, 12 floats, 28 scene states, 92 game states, 156 kept.
    for (int f = 0; f < 4; ++f) {
        const size_t at = static_cast<size_t>(f);
        EXPECT_EQ(block[0 + 2 * at], 0x10 + f) << f;
        EXPECT_EQ(block[1 + 2 * at], 0x20 + f) << f;
        EXPECT_EQ(block[8 + at], kFlags[f]) << "flag bits are kept as they stand " << f;
        float swing;
        std::memcpy(&swing, &block[12 + 4 * at], 4);
        EXPECT_EQ(swing, kSwing[f]) << f;
        EXPECT_EQ(DemoBlockLe64(block, 28 + 16 * at), GoldenFrameState(f, 0)) << f;
        EXPECT_EQ(DemoBlockLe64(block, 28 + 16 * at + 8), GoldenFrameState(f, 1)) << f;
        EXPECT_EQ(DemoBlockLe64(block, 92 + 16 * at), GoldenFrameState(f, 2)) << f;
        EXPECT_EQ(DemoBlockLe64(block, 92 + 16 * at + 8), GoldenFrameState(f, 3)) << f;
    }
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(block[156 + i], 0xC0 + i) << i;
}

// The file is named in upper case on disk and asked for in lower case, as the writer names it.
TEST_F(DemoGoldenTest, EveryFlagBitSetPlaysFromAFileNamedInUpperCase) {
    WriteDemoBytes(m_Folder / "DEMODAT00.BIN", GoldenDemoFile());
    const std::string asked = (m_Folder / "demodat00.bin").string();

    GunDemoBlock block{};
    std::string error;
    ASSERT_TRUE(GunDemoFile_Read(asked, &block, &error)) << error;
    {
        GunRig rig(false);
        GunDemoImportPlayer player(block);
        for (int f = 0; f < 4; ++f) {
            player.Step();
            rig.Frame();
            ExpectFrame(*GunMgr_GetRecord(0, 0), f);
        }
    }

    GunRig rig(false);
    ASSERT_TRUE(GunMgr_StartDemoReplay(asked, &error)) << error;
    // Frame 3 (every flag bit) is held after the fourth.
    for (int played = 0; played < 6; ++played) {
        const int f = played < 4 ? played : 3;
        rig.Frame();
        EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_PLAY);
        ExpectFrame(*GunMgr_GetRecord(0, 0), f);
        EXPECT_EQ(TakeGeneratorState(KaMathSetFloatSeed), GoldenFrameState(f, 0)) << played;
        EXPECT_EQ(TakeGeneratorState(KaMathSetIntSeed), GoldenFrameState(f, 1)) << played;
        EXPECT_EQ(TakeGeneratorState(GameSetFloatSeed), GoldenFrameState(f, 2)) << played;
        EXPECT_EQ(TakeGeneratorState(GameSetIntSeed), GoldenFrameState(f, 3)) << played;
    }
}

TEST_F(DemoGoldenTest, TheWritersLayTheBlockOutAsTheHandLaidFile) {
    const std::vector<uint8_t> golden = GoldenDemoFile();
    GunDemoBlock block{};
    std::string error;
    ASSERT_TRUE(GunDemoFile_Parse(golden.data(), golden.size(), &block, &error)) << error;

    uint8_t formatted[GUN_DEMO_BLOCK_SIZE];
    GunDemoFile_Format(block, formatted);
    EXPECT_EQ(std::vector<uint8_t>(formatted, formatted + GUN_DEMO_BLOCK_SIZE), golden);

    // The gun manager's writer, over an older file of the same name in upper case: it is replaced.
    GunRig rig(false);
    WriteDemoBytes(m_Folder / "DEMODAT00.BIN", std::vector<uint8_t>(3, 0));
    const fs::path previous = fs::current_path();
    fs::current_path(m_Folder);
    GunMgr_RegisterDemoData(0, block.data());
    const int32_t written = GunMgr_WriteDemoFiles();
    fs::current_path(previous);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(ReadDemoBytes(m_Folder / "DEMODAT00.BIN"), golden);
    EXPECT_FALSE(fs::exists(m_Folder / "demodat00.bin") &&
                 !fs::equivalent(m_Folder / "demodat00.bin", m_Folder / "DEMODAT00.BIN"))
        << "a second file beside the first";
}

}  // namespace
