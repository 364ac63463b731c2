/*
 * Runs an allied soldier as a scripted figure whose active parts are its collision capsules, its
 * reaction to shots and one scripted tracer. The capsule table feeds both the part lookups and the
 * bodies made for collisions. A shot goes through the hit effect first and then, for ray type 0,
 * to the shield mark that the constructor installs. The script's procedure call leads to the
 * tracer, which is worked out from the gun node's current matrix, so its direction follows
 * whatever pose the animation has at that moment.
 */
#include "enemy/troop/soldier_form.h"

#include "app/frame_timer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kSmokePuffEffect = 187;
constexpr int32_t kGunSparkEffect = 398;
constexpr int32_t kTracerEffect = 400;
constexpr int32_t kTracerImpactEffect = 200;
// Frames of delay per 50 units from the camera.
constexpr float kSmokeDelayPer50 = 10.0f;

// Wrapped as a plain function because the shared part helpers take its address and fetch the table
// themselves.
const EnemyForm_Humanoid_BodyPart& SoldierTable() {
    return EnemyForm_SOLDIER_BodyPart::Get();
}

// The matrices keep their position in elements 12 to 14; w is 1 so that the result counts as a
// point.
KaVector Translation(const KaMatrix& m) {
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

}  // namespace

EnemyForm_SOLDIER_BodyPart::EnemyForm_SOLDIER_BodyPart() {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    struct Row {
        int32_t part;
        int32_t node;
        float radius, height;
        float offset[3];
    };
    // Columns are part, node, capsule radius, capsule height and offset from the node. Left and
    // right limbs mirror each other in the sign of the X offset, so a change to one side needs the
    // same change on the other.
    const Row rows[] = {
        {1, 3, 0.25f, 0.16f, {0.0f, 0.0f, 0.0f}},    {2, 10, 0.13f, 0.0f, {0.0f, 0.1f, 0.0f}},
        {19, 20, 0.1f, 0.2f, {0.0f, 0.0f, 0.0f}},    {23, 21, 0.1f, 0.5f, {-0.15f, 0.0f, 0.0f}},
        {20, 17, 0.1f, 0.2f, {0.0f, 0.0f, 0.0f}},    {24, 18, 0.1f, 0.5f, {0.15f, 0.0f, 0.0f}},
        {11, 12, 0.1f, 0.1f, {-0.05f, 0.0f, 0.0f}},  {15, 13, 0.1f, 0.2f, {-0.2f, 0.0f, 0.0f}},
        {12, 5, 0.1f, 0.1f, {0.05f, 0.0f, 0.0f}},    {16, 6, 0.1f, 0.2f, {0.2f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) Add(row.part, row.node, NewCapsuleShape(0, row.radius, row.height), row.offset, none);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_SOLDIER_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_SOLDIER_BodyPart>::Get();
}

EnemyForm* EnemyForm_SOLDIER_Create(Enemy* owner) {
    return new EnemyForm_SOLDIER(owner);
}

EnemyForm_SOLDIER::EnemyForm_SOLDIER(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kSoldierBank, 0), 1);
    // A form can be built without an enemy, hence the test.
    if (enemy != nullptr) enemy->SetKillable(0);
    SetAllyShieldMark(new AllyShieldMark(this));
}

void EnemyForm_SOLDIER::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&SoldierTable, out, bodyPart);
}

int32_t EnemyForm_SOLDIER::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&SoldierTable, bodyPart);
}

// Parts for which no body could be made are skipped. The others keep their collision group and
// have just their mask replaced before AddPartBody stores them.
void EnemyForm_SOLDIER::CreateBodyPartCollisions() {
    for (const auto& [part, record] : SoldierTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) {
            body->SetCollisionCategories(body->GetGroup(), kHumanoidPartMask);
            AddPartBody(part, body);
        }
}

void EnemyForm_SOLDIER::OnShot(int32_t rayType, const Contact& contact, void* /*shot*/) {
    SpawnHitEffect(rayType, contact);
    if (rayType == 0) {
        if (AllyShieldMark* mark = GetAllyShieldMark()) mark->Show();
    }
}

