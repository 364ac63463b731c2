/*
 * Builds, ages and places four kinds of smoke puff. A creation function allocates one and passes
 * it to the smoke manager; from then on Update advances its age and raises m_Finished, while Emit
 * works out a position and pushes one particle. Age, size and opacity sit in a SmokePuffLife held
 * by each puff. Apart from SmokeWeapon, the types also grow or drift inside Emit, so Emit changes
 * state and a second call in the same frame would advance the puff twice. Two types run on
 * FrameTimer_GetDeltaGS and two on FrameTimer_GetDeltaNOGS, in Update and Emit alike.
 */
#include "vfx/smoke/smoke_weapon.h"

#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr_services.h"
#include "game/game_camera_matrix.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "player/weapon/mini_missile_gun.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/smoke/smoke_mgr.h"

namespace {

constexpr int32_t kPuffCameraSlot = 9;

// The inverse of the game camera's view; the identity without the camera.
D3DXMATRIX PuffInverseView() {
    D3DXMATRIX view, inverse;
    D3DXMatrixIdentity(&inverse);
    if (KaCamera* camera = CameraTable_GetCamera(kPuffCameraSlot)) {
        GetCameraViewMatrix(&view, camera);
        D3DXMatrixInverse(&inverse, nullptr, &view);
    }
    return inverse;
}

// Treats v as a point with w of 1, so the matrix's translation is applied. A pure direction put
// through here would be shifted by it.
D3DXVECTOR3 PuffTransform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// A start age above zero makes the puff begin partway through its life, but remaining stays at 1
// until the first Age call works it out. The rotation is drawn once here and then kept.
SmokePuffLife PuffLife(float life, float startAge, float startSize, float growth, float sizeLimit, float baseAlpha) {
    SmokePuffLife l{};
    l.life = life;
    l.age = startAge;
    l.remaining = 1.0f;
    l.size = startSize;
    l.growth = growth;
    l.sizeLimit = sizeLimit;
    l.baseAlpha = baseAlpha;
    l.rotation = KaMathRandFloat(360.0f);
    return l;
}

// Alpha is taken at the moment of the push, so it reflects the last Age call.
void PuffPush(const D3DXVECTOR3& p, const SmokePuffLife& life) {
    SmokeMgr_AddParticle({p.x, p.y, p.z, life.Alpha(), life.size, life.rotation, 0.0f});
}

}  // namespace

// The fraction is taken before delta is added, so opacity trails the age by one step. With life 2,
// age 1.5 and delta 0.5, remaining becomes 0.25, age reaches 2 and the puff reports that it is
// finished.
bool SmokePuffLife::Age(float delta) {
    // A start age past the life would never reach the rule below: the puff ends at once.
    if (age > life) return true;
    const float fraction = (life - age) / life;
    // A life and age of zero give 0/0. NaN has to be caught first because fmax would turn it into
    // 0 and make the puff invisible, where 1 is wanted.
    remaining = std::isnan(fraction) ? 1.0f : std::fmin(1.0f, std::fmax(0.0f, fraction));
    age += delta;
    return age >= life;
}

// A limit of zero or less means unlimited growth. With size 1.9, growth 0.5, delta 0.5 and limit
// 2, the sum 2.15 is cut to 2. A negative growth has no lower bound.
void SmokePuffLife::Grow(float delta) {
    size += delta * growth;
    if (sizeLimit > 0.0f && size > sizeLimit) size = sizeLimit;
}

