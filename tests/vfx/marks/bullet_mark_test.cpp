// Bullet marks: the decal chosen for a hit, the placement check around the hit point, the decal's
// place on the hit body, its show delay, the pool's instances lent in rotation and the list limit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "physics/polygons_shape.h"
#include "physics/rigid_body.h"
#include "render/background/background_collision.h"
#include "render/background/background_mgr.h"
#include "render/background/background_script.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/render/world_hit_rig.h"
#include "vfx/marks/bullet_mark_mgr.h"

namespace {

using testsupport::BoxCol;
using testsupport::FloorCol;
using testsupport::WorldHitRig;

// Checks bullet marks from the choice of decal to the removal of old marks. The first tests feed
// plain values to the choice function and the type table, with no scene. The others shoot rays
// from a fixed eye at small collision files and hand the contact to the manager, which picks a
// type, checks the surface around the point, lends a model instance and hangs the mark on the hit
// body's node. They share the global manager, which is rebuilt whenever the limit changes, so
// marks and pool references taken earlier must not be used after that. World positions are read
// only after a frame has run.
constexpr uint32_t kGround = 0x00800000u;
constexpr uint32_t kWall = 0x00008000u;
// These bits name the surface class and are tested in the order ground, wall, background. The low
// bits of the attribute then pick the material for ground and wall, while a background goes by its
// id.
constexpr uint32_t kBackground = 0x10000000u;

TEST(BulletMarkChoice, KindAttributeAndClassPickTypeScaleAndPushOff) {
    // A type of -1 means that the hit leaves no mark. Stage and scene matter only to a shot on
    // ground 0: stage 2 scene 2 leaves none, while stage 2 scene 3 gives type 0 again.
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t attribute;
        int32_t backgroundId;
        int32_t stage, scene;
        int32_t type;
        float scale;
        float pushOff;
    };
    // Two rows pin the order of the bits. Ground and wall together with 48 give -1, as ground 48
    // does, where wall 48 alone would give 6. Wall with the background flag and 16 gives 7 from
    // the wall rule, although background 4 would give 1.
    const Case cases[] = {
        {"shot ground 0", 0, kGround | 0, -1, 0, 0, 0, 1, 0},
        {"shot ground 16", 0, kGround | 16, -1, 0, 0, 1, 1, 0},
        {"shot ground 32", 0, kGround | 32, -1, 0, 0, 2, 1, 0},
        {"shot ground 80", 0, kGround | 80, -1, 0, 0, 3, 1, 0},
        {"shot ground 144", 0, kGround | 144, -1, 0, 0, 4, 1, 0},
        {"shot ground 48 leaves none", 0, kGround | 48, -1, 0, 0, -1, 1, 0},
        {"shot ground 0 in stage 2 scene 0", 0, kGround | 0, -1, 2, 0, -1, 1, 0},
        {"shot ground 0 in stage 2 scene 2", 0, kGround | 0, -1, 2, 2, -1, 1, 0},
        {"shot ground 0 in stage 2 scene 3", 0, kGround | 0, -1, 2, 3, 0, 1, 0},
        {"shot ground 0 in stage 1 scene 1", 0, kGround | 0, -1, 1, 1, 0, 1, 0},
        {"shot ground 16 in stage 2 scene 1", 0, kGround | 16, -1, 2, 1, 1, 1, 0},
        {"shot wall 0", 0, kWall | 0, -1, 0, 0, 5, 1, 0},
        {"shot wall 16", 0, kWall | 16, -1, 0, 0, 7, 1, 0},
        {"shot wall 48", 0, kWall | 48, -1, 0, 0, 6, 1, 0},
        {"shot wall 64", 0, kWall | 64, -1, 0, 0, 8, 1, 0},
        {"shot wall 80", 0, kWall | 80, -1, 0, 0, 9, 1, 0},
        {"shot wall 96", 0, kWall | 96, -1, 0, 0, 10, 1, 0},
        {"shot wall 32 leaves none", 0, kWall | 32, -1, 0, 0, -1, 1, 0},
        {"ground bit wins over wall bit", 0, kGround | kWall | 48, -1, 0, 0, -1, 1, 0},
        {"wall bit wins over the background flag", 0, kWall | kBackground | 16, 4, 0, 0, 7, 1, 0},
        {"shot background 1", 0, kBackground, 1, 0, 0, 7, 1, 0},
        {"shot background 5", 0, kBackground | 0x70, 5, 0, 0, 7, 1, 0},
        {"shot background 6", 0, kBackground, 6, 0, 0, 7, 1, 0},
        {"shot background 4", 0, kBackground, 4, 0, 0, 1, 1, 0},
        {"shot background 8", 0, kBackground, 8, 0, 0, 1, 1, 0},
        {"shot background 7", 0, kBackground, 7, 0, 0, 3, 1, 0},
        {"shot background 13", 0, kBackground, 13, 0, 0, 6, 1, 0},
        {"shot background 2", 0, kBackground, 2, 0, 0, -1, 1, 0},
        {"shot background of no background", 0, kBackground, -1, 0, 0, -1, 1, 0},
        {"no surface bit", 0, 0x20, 1, 0, 0, -1, 1, 0},
        {"shell ground 0", 1, kGround | 0, -1, 0, 0, 11, 0.8f, 0},
        {"shell ground 0 ignores the stage rule", 1, kGround | 0, -1, 2, 1, 11, 0.8f, 0},
        {"shell ground 32", 1, kGround | 32, -1, 0, 0, 12, 0.8f, 0},
        {"shell ground 48 lifted", 1, kGround | 48, -1, 0, 0, 13, 1, 0.05f},
        {"shell ground 80", 1, kGround | 80, -1, 0, 0, 3, 2, 0},
        {"shell ground 16 leaves none", 1, kGround | 16, -1, 0, 0, -1, 1, 0},
        {"shell wall 0", 1, kWall | 0, -1, 0, 0, 5, 2, 0},
        {"shell wall 48", 1, kWall | 48, -1, 0, 0, 5, 2, 0},
        {"shell wall 16", 1, kWall | 16, -1, 0, 0, 7, 2, 0},
        {"shell wall 32 leaves none", 1, kWall | 32, -1, 0, 0, -1, 2, 0},
        {"shell background 1", 1, kBackground, 1, 0, 0, 7, 2, 0},
        {"shell background 13", 1, kBackground, 13, 0, 0, 6, 2, 0},
        {"shell background 3", 1, kBackground, 3, 0, 0, -1, 2, 0},
        {"other kinds leave none", 2, kGround | 0, -1, 0, 0, -1, 1, 0},
        {"negative kinds leave none", -1, kWall | 0, -1, 0, 0, -1, 1, 0},
    };
    for (const Case& c : cases) {
        const BulletMarkChoice choice = BulletMark_Choose(c.kind, c.attribute, c.backgroundId, c.stage, c.scene);
        EXPECT_EQ(choice.type, c.type) << c.name;
        // Without a mark, scale and push-off have no meaning, so the values in those rows are not
        // compared.
        if (c.type < 0) continue;
        EXPECT_FLOAT_EQ(choice.scale, c.scale) << c.name;
        EXPECT_FLOAT_EQ(choice.pushOff, c.pushOff) << c.name;
    }
}

