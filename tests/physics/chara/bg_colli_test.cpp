// Background sets: the strip rule, bounds, attribute filters, ray and sphere queries, movable
// and one-frame sets, the set keys and the reader's refusal of damaged items.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "physics/chara/bg_colli.h"
#include "physics/chara/bg_colli_mgr.h"
#include "physics/chara/colli_hit_info.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/framework/trap_catcher.h"
#include "support/physics/colli_item_writer.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::BankEntry;
using testsupport::BgGroupDesc;
using testsupport::BgItemDesc;
using testsupport::Bytes;
using testsupport::ColliVertex;

namespace {

// Builds background collision items in memory, loads them into a bank and checks how the sets made
// from them answer ray, sphere and ground queries. The usual path is to write items, pass them to
// LoadItems, create sets by bank and item number and look them up by key. Query results are shared
// state: a ray or sphere test has to run first, and the BgColli_GetHit functions then read
// fraction, normal, point, attribute or owner of the last hit. The manager is a global that SetUp
// creates as a task, so TearDown deletes the sets and then the task system.
constexpr int32_t kBgBank = 8;

// Serves as an identity tag: tests compare its address with BgColli_GetHitOwner to tell which set
// was hit.
class BgOwner : public ColliHitListener {
public:
    int32_t OnHit(ColliHitInfo*) override { return 0; }
};

// A 20 x 20 floor at height y whose normal points up.
std::vector<ColliVertex> BgFloor(float y, float x = 0.0f) {
    // The order sets the facing. The first triangle has edges (0,0,20) and (20,0,0), whose cross
    // product is (0,400,0), so it points up. The second is (v3, v2, v4) by the strip rule and
    // points up too. Reordering the vertices would swap front and back faces in the cull and flip
    // checks.
    return {{x - 10, y, -10}, {x - 10, y, 10}, {x + 10, y, -10}, {x + 10, y, 10}};
}

Bytes BgFloorItem(float y, int32_t attribute, float x = 0.0f) {
    return testsupport::BgColliItem(testsupport::BgSingleStrip(BgFloor(y, x), attribute));
}

// The comparison is exact because corners are expected to pass through the item unchanged. The w
// component is not looked at.
bool BgSame(const KaVector& v, const ColliVertex& want) { return v.x == want[0] && v.y == want[1] && v.z == want[2]; }

// The fixture starts a fresh task system and manager for each test, so keys, counters and carried
// hit data of the manager can be checked from a known start. m_Bank is declared before m_Tasks and
// is therefore destroyed after it.
class BgColliTest : public testing::Test {
protected:
    void SetUp() override {
        m_Tasks = std::make_unique<MlTaskSystem>();
        // The task tree owns the root and the manager below it. Nothing here deletes them by hand;
        // resetting m_Tasks has to leave g_CBgColliMgr null.
        m_Root = new MlTask(m_Tasks.get());
        m_Mgr = CBgColliMgr_Create(m_Root);
        ASSERT_NE(m_Mgr, nullptr);
    }
    void TearDown() override {
        // The sets go first, while the manager still exists.
        BgColli_DeleteAll();
        m_Tasks.reset();
        EXPECT_EQ(g_CBgColliMgr, nullptr);
    }
    // An item's position in the vector is its item number in the bank, which is what Key and the
    // create calls refer to. A failed assertion leaves this helper but not the calling test.
    void LoadItems(const std::vector<Bytes>& items, const char* tag = "KBCL") {
        testsupport::BankLists lists(1);
        for (const Bytes& item : items) lists[0].push_back(BankEntry(tag, item));
        ASSERT_TRUE(m_Bank.Load(kBgBank, lists));
    }
    int32_t Key(int32_t item) const { return BgColli_StaticKey(kBgBank, item, 0); }
    // The key must belong to an existing set, since the result of BgColli_FindSet is dereferenced
    // at once. Tests that expect a missing set call BgColli_FindSet themselves. Groups are
    // numbered through all blocks of the item.
    const BgColliGroup& Group(int32_t key, size_t g = 0) const { return *BgColli_FindSet(key)->groups.at(g); }
    int32_t Ray(float x, float y, float z, float dx, float dy, float dz, int32_t flip = 0, int32_t type = 0,
                int32_t cull = 0) {
        // The start is a point (w 1) and the second vector a displacement (w 0), not a unit
        // direction. Its length is the length of the ray, and fractions are measured along it:
        // from y 2 with dy -4, a floor at 0 is met at 0.5.
        const BgColliSegment s{{x, y, z, 1}, {dx, dy, dz, 0}};
        return BgColli_RayTest(&s, flip, type, cull);
    }

