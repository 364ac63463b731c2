/*
 * Builds, updates and tears down the 3D objects behind stage selection, all kept in the single
 * g_SelectScene. GmMgr_SelectCreateScene starts by removing whatever is held, then makes robots,
 * effects, camera motion and lights; GmMgr_SelectCreatePreviews has to follow it, because that
 * removal would take the previews and the fourth robot away again. After that, cursor moves switch
 * preview, movie path and highlight together, and the per-frame camera call restarts the motion
 * when it runs out. Stage indexes are 0-3 throughout, and a null robot entry stands for a stage
 * with nothing to highlight.
 */
#include "game/game_mgr_select_scene.h"

#include "game/data_mgr.h"
#include "game/select_entity.h"
#include "render/background_game_calls.h"
#include "render/light_mgr.h"
#include "render/render_game_calls.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/plix_effect_game_calls.h"

namespace {

// Entry 0 of this bank is the camera motion; the light calls pass entries 1 and 2.
constexpr int32_t kSelectSceneBank = 124;
// A preview's background id is this plus the stage index, so stage 2 uses 2003.
constexpr int32_t kSelectPreviewFirst = 2001;
constexpr int32_t kSelectLightValue = 60;
const char* const kSelectMoviePaths[4] = {
    "fs/sfd/kv2_mov_stageselect_st1.sfd", "fs/sfd/kv2_mov_stageselect_st2.sfd",
    "fs/sfd/kv2_mov_stageselect_st3.sfd", "fs/sfd/kv2_mov_stageselect_st4.sfd"};
// Stage indexes 0-2 only; the robot for index 3 is made in GmMgr_SelectCreatePreviews once the
// other three are cleared.
constexpr SelectEntityKind kSelectRobotKinds[3] = {SELECT_ENTITY_VALORIN, SELECT_ENTITY_CRAGWHEEL,
                                                   SELECT_ENTITY_ZEPHYRKIN};

// The objects the select screen holds; each a reference of its own.
struct SelectSceneObjects {
    SelectEntityBase* robots[4] = {};
    PlixEffect* backgroundEffect = nullptr;
    PlixEffect* secondEffect = nullptr;
    SceneNode* effectNodes[2] = {};
    // Set once the previews have been requested, so that removal touches the four background ids
    // only in that case.
    bool previews = false;
};
SelectSceneObjects g_SelectScene;

// The suffix is the stage index plus one: stage 0 reads its place and turn with suffix 1, the last
// stage with 4. The rotation globals are in degrees and are converted before they go into the node
// rotation.
SelectEntityBase* SelectSceneCreateRobot(SelectEntityKind kind, int32_t suffix) {
    const KaVector position{SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_X", suffix),
                            SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_Y", suffix),
                            SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_Z", suffix), 1.0f};
    SceneNodeRotation rotation;
    rotation.x = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_ROT_X", suffix));
    rotation.y = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_ROT_Y", suffix));
    rotation.z = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_ROT_Z", suffix));
    return SelectEntity_Create(kind, SceneMgr_GetRootNode(), position, rotation);
}

// A node under the scene root, held by the screen as well; null without a scene.
SceneNode* SelectSceneNode(const KaVector& position) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return nullptr;
    return new SceneNode(root, position, SceneNodeRotation{});
}

// Takes the pointer by reference so that the holder's field becomes null and a second call does
// nothing. SetDead comes before Release because the node must not be used once this reference is
// given up.
void SelectSceneDropNode(SceneNode*& node) {
    if (node == nullptr) return;
    node->SetDead();
    node->Release();
    node = nullptr;
}

void SelectScenePlayCamera() {
    // The kind is checked before the static_cast below, which cannot itself detect an entry of
    // another type. A wrong kind, a null entry or a motion that is not ready all end in playing
    // nullptr.
    if (DataMgr_GetEntryKind(kSelectSceneBank, 0) != BANK_ENTRY_CAMERA_MOTION) {
        CamCtrlMgr_PlayMotion(nullptr);
        return;
    }
    auto* motion = static_cast<KaCameraMotion*>(DataMgr_GetCameraMotion(kSelectSceneBank, 0));
    CamCtrlMgr_PlayMotion(motion != nullptr && motion->IsReady() ? motion : nullptr);
}

const KaVector kSelectSecondEffectPlace{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

// Null for an index outside 0-3 as well as for a stage without a robot, so callers must check the
// result.
SelectEntityBase* GmMgr_GetSelectRobot(int32_t stage) {
    return stage >= 0 && stage < 4 ? g_SelectScene.robots[stage] : nullptr;
}

const char* GmMgr_GetSelectMoviePath(int32_t stage) { return stage >= 0 && stage < 4 ? kSelectMoviePaths[stage] : nullptr; }

void GmMgr_SelectCreateScene(const bool cleared[4]) {
    // The pointers below are overwritten without a look at their old values, so anything still
    // held has to be released first.
    GmMgr_SelectRemoveScene();
    for (int32_t stage = 0; stage < 3; ++stage) {
        if (!cleared[stage]) g_SelectScene.robots[stage] = SelectSceneCreateRobot(kSelectRobotKinds[stage], stage + 1);
    }

    g_SelectScene.effectNodes[0] = SelectSceneNode(KaVector{-1.0f, 0.0f, -15.0f, 1.0f});
    g_SelectScene.backgroundEffect = PlixEffect_CreateFromBank(2, 71);
    PlixEffect_AttachToNode(g_SelectScene.backgroundEffect, g_SelectScene.effectNodes[0]);
    PlixEffect_Start(g_SelectScene.backgroundEffect);
    CompositorMgr_EnableTechnique(9, 1);
    g_SelectScene.secondEffect = PlixEffect_CreateFromBank(2, 70);
    PlixEffect_SetPlayerLoop(g_SelectScene.secondEffect, 1);
    PlixEffect_Start(g_SelectScene.secondEffect);
    // The node must exist before GmMgr_SelectRefreshSecondEffect runs, since that call turns the
    // node only if it finds one.
    g_SelectScene.effectNodes[1] = SelectSceneNode(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    PlixEffect_AttachToNode(g_SelectScene.secondEffect, g_SelectScene.effectNodes[1]);
    GmMgr_SelectRefreshSecondEffect();

    // Every highlight goes off first, then the first uncleared stage gets it. With cleared =
    // {true, false, false}, robots 1 and 2 exist and robot 1 is highlighted; with the first three
    // cleared, none is.
    for (SelectEntityBase* robot : g_SelectScene.robots) {
        if (robot != nullptr) robot->SetHighlighted(0);
    }
    for (int32_t stage = 0; stage < 3; ++stage) {
        if (cleared[stage]) continue;
        if (g_SelectScene.robots[stage] != nullptr) g_SelectScene.robots[stage]->SetHighlighted(1);
        break;
    }

    SelectScenePlayCamera();
    LightMgr_SetFromBank(0, 0, kSelectSceneBank, 1, kSelectLightValue);
    LightMgr_SetFromBank(0, 1, kSelectSceneBank, 2, kSelectLightValue);
}

void GmMgr_SelectRefreshSecondEffect() {
    if (SceneNode* node = g_SelectScene.effectNodes[1]) {
        SceneNodeRotation turn;
        // Raw rotation values, not passed through the degree conversion used for the robots.
        turn.y = -3;
        turn.z = -10;
        node->SetRotation(turn);
    }
    PlixEffect_SetPosition(g_SelectScene.secondEffect, kSelectSecondEffectPlace);
    PlixEffect_SetStrength(g_SelectScene.secondEffect, 1.0f);
}

// Call this once per GmMgr_SelectCreateScene: the fourth robot's pointer is overwritten here
// without releasing an earlier one.
void GmMgr_SelectCreatePreviews(const bool cleared[4], int32_t cursor) {
    const KaVector origin{0.0f, 0.0f, 0.0f, 1.0f};
    const KaVector noTurn{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t stage = 0; stage < 4; ++stage) {
        if (cleared[stage]) continue;
        BackgroundMgr_CreateFromBank(kSelectPreviewFirst + stage, kSelectSceneBank, 2, origin, noTurn);
        BackgroundMgr_SetEnableDraw(kSelectPreviewFirst + stage, 0);
    }
    // Set ahead of all the returns below, so removal cleans up the backgrounds whichever path is
    // taken.
    g_SelectScene.previews = true;
    // With the first three stages cleared only the last is left to choose, so the cursor argument
    // is ignored.
    if (cleared[0] && cleared[1] && cleared[2]) {
        g_BackgroundMoviePath = kSelectMoviePaths[3];
        BackgroundMgr_SetEnableDraw(kSelectPreviewFirst + 3, 1);
        SelectEntityBase* robot = SelectSceneCreateRobot(SELECT_ENTITY_VALORIN, 4);
        g_SelectScene.robots[3] = robot;
        if (robot != nullptr) {
            robot->UseShieldPose();
            robot->StartIdleLoop();
            robot->AttachShield();
        }
        return;
    }
    // An invalid cursor leaves every preview hidden and the movie path unchanged.
    if (cursor < 0 || cursor > 3) return;
    g_BackgroundMoviePath = kSelectMoviePaths[cursor];
    BackgroundMgr_CallProc(kSelectPreviewFirst + cursor, 0);
    BackgroundMgr_SetEnableDraw(kSelectPreviewFirst + cursor, 1);
}

void GmMgr_SelectSetCursorScene(int32_t stage) {
    if (stage < 0 || stage > 3) return;
    g_BackgroundMoviePath = kSelectMoviePaths[stage];
    // For stage 2 this hides 2001, 2002 and 2004 before 2003 is started and shown, so two previews
    // are not left drawing together.
    for (int32_t i = 0; i < 4; ++i) {
        if (i != stage) BackgroundMgr_SetEnableDraw(kSelectPreviewFirst + i, 0);
    }
    BackgroundMgr_CallProc(kSelectPreviewFirst + stage, 0);
    BackgroundMgr_SetEnableDraw(kSelectPreviewFirst + stage, 1);
    for (int32_t i = 0; i < 4; ++i) {
        if (g_SelectScene.robots[i] != nullptr) g_SelectScene.robots[i]->SetHighlighted(i == stage ? 1 : 0);
    }
}

void GmMgr_SelectAdvanceCamera() {
    CamCtrlMgr_AdvanceMotion();
    const float last = CamCtrlMgr_GetMotionLastFrame();
    // A last frame of 0 or less never triggers a restart; otherwise the comparison would hold on
    // every call and replay the motion each frame.
    if (last > 0.0f && CamCtrlMgr_GetMotionFrame() >= last) SelectScenePlayCamera();
}

// Clearing each pointer after its release makes repeated calls harmless to the held state. The
// effects go before the nodes they were attached to. Camera motion, lights and the movie path are
// not reset here.
void GmMgr_SelectRemoveScene() {
    for (SelectEntityBase*& robot : g_SelectScene.robots) {
        EntityObj* entity = robot;
        SelectEntity_Remove(entity);
        robot = nullptr;
    }
    PlixEffect_Release(g_SelectScene.backgroundEffect);
    PlixEffect_Release(g_SelectScene.secondEffect);
    g_SelectScene.backgroundEffect = nullptr;
    g_SelectScene.secondEffect = nullptr;
    for (SceneNode*& node : g_SelectScene.effectNodes) SelectSceneDropNode(node);
    if (g_SelectScene.previews) {
        for (int32_t i = 0; i < 4; ++i) BackgroundMgr_Remove(kSelectPreviewFirst + i);
        g_SelectScene.previews = false;
    }
}
