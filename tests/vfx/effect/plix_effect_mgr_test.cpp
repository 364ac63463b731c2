// The numbered script effects, the creation functions and their start delay, the distance scale
// and the heap log.
#include "vfx/effect/plix_effect_mgr.h"
#include "app/frame_timer.h"
#include "effect/scene/qdt_root.h"
#include "game/script_globals.h"
#include "plix_effect_fixture.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "vfx/effect/plix_effect_script.h"
#include "vfx/effect/plixomen_forester.h"
#include "vfx/plix_effect_game_calls.h"

namespace vfxtest {
namespace {

// Drives effects through the script-facing functions and checks them by number, by the nodes they
// hang on and by the state they leave behind. Numbered effects are looked up in the manager, while
// camera, teleport and directly created ones are reached through a node or the caller's pointer.
// The extra bank entry serves the teleport calls. Several tests change process-wide values such as
// the game speed, the near cull distance or the checker mode, so the order of setting, creating
// and running frames matters in them.
class PlixEffectMgrTest : public EffectTest {
protected:
    PlixEffectMgrTest() { sets[kTeleportCommonEffect] = testsupport::EndlessEffectSet(7); }
};

// The destroy signal takes a plain function, so the count lives in a global; a test sets it to
// zero before connecting.
int32_t g_DestroyCount = 0;
void CountDestroy() {
    ++g_DestroyCount;
}

TEST_F(PlixEffectMgrTest, NumbersAreUniqueOverARunAndUnknownNumbersAreIgnored) {
    ASSERT_NE(g_PlixEffectMgr, nullptr);
    EXPECT_EQ(SceneCreateEffect(2, kEndless, 0, 0, 0), 1);
    EXPECT_EQ(SceneCreateEffect(2, kEndless, 1, 2, 3), 2);
    PlixEffect* second = g_PlixEffectMgr->Find(2);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->GetNode()->GetPosition().z, 3.0f);
    EXPECT_TRUE(second->IsLifeTimerOn()) << "even the default life switches the timer on";
    SceneRemoveEffectAll();
    EXPECT_EQ(g_PlixEffectMgr->Count(), 0u);
    // The count is back at zero, yet the next number is 3: removing effects does not hand their
    // numbers out again, so an old number held by a script cannot hit a newer effect.
    EXPECT_EQ(SceneCreateEffectRot(2, kEndless, 0, 0, 0, 90, 0, 0), 3);
    EXPECT_EQ(g_PlixEffectMgr->Find(3)->GetNode()->GetRotation().x, PlixEffect_DegreesToAngle(90.0f));
    // The result is one below 0x4000, so a quarter turn converted from degrees is not exactly
    // 16384.
    EXPECT_EQ(PlixEffect_DegreesToAngle(90.0f), 16383);
    EXPECT_EQ(SceneCreateEffectRotScale(2, kEndless, 0, 0, 0, 0, 0, 0, 2, 3, 4, 100.0f, 0.5f), 4);
    PlixEffect* scaled = g_PlixEffectMgr->Find(4);
    // Element 5 is the y entry of the diagonal, so it shows the middle one of the scales 2, 3, 4.
    EXPECT_FLOAT_EQ(scaled->GetLocalMatrix().m[5], 3.0f);
    EXPECT_FLOAT_EQ(scaled->m_TimeScale, 0.5f);
    EXPECT_FLOAT_EQ(scaled->GetLifeTime(), 100.0f);

