#include "enemy/weapon/bullet_ensure_hit.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/rotation_helpers.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/screen/ka_screen.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kEnsureHitCameraSlot = 9;
constexpr float kEnsureHitAxis[3] = {0.0f, -1.0f, 0.0f};

float EnsureHitLength(const KaVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

void FaceNodeAlong(SceneNode* node, const float axis[3], const KaVector& direction, EulerDecomposition toEuler) {
    if (node == nullptr || EnsureHitLength(direction) <= 0.0f) return;
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    MatrixSetRotationFromTo(&turn, D3DXVECTOR3(axis[0], axis[1], axis[2]),
                            D3DXVECTOR3(direction.x, direction.y, direction.z));
    RotationMatrix rotation;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) rotation.m[row][column] = turn.m[row][column];
    float radians[3];
    toEuler(rotation, radians);
    Angle16 angles;
    RadiansToAngle16(&angles, radians[0], radians[1], radians[2]);
    node->SetRotation(SceneNodeRotation{angles.x, angles.y, angles.z});
}

BulletEnsureHit::BulletEnsureHit(const KaVector& start, const KaVector& target, int32_t player, int32_t damage,
                                 int32_t shooterType)
    : BulletEnsureHit(DataMgr_GetCameraMotion(kCommonEffectBank, kEnsureHitBulletEffect),
                      "WEAPON_LIGHT_GUN_BULLET_TIME", start, target, player, damage, shooterType) {}

BulletEnsureHit::BulletEnsureHit(const PlixEffectData* data, const char* flightTimeKey, const KaVector& start,
                                 const KaVector& target, int32_t player, int32_t damage, int32_t shooterType)
    : PlixEffect(0, data),
      m_ToEuler(RotationMatrixToEuler),
      m_Position(start),
      m_Target(target),
      m_Player(player),
      m_Damage(damage),
      m_Shooter(shooterType) {
    const KaVector path{target.x - start.x, target.y - start.y, target.z - start.z, 0.0f};
    const float length = EnsureHitLength(path);
    // A muzzle on its own aim point keeps a zero direction (no NaN position or rotation).
    m_Direction = length > 0.0f ? KaVector{path.x / length, path.y / length, path.z / length, 0.0f}
                                : KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    const float flightTime = GetScriptGlobalNumber(flightTimeKey);
    // No flight time (an absent key) would give an infinite speed: the bullet covers its path in
    // one 60 Hz frame instead.
    const float speed = flightTime > 0.0f ? length / flightTime : length * 60.0f;
    m_Velocity = {m_Direction.x * speed, m_Direction.y * speed, m_Direction.z * speed, 0.0f};
    Start();
}

void BulletEnsureHit::Main() {
    m_Life -= FrameTimer_GetDeltaGS();
    if (m_Life <= 0.0f) RemoveFromScene();
    if (SceneNode* node = GetNode()) {
        node->SetPosition(KaVector{m_Position.x, m_Position.y, m_Position.z, 1.0f});
        FaceNodeAlong(node, kEnsureHitAxis, m_Direction, m_ToEuler);
    }
    PlixEffect::Main();
    if (m_Hit) return;
    if (TestsArrival() && std::fabs(m_Position.z) <= kEnsureHitDepth) {
        Arrive();
        return;
    }
    const float step = FrameTimer_GetDeltaGS() / 60.0f;
    m_Position.x += m_Velocity.x * step;
    m_Position.y += m_Velocity.y * step;
    m_Position.z += m_Velocity.z * step;
}

