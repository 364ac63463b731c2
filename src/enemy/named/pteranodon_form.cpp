/*
 * Builds a flying form whose hit volumes come from one table and which answers shots only with
 * effects. The table's constructor turns rows of numbers into collision shapes; the form reads
 * that table for node and offset queries and to make a rigid body for each part that has a shape.
 * The form's constructor prepares model, shield mark and textures but no bodies, which wait for
 * CreateBodyPartCollisions. When it is hit, OnShot drives the mark, while SpawnHitEffect places
 * the spark and starts the sound timer.
 */
#include "enemy/named/pteranodon_form.h"

#include "app/frame_timer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kPteranodonTextureSet = 23;
constexpr int32_t kSmallSparkEffect = 220;
constexpr int32_t kRandomSparkEffect = 221;
// Delay added per 50 units between the camera and the hit; it grows linearly and has no upper
// limit here.
constexpr float kSparkDelayPer50 = 10.0f;

// Passed by address to the offset and node helpers and called directly when bodies are built, so
// queries and collisions read the same table.
const EnemyForm_Humanoid_BodyPart& PteranodonTable() {
    return EnemyForm_PTERANODON_BodyPart::Get();
}

// `box` decides how `size` is read: a box uses all three numbers and ignores `axis`, a capsule
// uses only the first two.
struct PteranodonRow {
    int32_t part;
    int32_t node;
    bool box;
    int32_t axis;     // capsules: 0 x, 1 y
    float size[3];    // capsule: radius, height; box: half extents
    float offset[3];
    float angleZ;
};

// The new shape goes to Add without a Release here, so the table takes over the creating
// reference. A row can tilt its part about z only.
void AddRow(EnemyForm_Humanoid_BodyPart* table, const PteranodonRow& row) {
    CollisionShape* shape = row.box ? static_cast<CollisionShape*>(new BoxShape(row.size[0], row.size[1], row.size[2]))
                                    : NewCapsuleShape(row.axis, row.size[0], row.size[1]);
    const float angles[3] = {0.0f, 0.0f, row.angleZ};
    table->Add(row.part, row.node, shape, row.offset, angles);
}

}  // namespace

EnemyForm_PTERANODON_BodyPart::EnemyForm_PTERANODON_BodyPart() {
    const PteranodonRow head[] = {
        {0, 1, false, 1, {1.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {1, 2, false, 1, {2.5f, 0.0f}, {2.5f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& row : head) AddRow(this, row);
    // One side: head, jaw, neck, wings, legs and the tail, with the side's ids and nodes.
    struct Side {
        // The initialisers below are positional: eight part ids, then the eight nodes in the same
        // order. All are plain integers, so a swapped pair still compiles.
        int32_t head, jaw, neck, wingA, wingB, upperLeg, lowerLeg, tailA;
        int32_t headNode, jawNode, neckNode, wingANode, wingBNode, upperLegNode, lowerLegNode, tailNode;
        float sign;
    };
    const Side sides[] = {
        {479, 478, 480, 481, 482, 20, 24, 483, 12, 13, 11, 36, 37, 74, 75, 93, 1.0f},
        {463, 462, 464, 465, 466, 19, 23, 467, 7, 8, 6, 16, 17, 55, 56, 105, -1.0f},
    };
    for (const Side& s : sides) {
        // The sign mirrors offsets but not sizes or angles: wingA sits at (0.5, 0, 2.2) on the
        // first side and (-0.5, 0, -2.2) on the second.
        const float k = s.sign;
        const PteranodonRow rows[] = {
            {s.head, s.headNode, false, 1, {0.8f, 4.5f}, {2.0f * k, -1.8f * k, 0.0f}, 0.3f},
            {s.jaw, s.jawNode, true, 0, {2.5f, 0.3f, 0.7f}, {-2.3f * k, 0.0f, 0.0f}, 0.0f},
            {s.neck, s.neckNode, false, 1, {0.7f, 1.5f}, {0.0f, 0.0f, 0.0f}, 7.0f},
            {s.wingA, s.wingANode, true, 0, {4.7f, 0.3f, 2.5f}, {0.5f * k, 0.0f, 2.2f * k}, 0.0f},
            {s.wingB, s.wingBNode, true, 0, {4.7f, 0.3f, 2.5f}, {-5.5f * k, 0.0f, 2.2f * k}, 0.0f},
            {s.upperLeg, s.upperLegNode, false, 0, {0.8f, 2.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
            {s.lowerLeg, s.lowerLegNode, false, 0, {0.8f, 3.0f}, {-1.0f * k, 0.0f, 0.0f}, 0.0f},
        };
        for (const auto& row : rows) AddRow(this, row);
        // A tail is eleven consecutive ids on eleven consecutive nodes. On the first side, spheres
        // take ids 483 to 490 on nodes 93 to 100, then the three capsules below take 491 to 493 on
        // 101 to 103. With the two head rows, 2 + 2 x 18 gives the 38 parts.
        for (int32_t t = 0; t < 8; ++t)
            AddRow(this, {s.tailA + t, s.tailNode + t, false, 0, {0.8f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f});
        const float tailHeights[3] = {3.0f, 1.5f, 1.5f};
        for (int32_t t = 0; t < 3; ++t)
            AddRow(this, {s.tailA + 8 + t, s.tailNode + 8 + t, false, 0, {0.8f, tailHeights[t]}, {0.0f, 0.0f, 0.0f},
                          0.0f});
    }
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_PTERANODON_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_PTERANODON_BodyPart>::Get();
}

int32_t PteranodonSparkEffect(int32_t draw) {
    // The bound is inclusive, so 51 of the 100 draws (0 to 50) choose 221 and 49 choose 220.
    return draw <= 50 ? kRandomSparkEffect : kSmallSparkEffect;
}

EnemyForm* EnemyForm_PTERANODON_Create(Enemy* owner) {
    return new EnemyForm_PTERANODON(owner);
}

EnemyForm_PTERANODON::EnemyForm_PTERANODON(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kPteranodonBank, 0), 1);
    if (enemy != nullptr) enemy->SetKillable(0);
    SetAllyShieldMark(new AllyShieldMark(this));
    DPTex_Apply(this, kPteranodonTextureSet);
}

void EnemyForm_PTERANODON::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&PteranodonTable, out, bodyPart);
}

int32_t EnemyForm_PTERANODON::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&PteranodonTable, bodyPart);
}

void EnemyForm_PTERANODON::CreateBodyPartCollisions() {
    for (const auto& [part, record] : PteranodonTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The extra reference covers the body's construction only; the Release after it restores
        // the count, leaving the table's own reference in place.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                                         BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

void EnemyForm_PTERANODON::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    if (rayType == 0) {
        if (AllyShieldMark* mark = GetAllyShieldMark()) mark->Show();
    }
}

void EnemyForm_PTERANODON::SpawnHitEffect(int32_t mode, const Contact& contact) {
    if (mode != 0) return;
    SceneNode* node = NewHitContactNode(contact, true);
    if (node == nullptr) return;
    const float distance = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    // A hit 100 units away waits 100 / 50 x 10 = 20, one at 25 units waits 5.
    const float delay = distance / 50.0f * kSparkDelayPer50;
    // A missing effect skips only the time scaler; the sound timer below starts either way.
    if (PlixEffect* effect = CreateCommonEffect(PteranodonSparkEffect(KaMathRandInt(100)), node, delay))
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
    // The spark ends its node when it finishes, perhaps before the delay: the sound timer hangs
    // beside it.
    StartTimer(node->GetParent(), delay);
    // Must come last: the parent is read from the node just above.
    node->Release();
}
