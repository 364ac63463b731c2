// The effect object over the real player: freezing, the soft-particle layer, the blast light, the
// sort group, visibility, its own life time, node motion and the guards of its destruction.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_root.h"
#include "plix_effect_fixture.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/light/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "vfx/effect/plixomen_forester.h"

namespace vfxtest {
namespace {

// Runs effects on scene nodes with the real player behind them and watches the results from
// outside: the player's step and matrices, the log lines of its roots, the entries queued on a
// render channel and the lights in the light manager. Some tests run whole rig frames, others call
// Draw and Post directly to look at one stage alone. A test that reads a node after its effect has
// left the scene takes its own reference on that node first.
class PlixEffectTest : public EffectTest {};

// The search runs from the back, so of several queued effect entries it gives the newest; entries
// of other kinds are passed over, and null means no effect is queued.
KaQmxEnvEntry* LastEffectEntry(int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    for (int32_t i = env->GetEntryCount() - 1; i >= 0; --i) {
        KaQmxEnvEntry* entry = env->GetEntry(i);
        if (entry->GetKind() == KA_ENTRY_FORESTER) return entry;
    }
    return nullptr;
}

// Entries stay on the channel until its frame is reset, so a test that wants the count of a second
// Draw must reset in between.
int32_t EffectEntries(int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    int32_t n = 0;
    for (int32_t i = 0; i < env->GetEntryCount(); ++i)
        n += env->GetEntry(i)->GetKind() == KA_ENTRY_FORESTER ? 1 : 0;
    return n;
}

TEST_F(PlixEffectTest, AnyPauseOrTimeScaleZeroGivesOneZeroStepUpdateThenNoneAndResumesAtTheNewPlace) {
    struct Case {
        const char* what;
        uint16_t pauseLevel;
        float timeScale;
    };
    const Case cases[] = {{"pause level 1", 1, 1.0f}, {"pause level 3", 3, 1.0f}, {"time scale 0", 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneNode* node = nullptr;
        PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
        // A step of 2 instead of 1 lets the checks after the pause tell that the effect took up
        // the current frame step again.
        rig->SetDelta(2.0f);
        rig->Frame();
        EXPECT_FLOAT_EQ(effect->GetForester()->GetRootTimeStep(), 2.0f);
        rig->Log().Clear();

        g_CPauseMgr.SetLevel(c.pauseLevel);
        effect->m_TimeScale = c.timeScale;
        // The first frame after the change still updates the player, with a step of zero, and only
        // later ones skip it.
        rig->Frame();
        EXPECT_TRUE(effect->IsFrozen());
        EXPECT_EQ(Count("update 5"), 1) << "one zero-step update";
        EXPECT_FLOAT_EQ(effect->GetForester()->GetRootTimeStep(), 0.0f);
        // The node is moved while the effect is frozen, so the trees' offset and the base matrix
        // must part: the first keeps x = 0, the second goes to x = 4.
        node->SetPosition(KaVector{4.0f, 5.0f, 6.0f, 1.0f});
        rig->Frames(3);
        EXPECT_EQ(Count("update 5"), 1) << "no update while frozen";
        const QmxMatrix* offset = effect->GetForester()->GetRoot()->GetOffsetMatrix();
        ASSERT_NE(offset, nullptr);
        EXPECT_FLOAT_EQ(offset->m[3][0], 0.0f) << "the trees stay where they were";
        EXPECT_FLOAT_EQ(effect->GetForester()->GetBaseMatrix().m[12], 4.0f) << "the base matrix follows";

        g_CPauseMgr.SetLevel(0);
        effect->m_TimeScale = 1.0f;
        rig->Frame();
        EXPECT_FALSE(effect->IsFrozen());
        EXPECT_EQ(Count("update 5"), 2);
        EXPECT_FLOAT_EQ(effect->GetForester()->GetRootTimeStep(), 2.0f);
        // The offset is fetched again after the resumed update, which is what brings the trees to
        // the node's new place.
        offset = effect->GetForester()->GetRoot()->GetOffsetMatrix();
        EXPECT_FLOAT_EQ(offset->m[3][0], 4.0f);
        EXPECT_FLOAT_EQ(offset->m[3][2], 6.0f);
        // Each case starts with an effect of its own, so this one leaves the scene and gets a
        // frame to go.
        effect->RemoveFromScene();
        effect->Release();
        rig->Frame();
    }
}

TEST_F(PlixEffectTest, LayerThirteenFallsBackToElevenWithoutAnEnabledSoftParticleTechnique) {
    PlixEffect* effect = Place(kEndless, 13);
    EXPECT_EQ(effect->GetDrawLayer(), 11) << "no compositor";
    EXPECT_EQ(effect->GetForester()->GetRoot()->GetRenderFlags() & kPlixSoftParticleFlag, 0u);

    CompositorManager* compositor = CompositorMgr_Create(rig->Root());
    ASSERT_NE(compositor, nullptr);
    CompositionTechnique* technique = compositor->AddTechnique(9, -1);
    ASSERT_NE(technique, nullptr);
    technique->SetEnabled(0);
    // The layer is decided in this call, so it has to be made again after each change of the
    // technique; switching the technique alone does not move the effect.
    effect->SetDrawLayer(13);
    EXPECT_EQ(effect->GetDrawLayer(), 11) << "technique present but disabled";

    technique->SetEnabled(1);
    effect->SetDrawLayer(13);
    EXPECT_EQ(effect->GetDrawLayer(), 13);
    EXPECT_EQ(effect->GetForester()->GetRoot()->GetRenderFlags() & kPlixSoftParticleFlag,
              kPlixSoftParticleFlag);

    KaCamera* camera = CameraTable_GetCamera(9);
    ASSERT_NE(camera, nullptr);
    camera->SetNear(2.0f);
    camera->SetFar(500.0f);
    effect->m_SoftParticleScale = 4.0f;
    effect->Draw();
    EXPECT_NE(LastEffectEntry(13), nullptr) << "queued on channel 13";
    // The draw hands the channel the far distance, the near distance, one divided by the
    // soft-particle scale (1 / 4 = 0.25) and 1, so the camera and the scale must be set before it.
    const float* param = RenderChannel_GetEnv(13)->GetUserParams()[2];
    EXPECT_FLOAT_EQ(param[0], 500.0f);
    EXPECT_FLOAT_EQ(param[1], 2.0f);
    EXPECT_FLOAT_EQ(param[2], 0.25f);
    EXPECT_FLOAT_EQ(param[3], 1.0f);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 13);

    technique->SetEnabled(0);
    effect->SetDrawLayer(13);
    EXPECT_EQ(effect->GetDrawLayer(), 11);
    EXPECT_EQ(effect->GetForester()->GetRoot()->GetRenderFlags() & kPlixSoftParticleFlag, 0u)
        << "flag cleared";
    effect->Release();
}

TEST_F(PlixEffectTest, BlastLightGrowsInItsFirstTenthThenFallsLinearlyAndIsRemovedWhenSpent) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    node->SetPosition(KaVector{1.0f, 2.0f, 3.0f, 1.0f});
    rig->Frame();  // the light sits where the node's world matrix was last computed
    // The arguments after the switch are the life of 30 frames, the colour and the start and end
    // of the attenuation range.
    EXPECT_EQ(effect->SetBlastLight(1, 30.0f, 0xFF8000u, 10.0f, 20.0f), 0);
    CLightMgr* lights = g_CLightMgr;
    ASSERT_NE(lights, nullptr);
    auto light = [&]() -> const EffectLight* {
        for (const EffectLight& l : lights->GetEffectLights()) {
            // A light is recognised by its owner key, which is the address of the blast light
            // inside the effect.
            if (l.owner.key == reinterpret_cast<intptr_t>(&effect->GetBlastLight())) return &l;
        }
        return nullptr;
    };
    for (int32_t frame = 0; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        rig->Frame();
        const float elapsed = float(frame);
        // The first tenth of 30 frames is 3. At frame 1 colour and range both stand at 1/3; at
        // frame 3 the range is full and the colour at 27/30 = 0.9; at frame 15 the colour is at
        // 0.5 and the range still full. The floor of 0.01 keeps frame 0 from giving a light of
        // zero range.
        float k = (30.0f - elapsed) / 30.0f;
        float falloff = 1.0f;
        if (elapsed < 3.0f) k = falloff = std::max(elapsed / 3.0f, 0.01f);
        // The light is looked up anew in each frame, as the manager may have rebuilt its list.
        const EffectLight* l = light();
        if (frame == 30) {
            EXPECT_EQ(l, nullptr) << "removed once its life is spent";
            break;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_NEAR(l->colour[0], 1.0f * k, 1e-5f);
        EXPECT_NEAR(l->colour[1], (128.0f / 255.0f) * k, 1e-5f);
        EXPECT_NEAR(l->colour[2], 0.0f, 1e-6f);
        EXPECT_NEAR(l->attenuationStart, 10.0f * falloff, 1e-4f);
        EXPECT_NEAR(l->attenuationEnd, 20.0f * falloff, 1e-4f);
        EXPECT_FLOAT_EQ(l->position[0], 1.0f);
        EXPECT_FLOAT_EQ(l->position[2], 3.0f);
    }
    rig->Frames(2);
    EXPECT_EQ(light(), nullptr) << "not added again after its life";
    // Setting the light again starts a new life after the old one was spent.
    effect->SetBlastLight(1, 30.0f, 0xFFFFFFu, 1.0f, 2.0f);
    rig->Frame();
    ASSERT_NE(light(), nullptr);
    effect->RemoveFromScene();
    effect->Release();
    rig->Frames(2);
    EXPECT_EQ(light(), nullptr) << "the destructor takes the light away";
}

TEST_F(PlixEffectTest, SortGroupAppliesToTheEntryAndTheChannelsPriorityIsRestored) {
    PlixEffect* effect = Place(kEndless);
    KaEnv* env = RenderChannel_GetEnv(11);
    // Drawing with a sort group changes the channel's own attribute for a moment, so its value is
    // kept here to show that it comes back; otherwise later draws on the channel would inherit the
    // group.
    const uint16_t before = env->GetAttr()->layer;
    effect->m_SortGroupOn = 1;
    effect->m_SortGroup = 0x12345;  // truncated to 16 bits
    effect->Draw();
    KaQmxEnvEntry* entry = LastEffectEntry(11);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLayer(), 0x2345);
    EXPECT_EQ(env->GetAttr()->layer, before);
    effect->m_SortGroupOn = 0;
    // With the group switched off the entry takes the channel's value, although the effect still
    // holds its old group number.
    effect->Draw();
    EXPECT_EQ(LastEffectEntry(11)->GetLayer(), before);
    effect->Release();
}

TEST_F(PlixEffectTest, AnInvisibleEffectIsNeitherDrawnMovedNorEnded) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    effect->m_Velocity = KaVector{60.0f, 0.0f, 0.0f, 1.0f};
    effect->Draw();
    EXPECT_EQ(EffectEntries(11), 1);
    effect->Post();
    EXPECT_NEAR(node->GetPosition().x, 1.0f, 1e-5f) << "60 units a second for one frame";
    // The first Post has already logged an ended frame, which must not count below.
    rig->Log().Clear();

