// Backgrounds placed through the script functions: what each kind of add creates, the manager's
// operations over every background of an id, the automated-test mode and the bank-flush switch.
#include "render/background/background_mgr.h"

#include <string>

#include "app/exec_options.h"
#include "background_fixture.h"
#include "game/script_globals.h"
#include "render/background/background_script.h"
#include "render/background/sky.h"
#include "render/compositor/compositor_mgr.h"
#include "render/water/water_hooks.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/scene/entity_fixture.h"

namespace {

using bgtest::kBgBank;

// Drives backgrounds through the script functions and reads the outcome from the manager that the
// rig's scene manager made. Each fixture test starts with one bank that holds a textured model as
// model 0 and a motion behind it. The script functions find their manager through
// g_CBackgroundMgr, so a test that replaces this pointer has to put the old one back. The movie
// path test at the end needs neither the rig nor a manager.
class BackgroundMgrTest : public bgtest::BackgroundRigTest {
protected:
    void SetUp() override {
        BackgroundRigTest::SetUp();
        ASSERT_NE(g_CBackgroundMgr, nullptr) << "the scene manager makes one";
        testsupport::BankLists lists(1);
        lists[0] = bgtest::TexturedModelList(1);
        // Appended last, so the entries of the model list keep their places. The operations test
        // later asks this bank for motion 3.
        lists[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10, 10)));
        LoadBank(kBgBank, lists);
        ASSERT_NE(DataMgr_GetModel(kBgBank, 0), nullptr);
    }
    // Gives null when no background has the id. Where several share it, the tests take them from
    // the list instead.
    static CBackground* Only(int32_t id) { return g_CBackgroundMgr->Find(id); }
    static size_t Count() { return g_CBackgroundMgr->GetBackgrounds().size(); }
};

TEST_F(BackgroundMgrTest, EachAddMakesItsKindOfBackground) {
    BackgroundAdd(7, kBgBank, 0, 1, 2, 3, 0, 90, 0);
    ASSERT_EQ(Count(), 1u);
    CBackground* plain = Only(7);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(EntityObj::FindByName("BACKGROUND_7"), plain);
    EXPECT_EQ(plain->GetObject3D(), DataMgr_GetModel(kBgBank, 0)) << "the shared model";
    // The sort group override is on from the start with 125. The operations test uses this value
    // to recognise a background that nobody changed.
    EXPECT_EQ(plain->GetLayerOverride(), 1);
    EXPECT_EQ(plain->GetLayerOverrideValue(), 125);
    EXPECT_EQ(plain->GetFloatOverride(), 1);
    EXPECT_FLOAT_EQ(plain->GetFloatOverrideValue(), -4.0f);
    EXPECT_EQ(plain->GetViewTestEnabled(), 1);
    EXPECT_FLOAT_EQ(plain->GetViewTestNear(), 1.0f);
    EXPECT_FLOAT_EQ(plain->GetViewTestFar(), 400.0f);
    EXPECT_EQ(plain->GetRenderChannel(), 11);
    // Removing the background from the manager drops only one of these, so it lives on until its
    // node lets go as well.
    EXPECT_EQ(plain->GetRefCount(), 2) << "the list's and the node's";
    ASSERT_NE(plain->GetNode(), nullptr);
    EXPECT_EQ(plain->GetNode()->GetParent(), SceneMgr_GetRootNode());
    // Elements 12 to 14 hold the translation, so the x of 1 and the z of 3 passed to the add
    // arrive here.
    EXPECT_FLOAT_EQ(plain->GetNode()->GetWorldMatrix().m[12], 1.0f);
    EXPECT_FLOAT_EQ(plain->GetNode()->GetWorldMatrix().m[14], 3.0f);

    // A model the bank does not have adds nothing.
    BackgroundAdd(8, kBgBank, 5);
    BackgroundAddObj(8, kBgBank, 5);
    // Here the whole bank is absent, while the two calls before ask a loaded bank for an index it
    // lacks.
    BackgroundAdd(8, kBgBank + 1, 0);
    EXPECT_EQ(Only(8), nullptr);

    BackgroundAddObj(9, kBgBank, 0);
    CBackground* own = Only(9);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetObject3D(), nullptr);
    // This kind of add builds an object of its own but shares the model beneath it, so the object
    // pointers differ and the model pointers match.
    EXPECT_NE(own->GetObject3D(), DataMgr_GetModel(kBgBank, 0));
    EXPECT_EQ(own->GetObject3D()->GetModel(), DataMgr_GetModel(kBgBank, 0)->GetModel());
    EXPECT_EQ(own->GetViewTestEnabled(), 0);

    // Shadow casters and skies are made without checking the model.
    BackgroundAddShadowCaster(10, kBgBank, 5);
    CBackground* caster = Only(10);
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->GetObject3D(), nullptr);
    // Hidden from view yet still casting: both settings are needed for a background that shows
    // only as a shadow.
    EXPECT_EQ(caster->IsVisible(), 0);
    EXPECT_EQ(caster->GetCastShadowWhenInvisible(), 1);
    EXPECT_EQ(caster->GetViewTestEnabled(), 0);

    BackgroundAddSky(11, kBgBank, 0);
    // The manager's list holds skies as plain backgrounds, so the cast is what proves the kind.
    auto* sky = dynamic_cast<CSky*>(Only(11));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetRenderChannel(), 11) << "no compositor";
    EXPECT_EQ(sky->GetViewTestEnabled(), 0);
    BackgroundAddSky(12, kBgBank, 5);
    ASSERT_NE(Only(12), nullptr);
    EXPECT_EQ(Only(12)->GetObject3D(), nullptr);
    // Ids 7, 9, 10, 11 and 12; the three refused adds for id 8 left no entry.
    EXPECT_EQ(Count(), 5u);
    // Objects without a model run and draw nothing.
    rig->Frames(2);

    // With a compositor skies draw into its background channel.
    CompositorManager* compositor = CompositorMgr_Create(rig->Root());
    ASSERT_NE(compositor, nullptr);
    BackgroundAddSky(13, kBgBank, 0);
    BackgroundAdd(14, kBgBank, 0);
    // Sky 11 was added without a compositor and got channel 11. This one gets 10, while the plain
    // background stays in 11.
    EXPECT_EQ(Only(13)->GetRenderChannel(), 10);
    EXPECT_EQ(Only(14)->GetRenderChannel(), 11);
    delete compositor;
}