    // Number 1 was valid once and has been removed, 99 was not given out yet, and 0 and -1 lie
    // outside the range handed out. The live effects 3 and 4 must come through all these calls.
    for (int32_t unknown : {0, 1, 99, -1}) {
        SceneRemoveEffect(unknown);
        SceneSetEffectSpeed(unknown, 2.0f);
        PlixEffect_PauseEffect(unknown);
        PlixEffect_SetSortGroup(unknown, 5);
        PlixEffect_StopCreateParticle(unknown);
        SceneEffectIgnoreGameSpeed(unknown, true);
    }
    EXPECT_EQ(g_PlixEffectMgr->Count(), 2u);
    SceneRemoveEffect(3);
    EXPECT_EQ(g_PlixEffectMgr->Find(3), nullptr);
    EXPECT_EQ(g_PlixEffectMgr->Count(), 1u);
}

TEST_F(PlixEffectMgrTest, AFinishedNumberedEffectIsRemovedOnceWhicheverSideNoticesFirst) {
    const int32_t number = SceneCreateEffect(2, kShortLived, 0, 0, 0);
    PlixEffect* effect = g_PlixEffectMgr->Find(number);
    ASSERT_NE(effect, nullptr);
    g_DestroyCount = 0;
    effect->GetOnDestroySignal().Connect(K::UTILITY::Delegate0<void>(&CountDestroy));
    // The child lives 2 frames, so 15 leave ample time to finish and be removed. The test holds no
    // reference, so from here on it goes by the number and the counter and leaves the pointer
    // alone.
    for (int32_t i = 0; i < 15; ++i) rig->Frame();
    EXPECT_EQ(g_PlixEffectMgr->Find(number), nullptr) << "its number is no longer valid";
    EXPECT_EQ(g_DestroyCount, 1);
    // Removing by the stale number must not raise the destroy signal a second time.
    SceneRemoveEffect(number);
    EXPECT_EQ(g_DestroyCount, 1);

    // A life that runs out: the manager drops it in the same frame the effect stops.
    const int32_t timed = SceneCreateEffect(2, kEndless, 0, 0, 0, 3.0f);
    // With a life of 3 the number is still valid after two frames and gone after the third.
    rig->Frames(2);
    EXPECT_NE(g_PlixEffectMgr->Find(timed), nullptr);
    rig->Frame();
    EXPECT_EQ(g_PlixEffectMgr->Find(timed), nullptr);
}

TEST_F(PlixEffectMgrTest, CheckerModeCreatesNothing) {
    // The mode is global. Only non-fatal checks stand between switching it on and off, so the
    // switch-off is reached even if one fails.
    CheckStageScriptMgr_SetEnabled(true);
    const int32_t children = SceneMgr_GetRootNode()->GetChildCount();
    EXPECT_EQ(SceneCreateEffect(2, kEndless, 0, 0, 0), -1);
    EXPECT_EQ(SceneCreateEffectRot(2, kEndless, 0, 0, 0, 1, 2, 3), -1);
    // This call and the camera one give no result to check, so the child counts of the root and
    // camera nodes below have to show that nothing was made.
    SceneCreateTeleportEffect(0, 0, 0);
    CameraCreateEffect(2, kEndless, 0, 0, 0, 10.0f);
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(SceneMgr_GetRootNode()->GetChildCount(), children);
    EXPECT_EQ(SceneMgr_GetCameraNode()->GetChildCount(), 0);
    // A refused creation uses up no number either.
    EXPECT_EQ(g_PlixEffectMgr->GetLastNumber(), 0);
}

TEST_F(PlixEffectMgrTest, SpeedPauseSortGroupAndGameSpeedActOnOneNumberedEffect) {
    const int32_t a = SceneCreateEffect(2, kEndless, 0, 0, 0);
    // Both effects come from the same bank entry, so a call that acted on the data instead of the
    // number would show up on the second one.
    const int32_t b = SceneCreateEffect(2, kEndless, 0, 0, 0);
    PlixEffect* first = g_PlixEffectMgr->Find(a);
    PlixEffect* other = g_PlixEffectMgr->Find(b);
    SceneEffectIgnoreGameSpeed(a, true);
    EXPECT_EQ(first->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(other->m_TimeScaler, SpeederGS::Instance()) << "by number, not by kind";
    // The game speed stays at a quarter for the rest of the test; the effect that ignores it keeps
    // a step of 1, the other gets 0.25.
    GameSpeed = 0.25f;
    rig->Frame();
    EXPECT_FLOAT_EQ(first->GetForester()->GetRootTimeStep(), 1.0f) << "normal speed in slow motion";
    EXPECT_FLOAT_EQ(other->GetForester()->GetRootTimeStep(), 0.25f);
    SceneEffectIgnoreGameSpeed(a, false);
    EXPECT_EQ(first->m_TimeScaler, SpeederGS::Instance());

    PlixEffect_PauseEffect(a);
    rig->Frames(2);
    EXPECT_TRUE(first->IsFrozen());
    EXPECT_FALSE(other->IsFrozen());
    // Setting a speed is what ends the pause; no separate resume call is needed.
    SceneSetEffectSpeed(a, 1.0f);
    rig->Frame();
    EXPECT_FALSE(first->IsFrozen());

    PlixEffect_SetSortGroup(b, 40);
    EXPECT_EQ(other->m_SortGroupOn, 1);
    EXPECT_EQ(other->m_SortGroup, 40);
    EXPECT_EQ(first->m_SortGroupOn, 0);
}

TEST_F(PlixEffectMgrTest, TheNearCullDistanceAppliesToEffectsCreatedAfterwards) {
    PlixEffect* before = Place(kEndless);
    // The distance is taken over when an effect is created. The change therefore reaches only the
    // second effect, and the reset leaves that one at 2.0 while the third is back at 0.6.
    PlixEffect_ChangeZNearClip(2.0f);
    PlixEffect* after = Place(kEndless);
    PlixEffect_ResetZNearClip();
    PlixEffect* reset = Place(kEndless);
    EXPECT_FLOAT_EQ(before->GetForester()->GetRoot()->GetNearCullDistance(), 0.6f);
    EXPECT_FLOAT_EQ(after->GetForester()->GetRoot()->GetNearCullDistance(), 2.0f);
    EXPECT_FLOAT_EQ(reset->GetForester()->GetRoot()->GetNearCullDistance(), 0.6f);
    for (PlixEffect* e : {before, after, reset}) e->Release();
}

TEST_F(PlixEffectMgrTest, AStartDelayRunsInRealTimeAndZeroStartsAtOnce) {
    // At a tenth of the game speed a delay of 3 would last 30 frames if it followed the game; the
    // start after three frames shows that it does not.
    GameSpeed = 0.1f;
    SceneNode* node = nullptr;
    PlixEffect* delayed = Place(kEndless, 11, 3.0f, &node);
    EXPECT_EQ(delayed->GetForester()->IsPlaying(-1), 0);
    EXPECT_EQ(node->GetChildCount(), 1) << "the start timer sits on a node under the parent";
    rig->Frames(2);
    EXPECT_EQ(delayed->GetForester()->IsPlaying(-1), 0);
    rig->Frame();
    EXPECT_EQ(delayed->GetForester()->IsPlaying(-1), 1) << "three real-time frames";
    // The timer's node outlasts the start by one frame, so the child count is read only after this
    // one.
    rig->Frame();
    EXPECT_EQ(node->GetChildCount(), 0) << "the timer is gone";
    delayed->Release();

    // A delay of zero or less starts the effect inside the creation call, before any frame has
    // run.
    for (float delay : {0.0f, -5.0f}) {
        PlixEffect* now = Place(kEndless, 11, delay);
        EXPECT_EQ(now->GetForester()->IsPlaying(-1), 1) << delay;
        now->Release();
    }
}

TEST_F(PlixEffectMgrTest, AStartTimerOutlivingItsEffectsPlaceNeverReachesADeletedEffect) {
    SceneNode* node = nullptr;
    PlixEffect* effect = Place(kEndless, 11, 2.0f, &node);
    node->Detach();  // the effect leaves its node; only the caller and the timer hold it
    effect->Release();
    // A delay of 2 is over after the second frame and the timer's node goes in the next, hence
    // three frames before the count.
    rig->Frames(3);  // the timer fires on an effect that is no longer placed
    EXPECT_EQ(node->GetChildCount(), 0);
}

TEST_F(PlixEffectMgrTest, AnOccupiedParentKeepsItsObjectAndTheEffectGoesOnAChildNode) {
    SceneNode* parent = NewNode();
    PlixEffect* first = nullptr;
    PlixEffect_Create(&first, 0, rig->Data(kEndless), parent, 11, kUnitScale, 0.0f);
    PlixEffect* second = nullptr;
    // A node carries one object. Since the parent already has the first effect, this call must
    // make a child node instead of replacing it.
    PlixEffect_Create(&second, 0, rig->Data(kEndless), parent, 11, kUnitScale, 0.0f);
    EXPECT_EQ(parent->GetObject(), first);
    ASSERT_NE(second->GetNode(), nullptr);
    EXPECT_EQ(second->GetNode()->GetParent(), parent);
    EXPECT_EQ(second->GetRefCount(), 2) << "the caller's and the node's";
    parent->Release();
    first->Release();
    second->Release();
}

TEST_F(PlixEffectMgrTest, CameraEffectsRunInRealTimeUnderTheCameraNode) {
    PlixEffect_CreateAtCamera(2, kEndless, 1, 2, 3, 0, 45, 0, 50.0f);
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    ASSERT_EQ(cameraNode->GetChildCount(), 1);
    PlixEffect* effect = nullptr;
    // The creation call returns nothing, so the effect is fetched from the node. The cast relies
    // on the check above that there is exactly one child.
    cameraNode->ForEachLinkedChild(
        [&](SceneNode* child) { effect = static_cast<PlixEffect*>(child->GetObject()); });
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_FLOAT_EQ(effect->GetLifeTime(), 50.0f);
    EXPECT_EQ(effect->GetNode()->GetRotation().y, PlixEffect_DegreesToAngle(45.0f));
    // The test owns no reference here and so must not release the effect.
    EXPECT_EQ(effect->GetRefCount(), 1) << "only the node holds it";
}

TEST_F(PlixEffectMgrTest, TheTeleportEffectTakesItsScaleFromTheExtraParameters) {
    struct Case {
        int32_t count;
        float scaleX;
    };
    // The scale globals are set in both cases, but with a count of 2 they are not used and the
    // scale stays 1; it takes all three parameters to apply them.
    for (const Case c : {Case{3, 2.0f}, Case{2, 1.0f}}) {
        SetScriptGlobalInt("EX_PARAM_NUM", c.count);
        SetScriptGlobalNumber("EX_PARAM1", 2.0);
        SetScriptGlobalNumber("EX_PARAM2", 3.0);
        SetScriptGlobalNumber("EX_PARAM3", 4.0);
        SceneCreateTeleportEffect(5, 6, 7, 0.5f);
        PlixEffect* effect = nullptr;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&](SceneNode* child) {
            // The root may hold nodes with other objects or none, so the type is tested before the
            // pointer is kept.
            if (auto* e = dynamic_cast<PlixEffect*>(child->GetObject())) effect = e;
        });
        ASSERT_NE(effect, nullptr);
        EXPECT_FLOAT_EQ(effect->GetLocalMatrix().m[0], c.scaleX) << c.count;
        EXPECT_FLOAT_EQ(effect->m_TimeScale, 0.5f);
        EXPECT_EQ(g_PlixEffectMgr->Count(), 0u) << "not numbered";
        // The effect has to be gone before the next case, or the search under the root could find
        // the old one.
        effect->RemoveFromScene();
        rig->Frame();
    }
}