TEST(BulletMarkChoice, EachTypeHasItsFourModelsAndAxis) {
    struct Case {
        int32_t type;
        int32_t models[4];
        bool yAxis;
    };
    // Types may share models: 4 and 10 use those of type 0, and 8 and 9 those of type 7. Types 11
    // to 13 repeat one model four times, so the variant drawn makes no difference there. Model 29
    // belongs to no type.
    const Case cases[] = {
        {0, {4, 5, 6, 7}, false},     {1, {8, 9, 10, 11}, false},   {2, {12, 13, 14, 15}, false},
        {3, {16, 17, 18, 19}, false}, {4, {4, 5, 6, 7}, false},     {5, {20, 21, 22, 23}, false},
        {6, {0, 1, 2, 3}, false},     {7, {24, 25, 26, 27}, false}, {8, {24, 25, 26, 27}, false},
        {9, {24, 25, 26, 27}, false}, {10, {4, 5, 6, 7}, false},    {11, {30, 30, 30, 30}, true},
        {12, {31, 31, 31, 31}, true}, {13, {28, 28, 28, 28}, false},
    };
    for (const Case& c : cases) {
        const BulletMarkTypeInfo* info = BulletMark_TypeInfo(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(info->models[i], c.models[i]) << c.type << " variant " << i;
        EXPECT_FLOAT_EQ(info->axis.y, c.yAxis ? 1.0f : 0.0f) << c.type;
        EXPECT_FLOAT_EQ(info->axis.z, c.yAxis ? 0.0f : 1.0f) << c.type;
        EXPECT_FLOAT_EQ(info->axis.x, 0.0f) << c.type;
    }
    // -1 is also what the choice gives for no mark, so looking it up must give null rather than an
    // entry. 14 is the first number past the last type.
    EXPECT_EQ(BulletMark_TypeInfo(-1), nullptr);
    EXPECT_EQ(BulletMark_TypeInfo(14), nullptr);
}

TEST(BulletMarkMgrAbsent, CallsWithoutAManagerDoNothing) {
    // The calls below take the path without a manager only if no earlier test has left one behind.
    ASSERT_EQ(g_BulletMarkMgr, nullptr);
    Contact hit{};
    hit.secondAttribute = kGround;
    EXPECT_EQ(BulletMarkMgr_AddMark(0, hit, 0.0f), 0);
    BulletMarkClearList();
    EXPECT_EQ(BulletMarkMgr_Destroy(), 0);
}

class BulletMarkTest : public ::testing::Test {
protected:
    // The bank is loaded before SetLimit, because the manager's pool is already full of model
    // instances when Create returns. The fixed seeds make the random draws repeat from run to run.
    void SetUp() override {
        rig = std::make_unique<WorldHitRig>(std::vector<int32_t>{});
        rig->LoadMarkBank();
        KaMathSetIntSeed(99, 0);
        KaMathSetFloatSeed(77, 0);
        SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 200.0);
        SetLimit(3);
        rig->Look({0, 10, 5, 1}, {0, 0, 0, 1});
    }
    // The manager goes before the rig, because its marks hang on nodes of the rig's scene. Destroy
    // may be called again when a test has already done so: it then returns 0.
    void TearDown() override {
        BulletMarkMgr_Destroy();
        rig.reset();
    }
    // Replaces the manager, since a new limit needs a new pool. The global is set before Create so
    // that the new manager starts with it.
    static void SetLimit(int32_t limit) {
        BulletMarkMgr_Destroy();
        SetScriptGlobalInt("PLAYER_BULLET_MARK_NUM_MAX", limit);
        BulletMarkMgr_Create();
        ASSERT_NE(g_BulletMarkMgr, nullptr);
    }
    // A ray from the camera's eye (0, 10, 5) to the point.
    static Contact HitFromEye(float x, float y, float z) {
        Contact hit{};
        const KaVector eye{0, 10, 5, 1};
        // The ray is twice as long as the way to the point, so the surface lies at its middle and
        // rounding can't make it stop short. For the point (0, 2, 0) the offset (0, -8, -5)
        // becomes (0, -16, -10), and the ray ends at (0, -6, -5). On a miss the check fails and
        // the contact stays zeroed.
        EXPECT_TRUE(WorldHitRig::Ray(eye, {(x - eye.x) * 2, (y - eye.y) * 2, (z - eye.z) * 2, 0}, &hit));
        return hit;
    }
    static const KaMatrix& WorldOf(BulletMark* mark) { return mark->GetNode()->GetWorldMatrix(); }

    std::unique_ptr<WorldHitRig> rig;
};

