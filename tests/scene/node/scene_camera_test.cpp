// The scene manager's camera nodes: they take the pose of the game camera and of the UI camera
// slot, keep it while paused, and keep their matrix without a camera.
#include <gtest/gtest.h>

#include <memory>

#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scene/cam_ctrl_rig.h"

namespace {

// Hangs plain nodes under the scene manager's two camera nodes and checks where they end up. A
// child has an identity local matrix, so its world translation is that of the camera node above
// it. The fixture runs the camera rig's frames and the scene's frames separately, which lets a
// test move a camera while the scene stands still. One test outside the fixture runs the scene
// manager with no camera table at all.
KaMatrix CameraTestIdentity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

// A node with an identity local matrix under the given camera node.
SceneNode* HangUnder(SceneNode* cameraNode) {
    SceneNode* node = new SceneNode(cameraNode, CameraTestIdentity());
    // The camera node keeps the child alive, so the returned pointer is good for as long as the
    // task system and its scene manager exist.
    node->Release();
    return node;
}

void ExpectAt(const SceneNode* node, const KaVector& where, const char* label) {
    // Looks at the translation alone, so the camera's rotation goes unchecked. The tolerance
    // leaves room for rounding.
    const KaMatrix& w = node->GetWorldMatrix();
    EXPECT_NEAR(w.m[12], where.x, 1e-3f) << label;
    EXPECT_NEAR(w.m[13], where.y, 1e-3f) << label;
    EXPECT_NEAR(w.m[14], where.z, 1e-3f) << label;
}

class SceneCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Rig = std::make_unique<testsupport::CamCtrlRig>();
        m_Tasks = std::make_unique<MlTaskSystem>();
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
    }
    void TearDown() override {
        // The scene goes before the rig, so its camera nodes do not outlive the cameras. The pause
        // manager is global and is reset so that a pause cannot leak into the next test.
        m_Tasks.reset();
        m_Rig.reset();
        g_CPauseMgr.Init();
    }
    void PlaceGameCamera(float x, float y, float z) {
        const KaVector position{x, y, z, 1.0f}, target{x + 10.0f, y, z + 5.0f, 1.0f};
        ASSERT_EQ(CamCtrlMgr_SetFixedCamera(&position, &target, nullptr), 1);
        // The rig's frame carries the fixed camera setting over to the game camera. Without it the
        // scene would read the earlier pose.
        m_Rig->Frame();
    }
    void SceneFrame() {
        m_Tasks->RunMain();
        m_Tasks->RunDraw();
    }
    std::unique_ptr<testsupport::CamCtrlRig> m_Rig;
    std::unique_ptr<MlTaskSystem> m_Tasks;
};

TEST_F(SceneCameraTest, AChildOfTheCameraNodeSitsAtTheCameraPosition) {
    SceneNode* hung = HangUnder(SceneMgr_GetCameraNode());
    PlaceGameCamera(3.0f, 4.0f, -20.0f);
    SceneFrame();
    KaVector position;
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&position), 1);
    ExpectAt(hung, position, "game camera");
    // Ties the position reported by the camera service to the value asked for, so the check above
    // cannot pass on two equally wrong positions.
    EXPECT_NEAR(position.x, 3.0f, 1e-3f);
}

TEST_F(SceneCameraTest, PausedFramesKeepTheLastPose) {
    SceneNode* hung = HangUnder(SceneMgr_GetCameraNode());
    PlaceGameCamera(1.0f, 2.0f, 3.0f);
    SceneFrame();
    g_CPauseMgr.SetLevel(1);
    // The camera moves while the scene is paused.
    const KaVector moved{100.0f, 0.0f, 0.0f, 1.0f}, target{100.0f, 0.0f, 10.0f, 1.0f};
    // Moves the camera itself, without a rig frame. The asserts below prove that it did move, so a
    // child that stays put is the work of the pause.
    m_Rig->Camera()->SetPositionTarget(&moved, &target);
    KaVector position;
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&position), 1);
    ASSERT_EQ(position.x, 100.0f);
    SceneFrame();
    ExpectAt(hung, KaVector{1.0f, 2.0f, 3.0f, 1.0f}, "paused");
    g_CPauseMgr.SetLevel(0);
    // The first running frame takes up the pose that was missed, and the child jumps from x = 1 to
    // x = 100.
    SceneFrame();
    ExpectAt(hung, KaVector{100.0f, 0.0f, 0.0f, 1.0f}, "running again");
}

TEST_F(SceneCameraTest, TheUICameraNodeFollowsSlot62) {
    SceneNode* hung = HangUnder(SceneMgr_GetUICameraNode());
    KaCamera* ui = CameraTable_GetCamera(62);
    ASSERT_NE(ui, nullptr);
    const KaVector position{-7.0f, 1.5f, 12.0f, 1.0f}, target{-7.0f, 1.5f, 30.0f, 1.0f};
    ui->SetPositionTarget(&position, &target);
    SceneFrame();
    ExpectAt(hung, position, "ui camera");
}

TEST(SceneCameraAbsent, WithoutCamerasTheNodesKeepTheirMatrix) {
    ASSERT_FALSE(CameraTable_Exists());
    MlTaskSystem tasks;
    ASSERT_NE(SceneMgr_Create(new MlTask(&tasks)), nullptr);
    // A mark of 42 that no camera supplied: finding it in the world matrix after Main shows that
    // the camera objects left the node's matrix alone.
    KaMatrix placed = CameraTestIdentity();
    placed.m[12] = 42.0f;
    for (SceneNode* node : {SceneMgr_GetCameraNode(), SceneMgr_GetUICameraNode()})
        node->SetLocalMatrix(placed);
    tasks.RunMain();
    for (SceneNode* node : {SceneMgr_GetCameraNode(), SceneMgr_GetUICameraNode()})
        EXPECT_EQ(node->GetWorldMatrix().m[12], 42.0f);
}

}  // namespace