TEST_F(PlixEffectMgrTest, ScaleByCameraDistanceGrowsThroughNearAndFarAndIsZeroWithoutACamera) {
    KaEnv* env = RenderChannel_GetEnv(11);
    KaCamera* camera = CameraTable_GetCamera(9);
    KaScreen* screen = CameraTable_GetScreen(9);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(screen, nullptr);
    env->SetCamera(camera);
    env->SetScreen(screen);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 1.0f, 1.0f};
    camera->SetPositionTarget(&eye, &at);
    struct Case {
        float distance;
        float scale;
    };
    // Up to 100 the scale is distance / 100, so 50 gives 0.5. From there to 300 it adds (distance
    // - 100) / 200, so 200 gives 1.5, and beyond 300 it stays at 2. The points lie on the y axis
    // while the camera looks along z, so the distance is straight to the eye and not a depth.
    const Case cases[] = {{0.0f, 0.0f},   {50.0f, 0.5f},  {100.0f, 1.0f},
                          {200.0f, 1.5f}, {300.0f, 2.0f}, {301.0f, 2.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(
            CalcScaleByCameraDistance(KaVector{0.0f, c.distance, 0.0f, 1.0f}, 11, 300.0f, 100.0f, 1.0f),
            c.scale, 1e-5f)
            << c.distance;
    }
    // The last argument multiplies the result: 1.5 at distance 200 times 3 is 4.5.
    EXPECT_NEAR(CalcScaleByCameraDistance(KaVector{0.0f, 0.0f, 200.0f, 1.0f}, 11, 300.0f, 100.0f, 3.0f), 4.5f,
                1e-4f);
    env->SetScreen(nullptr);
    EXPECT_EQ(CalcScaleByCameraDistance(KaVector{0.0f, 50.0f, 0.0f, 1.0f}, 11, 300.0f, 100.0f, 1.0f), 0.0f);
    // The screen is put back first, so that the missing camera alone accounts for the zero.
    env->SetScreen(screen);
    env->SetCamera(nullptr);
    EXPECT_EQ(CalcScaleByCameraDistance(KaVector{0.0f, 50.0f, 0.0f, 1.0f}, 11, 300.0f, 100.0f, 1.0f), 0.0f);
    EXPECT_EQ(CalcScaleByCameraDistance(KaVector{0.0f, 50.0f, 0.0f, 1.0f}, 80, 300.0f, 100.0f, 1.0f), 0.0f);
}