TEST_F(BulletMarkTest, TheMarkLimitIsClampedWithOneWarning) {
    struct Case {
        int32_t asked;
        int32_t used;
        size_t warnings;
    };
    // A limit above the maximum or below zero is pulled to the nearest bound and reported once. A
    // limit within the range passes through in silence.
    for (const Case& c : {Case{1000000, kBulletMarkLimitMax, 1}, Case{-5, 0, 1}, Case{2, 2, 0}}) {
        // The capture has to start before SetLimit, because the warning is printed while the
        // manager is being made.
        testsupport::PrintCapture log;
        SetLimit(c.asked);
        EXPECT_EQ(g_BulletMarkMgr->GetMarkLimit(), c.used) << c.asked;
        // 31 is the number of models that the types use, 0 to 31 without 29. A limit of 2 gives 62
        // instances, and a clamped limit of 0 gives none.
        EXPECT_EQ(g_BulletMarkMgr->GetPool().size(), static_cast<size_t>(31 * c.used)) << c.asked;
        const std::string text = log.Text();
        size_t warnings = 0;
        // Counts how often the global's name is printed, so a warning must name it exactly once
        // for the numbers to match.
        for (size_t at = text.find("PLAYER_BULLET_MARK_NUM_MAX"); at != std::string::npos;
             at = text.find("PLAYER_BULLET_MARK_NUM_MAX", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.warnings) << c.asked;
    }
}

TEST_F(BulletMarkTest, APointBesideTheHitFallingOffABoxEdgeLeavesNoMark) {
    rig->WriteCol("box.col", BoxCol(kGround | 32, 1.0f));
    BackgroundAddCollision(1, "box.col");
    const Contact centre = HitFromEye(0, 2, 0);
    EXPECT_NEAR(centre.point.y, 2.0f, 1e-4f);
    // Type 2 is what a shot on ground 32 picks, so this asks the same question that AddMark asks
    // itself below.
    EXPECT_TRUE(BulletMarkMgr_CheckPlacement(2, centre));
    ASSERT_NE(g_BulletMarkMgr->AddMark(0, centre, 0.0f), nullptr);

    // The top ends at x = 1 and -1. From 0.95 only 0.05 is left, so a point tested beside the hit
    // finds no top under it, although the hit itself is good.
    for (const float x : {0.95f, -0.95f}) {
        const Contact edge = HitFromEye(x, 2, 0);
        ASSERT_NEAR(edge.point.y, 2.0f, 1e-4f);
        EXPECT_FALSE(BulletMarkMgr_CheckPlacement(2, edge)) << x;
        EXPECT_EQ(g_BulletMarkMgr->AddMark(0, edge, 0.0f), nullptr) << x;
    }
    // 0.2 from the edge all four points stay on the top.
    EXPECT_TRUE(BulletMarkMgr_CheckPlacement(2, HitFromEye(0.8f, 2, 0)));
    // Only the centre hit was added. The refused hits left nothing in the list, and checking a
    // placement adds no mark.
    EXPECT_EQ(g_BulletMarkMgr->GetMarks().size(), 1u);

    // A step down beside the hit: the ray lands on the floor, more than 0.36 away.
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(2, "floor.col");
    EXPECT_FALSE(BulletMarkMgr_CheckPlacement(2, HitFromEye(0.95f, 2, 0)));
}

TEST_F(BulletMarkTest, ASteepSurfaceBesideTheHitFailsTheCheck) {
    // A roof ridge along z: two planes sloping 60 degrees apart, the hit 0.05 beside the ridge.
    const float h = std::tan(30.0f * 3.14159265f / 180.0f) * 2.0f;
    // Each slope is a rectangle cut into two triangles, given as three corners of x, y, z. It
    // rises from 0 at x = -2 or 2 to h, about 1.155, at the ridge.
    const testsupport::ColTri left = {-2, 0, -2, 0, h, -2, 0, h, 2};
    const testsupport::ColTri left2 = {-2, 0, -2, 0, h, 2, -2, 0, 2};
    const testsupport::ColTri right = {0, h, -2, 2, 0, -2, 2, 0, 2};
    const testsupport::ColTri right2 = {0, h, -2, 2, 0, 2, 0, h, 2};
    rig->WriteCol("ridge.col", testsupport::ColFileDesc({{kGround, {left, left2, right, right2}}}));
    BackgroundAddCollision(1, "ridge.col");
    // The slope loses h / 2 of height per unit of x, so at 0.05 from the ridge the surface is at h
    // - 0.05 * h / 2, about 1.126. The second hit is halfway down, where the points around it
    // share its plane.
    const Contact nearRidge = HitFromEye(-0.05f, h - 0.05f * h / 2.0f, 0);
    const Contact onSlope = HitFromEye(-1.0f, h / 2.0f, 0);
    EXPECT_FALSE(BulletMarkMgr_CheckPlacement(0, nearRidge)) << "a point falls on the other slope";
    EXPECT_TRUE(BulletMarkMgr_CheckPlacement(0, onSlope));
}

TEST_F(BulletMarkTest, TheMarkSitsOnTheHitBodyTurnedOntoTheNormalAndMovesWithIt) {
    rig->WriteCol("floor.col", FloorCol(kGround | 0, kGround | 0));
    // A kinematic collision that follows its node, turned a quarter about y and raised.
    PolygonsShape* shape = NewPolygonsShape("fs/collision/floor.col", 0x00808000u);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Each new holder keeps what it is given, so the test releases its own reference straight
    // after: the body holds the shape, the collision holds the body and the node holds the
    // collision. The body pointer therefore stays good for the comparison with the hit below.
    auto* body = new RigidBody(0.0f, shape, identity);
    shape->Release();
    body->SetCollisionCategories(kBackgroundCollisionGroup, kBackgroundCollisionMask);
    auto* collision = new BackgroundCollision(4, body, 1);
    body->Release();
    auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{1, 0.5f, 0, 1}, SceneNodeRotation{0, 16384, 0});
    node->Attach(collision);
    collision->Release();
    node->Release();  // the root holds it
    // The body takes over its node's place during a frame, so the ray has to wait for one.
    rig->Frames(1);

    // The hit is (0.5, 0, -0.5) from the node in world axes. With the node turned a quarter, the
    // mark's local offset differs from that, so a mark placed without undoing the turn would miss
    // the point checked below.
    const Contact hit = HitFromEye(1.5f, 0.5f, -0.5f);
    ASSERT_EQ(hit.secondBody, body);
    BulletMark* mark = g_BulletMarkMgr->AddMark(0, hit, 0.0f);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetNode()->GetParent(), node);
    rig->Frames(1);
    const KaMatrix& world = WorldOf(mark);
    EXPECT_NEAR(world.m[12], 1.5f, 1e-4f);
    EXPECT_NEAR(world.m[13], 0.5f, 1e-4f);
    EXPECT_NEAR(world.m[14], -0.5f, 1e-4f);
    // Type 0 decals turn their +z onto the surface normal.
    EXPECT_NEAR(world.m[8], 0.0f, 1e-4f);
    // Elements 8 to 10 are the mark's z axis in world space. The floor faces up, so they have to
    // read (0, 1, 0) whatever the turn of the node.
    EXPECT_NEAR(world.m[9], 1.0f, 1e-4f);
    EXPECT_NEAR(world.m[10], 0.0f, 1e-4f);

    KaMatrix moved = node->GetLocalMatrix();
    // Only the node is moved. The mark has to follow as its child: x from 1.5 to 4.5 and z from
    // -0.5 to 0.5, with y unchanged.
    moved.m[12] += 3.0f;
    moved.m[14] += 1.0f;
    node->SetLocalMatrix(moved);
    rig->Frames(1);
    EXPECT_NEAR(WorldOf(mark).m[12], 4.5f, 1e-4f);
    EXPECT_NEAR(WorldOf(mark).m[14], 0.5f, 1e-4f);
    EXPECT_NEAR(WorldOf(mark).m[13], 0.5f, 1e-4f);
}

