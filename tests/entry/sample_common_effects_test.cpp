// The sample set's common effect bank (bank 2) loaded as the game loads it, its effects made and
// drawn by the effect runtime on a GL device: each entry the sample stages reach is an effect
// whose sprites show in the game camera's channel and which ends by itself within a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../xw/prim/xw_gl_library_fixture.h"
#include "game/bank_names.h"
#include "program_run.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/data_fs_dir.h"
#include "support/vfx/effect_gl_rig.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

using namespace entrytest;

// The colours of the sample's effect kinds: the centre of each kind's first sprites.
constexpr uint32_t kSpark = 0xFFE890u;
constexpr uint32_t kFlash = 0xFFF4C0u;
constexpr uint32_t kDust = 0xA89880u;
constexpr uint32_t kFire = 0xFF9030u;

// The entries a whole sample run asks bank 2 for, each with what the game shows with it, the
// colour its sprites show and the frames it must play at least (a weapon fires while its charge
// shows).
struct ReachedEffect {
    int32_t entry;
    const char* what;
    uint32_t rgb;
    int32_t leastFrames = 2;
};
const ReachedEffect kReachedEffects[] = {
    {25, "a weapon's light", kSpark},
    {28, "the glass hit", kSpark},
    {47, "a pooled effect", kSpark},
    {49, "a soldier's attack flash", kFlash},
    {65, "the special item's light", kSpark},
    {70, "a hit", kSpark},
    {71, "a ground effect", kDust},
    {72, "a robot's effect", kSpark},
    {96, "a hit", kSpark},
    {112, "a debris spark", kSpark},
    {117, "an attack mark defeated", kSpark},
    {126, "a mini missile's spark", kSpark},
    {139, "a pooled effect", kSpark},
    {140, "a pooled effect", kSpark},
    {149, "the shock ring", kSpark},
    {150, "the dark shock ring", kSpark},
    {151, "the energy shield", kSpark},
    {155, "an explosion", kFire},
    {157, "a soldier's blast", kFire},
    {158, "a soldier's blast", kFire},
    {159, "a soldier's blast", kFire},
    {160, "a soldier's blast", kFire},
    {161, "a soldier's blast", kFire},
    {165, "the gatling's tracer", kSpark},
    {166, "the gatling's muzzle", kFlash},
    {170, "a pooled effect", kSpark},
    {174, "a hit", kSpark},
    {182, "a pooled effect", kSpark},
    {191, "a hit", kSpark},
    {192, "a scar", kSpark},
    {193, "a hit", kSpark},
    {197, "a breaking prop's dust", kDust},
    {200, "a tracer's impact", kSpark},
    {202, "an impact", kSpark},
    {208, "a hit", kSpark},
    {210, "a pooled effect", kSpark},
    {211, "the wood prop's dust", kDust},
    {231, "a contact spark", kSpark},
    {233, "a missile's explosion", kFire},
    {244, "the oil drum's hit", kSpark},
    {250, "a mid spark", kSpark},
    {251, "a close spark", kSpark},
    {252, "a far spark", kSpark},
    {253, "a blast", kFire},
    {254, "the truck's blast", kFire},
    {261, "the special item's arrival", kSpark},
    {292, "the special item's trail", kSpark},
    {293, "a special item effect", kSpark},
    {294, "a soldier's charge", kSpark},
    {351, "an attack mark's spark", kSpark},
    // Played at four times speed while the evil Zephyrkin's gun charges for twelve frames.
    {354, "the evil Zephyrkin's charge", kFlash, 4 * 12 + 1},
    {369, "the thrown stone breaking", kDust},
    {370, "a soldier's tracer", kSpark},
    {371, "a bullet that hits for sure", kSpark},
    {376, "a muzzle flash", kFlash},
    {384, "a hit", kSpark},
    {386, "a hit", kSpark},
    {390, "a player's shoot line", kSpark},
    {395, "a missile's trail smoke", kSpark},
    {396, "a pooled effect", kSpark},
    {397, "a missile trail's flash", kFlash},
    {413, "a bullet", kSpark},
};