TEST_F(PlixEffectMgrTest, TheGameManagersEffectCallsReachRealEffectsWhileTheManagerLives) {
    // An effect created this way has no node and does not play yet; attaching and starting are
    // separate calls made below.
    PlixEffect* effect = PlixEffect_CreateFromBank(2, kEndless);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(PlixEffect_CreateFromBank(2, 999), nullptr) << "no such entry";
    SceneNode* node = NewNode();
    PlixEffect_AttachToNode(effect, node);
    PlixEffect_Start(effect);
    PlixEffect_SetPlayerLoop(effect, 1);
    PlixEffect_SetPosition(effect, KaVector{1.0f, 2.0f, 3.0f, 1.0f});
    PlixEffect_SetStrength(effect, 0.5f);
    EXPECT_EQ(effect->GetNode(), node);
    EXPECT_EQ(effect->GetForester()->IsPlaying(-1), 1);
    EXPECT_FLOAT_EQ(node->GetPosition().y, 2.0f);
    // The strength ends up as the effect's time scale.
    EXPECT_FLOAT_EQ(effect->m_TimeScale, 0.5f);
    PlixEffect_SetVisible(effect, 0);
    EXPECT_EQ(effect->m_Visible, 0);
    // Any non-zero value is stored as 1.
    PlixEffect_SetVisible(effect, 7);
    EXPECT_EQ(effect->m_Visible, 1);
    // Releasing through this call also takes the node out of the scene. The node can still be
    // asked because the test holds its own reference, but the effect must not be used any more.
    PlixEffect_Release(effect);
    EXPECT_TRUE(node->IsDead());
    node->Release();
}

