// MomEssenceSet over an essence with a known item count: fixed, random, by serial number and by
// camera distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_essence_set.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;

constexpr uint32_t kItemsType = 950;

class ItemsEssence : public QmxEssence {
public:
    explicit ItemsEssence(uint32_t items) : QmxEssence(nullptr, nullptr), m_Items(items) {}
    uint32_t GetType() const override { return kItemsType; }
    uint32_t GetItemCount() const override { return m_Items; }

private:
    uint32_t m_Items;
};

struct Row {
    uint32_t item;
    float nearest, farthest;
};

class MomEssenceSetTest : public BehaviourTest {
protected:
    MomPtr MakeChoice(uint32_t type, int32_t item, int32_t mode, const std::vector<Row>& rows, ItemsEssence* essence) {
        MomBlock params("es");
        looktest::Word(params, type).Int(item).Int(mode).Int(int32_t(rows.size())).Ptr(rows.empty() ? "" : "esRows");
        MomBlock table("esRows");
        for (const Row& r : rows) looktest::Word(table, r.item).Float(r.nearest).Float(r.farthest);
        MomPtr data = MakeAlone(MomEssenceSet::kTypeId, "es", {params, table});
        array = {essence};
        return MomPtr(new MomEssenceSet(Node(), data->GetRecord(), array.data(), 1));
    }
    // A member, so that the pointer handed to the behaviour stays valid after MakeChoice returns;
    // the next call overwrites its content.
    std::vector<QmxEssence*> array;
};

TEST_F(MomEssenceSetTest, FixedRandomAndMissing) {
    ItemsEssence e(5);
    MomPtr fixed = MakeChoice(kItemsType, 3, 0, {}, &e);
    EXPECT_FALSE(fixed->IsFailed());
    EXPECT_EQ(e.GetCurrentItem(), 3u);
    // A fixed seed makes the ten draws the same on each run.
    QmxSeedRandom(2);
    for (int i = 0; i < 10; ++i) {
        MomPtr random = MakeChoice(kItemsType, -1, 0, {}, &e);
        EXPECT_LT(e.GetCurrentItem(), 5u);
    }
    ItemsEssence empty(0);
    EXPECT_TRUE(MakeChoice(kItemsType, -1, 0, {}, &empty)->IsFailed()) << "random needs items";
    EXPECT_TRUE(MakeChoice(kItemsType + 1, 0, 0, {}, &e)->IsFailed()) << "no essence of the type";
}

TEST_F(MomEssenceSetTest, ItemBySerialNumber) {
    struct Case {
        int32_t serial, perItem;
        uint32_t items;
        int32_t expected;
    };
    const Case cases[] = {
        {7, 2, 5, 3},     // n / k
        {13, 2, 5, 1},    // 6 items past 5: (13 mod 10) / 2
        {10, 2, 5, 5},    // c equal to n / k is not reduced
        {0, 2, 5, 0},     // serial 0: itself
        {9, 0, 5, 9},     // no instances per item: the serial itself
        {9, 2, 0, 9},     // no items: the serial itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MomEssenceSet::ItemBySerial(c.serial, c.perItem, c.items), c.expected)
            << c.serial << " " << c.perItem << " " << c.items;
    }
    ItemsEssence e(5);
    // Starting from item 4 makes the choice visible. In mode 1 the item parameter, here 2, is the
    // number of instances per item.
    e.SelectItem(4, 0);
    MomPtr b = MakeChoice(kItemsType, 2, 1, {}, &e);
    EXPECT_EQ(e.GetCurrentItem(), uint32_t(MomEssenceSet::ItemBySerial(Node()->GetSerial(), 2, 5)));
}

TEST_F(MomEssenceSetTest, ItemByCameraDistance) {
    PlaceCamera({0, 0, 0, 1}, {0, 0, 1, 1});
    ItemsEssence e(3);
    // The two rows meet at 50, where item 1 is expected, and a far limit of -1 means no limit, so
    // 1000 also gives item 1.
    MomPtr b = MakeChoice(kItemsType, 0, 2, {{0, 0.0f, 50.0f}, {1, 50.0f, -1.0f}}, &e);
    struct Case {
        float distance;
        uint32_t item;
    };
    // Starts at 80 so that the item has to change to 1 and then back to 0 at distance 10.
    for (const Case& c : {Case{80.0f, 1}, Case{10.0f, 0}, Case{50.0f, 1}, Case{1000.0f, 1}}) {
        QmxMatrix world = MomIdentity();
        // The camera is at the origin looking along z, so the z translation is the distance
        // itself.
        world.m[3][2] = c.distance;
        Step(b.get(), world);
        EXPECT_EQ(e.GetCurrentItem(), c.item) << c.distance;
    }
    MomPtr gap = MakeChoice(kItemsType, 0, 2, {{2, 20.0f, 30.0f}}, &e);
    // Set after creation, so the 1 can only survive if the step at distance 40, outside 20 to 30,
    // selects nothing.
    e.SelectItem(1, 0);
    QmxMatrix world = MomIdentity();
    world.m[3][2] = 40.0f;
    Step(gap.get(), world);
    EXPECT_EQ(e.GetCurrentItem(), 1u) << "no row holds the distance: nothing is selected";
}

}  // namespace