    effect->m_Visible = 0;
    // Without the reset the entry of the first Draw would still be on the channel and hide whether
    // the second one queued anything.
    RenderChannel_GetEnv(11)->ResetFrame();
    effect->Draw();
    effect->Post();
    EXPECT_EQ(EffectEntries(11), 0);
    EXPECT_NEAR(node->GetPosition().x, 1.0f, 1e-5f);
    EXPECT_EQ(Count("finish 5"), 0) << "its frame is not ended";
    effect->m_Visible = 1;
    effect->Post();
    EXPECT_EQ(Count("finish 5"), 1);
    effect->Release();
}

TEST_F(PlixEffectTest, VelocityFollowsAccelerationAndDampingInTheEffectsTime) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    effect->m_Velocity = KaVector{0.0f, 60.0f, 0.0f, 1.0f};
    effect->m_Acceleration = KaVector{0.0f, -120.0f, 0.0f, 1.0f};
    effect->m_Damping = 0.5f;
    GameSpeed = 0.5f;  // the default time scaler follows the game speed
    effect->Post();
    // Half game speed makes the step 1/120 second. The node moves with the velocity from before
    // the change: 60 / 120 = 0.5.
    const float dt = 0.5f / 60.0f;
    EXPECT_NEAR(node->GetPosition().y, 60.0f * dt, 1e-5f);
    // Acceleration comes before damping: 60 - 120 / 120 = 59, then times 0.5 to the power 1/120,
    // which is about 58.66.
    EXPECT_NEAR(effect->m_Velocity.y, (60.0f - 120.0f * dt) * std::pow(0.5f, dt), 1e-4f);
    effect->Release();
}

