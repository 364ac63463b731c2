// Character collisions: their shape lists per kind, registration by constructor, collision
// parts and the box builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "physics/chara/attack_colli_mgr.h"
#include "physics/chara/chara_collision.h"
#include "physics/chara/enemy_colli_data.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/framework/trap_catcher.h"
#include "game/data_mgr.h"
#include "support/physics/colli_item_writer.h"
#include "datakit/xw_container_writer.h"

using testsupport::BankEntry;
using testsupport::Bytes;

namespace {

// Checks how character collisions turn into shape lists, where their constructors register them
// and how a collision part passes hits on. Shape tests construct a collision, call
// CharaColli_BuildShapeList with its model reference, node matrices and kind, and compare the
// entries with points worked out by hand or by ShapeWorldPoint. Kinds such as kShapeEnemy take
// their shapes from enemy data, which EnemyColliData_Load must have loaded first. Managers exist
// only after StartManagers; without them construction still works but registers nothing.
constexpr int32_t kShapeBank = 8;
// The enemy number doubles as the kind of a collision that takes its shapes from enemy data. The
// fixture below also loads an empty item under the next number.
constexpr int32_t kShapeEnemy = 6;

KaMatrix ShapeMove(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    // Elements 12 to 14 hold the translation.
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// Compares x, y and z within 1e-4 and ignores w. The label tells apart the many points checked in
// one test.
void ExpectShapePoint(const KaVector& got, const KaVector& want, const char* label) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << label;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << label;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << label;
}

// The point transformed by the joint, then the world matrix.
KaVector ShapeWorldPoint(const KaMatrix& joint, const KaMatrix& world, const KaVector& local) {
    // The order matters because one joint is turned: moving by the world matrix first would swing
    // that offset round the joint.
    KaVector a, b;
    KaVecTransformCoord(&a, &joint, &local);
    KaVecTransformCoord(&b, &world, &a);
    return b;
}

// Keeps the pointers it is given and returns 7, a value different from the 0 of a part without a
// listener, so a forwarded call can be told from a dropped one.
class ShapeHitRecorder : public ColliHitListener {
public:
    int32_t OnHit(ColliHitInfo* info) override {
        seen.push_back(info);
        return result;
    }
    std::vector<ColliHitInfo*> seen;
    int32_t result = 7;
};

class CharaCollisionTest : public testing::Test {
protected:
    void TearDown() override {
        // The managers go with the task system before the enemy data is freed. In tests that never
        // started them the reset does nothing.
        m_Tasks.reset();
        EnemyColliData_FreeAll();
    }
    // This is separate from SetUp because the shape tests need no managers and one test depends on
    // their absence. A failed assertion here leaves the helper, not the test.
    void StartManagers() {
        m_Tasks = std::make_unique<MlTaskSystem>();
        MlTask* root = new MlTask(m_Tasks.get());
        ASSERT_NE(CAttackColliMgr_Create(root), nullptr);
        ASSERT_NE(CBodyColliMgr_Create(root), nullptr);
    }
    std::unique_ptr<MlTaskSystem> m_Tasks;
    testsupport::ColliBankFolder m_Bank;
};

TEST_F(CharaCollisionTest, CapsuleKindsMakeOneCapsuleAroundItsMidPoint) {
    const VoCapsule capsule{{0, 0, 0, 1}, {0, 6, 8, 1}, 1.5f};
    // The three kinds must give the same shape, so one set of expectations serves them all.
    for (int32_t kind : {CHARA_COLLI_CAPSULE, CHARA_COLLI_PART, CHARA_COLLI_CAPSULE_B}) {
        for (int32_t seeThrough : {0, 1}) {
            CCharaCollision c(&capsule, kind);
            c.m_SeeThrough = seeThrough;
            // The caller owns the list that is returned.
            std::unique_ptr<CharaColliShapeList> list(
                CharaColli_BuildShapeList(&c, CharaColliModelRef::NoneGiven(), nullptr, kind));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count, 1);
            EXPECT_EQ(list->hasModel, 1);
            // The flag is the opposite of m_SeeThrough and does not depend on which of these kinds
            // is used.
            EXPECT_EQ(list->aimExcluded, seeThrough ? 0 : 1) << kind;
            const CharaColliShapeEntry& e = list->entries[0];
            EXPECT_EQ(e.type, CHARA_COLLI_SHAPE_CAPSULE);
            EXPECT_EQ(e.params, nullptr);
            const CharaColliCapsuleShape& s = e.shape->capsule;
            ExpectShapePoint(s.centre, {0, 3, 4, 1}, "centre");
            // The ends are 10 apart, since 6 and 8 are the sides of a right triangle. Half of that
            // plus the radius 1.5 gives 6.5.
            EXPECT_FLOAT_EQ(s.boundingRadius, 6.5f);
            // The axis is the full vector from end to end, not a unit vector.
            ExpectShapePoint(s.axis.dir, {0, 6, 8, 0}, "axis");
            ExpectShapePoint(list->reference, {0, 3, 4, 1}, "reference");
        }
    }
}

