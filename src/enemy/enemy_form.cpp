/*
 * Implements the behaviour shared by enemy forms: state changes, weapon calls, explosion-wave
 * damage and objects hung on body parts. A wave hit runs from the owner's checks through its
 * damage to the kill credit, while the thrown states lock the form until it has fallen. Body
 * parts, nodes and the weapon are reached through virtual getters, so a derived form changes where
 * these defaults act by overriding the getters. The owner may be destroyed before the form, so its
 * pointer is cleared by a signal and tested before use.
 */
#include "enemy/enemy_form.h"

#include "enemy/enemy_enums.h"
#include "enemy/special_weapon_module.h"
#include "enemy/weapon/weapon.h"
#include "game/achievement/achievement_system.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

EnemyForm::EnemyForm(Enemy* owner) : m_Owner(owner) {
    if (m_Owner != nullptr)
        m_Owner->GetOnDestroySignal().Connect(
            K::UTILITY::Delegate0<void>(this, &EnemyForm::OnOwnerDestroyed));
}

EnemyForm::~EnemyForm() {
    // Gives back the reference that Mount took for each entry.
    for (auto& [id, object] : m_Mounts)
        if (object != nullptr) object->Release();
    m_Mounts.clear();
    if (m_Owner != nullptr)
        m_Owner->GetOnDestroySignal().Disconnect(
            K::UTILITY::Delegate0<void>(this, &EnemyForm::OnOwnerDestroyed));
}

void EnemyForm::OnOwnerDestroyed() {
    // Keeps the destructor from disconnecting from an enemy that no longer exists.
    m_Owner = nullptr;
}

void EnemyForm::SetWeapon(Weapon* weapon) {
    // Releasing the held weapon and keeping it would leave a pointer to a removed object.
    if (weapon == m_Weapon) return;
    if (m_Weapon != nullptr) m_Weapon->Release();
    // The weapon is stored without a Grab, and a later SetWeapon with a different one releases it.
    m_Weapon = weapon;
}

void EnemyForm::StartFeignAttack() {
    if (Weapon* weapon = GetWeapon()) weapon->StartFeignAttack();
}

void EnemyForm::Attack(int32_t kind) {
    if (Weapon* weapon = GetWeapon()) weapon->Attack(kind);
}

void EnemyForm::StopFeignAttack() {
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
}

void EnemyForm::SetState(int32_t state) {
    // A form in EFS_IMPACT that is told to go to EFS_ATTACKING stays as it is; only EFS_FALLEN
    // gets through. ForceState does not pass this test and tells no listener.
    if ((m_State == EFS_EXPLOSION_WAVE || m_State == EFS_IMPACT) && state != EFS_FALLEN) return;
    if (state == m_State) return;
    // Stored before the walk, so a listener that calls GetState sees the new state.
    m_State = state;
    // A listener may remove itself; walk a copy.
    const std::set<StateListener> listeners = m_StateListeners;
    for (const StateListener& listener : listeners) listener(state);
}

void EnemyForm::ResetPath() {
    if (m_Owner == nullptr || m_Owner->GetPlaceholder() == nullptr) return;
    m_Owner->GetPlaceholder()->StopAllMotions();
}

void EnemyForm::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

void EnemyForm::GetBodyPartWorldMatrix(int32_t /*bodyPart*/, KaMatrix* out) {
    KaMatrixIdentity(out);
}

void EnemyForm::OnDefeatedByExplosionWave() {
    OnDefeated();
    if (m_Owner != nullptr) m_Owner->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (EntityObj* main = GetEntity(0)) main->StopOverlayMotions();
    // Set after OnDefeated because from here on SetState refuses everything but EFS_FALLEN.
    SetState(EFS_EXPLOSION_WAVE);
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
    if (m_SpecialWeaponModule != nullptr) {
        KaMatrix world;
        KaMatrixIdentity(&world);
        if (m_Owner != nullptr) m_Owner->GetWorldMatrix(&world);
        m_SpecialWeaponModule->DropItem(0, KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
    }
}

void EnemyForm::OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind,
                                   float damage, float energy, int32_t waveId, int32_t reaction) {
    if (m_Owner == nullptr) return;
    if (!m_Owner->IsKillable() && !m_Owner->IsEnergyWaveDamageable()) return;
    const float direction[3] = {dirX, dirY, dirZ};
    if (!m_Owner->RegisterExplosionHit(direction, kind, energy, waveId)) return;
    // An enemy already at zero is skipped, so a kill is not credited twice.
    if (m_Owner->GetHitPoints() <= 0.0f) return;
    // Stored before the damage is applied, so whatever the damage sets off reads the reaction of
    // this wave.
    m_WaveReaction = reaction;
    m_Owner->ApplyExplosionDamage(damage);
    // The damage can lead to the owner's destruction, which clears m_Owner, so the pointer is
    // tested again. Everything below runs only for the hit that killed.
    if (m_Owner == nullptr || m_Owner->GetHitPoints() > 0.0f) return;
    if (kind == 1) {
        if (GmMgr_GetStageNo() != 3) RaiseAchievementEvent(38, 0);
    } else if (kind == 2) {
        RaiseAchievementEvent(39, 0);
    } else if (kind == 0) {
        RaiseAchievementEvent(44, 0);
    }
    if (GetTypeId() == 5) RaiseAchievementEvent(26, 0);
    PlayerMgr_Command(player, 0, m_Owner->GetKillScore(), 0, m_Owner->GetTypeId());
    GameStatistics_Record(2, player, 0, 0);
    if (kind == 1) PlayerMgr_AddComboHit(player);
    ShockWave_NotifyHit();
}

