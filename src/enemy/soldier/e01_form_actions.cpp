// The soldier's transform operations, its attack and feign-attack entry points and the E03's head
// cover.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/weapon/weapon.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e01_actions {

constexpr int32_t kHeadCoverNode = 13;
constexpr int32_t kTransformOutBlend = 10;

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A zero-length input comes back as the zero vector, which avoids a division by zero.
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The turn whose up axis is the placement's and whose front faces the camera across it.
D3DXQUATERNION TurnTowardCamera(const D3DXMATRIX& placement) {
    const D3DXVECTOR3 p(placement._41, placement._42, placement._43);
    const D3DXVECTOR3 up(placement._21, placement._22, placement._23);
    D3DXVECTOR3 camera;
    GetCameraPosition3(&camera);
    // Crossing with the up axis drops any height difference to the camera. With up (0,1,0) and
    // camera - p = (0,2,5), the cross product is (5,0,0), so x becomes (1,0,0) and z becomes
    // (0,0,1): the front points at the camera along the ground.
    const D3DXVECTOR3 x = Normalized(Cross(up, camera - p));
    const D3DXVECTOR3 z = Cross(x, up);
    const D3DXMATRIX rows(x.x, x.y, x.z, 0, up.x, up.y, up.z, 0, z.x, z.y, z.z, 0, 0, 0, 0, 1);
    D3DXQUATERNION turn;
    return *MatrixToQuaternion(&turn, rows);
}

}  // namespace e01_actions

void EnemyForm_E01::PlayBaseMotion(KaMotion* motion) {
    PlayMotion(motion);
    SetMotionSpeed(1.0f);
}

