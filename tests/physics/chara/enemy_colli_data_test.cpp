// The enemy collision registry: records read at their own sizes, the joint tables, the fatal
// lookups, the zero fallback, freeing, and the reader's refusal of damaged items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "physics/chara/enemy_colli_data.h"
#include "support/framework/trap_catcher.h"
#include "support/physics/colli_item_writer.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::BankEntry;
using testsupport::Bytes;
using testsupport::EnemyItemDesc;

namespace {

// The bank loaded by the fixture and the one named in EnemyColliData_Load have to match, or the
// registry would find none of these items.
constexpr int32_t kEnemyBank = 8;

// Record order matters, because the tests index shapes by position and expect types 1, 9, 2, 3, 4,
// 0 in turn. Types 9 and 0 carry no shape data, so a reader stepping by one fixed record size
// would misread the later records.
EnemyItemDesc EnemyEveryType() {
    EnemyItemDesc desc;
    desc.records = {
        testsupport::EnemyCapsuleRecord(0, {1, 2, 3}, {0, 0, 0}, {0, 4, 0}, 0.5f),
        testsupport::EnemyColliRecord(9, 1, {0, 0, 0}, {}),
        testsupport::EnemySphereRecord(2, {0, 1, 0}, 1.25f),
        testsupport::EnemyTriangleRecord(1, {0, 0, 0}, {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}, 1.5f, {1, 1, 0}),
        testsupport::EnemyQuadRecord(0, {5, 0, 0}, {1, 0, 0}, {0, 0, 2}),
        testsupport::EnemyColliRecord(0, 2, {0, 0, 0}, {}),
    };
    // Three joints against six records keep the two counts distinguishable in the checks. Joint j
    // gets parameter word 41 + j.
    desc.jointCount = 3;
    desc.paramWords = {41, 42, 43};
    desc.gap = 8;
    return desc;
}

// The registry outlives a single test and refuses a number that is already taken. Without the
// FreeAll in TearDown, an entry left behind could make a later test's load return 0.
class EnemyColliDataTest : public testing::Test {
protected:
    void TearDown() override { EnemyColliData_FreeAll(); }
    // An item's position in the vector is the item index later passed to EnemyColliData_Load. A
    // failed ASSERT_TRUE leaves just this helper, so the calling test would still carry on.
    void LoadItems(const std::vector<Bytes>& items) {
        testsupport::BankLists lists(1);
        for (const Bytes& item : items) lists[0].push_back(BankEntry("KCCL", item));
        ASSERT_TRUE(m_Bank.Load(kEnemyBank, lists));
        // Text from loading the bank is dropped, so later searches see what the registry calls
        // print.
        m_Bank.Folder().ClearText();
    }
    testsupport::ColliBankFolder m_Bank;
};

TEST_F(EnemyColliDataTest, RecordsOfEveryTypeAreReadAtTheirOwnSizes) {
    LoadItems({testsupport::EnemyColliItem(EnemyEveryType())});
    ASSERT_EQ(EnemyColliData_Load(kEnemyBank, 0, 12), 1);
    int32_t count = 0;
    const EnemyColliShape* shapes = EnemyColliData_GetShapes(12, &count);
    ASSERT_EQ(count, 6);
    const int32_t types[] = {1, 9, 2, 3, 4, 0};
    const int32_t joints[] = {0, 1, 2, 1, 0, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shapes[i].type, types[i]) << i;
        EXPECT_EQ(shapes[i].joint, joints[i]) << i;
        EXPECT_EQ(shapes[i].reserved, 0x7E7E7E7E) << i;
    }
    ASSERT_NE(shapes[0].capsule, nullptr);
    EXPECT_FLOAT_EQ(shapes[0].offset[2], 3.0f);
    EXPECT_FLOAT_EQ(shapes[0].capsule->end1[1], 4.0f);
    EXPECT_FLOAT_EQ(shapes[0].capsule->radius, 0.5f);
    // The segment from (0, 0, 0) to (0, 4, 0) has half length 2, and adding the radius 0.5 gives
    // 2.5. Its midpoint gives the centre's y of 2.
    EXPECT_FLOAT_EQ(shapes[0].capsule->boundingRadius, 2.5f);
    EXPECT_FLOAT_EQ(shapes[0].capsule->centre[1], 2.0f);
    // A record of type 9 keeps its slot and is counted, but all four shape pointers are null, so
    // callers must check before following one.
    EXPECT_EQ(shapes[1].capsule, nullptr);
    EXPECT_EQ(shapes[1].sphere, nullptr);
    EXPECT_EQ(shapes[1].triangle, nullptr);
    EXPECT_EQ(shapes[1].quad, nullptr);
    ASSERT_NE(shapes[2].sphere, nullptr);
    EXPECT_FLOAT_EQ(shapes[2].sphere->radius, 1.25f);
    ASSERT_NE(shapes[3].triangle, nullptr);
    EXPECT_FLOAT_EQ(shapes[3].triangle->corner[2][1], 2.0f);
    // The circle through these corners has radius sqrt(2), about 1.41. Getting 1.5 back shows that
    // the stored radius is kept and not derived again on load.
    EXPECT_FLOAT_EQ(shapes[3].triangle->boundingRadius, 1.5f);
    EXPECT_FLOAT_EQ(shapes[3].triangle->centre[0], 1.0f);
    ASSERT_NE(shapes[4].quad, nullptr);
    EXPECT_FLOAT_EQ(shapes[4].quad->a[0], 1.0f);
    EXPECT_FLOAT_EQ(shapes[4].quad->b[2], 2.0f);
    EXPECT_FLOAT_EQ(shapes[4].offset[0], 5.0f);

