#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/mouse_input.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/game_random.h"
#include "cabinet/gun/gun_mgr.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/gun_rig.h"

using testsupport::GunRig;

namespace {

constexpr float kDemoSwing[4] = {0.0f, 1.5f, 0.0f, -2.0f};
constexpr uint8_t kDemoFlags[4] = {0x1, 0x2 | 0x8, 0x4, 0xF};

uint64_t SeedOf(int frame, int which) {
    return 0x1111111100000000ull * static_cast<uint64_t>(which + 1) + static_cast<uint64_t>(frame * 16 + which);
}

void Store64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Four frames: aim (10f+10, 10f+20), the flags above, the swing floats, generator states
// SeedOf(frame, 0..3) (scene float, scene int, game float, game int) and eight trailing bytes.
std::vector<uint8_t> DemoBlock() {
    std::vector<uint8_t> block(GUN_DEMO_BLOCK_SIZE, 0);
    for (int f = 0; f < 4; ++f) {
        block[f * 2] = static_cast<uint8_t>(20 * f + 10);
        block[f * 2 + 1] = static_cast<uint8_t>(20 * f + 20);
        block[8 + f] = kDemoFlags[f];
        std::memcpy(&block[12 + f * 4], &kDemoSwing[f], 4);
        Store64(&block[28 + f * 16], SeedOf(f, 0));
        Store64(&block[28 + f * 16 + 8], SeedOf(f, 1));
        Store64(&block[92 + f * 16], SeedOf(f, 2));
        Store64(&block[92 + f * 16 + 8], SeedOf(f, 3));
    }
    for (int i = 0; i < 8; ++i) block[156 + i] = static_cast<uint8_t>(0xE0 + i);
    return block;
}

uint64_t Swap(uint64_t (*set)(uint32_t, uint32_t)) {
    return set(0, 0);
}

class DemoTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        g_MouseInput.position = {960.0f, 540.0f, 0.0f};
        g_MouseInput.held = 0x2;  // reload held: the demo step leaves it
    }
    const GunRecord& Game() const { return *GunMgr_GetRecord(0, 0); }
    const GunRecord& Live() const { return *GunMgr_GetRecord(0, 1); }

    GunRig m_Rig{false};
    std::vector<uint8_t> m_Block = DemoBlock();
};

TEST_F(DemoTest, PlaybackAppliesEachFrameThenRepeatsTheLast) {
    GunMgr_RegisterDemoData(0, m_Block.data());
    GunMgr_SetDemoId(0);
    GunMgr_RequestDemoMode(DEMOMODE_PLAY);
    const int frames[] = {0, 1, 2, 3, 3, 3};
    for (int f : frames) {
        m_Rig.Frame();
        EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_PLAY);
        EXPECT_EQ(Game().ShotX, 20 * f + 10) << f;
        EXPECT_EQ(Game().ShotY, 20 * f + 20) << f;
        EXPECT_EQ(Game().ShotOn, (kDemoFlags[f] & 1) != 0) << f;
        EXPECT_EQ(Game().YSwing, (kDemoFlags[f] & 2) != 0) << f;
        EXPECT_EQ(Game().SWOn, (kDemoFlags[f] & 4) != 0) << f;
        EXPECT_EQ(Game().Swing, (kDemoFlags[f] & 8) != 0) << f;
        EXPECT_EQ(Game().SwingRate, kDemoSwing[f] != 0.0f ? 2.0f : 0.0f) << f;
        EXPECT_EQ(Game().ReloadOn, 1);
        EXPECT_EQ(Swap(KaMathSetFloatSeed), SeedOf(f, 0)) << f;
        EXPECT_EQ(Swap(KaMathSetIntSeed), SeedOf(f, 1)) << f;
        EXPECT_EQ(Swap(GameSetFloatSeed), SeedOf(f, 2)) << f;
        EXPECT_EQ(Swap(GameSetIntSeed), SeedOf(f, 3)) << f;
        // Bank 1 keeps the live input.
        EXPECT_EQ(Live().ShotX, 127);
        EXPECT_EQ(Live().ShotOn, 0);
    }
    // A new request starts the block again.
    GunMgr_RequestDemoMode(DEMOMODE_PLAY);
    m_Rig.Frame();
    EXPECT_EQ(Game().ShotX, 10);
}