TEST_F(PlixEffectTest, LifeTimeCountsInTheEffectsOwnTimeThenStopsAndRemoves) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    // The extra reference keeps the node readable after the scene has let go of it.
    node->Grab();
    effect->SetLifeTime(4.0f);
    effect->m_TimeScale = 0.5f;
    GameSpeed = 2.0f;  // one frame is 2 x 0.5 = 1 effect frame
    rig->Frames(3);
    EXPECT_FLOAT_EQ(effect->GetLifeElapsed(), 3.0f);
    EXPECT_FALSE(node->IsDead());
    // The elapsed time is kept over the change of scaler; from here a frame adds 0.5, since only
    // the effect's own time scale still counts.
    effect->m_TimeScaler = SpeederNOGS::GetInstance();  // real time: 0.5 a frame
    rig->Frame();
    EXPECT_FLOAT_EQ(effect->GetLifeElapsed(), 3.5f);
    rig->Frame();
    // Reaching the life of 4 exactly does not end the effect yet; the frame after it does.
    EXPECT_FLOAT_EQ(effect->GetLifeElapsed(), 4.0f);
    EXPECT_FALSE(node->IsDead());
    rig->Frame();
    EXPECT_TRUE(effect->IsLifeOver());
    EXPECT_TRUE(node->IsDead()) << "stopped and removed";
    node->Release();
    effect->Release();
}