// The -1 passed as size limit switches the limit off for this type. With cameraSpace set, position
// is in camera space, and its world counterpart is fixed here from the camera as it stands at
// birth.
SmokeWeapon::SmokeWeapon(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, float life, float startAge,
                         float startSize, float growth, float velocityScale, float baseAlpha, float worldBlend,
                         int32_t cameraSpace)
    : m_Life(PuffLife(life, startAge, startSize, growth, -1.0f, baseAlpha)),
      m_Position(position),
      m_WorldPosition(position),
      m_Velocity(velocity),
      m_VelocityScale(velocityScale),
      m_WorldBlend(worldBlend),
      m_CameraSpace(cameraSpace) {
    D3DXMatrixIdentity(&m_InverseView);
    if (m_CameraSpace != 0) {
        m_InverseView = PuffInverseView();
        m_WorldPosition = PuffTransform(m_Position, m_InverseView);
    }
}

void SmokeWeapon::Update() {
    const float delta = FrameTimer_GetDeltaGS();
    // Finishing only raises the flag; the move and the growth below still run for this frame.
    if (m_Life.Age(delta)) m_Finished = 1;
    const D3DXVECTOR3 step = m_Velocity * (delta * m_VelocityScale);
    m_Life.Grow(delta);
    m_Position += step;
    if (m_CameraSpace != 0) {
        // Both copies take the same step unrotated, so the velocity counts along camera axes for
        // one and along world axes for the other.
        m_WorldPosition += step;
        // Refreshed each frame so that the camera-space copy follows the camera; Emit uses this
        // stored matrix.
        m_InverseView = PuffInverseView();
    }
}

void SmokeWeapon::Emit() {
    D3DXVECTOR3 p = m_Position;
    // A blend of 0 keeps the puff attached to the camera and 1 leaves it in the world; 0.25 takes
    // three quarters of the first place and one quarter of the second. Without camera space,
    // m_Position is already a world position and the blend is not used.
    if (m_CameraSpace != 0)
        p = PuffTransform(m_Position, m_InverseView) * (1.0f - m_WorldBlend) + m_WorldPosition * m_WorldBlend;
    PuffPush(p, m_Life);
}

SmokeWeaponMiniMissile::SmokeWeaponMiniMissile(const D3DXVECTOR3& end, float t, int32_t player, int32_t launcher,
                                               float life, float startAge, float startSize, float growth,
                                               float sizeLimit, float driftScale, float baseAlpha,
                                               const D3DXVECTOR3& driftVelocity, const D3DXVECTOR3& bend,
                                               float sideOffset)
    : m_End(end),
      m_T(t),
      m_Player(player),
      m_Launcher(launcher),
      m_Life(PuffLife(life, startAge, startSize, growth, sizeLimit, baseAlpha)),
      m_DriftVelocity(driftVelocity),
      m_Bend(bend),
      m_DriftScale(driftScale),
      m_SideOffset(sideOffset) {}

// Only the age moves here; growth and drift are advanced in Emit.
void SmokeWeaponMiniMissile::Update() {
    if (m_Life.Age(FrameTimer_GetDeltaGS())) m_Finished = 1;
}

