// The fading, emitting and following variants of the effect object.
#include "vfx/effect/plix_effect_variants.h"
#include "app/frame_timer.h"
#include "plix_effect_fixture.h"
#include "vfx/effect/plixomen_forester.h"

namespace vfxtest {
namespace {

// Steps the fading, emitting and following effects frame by frame and checks what each shows after
// a known number of frames. A test makes a scene node, builds an effect on it, releases the
// reference it got from creation and lets the rig's frames drive the rest. The emitter tests also
// follow ownership, from a node removed after the linger to an emitter that outlives its node.
// Destruction is seen through a global flag set by the destroy signal, which has to be reset
// before each case.
class PlixVariantTest : public EffectTest {};

bool g_Destroyed = false;
void MarkDestroyed() {
    g_Destroyed = true;
}

TEST_F(PlixVariantTest, FadeStaysOpaqueForItsDelayThenReachesAlphaZeroInRealTime) {
    SceneNode* node = NewNode();
    PlixEffectWithFade* fade = nullptr;
    // Total 30 less delay 15 leaves 15 frames of fade. Alpha first drops on frame 17 and loses 255
    // / 15 = 17 a frame, so it reaches 0 on frame 31.
    PlixEffectWithFade_Create(&fade, 0, rig->Data(kEndless), node, 30.0f, 15.0f, 11, kUnitScale, 0.0f);
    node->Release();
    fade->SetColor(-1, 0xFF336699u);
    GameSpeed = 0.25f;  // delay and fade ignore the game speed
    // A fade counted in time scaled by 0.25 would need four times the frames and fail the checks
    // below.
    fade->m_TimeScaler = SpeederGS::Instance();
    std::vector<uint32_t> alpha;
    for (int32_t frame = 1; frame <= 32; ++frame) {
        rig->Frame();
        alpha.push_back(fade->GetFadeColor() >> 24);
        EXPECT_EQ(fade->GetFadeColor() & 0x00FFFFFFu, 0x336699u) << "only the alpha byte fades";
    }
    for (int32_t frame = 1; frame <= 16; ++frame) EXPECT_EQ(alpha[size_t(frame - 1)], 255u) << frame;
    EXPECT_EQ(alpha[16], uint32_t((1.0f - 1.0f / 15.0f) * 255.0f));
    for (int32_t frame = 17; frame <= 31; ++frame)
        EXPECT_LT(alpha[size_t(frame - 1)], alpha[size_t(frame - 2)]) << frame;
    EXPECT_EQ(alpha[30], 0u) << "alpha 0 after 30 frames";
    EXPECT_EQ(alpha[31], 0u) << "the fade stays at its end";
    fade->Release();

    // A fade time of 0 (total equals delay) ends at once.
    SceneNode* second = NewNode();
    PlixEffectWithFade* instant = nullptr;
    // With a delay of 5, the seventh frame is the first past it, just as frame 17 is for a delay
    // of 15. A fade length of 5 - 5 = 0 has no steps between, so alpha must already be 0 there.
    PlixEffectWithFade_Create(&instant, 0, rig->Data(kEndless), second, 5.0f, 5.0f, 11, kUnitScale, 0.0f);
    second->Release();
    instant->SetColor(-1, 0xFFFFFFFFu);
    rig->Frames(7);
    EXPECT_TRUE(instant->IsFading());
    EXPECT_EQ(instant->GetFadeColor() >> 24, 0u);
    instant->Release();
}

TEST_F(PlixVariantTest, EmitterRunsItsStatesAndLingersItsTimeAfterStopping) {
    SceneNode* node = NewNode();
    // The extra reference keeps the node readable for the IsDead check after the emitter has
    // removed it.
    node->Grab();
    PlixEmitter* emitter = nullptr;
    PlixEmitter_Create(&emitter, 0, rig->Data(kEndless), 3.0f, node, 11, kUnitScale, 0.0f);
    node->Release();
    EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_EMITTING);
    EXPECT_FLOAT_EQ(emitter->GetLingerRemaining(), 3.0f);
    rig->Frames(2);
    EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_EMITTING);
    emitter->Stop();
    EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_STOPPING);
    EXPECT_EQ(emitter->GetForester()->IsPlaying(-1), 1) << "the trees stay while it lingers";
    // The two frames run before Stop don't use up the linger of 3: two more leave the emitter
    // stopping, and only the third ends it.
    rig->Frames(2);
    EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_STOPPING);
    EXPECT_FALSE(node->IsDead());
    rig->Frame();
    EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_IDLE);
    EXPECT_EQ(emitter->GetForester()->IsPlaying(-1), 0);
    EXPECT_TRUE(node->IsDead()) << "auto-remove";
    node->Release();
    emitter->Release();

    // Its life running out while emitting stops it the same way.
    SceneNode* timed = NewNode();
    PlixEmitter* lived = nullptr;
    PlixEmitter_Create(&lived, 0, rig->Data(kEndless), 10.0f, timed, 11, kUnitScale, 0.0f);
    timed->Release();
    // The life of 2 is over within three frames, while the linger of 10 is long enough that the
    // state is still stopping and not yet idle.
    lived->SetLifeTime(2.0f);
    rig->Frames(3);
    EXPECT_EQ(lived->GetState(), PLIX_EMITTER_STOPPING);
    lived->Release();
}