TEST_F(BulletMarkTest, CannonMarksTurnTheirYAxisScaleAndLiftOffTheSurface) {
    struct Case {
        uint32_t attribute;
        int32_t model;
        float scale;
        float lift;  // along the normal
        bool yAxis;
    };
    // These hits pick types 12, 11 and 13, which have a single model each, so the expected model
    // holds for any random variant.
    const Case cases[] = {
        {kGround | 32, 31, 0.8f, 0.0f, true},
        {kGround | 0, 30, 0.8f, 0.0f, true},
        {kGround | 48, 28, 1.0f, 0.05f, false},
    };
    for (const Case& c : cases) {
        const std::string name = "floor" + std::to_string(c.attribute) + ".col";
        rig->WriteCol(name, FloorCol(c.attribute, c.attribute));
        // Id 1 is used again for each floor, so the old one is removed and given two frames to go
        // before the next is added. In the first round there is nothing to remove.
        BackgroundRemoveCollision(1);
        rig->Frames(2);
        BackgroundAddCollision(1, name.c_str());
        BulletMark* mark = g_BulletMarkMgr->AddMark(1, HitFromEye(0.5f, 0, 0.5f), 0.0f);
        ASSERT_NE(mark, nullptr) << c.attribute;
        rig->Frames(1);
        const KaMatrix& world = WorldOf(mark);
        EXPECT_NEAR(world.m[13], c.lift, 1e-4f) << c.attribute;
        // Element 5 is the height of the model's y axis and element 9 that of its z axis. Either
        // must be 1 on a level floor. The length stays 1 even for a scale of 0.8, because the
        // scale is kept in the offset matrix.
        EXPECT_NEAR(world.m[c.yAxis ? 5 : 9], 1.0f, 1e-4f) << "the model axis along the normal " << c.attribute;
        EXPECT_NEAR(mark->GetOffsetMatrix().m[0], c.scale, 1e-6f) << c.attribute;
        EXPECT_NEAR(mark->GetOffsetMatrix().m[10], c.scale, 1e-6f) << c.attribute;
        // The pool holds several instances under one model number, so the search goes through the
        // entries and matches both the number and the object that the mark shows.
        bool lent = false;
        for (const auto& [model, unit] : g_BulletMarkMgr->GetPool())
            lent = lent || (model == c.model && unit->GetObject3D() == mark->GetObject3D());
        EXPECT_TRUE(lent) << "an instance of model " << c.model;
    }
}

