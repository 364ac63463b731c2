/*
 * Holds one HP bar and, separately, the form it speaks for. Creation finds the live form of a
 * type, sizes the bar from its enemy and hangs it under the scene root. The owner can later be
 * switched without rebuilding the bar.
 */
#include "enemy/boss/tyrantor_boss_gauge.h"

#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_robot_form.h"
#include "enemy/enemy.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/hud/ui_hp_gauge.h"

UIHPGauge* g_TyrantorBossGauge = nullptr;
// A borrowed pointer: the tank's destructor calls TyrantorBossGauge_Forget so that it does not
// dangle.
EnemyForm_Humanoid* g_TyrantorBossGaugeOwner = nullptr;

EnemyForm_Humanoid* TyrantorFormOfType(int32_t type) {
    if (type == kTyrantorTypeId) return g_TyrantorForm;
    if (type == kTyrantorRobotTypeId) return g_TyrantorRobotForm;
    return nullptr;
}

void TyrantorBossGauge_Create(int32_t type) {
    // An existing bar also keeps its owner, so creating for another type changes nothing;
    // TyrantorBossGauge_SetOwner does the switch.
    if (g_TyrantorBossGauge != nullptr) return;
    g_TyrantorBossGaugeOwner = TyrantorFormOfType(type);
    if (g_TyrantorBossGaugeOwner == nullptr) return;
    const Enemy* enemy = g_TyrantorBossGaugeOwner->GetEnemy();
    // Negative or NaN HP would not convert to the bar's unsigned values.
    const auto nonNegative = [](float v) { return v > 0.0f ? v : 0.0f; };
    const float hp = enemy != nullptr ? nonNegative(enemy->GetHitPoints()) : 0.0f;
    const float maxHp = enemy != nullptr ? nonNegative(enemy->GetMaxHitPoints()) : 0.0f;
    // The bar's scale is the HP at creation; it shows the maximum clamped to that scale.
    g_TyrantorBossGauge = NewUIHPGauge(hp, maxHp);
    if (g_TyrantorBossGauge == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        auto* node = new SceneNode(root, identity);
        // The bar itself is not released here: the global keeps its reference until
        // TyrantorBossGauge_Destroy.
        node->Attach(g_TyrantorBossGauge);
        node->Release();
    }
}

void TyrantorBossGauge_Destroy() {
    if (g_TyrantorBossGauge == nullptr) return;
    UIHPGauge* gauge = g_TyrantorBossGauge;
    // Cleared before the removal, so code reached from it already finds no gauge.
    g_TyrantorBossGauge = nullptr;
    gauge->RemoveFromScene();
    gauge->Release();
}

void TyrantorBossGauge_SetState(int32_t state) {
    if (g_TyrantorBossGauge != nullptr) g_TyrantorBossGauge->SetState(state);
}

void TyrantorBossGauge_SetOwner(int32_t type) {
    g_TyrantorBossGaugeOwner = TyrantorFormOfType(type);
}

void TyrantorBossGauge_Forget(const EnemyForm_Humanoid* form) {
    if (form != nullptr && g_TyrantorBossGaugeOwner == form) g_TyrantorBossGaugeOwner = nullptr;
}