TEST_F(BackgroundMgrTest, ExtraParameterOneHangsTheBackgroundUnderTheCamera) {
    // The camera is chosen when the count is at least 1 and the first parameter is exactly 1. The
    // last case shows that a 1 left in the first parameter is ignored while the count is 0.
    const struct {
        int32_t count, first;
        bool underCamera;
    } cases[] = {{1, 1, true}, {2, 1, true}, {1, 2, false}, {0, 1, false}};
    int32_t id = 20;
    for (const auto& c : cases) {
        SetScriptGlobalInt("EX_PARAM_NUM", c.count);
        SetScriptGlobalInt("EX_PARAM1", c.first);
        BackgroundAdd(id, kBgBank, 0);
        ASSERT_NE(Only(id), nullptr);
        SceneNode* expected = c.underCamera ? SceneMgr_GetCameraNode() : SceneMgr_GetRootNode();
        EXPECT_EQ(Only(id)->GetNode()->GetParent(), expected) << c.count << " " << c.first;
        // A new id for each case, so the lookup cannot return a background from an earlier one.
        ++id;
    }
    // The same values put a plain background under the camera in the first case, so the root as
    // parent shows that a sky ignores them.
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    SetScriptGlobalInt("EX_PARAM1", 1);
    BackgroundAddSky(id, kBgBank, 0);
    EXPECT_EQ(Only(id)->GetNode()->GetParent(), SceneMgr_GetRootNode()) << "skies stay under the root";
}

