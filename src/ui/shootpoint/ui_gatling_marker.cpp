/*
 * Keeps a looping-state effect in front of the UI camera at a chosen screen point. The constructor
 * hangs the effect on a new child node of the camera, and Update moves that node and starts or
 * stops the effect from the player manager's state. The two steps are independent: a failed
 * projection leaves the old position but still updates the running state.
 */
#include "ui/shootpoint/ui_gatling_marker.h"

#include "game/data_mgr.h"
#include "player/player_mgr_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/ui_view_direction.h"
#include "vfx/effect/plix_effect.h"

namespace {
constexpr int32_t kEffectBank = 2;
}  // namespace

UIGatlingMarker::UIGatlingMarker() {
    SceneNode* cameraNode = SceneMgr_GetUICameraNode();
    // Without a camera node m_Effect stays null, and Update and the destructor then do nothing.
    if (cameraNode == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(cameraNode, identity);
    m_Effect = new PlixEffect(0, DataMgr_GetCameraMotion(kEffectBank, kGatlingMarkerEffect));
    m_Effect->SetDrawLayer(kGatlingMarkerLayer);
    node->Attach(m_Effect);
    node->Release();
}

UIGatlingMarker::~UIGatlingMarker() {
    if (m_Effect == nullptr) return;
    m_Effect->RemoveFromScene();
    m_Effect->Release();
}

void UIGatlingMarker::SetScale(int32_t index, float value) {
    if (index >= 0 && index < 6) m_Scales[index] = value;
}

void UIGatlingMarker::Update() {
    if (m_Effect == nullptr) return;
    KaVector direction{};
    SceneNode* node = m_Effect->GetNode();
    if (node != nullptr && UI_ScreenToViewDirection(m_Point[0], m_Point[1], &direction) && direction.z != 0.0f) {
        // Stretches the direction until its z meets the fixed depth: (0.1, 0.05, -1) gives k = 120
        // and the position (12, 6, -120). The zero check above protects this division.
        const float k = kGatlingMarkerDepth / direction.z;
        node->SetPosition(KaVector{direction.x * k, direction.y * k, kGatlingMarkerDepth, 1.0f});
    }
    const bool wanted = PlayerMgr_GetGatlingValue() != 0 && PlayerMgr_IsHoldMode() == 0 && PlayerMgr_IsQTEMode() == 0;
    if (wanted) {
        // Start is called only on the change from stopped to running, so it is not repeated while
        // the marker stays wanted.
        if (m_Running == 0) m_Effect->Start();
        m_Running = 1;
    } else {
        m_Effect->Stop();
        m_Running = 0;
    }
}