TEST_F(BulletMarkTest, TheShowDelayCountsRealTimeFrames) {
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "floor.col");
    GameSpeed = 0.25f;
    // At a game speed of 0.25 a delay in game time would last 40 frames, not 10. The second mark,
    // with no delay, must show before any frame has run.
    BulletMark* late = g_BulletMarkMgr->AddMark(0, HitFromEye(0, 0, 0), 10.0f);
    BulletMark* now = g_BulletMarkMgr->AddMark(0, HitFromEye(1, 0, 0), 0.0f);
    ASSERT_NE(late, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(late->IsVisible(), 0);
    EXPECT_EQ(now->IsVisible(), 1);
    EXPECT_EQ(late->GetLayerOverride(), 1);
    EXPECT_EQ(late->GetLayerOverrideValue(), 126);
    rig->Frames(9);
    EXPECT_EQ(late->IsVisible(), 0) << "9 real frames, whatever the game speed";
    rig->Frames(1);
    EXPECT_EQ(late->IsVisible(), 1);
    // The game speed is global and would otherwise carry over into the tests that follow.
    GameSpeed = 1.0f;
}

TEST_F(BulletMarkTest, ThePoolLendsEachModelsInstancesInRotation) {
    SetLimit(2);
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "floor.col");
    auto& pool = g_BulletMarkMgr->GetPool();
    EXPECT_EQ(pool.count(30), 2u);
    EXPECT_EQ(pool.count(29), 0u) << "model 29 has no pool";
    EXPECT_EQ(pool.size(), 31u * 2u);
    // Collects the two objects lent for model 30. A set of size 2 proves that they are different
    // objects and not one entered twice.
    std::set<KaObject3D*> instances;
    for (auto it = pool.lower_bound(30); it != pool.upper_bound(30); ++it) instances.insert(it->second->GetObject3D());
    ASSERT_EQ(instances.size(), 2u);

    std::vector<KaObject3D*> lent;
    // With two instances the lending goes first, second, first, second, so marks 0 and 2 share an
    // object, as do 1 and 3. Type 11 has model 30 in all its variants, so the random draw can't
    // change which instances are used.
    for (int32_t i = 0; i < 4; ++i) {
        BulletMark* mark = g_BulletMarkMgr->AddMark(1, HitFromEye(0.3f * i, 0, 0), 0.0f);  // type 11: model 30
        ASSERT_NE(mark, nullptr);
        lent.push_back(mark->GetObject3D());
        EXPECT_EQ(instances.count(mark->GetObject3D()), 1u);
    }
    EXPECT_NE(lent[0], lent[1]);
    EXPECT_EQ(lent[0], lent[2]);
    EXPECT_EQ(lent[1], lent[3]);
    // Marks that go leave the pool's instances alive.
    BulletMarkClearList();
    rig->Frames(2);
    // After the marks are cleared and two frames have passed, the pool must still hold the same
    // objects and not new ones.
    for (auto it = pool.lower_bound(30); it != pool.upper_bound(30); ++it)
        EXPECT_EQ(instances.count(it->second->GetObject3D()), 1u);
}