TEST(PlixEffectHeapLog, GroupsDigitsInThreesAndGivesMebibytes) {
    struct Case {
        uint32_t bytes;
        const char* text;
    };
    // The leading group is padded with blanks to three places and the lower groups with zeros; a
    // longer leading group such as 4294 is not cut. The mebibytes are rounded down: 12345678 /
    // 1048576 is about 11.8 and prints as 11.
    const Case cases[] = {
        {12345678u, "Stage2-Scene3-PlixomenHeapCurUseSize :  12,345,678( 11M)"},
        {0u, "Stage2-Scene3-PlixomenHeapCurUseSize :   0,000,000(  0M)"},
        {1048576u, "Stage2-Scene3-PlixomenHeapCurUseSize :   1,048,576(  1M)"},
        {4294967295u, "Stage2-Scene3-PlixomenHeapCurUseSize : 4294,967,295(4095M)"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlixEffect_FormatHeapSize(c.bytes), c.text);
    testsupport::PrintCapture print;
    PlixEffect_LogCurPlixHeapSize();
    // The heap use at this moment is not fixed, so only the text before the number is checked.
    EXPECT_NE(print.Text().find("Stage2-Scene3-PlixomenHeapCurUseSize : "), std::string::npos);
}

}  // namespace
}  // namespace vfxtest
