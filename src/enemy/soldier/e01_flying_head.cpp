// The head a sniper's head shot takes off: a head model on a free body of its own, pushed up and
// away from the shot and spinning, while the soldier's own head is hidden. The head stays in the
// scene and the physics world after the soldier is gone.
#include <cmath>
#include <cstring>

#include "enemy/enemy_alloc.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/stage_dp_texture.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"

namespace e01_flying_head {

constexpr int32_t kHeadPart = 2;
constexpr int32_t kHiddenHeadNode = 8;
constexpr int32_t kHeadModelBank = 16;
constexpr int32_t kHeadModel = 1;
constexpr int32_t kStageTextureSurface = 2;
constexpr int32_t kStageTextureDecal = 1;
constexpr float kHeadMass = 1.0f;
constexpr uint32_t kHeadGroup = 1u << 28;
// Bit 23 is also the mask of the footstep ground probe.
constexpr uint32_t kHeadMask = (1u << 15) | (1u << 23);
constexpr float kSidePush = 0.5f;
constexpr float kUpPush = 0.6f;

// Starts from the shared ragdoll settings and replaces two of them. The tuning value is negated,
// so a positive number pulls the head down.
SoldierBodySettings HeadSettings() {
    SoldierBodySettings settings = WithSoldierContinuousCollision(SoldierRagdollBodySettings());
    settings.angularDamping = 0.8f;
    settings.gravity = D3DXVECTOR3(0.0f, -GetTuningNumber("ENEMY_E01_SINGLE_FLYING_HEAD_GRAVITY"), 0.0f);
    return settings;
}

// The push away from the shot, always upward; a shot without a direction only lifts the head.
D3DXVECTOR3 HeadPush(const float direction[3], float strength, float lift) {
    // Squared and summed in double, so large components do not overflow; the check below also
    // turns away a NaN or infinite length, which would spoil the push.
    const double length = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                    double(direction[2]) * direction[2]);
    D3DXVECTOR3 push(0.0f, 0.0f, 0.0f);
    if (std::isfinite(length) && length > 0.0) {
        const float k = static_cast<float>(strength / length);
        push = D3DXVECTOR3(direction[0] * k, direction[1] * k, direction[2] * k);
        // A downward push is mirrored, not cut to zero. With direction (0, -3, 4), strength 10 and
        // lift 2 the length is 5 and the push (0, -6, 8); it becomes (0, 6, 8), and the result is
        // (0, 5.6, 4).
        if (push.y < 0.0f) push.y = -push.y;
    }
    return D3DXVECTOR3(push.x * kSidePush, lift + push.y * kUpPush, push.z * kSidePush);
}

}  // namespace e01_flying_head

void EnemyForm_E01::SpawnFlyingHead() {
    using namespace e01_flying_head;
    const auto volume = GetPartBodies().find(kHeadPart);
    const BodyPartRecord* record = m_Traits.table().FindPart(kHeadPart);
    SceneNode* root = SceneMgr_GetRootNode();
    // All conditions are checked before anything is allocated, so an early return leaves nothing
    // behind. The last one keeps a soldier to a single flying head.
    if (volume == GetPartBodies().end() || volume->second == nullptr || record == nullptr ||
        record->shape == nullptr || root == nullptr || m_FlyingHeadBody != nullptr)
        return;
    // The start comes from the head's hit volume. The same matrix places both the body and the
    // holder node, so the model and the physics begin at one spot.
    const KaMatrix at = SoldierBodyNodeWorld(SoldierPartUnoffset(m_Traits.table(), kHeadPart), *volume->second);
    D3DXMATRIX start;
    std::memcpy(start.m, at.m, sizeof start.m);
    auto* body = new RigidBody(kHeadMass, record->shape, start);
    body->SetCollisionCategories(kHeadGroup, kHeadMask);
    // The field keeps the creation reference, which the destructor releases.
    m_FlyingHeadBody = body;

    auto* collision = new CollisionObj(body, 0);
    collision->SetEnabled(1);
    auto* holder = new SceneNode(root, at);
    holder->Attach(collision);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* model = new SceneNode(holder, identity);
    // This reference also stays with the form: PostMain copies the soldier's look to the head
    // through it, and the destructor releases it.
    m_FlyingHead = CreateEntityObj(DataMgr_CreateObject3D(kHeadModelBank, kHeadModel), 1);
    ApplyStageDpTexture(m_FlyingHead, kStageTextureSurface, kStageTextureDecal);
    model->Attach(m_FlyingHead);
    SoldierHideModelNode(this, kHiddenHeadNode);

    SoldierApplyBodySettings(body, HeadSettings());
    const float strength = GetTuningNumber("ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE");
    SoldierApplyCentralImpulse(
        body, HeadPush(m_LastShotDirection, strength, GetTuningNumber("ENEMY_E01_SINGLE_FLYING_HEAD_IMPULSE_Y_AXIS")));
    // Three separate statements fix the order of the draws, which the language would leave open
    // for function arguments. The first draw goes to Z and the last to X.
    const float r1 = KaMathRandFloat(1.0f);
    const float r2 = KaMathRandFloat(1.0f);
    const float r3 = KaMathRandFloat(1.0f);
    SoldierApplyTorqueImpulse(body, D3DXVECTOR3(r3 * strength, r2 * strength, r1 * strength));

    // Only the references held by the local pointers are given up here; the head model and its
    // body are still held by the fields.
    model->Release();
    collision->Release();
    holder->Release();
}
