/*
 * Runs a shield's life from being hung on a body part to the removal of its last model. Attach
 * ties the model to the owner's part and a hit volume to the model, and hits arriving in OnHit
 * lower the shield's hit points and start either a wobble or the break. Break replaces the carried
 * model with a breaking one that stands free in the scene. Update, run per frame, advances the
 * wobble and, once m_Finished is set by a break or by the enemy's death, counts one timer down
 * through hold, darkening and fade. DestroyParts ends that countdown and also serves the
 * destructor, so it must bear being called twice.
 */
#include "enemy/enemy_shield.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "app/hit_signal.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/shot_record.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_model.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace {

// Applied in NewShieldEntity, so the whole and the breaking model have the same size.
constexpr float kShieldScale = 0.5f;
constexpr int32_t kShieldModel = 0;
constexpr int32_t kBreakMotion = 1;
constexpr int32_t kHitCueFirst = 0x80059;
constexpr int32_t kHitCueCount = 39;
constexpr int32_t kBreakCueFirst = 0x40001;
constexpr int32_t kBreakCueCount = 10;
constexpr int32_t kCannonWeaponKind = 4;
constexpr int32_t kFadeDrawOrder = 126;
// 65536 / 360: angles are integers with 65536 to a full turn, so 90 degrees is 16384.
constexpr float kDegreesToAngle = 182.04445f;
constexpr int32_t kOutsideModelNode = 0x10000;

// May return null. Otherwise the caller holds a reference and gives it up through RemoveEntity.
EntityObj* NewShieldEntity() {
    EntityObj* entity = CreateEntityObj(DataMgr_GetModel(kShieldModelBank, kShieldModel), 0);
    if (entity != nullptr) entity->SetScale(kShieldScale, kShieldScale, kShieldScale);
    return entity;
}

// Takes the pointer by reference and clears it, which makes a second call on the same member
// harmless.
void RemoveEntity(EntityObj*& entity) {
    if (entity == nullptr) return;
    entity->RemoveFromScene();
    entity->Release();
    entity = nullptr;
}

}  // namespace