TEST_F(CharaCollisionTest, ATriangleCollisionsBoundingSpherePassesThroughItsCorners) {
    const KaVector p1{1, 0, 0, 1}, p2{5, 1, 0, 1}, p3{2, 4, 3, 1};
    CCharaCollision c(&p1, &p2, &p3);
    EXPECT_EQ(c.m_Kind, CHARA_COLLI_TRIANGLE);
    std::unique_ptr<CharaColliShapeList> list(
        CharaColli_BuildShapeList(&c, CharaColliModelRef::NoneGiven(), nullptr, c.m_Kind));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entries[0].type, CHARA_COLLI_SHAPE_FREE_TRIANGLE);
    EXPECT_EQ(list->aimExcluded, 1);
    const CharaColliTriangleShape& t = list->entries[0].shape->triangle;
    // Checks the property itself instead of fixed numbers: the three corners lie at the same
    // distance, the radius, from the centre.
    for (const KaVector& corner : {p1, p2, p3})
        EXPECT_NEAR(VoDistancePointPoint(&corner, &t.centre), t.radius, 1e-4f);
    // The reference point is the mean of the corners, x being (1 + 5 + 2) / 3, and not the centre
    // of the sphere.
    ExpectShapePoint(list->reference, {8.0f / 3, 5.0f / 3, 1, 1}, "centroid");
}

