// The elevator door's contact sparks and the office door's glass hits.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/named/prop_forms.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kDoorBank = 69;
constexpr int32_t kElevatorDoorModel = 2;
constexpr int32_t kOfficeDoorModel = 9;
constexpr int32_t kDoorSparkEffect = 231;
constexpr int32_t kDoorSparkLayer = 13;
constexpr int32_t kGlassHitEffect = 28;
constexpr float kStillContactSpeedSq = 0.0001f;
constexpr double kDoorSparkSpacing = 5.0;
constexpr uint32_t kDoorMaskRemoved = 0x8000u | 0x800000u;

// A plain function around the table getter, so that its address can be handed to the
// SoldierBodyPart helpers below.
const EnemyForm_Humanoid_BodyPart& OfficeDoorTable() {
    return EnemyForm_OFFICEDOOR_BodyPart::Get();
}

}  // namespace

EnemyForm* EnemyForm_ELEVATORDOOR_Create(Enemy* owner) {
    return new EnemyForm_ELEVATORDOOR(owner);
}

EnemyForm* EnemyForm_OFFICEDOOR_Create(Enemy* owner) {
    return new EnemyForm_OFFICEDOOR(owner);
}

EnemyForm_ELEVATORDOOR::EnemyForm_ELEVATORDOOR(Enemy* enemy)
    : EnemyForm_Prop(enemy, "EnemyForm_ELEVATORDOOR", kDoorBank, kElevatorDoorModel) {}

void EnemyForm_ELEVATORDOOR::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    if (out != nullptr) KaMatrixIdentity(out);
}

void EnemyForm_ELEVATORDOOR::CreateBodyPartCollisions() {
    // Runs once for each body made: the two mask bits are removed with the group kept, and
    // contacts on either panel are routed to the same handler on this form.
    CreatePropBodies(EnemyForm_ELEVATORDOOR_BodyPart::Get(), [this](RigidBody* body) {
        body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~kDoorMaskRemoved);
        body->SetContactCallback(ContactCallback(this, &EnemyForm_ELEVATORDOOR::OnDoorContact));
    });
}

void EnemyForm_ELEVATORDOOR::OnDoorContact(const Contact* contact) {
    if (contact == nullptr) return;
    const D3DXVECTOR3 rv = contact->GetRelativeVelocity();
    // Compares squares to avoid a root: 0.0001 stands for a relative speed of 0.01. The negated
    // form also turns away NaN.
    if (!(rv.x * rv.x + rv.y * rv.y + rv.z * rv.z > kStillContactSpeedSq)) return;
    const double now = GmMgr_GetGameTimeGS();
    // Both panels share this one time, so a spark on the left also holds back the right. After a
    // stored 100, a contact at 104.9 is refused and one at 105 passes.
    if (!(now - static_cast<double>(m_LastSparkTime) >= kDoorSparkSpacing)) return;
    // Stored whole, so 100.8 is kept as 100; a negative time becomes 0 because casting it to an
    // unsigned type would be undefined. The time is taken before the node is made, so a failed
    // node uses up the interval too.
    m_LastSparkTime = now > 0.0 ? static_cast<uint64_t>(now) : 0;
    // The spark sits on the panel, the contact's first body.
    Contact onPanel = *contact;
    onPanel.secondBody = contact->firstBody;
    SceneNode* node = NewHitContactNode(onPanel, true);
    if (node == nullptr) return;
    if (const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kDoorSparkEffect))
        PlixEffect_Create(nullptr, 0, data, node, kDoorSparkLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    // Reached with or without effect data, so the local reference is given back either way.
    node->Release();
}

EnemyForm_OFFICEDOOR::EnemyForm_OFFICEDOOR(Enemy* enemy)
    : EnemyForm_Prop(enemy, "EnemyForm_OFFICEDOOR", kDoorBank, kOfficeDoorModel) {}

void EnemyForm_OFFICEDOOR::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&OfficeDoorTable, out, bodyPart);
}

int32_t EnemyForm_OFFICEDOOR::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&OfficeDoorTable, bodyPart);
}

void EnemyForm_OFFICEDOOR::CreateBodyPartCollisions() {
    // The empty callback leaves the bodies as NewPropBody made them, with no mask cut and no
    // contact handler.
    CreatePropBodies(OfficeDoorTable(), [](RigidBody*) {});
}

void EnemyForm_OFFICEDOOR::SpawnHitEffect(int32_t mode, const Contact& contact) {
    // The node is made before the mode is sorted out; a mode other than 0 or 1 just releases it
    // again at the end.
    SceneNode* node = NewHitContactNode(contact, mode == 0);
    if (node == nullptr) return;
    if (mode == 0) {
        const float distance = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
        // The tuning value is the delay at 50 units and scales in proportion: a value of 10 gives
        // 5 at a distance of 25 and 20 at 100.
        const float delay = GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * (distance / 50.0f);
        // The scaler is set on a created effect only; the timer below starts even when no effect
        // could be made.
        if (PlixEffect* effect = CreateCommonEffect(kGlassHitEffect, node, delay))
            effect->m_TimeScaler = SpeederNOGS::GetInstance();
        // The effect ends its node when it finishes, perhaps before the delay: the sound timer
        // hangs beside it.
        StartTimer(node->GetParent(), delay);
    } else if (mode == 1) {
        CreateCommonEffect(kGlassHitEffect, node, 0.0f);
    }
    node->Release();
}