EnemyShield::EnemyShield(EnemyForm* owner, const EnemyShieldCreateInfo& info)
    : m_Hp(info.hp), m_MaxHp(info.maxHp), m_DamagePerHit(info.damagePerHit), m_Part(info.part), m_Owner(owner) {
    m_Entity = NewShieldEntity();
    if (m_Entity != nullptr) m_Entity->SetChannel15Pass(1);
    m_Body = new EnemyRigidBody(new BoxShape(0.2f, 1.3f, 0.8f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    // The body keeps the shape for its own use, so the reference from new is dropped here.
    m_Body->GetShape()->Release();
    m_FadeInBlack = GetTuningNumber("ENEMY_SHIELD_FADE_IN_BLACK_FRAME");
    m_FadeOutBlack = GetTuningNumber("ENEMY_SHIELD_FADE_OUT_BLACK_FRAME");
    m_KeepStayColor = GetTuningNumber("ENEMY_SHIELD_KEEP_STAY_COLOR_FRAME");
    // The three phases share one countdown. With 10 frames to darken, 20 to fade and 30 to hold,
    // it starts at 60, holds the colour down to 30, darkens down to 20 and fades down to 0.
    m_FadeTimer = m_FadeInBlack + m_FadeOutBlack + m_KeepStayColor;
    m_ShakeFrameMax = GetTuningNumber("ENEMY_SHIELD_SHAKE_FRAME_MAX");
    // Starts at the end of a wobble, not at its beginning; StartShake sets it back to 0.
    m_ShakeTime = m_ShakeFrameMax;
    m_ShakeAngleMax[0] = GetTuningNumber("ENEMY_SHIELD_SHAKE_ANGLE_X_MAX");
    m_ShakeAngleMax[1] = GetTuningNumber("ENEMY_SHIELD_SHAKE_ANGLE_Y_MAX");
    m_ShakeAngleMax[2] = GetTuningNumber("ENEMY_SHIELD_SHAKE_ANGLE_Z_MAX");
    KaMatrixIdentity(&m_RestMatrix);
}

EnemyShield::~EnemyShield() {
    DestroyParts();
}

void EnemyShield::Attach() {
    if (m_Owner == nullptr || m_Entity == nullptr) return;
    KaMatrix place, offset, local;
    KaMatrixIdentity(&place);
    const KaVector shift{-1.0f, -0.8f, -1.6f, 1.0f};
    KaMatrixSetTranslation(&place, &shift);
    // 0x3FFF is just under 90 degrees and 8191 just under 45.
    KaMatrixRotateXAngSelf(&place, 0x3FFF);
    KaMatrixRotateYAngSelf(&place, 8191);
    KaMatrixRotateZAngSelf(&place, 0);
    m_Owner->GetBodyPartOffsetMatrix(&offset, m_Part);
    // Combines the fixed placement of the shield with the offset the owner reports for this part.
    KaMatrixMultiplyAffine(&local, &place, &offset);
    auto* binder = new EntityNodeBinder(m_Owner->GetEntity(m_Part), m_Owner->GetBodyPartNode(m_Part), local);
    binder->Attach(m_Entity);
    binder->Release();

    Enemy* enemy = m_Owner->GetEnemy();
    // Without an enemy the model still hangs on the part, but no hit volume is made.
    if (enemy == nullptr || m_Body == nullptr) return;
    auto* collision = new EnemyCollision(enemy, kShieldCollisionPart, m_Body, 1);
    HitSignal::Connect(collision->GetHitListeners(), HitListener(this, &EnemyShield::OnHit));
    // The hit volume is bound to the shield's model, 1.5 units up, and not to the body part, so it
    // goes with the model.
    auto* holder = new EntityNodeBinder(m_Entity, kOutsideModelNode, KaVector{0.0f, 1.5f, 0.0f, 1.0f}, SceneNodeRotation{});
    holder->Attach(collision);
    collision->Release();
    holder->Release();
}

float EnemyShield::CameraDistance(float x, float y, float z) const {
    return EnemyForm_Humanoid::DistanceFromCamera(x, y, z);
}

void EnemyShield::OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data) {
    (void)type;
    const Enemy* enemy = m_Owner != nullptr ? m_Owner->GetEnemy() : nullptr;
    // A broken shield or a dead enemy ignores further hits, so breaking and its sound happen once.
    if (data == nullptr || m_Finished != 0 || (enemy != nullptr && enemy->GetHitPoints() <= 0.0f)) return;
    const ShotRecord& shot = *static_cast<const ShotRecord*>(data);
    const float d = CameraDistance(contact.point.x, contact.point.y, contact.point.z);
    if (SceneNode* node = NewHitContactNode(contact, true)) {
        // The effect starts later the farther the hit is from the camera: at distance 25 it waits
        // half the tuned delay, at 50 all of it.
        const float delay = GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * d / 50.0f;
        if (const PlixEffectData* effectData = DataMgr_GetCameraMotion(kCommonEffectBank, kShieldHitEffect)) {
            PlixEffect* effect =
                PlixEffect_Create(nullptr, 0, effectData, node, 11, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, delay);
            if (effect != nullptr) effect->m_TimeScaler = SpeederNOGS::GetInstance();
        }
        node->Release();
    }
    // Full volume up to distance 15, then a linear fall: 1.68 at 27 and 0.9 at 40. Beyond 40 it is
    // a flat 0.7.
    float volume = 2.4f;
    if (d > 40.0f)
        volume = 0.7f;
    else if (d > 15.0f)
        volume = std::max((1.0f - (d - 15.0f) / 40.0f) * 2.4f, 0.7f);
    SoundMgr_PlaySE(kHitCueFirst + KaMathRandInt(kHitCueCount), volume);
    // An invincible shield loses no hit points but still sparks, sounds and wobbles.
    if (m_Invincible == 0) {
        // Taking off the full maximum breaks the shield in one hit as long as its hit points do
        // not exceed that maximum; the normal cost comes on top.
        if (PlayerMgr_HasPowerUpWeapon(shot.player, player::kPowerUpLaserSight)) m_Hp -= m_MaxHp;
        m_Hp -= m_DamagePerHit;
    }
    if (WeaponMgr_GetWeaponKind(shot.player) == kCannonWeaponKind) {
        JumpBulletSpawn spawn{};
        spawn.player = shot.player;
        // The fourth component is 1 for the point and 0 for direction and normal, the usual split
        // between positions and vectors.
        const float point[4] = {contact.point.x, contact.point.y, contact.point.z, 1.0f};
        const float direction[4] = {shot.direction[0], shot.direction[1], shot.direction[2], 0.0f};
        const float normal[4] = {contact.normal.x, contact.normal.y, contact.normal.z, 0.0f};
        std::memcpy(spawn.point, point, sizeof point);
        std::memcpy(spawn.direction, direction, sizeof direction);
        std::memcpy(spawn.normal, normal, sizeof normal);
        JumpBullet_Spawn(spawn);
    }
    // With 100 hit points and 30 per hit, three hits leave 10 and the fourth gives -20 and breaks
    // it.
    if (m_Hp <= 0.0f) {
        // Set before Break, so the guard at the top already holds while the owner's procedures
        // run. It also lets Update begin the fade.
        m_Finished = 1;
        Break();
        PlayBreakSound();
    } else if (m_Shaking == 0) {
        // A hit during a wobble must not restart it: StartShake saves the current matrix as the
        // rest pose, and in mid-wobble that would be a tilted one.
        m_Shaking = 1;
        StartShake();
    }
}

// Without a model it returns at once, so the owner's hurt procedures are not called either.
void EnemyShield::Break() {
    if (m_Entity == nullptr) return;
    m_Entity->SetVisible(0);
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (SceneNode* node = m_Entity->GetNode()) {
        // Refreshed first so that the breaking model appears where the shield is now; this has to
        // happen before m_Entity is removed below.
        node->UpdateWorldMatrix();
        world = node->GetWorldMatrix();
    }
    if (SceneNode* root = SceneMgr_GetRootNode()) {
        if (EntityObj* broken = NewShieldEntity()) {
            // Placed under the scene root, so the breaking model stays where the shield broke and
            // no longer follows the body part.
            auto* node = new SceneNode(root, world);
            node->Attach(broken);
            node->Release();
            broken->PlayMotion(DataMgr_GetNodeMotion(kShieldModelBank, kBreakMotion));
            m_BrokenEntity = broken;
        }
    }
    if (m_Owner != nullptr) {
        // Called even when the breaking model could not be made: the owner's reactions do not
        // depend on it.
        m_Owner->CallProc(enemy::ENEMY_PROC_ENABLE_PERFORM_HURT);
        m_Owner->CallProc(enemy::ENEMY_PROC_PERFORM_HURT_FOR_SHIELD);
    }
    RemoveEntity(m_Entity);
}

void EnemyShield::PlayBreakSound() {
    SoundMgr_PlaySE(kBreakCueFirst + KaMathRandInt(kBreakCueCount), 1.0f);
}

void EnemyShield::StartShake() {
    m_ShakeTime = 0.0f;
    // One random direction per axis, kept for the whole wobble.
    for (int32_t& sign : m_ShakeSign) sign = KaMathRandInt(2) != 0 ? -1 : 1;
    // The pose StepShake puts back at the end.
    if (m_Entity != nullptr && m_Entity->GetNode() != nullptr) m_RestMatrix = m_Entity->GetNode()->GetLocalMatrix();
}

void EnemyShield::StepShake() {
    if (m_Entity == nullptr || m_Shaking == 0) return;
    SceneNode* node = m_Entity->GetNode();
    if (node == nullptr) return;
    const float ratio = m_ShakeFrameMax != 0.0f ? m_ShakeTime / m_ShakeFrameMax : 1.0f;
    // The wobble covers half a turn of phase, so the cosine runs from 1 through 0 at half time to
    // -1.
    const auto phase = static_cast<int32_t>(ratio * 180.0f * kDegreesToAngle);
    const float k = std::cos(static_cast<float>(phase & 0xFFFF) * 2.0f * 3.14159265f / 65536.0f);
    int32_t angles[3];
    for (int32_t i = 0; i < 3; ++i)
        angles[i] = static_cast<int32_t>(m_ShakeAngleMax[i] * k * kDegreesToAngle) * m_ShakeSign[i];
    // Each step turns the matrix left by the last one, so the angles add up: the shield swings out
    // in the first half and back in the second.
    KaMatrix local = node->GetLocalMatrix();
    KaMatrixRotateXAngSelf(&local, angles[0]);
    KaMatrixRotateYAngSelf(&local, angles[1]);
    KaMatrixRotateZAngSelf(&local, angles[2]);
    node->SetLocalMatrix(local);
    if (m_ShakeTime > m_ShakeFrameMax) {
        // Frame steps rarely cancel exactly; restoring the saved matrix removes the remaining
        // tilt, so repeated hits do not make the shield drift.
        node->SetLocalMatrix(m_RestMatrix);
        m_Shaking = 0;
    }
    // Advanced last, so the first step runs at time 0 with the full angle.
    m_ShakeTime += FrameTimer_GetDeltaGS();
}

void EnemyShield::Update() {
    const Enemy* enemy = m_Owner != nullptr ? m_Owner->GetEnemy() : nullptr;
    if (enemy != nullptr && enemy->GetHitPoints() <= 0.0f && m_Finished == 0) {
        // Raised only when the enemy dies with the shield unbroken, and once, because m_Finished
        // is set right after.
        RaiseAchievementEvent(kShieldDeathEvent, 0);
        m_Finished = 1;
    }
    // Once DestroyParts has cleared both models the countdown stops.
    if (m_Finished != 0 && (m_Entity != nullptr || m_BrokenEntity != nullptr)) {
        // After a break only the breaking model is left; after the enemy's death only the carried
        // one. Either may be null.
        EntityObj* entities[2] = {m_Entity, m_BrokenEntity};
        if (m_FadeTimer < m_FadeOutBlack) {
            const float alpha = m_FadeOutBlack > 0.0f ? m_FadeTimer / m_FadeOutBlack : 0.0f;
            for (EntityObj* entity : entities) {
                if (entity == nullptr) continue;
                entity->SetAlpha(alpha);
                entity->SetLayerOverride(1, kFadeDrawOrder);
            }
        } else if (m_FadeTimer <= m_FadeInBlack + m_FadeOutBlack) {
            // Goes from 0 to 1 while the timer falls from the start of darkening to the start of
            // the fade. With 10 and 20 frames, a timer of 25 gives 0.5 and a colour of -2 per
            // channel.
            float v = m_FadeInBlack > 0.0f ? 1.0f - (m_FadeTimer - m_FadeOutBlack) / m_FadeInBlack : 1.0f;
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            for (EntityObj* entity : entities)
                if (entity != nullptr) entity->SetColor(-4.0f * v, -4.0f * v, -4.0f * v);
        }
        if (m_FadeTimer < 0.0f) DestroyParts();
        m_FadeTimer -= FrameTimer_GetDeltaGS();
    }
    if (m_FollowFallingBody != 0) FollowDroppedBody();
    StepShake();
}

// Each pointer is cleared after its release, so the destructor can run this again after Update
// did.
void EnemyShield::DestroyParts() {
    RemoveEntity(m_Entity);
    RemoveEntity(m_BrokenEntity);
    if (m_Body != nullptr) {
        m_Body->Release();
        m_Body = nullptr;
    }
    if (m_FallingBody != nullptr) {
        m_FallingBody->RemoveFromWorld();
        m_FallingBody->Release();
        m_FallingBody = nullptr;
    }
}

void EnemyShield::Drop() {
    // Needs the breaking model, so it works only after Break, and a second call does nothing.
    if (m_Body == nullptr || m_BrokenEntity == nullptr || m_FallingBody != nullptr) return;
    // Leaves only the enemy bit in the mask. The falling body is in the fragment group, so the old
    // hit volume no longer asks to collide with it.
    m_Body->SetCollisionCategories(m_Body->GetGroup(), GetEnemyCollisionGroup());
    if (btRigidBody* library = m_Body->GetLibraryBody()) {
        // Forced: enemy part bodies never deactivate, and a plain request would leave it awake.
        library->forceActivationState(ISLAND_SLEEPING);
        library->setCollisionFlags(library->getCollisionFlags() | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    }
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (SceneNode* node = m_BrokenEntity->GetNode()) world = node->GetWorldMatrix();
    D3DXMATRIX start;
    static_assert(sizeof start == sizeof world);
    std::memcpy(&start, &world, sizeof start);
    // The falling body shares the hit volume's shape, so both have the same size.
    m_FallingBody = new FragmentRigidBody(GetTuningNumber("ENEMY_SHIELD_MASS"), m_Body->GetShape(), start,
                                          kFragmentGravityScale);
    // Replaces the scale given to the constructor.
    m_FallingBody->SetGravityScale(GetTuningNumber("ENEMY_SHIELD_GRAVITY"));
    if (btRigidBody* library = m_FallingBody->GetLibraryBody()) {
        library->setFriction(GetTuningNumber("ENEMY_SHIELD_FRICTION"));
        library->setRestitution(GetTuningNumber("ENEMY_SHIELD_RESTITUTION"));
        library->setDamping(GetTuningNumber("ENEMY_SHIELD_LINEAR_DAMPING"),
                            GetTuningNumber("ENEMY_SHIELD_ANGULAR_DAMPING"));
        library->setDeactivationTime(GetTuningNumber("ENEMY_SHIELD_DEACTIVATION_TIME"));
        library->setSleepingThresholds(GetTuningNumber("ENEMY_SHIELD_LINEAR_SLEEPING_THRESHOLD"),
                                       GetTuningNumber("ENEMY_SHIELD_ANGULAR_SLEEPING_THRESHOLD"));
        btVector3 velocity(GetTuningNumber("ENEMY_SHIELD_LINEAR_VELOCITY_X"),
                           GetTuningNumber("ENEMY_SHIELD_LINEAR_VELOCITY_Y"),
                           GetTuningNumber("ENEMY_SHIELD_LINEAR_VELOCITY_Z"));
        // The tuned velocity gives only a direction: (0, 3, 4) becomes (0, 0.6, 0.8). A zero
        // vector is left alone because normalising would divide by zero.
        if (velocity.length2() > 0.0f) velocity.normalize();
        library->setLinearVelocity(velocity);
        // Bullet's continuous collision: when a step's motion exceeds the threshold, a sphere of
        // this radius is swept along it, so a fast thin box does not pass through surfaces.
        library->setCcdSweptSphereRadius(GetTuningNumber("ENEMY_SHIELD_SWEPT_SPHERE_RADIUS"));
        library->setCcdMotionThreshold(GetTuningNumber("ENEMY_SHIELD_MOTION_THRESHOLD"));
    }
    m_FallingBody->AddToWorld();
}

void EnemyShield::FollowDroppedBody() {
    if (m_FallingBody == nullptr || m_BrokenEntity == nullptr || m_BrokenEntity->GetNode() == nullptr) return;
    const D3DXMATRIX body = m_FallingBody->GetWorldMatrix();
    KaMatrix local;
    static_assert(sizeof local == sizeof body);
    std::memcpy(&local, &body, sizeof local);
    // A world matrix can be stored as the local one because Break hung this node directly under
    // the scene root.
    m_BrokenEntity->GetNode()->SetLocalMatrix(local);
}