TEST_F(BackgroundMgrTest, OperationsReachEveryBackgroundOfTheIdAndGettersTheFirst) {
    // Two backgrounds of different kinds share id 5, and id 6 is the control that must stay
    // untouched.
    BackgroundAdd(5, kBgBank, 0);
    BackgroundAddObj(5, kBgBank, 0);
    BackgroundAdd(6, kBgBank, 0);
    ASSERT_EQ(Count(), 3u);
    // The list keeps the order of the adds, which decides which background counts as the first of
    // its id.
    CBackground* first = g_CBackgroundMgr->GetBackgrounds().front();
    CBackground* second = *std::next(g_CBackgroundMgr->GetBackgrounds().begin());
    CBackground* other = g_CBackgroundMgr->GetBackgrounds().back();

    BackgroundSetSortGroup(5, 40);
    BackgroundSetTextureLodBias(5, -1.5f);
    BackgroundSetTextureLodBiasEnable(5, 0);
    BackgroundSetEnableDraw(5, 0);
    BackgroundSetEnableMaterialGlare(5, 1);
    BackgroundObjReflectSet(5, 1);
    BackgroundObjRefractSet(5, 1);
    BackgroundObjCausticsReceiveSet(5, 0);
    BackgroundSetMaterialOffset(5, 0.25f, 0.5f, 0.75f);
    BackgroundSetCheckInScreen(5, 0);
    for (CBackground* b : {first, second}) {
        EXPECT_EQ(b->GetLayerOverride(), 1);
        EXPECT_EQ(b->GetLayerOverrideValue(), 40);
        // Switching the bias off clears only the switch; the value of -1.5 set before it stays
        // stored.
        EXPECT_FLOAT_EQ(b->GetFloatOverrideValue(), -1.5f);
        EXPECT_EQ(b->GetFloatOverride(), 0);
        EXPECT_EQ(b->IsVisible(), 0);
        // The glare setting is kept as the pass for channel 15, and the reflect and refract
        // settings as drawing in channels 0 and 1.
        EXPECT_EQ(b->GetChannel15Pass(), 1);
        EXPECT_EQ(b->GetDrawInChannel0(), 1);
        EXPECT_EQ(b->GetDrawInChannel1(), 1);
        // The material offset is stored as the entity's colour, so its third argument comes back
        // as component 2.
        EXPECT_FLOAT_EQ(b->GetColor()[2], 0.75f);
        EXPECT_EQ(b->GetViewTestEnabled(), 0);
    }
    EXPECT_FLOAT_EQ(first->GetViewTestFar(), 400.0f) << "switching off keeps the distances";
    EXPECT_EQ(other->GetLayerOverrideValue(), 125);
    EXPECT_FLOAT_EQ(other->GetFloatOverrideValue(), -4.0f);
    EXPECT_EQ(other->IsVisible(), 1);
    EXPECT_EQ(other->GetChannel15Pass(), 0);
    EXPECT_FLOAT_EQ(other->GetColor()[2], 0.0f);
    EXPECT_EQ(other->GetViewTestEnabled(), 1);

    // The far distance of every background, whatever its id.
    const struct {
        float far;
        float expected;
    } fars[] = {{250.0f, 250.0f}, {0.0f, 400.0f}, {-3.0f, 400.0f}, {1.0e6f, 1.0e6f}};
    // Zero and negative distances fall back to 400, and positive ones are taken as they are, even
    // a million.
    for (const auto& f : fars) {
        BackgroundSetGlobalZFar(f.far);
        for (CBackground* b : {first, second, other}) EXPECT_FLOAT_EQ(b->GetViewTestFar(), f.expected) << f.far;
    }
    // Moves the distance away from 400 first, so that the call without an argument has something
    // to restore.
    BackgroundSetGlobalZFar(300.0f);
    BackgroundSetGlobalZFar();
    EXPECT_FLOAT_EQ(other->GetViewTestFar(), 400.0f);
    EXPECT_EQ(other->GetViewTestEnabled(), 1);

    // Motions on all, getters from the first.
    BackgroundSetMotion(5, kBgBank, 3, true, 4.0f);
    EXPECT_NE(first->GetMotion(), nullptr);
    // Both backgrounds point to one shared motion and not to copies.
    EXPECT_EQ(second->GetMotion(), first->GetMotion());
    EXPECT_EQ(other->GetMotion(), nullptr);
    EXPECT_FLOAT_EQ(BackgroundGetMaxMotionFrame(5), first->GetMotionLastFrame());
    EXPECT_GT(BackgroundGetMaxMotionFrame(5), 0.0f);
    BackgroundSetMotionFrame(5, 3.0f);
    BackgroundSetMotionSpeed(5, 2.0f);
    EXPECT_FLOAT_EQ(second->GetMotionSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(BackgroundGetMotionFrame(5), 3.0f);
    // Id 6 exists but has no motion, and id 99 does not exist at all. Both answer 0, so a script
    // cannot tell the two cases apart by this value.
    EXPECT_FLOAT_EQ(BackgroundGetMaxMotionFrame(6), 0.0f);
    EXPECT_FLOAT_EQ(BackgroundGetMotionFrame(99), 0.0f);
    EXPECT_FALSE(BackgroundIsMotionEnd(99));
    EXPECT_EQ(BackgroundMountPFB(99, 2, 5, 0), -1);
    EXPECT_EQ(g_CBackgroundMgr->CallProc(99, 1), 0);

    // A colour fade reaches skies only.
    BackgroundSetSkyColorOffset(6, 1.0f, 1.0f, 1.0f, 0.0f);
    // With a length of 0 a sky would take the target colour at its next Main, so one frame is
    // enough to show that a plain background does not react.
    rig->Frame();
    EXPECT_FLOAT_EQ(other->GetColor()[0], 0.0f);

    BackgroundRemove(5);
    ASSERT_EQ(Count(), 1u);
    EXPECT_EQ(Only(5), nullptr);
    EXPECT_EQ(Only(6), other);
    // The pointer may still be read only because the node holds a reference. After the next frame
    // it must not be used, so the check there goes by name.
    EXPECT_EQ(first->GetRefCount(), 1) << "the node's, until the scene drops it";
    rig->Frame();
    EXPECT_EQ(EntityObj::FindByName("BACKGROUND_5"), nullptr);
    // Removing an id that is already gone changes nothing.
    BackgroundRemove(5);
    EXPECT_EQ(Count(), 1u);
}

TEST_F(BackgroundMgrTest, SpecialIdsDrawWithTheirLightSceneAndReturnAfterwards) {
    // For the four special ids Draw replaces the sort group 33 with 126 and leaves the override
    // off. Id 1003 follows directly on 1002 and keeps 33, so the rule goes by exact ids.
    const struct {
        int32_t id;
        int32_t sortGroupAfter;
    } cases[] = {{1001, 126}, {1002, 126}, {4021, 126}, {4022, 126}, {1003, 33}};
    for (const auto& c : cases) {
        BackgroundAdd(c.id, kBgBank, 0);
        BackgroundSetSortGroup(c.id, 33);
        CBackground* b = Only(c.id);
        // Starts from 0, so that a 4 read afterwards must come from Draw.
        b->SetLightScene(0);
        b->Draw();
        const bool special = c.id != 1003;
        EXPECT_EQ(b->GetLightScene(), special ? 4 : 0) << c.id;
        EXPECT_EQ(b->GetLayerOverride(), special ? 0 : 1) << c.id;
        EXPECT_EQ(b->GetLayerOverrideValue(), c.sortGroupAfter) << c.id;
    }
}

TEST_F(BackgroundMgrTest, TheAutomatedTestModeHidesBackgroundsButNotSkies) {
    EXPECT_EQ(BackgroundMgr_IsDrawEnabled(), 1);
    EXPECT_EQ(BackgroundMgr_IsSkyDrawEnabled(), 1);
    const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
    ParseExecOptions(2, argv);
    ASSERT_TRUE(IsExecOptionSet(EXEC_OPT_JENKINS_TEST_MODE));
    // The new manager takes over the global pointer, so the scene's own is kept here and restored
    // at the end, before the rig is taken down.
    CBackgroundMgr* sceneMgr = g_CBackgroundMgr;
    CBackgroundMgr* testMgr = NewBackgroundMgr(rig->Root());
    // The options are parsed anew without arguments, yet drawing stays off below: the manager took
    // the mode when it was made.
    ParseExecOptions(0, nullptr);
    EXPECT_EQ(BackgroundMgr_IsDrawEnabled(), 0);
    EXPECT_EQ(BackgroundMgr_IsSkyDrawEnabled(), 1);
    // A background draws nothing, so a special id never takes its draw-time sort group.
    BackgroundAdd(1001, kBgBank, 0);
    CBackground* special = Only(1001);
    ASSERT_NE(special, nullptr);
    special->Draw();
    // In normal mode drawing this id ends with the override off and the value 126, so 1 and 125
    // show that Draw left early.
    EXPECT_EQ(special->GetLayerOverride(), 1);
    EXPECT_EQ(special->GetLayerOverrideValue(), 125);
    delete testMgr;
    EXPECT_EQ(g_CBackgroundMgr, nullptr);
    // Both questions answer 0 when there is no manager, even the one about skies that the mode
    // itself leaves on.
    EXPECT_EQ(BackgroundMgr_IsDrawEnabled(), 0);
    EXPECT_EQ(BackgroundMgr_IsSkyDrawEnabled(), 0);
    // Without a manager the script functions do nothing.
    BackgroundAdd(3, kBgBank, 0);
    EXPECT_EQ(BackgroundMountPFB(3, 2, 5, 0), -1);
    EXPECT_FLOAT_EQ(BackgroundGetMaxMotionFrame(3), 0.0f);
    g_CBackgroundMgr = sceneMgr;
}

TEST_F(BackgroundMgrTest, TheBankFlushSwitchIsReadOnceAndOffWithoutAFile) {
    EXPECT_EQ(BackgroundMgr_IsBankFlushEnabled(), 0);
    EXPECT_EQ(BackgroundMgr_IsBankFlushEnabled(), 0);
}

TEST(BackgroundMoviePaths, OnlyRelativePathsInsideTheFolderAreAllowed) {
    // Two dots refuse a path only as a whole component, so "..movie" and "a..b.sfd" pass while
    // "fs/.." does not. Both kinds of slash separate components. An empty path, a leading slash of
    // either kind and a drive letter are refused too.
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"fs/sfd/movie.sfd", true}, {"movie.sfd", true},     {"fs\\sfd\\a..b.sfd", true}, {"..movie", true},
        {"", false},                {"/etc/passwd", false},  {"\\share\\x.sfd", false},  {"C:x.sfd", false},
        {"c:\\x.sfd", false},       {"../x.sfd", false},     {"fs/../../x.sfd", false},  {"fs\\..\\x", false},
        {"fs/..", false},           {"..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBackgroundMoviePathAllowed(c.path), c.allowed) << c.path;
}

}  // namespace