// Rebuilds the whole curve from the current muzzle position on each call, so a trail already laid
// bends along with the moving gun. m_T fixes the puff's place on the curve, between muzzle and
// m_End.
void SmokeWeaponMiniMissile::Emit() {
    const D3DXMATRIX inverseView = PuffInverseView();
    // If the player no longer holds this weapon, m_Start keeps the last muzzle position that was
    // read.
    if (WeaponMgr_GetWeaponKind(m_Player) == kWeaponKindMiniMissile) {
        if (const auto* gun = dynamic_cast<const MiniMissileGun*>(WeaponMgr_GetWeapon(m_Player)))
            gun->GetMuzzlePosition(&m_Start, m_Launcher);
    }
    const float r0 = GetTuningNumber("MM_CTRL_POINT_0_RATIO");
    const float r1 = GetTuningNumber("MM_CTRL_POINT_1_RATIO");
    const float y0 = GetTuningNumber("MM_CTRL_POINT_0_Y_OFFSET");
    const float y1 = GetTuningNumber("MM_CTRL_POINT_1_Y_OFFSET");
    const float maxDistance = GetTuningNumber("MM_DIST");

    D3DXVECTOR3 direction = m_End - m_Start;
    const float distance = D3DXVec3Length(&direction);
    // With muzzle and end in the same place the direction stays zero, which avoids a division by
    // zero.
    if (distance > 0.0f) direction /= distance;
    // Short shots bend less: a distance of 50 with MM_DIST at 200 weighs the bend by 0.25, and
    // from 200 upwards it is full. The NaN of 0/0 counts as no bend.
    float bendWeight = distance / maxDistance;
    bendWeight = std::isnan(bendWeight) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, bendWeight));
    // With distance 100, ratio 0.3, offset 10 and weight 0.25, this control point lies 30 units
    // along the line, moved by 2.5 times m_Bend.
    const D3DXVECTOR3 c0 = m_Start + direction * (distance * r0) + m_Bend * (y0 * bendWeight);
    const D3DXVECTOR3 c1 = m_Start + direction * (distance * r1) + m_Bend * (y1 * bendWeight);
    m_Position.x = EvalCubicBezier(m_Start.x, c0.x, c1.x, m_End.x, m_T);
    m_Position.y = EvalCubicBezier(m_Start.y, c0.y, c1.y, m_End.y, m_T);
    m_Position.z = EvalCubicBezier(m_Start.z, c0.z, c1.z, m_End.z, m_T);
    // The first row of the inverse view is the camera's right axis in world space, so the side
    // offset is sideways on the screen.
    const D3DXVECTOR3 right(inverseView._11, inverseView._12, inverseView._13);
    m_Position += right * m_SideOffset;

    const float delta = FrameTimer_GetDeltaGS();
    m_Life.Grow(delta);
    // Drift is summed in its own member because m_Position is computed afresh from the curve each
    // time and would lose it.
    m_Drift += m_DriftVelocity * (delta * m_DriftScale);
    m_Position += m_Drift;
    PuffPush(m_Position, m_Life);
}

SmokeWeaponTraceMissile::SmokeWeaponTraceMissile(int32_t target, float t, float life, float startAge,
                                                 float startSize, float growth, float sizeLimit, float baseAlpha)
    : m_Target(target), m_T(t), m_Life(PuffLife(life, startAge, startSize, growth, sizeLimit, baseAlpha)) {}

void SmokeWeaponTraceMissile::Update() {
    if (m_Life.Age(FrameTimer_GetDeltaNOGS())) m_Finished = 1;
}

// Places the puff on the line from a tuned point fixed to the camera to the living target. Once
// the target is dead, finished or not found, or the camera is missing, position and size freeze,
// yet the particle is still pushed until the life runs out.
void SmokeWeaponTraceMissile::Emit() {
    const Enemy* enemy = EnemyMgr_FindEnemy(m_Target);
    const bool alive = enemy != nullptr && enemy->GetHitPoints() > 0.0f && !enemy->IsFinished();
    KaCamera* camera = CameraTable_GetCamera(kPuffCameraSlot);
    if (camera != nullptr && alive) {
        D3DXMATRIX view, inverseView;
        std::memcpy(&view, camera->GetViewMatrixPtr(), sizeof view);
        D3DXMatrixInverse(&inverseView, nullptr, &view);
        KaMatrix world;
        enemy->GetWorldMatrix(&world);
        // Elements 12 to 14 hold the enemy's world translation; it is taken into camera space,
        // where the start point is given.
        const D3DXVECTOR3 target = PuffTransform(D3DXVECTOR3(world.m[12], world.m[13], world.m[14]), view);
        const D3DXVECTOR3 start(GetTuningNumber("TRACEMISSILE_SMOKE_START_POS_X"),
                                GetTuningNumber("TRACEMISSILE_SMOKE_START_POS_Y"),
                                GetTuningNumber("TRACEMISSILE_SMOKE_START_POS_Z"));
        // m_T of 0 is the start point and 1 the target; the mix is then taken back to world space.
        m_Position = PuffTransform(start * (1.0f - m_T) + target * m_T, inverseView);
        m_Life.Grow(FrameTimer_GetDeltaNOGS());
    }
    PuffPush(m_Position, m_Life);
}

