// The entity's drawing passes over recording channels, light and shadow managers: what each pass
// queues with which attribute block and user vectors, what PostDraw puts back, the extra channel
// draws, the shadow receiver and caster calls, and the material hooks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/render_channel_services.h"
#include "scene/entity/entity_draw_hooks.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/render/recording_render.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "support/scene/entity_fixture.h"

namespace {

using testsupport::RecordingLightMgr;
using testsupport::RecordingRenderChannels;
using testsupport::RecordingShadowMgr;

// The draw callbacks are plain functions that receive only a channel, so they report through this
// global, which SetUp empties for each test. The offset of 100 separates the two: channel 11 logs
// 11 before the draw and 111 after it.
std::vector<int32_t> g_EntityDrawCallbackChannels;
void EntityDrawBefore(int32_t channel) { g_EntityDrawCallbackChannels.push_back(channel); }
void EntityDrawAfter(int32_t channel) { g_EntityDrawCallbackChannels.push_back(100 + channel); }
// The tests only compare this function's address, to see whether a hook slot holds it.
int32_t EntityDrawSomeHook(const XwObject*, const XwSubMesh*, XwDrawState*) { return 0; }

class EntityDrawTest : public testsupport::EntityTest {
protected:
    // The value is set in the constructor so that it is in place when the base SetUp runs. The
    // tests read user vectors up to index 8.
    EntityDrawTest() { m_LayerUserParams = 16; }
    void SetUp() override {
        EntityTest::SetUp();
        m_Channels = std::make_unique<RecordingRenderChannels>();
        m_Light = std::make_unique<RecordingLightMgr>();
        m_Shadow = std::make_unique<RecordingShadowMgr>();
        m_Entity = new EntityObj(new KaObject3D(m_Model), 1, "");
        // With draw flags 0 the entity makes no shadow calls, so only the shadow tests turn them
        // on. Main has to run once before the passes, or the main pass draws nothing.
        m_Entity->SetDrawFlags(0);
        m_Entity->Main();
        g_EntityDrawCallbackChannels.clear();
    }
    // The entity goes first, while the recording managers it works with still exist, and the base
    // fixture goes last.
    void TearDown() override {
        m_Entity->Release();
        m_Shadow.reset();
        m_Light.reset();
        m_Channels.reset();
        EntityTest::TearDown();
    }
    KaEnv* Env(int32_t channel) const { return m_Channels->Env(channel); }
    int32_t Entries(int32_t channel) const { return Env(channel)->GetEntryCount(); }
    // The attribute block and user vectors captured by the channel's last entry.
    const KaQmxEnvEntry* LastEntry(int32_t channel) const {
        // Entries pile up over the passes of a test, so the newest is at n - 1. An empty channel
        // gives null.
        const int32_t n = Entries(channel);
        return n > 0 ? Env(channel)->GetEntry(n - 1) : nullptr;
    }
    // PreDraw changes the channel's attributes, Draw queues entries that capture them, and
    // PostDraw puts the channel back. After this call LastEntry shows the state used for drawing
    // and Env shows the restored state, which is how most tests compare the two.
    void RunPasses() {
        m_Entity->PreDraw();
        m_Entity->Draw();
        m_Entity->PostDraw();
    }

