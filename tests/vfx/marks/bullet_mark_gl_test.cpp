// A shot into the ground on the GL device: the world hit handler leaves a bullet mark whose decal
// model shows in channel 11's target at the hit point once its show delay has passed.
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "render/background/background_collision.h"
#include "render/background/background_mgr.h"
#include "render/background/background_script.h"
#include "render/background/world_hit_table.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_random.h"
#include "support/platform/win32/temp_dir.h"
#include "support/render/world_hit_rig.h"
#include "support/vfx/effect_gl_test.h"
#include "support/vfx/plain_cube_bank.h"
#include "vfx/marks/bullet_mark_mgr.h"

namespace {

constexpr uint32_t kGroundPlain = 0x00800000u;
constexpr int32_t kMarkModels = 32;
constexpr uint32_t kClearRgb = 0x19194Cu;  // the layer's clear colour (0.1, 0.1, 0.3)

// The bank's decal: diffuse (0.8, 0.6, 0.4) times a white texel, unlit.
bool IsMarkColour(D3DCOLOR c) { return testsupport::IsPlainCubeColour(c); }

class BulletMarkGl : public testsupport::EffectGlTest {
protected:
    // The vertex-colour set fills 16 programs; the decal models request theirs on loading.
    int32_t ShaderCapacity() const override { return 64; }
    std::map<int32_t, std::vector<uint8_t>> CommonSets() const override {
        std::map<int32_t, std::vector<uint8_t>> sets;
        for (int32_t entry : {31, 112, 128, 191, 200, 206, 210, 340, 355})
            sets[entry] = testsupport::EndlessEffectSet(entry);
        return sets;
    }
    void SetUp() override {
        EffectGlTest::SetUp();
        if (IsSkipped() || !m_Device || HasFatalFailure()) return;
        m_SavedFolder = std::filesystem::current_path().string();
        DynamicsWorldProxy_Create(m_Rig->Effects().Root());
        m_Cameras = new CCamCtrlMgr(nullptr);
        std::filesystem::create_directories(m_Dir.Path() + "/fs/collision");
        std::filesystem::current_path(m_Dir.Path());
        m_Started = true;
        // Models compile the shader variants they need when they are built, from these sources.
        m_Sources = std::make_unique<testsupport::StdShaderSourcesScope>();
        ASSERT_TRUE(m_Sources->Ready());
        // Both of the cube's groups (opaque and translucent kinds) draw, each where its node is.
        testsupport::LoadPlainCubeBank(m_Rig->Effects().Folder(), 125, kMarkModels, 0x3);
        if (HasFatalFailure()) return;
        // Unlit: the decal shows its material colour.
        RenderChannel_GetEnv(11)->CopyAttrOnWrite()->flags0 |= KA_ATTR_UNLIT | KA_ATTR_CULL_OFF;

        WorldHit_Counters() = WorldHitCounters{};
        KaMathSetIntSeed(4321, 0);
        KaMathSetFloatSeed(77, 0);
        SetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME", 30.0);
        SetScriptGlobalInt("MACHINEGUN_BLAST_NUM_DELTA", 4);
        SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 200.0);
        SetScriptGlobalInt("PLAYER_BULLET_MARK_NUM_MAX", 4);
        BulletMarkMgr_Create();
        ASSERT_NE(g_BulletMarkMgr, nullptr);
    }
    void TearDown() override {
        if (m_Started) {
            BulletMarkMgr_Destroy();
            m_Sources.reset();
            std::filesystem::current_path(m_SavedFolder);
            delete m_Cameras;
        }
        EffectGlTest::TearDown();
    }
    // Pixels of the decal's colour, and whether the one at (x, y) is one of them.
    int32_t CountMarkPixels(const std::vector<D3DCOLOR>& pixels) const {
        int32_t n = 0;
        for (D3DCOLOR c : pixels) n += IsMarkColour(c) ? 1 : 0;
        return n;
    }
    static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
        const size_t i = size_t(y) * size_t(kSize) + size_t(x);
        return i < pixels.size() ? pixels[i] : 0xDEADBEEFu;
    }

    bool m_Started = false;
    testsupport::TempDir m_Dir;
    std::string m_SavedFolder;
    std::unique_ptr<testsupport::StdShaderSourcesScope> m_Sources;
    CCamCtrlMgr* m_Cameras = nullptr;
};

