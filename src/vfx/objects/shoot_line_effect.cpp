/*
 * Points an effect line from a tuned offset at the player's reticle, on a node hanging under the
 * UI camera node. Create builds the node and the started effect and hands the effect to its
 * caller. From then on Main gathers the UI camera's lens values, the display size, the reticle and
 * the offset, and AimMatrix turns them into the node's local matrix. Everything stays in UI-camera
 * space, so no view matrix is involved.
 */
#include "vfx/objects/shoot_line_effect.h"

#include <cstring>

#include "app/display_mode.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

inline constexpr int32_t kUICameraSlot = 62;
inline constexpr float kRadiansPerAngleUnit = 9.58738e-5f;

}  // namespace

ShootLineEffect::ShootLineEffect(int32_t player)
    : PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kShootLineCommonEffect[player == 0 ? 0 : 1])),
      m_Player(player) {}

D3DXMATRIX ShootLine_AimMatrix(const ShootLineView& view, float reticleX, float reticleY,
                               const D3DXVECTOR3& origin) {
    D3DXMATRIX projection, inverse;
    D3DXMatrixPerspectiveFovRH(&projection, view.fovy, view.aspect, view.nearZ, view.farZ);
    D3DXMatrixInverse(&inverse, nullptr, &projection);
    // Pixels become device coordinates from -1 to 1, with y flipped because pixel rows count
    // downwards: on a 1280 by 720 display, reticle (960, 180) gives (0.5, 0.5). Depth 1 is the far
    // plane. Width and height must not be zero, which Main checks before calling.
    const D3DXVECTOR4 device((reticleX / view.width - 0.5f) * 2.0f,
                             ((view.height - reticleY) / view.height - 0.5f) * 2.0f, 1.0f, 1.0f);
    D3DXVECTOR4 point;
    D3DXVec4Transform(&point, &device, &inverse);
    // The inverse projection yields a homogeneous point, so it has to be divided by w before the
    // origin can be subtracted.
    const D3DXVECTOR3 farPoint(point.x / point.w, point.y / point.w, point.z / point.w);
    D3DXVECTOR3 direction = farPoint - origin;
    D3DXVec3Normalize(&direction, &direction);
    D3DXMATRIX local;
    D3DXMatrixIdentity(&local);
    MatrixSetRotationFromTo(&local, D3DXVECTOR3(0.0f, 0.0f, 1.0f), direction);
    local._41 = origin.x, local._42 = origin.y, local._43 = origin.z;
    return local;
}

void ShootLineEffect::Main() {
    SceneNode* node = GetNode();
    KaCamera* camera = CameraTable_GetCamera(kUICameraSlot);
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    if (node != nullptr && camera != nullptr && width != 0 && height != 0) {
        float reticle[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        UIMgr_GetShootPointPos(reticle, m_Player);
        const ShootLineView view{static_cast<float>(camera->GetFovy()) * kRadiansPerAngleUnit,
                                 camera->GetAspect(),
                                 camera->GetNear(),
                                 camera->GetFar(),
                                 static_cast<float>(width),
                                 static_cast<float>(height)};
        D3DXVECTOR3 origin(GetTuningNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_X"),
                           GetTuningNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_Y"),
                           GetTuningNumber("SNIPE_GUN_LINE_EFFECT_OFFSET_Z"));
        // Player 1's line starts at the mirrored side, so the tuned x offset describes the other
        // player.
        if (m_Player == 1) origin.x = -origin.x;
        const D3DXMATRIX local = ShootLine_AimMatrix(view, reticle[0], reticle[1], origin);
        KaMatrix matrix;
        static_assert(sizeof(matrix) == sizeof(local));
        std::memcpy(&matrix, &local, sizeof matrix);
        node->SetLocalMatrix(matrix);
    }
    // Runs even when the aim above was skipped; the node then keeps its last matrix.
    PlixEffect::Main();
}

ShootLineEffect* ShootLineEffect_Create(int32_t player) {
    SceneNode* uiCamera = SceneMgr_GetUICameraNode();
    if (uiCamera == nullptr) return nullptr;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(uiCamera, identity);
    auto* line = new ShootLineEffect(player);
    line->Start();
    // Thins the effect across x and y while leaving its length along z unscaled.
    line->SetScale(KaVector{0.05f, 0.05f, 1.0f, 1.0f});
    line->SetDrawLayer(kShootLineLayer);
    node->Attach(line);
    // The node's construction reference ends here; the line's goes to the caller.
    node->Release();
    return line;
}