    std::unique_ptr<RecordingRenderChannels> m_Channels;
    std::unique_ptr<RecordingLightMgr> m_Light;
    std::unique_ptr<RecordingShadowMgr> m_Shadow;
    EntityObj* m_Entity = nullptr;
};

TEST_F(EntityDrawTest, MainPassDrawsOnlyVisibleEntitiesWithAlphaAfterMain) {
    struct Case {
        int32_t visible;
        float alpha;
        bool main;
        bool drawn;
    };
    // The limit lies directly at zero: alpha 0.01 is drawn, 0 and -0.5 are not. The last row is
    // visible and opaque but has had no Main call.
    const Case cases[] = {
        {1, 1.0f, true, true},   {1, 0.01f, true, true},  {0, 1.0f, true, false},
        {1, 0.0f, true, false},  {1, -0.5f, true, false}, {1, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        // Each case needs a new entity, because the last one must not have had Main called on it.
        EntityObj* entity = new EntityObj(new KaObject3D(m_Model), 1, "");
        entity->SetDrawFlags(0);
        entity->SetVisible(c.visible);
        entity->SetAlpha(c.alpha);
        if (c.main) entity->Main();
        // Entries from earlier cases remain in the channel, so a case is judged by the growth of
        // the count.
        const int32_t before = Entries(11);
        entity->PreDraw();
        entity->Draw();
        entity->PostDraw();
        EXPECT_EQ(Entries(11) > before, c.drawn) << c.visible << " " << c.alpha << " " << c.main;
        entity->Release();
    }
}

TEST_F(EntityDrawTest, PassSetsColourAndBlendAndPostDrawPutsBackTheChannel) {
    KaAttr* attr = Env(11)->CopyAttrOnWrite();
    // These starting values differ from anything the entity sets, which lets the checks tell a
    // value that is kept, one that is put back and one that is cleared. The flags1 value is in the
    // last group: it becomes 0 for the draw and stays 0.
    attr->flags0 = 0x1040;
    attr->flags1 = 0x3;
    attr->overrideColour[0] = attr->overrideColour[1] = attr->overrideColour[2] = 9.0f;
    attr->alphaOverride = 8.0f;
    attr->materialHook = &EntityReturnOneHook;
    attr->beginHook = &EntityDrawSomeHook;
    m_Entity->SetColor(0.2f, 0.3f, 0.4f);
    for (float alpha : {1.0f, 0.5f}) {
        m_Entity->SetAlpha(alpha);
        m_Entity->PreDraw();
        m_Entity->Draw();
        const KaAttr* drawn = LastEntry(11)->GetAttr();
        EXPECT_EQ(drawn->flags0 & 0x2u, 0x2u);
        EXPECT_EQ(drawn->flags0 & 0x1040u, 0x1040u) << "other bits are kept";
        EXPECT_EQ(drawn->flags1, 0u);
        EXPECT_FLOAT_EQ(drawn->overrideColour[0], 0.2f);
        EXPECT_FLOAT_EQ(drawn->overrideColour[2], 0.4f);
        // Bit 0x8 and the alpha override belong to translucent drawing only. Alpha 0.5 sets the
        // bit and writes 0.5, while alpha 1 leaves the channel's own 8.0 in place.
        EXPECT_EQ((drawn->flags0 & 0x8u) != 0, alpha < 1.0f) << alpha;
        EXPECT_FLOAT_EQ(drawn->alphaOverride, alpha < 1.0f ? 0.5f : 8.0f);
        m_Entity->PostDraw();
        // The block is fetched again, since attributes are copied on write and the earlier pointer
        // may no longer be the channel's current block.
        const KaAttr* after = Env(11)->GetAttr();
        EXPECT_EQ(after->flags0, 0x1040u);
        EXPECT_EQ(after->flags1, 0u);
        EXPECT_FLOAT_EQ(after->overrideColour[1], 9.0f);
        EXPECT_FLOAT_EQ(after->alphaOverride, 8.0f);
        EXPECT_EQ(after->materialHook, nullptr) << "hooks are cleared, not put back";
        EXPECT_EQ(after->beginHook, nullptr);
    }
}

TEST_F(EntityDrawTest, UserVectorsMaskAndCallbacks) {
    m_Entity->SetHighlightColor(0.1f, 0.2f, 0.3f, 0.9f);
    m_Entity->AdjustHighlight(1);
    m_Entity->SetLightParamsFlag(1);
    m_Light->direction[0] = 0.6f;
    m_Light->direction[1] = 0.8f;
    m_Light->direction[2] = 0.0f;
    m_Light->paramA[0] = 1.5f;
    m_Light->paramB[2] = 2.5f;
    m_Entity->SetDrawCallbacks(&EntityDrawBefore, &EntityDrawAfter);
    m_Entity->SetLightScene(2);
    // A mask that is already in the channel must be replaced for the draw, not combined with the
    // entity's bits, and must return afterwards.
    Env(11)->CopyAttrOnWrite()->userByte = 0x3;
    RunPasses();
    const KaQmxEnvEntry* entry = LastEntry(11);
    ASSERT_NE(entry, nullptr);
    // Bit 0x8 stands for the highlight, and 0x10 and 0x20 come with the light flag and the
    // callbacks set above. The sum is 0x38, without the channel's earlier 0x3.
    EXPECT_EQ(entry->GetAttr()->userByte, 0x8u | 0x10u | 0x20u);
    // Vector 5 carries the highlight colour, 6 the light direction, and 7 and 8 the two light
    // parameter sets.
    const float (*v)[4] = entry->GetUserParams();
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[5][0], 0.1f);
    EXPECT_FLOAT_EQ(v[5][2], 0.3f);
    EXPECT_FLOAT_EQ(v[5][3], 0.0f) << "w of the highlight is not passed";
    // No camera manager: the view is the identity, so the direction arrives as given.
    EXPECT_FLOAT_EQ(v[6][0], 0.6f);
    EXPECT_FLOAT_EQ(v[6][1], 0.8f);
    EXPECT_FLOAT_EQ(v[6][3], 0.0f);
    EXPECT_FLOAT_EQ(v[7][0], 1.5f);
    EXPECT_FLOAT_EQ(v[8][2], 2.5f);
    EXPECT_EQ(g_EntityDrawCallbackChannels, (std::vector<int32_t>{11, 111}));
    EXPECT_EQ(m_Light->scenes, std::vector<int32_t>{2});
    EXPECT_EQ(Env(11)->GetAttr()->userByte, 0x3u) << "the mask word comes back";
    // Without highlight, light flag or callbacks the mask is 0.
    m_Entity->AdjustHighlight(0);
    m_Entity->SetLightParamsFlag(0);
    m_Entity->SetDrawCallbacks(nullptr, nullptr);
    RunPasses();
    EXPECT_EQ(LastEntry(11)->GetAttr()->userByte, 0u);
}

// With a camera manager whose camera (the game camera of the slot table) looks along +x: world +x
// is view -z, world +z is view +x.
class EntityDrawCameraTest : public EntityDrawTest {
protected:
    void SetUp() override {
        EntityDrawTest::SetUp();
        // The camera table is created before the camera manager, and TearDown destroys them the
        // other way round, before the base fixture goes.
        CameraTable_Create();
        m_Tasks = std::make_unique<MlTaskSystem>();
        CamCtrlMgr_Create(new MlTask(m_Tasks.get()));
    }
    void TearDown() override {
        m_Tasks.reset();
        CameraTable_Destroy();
        EntityDrawTest::TearDown();
    }
    std::unique_ptr<MlTaskSystem> m_Tasks;
};

TEST_F(EntityDrawCameraTest, LightDirectionIsTurnedIntoTheGameCameraView) {
    // Slot 9 is the camera whose view turns the light direction. It stands at the origin, so the
    // cases test the rotation alone.
    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    camera->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    camera->SetTargetXYZ(1.0f, 0.0f, 0.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    m_Entity->SetLightParamsFlag(1);
    struct Case {
        float d[3];
        float v[3];
    };
    // With the view along +x and up along +y, the right-hand side is world +z. A light along +x
    // therefore arrives as (0, 0, -1), one along +z as (1, 0, 0), and one along +y is unchanged.
    const Case cases[] = {{{1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) m_Light->direction[i] = c.d[i];
        RunPasses();
        const float* v6 = LastEntry(11)->GetUserParams()[6];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v6[i], c.v[i], 1e-5f) << c.d[0] << c.d[1] << c.d[2] << " " << i;
        EXPECT_FLOAT_EQ(v6[3], 0.0f);
    }
}

TEST_F(EntityDrawTest, OverridesHoldForTheDrawOnly) {
    KaAttr* attr = Env(11)->CopyAttrOnWrite();
    // The start value 50 differs from both the override 3000 and the final 127, so the check can
    // tell a reset to a fixed value from a restore. The bias does return to its own 0.25.
    attr->layer = 50;
    attr->lodBias = 0.25f;
    m_Entity->SetLayerOverride(1, 3000);
    m_Entity->SetFloatOverride(1, -1.5f);
    m_Entity->SetFlagBitOverride(1);
    RunPasses();
    const KaAttr* drawn = LastEntry(11)->GetAttr();
    EXPECT_EQ(drawn->layer, 3000);
    EXPECT_FLOAT_EQ(drawn->lodBias, -1.5f);
    EXPECT_EQ(drawn->flags0 & 0x10u, 0x10u);
    const KaAttr* after = Env(11)->GetAttr();
    EXPECT_EQ(after->layer, 127) << "the 16-bit value goes back to 127, not to what it was";
    EXPECT_FLOAT_EQ(after->lodBias, 0.25f);
    EXPECT_EQ(after->flags0 & 0x10u, 0u);
}

TEST_F(EntityDrawTest, ExtraDrawsInChannels55And01ReturnToTheEntityChannel) {
    // Channel 12 is used instead of the usual 11, so that the index check after Draw proves a
    // return to this entity's channel and not to a default.
    m_Entity->SetRenderChannel(12);
    m_Entity->SetChannel55Pass(1, 1.0f, 2.0f, 3.0f, 4.0f);
    m_Entity->SetDrawInChannel0(1);
    m_Entity->SetDrawInChannel1(1);
    m_Entity->PreDraw();
    m_Entity->Draw();
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 12);
    for (int32_t channel : {12, 55, 0, 1}) EXPECT_EQ(Entries(channel), 1) << channel;
    const KaQmxEnvEntry* extra = LastEntry(55);
    EXPECT_EQ(extra->GetAttr()->flags0 & 0x80000000u, 0x80000000u);
    EXPECT_FLOAT_EQ(extra->GetUserParams()[2][1], 2.0f);
    EXPECT_FLOAT_EQ(extra->GetUserParams()[2][3], 4.0f);
    // PostDraw has not run yet, so Draw itself must clear the flag and zero the vector in channel
    // 55. Only the queued entry keeps them.
    EXPECT_EQ(Env(55)->GetAttr()->flags0 & 0x80000000u, 0u);
    EXPECT_FLOAT_EQ(Env(55)->GetUserParams()[2][1], 0.0f);
    m_Entity->PostDraw();
}

TEST_F(EntityDrawTest, Channel14And15PassesOnlyForChannel11Entities) {
    m_Entity->SetChannel14Pass(1);
    m_Entity->SetChannel15Pass(1);
    m_Entity->SetHighlightColor(0.5f, 0.5f, 0.5f, 1.0f);
    m_Entity->AdjustHighlight(1);
    struct Case {
        int32_t channel;
        int32_t ownHighlight;
        bool passes;
    };
    // The channel 12 case has to come first: its check that channel 14 has zero flags relies on no
    // earlier pass having prepared that channel.
    for (const Case c : {Case{12, 1, false}, Case{11, 0, true}, Case{11, 1, true}}) {
        m_Entity->SetRenderChannel(c.channel);
        m_Entity->SetChannel15Highlight(c.ownHighlight);
        const int32_t n14 = Entries(14);
        const int32_t n15 = Entries(15);
        m_Entity->PreDraw();
        if (c.passes) {
            // PreDraw already installs the depth-write hook in channel 15, and PostDraw removes it
            // again, as the last check of the loop shows.
            EXPECT_EQ(Env(15)->GetAttr()->materialHook, &EntityDepthWriteHook);
        }
        m_Entity->Draw();
        m_Entity->PostDraw();
        EXPECT_EQ(Entries(14) > n14, c.passes) << c.channel;
        EXPECT_EQ(Entries(15) > n15, c.passes) << c.channel;
        if (!c.passes) {
            EXPECT_EQ(Env(14)->GetAttr()->flags0, 0u) << "an unprepared channel is left alone";
            continue;
        }
        EXPECT_EQ(LastEntry(11)->GetAttr()->userByte, 0x8u);
        // Channel 14 adds 0x40 to the entity's mask, giving 0x48. Channel 15 carries the highlight
        // bit only when its own switch is on, whatever the main pass uses.
        EXPECT_EQ(LastEntry(14)->GetAttr()->userByte, 0x8u | 0x40u);
        EXPECT_EQ(LastEntry(15)->GetAttr()->userByte, c.ownHighlight != 0 ? 0x8u : 0u);
        EXPECT_EQ(LastEntry(15)->GetAttr()->afterDrawHook, &EntityReturnOneHook);
        EXPECT_EQ(Env(15)->GetAttr()->materialHook, nullptr);
    }
}

TEST_F(EntityDrawTest, PaletteHooksAndAttributeHooksInstalledWhilePrepared) {
    struct Case {
        int32_t enable, index;
        XwMaterialHook hook1;
        XwAfterDrawHook hook2;
    };
    // Index 15 still has a palette routine and 16 has none, so its material hook is null. The
    // restore hook depends on the enable switch alone and is installed even then.
    const Case cases[] = {
        {1, 3, EntityPaletteHook(3), &EntityPaletteRestoreHook},
        {1, 15, EntityPaletteHook(15), &EntityPaletteRestoreHook},
        {1, 16, nullptr, &EntityPaletteRestoreHook},
        {0, 3, nullptr, nullptr},
    };
    // Set once for all cases: PostDraw clears the hooks in the channel, but the entity keeps its
    // own and installs them again at each PreDraw.
    m_Entity->SetAttrHooks(&EntityDrawSomeHook, nullptr);
    for (const Case& c : cases) {
        m_Entity->SetPalette(c.enable, c.index);
        m_Entity->PreDraw();
        const KaAttr* attr = Env(11)->GetAttr();
        EXPECT_EQ(attr->materialHook, c.hook1) << c.index;
        EXPECT_EQ(attr->afterDrawHook, c.hook2) << c.index;
        EXPECT_EQ(attr->beginHook, &EntityDrawSomeHook);
        EXPECT_EQ(attr->passHook, nullptr);
        m_Entity->Draw();
        m_Entity->PostDraw();
    }
    // A material hook receives only the draw state, so the palette index has to be part of the
    // function chosen. An index below the range gives null, like 16 above it.
    EXPECT_NE(EntityPaletteHook(0), EntityPaletteHook(1));
    EXPECT_EQ(EntityPaletteHook(-1), nullptr);
}

TEST_F(EntityDrawTest, ShadowReceiverCallsInOrderAndBitsAroundTheDraw) {
    m_Entity->SetDrawFlags(0x1);
    RunPasses();
    std::vector<std::string> ops;
    for (const auto& call : m_Shadow->calls) ops.push_back(call.op + " " + std::to_string(call.a) + " " + std::to_string(call.b));
    // Both maps are reset, then flag 1 activates map 0 for the receiver, and at the end both maps
    // are active again. The first number is the map, the second the value passed.
    EXPECT_EQ(ops, (std::vector<std::string>{"ResetMap 0 0", "ResetMap 1 0", "SetMapActive 0 1", "BeginReceiver 0 0",
                                             "EndReceiver 0 0", "SetMapActive 0 1", "SetMapActive 1 1"}));
    EXPECT_EQ(m_Shadow->calls[3].env, Env(11));
    // The receiver bits supplied by the shadow manager must reach the queued entry and be gone
    // from the channel afterwards.
    EXPECT_EQ(LastEntry(11)->GetAttr()->flags0 & kShadowReceiverBits, m_Shadow->receiverBits);
    EXPECT_EQ(Env(11)->GetAttr()->flags0 & kShadowReceiverBits, 0u);
    // Flag 4 activates map 1 instead; flags without 0x5 make no receiver calls.
    m_Shadow->calls.clear();
    m_Entity->SetDrawFlags(0x4);
    RunPasses();
    EXPECT_EQ(m_Shadow->CallsNamed("SetMapActive")[0].a, 1);
    m_Shadow->calls.clear();
    m_Entity->SetDrawFlags(0x0);
    RunPasses();
    EXPECT_TRUE(m_Shadow->calls.empty());
}

TEST_F(EntityDrawTest, ShadowCastingGatedByVisibilityNotAlpha) {
    // Map 0 reports three casters but only two environments are filled in, because an entity uses
    // at most two per map. Map 1 has a single one, so the full case 0xA gives 2 + 1 = 3 casts.
    m_Shadow->active[0] = 1;
    m_Shadow->counts[0] = 3;
    m_Shadow->casters[0][0] = Env(40);
    m_Shadow->casters[0][1] = Env(41);
    m_Shadow->active[1] = 1;
    m_Shadow->counts[1] = 1;
    m_Shadow->casters[1][0] = Env(42);
    struct Case {
        int32_t visible, castInvisible;
        float alpha;
        int32_t drawFlags, list0, list1;
        int32_t casts0, casts1;
    };
    // A cast needs both the draw flag and the list switch of its map: 0x2 with list 0 for map 0,
    // 0x8 with list 1 for map 1. In the first row alpha 0 keeps the entity out of the main pass,
    // yet it still casts twice.
    const Case cases[] = {
        {1, 0, 0.0f, 0x2, 1, 0, 2, 0},  // alpha 0 still casts
        {0, 0, 1.0f, 0x2, 1, 0, 0, 0},  // invisible does not
        {0, 1, 1.0f, 0x2, 1, 0, 2, 0},  // unless the switch says so
        {1, 0, 1.0f, 0x2, 0, 0, 0, 0},  // list switch off
        {1, 0, 1.0f, 0x8, 0, 1, 0, 1},  // map 1
        {1, 0, 1.0f, 0xA, 1, 1, 2, 1},
        {1, 0, 1.0f, 0x0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const int32_t before[3] = {Entries(40), Entries(41), Entries(42)};
        m_Shadow->calls.clear();
        m_Entity->SetVisible(c.visible);
        m_Entity->SetCastShadowWhenInvisible(c.castInvisible);
        m_Entity->SetAlpha(c.alpha);
        m_Entity->SetDrawFlags(c.drawFlags);
        m_Entity->SetCastShadowList0(c.list0);
        m_Entity->SetCastShadowList1(c.list1);
        RunPasses();
        const int32_t casts0 = (Entries(40) - before[0]) + (Entries(41) - before[1]);
        EXPECT_EQ(casts0, c.casts0) << c.visible << c.castInvisible << c.drawFlags;
        EXPECT_EQ(Entries(42) - before[2], c.casts1) << c.drawFlags;
        // Each cast opens and closes one caster section, so the number of BeginCaster calls equals
        // the number of new entries in the caster channels.
        EXPECT_EQ(int32_t(m_Shadow->CallsNamed("BeginCaster").size()), c.casts0 + c.casts1);
        EXPECT_EQ(m_Shadow->CallsNamed("EndCaster").size(), m_Shadow->CallsNamed("BeginCaster").size());
        for (const auto& call : m_Shadow->CallsNamed("GetCasterEnv")) EXPECT_LT(call.b, 2) << "at most two per map";
        if (c.casts0 > 0) {
            EXPECT_EQ(LastEntry(40)->GetAttr()->flags0 & kShadowCasterBit, kShadowCasterBit);
            EXPECT_EQ(Env(40)->GetAttr()->flags0 & kShadowCasterBit, 0u);
        }
    }
    // An inactive map casts nothing.
    m_Shadow->active[0] = 0;
    // The last case left the draw flags at 0. Visibility, flag and list switch are all turned on
    // again, so the inactive map is the only thing left to stop the cast.
    m_Entity->SetVisible(1);
    m_Entity->SetDrawFlags(0x2);
    m_Entity->SetCastShadowList0(1);
    const int32_t before = Entries(40);
    RunPasses();
    EXPECT_EQ(Entries(40), before);
}

}  // namespace