// Frames an effect may play before it must have ended (a second at 60 frames a second).
constexpr int32_t kMostFrames = 60;

class SampleCommonEffects : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || m_Device == nullptr) return;
        SampleRunFolder run("common_effects", testsupport::DataFsDir());
        ASSERT_TRUE(WriteSampleSet(run.Program()));
        const std::string bank = ReadFile(run.Program() / "fs/bank" / (std::string(Bank_GetName(kCommonEffectBank)) + ".bnk"));
        ASSERT_FALSE(bank.empty()) << "the sample set has no common effect bank";
        m_Rig = std::make_unique<testsupport::EffectGlRig>(m_Device, int32_t(kSize));
        ASSERT_TRUE(m_Rig->Ready());
        ASSERT_TRUE(m_Rig->Effects().LoadCommonBankBytes(std::vector<uint8_t>(bank.begin(), bank.end())));
    }
    void TearDown() override {
        m_Rig.reset();
        GlLibraryTest::TearDown();
    }

    // Pixels of channel 11 that differ from `empty`.
    int32_t Shown(const std::vector<D3DCOLOR>& empty) const {
        const std::vector<D3DCOLOR> now = m_Rig->ChannelPixels();
        int32_t n = 0;
        for (size_t i = 0; i < now.size() && i < empty.size(); ++i) n += (now[i] & 0xFFFFFFu) != (empty[i] & 0xFFFFFFu);
        return n;
    }

    std::unique_ptr<testsupport::EffectGlRig> m_Rig;
};

TEST_F(SampleCommonEffects, EachReachedEntryShowsItsSpritesAndEndsWithinASecond) {
    if (IsSkipped() || m_Rig == nullptr) return;
    m_Rig->Frame();
    const std::vector<D3DCOLOR> empty = m_Rig->ChannelPixels();
    ASSERT_EQ(empty.size(), size_t(kSize) * kSize);
    for (const ReachedEffect& reached : kReachedEffects) {
        SCOPED_TRACE(std::to_string(reached.entry) + ", " + reached.what);
        ASSERT_NE(m_Rig->Effects().Data(reached.entry), nullptr) << "bank 2 has no entry " << reached.entry;
        // In front of the game camera, about as far as a hit on the nearest soldier.
        auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0.0f, 0.0f, 3.0f, 1.0f}, SceneNodeRotation{});
        PlixEffect* effect = nullptr;
        PlixEffect_Create(&effect, 0, m_Rig->Effects().Data(reached.entry), node, 11, KaVector{1.0f, 1.0f, 1.0f, 1.0f},
                          0.0f);
        node->Release();
        ASSERT_NE(effect, nullptr) << "the effect could not be made";
        int32_t mostShown = 0, mostOfItsColour = 0, frames = 0;
        for (; frames < kMostFrames && !effect->IsFinished(); ++frames) {
            m_Rig->Frame();
            mostShown = std::max(mostShown, Shown(empty));
            mostOfItsColour = std::max(mostOfItsColour, testsupport::EffectGlRig::CountPixels(reached.rgb, m_Rig->ChannelPixels()));
        }
        EXPECT_TRUE(effect->IsFinished()) << "still playing after " << kMostFrames << " frames";
        EXPECT_GE(frames, reached.leastFrames) << "ended too soon";
        EXPECT_GT(mostShown, 4) << "no frame showed its sprites";
        EXPECT_GT(mostOfItsColour, 0) << "no frame showed its colour " << std::hex << reached.rgb;
        // Small on the screen: at most a third of the channel at this near distance.
        EXPECT_LT(mostShown, int32_t(kSize * kSize / 3)) << "its sprites cover the screen";
        effect->Release();
        m_Rig->Frame();
        EXPECT_EQ(Shown(empty), 0) << "its sprites stay once it has ended";
    }
}

}  // namespace