int32_t EnemyForm::Mount(SceneObj* object, int32_t bodyPart, const KaMatrix& matrix) {
    KaMatrix offset;
    GetBodyPartOffsetMatrix(&offset, bodyPart);
    KaMatrix local;
    KaMatrixMultiplyAffine(&local, &offset, &matrix);
    auto* binder = new EntityNodeBinder(GetEntity(bodyPart), GetBodyPartNode(bodyPart), local);
    binder->Attach(object);
    // Drops only the creation reference; the binder is then kept by the node it hangs on.
    binder->Release();
    const int32_t id = m_NextMountId++;
    // The mount table holds its own reference, given back by Unmount, UnmountNotKill or the
    // destructor. A null object still uses up an id.
    if (object != nullptr) object->Grab();
    m_Mounts[id] = object;
    return id;
}

void EnemyForm::Unmount(int32_t id) {
    const auto found = m_Mounts.find(id);
    if (found == m_Mounts.end()) return;
    SceneObj* object = found->second;
    // The entry goes before the object leaves the scene, so a call back into the form no longer
    // finds it.
    m_Mounts.erase(found);
    if (object == nullptr) return;
    object->RemoveFromScene();
    object->Release();
}

void EnemyForm::UnmountNotKill(int32_t id) {
    const auto found = m_Mounts.find(id);
    if (found == m_Mounts.end()) return;
    SceneObj* object = found->second;
    m_Mounts.erase(found);
    if (object == nullptr) return;
    if (SceneNode* node = object->GetNode()) {
        // The matrix must be brought up to date before the node is detached, as it becomes the
        // object's fixed place in the world.
        node->UpdateWorldMatrix();
        const KaMatrix world = node->GetWorldMatrix();
        // Keeps the object alive between leaving the old node and joining the new one; the
        // matching Release follows the new Attach.
        object->Grab();
        node->Detach();
        if (SceneNode* parent = node->GetParent()) parent->RemoveChild(node);
        auto* place = new SceneNode(SceneMgr_GetRootNode(), world);
        place->Attach(object);
        if (SceneMgr_GetRootNode() != nullptr) place->Release();
        object->Release();
    }
    // Only effects are told to stop emitting and remove themselves; other objects simply stay
    // where they were put.
    if (auto* effect = dynamic_cast<PlixEffect*>(object)) {
        effect->StopEmission();
        effect->m_AutoRemove = 1;
    }
    object->Release();
}

SceneObj* EnemyForm::GetMountedObject(int32_t id) {
    const auto found = m_Mounts.find(id);
    return found != m_Mounts.end() ? found->second : nullptr;
}

void EnemyForm::SetExtraPassObject(int32_t value) {
    EntityObj* main = GetEntity(0);
    if (main == nullptr) return;
    // The current vector is passed back so that only the pass value changes; SetExtraPassParams
    // does the reverse.
    const float* v = main->GetChannel55Vector();
    main->SetChannel55Pass(value, v[0], v[1], v[2], v[3]);
}

void EnemyForm::SetExtraPassParams(float x, float y, float z, float w) {
    EntityObj* main = GetEntity(0);
    if (main != nullptr) main->SetChannel55Pass(main->GetChannel55Pass(), x, y, z, w);
}

// The impact data is written before SetState so that listeners can read it. A form already thrown
// refuses the state but still takes the new data.
void EnemyForm::Impact(float x, float y, float z, float parameter) {
    m_ImpactVector[0] = x;
    m_ImpactVector[1] = y;
    m_ImpactVector[2] = z;
    m_ImpactParameter = parameter;
    m_ImpactFlag = 0;
    SetState(EFS_IMPACT);
}