void BulletEnsureHit::Arrive() {
    KaMatrix view, inverse;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    D3DXMatrixInverse(reinterpret_cast<D3DXMATRIX*>(&inverse), nullptr, reinterpret_cast<const D3DXMATRIX*>(&view));
    const KaVector local{m_Position.x, m_Position.y, m_Position.z, 1.0f};
    KaVector world;
    KaVecTransformCoord(&world, &inverse, &local);
    KaVector screenPoint{0.0f, 0.0f, 0.0f, 1.0f};
    KaCamera* camera = CameraTable_GetCamera(kEnsureHitCameraSlot);
    KaScreen* screen = CameraTable_GetScreen(kEnsureHitCameraSlot);
    if (camera != nullptr) camera->WorldToScreen(&world, &screenPoint, screen);
    const float halfWidth = screen != nullptr ? screen->GetWidth() / 2.0f : 0.0f;
    // The half of the screen where the bullet arrives decides, not the stored side.
    const int32_t victim = m_Player == 2 ? 2 : screenPoint.x >= halfWidth ? 1 : 0;
    SoundMgr_PlaySE(kEnsureHitImpactSound, 1.0f);
    if (CanDamage()) {
        const float position[4] = {screenPoint.x, screenPoint.y, screenPoint.z, screenPoint.w};
        PlayerMgr_DamagePlayer(victim, GetShooterType(), GetDamageSource(), m_Damage, 0, position, 0, 1.0f);
    }
    m_Velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    m_Life = 2.0f;
    m_Hit = true;
}

BulletEnsureHitE01::BulletEnsureHitE01(const KaVector& start, const KaVector& target, int32_t player,
                                       int32_t damage, EnemyForm* shooter)
    : BulletEnsureHit(DataMgr_GetCameraMotion(kCommonEffectBank, kEnsureHitBulletEffect),
                      "WEAPON_LIGHT_GUN_BULLET_TIME", start, target, player, damage,
                      shooter != nullptr ? shooter->GetTypeId() : 0),
      m_Form(shooter, dynamic_cast<SceneObj*>(shooter)) {}

bool BulletEnsureHitE01::CanDamage() {
    EnemyForm* form = m_Form.Get();
    if (form == nullptr) return false;
    const Enemy* enemy = form->GetEnemy();
    return enemy != nullptr && enemy->GetHitPoints() > 0.0f;
}

int32_t BulletEnsureHitE01::GetShooterType() {
    EnemyForm* form = m_Form.Get();
    return form != nullptr ? form->GetTypeId() : BulletEnsureHit::GetShooterType();
}

BulletEnsureHitE08::BulletEnsureHitE08(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                                       int32_t player, int32_t damage, int32_t shooterType, Enemy* shooter)
    : BulletEnsureHit(data, "WEAPON_LIGHT_GUN_BULLET_TIME_E08", start, target, player, damage, shooterType),
      m_Enemy(shooter, shooter) {}

bool BulletEnsureHitE08::CanDamage() {
    const Enemy* enemy = m_Enemy.Get();
    return enemy != nullptr && enemy->GetHitPoints() > 0.0f;
}

BulletEnsureHitEvilZephyrkin::BulletEnsureHitEvilZephyrkin(const PlixEffectData* data, const KaVector& start,
                                                           const KaVector& target, int32_t player, int32_t damage,
                                                           int32_t shooterType)
    : BulletEnsureHit(data, "WEAPON_LIGHT_GUN_BULLET_TIME_EVILZEPHYRKIN", start, target, player, damage,
                      shooterType) {
    m_ToEuler = RotationMatrixToEulerXYZ;
}

BulletEnsureHitTyrantor::BulletEnsureHitTyrantor(const PlixEffectData* data, const KaVector& start,
                                                 const KaVector& target, int32_t player, int32_t damage,
                                                 int32_t shooterType)
    : BulletEnsureHit(data, "WEAPON_LIGHT_GUN_BULLET_TIME_TYRANTOR", start, target, player, damage, shooterType) {
    m_ToEuler = RotationMatrixToEulerXYZ;
}

CannonBullet::CannonBullet(const KaVector& start, const KaVector& target, int32_t player, int32_t damage,
                           int32_t shooterType)
    : BulletEnsureHit(start, target, player, damage, shooterType) {}
