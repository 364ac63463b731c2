/*
 * Keeps an enemy's life, damage rules, explosion hits and place in the scene, and leaves behaviour
 * to a form object chosen by type id. Damage passes a type-dependent check in ApplyDamage or
 * ApplyExplosionDamage; RunDamageHooks then tells the form and the listeners and, at zero life,
 * calls Die. Hits stored by RegisterExplosionHit change how Die and Explode proceed, until Pre
 * removes the spent ones. During a change of form, Update releases the previous form once it
 * reaches an end state.
 */
#include "enemy/enemy.h"

#include <cmath>
#include <string>

#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_type.h"
#include "enemy/special_weapon_module.h"
#include "enemy/enemy_form_model.h"
#include "framework/base/vo_debug.h"
#include "game/automated_test_log.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "player/enemy_hit_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

namespace {
int64_t g_TransformedE01Count = 0;
int64_t g_LiveEnemies = 0;

// A saturating float to integer conversion (NaN gives 0).
int32_t SaturatedInt(float value) {
    if (!(value == value)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this test catches the first value that no
    // longer fits. Casting such a value would be undefined behaviour.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}
}  // namespace

bool Enemy::RefuseNonFinite(const char* what, float value) const {
    if (std::isfinite(value)) return false;
    VoPrintError("Enemy %d: %s %f is not a finite number; ignored\n", m_Id, what, value);
    return true;
}

// With a maximum of 100, damage -30 takes a life of 90 to 120 and then back to 100. A life of 130
// goes to 160 and returns to 130.
void Enemy::TakeHitPoints(float damage) {
    const float before = m_Hp;
    m_Hp -= damage;
    // A negative damage heals, but never past the maximum (nor lowers a life already above it).
    if (damage < 0.0f && m_Hp > m_MaxHp) m_Hp = before > m_MaxHp ? before : m_MaxHp;
}

int64_t Enemy::GetTransformedE01Count() {
    return g_TransformedE01Count;
}

void Enemy::SetTransformedE01Count(int64_t count) {
    g_TransformedE01Count = count;
}

Enemy::Enemy() : SceneObj("Enemy") {
    ++g_LiveEnemies;
    KaMatrixIdentity(&m_PathLocal);
}

int64_t Enemy::GetLiveCount() {
    return g_LiveEnemies;
}

Enemy* Enemy::Create(int32_t id, int32_t type, SceneNode* parent, const KaVector& position,
                     const SceneNodeRotation& rotation, int32_t specialId) {
    // Checked before construction, because the constructor already attaches nodes to the scene.
    // Callers must expect null for an unregistered type.
    if (!EnemyFormFactory::GetInstance()->IsRegistered(type)) {
        VoPrintError("Enemy: no form for type id %d (enemy id %d); not created\n", type, id);
        return nullptr;
    }
    auto* enemy = new Enemy(id, type, parent, position, rotation, specialId);
    AutomatedTestLog("enemy created: id %d type %d %s", id, type, EnemyFormName(enemy->m_Form).c_str());
    return enemy;
}

// Writes one end line per enemy, and the first reason wins: an enemy logged as defeated is not
// logged again when SetFinished removes it.
void Enemy::LogEnd(const char* how) {
    if (m_EndLogged != 0) return;
    m_EndLogged = 1;
    AutomatedTestLog("enemy %s: id %d type %d", how, m_Id, m_TypeId);
}

void Enemy::SetFinished() {
    if (m_Finished != 0) return;
    m_Finished = 1;
    LogEnd("removed");
}

Enemy::Enemy(int32_t id, int32_t type, SceneNode* parent, const KaVector& position,
             const SceneNodeRotation& rotation, int32_t specialId)
    : SceneObj("Enemy"), m_Id(id), m_TypeId(type), m_SpecialId(specialId) {
    ++g_LiveEnemies;
    KaMatrixIdentity(&m_PathLocal);
    m_MaxHp = m_Hp = DiffMgr_GetEnemyParam("Hp", specialId, type);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    node->Attach(this);
    m_Placeholder = new EntityObj(DataMgr_CreateObject3D(0, 0), 1, "");
    m_Placeholder->SetVisible(0);
    auto* placeNode = new SceneNode(node, position, rotation);
    placeNode->Attach(m_Placeholder);
    placeNode->Release();
    // With a parent, the parent keeps the node alive. Without one, the creating reference is kept,
    // since no parent holds the node.
    if (parent != nullptr) node->Release();
    m_Form = EnemyFormFactory::GetInstance()->Create(type, this);
    if (m_Form != nullptr) m_Form->Initialize();
    ReadGaugeTuning();
}

Enemy::~Enemy() {
    --g_LiveEnemies;
    if (m_Followed != nullptr) m_Followed->GetOnDestroySignal().Disconnect(FollowedDestroyedListener());
    if (m_Placeholder != nullptr) m_Placeholder->Release();
    RemoveImpactor();
    RemoveB2CHpGauge();
    if (m_TypeId == 1 && --g_TransformedE01Count < 0) g_TransformedE01Count = 0;
}

// The listeners run from a copy, so one may connect or disconnect others without breaking the
// loop. A listener may also cause more damage: the depth counter then leaves the defeat to the
// outermost call, so Die and the defeated signal run once, after the hooks have finished.
void Enemy::RunDamageHooks(float damage) {
    ++m_DamageDepth;
    OnDamaged(damage);
    const std::set<DamageListener> listeners = m_Damaged;
    for (const DamageListener& listener : listeners) listener(damage);
    --m_DamageDepth;
    if (m_DamageDepth == 0 && m_Hp <= 0.0f) {
        LogEnd("defeated");
        Die();
        m_Defeated.Emit();
    }
}

// Type 1 differs from the rest while it cannot be killed: it still loses life, but stops at 1 and
// skips the hooks, so 30 life minus 50 ends at 1. Other types ignore the damage entirely. An enemy
// without life left takes no more damage.
void Enemy::ApplyDamage(float damage) {
    if (m_Form == nullptr || RefuseNonFinite("damage", damage)) return;
    if (m_Form->GetTypeId() == 1) {
        if (!(m_Hp > 0.0f)) return;
        TakeHitPoints(damage);
        if (m_Killable == 0) {
            if (m_Hp <= 1.0f) m_Hp = 1.0f;
            return;
        }
    } else {
        if (m_Killable == 0 || !(m_Hp > 0.0f)) return;
        TakeHitPoints(damage);
    }
    RunDamageHooks(damage);
}

// Types 1, 3 and 5 follow the stop-at-1 rule while m_EnergyWaveDamage is 0. When it is set,
// m_Killable is not consulted for them and the explosion can defeat them. Other types need
// m_Killable.
void Enemy::ApplyExplosionDamage(float damage) {
    if (m_Form == nullptr || RefuseNonFinite("explosion damage", damage)) return;
    const int32_t type = m_Form->GetTypeId();
    if ((type == 1 || type == 3 || type == 5) && m_EnergyWaveDamage == 0) {
        if (!(m_Hp > 0.0f)) return;
        TakeHitPoints(damage);
        if (m_Killable == 0) {
            if (m_Hp <= 1.0f) m_Hp = 1.0f;
            return;
        }
    } else if (type == 1 || type == 3 || type == 5) {
        if (!(m_Hp > 0.0f)) return;
        TakeHitPoints(damage);
    } else {
        if (m_Killable == 0 || !(m_Hp > 0.0f)) return;
        TakeHitPoints(damage);
    }
    RunDamageHooks(damage);
}

void Enemy::ApplyDamagePercent(float percent, float floorPercent) {
    if (RefuseNonFinite("damage percent", percent) || RefuseNonFinite("damage floor percent", floorPercent)) return;
    if (!(m_MaxHp > 0.0f)) return;
    const float current = m_Hp / m_MaxHp * 100.0f;
    // Takes the smaller of the request and the distance to the floor. At 80 of 200 life, which is
    // 40 percent, a request of 30 with floor 20 takes 20 percent, or 40 points.
    float take = percent < current - floorPercent ? percent : current - floorPercent;
    // Already below the floor: no damage, rather than a negative one that would heal.
    if (take < 0.0f) take = 0.0f;
    ApplyDamage(m_MaxHp * take / 100.0f);
}

void Enemy::ForceReduceHpToPercent(float percent) {
    if (RefuseNonFinite("forced life percent", percent)) return;
    // Truncation can leave the life up to one point above the target: 75.5 of 100 forced to 25
    // percent loses 50 and ends at 25.5.
    int32_t damage = SaturatedInt(m_Hp - m_MaxHp * percent / 100.0f);
    if (damage < 0) damage = 0;
    if (static_cast<float>(damage) > m_MaxHp) damage = SaturatedInt(m_MaxHp);
    const int32_t killable = m_Killable;
    // Set for this one call so that ApplyDamage neither refuses the damage nor stops it at 1; the
    // earlier value is put back afterwards.
    m_Killable = 1;
    ApplyDamage(static_cast<float>(damage));
    m_Killable = killable;
}

void Enemy::OnDamaged(float damage) {
    m_GaugeDelayCounter = m_GaugeDelay;
    if (m_Form != nullptr) m_Form->OnDamaged(damage);
}

void Enemy::Die() {
    if (m_Form == nullptr) return;
    if (HasExplosionHits()) {
        ReleasePreviousForm();
        m_Form->OnDefeatedByExplosionWave();
        if (m_Placeholder != nullptr) m_Placeholder->SetMotionSpeed(0.0f);
    } else {
        m_Form->OnDefeated();
    }
}

// A wave counts once per enemy: a second hit with the same waveId returns false and stores
// nothing. Noting the hook as in use matters because Pre reports it empty when no hits are left.
bool Enemy::RegisterExplosionHit(const float direction[3], int32_t kind, float energy, int32_t waveId) {
    for (const ExplosionHit& hit : m_ExplosionHits)
        if (hit.waveId == waveId) return false;
    m_ExplosionHits.push_back(ExplosionHit{
        waveId, energy, ExplosionWave_GetEnergyLoss(kind), {direction[0], direction[1], direction[2]}, kind});
    NoteHookInUse(kSceneObjHookPre);
    return true;
}

void Enemy::HitByExplosionWave(int32_t player, const float direction[3], int32_t kind, float damage,
                               float energy, int32_t waveId, bool reaction) {
    if (m_Form == nullptr) return;
    m_Form->OnExplosionWaveHit(player, direction[0], direction[1], direction[2], kind, damage, energy, waveId,
                               reaction ? 1 : 0);
    m_Form->OnAfterExplosionWaveHit();
}

void Enemy::Explode(int32_t kind) {
    if (m_Form == nullptr) return;
    SceneNode* root = SceneMgr_GetRootNode();
    if (HasExplosionHits() && root != nullptr) {
        KaMatrix world;
        KaMatrixIdentity(&world);
        if (EntityObj* main = m_Form->GetEntity(-1)) {
            KaMatrix pose;
            main->GetNodeMatrix(&pose, 1, 1);
            const KaMatrix nodeWorld = main->GetNode() != nullptr ? main->GetNode()->GetWorldMatrix() : world;
            KaMatrixMultiplyAffine(&world, &pose, &nodeWorld);
        }
        KaMatrix at;
        KaMatrixIdentity(&at);
        // Only the translation is copied, so the wave starts at the posed node 1 without the
        // model's rotation or scale. If the form has no main entity, it starts at the origin.
        at.m[12] = world.m[12];
        at.m[13] = world.m[13];
        at.m[14] = world.m[14];
        auto* node = new SceneNode(root, at);
        auto* wave = new ExplosionWave(2, 1, 0.0f, 3.0f, 0.5f);
        wave->SetHitBudget(-1);
        node->Attach(wave);
        wave->Release();
        node->Release();
    }
    ReleasePreviousForm();
    m_Form->Explode(kind);
    if (m_Form->GetTypeId() != 56 && m_Placeholder != nullptr) m_Placeholder->SetMotionSpeed(0.0f);
}

int32_t Enemy::GetKillScore() const {
    if (m_Form == nullptr) return 0;
    const int32_t type = m_Form->GetTypeId();
    // Keeps EnemyTypeName within 0 to 56. The name becomes part of a script global's key, and an
    // undefined global scores 0.
    if (type < 0 || type > 56) return 0;
    const std::string key = std::string("ENEMY_") + EnemyTypeName(type) + "_SCORE";
    if (IsScriptGlobalNil(key.c_str())) return 0;
    return GetScriptGlobalInt(key.c_str());
}

void Enemy::Pre() {
    PurgeExplosionHits();
    if (m_ExplosionHits.empty()) NoteEmptyHook(kSceneObjHookPre);
}

void Enemy::PurgeExplosionHits() {
    // Only negative energy marks a hit as spent; one at exactly 0 stays.
    std::erase_if(m_ExplosionHits, [](const ExplosionHit& hit) { return hit.energy < 0.0f; });
}

void Enemy::ReleasePreviousForm() {
    if (m_PreviousForm == nullptr) return;
    m_PreviousForm->Release();
    m_PreviousForm = nullptr;
}

void Enemy::Update() {
    if (m_Form == nullptr) return;
    if (m_PreviousForm != nullptr) {
        const int32_t state = m_PreviousForm->GetState();
        if (state == enemy::EFS_TRANSFORM_OUT_END || state == enemy::EFS_TRANSFORM_DEAD_END) {
            // The new form's collision is switched on only when the old form has finished its
            // transformation, and only if the enemy is still alive.
            if (m_Hp > 0.0f) m_Form->SetEnableCollision(1);
            ReleasePreviousForm();
        }
    }
    if (m_Form->GetState() == enemy::EFS_TRANSFORM_DEAD_END) {
        SetFinished();
        RemoveFromScene();
    }
    if (m_Following != 0) FollowUpdate();
}

void Enemy::SetSpecialWeaponTag(int32_t kind, float carryTime, float extra) {
    if (m_Form == nullptr) return;
    if (SpecialWeaponModule* module = m_Form->GetSpecialWeaponModule())
        module->SetItem(1, kind, carryTime, extra);
}
