/*
 * Shows a shield as three models stacked at one place and turned along the line from the camera to
 * it. Create builds them invisible, and Update fades them in one after another, then fades all out
 * together and calls Destroy once the duration has passed. Create has to run before Update, since
 * it sets the clock, the duration and the layers that Update works on.
 */
#include "enemy/enemy_energy_shield_effect.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/rotation_helpers.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr int32_t kShieldModelBank = 140;
constexpr int32_t kShieldFirstModel = 12;
// Turns radians into 16-bit angles, 65536 to a full turn: 3.14159 becomes about 32768, half a
// turn.
constexpr float kShieldRadiansToUnits = 10430.378f;

}  // namespace

void EnemyEnergyShieldEffect::Create(const KaVector& position, float duration, float f1, float f2, float f3,
                                     float scale) {
    m_Time = 0.0f;
    m_Duration = duration;
    m_Fractions[0] = f1, m_Fractions[1] = f2, m_Fractions[2] = f3;
    m_Scale = scale;
    const float offset[3] = {GetTuningNumber("ENEMY_ENERGY_SHIELD_OFFSET_X"),
                             GetTuningNumber("ENEMY_ENERGY_SHIELD_OFFSET_Y"),
                             GetTuningNumber("ENEMY_ENERGY_SHIELD_OFFSET_Z")};
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    float dir[3] = {position.x - eye.x, position.y - eye.y, position.z - eye.z};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // A camera exactly at the position would divide by zero; the direction is then all zeros.
    for (float& d : dir) d = length > 0.0f ? d / length : 0.0f;
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    RotationMatrix turn;
    RotationMatrixFromVectors(&turn, forward, dir);
    float angles[3];
    RotationMatrixToEuler(turn, angles);
    SceneNode* root = SceneMgr_GetRootNode();
    for (int i = 0; i < 3; ++i) {
        KaMatrix m;
        KaMatrixIdentity(&m);
        // Each axis has its own factor: three equal offsets move the shield straight along the
        // view line, a positive value away from the camera, and unequal ones also push it
        // sideways.
        const KaVector shift{dir[0] * offset[0], dir[1] * offset[1], dir[2] * offset[2], 1.0f};
        KaMatrixSetTranslation(&m, &shift);
        KaMatrixTranslate(&m, &m, &position);
        KaMatrixRotateYAng(&m, &m, static_cast<int32_t>(angles[1] * kShieldRadiansToUnits));
        KaMatrixRotateXAng(&m, &m, static_cast<int32_t>(angles[0] * kShieldRadiansToUnits));
        if (root == nullptr) continue;
        auto* node = new SceneNode(root, m);
        EntityObj* layer = CreateEntityObj(DataMgr_GetModel(kShieldModelBank, kShieldFirstModel + i), 0);
        if (layer != nullptr) {
            layer->SetScale(scale, scale, scale);
            layer->SetAlpha(0.0f);
            layer->SetChannel15Highlight(1);
            layer->SetHighlightColor(1.0f, 5.0f, 10.0f, 1.0f);
            layer->SetDrawInChannel0(1);
            layer->SetDrawInChannel1(1);
            node->Attach(layer);
        }
        // The effect keeps its own reference on each layer until Destroy.
        m_Layers[i] = layer;
        node->Release();
    }
}

void EnemyEnergyShieldEffect::Update() {
    const float t = m_Time, total = m_Duration;
    if (t > total) return;
    // The fractions are end points on the whole duration, not lengths, so they should rise. With
    // duration 60 and 0.2, 0.4, 0.6 the layers fade in during 0 to 12, 12 to 24 and 24 to 36, and
    // the common fade fills 36 to 60.
    const float a = m_Fractions[0] * total, b = m_Fractions[1] * total, c = m_Fractions[2] * total;
    const auto alpha = [this](int i, float value) {
        if (m_Layers[i] != nullptr) m_Layers[i]->SetAlpha(value);
    };
    if (t < a) {
        alpha(0, EaseSine(0.0f, 1.0f, a, t));
    } else if (t < b) {
        alpha(1, EaseSine(0.0f, 0.4f, b - a, t - a));
    } else if (t < c) {
        alpha(2, EaseSine(0.0f, 0.2f, c - b, t - b));
    } else {
        // The fade starts at 0.4 for all three layers, whatever alpha each had reached.
        const float fade = EaseSine(0.4f, 0.0f, total - c, t - c);
        for (int i = 0; i < 3; ++i) alpha(i, fade);
    }
    if (t < 15.0f) {
        for (EntityObj* layer : m_Layers)
            if (layer != nullptr) layer->SetScale(m_Scale, m_Scale, m_Scale);
    }
    m_Time += FrameTimer_GetDeltaNOGS();
    // The clock stays past the duration, so later calls return at the top until Create resets it.
    if (m_Time > total) Destroy();
}

void EnemyEnergyShieldEffect::Destroy() {
    for (EntityObj*& layer : m_Layers) {
        if (layer == nullptr) continue;
        // The effect's own reference keeps the layer alive through its removal from the scene.
        // Clearing the pointer makes a second Destroy do nothing.
        layer->RemoveFromScene();
        layer->Release();
        layer = nullptr;
    }
}
