/*
 * Drives a projectile from a single countdown: m_Remaining starts at flight time plus hold time,
 * and Main derives from it whether the ball is flying, arriving or lingering. Main first turns the
 * ball toward its end point, then either moves it through PlaceNode or deals the damage, and lets
 * the base effect update last. Positions are written as the node's local matrix, so the parent has
 * to supply the camera's frame.
 */
#include "enemy/weapon/tower_thunder_bullet.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "game/screen_layout.h"
#include "objects/common/object_math.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "script/api/checked_number.h"

namespace {

constexpr int32_t kThunderCameraSlot = 9;
constexpr float kTurnNearEnd = 2.0f;

}  // namespace

TowerThunderBullet::TowerThunderBullet(const PlixEffectData* data, const KaVector& start, float duration,
                                       float damage)
    : PlixEffect(0, data),
      m_Position(start),
      m_Remaining(duration + 30.0f),
      m_Duration(duration),
      m_Start(start),
      m_Damage(damage) {
    const float x = KaMathRandFloat(0.2f) - 0.1f;
    const float y = KaMathRandFloat(0.2f) - 0.1f;
    m_End = KaVector{x, y, -2.0f, 1.0f};
}

void TowerThunderBullet::PlaceNode() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // The matrix is rebuilt from identity on each call, so turns do not pile up on those of
    // earlier frames.
    KaMatrix identity, local;
    KaMatrixIdentity(&identity);
    KaMatrixTranslate(&local, &identity, &m_Position);
    KaMatrixRotateZXYAng(&local, &local, m_Rotation[0], m_Rotation[1], m_Rotation[2]);
    node->SetLocalMatrix(local);
}

void TowerThunderBullet::Main() {
    // Without a forester nothing advances, the countdown included.
    if (GetForester() == nullptr) return;
    const D3DXVECTOR3 toEnd(m_End.x - m_Position.x, m_End.y - m_Position.y, m_End.z - m_Position.z);
    // Closer than 2 units the last rotation is kept, because the remaining direction shrinks to
    // zero length at the end point and gives no heading.
    if (std::sqrt(toEnd.x * toEnd.x + toEnd.y * toEnd.y + toEnd.z * toEnd.z) >= kTurnNearEnd) {
        D3DXMATRIX turn;
        D3DXMatrixIdentity(&turn);
        MatrixSetRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, -1.0f), toEnd);
        D3DXVECTOR3 angles;
        MatrixGetYawPitchRoll(&angles, &turn);
        Angle16 units;
        RadiansToAngle16(&units, angles.x, angles.y, angles.z);
        m_Rotation[0] = units.x, m_Rotation[1] = units.y, m_Rotation[2] = units.z;
    }
    if (m_Arrived == 0) {
        // A duration of 0 or less has no flight to interpolate: hold >= remaining holds at once.
        if (m_Hold >= m_Remaining || !(m_Duration > 0.0f)) {
            // Setting the flag here makes the damage below happen once. The ball itself moves onto
            // m_End in the next call.
            m_Arrived = 1;
            KaCamera* camera = CameraTable_GetCamera(kThunderCameraSlot);
            KaVector screenPoint{640.0f, 360.0f, 0.0f, 1.0f};
            if (camera != nullptr) {
                KaMatrix view, inverse;
                camera->GetViewMatrix(&view);
                // m_End is in camera space, so the inverse view matrix takes it to world space
                // before WorldToScreen projects it.
                D3DXMatrixInverse(reinterpret_cast<D3DXMATRIX*>(&inverse), nullptr,
                                  reinterpret_cast<const D3DXMATRIX*>(&view));
                KaVector world;
                KaVecTransformCoord(&world, &inverse, &m_End);
                camera->WorldToScreen(&world, &screenPoint, CameraTable_GetScreen(kThunderCameraSlot));
            }
            const float position[4] = {screenPoint.x, screenPoint.y, screenPoint.z, screenPoint.w};
            // The damage is a script's number: one no integer can hold hurts nobody.
            const int32_t damage = CheckedInt(m_Damage, INT32_MIN, INT32_MAX, 0, {"Tower_ThunderAttack", "damage"});
            PlayerMgr_DamagePlayer(2, kTowerTypeId, kDamageSourceCrackHeavy, damage, 0, position, 0, 1.0f);
        } else {
            // With a duration of 60, m_Remaining starts at 90 and t is (30 + 60 - 90) / 60 = 0; at
            // 60 left t is 0.5. At 30 left the arrival branch takes over, so t stays below 1.
            const float t = (m_Hold + m_Duration - m_Remaining) / m_Duration;
            KaVecLerp(&m_Position, &m_Start, &m_End, t);
            PlaceNode();
        }
    } else {
        m_Position = m_End;
        PlaceNode();
    }
    // The time is subtracted after the move, so the first call still places the ball at its start.
    m_Remaining -= FrameTimer_GetDeltaNOGS();
    if (m_Remaining <= 0.0f) Stop();
    PlixEffect::Main();
}