    testsupport::ColliBankFolder m_Bank;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    CBgColliMgr* m_Mgr = nullptr;
};

TEST_F(BgColliTest, StripsMakeTrianglesWithThePreviousTwoVerticesCarriedAcross) {
    // With P1 the previous vertex and P2 the one before it, a vertex in an even list gives (P2,
    // P1, V) and in an odd list (P1, P2, V). Lists 0 and 1 give no triangle. In the second case v3
    // is the third vertex but stands in list 1, so v4 in list 2 makes the single triangle (v2, v3,
    // v4).
    const ColliVertex v1{0, 0, 0}, v2{1, 0, 0}, v3{0, 0, 1}, v4{1, 0, 1}, v5{2, 0, 2};
    struct Case {
        const char* name;
        std::vector<testsupport::BgStrip> strips;
        std::vector<std::array<ColliVertex, 3>> triangles;
    } cases[] = {
        {"one-vertex lists", {testsupport::BgStripOfVertices({v1, v2, v3, v4})}, {{v1, v2, v3}, {v3, v2, v4}}},
        {"list index, not vertex index", {{{v1, v2}, {v3}, {v4}}}, {{v2, v3, v4}}},
        {"empty lists use the carried vertices", {{{v1}, {v2}}, {{}, {}, {v3}, {v4}}}, {{v1, v2, v3}, {v3, v2, v4}}},
        {"several vertices of one list share its parity", {{{v1}, {v2}, {v3, v4, v5}}},
         {{v1, v2, v3}, {v2, v3, v4}, {v3, v4, v5}}},
    };
    // Items are written and created in the order of the cases, so this counter is both the case
    // index and the item number.
    int32_t item = 0;
    std::vector<Bytes> items;
    for (const Case& c : cases) {
        BgGroupDesc group;
        group.radius = 100;
        group.strips = c.strips;
        BgItemDesc desc;
        desc.blocks.push_back({group});
        items.push_back(testsupport::BgColliItem(desc));
    }
    LoadItems(items);
    for (const Case& c : cases) {
        // Creation returns nothing, so success is judged by finding the key afterwards.
        BgColli_CreateSet(kBgBank, item, nullptr, 0, nullptr);
        ASSERT_NE(BgColli_FindSet(Key(item)), nullptr) << c.name;
        const auto& tris = Group(Key(item)).triangles;
        ASSERT_EQ(tris.size(), c.triangles.size()) << c.name;
        for (size_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(BgSame(tris[t].corner[k], c.triangles[t][k])) << c.name << " " << t;
        ++item;
    }
}

TEST_F(BgColliTest, TheCarriedVerticesCrossGroupsAndSets) {
    const ColliVertex v1{0, 0, 0}, v2{4, 0, 0}, v3{0, 0, 4}, v4{4, 0, 4};
    BgGroupDesc ends;  // leaves v1, v2 as the previous two
    ends.radius = 100;
    ends.strips = {{{v1}, {v2}}};
    BgGroupDesc uses;
    uses.radius = 100;
    uses.strips = {{{}, {}, {v3}}};
    BgItemDesc groups;
    // Each group sits in a block of its own, yet the second is read back as group 1 of the set.
    groups.blocks = {{ends}, {uses}};
    BgItemDesc first;
    first.blocks = {{ends}};
    BgItemDesc second;
    BgGroupDesc carry = uses;
    carry.strips = {{{}, {}, {}, {v4}}};
    second.blocks = {{carry}};
    LoadItems({testsupport::BgColliItem(groups), testsupport::BgColliItem(first), testsupport::BgColliItem(second)});
    // This set ends with v2 and v3 as the previous two vertices.
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    ASSERT_EQ(Group(Key(0), 1).triangles.size(), 1u);
    EXPECT_TRUE(BgSame(Group(Key(0), 1).triangles[0].corner[0], v1));
    EXPECT_TRUE(BgSame(Group(Key(0), 1).triangles[0].corner[2], v3));
    // Creating item 1 makes v1 and v2 the previous two again, which item 2 relies on. Without this
    // step item 2 would start from v2 and v3 and give (v3, v2, v4) instead of (v2, v1, v4). The
    // order of the three creates is therefore part of the test.
    BgColli_CreateSet(kBgBank, 1, nullptr, 0, nullptr);
    BgColli_CreateSet(kBgBank, 2, nullptr, 0, nullptr);
    // Index 3 is odd: (P1, P2, V) with P2 = v1, P1 = v2.
    const BgColliTriangle& t = Group(Key(2)).triangles.at(0);
    EXPECT_TRUE(BgSame(t.corner[0], v2));
    EXPECT_TRUE(BgSame(t.corner[1], v1));
    EXPECT_TRUE(BgSame(t.corner[2], v4));
}

TEST_F(BgColliTest, BoundsAreTruncatedHalvesOfTheCorners) {
    const struct {
        float coordinate;
        int32_t bound;
    } rows[] = {{3.9f, 1}, {-3.9f, -1}, {1.0f, 0}, {-1.0f, 0}, {-2.0f, -1}, {7.0f, 3}, {5e9f, INT32_MAX},
                {-5e9f, INT32_MIN}, {NAN, 0}};
    // Halving comes first, then truncation towards zero: 3.9 gives 1.95 and so 1, and -3.9 gives
    // -1, not -2. Half of 5e9 does not fit in 32 bits and is held at the limit, and NaN becomes 0.
    for (const auto& row : rows) EXPECT_EQ(BgColli_Bound(row.coordinate), row.bound) << row.coordinate;

    LoadItems({testsupport::BgColliItem(testsupport::BgSingleStrip({{-3.9f, 1.0f, 7.0f}, {3.9f, -2.0f, 0.5f}, {0, 5, -7}}, 0))});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    const BgColliTriangle& t = Group(Key(0)).triangles.at(0);
    // The order is minimum x, y, z and then maximum x, y, z. For y the corners 1, -2 and 5 give 0,
    // -1 and 2, hence -1 and 2.
    const int32_t want[6] = {-1, -1, -3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.bounds[i], want[i]) << i;
}

TEST_F(BgColliTest, QueryTypesSelectAttributes) {
    // Accepted attributes 0..12 per query type, as bit sets.
    auto except = [](std::initializer_list<int> out) {
        // Thirteen bits, one for each attribute 0 to 12.
        uint32_t bits = 0x1FFF;
        for (int a : out) bits &= ~(1u << a);
        return bits;
    };
    auto only = [](std::initializer_list<int> in) {
        uint32_t bits = 0;
        for (int a : in) bits |= 1u << a;
        return bits;
    };
    // The index is the query type and bit a tells whether attribute a is accepted. For example
    // accepts[7] has bits 9 and 10 set, so type 7 takes those two attributes alone.
    const uint32_t accepts[] = {except({8}),        except({8, 9, 10}), except({5, 8, 11}), 0x1FFF,
                                only({8}),          only({9}),          only({10}),         only({9, 10}),
                                only({5}),          except({8, 9}),     except({5, 8, 9, 10}), except({8, 9, 10}),
                                0x1FFF,             0x1FFF};
    for (int32_t type = 0; type < 14; ++type)
        for (int32_t a = 0; a <= 12; ++a)
            EXPECT_EQ(BgColli_AttributeFilter(type, a), ((accepts[type] >> a) & 1u) != 0) << type << "/" << a;

    // Through a query: among types 0..7 a floor of attribute 8 is found by type 4 (and type 3,
    // which takes any attribute).
    LoadItems({BgFloorItem(0, 8)});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    for (int32_t type = 0; type <= 7; ++type)
        EXPECT_EQ(Ray(1, 1, 1, 0, -2, 0, 0, type), type == 3 || type == 4 ? 1 : 0) << type;
    // Types 5 to 7 missed after type 4 hit, so this also shows that a miss leaves the attribute of
    // the last hit in place.
    EXPECT_EQ(BgColli_GetHitAttribute(), 8);
}

TEST_F(BgColliTest, RayFractionsHaveToleranceAtBothEnds) {
    LoadItems({BgFloorItem(0, 1)});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    // A ray that falls 0.9995 from height 1 reaches the plane at 1 / 0.9995, about 1.0005. That is
    // accepted and reported as 1. A fall of 0.998 would need 1.002 and misses. A start slightly
    // below the floor gives -0.0005, which is reported as 0.
    const struct {
        const char* name;
        float startY, dy;
        int32_t hit;
        float fraction;
    } rows[] = {
        {"ends 0.0005 short", 1.0f, -0.9995f, 1, 1.0f},
        {"ends 0.002 short", 1.0f, -0.998f, 0, 0.0f},
        {"starts 0.0005 past", -0.0005f, -1.0f, 1, 0.0f},
        {"starts 0.002 past", -0.002f, -1.0f, 0, 0.0f},
        {"halfway", 2.0f, -4.0f, 1, 0.5f},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(Ray(1, row.startY, 1, 0, row.dy, 0), row.hit) << row.name;
        if (row.hit != 0) {
            // The tolerance of 1e-4 is tighter than the 0.0005 overshoot, so an unclamped fraction
            // would fail here.
            EXPECT_NEAR(BgColli_GetHitFraction(), row.fraction, 1e-4f) << row.name;
        }
    }
    // Every component below 0.001: no ray at all, even on the floor.
    EXPECT_EQ(Ray(1, 0.0004f, 1, 0.0009f, -0.0009f, 0.0009f), 0);
    // One component above 0.001 is enough to make a ray; it meets the floor at 0.0004 / 0.0011,
    // about 0.36.
    EXPECT_EQ(Ray(1, 0.0004f, 1, 0.0f, -0.0011f, 0.0f), 1);
}

TEST_F(BgColliTest, CullSkipsBackFacesAndFlipTurnsTheirNormal) {
    LoadItems({BgFloorItem(0, 1)});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    KaVector n;
    // The ray rises from below and meets the back of the floor. The last three arguments are flip,
    // type and cull.
    ASSERT_EQ(Ray(1, -1, 1, 0, 2, 0, 0, 0, 1), 0);
    ASSERT_EQ(Ray(1, -1, 1, 0, 2, 0, 0, 0, 0), 1);
    BgColli_GetHitNormal(&n);
    // Without flip the stored normal is returned, here along the ray instead of against it.
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    ASSERT_EQ(Ray(1, -1, 1, 0, 2, 0, 1, 0, 0), 1);
    BgColli_GetHitNormal(&n);
    EXPECT_FLOAT_EQ(n.y, -1.0f);
    // A front face is neither culled nor flipped.
    ASSERT_EQ(Ray(1, 1, 1, 0, -2, 0, 1, 0, 1), 1);
    BgColli_GetHitNormal(&n);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    KaVector p;
    BgColli_GetHitPoint(&p);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    // Outside the triangles' edges nothing is hit.
    EXPECT_EQ(Ray(11, 1, 1, 0, -2, 0), 0);
}

TEST_F(BgColliTest, SphereTestsFindTheNearestOrTheFirstHit) {
    // Item 0 (smaller key, searched first) lies lower than item 1.
    LoadItems({BgFloorItem(-1, 1), BgFloorItem(0, 2)});
    BgOwner lower, upper;
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, &lower);
    BgColli_CreateSet(kBgBank, 1, nullptr, 0, &upper);
    // The sphere's centre is 1.5 above the lower floor and 0.5 above the upper one, so both are
    // within its radius of 2.
    const BgColliSphere sphere{{0, 0.5f, 0, 1}, 2.0f};
    const KaVector end{0, 0.5f, 0, 1};
    KaVector out;
    // Passing an output vector selects the nearest hit. The fraction is distance over radius: 0.5
    // / 2 = 0.25 for the upper floor.
    ASSERT_EQ(BgColli_SphereTest(&sphere, &end, 0, &out, 0, 0), 1);
    EXPECT_NEAR(BgColli_GetHitFraction(), 0.25f, 1e-5f);
    EXPECT_EQ(BgColli_GetHitAttribute(), 2);
    EXPECT_EQ(BgColli_GetHitOwner(), &upper);
    // With a null output the search stops at the first set hit in key order, so the farther lower
    // floor wins with 1.5 / 2 = 0.75.
    ASSERT_EQ(BgColli_SphereTest(&sphere, &end, 0, nullptr, 0, 0), 1);
    EXPECT_NEAR(BgColli_GetHitFraction(), 0.75f, 1e-5f);
    EXPECT_EQ(BgColli_GetHitOwner(), &lower);

    // The touch case (type 3, first hit) reports the plane point itself; otherwise the point is
    // moved back by the radius towards the end point.
    KaVector contact;
    ASSERT_EQ(BgColli_SphereTest(&sphere, &end, 0, nullptr, 3, 0), 1);
    BgColli_GetContactPoint(&contact);
    EXPECT_NEAR(contact.y, -1.0f, 1e-5f);
    ASSERT_EQ(BgColli_SphereTest(&sphere, &end, 0, nullptr, 0, 0), 1);
    BgColli_GetContactPoint(&contact);
    // The plane point at y -1 moved up by the radius 2 gives 1.
    EXPECT_NEAR(contact.y, 1.0f, 1e-5f);

    // Out of reach: a sphere well above both floors.
    const BgColliSphere high{{0, 5, 0, 1}, 2.0f};
    const KaVector highEnd{0, 5, 0, 1};
    EXPECT_EQ(BgColli_SphereTest(&high, &highEnd, 0, &out, 0, 0), 0);
}

TEST_F(BgColliTest, AMovableSetIsHitWhereItsMatrixPutsIt) {
    LoadItems({BgFloorItem(0, 1)});
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    const int32_t key = BgColli_CreateMovableSet(kBgBank, 0, &identity, nullptr);
    EXPECT_EQ(key, BG_COLLI_MOVABLE_KEY_BASE);
    EXPECT_EQ(BgColli_IsSetMovable(key), 1);
    KaMatrix moved = identity;
    KaMatrixRotateYAng(&moved, &moved, 0x4000);
    // The translation is written after the turn, so the set's origin lands at (100, 5, 0) whatever
    // the turn does to the translation part.
    moved.m[12] = 100.0f;
    moved.m[13] = 5.0f;
    BgColli_SetMatrix(key, &moved);
    // The floor's original place must be empty once the matrix has moved it.
    EXPECT_EQ(Ray(0, 10, 0, 0, -10, 0), 0);
    // The point lies 3 and 2 away from the set's origin in x and z. A hit point left in the set's
    // own space, or turned the wrong way on its return to world space, would not come out as (103,
    // 5, 2).
    ASSERT_EQ(Ray(103, 10, 2, 0, -10, 0), 1);
    KaVector p;
    BgColli_GetHitPoint(&p);
    EXPECT_NEAR(p.x, 103.0f, 1e-3f);
    EXPECT_NEAR(p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(p.z, 2.0f, 1e-3f);
    EXPECT_NEAR(BgColli_GetHitFraction(), 0.5f, 1e-4f);
    const BgColliSphere sphere{{103, 6, 2, 1}, 2.0f};
    KaVector out;
    ASSERT_EQ(BgColli_SphereTest(&sphere, &sphere.centre, 0, &out, 0, 0), 1);
    BgColli_GetHitPoint(&p);
    EXPECT_NEAR(p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(p.x, 103.0f, 1e-3f);

    // The number advances whether or not the key was free; a missing key moves or deletes nothing.
    EXPECT_EQ(BgColli_CreateMovableSet(kBgBank, 0, &identity, nullptr), BG_COLLI_MOVABLE_KEY_BASE + 1);
    // Neither call may touch an existing set, which the count of 2 confirms.
    BgColli_SetMatrix(0x12345, &identity);
    BgColli_DeleteSetByKey(0x12345);
    EXPECT_EQ(BgColli_GetSetCount(), 2);
    BgColli_DeleteMovableSet(key);
    EXPECT_EQ(BgColli_GetSetCount(), 1);
}

TEST_F(BgColliTest, OneFrameSetsLastUntilTheManagersPostAfterChildren) {
    LoadItems({BgFloorItem(-50, 1)});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    // Despite its name this is a flat patch at y 0, 10 by 10, well above the static floor at -50.
    const KaVector wall[4] = {{-5, 0, -5, 1}, {-5, 0, 5, 1}, {5, 0, -5, 1}, {5, 0, 5, 1}};
    EXPECT_EQ(BgColli_CreateFrameSet(wall, 4, 3, nullptr), BG_COLLI_FRAME_KEY_BASE);
    // Three vertices are the smallest strip allowed. They cover the half where x + z is at most 0,
    // so the ray at (1, 1) below meets the four-vertex set.
    EXPECT_EQ(BgColli_CreateFrameSet(wall, 3, 3, nullptr), BG_COLLI_FRAME_KEY_BASE + 1);
    // Type 11 sees only the one-frame sets.
    ASSERT_EQ(Ray(1, 1, 1, 0, -100, 0, 0, BG_COLLI_QUERY_FRAME_SETS), 1);
    EXPECT_EQ(BgColli_GetHitAttribute(), 3);
    // At (8, 8) the ray passes beside the patch and crosses the static floor. The frame type must
    // not see that floor, while type 0 in the next check does.
    EXPECT_EQ(Ray(8, 1, 8, 0, -100, 0, 0, BG_COLLI_QUERY_FRAME_SETS), 0);
    EXPECT_EQ(Ray(8, 1, 8, 0, -100, 0, 0, 0), 1);
    // Running the post step removes both frame sets and restarts their numbering, so the base key
    // is handed out again below. The static set stays.
    m_Tasks->RunPost();
    EXPECT_EQ(BgColli_FindSet(BG_COLLI_FRAME_KEY_BASE), nullptr);
    EXPECT_EQ(BgColli_FindSet(BG_COLLI_FRAME_KEY_BASE + 1), nullptr);
    EXPECT_NE(BgColli_FindSet(Key(0)), nullptr);
    EXPECT_EQ(BgColli_CreateFrameSet(wall, 4, 3, nullptr), BG_COLLI_FRAME_KEY_BASE);
}

TEST_F(BgColliTest, BrokenInvariantsStopInTheErrorTrap) {
    // While this object lives, the error trap arrives as a TrapRaised exception that the test can
    // expect.
    testsupport::TrapCatcher trap;
    const KaVector strip[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    EXPECT_THROW(BgColli_CreateFrameSet(strip, 2, 0, nullptr), testsupport::TrapRaised);
    EXPECT_EQ(BgColli_GetSetCount(), 0);
    for (int32_t i = 0; i < BG_COLLI_FRAME_SETS_MAX; ++i) BgColli_CreateFrameSet(strip, 3, 0, nullptr);
    EXPECT_THROW(BgColli_CreateFrameSet(strip, 3, 0, nullptr), testsupport::TrapRaised);
    // The refused create must not have added a set or pushed an old one out.
    EXPECT_EQ(BgColli_GetSetCount(), BG_COLLI_FRAME_SETS_MAX);
}

TEST_F(BgColliTest, UniqueSetsRetryKeysInWrappingArithmetic) {
    LoadItems({BgFloorItem(0, 1), BgFloorItem(0, 1)});
    BgColli_CreateSet(kBgBank, 1, nullptr, 0, nullptr);
    // The try number goes into the top byte of the key, the bank into the next part and the item
    // into the low bits. Item 1 of bank 8 is 0x00080001, already taken, so try 1 gives 0x01080001.
    EXPECT_EQ(BgColli_CreateSetUnique(kBgBank, 1, nullptr, 0, nullptr), Key(1) + 0x1000000);
    BgOwner first, wrapped;
    EXPECT_EQ(BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, &first), Key(0));
    // With try 0 above, this takes the 128 keys from 0x00080000 to 0x7F080000, the last ones that
    // are positive.
    for (int32_t k = 1; k < 128; ++k) BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, &first);
    // Try 128 wraps to a negative key, which the map orders before every other.
    const int32_t key128 = BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, &wrapped);
    EXPECT_EQ(key128, static_cast<int32_t>(0x80080000u));
    EXPECT_EQ(BgColli_StaticKey(kBgBank, 0, 255), static_cast<int32_t>(0xFF080000u));
    const BgColliSphere sphere{{0, 0.5f, 0, 1}, 2.0f};
    // The floors coincide, so distance cannot separate them. The null output asks for the first
    // hit in key order, and the negative key comes first.
    ASSERT_EQ(BgColli_SphereTest(&sphere, &sphere.centre, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(BgColli_GetHitOwner(), &wrapped);

    // Uses up the remaining tries, so the next create has no key left and traps.
    for (int32_t k = 129; k < BG_COLLI_UNIQUE_TRIES; ++k) BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, nullptr);
    testsupport::TrapCatcher trap;
    EXPECT_THROW(BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, nullptr), testsupport::TrapRaised);
    // Frees the key of try 0 alone. The search starts again from the lowest try, so that key is
    // the next one given out.
    BgColli_DeleteSet(kBgBank, 0);
    EXPECT_EQ(BgColli_CreateSetUnique(kBgBank, 0, nullptr, 0, nullptr), Key(0));
}

TEST_F(BgColliTest, PlacementAndGroundHeight) {
    LoadItems({BgFloorItem(2, 1)});
    const KaVector at{50, 3, 0, 1};
    BgColli_CreateSet(kBgBank, 0, &at, 0x4000, nullptr);
    KaVector position;
    ASSERT_EQ(BgColli_GetSetPosition(Key(0), &position), 1);
    EXPECT_NEAR(position.x, 50.0f, 1e-4f);
    // The placement height 3 and the floor's own height 2 add up to 5.
    EXPECT_NEAR(position.y, 5.0f, 1e-4f);
    float height = 0.0f;
    // The floor now spans x 40 to 60 and z -10 to 10, so this point is above it near a corner, and
    // x 70 is outside.
    const KaVector probe{58, 50, 8, 1};
    ASSERT_EQ(BgColli_GetGroundHeight(&probe, &height, 0), 1);
    EXPECT_NEAR(height, 5.0f, 1e-4f);
    const KaVector outside{70, 50, 0, 1};
    EXPECT_EQ(BgColli_GetGroundHeight(&outside, &height, 0), 0);
    // The key is taken: a second create changes nothing.
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    // Had the second create replaced the set, its missing placement would have moved x away from
    // 50.
    ASSERT_EQ(BgColli_GetSetPosition(Key(0), &position), 1);
    EXPECT_NEAR(position.x, 50.0f, 1e-4f);
}

TEST_F(BgColliTest, SetsWithoutBoundsTestEveryGroup) {
    BgItemDesc desc = testsupport::BgSingleStrip(BgFloor(0), 1);
    // The item carries no bounds, so the reader marks the set and its groups as untested by
    // radius.
    desc.bounds = false;
    desc.blocks[0][0].radius = 0.0f;  // not written
    desc.radius = 100.0f;
    LoadItems({testsupport::BgColliItem(desc)});
    BgColli_CreateSet(kBgBank, 0, nullptr, 0, nullptr);
    const BgColliSet* set = BgColli_FindSet(Key(0));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->noBounds, 1);
    EXPECT_EQ(set->groups.at(0)->alwaysTest, 1);
    // The ray is 9 away from the centre in x and z, which a group radius of 0 would reject if it
    // were used.
    EXPECT_EQ(Ray(9, 1, 9, 0, -2, 0), 1);
}