TEST_F(CharaCollisionTest, AQuadCollisionIsTwoHalvesAroundTheOrigin) {
    // The two vectors are half diagonals. The corners are each vector added to and taken from the
    // origin, and both halves share the edge from +b to -b.
    const CharaColliQuad quad{{3, 0, 0, 1}, {0, 2, 0, 1}};
    CCharaCollision c(&quad, CHARA_COLLI_QUAD);
    c.m_SeeThrough = 1;
    std::unique_ptr<CharaColliShapeList> list(
        CharaColli_BuildShapeList(&c, CharaColliModelRef::NoneGiven(), nullptr, c.m_Kind));
    ASSERT_NE(list, nullptr);
    const CharaColliQuadShape& q = list->entries[0].shape->quad;
    const KaVector first[3] = {{0, 2, 0, 1}, {3, 0, 0, 1}, {0, -2, 0, 1}};
    const KaVector second[3] = {{0, 2, 0, 1}, {-3, 0, 0, 1}, {0, -2, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        ExpectShapePoint(q.first[i], first[i], "first half");
        ExpectShapePoint(q.second[i], second[i], "second half");
    }
    // The radius is a fixed 2000 and does not follow from the quad's size, which is a few units
    // here.
    EXPECT_FLOAT_EQ(q.radius1, 2000.0f);
    EXPECT_FLOAT_EQ(q.radius2, 2000.0f);
    EXPECT_EQ(list->aimExcluded, 0);
    ExpectShapePoint(list->reference, {0, 0, 0, 1}, "reference");
}

// Loads one enemy item with a record of each known shape type plus one of unknown type 9, and sets
// up matrices that can be told apart: the world moves x by 10, joint 1 moves y by 5 and turns,
// joint 2 moves z by -7. A shape placed by the wrong matrix shows up in a different coordinate.
class CharaDataShapeTest : public CharaCollisionTest {
protected:
    void SetUp() override {
        testsupport::EnemyItemDesc desc;
        // The first argument is the joint, except in the last record, where the type 9 comes first
        // and the joint second.
        desc.records = {
            testsupport::EnemyCapsuleRecord(0, {1, 2, 3}, {0, 0, 0}, {0, 4, 0}, 0.5f),
            testsupport::EnemySphereRecord(1, {0, 1, 0}, 2.0f),
            testsupport::EnemyTriangleRecord(1, {0, 0, 1}, {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, 3.0f, {1, 1, 1}),
            testsupport::EnemyQuadRecord(2, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
            testsupport::EnemyColliRecord(9, 1, {0, 0, 0}, {}),
        };
        desc.jointCount = 3;
        // One word per joint. The values differ so that a test can see which one an entry points
        // to.
        desc.paramWords = {500, 501, 502};
        testsupport::EnemyItemDesc empty;
        testsupport::BankLists lists(1);
        // The bank holds the filled item, the empty item and a model, in that order. The model is
        // still fetched as number 0, since it is counted among models and not by its place in the
        // list.
        lists[0] = {BankEntry("KCCL", testsupport::EnemyColliItem(desc)), BankEntry("KCCL", testsupport::EnemyColliItem(empty)),
                    BankEntry("KMDL", testsupport::MakeCubeModel())};
        ASSERT_TRUE(m_Bank.Load(kShapeBank, lists));
        ASSERT_EQ(EnemyColliData_Load(kShapeBank, 0, kShapeEnemy), 1);
        ASSERT_EQ(EnemyColliData_Load(kShapeBank, 1, kShapeEnemy + 1), 1);
        m_World = ShapeMove(10, 0, 0);
        // Joint 0 is the identity, so its shapes move by the world matrix alone.
        KaMatrixIdentity(&m_Nodes[0]);
        m_Nodes[1] = ShapeMove(0, 5, 0);
        KaMatrixRotateYAng(&m_Nodes[1], &m_Nodes[1], 0x4000);
        m_Nodes[2] = ShapeMove(0, 0, -7);
    }
    KaMatrix m_World;
    KaMatrix m_Nodes[3];
};

TEST_F(CharaDataShapeTest, RecordsArePlacedByJointThenWorldMatrix) {
    // No model object is held here, so joints use the identity and the reference is the origin.
    CCharaCollision noObject(&m_World, nullptr, CharaColliModelRef::Of(nullptr), m_Nodes, kShapeEnemy);
    std::unique_ptr<CharaColliShapeList> plain(
        CharaColli_BuildShapeList(&noObject, noObject.m_Model, m_Nodes, kShapeEnemy));
    ASSERT_NE(plain, nullptr);
    // The sphere's offset (0, 1, 0) moves by the world's 10 in x. Had joint 1 been applied, y
    // would be 6.
    ExpectShapePoint(plain->entries[1].shape->sphere.centre, {10, 1, 0, 1}, "identity joint");

    KaObject3D* model = new KaObject3D();
    CCharaCollision c(&m_World, nullptr, CharaColliModelRef::Of(model), m_Nodes, kShapeEnemy);
    std::unique_ptr<CharaColliShapeList> list(CharaColli_BuildShapeList(&c, c.m_Model, m_Nodes, kShapeEnemy));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 5);
    EXPECT_EQ(list->hasModel, 1);
    EXPECT_EQ(list->aimExcluded, 0);
    const int32_t types[] = {1, 2, 3, 4, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list->entries[i].type, types[i]);
    // The unknown record keeps its place and its type in the list but gets no shape, so code that
    // walks the entries must look at the type before using the shape.
    EXPECT_EQ(list->entries[4].shape, nullptr);
    // Parameters are chosen by joint and not by record: entry 1 is on joint 1 and gets 501, while
    // entry 3 is on joint 2 and gets 502.
    EXPECT_EQ(list->entries[1].params->words[0], 501);
    EXPECT_EQ(list->entries[3].params->words[0], 502);
    // Gives up the reference held since the object was created, after the last use of the list.
    model->Release();
}

TEST_F(CharaDataShapeTest, NodeMatricesPlaceShapesOnTheirJoints) {
    KaObject3D* model = DataMgr_GetModel(kShapeBank, 0);
    ASSERT_NE(model, nullptr);
    // Three nodes cover joints 0 to 2, which the records use.
    ASSERT_EQ(model->GetNodeCount(), 3);
    CCharaCollision c(&m_World, nullptr, CharaColliModelRef::Of(model), m_Nodes, kShapeEnemy);
    std::unique_ptr<CharaColliShapeList> list(CharaColli_BuildShapeList(&c, c.m_Model, m_Nodes, kShapeEnemy));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->hasModel, 1);
    KaMatrix node0;
    model->GetNodeMatrix(&node0, 0);
    // The reference comes from the model's own node 0 matrix, while the shapes are placed by the
    // m_Nodes array.
    ExpectShapePoint(list->reference, {node0.m[12], node0.m[13], node0.m[14], 1}, "reference");
    const CharaColliSphereShape& sphere = list->entries[1].shape->sphere;
    ExpectShapePoint(sphere.centre, ShapeWorldPoint(m_Nodes[1], m_World, {0, 1, 0, 1}), "sphere");
    EXPECT_FLOAT_EQ(sphere.radius, 2.0f);
    // Joint 1 turns a quarter about y: the record's vectors turn with it.
    const CharaColliTriangleShape& tri = list->entries[2].shape->triangle;
    // The record's offset (0, 0, 1) is already added to its corners, so (2, 0, 0) becomes (2, 0,
    // 1). The centre (1, 1, 1) becomes (1, 1, 2) in the same way.
    const KaVector corners[3] = {{2, 0, 1, 1}, {0, 2, 1, 1}, {0, 0, 3, 1}};
    for (int i = 0; i < 3; ++i) ExpectShapePoint(tri.corner[i], ShapeWorldPoint(m_Nodes[1], m_World, corners[i]), "triangle");
    ExpectShapePoint(tri.centre, ShapeWorldPoint(m_Nodes[1], m_World, {1, 1, 2, 1}), "triangle centre");
    EXPECT_FLOAT_EQ(tri.radius, 3.0f);
    // Without the turn this corner's z would stay 1. The check guards against the turn being lost
    // in both the list and the expected value.
    EXPECT_GT(std::fabs(tri.corner[0].z - 1.0f), 0.5f);
    const CharaColliQuadShape& q = list->entries[3].shape->quad;
    // World x 10 plus the vector's 1 gives 11, and the joint gives z -7. Data quads start their
    // first half at +a, unlike the CHARA_COLLI_QUAD collision above, which starts at +b.
    ExpectShapePoint(q.first[0], {11, 0, -7, 1}, "quad +a on joint 2");
    ExpectShapePoint(q.second[1], {10, -1, -7, 1}, "quad -b on joint 2");
    const CharaColliCapsuleShape& cap = list->entries[0].shape->capsule;
    // The record's offset (1, 2, 3), the end (0, 4, 0) and the world's 10 in x add up to (11, 6,
    // 3). The centre takes half of the 4 and so has y 4.
    ExpectShapePoint(cap.end1, {11, 6, 3, 1}, "capsule on joint 0");
    ExpectShapePoint(cap.centre, {11, 4, 3, 1}, "capsule centre");

    // The no-model marker places every shape by the world matrix alone.
    CCharaCollision marker(&m_World, nullptr, CharaColliModelRef::NoModel(), m_Nodes, kShapeEnemy);
    std::unique_ptr<CharaColliShapeList> plain(CharaColli_BuildShapeList(&marker, marker.m_Model, m_Nodes, kShapeEnemy));
    ASSERT_NE(plain, nullptr);
    // Node matrices are passed here too, yet the marker makes the builder ignore them and report
    // that there is no model.
    EXPECT_EQ(plain->hasModel, 0);
    ExpectShapePoint(plain->entries[1].shape->sphere.centre, {10, 1, 0, 1}, "sphere by world alone");
    ExpectShapePoint(plain->entries[2].shape->triangle.corner[0], {12, 0, 1, 1}, "triangle by world alone");
    ExpectShapePoint(plain->entries[3].shape->quad.first[0], {11, 0, 0, 1}, "quad by world alone");
}

TEST_F(CharaDataShapeTest, JointsOutsideTheModelAndEmptyDataAreSafe) {
    CCharaCollision none(&m_World, nullptr, CharaColliModelRef::NoModel(), nullptr, kShapeEnemy + 1);
    // Loaded data with no records gives a null list and not an empty one, so callers have to check
    // for null.
    EXPECT_EQ(CharaColli_BuildShapeList(&none, none.m_Model, nullptr, kShapeEnemy + 1), nullptr);
    testsupport::TrapCatcher trap;
    CCharaCollision missing(&m_World, nullptr, CharaColliModelRef::NoModel(), nullptr, 99);
    // An enemy number that was never loaded is treated as an error and traps, unlike the empty
    // item above.
    EXPECT_THROW(CharaColli_BuildShapeList(&missing, missing.m_Model, nullptr, 99), testsupport::TrapRaised);
}

TEST_F(CharaDataShapeTest, FreeingAnUnknownShapeTypeOfEnemyDataIsFatal) {
    CCharaCollision c(&m_World, nullptr, CharaColliModelRef::NoModel(), nullptr, kShapeEnemy);
    // The list is held by a plain pointer because the first free is expected to throw, and the
    // test must still be able to release it afterwards.
    CharaColliShapeList* list = CharaColli_BuildShapeList(&c, c.m_Model, nullptr, kShapeEnemy);
    ASSERT_NE(list, nullptr);
    {
        testsupport::TrapCatcher trap;
        EXPECT_THROW(CharaColli_FreeShapeList(list, kShapeEnemy), testsupport::TrapRaised);
    }
    // The list is left whole; its kind's own free of the known entries goes through.
    list->count = 4;
    // Lowering the count to 4 hides the type 9 entry, so this free meets known types alone and
    // completes.
    CharaColli_FreeShapeList(list, kShapeEnemy);
}

TEST_F(CharaCollisionTest, ConstructorsRegisterWhereTheirKindBelongs) {
    StartManagers();
    const VoCapsule capsule{{0, 0, 0, 1}, {0, 1, 0, 1}, 1.0f};
    const CharaColliQuad quad{{1, 0, 0, 1}, {0, 1, 0, 1}};
    const KaVector p{0, 0, 0, 1};
    KaMatrix world = ShapeMove(0, 0, 0);
    // Shared by the cases that need a real model; it is released after those collisions have been
    // deleted.
    KaObject3D* model = new KaObject3D();
    struct Case {
        const char* name;
        std::function<CCharaCollision*()> make;
        // The flags tell which manager list must hold the new collision: attack, body or attack
        // volume. The two no-model references differ here: the marker registers with the attack
        // and body managers, while none given registers nowhere. Kind 257 goes to the volumes
        // instead of the other two lists.
        bool attack, body, volume;
    } cases[] = {
        {"kind only", [&] { return new CCharaCollision(5); }, false, false, false},
        {"capsule", [&] { return new CCharaCollision(&capsule, CHARA_COLLI_CAPSULE); }, true, false, false},
        {"quad", [&] { return new CCharaCollision(&quad, CHARA_COLLI_QUAD); }, true, false, false},
        {"triangle", [&] { return new CCharaCollision(&p, &p, &p); }, true, false, false},
        {"part", [&] { return new CCharaCollisionPart(); }, true, false, false},
        {"model", [&] { return new CCharaCollision(&world, &capsule, CharaColliModelRef::Of(model), nullptr, 5); }, true,
         true, false},
        {"no-model marker", [&] { return new CCharaCollision(&world, &capsule, CharaColliModelRef::NoModel(), nullptr, 5); },
         true, true, false},
        {"no model given", [&] { return new CCharaCollision(&world, &capsule, CharaColliModelRef::NoneGiven(), nullptr, 5); },
         false, false, false},
        {"attack volume", [&] { return new CCharaCollision(&world, &capsule, CharaColliModelRef::Of(model), nullptr, 257); },
         false, false, true},
    };
    auto contains = [](const std::vector<CCharaCollision*>& list, CCharaCollision* c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    for (const Case& k : cases) {
        CCharaCollision* c = k.make();
        EXPECT_EQ(contains(g_CAttackColliMgr->GetCollisions(), c), k.attack) << k.name;
        EXPECT_EQ(contains(g_CBodyColliMgr->GetCollisions(), c), k.body) << k.name;
        EXPECT_EQ(contains(g_CAttackColliMgr->GetVolumes(), c), k.volume) << k.name;
        // The name is a plain character pointer, so it is compared through std::string to look at
        // the text and not the address. m_None is 0 in the two cases that pass a real model.
        EXPECT_EQ(c->m_None, k.name == std::string("model") || k.name == std::string("attack volume") ? 0 : 1) << k.name;
        // The destructor has to take the collision out of its list, which the three empty checks
        // confirm.
        delete c;
        EXPECT_TRUE(g_CAttackColliMgr->GetCollisions().empty()) << k.name;
        EXPECT_TRUE(g_CBodyColliMgr->GetCollisions().empty()) << k.name;
        EXPECT_TRUE(g_CAttackColliMgr->GetVolumes().empty()) << k.name;
    }
    model->Release();

    // Removal closes the gap: the next collision is appended after the survivors.
    auto a = std::make_unique<CCharaCollision>(&capsule, CHARA_COLLI_CAPSULE);
    auto b = std::make_unique<CCharaCollision>(&capsule, CHARA_COLLI_CAPSULE);
    auto c = std::make_unique<CCharaCollision>(&capsule, CHARA_COLLI_CAPSULE);
    b.reset();
    auto d = std::make_unique<CCharaCollision>(&capsule, CHARA_COLLI_CAPSULE);
    // With b gone the order is a, c, d, so d did not fill the gap. The pointers are released at
    // the end of the test, before TearDown removes the managers.
    const std::vector<CCharaCollision*> want = {a.get(), c.get(), d.get()};
    EXPECT_EQ(g_CAttackColliMgr->GetCollisions(), want);
    // A null collision is ignored, so the size stays 3.
    g_CAttackColliMgr->AddCollision(nullptr);
    EXPECT_EQ(g_CAttackColliMgr->GetCollisions().size(), 3u);
}

TEST_F(CharaCollisionTest, WithoutManagersNothingRegisters) {
    const VoCapsule capsule{{0, 0, 0, 1}, {0, 1, 0, 1}, 1.0f};
    // Construction must not rely on a manager, although this kind registers when one exists.
    CCharaCollision c(&capsule, CHARA_COLLI_CAPSULE);
    EXPECT_EQ(g_CAttackColliMgr, nullptr);
    AttackColliMgr_SetRange(5.0f);
    // The manager functions fall back to 0 when there is no manager, so callers need not test the
    // global first.
    EXPECT_EQ(AttackColliMgr_PrepareVolumes(), 0);
    KaVector out;
    const float radius = 1.0f;
    EXPECT_EQ(AttackColliMgr_PushOutSphere(&capsule.end0, &radius, &out), 0);
}

TEST_F(CharaCollisionTest, APartReceivesNothingUntilItHasAListener) {
    StartManagers();
    CCharaCollisionPart part;
    // A new part starts disabled. Its hit handler returns 0 because there is no listener to ask.
    EXPECT_EQ(part.GetDisabled(), 1);
    EXPECT_FALSE(CharaColli_IsActive(&part));
    ColliHitInfo info;
    EXPECT_EQ(part.OnHit(&info), 0);
    ShapeHitRecorder listener;
    // Setting the capsule also sets the listener and enables the part. The values are the radius
    // and then both ends in the part's own space.
    part.SetCapsule(&listener, CharaColliLocalCapsule{0.75f, {0, 0, 0}, {0, 2, 0}});
    EXPECT_TRUE(CharaColli_IsActive(&part));
    KaMatrix m = ShapeMove(1, 2, 3);
    KaMatrixRotateZAng(&m, &m, 0x4000);
    // The world capsule is worked out when this is called, so the part has to be updated again
    // whenever its matrix changes.
    part.UpdateCapsule(&m);
    KaVector turned;
    const KaVector localEnd{0, 2, 0, 1};
    KaVecTransformCoord(&turned, &m, &localEnd);
    ExpectShapePoint(part.GetWorldCapsule().end0, {1, 2, 3, 1}, "end 0");
    ExpectShapePoint(part.GetWorldCapsule().end1, turned, "end 1");
    EXPECT_FLOAT_EQ(part.GetWorldCapsule().radius, 0.75f);
    // Without the turn the far end would lie straight above the first at x 1, so this proves the
    // matrix really turns it.
    EXPECT_NE(turned.x, 1.0f);
    // The call goes through the base class, so the result 7 shows that the override forwards the
    // hit and returns the listener's answer.
    CColliHitMsg& asMessage = part;
    EXPECT_EQ(asMessage.OnHit(&info), 7);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0], &info);
}