void EnemyForm_E01::TransformIn(int32_t /*pose*/) {
    Enemy* enemy = GetEnemy();
    EntityObj* parent = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    // Cleared first, so the flag is set only when this call also fills m_DebutRotation and
    // m_DebutTurn.
    m_DebutFromParent = 0;
    if (GetScriptExParamNum() >= 1 && GetExParamBool(1) && parent != nullptr &&
        parent->GetNode() != nullptr) {
        const int32_t node = enemy->GetPathNodeIndex();
        KaMatrix nodeMatrix;
        // The placement is the path node's matrix times the parent's world matrix. It must be
        // computed before the parent's motion is stopped and its node is moved, because both steps
        // change the inputs.
        parent->GetNodeMatrix(&nodeMatrix, node, 1);
        KaMatrix placement;
        const KaMatrix& world = parent->GetNode()->GetWorldMatrix();
        KaMatrixMultiplyAffine(&placement, &nodeMatrix, &world);
        parent->PlayMotion(nullptr);
        parent->GetNode()->SetLocalMatrix(placement);
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        // The node now carries the whole placement, so the path node is reset to identity;
        // otherwise its offset would be applied a second time.
        parent->SetNodeMatrix(node, &identity, -1);
        parent->UpdateNodeMatrices();
        const D3DXMATRIX p = D3DXMatrixOf(placement);
        MatrixToQuaternion(&m_DebutRotation, p);
        m_DebutTurn = e01_actions::TurnTowardCamera(p);
        m_DebutFromParent = 1;
    }
    PlayBaseMotion(GetActionMotion(EFS_TRANSFORM_IN, -1.0f, -1, -1));
    SetHeadShoulderWaistLink(0, 1);
    SetHeadLookAt(0, 1);
    SetShoulderAim(0, 1);
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E01::TransformOut(int32_t /*pose*/) {
    // This transform passes a blend value through SetMotion, so it can't go through PlayBaseMotion
    // and has to set the speed to 1 itself.
    SetMotion(GetActionMotion(EFS_TRANSFORM_OUT, -1.0f, -1, -1), e01_actions::kTransformOutBlend);
    SetMotionSpeed(1.0f);
    SetHeadShoulderWaistLink(0, 1);
    SetHeadLookAt(0, 1);
    SetShoulderAim(0, 1);
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E01::OnBrokenIntoFragments() {
    KaMatrix hips;
    GetBodyPartWorldMatrix(kE01PartHips, &hips);
    if (Enemy* enemy = GetEnemy()) {
        // The enemy is moved to where the hips are, but with the height set to 0: hips at (3, 0.9,
        // -2) give a position of (3, 0, -2). The hips matrix is read before the new motion starts,
        // so it describes the pose at the moment of breaking.
        enemy->SetPosition(KaVector{hips.m[12], 0.0f, hips.m[14], 1.0f});
        const D3DXMATRIX m = D3DXMatrixOf(hips);
        D3DXVECTOR3 euler;
        MatrixGetYawPitchRoll(&euler, &m);
        Angle16 angles;
        RadiansToAngle16(&angles, euler.x, euler.y, euler.z);
        enemy->SetRotation(SceneNodeRotation{angles.x, angles.y, angles.z});
    }
    PlayBaseMotion(GetActionMotion(EFS_TRANSFORM_DEAD, -1.0f, -1, -1));
    if (GmMgr_GetSpeedAffectsHurtDeadMotion())
        SetMotionSpeeder(SpeederGS::Instance());
    else
        SetMotionSpeeder(SpeederNOGS::GetInstance());
    m_FadeOutTimer = 0.0f;
    SetHeadShoulderWaistLink(0, 1);
    SetHeadLookAt(0, 1);
    SetShoulderAim(0, 1);
    SetState(EFS_TRANSFORM_DEAD);
}

void EnemyForm_E01::HideHeadCover() {
    KaMatrix zero;
    // A zero matrix collapses everything attached to the node into a single point, so nothing of
    // the cover remains visible.
    KaMatrixFill(&zero, 0.0f);
    SetNodeMatrix(e01_actions::kHeadCoverNode, &zero, 0);
}

void EnemyForm_E01::Attack(int32_t /*kind*/) {
    const int32_t state = GetState();
    // The range test depends on the numeric order of the enumerators: a state inserted between
    // these two would also be allowed to attack.
    if (state < EFS_ATTACK_IN || state > EFS_ATTACK_OUT) return;
    if (m_Traits.hidesHeadCover) HideHeadCover();
    for (const auto& [part, mark] : GetAttackMarks())
        if (mark != nullptr) mark->SetBorderTimeOverFlag(1);
    if (Weapon* weapon = GetWeapon()) weapon->Attack(0);
    // In snipe mode the shot is still fired, but neither the hurt block nor the damage immunity
    // below is started.
    if (GetScriptGlobalBool("SNIPE_IS_ENABLE")) return;
    BlockHurtFor(GetTuningNumber("ENEMY_E01_PERFORM_HURT_IGNORE_AFTER_ATTACK"));
    if (m_Traits.ignoresDamageOnAttack)
        IgnoreDamage(GetTuningNumber("ENEMY_E01_DAMAGE_IGNORE_AFTER_ATTACK"));
}

void EnemyForm_E01::StartFeignAttack() {
    if (m_Traits.hidesHeadCover) HideHeadCover();
    if (Weapon* weapon = GetWeapon()) weapon->StartFeignAttack();
    // The start and stop requests are kept mutually exclusive, so a new start cancels a stop that
    // is still pending.
    m_FeignStartRequest = 1;
    m_FeignStopRequest = 0;
    m_FeignAttackActive = 1;
}

void EnemyForm_E01::StopFeignAttack() {
    if (GetState() != EFS_NONE) {
        // The behaviour ends the feign attack at the right point of its cycle.
        m_FeignStartRequest = 0;
        // Outside EFS_NONE this only posts a request and leaves the weapon alone, while in
        // EFS_NONE the weapon is stopped directly. m_FeignAttackActive drops at once either way,
        // so it can be 0 while the weapon is still feigning.
        m_FeignStopRequest = 1;
    } else if (Weapon* weapon = GetWeapon()) {
        weapon->StopFeignAttack();
    }
    m_FeignAttackActive = 0;
}
