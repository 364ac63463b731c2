/*
 * Runs the mothership's model, thruster effects and HP gauge. The constructor publishes the form
 * and its enemy through globals, which is how the script operations and the article damage reach
 * it, and the destructor takes both back. Main copies the enemy's HP to the gauge each frame, so
 * damage dealt elsewhere shows up without a call here. Show and Hide switch drawing, collision and
 * thrusters together.
 */
#include "enemy/boss/mothership_form.h"

#include "enemy/boss/mothership_services.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/named_robot_kit.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui/hud/ui_hp_gauge.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

EnemyForm_MOTHERSHIP* g_MotherShipForm = nullptr;

namespace {

constexpr int32_t kMotherShipThrusterEffect = 269;
constexpr int32_t kMotherShipThrusterNode = 1;
// Body part numbers in this range carry a model node directly: 0x10005 means node 5.
constexpr int32_t kMotherShipRawNodeFirst = 0x10000;
constexpr int32_t kMotherShipRawNodeLast = 0x1FFFF;
constexpr int32_t kMotherShipGaugeShown = 0;
constexpr int32_t kMotherShipGaugeHidden = 1;

// Two mirrored pairs, at x = 17 and 20.5 to either side, in the space of the thruster node.
const KaVector kMotherShipThrusterOffsets[kMotherShipThrusterCount] = {
    {17.0f, 18.0f, -110.0f, 1.0f},
    {-17.0f, 18.0f, -110.0f, 1.0f},
    {-20.5f, -7.0f, -110.0f, 1.0f},
    {20.5f, -7.0f, -110.0f, 1.0f},
};

}  // namespace

EnemyForm* EnemyForm_MOTHERSHIP_Create(Enemy* owner) {
    return new EnemyForm_MOTHERSHIP(owner);
}

// The model is set before the binders are made, as they attach to one of its nodes. The effect
// data is looked up once and shared by the four thrusters.
EnemyForm_MOTHERSHIP::EnemyForm_MOTHERSHIP(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kMotherShipBank, 0), 1);
    g_MotherShipForm = this;
    MotherShip_SetEnemy(enemy);
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kMotherShipThrusterEffect);
    for (int32_t i = 0; i < kMotherShipThrusterCount; ++i) {
        auto* thruster = new PlixEffect(0, data);
        thruster->SetDrawLayer(kPlixDefaultLayer);
        thruster->Start();
        auto* binder = new EntityNodeBinder(this, kMotherShipThrusterNode, kMotherShipThrusterOffsets[i],
                                            SceneNodeRotation{});
        binder->Attach(thruster);
        binder->Release();
        // The creation reference is kept here, unlike the binder's, so that Show and Hide can
        // reach the effect; the destructor releases it.
        m_Thrusters[i] = thruster;
    }
}

// Removes the gauge and the thrusters from the scene before releasing them, since the scene may
// still hold its own references.
EnemyForm_MOTHERSHIP::~EnemyForm_MOTHERSHIP() {
    DestroyHpGauge();
    for (PlixEffect*& thruster : m_Thrusters) {
        if (thruster == nullptr) continue;
        thruster->RemoveFromScene();
        thruster->Release();
        thruster = nullptr;
    }
    // Cleared whichever form holds it: only one mothership is expected at a time.
    g_MotherShipForm = nullptr;
    MotherShip_SetEnemy(nullptr);
}

void EnemyForm_MOTHERSHIP::Main() {
    EnemyForm_Humanoid::Main();
    // Runs after the base update. Without a gauge or an enemy there is nothing to refresh.
    if (m_HpGauge != nullptr && GetEnemy() != nullptr)
        m_HpGauge->SetHp(NamedGaugeValue(GetEnemy()->GetHitPoints(), GetEnemy()->GetMaxHitPoints()));
}

void EnemyForm_MOTHERSHIP::Draw() {
    if (m_Hidden) return;
    EnemyForm_Humanoid::Draw();
}

// There is no motion to wait for, so the transform goes straight to its end state.
void EnemyForm_MOTHERSHIP::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_MOTHERSHIP::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

// Parts outside the raw node range fall back to node 0, so a caller still gets a valid index.
int32_t EnemyForm_MOTHERSHIP::GetBodyPartNode(int32_t bodyPart) {
    if (bodyPart >= kMotherShipRawNodeFirst && bodyPart <= kMotherShipRawNodeLast)
        return bodyPart - kMotherShipRawNodeFirst;
    return 0;
}

void EnemyForm_MOTHERSHIP::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Must follow the base call, which switches the bodies on; the mask bits are then cleared on
    // the enabled bodies.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_MOTHERSHIP::Show() {
    m_Hidden = false;
    SetVisible(1);
    SetEnableCollision(1);
    for (PlixEffect* thruster : m_Thrusters)
        if (thruster != nullptr) thruster->Start();
}

// Undoes Show step by step. m_Hidden is kept apart from SetVisible because Draw tests it itself.
void EnemyForm_MOTHERSHIP::Hide() {
    m_Hidden = true;
    SetVisible(0);
    SetEnableCollision(0);
    for (PlixEffect* thruster : m_Thrusters)
        if (thruster != nullptr) thruster->Stop();
}

void EnemyForm_MOTHERSHIP::CreateHpGauge() {
    // An existing gauge is kept, so repeated script calls neither leak one nor reset its value.
    if (m_HpGauge != nullptr) return;
    const float maxHp = GetEnemy() != nullptr ? GetEnemy()->GetMaxHitPoints() : 0.0f;
    m_HpGauge = NewUIHPGauge(maxHp, maxHp);
    if (m_HpGauge == nullptr) return;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The node sits under the scene root and not under the form, so the gauge does not move with
    // the ship. The form keeps its own reference in m_HpGauge.
    auto* node = new SceneNode(root, identity);
    node->Attach(m_HpGauge);
    node->Release();
}

void EnemyForm_MOTHERSHIP::DestroyHpGauge() {
    if (m_HpGauge == nullptr) return;
    UIHPGauge* gauge = m_HpGauge;
    // The field is cleared first, so a second call, such as the destructor's after the script's,
    // finds nothing to do.
    m_HpGauge = nullptr;
    gauge->RemoveFromScene();
    gauge->Release();
}

void EnemyForm_MOTHERSHIP::ShowHpGauge() {
    if (m_HpGauge != nullptr) m_HpGauge->SetState(kMotherShipGaugeShown);
}

void EnemyForm_MOTHERSHIP::HideHpGauge() {
    if (m_HpGauge != nullptr) m_HpGauge->SetState(kMotherShipGaugeHidden);
}