TEST_F(BulletMarkGl, AShotIntoAGroundTriangleShowsItsMarkAtTheHitPointAfterTheDelay) {
    if (IsSkipped()) return;
    std::ofstream(m_Dir.Path() + "/fs/collision/floor.col", std::ios::binary)
        << testsupport::BuildColFile(testsupport::FloorCol(kGroundPlain, kGroundPlain));
    BackgroundAddCollision(1, "floor.col");
    ASSERT_EQ(g_CBackgroundMgr->GetCollisions().size(), 1u);
    // The eye above and in front of the hit point, looking at it down a slope.
    const KaVector eye{0.5f, 6.0f, 4.5f, 1.0f};
    const KaVector aim{0.5f, 0.0f, 0.5f, 1.0f};
    m_Rig->PlaceCamera(eye.x, eye.y, eye.z, aim.x, aim.y, aim.z);
    m_Rig->Frame();

    Contact hit{};
    ASSERT_TRUE(testsupport::WorldHitRig::Ray(eye, {2 * (aim.x - eye.x), 2 * (aim.y - eye.y), 2 * (aim.z - eye.z), 0},
                                              &hit));
    EXPECT_NEAR(hit.point.x, aim.x, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, aim.z, 1e-4f);
    auto* floor = dynamic_cast<BackgroundCollision*>(hit.secondBody->GetOwner());
    ASSERT_NE(floor, nullptr);
    ShotHitInfo shot;
    shot.source = ShotSource::PlayerShot;
    shot.player = 0;
    floor->CallHitDelegates(RAYCAST_TYPE_PLAYER, hit, &shot);
    ASSERT_EQ(g_BulletMarkMgr->GetMarks().size(), 1u);
    // 30 frames per 50 units of the 7.21 from the eye: 4.33 frames of real time.
    const float delay = g_BulletMarkMgr->GetMarks().front()->GetShowDelay();
    ASSERT_NEAR(delay, 30.0f * 7.2111f / 50.0f, 1e-3f);

    int hx = 0, hy = 0;
    m_Rig->PixelOf(hit.point.x, hit.point.y, hit.point.z, &hx, &hy);
    ASSERT_NEAR(hx, kSize / 2, 1);
    ASSERT_NEAR(hy, kSize / 2, 1);
    for (int frame = 0; frame < 4; ++frame) {
        m_Rig->Frame();
        const std::vector<D3DCOLOR> pixels = m_Rig->ChannelPixels();
        ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
        EXPECT_EQ(CountMarkPixels(pixels), 0) << "frame " << frame << " is within the delay";
        EXPECT_EQ(At(pixels, hx, hy) & 0xFFFFFFu, kClearRgb) << "frame " << frame;
    }

    m_Rig->Frame();
    const std::vector<D3DCOLOR> shown = m_Rig->ChannelPixels();
    // The decal (two units across, about nine pixels at this distance) covers the hit point and
    // its neighbourhood, and nothing far from it.
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}})
        EXPECT_TRUE(IsMarkColour(At(shown, hx + dx, hy + dy)))
            << dx << "," << dy << " beside the hit: " << std::hex << At(shown, hx + dx, hy + dy);
    const int32_t drawn = CountMarkPixels(shown);
    EXPECT_GT(drawn, 40);
    EXPECT_LT(drawn, 400) << "one small decal, not the screen";
    int32_t far = 0;
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x)
            if (IsMarkColour(At(shown, x, y)) && (std::abs(x - hx) > 12 || std::abs(y - hy) > 12)) ++far;
    EXPECT_EQ(far, 0) << "decal pixels away from the hit point";
    EXPECT_EQ(At(shown, 2, 2) & 0xFFFFFFu, kClearRgb);
    EXPECT_EQ(At(shown, kSize - 3, kSize - 3) & 0xFFFFFFu, kClearRgb);
}

}  // namespace
