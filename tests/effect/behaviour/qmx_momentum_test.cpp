// The behaviour base: the type table and its registration, the instance life driven by the node
// passes, essence lookup, parameter setters, and the time and seed sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/behaviour/mom_matrix.h"
#include "effect/behaviour/qmx_momentum_types.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_node_record.h"
#include "mom_blocks.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomRef;
using testsupport::MomSetDesc;
using testsupport::SceneMomRef;

TEST(QmxMomTypeTable, RegistersInItsOrderWithTheTagsOfEachType) {
    // The positions matter here, not only the ids: 106 and 107 come before 102, and 301 comes near
    // the end. A new type needs its entry in this list as well, because the loop runs to
    // QMX_MOM_TYPE_COUNT and indexes the list without a check.
    const std::vector<uint32_t> order = {100, 106, 107, 102, 103, 104, 105, 110, 108, 120, 121, 150, 151, 200,
                                         201, 202, 250, 251, 300, 302, 401, 600, 402, 403, 700, 750, 751, 800,
                                         900, 901, 1000, 1001, 1002, 1100, 404, 1200, 301, 1003, 1004, 1005};
    const QmxMomTypeRow* rows[QMX_MOM_TYPE_COUNT];
    QmxMomTypesInRegistrationOrder(rows);
    for (int32_t i = 0; i < QMX_MOM_TYPE_COUNT; ++i) {
        ASSERT_NE(rows[i], nullptr) << "position " << i;
        EXPECT_EQ(rows[i]->typeId, order[size_t(i)]) << "position " << i;
    }
    // Tags are not unique: 100, 403 and 700 share one, and so do 300 and 404, and 1000 and 1001. A
    // type must therefore be identified by its id, and the tag cannot be used to look it up.
    const std::pair<uint32_t, const char*> tags[] = {
        {100, "MTRA"},  {102, "MTRG"},  {103, "MTIN"},  {104, "MDRG"},  {105, "MMER"}, {106, "MMTG"}, {107, "MMSD"},
        {108, "MSPP"},  {110, "MCRT"},  {120, "MTCM"},  {121, "MTDR"},  {150, "MMBD"}, {151, "MMPD"}, {200, "MPLN"},
        {201, "MPLC"},  {202, "MPID"},  {250, "MCDS"},  {251, "MDCR"},  {300, "MMTR"}, {301, "MBST"}, {302, "MMIL"},
        {401, "MTPA"},  {402, "MUST"},  {403, "MTRA"},  {404, "MMTR"},  {600, "MMTS"}, {700, "MTRA"}, {750, "MTMR"},
        {751, "MCGS"},  {800, "MPTS"},  {900, "MSDP"},  {901, "MRDS"},  {1000, "MCLS"}, {1001, "MCLS"},
        {1002, "CCLS"}, {1003, "MCUV"}, {1004, "MMCV"}, {1005, "MSFR"}, {1100, "MSCR"}, {1200, "MTAL"}};
    for (const auto& [id, tag] : tags) {
        const QmxMomTypeRow* row = QmxFindMomTypeRow(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_STREQ(row->tag, tag) << id;
    }
    // An id that falls between used ones must give null, not the nearest row.
    EXPECT_EQ(QmxFindMomTypeRow(101), nullptr);
}

class MomentumBaseTest : public BehaviourTest {};

TEST_F(MomentumBaseTest, BuiltRowsAreRegisteredAndTheirInstancesCarryTheTag) {
    const QmxMomTypeRow* table = QmxMomTypeTable();
    int32_t built = 0;
    for (int32_t i = 0; i < QMX_MOM_TYPE_COUNT; ++i) {
        const QmxMomTypeRow& row = table[i];
        // This holds for rows without a factory too: the dispatcher must then return null for
        // their id, so nothing is registered for a type that is not built.
        EXPECT_EQ(QmxGetMomDispatcher()->FindFactory(row.typeId), row.factory) << row.typeId;
        if (row.factory != nullptr) ++built;
    }
    EXPECT_GE(built, 5);

    // Each built type, made from a zero-filled block, stores its row's tag.
    MomSetDesc desc;
    for (int32_t i = 0; i < QMX_MOM_TYPE_COUNT; ++i) {
        if (table[i].factory == nullptr) continue;
        desc.behaviours.push_back(MomRef(table[i].typeId, "zeros", i));
    }
    // All behaviours refer to this one block by its name. Its sixteen zero integers give the
    // constructors parameters to read.
    MomBlock zeros("zeros");
    for (int k = 0; k < 16; ++k) zeros.Int(0);
    desc.blocks = {zeros};
    ASSERT_TRUE(Play(desc));
    // The instances are matched to their types by position: the n-th behaviour of the set must be
    // the n-th entry of the main list.
    for (size_t i = 0; i < desc.behaviours.size(); ++i) {
        QmxMomentum* b = Main(int32_t(i));
        ASSERT_NE(b, nullptr) << desc.behaviours[i].type;
        EXPECT_EQ(b->GetType(), desc.behaviours[i].type);
        // The array has a fifth byte, left at zero, so that the four copied characters can also be
        // printed as a string if the check fails.
        char tag[5] = {};
        std::memcpy(tag, QmxFindMomTypeRow(b->GetType())->tag, 4);
        EXPECT_EQ(b->GetTag(), VoMakeTag(tag)) << tag;
    }
}

TEST_F(MomentumBaseTest, UnknownTypeIsReportedEveryStartPassAndMakesNothing) {
    MomSetDesc desc;
    desc.behaviours = {MomRef(555, "")};
    ASSERT_TRUE(Play(desc));
    // Playing the set already runs at least one start pass, so the count is taken relative to what
    // has been reported by then.
    const size_t first = reports.size();
    ASSERT_GE(first, 1u);
    // The leading space keeps a longer number such as 1555 from matching.
    EXPECT_NE(reports.back().find(" 555"), std::string::npos) << reports.back();
    Frames(3);
    // The entry stays without an instance, so the start pass tries it again each frame and adds
    // one report per try.
    EXPECT_EQ(reports.size(), first + 3);
    EXPECT_EQ(Main(0), nullptr);
}

TEST_F(MomentumBaseTest, NodeWithoutCoreMakesNoInstance) {
    MomSetDesc desc;
    desc.withoutCore = true;
    desc.behaviours = {MomRef(MomMatrixErase::kTypeId, "erase")};
    desc.blocks = {MomBlock("erase").Int(1).Int(0).Int(0).Int(0)};
    ASSERT_TRUE(Play(desc));
    Frames(3);
    EXPECT_EQ(Node()->GetCore(), nullptr);
    // The entry itself is still in the list; only its instance is missing. Unlike an unknown type
    // this is no error, so nothing is reported.
    ASSERT_EQ(Node()->GetMainCount(), 1);
    EXPECT_EQ(Main(0), nullptr);
    EXPECT_TRUE(reports.empty());
}

// Counts its Apply calls: the life of an instance seen from outside.
int g_CountingApplies = 0;
int g_CountingDeletes = 0;
// The counters are global because the instances are made by the factory and deleted by the node,
// out of the test's hands. Tests that use them must reset them first.
class CountingMomentum : public QmxMomentum {
public:
    // An id that the type table does not use, so registering this class takes no real type's
    // place.
    static constexpr uint32_t kTypeId = 990;
    using QmxMomentum::QmxMomentum;
    ~CountingMomentum() override { ++g_CountingDeletes; }
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel*, QmxMatrix*, int32_t*) override { ++g_CountingApplies; }
};