    // The tables after the gap, verbatim; every count argument gets the record count.
    int32_t joints_n = 0, rag_n = 0, params_n = 0;
    const EnemyColliJoint* jointTable = EnemyColliData_GetJoints(12, &joints_n);
    const EnemyColliRag* rag = EnemyColliData_GetRag(12, &rag_n);
    const EnemyColliJointParam* params = EnemyColliData_GetJointParams(12, &params_n);
    EXPECT_EQ(joints_n, 6);
    EXPECT_EQ(rag_n, 6);
    EXPECT_EQ(params_n, 6);
    // The loop is bounded by the three joints and not by the returned counts: those are 6, and
    // using them would run past the tables' rows.
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t b = 0; b < 16; ++b) EXPECT_EQ(jointTable[j].bytes[b], testsupport::EnemyJointByte(j, b));
        for (int32_t b = 0; b < 12; ++b) EXPECT_EQ(rag[j].bytes[b], testsupport::EnemyRagByte(j, b));
        EXPECT_EQ(params[j].words[0], 41 + j);
        // The single lookup yields the address of row j inside the table, not a copy. With three
        // joints the valid range is 0 to 2, so 3 and -1 give null.
        EXPECT_EQ(EnemyColliData_GetJointParam(12, j), &params[j]);
    }
    EXPECT_EQ(EnemyColliData_GetJointParam(12, 3), nullptr);
    EXPECT_EQ(EnemyColliData_GetJointParam(12, -1), nullptr);
}

TEST_F(EnemyColliDataTest, ASecondLoadKeepsTheFirstDataAndMinusOneIsIgnored) {
    EnemyItemDesc other;
    other.records = {testsupport::EnemySphereRecord(0, {0, 0, 0}, 9.0f)};
    LoadItems({testsupport::EnemyColliItem(EnemyEveryType()), testsupport::EnemyColliItem(other)});
    ASSERT_EQ(EnemyColliData_Load(kEnemyBank, 0, 3), 1);
    // Returning 0 means nothing was stored. The count of 6 below proves it, since the refused item
    // has a single record.
    EXPECT_EQ(EnemyColliData_Load(kEnemyBank, 1, 3), 0);
    int32_t count = 0;
    EnemyColliData_GetShapes(3, &count);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(EnemyColliData_Load(kEnemyBank, 1, -1), 0);
    EXPECT_FALSE(EnemyColliData_Has(-1));
    // The same item loads under a free number, so the two zeros above came from the numbers 3 and
    // -1 and not from the item. A null count pointer is accepted.
    ASSERT_EQ(EnemyColliData_Load(kEnemyBank, 1, 4), 1);
    EXPECT_FLOAT_EQ(EnemyColliData_GetShapes(4, nullptr)[0].sphere->radius, 9.0f);
}

