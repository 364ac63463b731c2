/*
 * Puts a hit effect on a struck surface and works out its delay. SpawnHitSpark measures how far
 * the hit is from the camera and derives both the delay and the choice of effect from that
 * distance. The contact is turned into the body's local space, because the new node hangs under
 * the collision's node and has to move with it.
 */
#include "objects/common/hit_spark.h"

#include <cmath>
#include <cstring>

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/contact.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kSparkLayer = 11;
constexpr float kNearDistance = 6.5f;

}  // namespace

float DistanceToCamera(const D3DXVECTOR3& point) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const D3DXVECTOR3 d(point.x - eye.x, point.y - eye.y, point.z - eye.z);
    return VectorLength(d);
}

int32_t HitSparkEffectItem(float distance, int32_t draw) {
    if (distance < kNearDistance) return 251;
    // At 6.5 or farther, a draw of 33 gives 244, 34 gives 250 and 67 gives 252.
    return draw < 34 ? 244 : draw < 67 ? 250 : 252;
}

float HitSparkDelay(float distance) {
    // With a tuning value of 10, a hit 25 away gives 10 * 25 / 50 = 5.
    return GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * distance / 50.0f;
}

void HitSparkLocalMatrix(const D3DXMATRIX& bodyWorld, const Contact& contact, D3DXMATRIX* out) {
    D3DXMATRIX inverse;
    MatrixInverse(&inverse, bodyWorld);
    D3DXVECTOR3 point, normal;
    D3DXVec3TransformCoord(&point, &contact.point, &inverse);
    // The normal is a direction, so unlike the point it must not pick up the translation of the
    // inverse.
    D3DXVec3TransformNormal(&normal, &contact.normal, &inverse);
    MatrixRotationFromTo(out, D3DXVECTOR3(0.0f, 1.0f, 0.0f), normal);
    // Has to follow the rotation, since MatrixRotationFromTo starts by resetting the whole matrix
    // to the identity.
    MatrixSetTranslation(out, point);
}

float SpawnHitSpark(SceneNode* collisionNode, const D3DXMATRIX& bodyWorld, const Contact& contact,
                    SceneNode** nodeOut, const Speeder* clock) {
    // Cleared before the early return, so the caller never reads an old pointer. The delay is
    // returned even when no spark is made.
    if (nodeOut != nullptr) *nodeOut = nullptr;
    const float distance = DistanceToCamera(contact.point);
    const float delay = HitSparkDelay(distance);
    if (collisionNode == nullptr) return delay;
    D3DXMATRIX local;
    HitSparkLocalMatrix(bodyWorld, contact, &local);
    KaMatrix matrix;
    std::memcpy(matrix.m, local.m, sizeof matrix.m);
    SceneNode* node = NewSceneNodeWithMatrix(collisionNode, matrix);
    // The draw is taken only beyond the near distance, so near hits leave the sequence alone.
    const int32_t item = HitSparkEffectItem(distance, distance < kNearDistance ? 0 : KaMathRandInt(100));
    PlixEffect* effect = PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, item), node,
                                           kSparkLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, delay);
    if (effect != nullptr && clock != nullptr) effect->m_TimeScaler = clock;
    if (nodeOut != nullptr) {
        *nodeOut = node;
    } else {
        node->Release();
    }
    return delay;
}