TEST_F(MomentumBaseTest, StartAndDurationDrawsAndExpiry) {
    struct Case {
        float start, startBound, duration, durationBound;
    };
    // A bound of zero or less means that nothing is drawn, so 7.5 stays fractional and a duration
    // of -1 stays negative. With a positive bound the value becomes a whole number: {10, 12, 3, 5}
    // allows a start from 10 to 13 and a duration from 3 to 6, and the bound 0.25 leaves 1 as the
    // only duration.
    const Case cases[] = {{5, 0, 2, 0}, {5, -3, 2, -1}, {7.5f, 0, -1, 0}, {10, 12, 3, 5}, {0, 0.5f, 1, 0.25f}};
    MomSetDesc desc;
    for (const Case& c : cases) {
        SceneMomRef ref = MomRef(CountingMomentum::kTypeId, "");
        ref.start = c.start, ref.startBound = c.startBound, ref.duration = c.duration, ref.durationBound = c.durationBound;
        desc.behaviours.push_back(ref);
    }
    // The type has to be registered before the set is played, because the instances are looked up
    // by type id.
    ASSERT_EQ(QmxRegisterMomentum(&QmxMomFactoryOf<CountingMomentum>, &QmxMomTypeIdOf<CountingMomentum>), 1);
    ASSERT_TRUE(Play(desc));
    const QmxMomEntry* entries = Node()->GetMainList();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QmxMomEntry& e = entries[i];
        if (c.startBound <= 0) {
            EXPECT_EQ(e.start, c.start) << i;
        } else {
            EXPECT_EQ(e.start, std::floor(e.start)) << i;
            EXPECT_GE(e.start, std::floor(c.start)) << i;
            EXPECT_LE(e.start, c.startBound + 1) << i;
        }
        if (c.durationBound <= 0) {
            EXPECT_EQ(e.duration, c.duration) << i;
        } else {
            EXPECT_EQ(e.duration, std::floor(e.duration)) << i;
            EXPECT_GE(e.duration, std::floor(c.duration)) << i;
            EXPECT_LE(e.duration, c.durationBound + 1) << i;
        }
    }
}

