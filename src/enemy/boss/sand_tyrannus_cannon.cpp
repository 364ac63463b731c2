/*
 * Runs the timed charge and shot of the arm cannons and drives them together as one weapon. The
 * set keeps its cannons by barrel part; its Attack passes the order to those on the current side,
 * and a cannon then works alone in its own Main until its charge effect ends. Feign attacks take
 * another path: starting one just raises open flags in the owner. The side is read at the moment
 * of a call, so it has to be set before an attack or a feign starts and kept until the feign is
 * stopped.
 */
#include "enemy/boss/sand_tyrannus_cannon.h"

#include "app/frame_timer.h"
#include "enemy/enemy_form_humanoid.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kSandTyrannusBothPlayers = 2;

KaMatrix SandTyrannusIdentity() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return identity;
}

}  // namespace

int32_t SandTyrannusCannonSide(int32_t barrelPart) {
    return barrelPart == 215 || barrelPart == 217 || barrelPart == 219 ? kSandTyrannusRightSide
                                                                       : kSandTyrannusLeftSide;
}

Cannon_SandTyrannus::Cannon_SandTyrannus(EnemyForm_Humanoid* owner, int32_t part, const KaMatrix& offset)
    : WeaponEnemyLightGunSandTyrannus(owner, part, offset), m_Owner(owner) {
    const float interval = GetTuningNumber("SANDTYRANNUS_CANNON_ATTACK_INTERVAL");
    m_BurstInterval = KaMathRandFloat(interval) + interval * 0.5f;
}

Cannon_SandTyrannus::~Cannon_SandTyrannus() {
    if (m_ChargeEffect != nullptr) m_ChargeEffect->Release();
}

void Cannon_SandTyrannus::Attack(int32_t /*kind*/) {
    if (m_ChargeEffect != nullptr) {
        // The old charge plays on and removes itself.
        m_ChargeEffect->Release();
        m_ChargeEffect = nullptr;
    }
    // Without a form node no effect is made. Main takes a null effect for a finished charge, so it
    // then ends the attack on its next call with no shot.
    SceneNode* parent = m_Owner != nullptr ? m_Owner->GetFormNode() : nullptr;
    if (parent != nullptr) {
        auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusChargeEffect));
        effect->Start();
        effect->m_AutoRemove = 1;
        auto* node = new SceneNode(parent, SandTyrannusIdentity());
        node->Attach(effect);
        // Only the node's reference is given back here; the one from creating the effect stays
        // with the cannon in m_ChargeEffect.
        node->Release();
        m_ChargeEffect = effect;
    }
    m_ChargeTimer = 0.0f;
    m_Fired = 0;
    WeaponEnemyLightGun::StopFeignAttack();
    m_Active = 1;
}

void Cannon_SandTyrannus::Main() {
    if (m_Active != 0) {
        // The effect's node hangs under the form node, so the barrel matrix goes in as a local
        // one, renewed on each call to follow the moving arm.
        if (m_ChargeEffect != nullptr && m_ChargeEffect->GetNode() != nullptr && m_Owner != nullptr) {
            KaMatrix barrel;
            m_Owner->GetBodyPartWorldMatrix(m_BodyPart, &barrel);
            m_ChargeEffect->GetNode()->SetLocalMatrix(barrel);
        }
        // The attack lasts as long as the effect: if that ends before the timer reaches the limit,
        // the cannon goes inactive without firing.
        if (m_ChargeEffect == nullptr || m_ChargeEffect->IsFinished()) {
            if (m_ChargeEffect != nullptr) m_ChargeEffect->Release();
            m_ChargeEffect = nullptr;
            m_Active = 0;
        } else {
            // The test comes before the timer advances: with a delta of 1 the first call sees 0
            // and the 51st sees 50 and fires. m_Fired stops a second shot while the effect plays
            // out.
            if (m_Fired == 0 && m_ChargeTimer >= kSandTyrannusChargeFrames) {
                FireRealShot();
                m_Fired = 1;
            }
            m_ChargeTimer += FrameTimer_GetDeltaGS();
        }
    }
    WeaponEnemyLightGunSandTyrannus::Main();
}

CannonSet_SandTyrannus::CannonSet_SandTyrannus(EnemyForm_Humanoid* owner, SandTyrannusCannonOwner* flags)
    : SceneObj(""), m_Owner(owner), m_Flags(flags) {
    if (owner != nullptr && owner->GetFormNode() != nullptr) {
        auto* node = new SceneNode(owner->GetFormNode(), SandTyrannusIdentity());
        node->Attach(this);
        // The node keeps the set.
        node->Release();
        // Qualified because the set's own Release gives up the cannons and leaves the set's
        // reference count alone.
        Grabable::Release();
    }
}

// The cannons live in the scene graph on their binder nodes.
CannonSet_SandTyrannus::~CannonSet_SandTyrannus() = default;

void CannonSet_SandTyrannus::AddCannon(int32_t part, const KaMatrix& offset) {
    auto* cannon = new Cannon_SandTyrannus(m_Owner, part, offset);
    m_Cannons[part] = cannon;
    cannon->SetTargetPlayer(kSandTyrannusBothPlayers);
}

void CannonSet_SandTyrannus::RemoveCannon(int32_t part) {
    auto found = m_Cannons.find(part);
    if (found == m_Cannons.end()) return;
    found->second->Release();
    m_Cannons.erase(found);
}

Cannon_SandTyrannus* CannonSet_SandTyrannus::GetCannon(int32_t part) const {
    auto found = m_Cannons.find(part);
    return found != m_Cannons.end() ? found->second : nullptr;
}

void CannonSet_SandTyrannus::Release() {
    for (auto& [part, cannon] : m_Cannons) cannon->Release();
}

void CannonSet_SandTyrannus::SetSideOpen(int32_t open) {
    if (m_Flags == nullptr || (m_Side != kSandTyrannusLeftSide && m_Side != kSandTyrannusRightSide)) return;
    // Flag indices follow kSandTyrannusCannonSlots, left cannons first: side 0 covers 0 to 2, side
    // 1 covers 3 to 5.
    const int32_t first = m_Side * kSandTyrannusCannonsPerSide;
    for (int32_t i = first; i < first + kSandTyrannusCannonsPerSide; ++i) m_Flags->SetCannonOpen(i, open);
}

void CannonSet_SandTyrannus::StartFeignAttack() {
    SetSideOpen(1);
}

void CannonSet_SandTyrannus::StopFeignAttack() {
    for (auto& [part, cannon] : m_Cannons) cannon->StopFeignAttack();
    SetSideOpen(0);
}

void CannonSet_SandTyrannus::Attack(int32_t /*kind*/) {
    // A cannon taken out by RemoveCannon is no longer in the map, so a side with losses attacks
    // with what is left.
    for (auto& [part, cannon] : m_Cannons)
        if (SandTyrannusCannonSide(part) == m_Side) cannon->Attack(0);
}