TEST_F(PlixEffectTest, TheWorldMatrixFollowsTheNodeAndTheScale) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    effect->SetScale(KaVector{2.0f, 3.0f, 4.0f, 1.0f});
    // A new scale is in the world matrix at once, without a frame, whereas a move of the node is
    // checked after one.
    EXPECT_FLOAT_EQ(effect->GetWorldMatrix().m[0], 2.0f);
    EXPECT_FLOAT_EQ(effect->GetWorldMatrix().m[10], 4.0f);
    node->SetPosition(KaVector{7.0f, 0.0f, 0.0f, 1.0f});
    rig->Frame();
    EXPECT_FLOAT_EQ(effect->GetWorldMatrix().m[12], 7.0f) << "the node announced its change";
    EXPECT_FLOAT_EQ(effect->GetWorldMatrix().m[5], 3.0f);
    effect->Release();
}

// The local position rides beside the scale, and the node's rotation and scale act on both:
// world = scale, then the local position, then the node.
TEST_F(PlixEffectTest, LocalPositionBesideTheScaleIsCarriedByTheNode) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 0.0f, &node);
    KaMatrix place;
    KaMatrixIdentity(&place);
    KaMatrixRotateYAng(&place, &place, 0x4000);  // a quarter turn: +x goes to -z
    // These nine elements are the rotation part. The translation is left out and set afterwards,
    // so the node turns and doubles its content but sits exactly at (5, 6, 7).
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) place.m[i] *= 2.0f;
    const KaVector at{5.0f, 6.0f, 7.0f, 1.0f};
    KaMatrixSetTranslation(&place, &at);
    node->SetLocalMatrix(place);
    // The frame lets the node take over its new local matrix before the effect's world matrix is
    // read.
    rig->Frame();
    struct Step {
        const char* what;
        bool scaleFirst;
    } orders[] = {{"scale, then position", true}, {"position, then scale", false}};
    // Both setters write into the same local matrix, so neither may wipe out what the other has
    // put there, whichever is called last.
    for (const Step& order : orders) {
        const KaVector scale{3.0f, 3.0f, 3.0f, 1.0f}, offset{1.0f, 0.0f, 0.0f, 1.0f};
        if (order.scaleFirst) effect->SetScale(scale);
        effect->SetLocalPosition(offset);
        if (!order.scaleFirst) effect->SetScale(scale);
        const KaMatrix& local = effect->GetLocalMatrix();
        EXPECT_FLOAT_EQ(local.m[0], 3.0f) << order.what;
        EXPECT_FLOAT_EQ(local.m[12], 1.0f) << order.what;
        const KaMatrix& world = effect->GetWorldMatrix();
        // (1, 0, 0) turned to (0, 0, -1), doubled, then moved to the node.
        EXPECT_NEAR(world.m[12], 5.0f, 1e-4f) << order.what;
        EXPECT_NEAR(world.m[13], 6.0f, 1e-4f) << order.what;
        // The offset of 1 becomes -2 along z, and 7 - 2 = 5. The effect's own scale of 3 does not
        // stretch the offset, or the result would be 7 - 6 = 1.
        EXPECT_NEAR(world.m[14], 5.0f, 1e-4f) << order.what;
        // The x axis points to -z after the turn, and its length is 3 times 2.
        EXPECT_NEAR(world.m[2], -6.0f, 1e-4f) << order.what << ": the effect's own scale, then the node's";
    }
    effect->Release();
}