TEST_F(DemoTest, APausedGameRepeatsTheSameFrame) {
    GunMgr_RegisterDemoData(2, m_Block.data());
    GunMgr_SetDemoId(2);
    GunMgr_RequestDemoMode(DEMOMODE_PLAY);
    m_Rig.Frame();
    g_CPauseMgr.SetLevel(1);
    for (int i = 0; i < 3; ++i) {
        m_Rig.Frame();
        EXPECT_EQ(Game().ShotX, 30);
        EXPECT_EQ(Swap(GameSetIntSeed), SeedOf(1, 3));
    }
    g_CPauseMgr.SetLevel(0);
    m_Rig.Frame();
    m_Rig.Frame();
    EXPECT_EQ(Game().ShotX, 50);
}

TEST(DemoPlayback, WithoutDataOrDemoIdTheRecordsStayAsTheDeviceSetThem) {
    g_CPauseMgr.Init();
    const std::vector<uint8_t> block = DemoBlock();
    struct Case {
        int32_t slot;  // registered slot, -1 none
        int32_t demoId;
    };
    const Case cases[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 4}, {4, 4}};
    for (const Case& c : cases) {
        GunRig rig(false);
        if (c.slot >= 0) GunMgr_RegisterDemoData(c.slot, block.data());
        GunMgr_SetDemoId(c.demoId);
        GunMgr_RequestDemoMode(DEMOMODE_PLAY);
        g_MouseInput.position = {960.0f, 540.0f, 0.0f};
        rig.Frame();
        EXPECT_EQ(std::memcmp(GunMgr_GetRecord(0, 0), GunMgr_GetRecord(0, 1), sizeof(GunRecord)), 0) << c.slot;
        EXPECT_EQ(GunMgr_GetRecord(0, 0)->ShotX, 127);
    }
}

TEST_F(DemoTest, ImportCopiesTheImportRecordOverTheFirstPlayer) {
    GunMgr_SetImportRecord(200, 100, 1, 1, 0, 0.5f);
    GunMgr_RequestDemoMode(DEMOMODE_IMPORT);
    EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_NONE);  // taken at the next Main
    m_Rig.Frame();
    EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_IMPORT);
    EXPECT_EQ(Game().ShotX, 200);
    EXPECT_EQ(Game().ShotY, 100);
    EXPECT_EQ(Game().ShotOn + Game().SWOn, 2);
    EXPECT_EQ(Game().ReloadOn, 0);
    EXPECT_FLOAT_EQ(Game().SwingRate, 0.5f);
    EXPECT_EQ(Live().ReloadOn, 1);
    EXPECT_EQ(GunMgr_GetRecord(1, 0)->source, GUN_SOURCE_NONE);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DemoTest, WritingNumbersTheMarkerAndWritesEachSlotInFileOrder) {
    std::ofstream("demodat00.txt").put('x');
    std::ofstream("demodat01.txt");
    std::ofstream("demodat03.bin") << "an older recording";
    std::vector<uint8_t> other = DemoBlock();
    other[0] = 99;
    GunMgr_RegisterDemoData(0, m_Block.data());
    GunMgr_RegisterDemoData(3, other.data());
    GunMgr_RegisterDemoData(4, other.data());  // no such slot: ignored
    EXPECT_EQ(GunMgr_WriteDemoFiles(), 2);
    EXPECT_TRUE(std::filesystem::exists("demodat02.txt"));
    EXPECT_EQ(std::filesystem::file_size("demodat02.txt"), 0u);
    EXPECT_FALSE(std::filesystem::exists("demodat01.bin"));
    std::vector<uint8_t> expected;
    auto part = [&](const std::vector<uint8_t>& block, size_t offset, size_t size) {
        expected.insert(expected.end(), block.begin() + offset, block.begin() + offset + size);
    };
    part(m_Block, 0, 8);
    part(m_Block, 8, 4);
    part(m_Block, 28, 64);
    part(m_Block, 92, 64);
    part(m_Block, 156, 8);
    part(m_Block, 12, 16);
    EXPECT_EQ(ReadAll("demodat00.bin"), expected);
    std::vector<uint8_t> replaced = ReadAll("demodat03.bin");
    ASSERT_EQ(replaced.size(), 164u);
    EXPECT_EQ(replaced[0], 99);
    // A second run takes the next marker number.
    EXPECT_EQ(GunMgr_WriteDemoFiles(), 2);
    EXPECT_TRUE(std::filesystem::exists("demodat03.txt"));
}

}  // namespace