TEST_F(CharaCollisionTest, BoxesAreCentredOnTheirTurnedEdges) {
    const KaVector centre{1, 1, 1, 1};
    const float extents[3] = {2, 4, 6};
    VoBox box;
    CharaColli_MakeBox(&box, &centre, extents, 0, 0, 0);
    // The origin is a corner, found by taking half of each extent from the centre: 1 - 1, 1 - 2
    // and 1 - 3 give (0, -1, -2).
    ExpectShapePoint(box.origin, {0, -1, -2, 1}, "corner");
    ExpectShapePoint(box.e3, {0, 0, 6, 0}, "edge 3");
    CharaColli_MakeBox(&box, &centre, extents, 0, 0x4000, 0);
    // After a quarter turn about y the first edge keeps its length 2 but has no x or y part left,
    // so it lies along z.
    EXPECT_NEAR(KaVecLength(&box.e1), 2.0f, 1e-4f);
    EXPECT_NEAR(box.e1.y, 0.0f, 1e-4f);
    EXPECT_NEAR(box.e1.x, 0.0f, 1e-4f);
    // The corner plus half of the three edges must give the centre back, whatever the angles, so
    // the origin has to be worked out from the turned edges.
    const KaVector mid = box.origin.Add(box.e1.Add(box.e2).Add(box.e3).MulScalar(0.5f));
    ExpectShapePoint(mid, centre, "centre");
}

}  // namespace
