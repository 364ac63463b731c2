#include "scene/mgr/scene_camera_obj.h"

#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "xw/math/xw_matrix.h"

namespace {

constexpr int32_t kSceneCameraUISlot = 62;

void SceneCameraPoseNode(SceneNode* node, const KaMatrix& view) {
    // A singular view leaves the inverse untouched, so the node keeps its matrix.
    KaMatrix pose = node->GetLocalMatrix();
    xwMatrixInverse(reinterpret_cast<XwMatrix*>(&pose), reinterpret_cast<const XwMatrix*>(&view));
    node->SetLocalMatrix(pose);
}

}  // namespace

void CameraObj::Main() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    KaMatrix view;
    // Without a camera control manager there is no view: the node keeps its matrix.
    if (CamCtrlMgr_GetViewMatrix(&view) == 0) return;
    SceneCameraPoseNode(node, view);
}

void UICameraObj::Main() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    KaCamera* camera = CameraTable_GetCamera(kSceneCameraUISlot);
    if (camera == nullptr) return;
    KaMatrix view;
    camera->GetViewMatrix(&view);
    SceneCameraPoseNode(node, view);
}