TEST_F(MomentumBaseTest, InstanceIsDeletedInTheFinishPassOfItsLastFrame) {
    ASSERT_EQ(QmxRegisterMomentum(&QmxMomFactoryOf<CountingMomentum>, &QmxMomTypeIdOf<CountingMomentum>), 1);
    struct Case {
        float duration;
        int applies;  // -1: still alive after the frames
    };
    // The endless case stands last because its instance is still alive when its checks end. Were
    // another case to follow, the deletion of that instance could fall into the next count.
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{-1, -1}}) {
        g_CountingApplies = g_CountingDeletes = 0;
        SceneMomRef ref = MomRef(CountingMomentum::kTypeId, "");
        ref.start = 2;
        ref.duration = c.duration;
        MomSetDesc desc;
        desc.behaviours = {ref};
        ASSERT_TRUE(Play(desc));
        int frames = 0;
        // Before its start the entry has no instance either, so a null Main(0) ends the loop only
        // after Apply has run. The limit of 30 frames stops the endless case, which must then show
        // at least 25 calls because the first frames pass before the start.
        while (frames < 30 && (Main(0) != nullptr || g_CountingApplies == 0)) {
            Frame();
            ++frames;
        }
        if (c.applies < 0) {
            EXPECT_NE(Main(0), nullptr);
            EXPECT_EQ(g_CountingDeletes, 0);
            EXPECT_GE(g_CountingApplies, 25);
        } else {
            EXPECT_EQ(Main(0), nullptr) << c.duration;
            EXPECT_EQ(g_CountingApplies, c.applies) << c.duration;
            EXPECT_EQ(g_CountingDeletes, 1);
            EXPECT_NE(Node()->GetMainList()[0].flags & QMX_MOM_ENTRY_EXPIRED, 0u);
            // The list time at the deletion reached start + duration - 1.
            EXPECT_GE(Node()->GetCore()->GetListTime(), 2 + c.duration - 1);
        }
    }
}