TEST_F(PlixVariantTest, EmitterLosingItsNodeLingersUnderTheRootOrGoesWithItsNode) {
    struct Case {
        float linger;
        bool lingers;
    };
    for (const Case c : {Case{20.0f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(c.linger);
        g_Destroyed = false;
        SceneNode* owner = NewNode(3.0f, 4.0f, 5.0f);
        PlixEmitter* emitter = nullptr;
        PlixEmitter_Create(&emitter, 0, rig->Data(kEndless), c.linger, owner, 11, kUnitScale, 0.0f);
        owner->Release();
        emitter->GetOnDestroySignal().Connect(K::UTILITY::Delegate0<void>(&MarkDestroyed));
        rig->Frame();
        emitter->Release();  // only the scene holds it now
        owner->SetDead();    // the owner goes away
        rig->Frame();
        if (!c.lingers) {
            EXPECT_TRUE(g_Destroyed) << "released with its node";
            continue;
        }
        // The test gave up its reference, so the emitter pointer may be used below only while the
        // destroy signal has not fired.
        ASSERT_FALSE(g_Destroyed);
        SceneNode* place = emitter->GetNode();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->GetParent(), SceneMgr_GetRootNode());
        EXPECT_FLOAT_EQ(place->GetLocalMatrix().m[12], 3.0f);
        EXPECT_FLOAT_EQ(place->GetLocalMatrix().m[14], 5.0f);
        EXPECT_EQ(emitter->GetState(), PLIX_EMITTER_LINGERING);
        // Starts at 1 because the frame that removed the owner already counts. The cap of 40 ends
        // the loop if the emitter is never released.
        int32_t frames = 1;
        while (!g_Destroyed && frames < 40) {
            rig->Frame();
            ++frames;
        }
        EXPECT_TRUE(g_Destroyed);
        EXPECT_EQ(frames, 21) << "20 frames of lingering, then the next Main releases it";
    }
}

TEST_F(PlixVariantTest, FollowGlidesItsNodeAndAZeroTimeJumpsToTheEnd) {
    struct Case {
        float time;
        float afterOneFrame;
    };
    // After one frame of four the node is a quarter of the way, 10 / 4 = 2.5. A time of 0 puts it
    // at 10 on the first frame.
    for (const Case c : {Case{4.0f, 2.5f}, Case{0.0f, 10.0f}}) {
        SCOPED_TRACE(c.time);
        SceneNode* node = NewNode();
        node->Grab();
        PlixFollow* follow = PlixFollow_Create(0, rig->Data(kEndless), node, 11, kUnitScale, 0.0f);
        node->Release();
        follow->SetStartPosition(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        follow->SetEndPosition(KaVector{10.0f, -4.0f, 2.0f, 1.0f});
        follow->SetFollowTime(c.time);
        rig->Frame();
        EXPECT_FLOAT_EQ(node->GetPosition().x, c.afterOneFrame);
        // Nine frames in all, well past the follow time of 4, show that the node stops at the end
        // position and does not overshoot.
        rig->Frames(8);
        EXPECT_FLOAT_EQ(node->GetPosition().x, 10.0f);
        EXPECT_FLOAT_EQ(node->GetPosition().y, -4.0f);
        // Removes the node and runs a frame, so that the next case starts without it in the scene.
        node->SetDead();
        node->Release();
        rig->Frame();
    }
}

}  // namespace
}  // namespace vfxtest