// The contact node carries the effect, and its creation reference is dropped at the end on each
// path that made one.
void EnemyForm_SOLDIER::SpawnHitEffect(int32_t mode, const Contact& contact) {
    SceneNode* node = NewHitContactNode(contact, mode == 0);
    if (node == nullptr) return;
    if (mode == 0) {
        // The delay grows with camera distance: a hit 25 units away waits 5 frames, one 100 units
        // away waits 20.
        const float distance = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
        const float delay = distance / 50.0f * kSmokeDelayPer50;
        if (PlixEffect* effect = CreateCommonEffect(kSmokePuffEffect, node, delay))
            effect->m_TimeScaler = SpeederNOGS::GetInstance();
        // The puff ends its node when it finishes, perhaps before the delay: the sound timer hangs
        // beside it.
        StartTimer(node->GetParent(), delay);
    } else if (mode == 1) {
        CreateCommonEffect(kSmokePuffEffect, node, 0.0f);
    }
    node->Release();
}

// Other procedure numbers are ignored.
void EnemyForm_SOLDIER::CallProc(int32_t proc) {
    if (proc == kVaskShootingCustomProc) FireTracer();
}

// Without a scene root nothing is shown. The tracer is a free scene object and does not move with
// the soldier once fired.
void EnemyForm_SOLDIER::FireTracer() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix muzzleNode, world;
    GetNodeMatrix(&muzzleNode, kSoldierMuzzleNode, 1);
    KaMatrixIdentity(&world);
    // With no form node the world matrix stays identity, so the gun's local position is then used
    // as a world position.
    if (const SceneNode* formNode = GetFormNode()) world = formNode->GetWorldMatrix();
    const KaVector muzzleOffset{0.0f, 0.11f, 0.4f, 1.0f};
    // Differs from the muzzle offset by (0, 10, 100), so in the gun node's own space the shot goes
    // 100 forward and 10 up, about 5.7 degrees above the barrel's line.
    const KaVector aimOffset{0.0f, 10.11f, 100.4f, 1.0f};
    KaMatrix muzzleLocal, aimLocal, muzzleWorld, aimWorld;
    KaMatrixTranslate(&muzzleLocal, &muzzleNode, &muzzleOffset);
    KaMatrixTranslate(&aimLocal, &muzzleNode, &aimOffset);
    KaMatrixMultiplyAffine(&muzzleWorld, &muzzleLocal, &world);
    KaMatrixMultiplyAffine(&aimWorld, &aimLocal, &world);
    const KaVector a = Translation(muzzleWorld);
    const KaVector b = Translation(aimWorld);

    // The binder ties the flash to this form, so it is given the muzzle in form space; the world
    // position would add the form's placement a second time.
    auto* flashNode = new EntityNodeBinder(this, 0, Translation(muzzleLocal), SceneNodeRotation{});
    CreateCommonEffect(kGunSparkEffect, flashNode, 0.0f);
    flashNode->Release();

    // Despite its name, this lookup yields effect data here. The flash is already made, so a
    // missing tracer costs the bullet but not the flash.
    const PlixEffectData* tracer = DataMgr_GetCameraMotion(kCommonEffectBank, kTracerEffect);
    if (tracer == nullptr) return;
    KaMatrix oriented;
    // The node stands at the muzzle and faces along b - a, the path the bullet itself is given.
    MakeOrientedMatrix(&oriented, a, KaVector{b.x - a.x, b.y - a.y, b.z - a.z, 1.0f});
    auto* bulletNode = new SceneNode(root, oriented);
    auto* bullet = new Bullet(tracer, a, b);
    bullet->SetImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kTracerImpactEffect));
    // The node takes the bullet before the local references go, so from here the scene keeps both
    // alive.
    bulletNode->Attach(bullet);
    bullet->Release();
    bulletNode->Release();
}