TEST_F(BulletMarkTest, TheListDropsTheOldestWhileItHoldsMoreThanTheLimit) {
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "floor.col");
    std::vector<SceneNode*> nodes;
    for (int32_t i = 0; i < 6; ++i) {
        BulletMark* mark = g_BulletMarkMgr->AddMark(0, HitFromEye(-2.5f + i, 0, 0), 0.0f);
        ASSERT_NE(mark, nullptr);
        nodes.push_back(mark->GetNode());
        // The reference keeps a dropped mark's node readable, so that IsDead can be asked once the
        // list has let it go.
        nodes.back()->Grab();
    }
    // Limit 3: the fourth mark joins a list of three, the fifth and sixth push out one each.
    EXPECT_EQ(g_BulletMarkMgr->GetMarks().size(), 4u);
    // The list is trimmed before a new mark joins, so it settles at limit + 1. The fifth mark
    // finds four, drops the first and makes four again, and the sixth does the same to the second.
    const std::vector<bool> dead = {true, true, false, false, false, false};
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->IsDead(), dead[i]) << i;
    for (SceneNode* node : nodes) node->Release();
}

TEST_F(BulletMarkTest, ALimitOfZeroGivesEveryMarkItsOwnInstance) {
    SetLimit(0);
    // 31 models times a limit of 0 leaves nothing to lend, so each mark has to get an object of
    // its own.
    EXPECT_TRUE(g_BulletMarkMgr->GetPool().empty());
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "floor.col");
    BulletMark* first = g_BulletMarkMgr->AddMark(0, HitFromEye(0, 0, 0), 0.0f);
    ASSERT_NE(first, nullptr);
    BulletMark* second = g_BulletMarkMgr->AddMark(0, HitFromEye(1, 0, 0), 0.0f);
    ASSERT_NE(second, nullptr);
    // The second mark has already pushed out the first, whose node is marked dead. The test holds
    // no reference to it, so these reads come before the next frame runs.
    EXPECT_NE(first->GetObject3D(), nullptr);
    EXPECT_NE(first->GetObject3D(), second->GetObject3D());
    EXPECT_EQ(g_BulletMarkMgr->GetMarks().size(), 1u) << "at most limit + 1";
    EXPECT_TRUE(first->GetNode()->IsDead());
    rig->Frames(2);
}