TEST_F(MomentumBaseTest, MainListOutputsComposeInListOrder) {
    // First a translation by (1, 0, 0), then a turn of 90 degrees about Z.
    MomSetDesc desc;
    // The place in the list decides the product, so swapping these two would change the expected
    // matrix.
    desc.behaviours = {MomRef(MomMatrix::kTypeId, "move"), MomRef(MomMatrix::kTypeId, "turn", 2)};
    momtest::Channel move;
    move.a = {1, 0, 0, 0};
    // Kind 1 makes the channel a turn, with its angles in degrees, while the move keeps the
    // channel's default kind.
    momtest::Channel turn;
    turn.kind = 1;
    turn.a = {0, 0, 90, 0};
    momtest::Append(&desc.blocks, momtest::MatrixBlocks("move", {move}));
    momtest::Append(&desc.blocks, momtest::MatrixBlocks("turn", {turn}));
    ASSERT_TRUE(Play(desc));
    Frame();
    const QmxMatrix& local = *Node()->GetLocalMatrix();
    // turn x move: the axes turned, the translation not.
    EXPECT_NEAR(local.m[0][1], 1.0f, 1e-4f);
    // The translation sits in row 3. Multiplied the other way round it would be turned too and
    // come out as (0, 1, 0) instead of (1, 0, 0).
    EXPECT_NEAR(local.m[1][0], -1.0f, 1e-4f);
    EXPECT_NEAR(local.m[3][0], 1.0f, 1e-4f);
    EXPECT_NEAR(local.m[3][1], 0.0f, 1e-4f);
}

// Carries nothing but a type id, which is enough for the lookup under test.
class TypedEssence : public QmxEssence {
public:
    explicit TypedEssence(uint32_t type) : QmxEssence(nullptr, nullptr), m_Type(type) {}
    uint32_t GetType() const override { return m_Type; }

private:
    uint32_t m_Type;
};

// Makes an instance without a node or a set, so that the base class can be tested alone. It
// allocates the variants itself and for that reason also deletes them.
class PlainMomentum : public QmxMomentum {
public:
    PlainMomentum(const void* record, QmxEssence** essences, int32_t count, int32_t variants)
        : QmxMomentum(nullptr, record, essences, count) {
        if (variants > 0) {
            m_Variants = new QmVariant[size_t(variants)];
            m_VariantCount = variants;
        }
    }
    ~PlainMomentum() override { delete[] m_Variants; }
    uint32_t GetType() override { return 1; }
    const QmVariant& Variant(int i) const { return m_Variants[i]; }
};

TEST_F(MomentumBaseTest, FindEssenceLooksAtTheHintFirst) {
    TypedEssence a(100), b(101), c(101), d(102);
    // The empty slot sits in the middle on purpose: the essence behind it can be reached through a
    // hint but not by the scan, which ends at the gap.
    QmxEssence* withGap[] = {&a, &b, nullptr, &c};
    QmxEssence* gapFirst[] = {&a, nullptr, &d};
    struct Case {
        QmxEssence** essences;
        int32_t count;
        int32_t hint;
        uint32_t type;
        QmxEssence* expected;
    };
    const Case cases[] = {
        {withGap, 4, 1, 101, &b},     // hint in range and of the type
        {withGap, 4, 3, 101, &c},     // the hint wins over the first of the type
        {withGap, 4, 0, 101, &b},     // hint of another type: scan from the start
        {withGap, 4, 2, 101, nullptr},  // an empty slot at the hint
        {withGap, 4, 9, 101, &b},     // a hint beyond the count scans
        {withGap, 4, -1, 100, &a},
        {gapFirst, 3, -1, 102, nullptr},  // the scan stops at the first empty slot
        {gapFirst, 3, 2, 102, &d},
    };
    for (const Case& k : cases) {
        // The instance gets the address of this record and reads the hint from it, so the record
        // is declared first and outlives the instance.
        QmxMomReference record{};
        record.essenceHint = k.hint;
        PlainMomentum m(&record, k.essences, k.count, 0);
        EXPECT_EQ(m.FindEssence(k.type), k.expected) << "hint " << k.hint << " type " << k.type;
    }
}