SmokeWeaponUnderWater::SmokeWeaponUnderWater(const D3DXVECTOR3& cameraPosition, float life, float startAge,
                                             float startSize, float growth, float sizeLimit,
                                             const D3DXVECTOR3& extraVelocity, float speed, float baseAlpha,
                                             const D3DXVECTOR3& baseVelocity)
    : m_CameraPosition(cameraPosition),
      m_Life(PuffLife(life, startAge, startSize, growth, sizeLimit, baseAlpha)),
      m_BaseVelocity(baseVelocity),
      m_Speed(speed),
      m_ExtraVelocity(extraVelocity) {}

void SmokeWeaponUnderWater::Update() {
    if (m_Life.Age(FrameTimer_GetDeltaNOGS())) m_Finished = 1;
}

// The puff moves in camera space and is turned into a world position only for the push, so it is
// carried along when the camera moves. Speed scales the sum of both velocities.
void SmokeWeaponUnderWater::Emit() {
    const float delta = FrameTimer_GetDeltaNOGS();
    m_CameraPosition += (m_BaseVelocity + m_ExtraVelocity) * m_Speed * delta;
    m_WorldPosition = PuffTransform(m_CameraPosition, PuffInverseView());
    m_Life.Grow(delta);
    PuffPush(m_WorldPosition, m_Life);
}

void SmokeMgr_AddWeaponSmoke(float x, float y, float z, float vx, float vy, float vz, float life, float startAge,
                             float startSize, float growth, float velocityScale, float baseAlpha, float worldBlend,
                             int32_t cameraSpace) {
    // Tested before the allocation, so that no puff is made that nobody would hold.
    if (g_SmokeMgr == nullptr) return;
    g_SmokeMgr->AddSmoke(new SmokeWeapon({x, y, z}, {vx, vy, vz}, life, startAge, startSize, growth, velocityScale,
                                         baseAlpha, worldBlend, cameraSpace));
}

void SmokeMgr_AddMiniMissileSmoke(float ex, float ey, float ez, float t, int32_t player, int32_t launcher, float life,
                                  float startAge, float, float startSize, float growth, float sizeLimit,
                                  float driftScale, float baseAlpha, float dvx, float dvy, float dvz, float bx,
                                  float by, float bz, float sideOffset) {
    if (g_SmokeMgr == nullptr) return;
    g_SmokeMgr->AddSmoke(new SmokeWeaponMiniMissile({ex, ey, ez}, t, player, launcher, life, startAge, startSize,
                                                    growth, sizeLimit, driftScale, baseAlpha, {dvx, dvy, dvz},
                                                    {bx, by, bz}, sideOffset));
}

void SmokeMgr_AddTraceMissileSmoke(int32_t target, float t, float life, float startAge, float startSize,
                                   float growth, float sizeLimit, float, float, float, float, float baseAlpha) {
    if (g_SmokeMgr == nullptr) return;
    g_SmokeMgr->AddSmoke(
        new SmokeWeaponTraceMissile(target, t, life, startAge, startSize, growth, sizeLimit, baseAlpha));
}

void SmokeMgr_AddUnderWaterSmoke(float x, float y, float z, float life, float startAge, float startSize,
                                 float growth, float sizeLimit, float evx, float evy, float evz, float speed,
                                 float baseAlpha, float bvx, float bvy, float bvz) {
    if (g_SmokeMgr == nullptr) return;
    g_SmokeMgr->AddSmoke(new SmokeWeaponUnderWater({x, y, z}, life, startAge, startSize, growth, sizeLimit,
                                                   {evx, evy, evz}, speed, baseAlpha, {bvx, bvy, bvz}));
}
