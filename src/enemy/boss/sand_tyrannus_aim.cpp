// The desert boss's per-frame foot dust and the aim of its open cannon mounts at the camera.
#include <algorithm>

#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/boss/sand_tyrannus_ground_effect.h"
#include "enemy/enemy.h"
#include "enemy/troop/geometry_helpers.h"
#include "objects/common/object_math.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace {

constexpr int32_t kSandTyrannusFootBones[kSandTyrannusFootCount] = {54, 57, 68, 71, 94, 97};
constexpr float kSandTyrannusFootFallSpeed = -5.0f;
constexpr int32_t kSandTyrannusFootDustFrames = 3;
constexpr float kSandTyrannusOpenRate = 0.033f;

// The attack phases in which falling feet may raise dust; UpdateFootDust does nothing in others.
bool SandTyrannusFootDustPhase(int32_t phase) {
    for (int32_t p : {3, 4, 5, 6, 12, 14, 16, 17, 18, 20, 21, 22, 25, 26, 27})
        if (p == phase) return true;
    return false;
}

const D3DXMATRIX* SandTyrannusAsD3D(const KaMatrix* m) {
    return reinterpret_cast<const D3DXMATRIX*>(m);
}

}  // namespace

// Counts the frames in which a foot falls faster than 5 and spawns dust when it slows. Four such
// frames give a count of 4, which is above 3, so dust appears; after three, nothing does. The
// count restarts at 0 either way.
void EnemyForm_SANDTYRANNUS::UpdateFootDust() {
    if (!SandTyrannusFootDustPhase(GetAttackPhase())) return;
    for (int32_t i = 0; i < kSandTyrannusFootCount; ++i) {
        KaVector velocity{0.0f, 0.0f, 0.0f, 0.0f};
        GetMotionNodeVelocity(&velocity, kSandTyrannusFootBones[i]);
        if (velocity.y < kSandTyrannusFootFallSpeed) {
            ++m_FootCounters[i];
            continue;
        }
        if (m_FootCounters[i] > kSandTyrannusFootDustFrames) SandTyrannus_SpawnFootDust(this, kSandTyrannusFootBones[i], i);
        m_FootCounters[i] = 0;
    }
}

// Turns each open mount from its rest pose towards the camera, in proportion to how far it is
// open, then advances the opening. The amounts change after the aim, so a newly opened cannon
// first turns in the next call.
void EnemyForm_SANDTYRANNUS::UpdateCannonAim() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    int32_t nodes[kSandTyrannusCannonCount];
    for (int32_t i = 0; i < kSandTyrannusCannonCount; ++i) {
        nodes[i] = GetBodyPartNode(kSandTyrannusCannonSlots[i].mountPart);
        // The mounts go back to identity and the matrices are rebuilt before any pose is read;
        // otherwise last frame's turn would be part of the pose and the aim would build on itself.
        SetNodeMatrix(nodes[i], &identity, -1);
    }
    UpdateNodeMatrices();
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    const bool haveEye = CamCtrlMgr_GetCameraPos(&eye) != 0;
    KaMatrix enemyWorld;
    KaMatrixIdentity(&enemyWorld);
    if (GetEnemy() != nullptr) GetEnemy()->GetWorldMatrix(&enemyWorld);
    const KaMatrix bossLocal = BossNodeLocal();
    const D3DXQUATERNION rest(0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < kSandTyrannusCannonCount; ++i) {
        // A closed mount, or a frame without a camera position, stores the rest rotation and
        // leaves the node at identity.
        if (!(m_CannonOpenAmount[i] > 0.0f) || !haveEye) {
            m_CannonAim[i] = rest;
            continue;
        }
        KaMatrix pose, onBoss, world;
        GetNodeMatrix(&pose, nodes[i], 1);
        // Matrices apply left to right: node to boss, then boss to world.
        KaMatrixMultiplyAffine(&onBoss, &pose, &bossLocal);
        KaMatrixMultiplyAffine(&world, &onBoss, &enemyWorld);
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, SandTyrannusAsD3D(&world));
        const D3DXVECTOR3 toCamera(eye.x - world.m[12], eye.y - world.m[13], eye.z - world.m[14]);
        D3DXVECTOR3 local;
        // Only the direction goes into the mount's space; TransformNormal leaves the translation
        // out.
        D3DXVec3TransformNormal(&local, &toCamera, &inverse);
        D3DXMATRIX turn;
        D3DXMatrixIdentity(&turn);
        // The cannon points along its local negative x axis, so that axis is what gets turned to
        // the camera.
        MatrixSetRotationFromTo(&turn, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), local);
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &turn);
        if (m_CannonOpenAmount[i] < 1.0f) {
            D3DXQUATERNION blended;
            // Blends from rest by the open amount: at 0.5 the mount makes half the turn.
            QuaternionSlerp(&blended, &rest, &q, m_CannonOpenAmount[i]);
            q = blended;
        }
        m_CannonAim[i] = q;
        D3DXMATRIX rotation;
        D3DXMatrixRotationQuaternion(&rotation, &q);
        SetNodeMatrix(nodes[i], reinterpret_cast<const KaMatrix*>(&rotation), 0);
    }
    const float step = kSandTyrannusOpenRate * FrameTimer_GetDeltaGS();
    for (int32_t i = 0; i < kSandTyrannusCannonCount; ++i) {
        const float moved = m_CannonOpenAmount[i] + (m_CannonOpen[i] != 0 ? step : -step);
        // With a delta of 1 a cannon takes 31 steps from 0 to 1, the last one cut by the clamp.
        // Closing mirrors it down to 0.
        m_CannonOpenAmount[i] = std::clamp(moved, 0.0f, 1.0f);
    }
    // Needed again so that the new mount rotations reach the node matrices.
    UpdateNodeMatrices();
}