TEST_F(MomentumBaseTest, SetParamBeyondTheVariantsChangesNothing) {
    PlainMomentum m(nullptr, nullptr, 0, 1);
    // The setters return the index they were given, stored or not, so the result tells a caller
    // nothing about success.
    EXPECT_EQ(m.SetParamInt(5, 7), 5);
    // Index 1 equals the count and is the first one out of range; with -1 below, both ends of the
    // check are covered.
    EXPECT_EQ(m.SetParamFloat(1, 2.5f), 1);
    EXPECT_EQ(m.SetParamInt(-1, 7), -1);
    EXPECT_EQ(m.Variant(0).GetInt(), 0);
    EXPECT_EQ(m.SetParamInt(0, 7), 0);
    EXPECT_EQ(m.Variant(0).GetInt(), 7);
    // The same slot takes the other type: the float replaces the integer 7 stored just before.
    EXPECT_EQ(m.SetParamFloat(0, 2.5f), 0);
    EXPECT_EQ(m.Variant(0).GetFloat(), 2.5f);
    // Without variants there is no array to write to, so the count must be checked before the
    // pointer is used.
    PlainMomentum none(nullptr, nullptr, 0, 0);
    EXPECT_EQ(none.SetParamFloat(3, 1.0f), 3);
}

TEST_F(MomentumBaseTest, TimeAndSeedSources) {
    MomSetDesc desc;
    // A value this large is easy to recognise in the seeds below, which add it to a small number.
    desc.anchorArgument = 1000;
    ASSERT_TRUE(Play(desc));
    // Some frames have to pass first: with a time of 0 the sources could not be told from the ones
    // that return 0 for lack of a core.
    Frames(4);
    QmxQuimbel* node = Node();
    QmxQuimbel* tree = node->GetParent();
    ASSERT_NE(node->GetCore(), nullptr);
    ASSERT_NE(tree->GetCore(), nullptr);
    const float own = node->GetCore()->GetTotalTime();
    const float parent = tree->GetCore()->GetTotalTime();
    ASSERT_GT(own, 0.0f);
    EXPECT_EQ(QmxMomGetCoreTime(node), own);
    EXPECT_EQ(QmxMomGetParentCoreTime(node), parent);
    EXPECT_EQ(QmxMomGetNodeTime(node), node->GetBirthTime() + own);
    // The tree sits under the fixture's root, which has no core.
    EXPECT_EQ(QmxMomGetParentCoreTime(tree), 0.0f);
    EXPECT_EQ(QmxMomGetCoreTime(top.get()), 0.0f);
    EXPECT_EQ(QmxMomGetNodeTime(top.get()), 0.0f);

    // Source 0 hands back the time passed in, here 42, sources 1 to 3 pick the functions checked
    // above, and a source outside that range gives 0.
    const struct {
        int32_t source;
        float expected;
    } times[] = {{0, 42.0f}, {1, own}, {2, node->GetBirthTime() + own}, {3, parent}, {4, 0.0f}, {-1, 0.0f}};
    for (const auto& t : times) EXPECT_EQ(QmxMomGetTime(node, t.source, 42.0f), t.expected) << t.source;

    EXPECT_EQ(QmxMomGetSeedA(node), node->GetSiblingNumber() + 1000);
    // The birth time is cut to a whole number before the argument is added, so births within one
    // frame share this seed, while seed A tells siblings apart by their number.
    EXPECT_EQ(QmxMomGetSeedB(node), static_cast<int32_t>(node->GetBirthTime()) + 1000);
    EXPECT_EQ(QmxMomGetSeed(node, 0), QmxMomGetSeedA(node));
    EXPECT_EQ(QmxMomGetSeed(node, 1), QmxMomGetSeedB(node));
    EXPECT_EQ(QmxMomGetSeed(node, 2), 0);
    EXPECT_EQ(QmxMomGetSeedA(top.get()), 0);  // no record
    // The seed functions accept a null node as well as one without a record.
    EXPECT_EQ(QmxMomGetSeedB(nullptr), 0);
}

}  // namespace