// An item described without joints still has its shapes, but each table lookup gives null, unlike
// the zero rows returned for an unregistered number.
TEST_F(EnemyColliDataTest, WithoutJointsTheTablesAreNull) {
    EnemyItemDesc desc;
    desc.records = {testsupport::EnemySphereRecord(0, {0, 0, 0}, 1.0f),
                    testsupport::EnemySphereRecord(1, {0, 0, 0}, 2.0f)};
    LoadItems({testsupport::EnemyColliItem(desc)});
    ASSERT_EQ(EnemyColliData_Load(kEnemyBank, 0, 7), 1);
    int32_t count = -1;
    EXPECT_NE(EnemyColliData_GetShapes(7, &count), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(EnemyColliData_GetJoints(7, nullptr), nullptr);
    EXPECT_EQ(EnemyColliData_GetRag(7, nullptr), nullptr);
    EXPECT_EQ(EnemyColliData_GetJointParams(7, nullptr), nullptr);
    EXPECT_EQ(EnemyColliData_GetJointParam(7, 0), nullptr);
}

// Nothing is loaded here, so 77 is unregistered. The shape, joint and rag lookups print their
// message and trap, which the catcher turns into a TrapRaised exception; parameter lookups return
// zeros instead.
TEST_F(EnemyColliDataTest, LookupsOfAMissingNumberAreFatalExceptJointParameters) {
    testsupport::TrapCatcher trap;
    struct Case {
        const char* message;
        // Lambdas without captures convert to plain function pointers, which lets three lookups
        // with different return types share one table.
        void (*lookup)();
    } cases[] = {
        {"ENEMY NO [77] COLLISION MISS", [] { EnemyColliData_GetShapes(77, nullptr); }},
        {"ENEMY NO [77] JOINT MISS", [] { EnemyColliData_GetJoints(77, nullptr); }},
        {"ENEMY NO [77] RAG MISS", [] { EnemyColliData_GetRag(77, nullptr); }},
    };
    for (const Case& c : cases) {
        m_Bank.Folder().ClearText();
        EXPECT_THROW(c.lookup(), testsupport::TrapRaised) << c.message;
        EXPECT_NE(m_Bank.Folder().Text().find(c.message), std::string::npos) << m_Bank.Folder().Text();
    }
    // The fallback leaves the count argument untouched, so -5 must survive. A caller has to
    // initialise its count before asking for parameters of an unregistered number.
    int32_t count = -5;
    const EnemyColliJointParam* zeros = EnemyColliData_GetJointParams(77, &count);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(count, -5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zeros[4].words[i], 0);
    ASSERT_NE(EnemyColliData_GetJointParam(77, 4), nullptr);
    EXPECT_EQ(EnemyColliData_GetJointParam(77, 4)->words[0], 0);
}

TEST_F(EnemyColliDataTest, FreeAndFreeAll) {
    LoadItems({testsupport::EnemyColliItem(EnemyEveryType())});
    for (int32_t number : {1, 2, 3}) ASSERT_EQ(EnemyColliData_Load(kEnemyBank, 0, number), 1);
    // Freeing 2 must leave its neighbours 1 and 3 in place, and freeing the unregistered 99 does
    // nothing. The freed number can then be loaded again.
    EnemyColliData_Free(2);
    EnemyColliData_Free(99);
    EXPECT_TRUE(EnemyColliData_Has(1));
    EXPECT_FALSE(EnemyColliData_Has(2));
    EXPECT_TRUE(EnemyColliData_Has(3));
    EXPECT_EQ(EnemyColliData_Load(kEnemyBank, 0, 2), 1);
    EnemyColliData_FreeAll();
    for (int32_t number : {1, 2, 3}) EXPECT_FALSE(EnemyColliData_Has(number));
}

TEST_F(EnemyColliDataTest, DerivedFieldsFollowFromTheOthers) {
    // The nines and the zero radius are stale values that must be overwritten. Half of the length
    // 6 plus the radius 1 gives a bounding radius of 4.
    EnemyColliCapsule capsule{{0, 0, 0}, {0, 6, 0}, 1.0f, 0.0f, {9, 9, 9}};
    EnemyColliData_DeriveCapsule(&capsule);
    EXPECT_FLOAT_EQ(capsule.centre[1], 3.0f);
    EXPECT_FLOAT_EQ(capsule.boundingRadius, 4.0f);
    // Both a and b lie 2 from the origin, so a circle centred there and passing through them has
    // radius 2.
    EnemyColliQuad quad{{2, 0, 0}, {0, 0, 2}, 0, {9, 9, 9}, 0, {9, 9, 9}};
    EnemyColliData_DeriveQuad(&quad);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(quad.centre1[i], 0.0f, 1e-5f);
        EXPECT_NEAR(quad.centre2[i], 0.0f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(quad.radius1, 2.0f);
    // The circle through three corners of a right triangle has its centre on the hypotenuse.
    const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 2, 0};
    float centre[3];
    // The right angle is at a, so the centre is the midpoint of b and c: (4 + 0) / 2 = 2 and (0 +
    // 2) / 2 = 1.
    EnemyColliData_Circumcentre(centre, a, b, c);
    EXPECT_NEAR(centre[0], 2.0f, 1e-5f);
    EXPECT_NEAR(centre[1], 1.0f, 1e-5f);
}

// Truncated and patched items must be refused. Randomly damaged ones may still load, since damage
// can miss the structure, and then their pointers must agree with their types.
TEST_F(EnemyColliDataTest, DamagedItemsAreRefusedWithAMessage) {
    const Bytes valid = testsupport::EnemyColliItem(EnemyEveryType());
    std::vector<Bytes> items;
    // The lengths run 0, 3, 6 and so on, always below the full size, so the intact item is not
    // among them.
    for (size_t length = 0; length < valid.size(); length += 3) items.emplace_back(valid.begin(), valid.begin() + length);
    const size_t truncations = items.size();
    // Counts and offsets that reach outside.
    auto patched = [&](size_t at, int32_t word) {
        Bytes b = valid;
        std::memcpy(&b[at], &word, 4);
        return b;
    };
    items.push_back(patched(4, 0x7FFFFFF0));
    items.push_back(patched(4, -16));
    items.push_back(patched(8, -1));
    items.push_back(patched(8, 0x40000000));
    const size_t patches = items.size();
    // A fixed seed makes a failing item reproducible by its index.
    testsupport::SeededMutator mutator(530);
    const std::string text(valid.begin(), valid.end());
    for (int i = 0; i < 300; ++i) {
        const std::string damaged = mutator.Damage(text, 6, i % 2 == 0 ? 24 : 0, i % 4 == 0);
        items.emplace_back(damaged.begin(), damaged.end());
    }
    LoadItems(items);
    for (size_t i = 0; i < patches; ++i) {
        m_Bank.Folder().ClearText();
        // Each item gets its own unused number, so a 0 cannot come from a number already being
        // taken.
        EXPECT_EQ(EnemyColliData_Load(kEnemyBank, static_cast<int32_t>(i), 100 + static_cast<int32_t>(i)), 0) << i;
        EXPECT_FALSE(EnemyColliData_Has(100 + static_cast<int32_t>(i)));
        EXPECT_NE(m_Bank.Folder().Text().find("malformed"), std::string::npos) << i;
    }
    EXPECT_GT(truncations, 10u);
    for (size_t i = patches; i < items.size(); ++i) {
        const int32_t number = 100 + static_cast<int32_t>(i);
        if (EnemyColliData_Load(kEnemyBank, static_cast<int32_t>(i), number) == 0) continue;
        int32_t count = 0;
        const EnemyColliShape* shapes = EnemyColliData_GetShapes(number, &count);
        for (int32_t s = 0; s < count; ++s) {
            const int32_t t = shapes[s].type;
            EXPECT_EQ(shapes[s].capsule != nullptr, t == 1);
            EXPECT_EQ(shapes[s].quad != nullptr, t == 4);
        }
    }
    m_Bank.Folder().ClearText();
    // The index lies past the end of the list, and the message has to name it.
    EXPECT_EQ(EnemyColliData_Load(kEnemyBank, 9999, 5), 0);
    EXPECT_NE(m_Bank.Folder().Text().find("no item 9999"), std::string::npos);
}

}  // namespace