TEST_F(BulletMarkTest, ClearListRemovesEveryMarkExceptInCheckerMode) {
    rig->WriteCol("floor.col", FloorCol(kGround, kGround));
    BackgroundAddCollision(1, "floor.col");
    BulletMark* a = g_BulletMarkMgr->AddMark(0, HitFromEye(0, 0, 0), 0.0f);
    BulletMark* b = g_BulletMarkMgr->AddMark(0, HitFromEye(1, 0, 0), 0.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // In checker mode the clear call must leave the list and the nodes alone. The flag is global,
    // so it is switched off again right after the call.
    CheckStageScriptMgr_SetEnabled(true);
    BulletMarkClearList();
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(g_BulletMarkMgr->GetMarks().size(), 2u);
    EXPECT_FALSE(a->GetNode()->IsDead());
    // Held across the clear, which lets go of the mark, so that the node can still be asked
    // whether it is dead.
    SceneNode* nodeA = a->GetNode();
    nodeA->Grab();
    BulletMarkClearList();
    EXPECT_TRUE(g_BulletMarkMgr->GetMarks().empty());
    EXPECT_TRUE(nodeA->IsDead());
    nodeA->Release();
    // Returns 1 when there was a manager to destroy, against 0 when there was none. TearDown's own
    // call then finds none.
    EXPECT_EQ(BulletMarkMgr_Destroy(), 1);
    EXPECT_EQ(g_BulletMarkMgr, nullptr);
}

}  // namespace