TEST_F(PlixEffectTest, AFinishedEffectRemovesItselfAndAQueuedEntryNeverReachesADeletedPlayer) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kShortLived, 11, 0.0f, &node);
    node->Grab();
    // The loop stops as soon as the node is dead, and the limit of 12 frames keeps the test from
    // hanging if that does not happen.
    for (int32_t i = 0; i < 12 && !node->IsDead(); ++i) rig->Frame();
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_TRUE(node->IsDead());
    node->Release();
    effect->Release();

    PlixEffect* drawn = Place(kEndless);
    drawn->Draw();
    KaQmxEnvEntry* entry = LastEffectEntry(11);
    ASSERT_NE(entry, nullptr);
    // The queued entry refers to the player through this record, and the entry stays on the
    // channel after the effect has gone.
    auto* record = static_cast<KaForesterRecord*>(entry->GetData());
    ASSERT_EQ(record->forester, drawn->GetForester());
    drawn->RemoveFromScene();
    // After the test's reference is dropped the node holds the last one, so the effect lives until
    // the root's next pass.
    drawn->Release();
    SceneMgr_GetRootNode()->Main();  // the parent releases the dead node, and with it the effect
    EXPECT_EQ(record->forester, nullptr);
    // With the player cleared from its record, drawing the entry has nothing to draw and still
    // returns 1.
    EXPECT_EQ(KaDrawForesterEntry(entry, nullptr), 1);
}

TEST_F(PlixEffectTest, AnEffectWithoutDataCountsAsFinishedAndLeaves) {
    SceneNode* node = NewNode();
    PlixEffect* effect = nullptr;
    // Null data still yields an effect object on the node; with nothing to play it is finished
    // from the start, and the first frame takes it out of the scene.
    PlixEffect_Create(&effect, 0, nullptr, node, 11, kUnitScale, 0.0f);
    EXPECT_TRUE(effect->IsFinished());
    rig->Frame();
    EXPECT_TRUE(node->IsDead());
    // The node from NewNode was not released after the creation, which is why it could be asked
    // whether it is dead.
    node->Release();
    effect->Release();
}

}  // namespace
}  // namespace vfxtest