TEST_F(BgColliTest, DamagedItemsAreRefusedWithAMessageAndLoadNothing) {
    BgItemDesc desc = testsupport::BgSingleStrip(BgFloor(0), 4);
    // The second block holds two groups, and their extra strip has lists of two, zero and one
    // vertices, so cuts and damage can fall on varied counts.
    BgGroupDesc second = desc.blocks[0][0];
    second.strips.push_back({{{1, 1, 1}, {2, 2, 2}}, {}, {{3, 3, 3}}});
    desc.blocks.push_back({second, second});
    const Bytes valid = testsupport::BgColliItem(desc);
    std::vector<Bytes> items;
    // Every truncation, followed in the bank by more data that must not be read.
    for (size_t length = 0; length < valid.size(); length += 4) items.emplace_back(valid.begin(), valid.begin() + length);
    const size_t truncations = items.size();
    // The fixed seed makes the same damage on every run, so a failure can be repeated.
    testsupport::SeededMutator mutator(53);
    const std::string text(valid.begin(), valid.end());
    for (int i = 0; i < 200; ++i) {
        const std::string damaged = mutator.Damage(text, 4, 0, i % 3 == 0);
        items.emplace_back(damaged.begin(), damaged.end());
    }
    // The intact item comes last to show that the reader and manager still work after all the
    // damaged ones.
    items.push_back(valid);
    LoadItems(items);
    m_Bank.Folder().ClearText();
    for (size_t i = 0; i < truncations; ++i) {
        BgColli_CreateSet(kBgBank, static_cast<int32_t>(i), nullptr, 0, nullptr);
        EXPECT_EQ(BgColli_FindSet(Key(static_cast<int32_t>(i))), nullptr) << i;
    }
    EXPECT_NE(m_Bank.Folder().Text().find("malformed"), std::string::npos);
    // No result is checked for the damaged items, since a changed byte may still leave a readable
    // item. The point is that creating them does not crash or trap.
    for (size_t i = truncations; i < items.size(); ++i) BgColli_CreateSet(kBgBank, static_cast<int32_t>(i), nullptr, 0, nullptr);
    const int32_t last = static_cast<int32_t>(items.size() - 1);
    ASSERT_NE(BgColli_FindSet(Key(last)), nullptr);
    EXPECT_EQ(Ray(1, 1, 1, 0, -2, 0), 1);
    // Clears the earlier messages so that the search below sees just the one for the absent item.
    m_Bank.Folder().ClearText();
    BgColli_CreateSet(kBgBank, 5000, nullptr, 0, nullptr);
    EXPECT_EQ(BgColli_FindSet(Key(5000)), nullptr);
    EXPECT_NE(m_Bank.Folder().Text().find("no item 5000"), std::string::npos);
}

}  // namespace
