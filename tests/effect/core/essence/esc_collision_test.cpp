/*
 * Checks how a collision essence turns a parameter block into a shape entry listed in collision
 * world 0, and how the world slots and their entry lists behave. A table of shape blocks is
 * written into a scene by label, an EscCollision is built over one of its records, and its entry
 * is compared with the table and with what the world lists. The essence tests set up their world
 * first and destroy it last, because the essences look for it when built and leave it when
 * destroyed. The last test drives a world directly with entries of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/essence/esc_collision.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"

using testsupport::ChunkBody;
using testsupport::EssenceScene;

namespace {

// Mirrors one block as WriteShapes lays it out: a type word, seven floats and a groups word, nine
// words in all.
struct ShapeBlock {
    std::string label;
    int32_t type;
    std::vector<float> parameters;  // up to seven
    uint32_t groups;
};

void WriteShapes(ChunkBody& b, const std::vector<ShapeBlock>& shapes) {
    for (const ShapeBlock& s : shapes) {
        b.Label(s.label);
        b.Word(static_cast<uint32_t>(s.type));
        // The float count is fixed so that the groups word sits at the same place for every type.
        // The sphere gives four values and gets three zeros after them.
        for (size_t i = 0; i < 7; ++i) b.Float(i < s.parameters.size() ? s.parameters[i] : 0.0f);
        b.Word(s.groups);
    }
}

// A row's position is also its record index in the scenes, and the tests use literal numbers:
// Record(2) is the sphere, Record(5) the row of type 11. Inserting a row in the middle shifts
// those numbers.
const std::vector<ShapeBlock> kShapes = {
    {"plane", 1, {1, 2, 3, 0, 1, 0}, 0x1},
    {"segment", 2, {1, 2, 3, 4, 5, 6}, 0x2},
    {"sphere", 3, {1, 2, 3, 4}, 0x1},
    {"rect", 8, {10, 20, 30, 40}, 0x4},
    {"quad", 9, {0, 0, 2, 1}, 0x8},
    {"empty", 11, {1, 2, 3, 4, 5, 6}, 0x10},
    {"unknown", 5, {1, 2, 3}, 0x1},
};

// Keeps the table order, then adds one record with an empty label. With seven rows that extra
// record is Record(7).
std::vector<testsupport::SceneEssence> ShapeEssences() {
    std::vector<testsupport::SceneEssence> essences;
    for (const ShapeBlock& s : kShapes) essences.push_back({1001, {}, s.label});
    essences.push_back({1001, {}, ""});
    return essences;
}

struct WorldFixture {
    testsupport::EffectHeap heap;
    explicit WorldFixture(bool withWorld) {
        if (withWorld) {
            EXPECT_EQ(QmxCreateCollisionWorld(0), 1);
        }
    }
    // The destructor body runs before the heap member is destroyed, so the worlds go while their
    // heap still exists. It passes -1 instead of a slot number because the tests fill different
    // slots.
    ~WorldFixture() { QmxCollisionWorldDestroy(-1); }
};

const float* Words(const void* shape) {
    return static_cast<const float*>(shape);
}

TEST(EscCollision, BuildsEachShapeFromTheBlock) {
    WorldFixture f(true);
    EssenceScene s(ShapeEssences(), [](ChunkBody& b) { WriteShapes(b, kShapes); });
    struct Expect {
        size_t essence;
        std::vector<std::pair<int, float>> words;  // word index, value
    };
    // Triples start at every fourth word, so the segment's values 1 to 6 land in words 0 to 2 and
    // 4 to 6, and word 3 is left unchecked. The rect differs: its four values stay together in
    // words 0 to 3.
    const Expect cases[] = {
        {0, {{0, 1}, {1, 2}, {2, 3}, {4, 0}, {5, 1}, {6, 0}}},
        {1, {{0, 1}, {1, 2}, {2, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {2, {{0, 1}, {1, 2}, {2, 3}, {4, 4}}},
        {3, {{0, 10}, {1, 20}, {2, 30}, {3, 40}}},
        // Corners (0, 0), (0, 1), (2, 1), (2, 0), each with z 0.
        {4, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {6, 0}, {8, 2}, {9, 1}, {10, 0}, {12, 2}, {13, 0}, {14, 0}}},
    };
    for (const Expect& c : cases) {
        // Lives for one pass only, so the count of 1 below also shows that the previous pass left
        // nothing behind.
        EscCollision collision(s.Control(), s.Record(c.essence));
        EXPECT_EQ(collision.GetTag(), VoMakeTag("ECLS"));
        ASSERT_FALSE(collision.IsFailed()) << c.essence;
        EXPECT_TRUE(collision.IsRegistered());
        const QmxCollisionShapeEntry* entry = collision.GetShapeEntry();
        EXPECT_EQ(entry->type, kShapes[c.essence].type);
        EXPECT_EQ(entry->groups, kShapes[c.essence].groups);
        EXPECT_EQ(entry->hit, 0);
        EXPECT_EQ(entry->hitGroups, 0u);
        // The entry and the essence keep two separate buffers, and both must hold the expected
        // words.
        EXPECT_NE(entry->shape, collision.GetShapeCopy());
        for (const auto& [word, value] : c.words) {
            EXPECT_EQ(Words(collision.GetShapeCopy())[word], value) << c.essence << " word " << word;
            EXPECT_EQ(Words(entry->shape)[word], value) << c.essence << " word " << word;
        }
        EXPECT_EQ(QmxGetCollisionWorld(0)->GetCount(), 1u);
        EXPECT_EQ(QmxGetCollisionWorld(0)->GetEntry(0), entry);
    }
    EXPECT_EQ(QmxGetCollisionWorld(0)->GetCount(), 0u);  // each destructor unregistered its entry
}

TEST(EscCollision, TypeElevenAndOtherTypesAreFailedAndNeverRegistered) {
    WorldFixture f(true);
    EssenceScene s(ShapeEssences(), [](ChunkBody& b) { WriteShapes(b, kShapes); });
    // The block holds 1 to 6, so the zeros expected below show that none of it was copied. The
    // entry reports type 2 while GetShapeType still returns the 11 from the block.
    EscCollision empty(s.Control(), s.Record(5));
    EXPECT_TRUE(empty.IsFailed());
    EXPECT_FALSE(empty.IsRegistered());
    EXPECT_EQ(empty.GetShapeEntry()->type, 2);
    EXPECT_EQ(empty.GetShapeType(), 11);
    ASSERT_NE(empty.GetShapeEntry()->shape, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Words(empty.GetShapeEntry()->shape)[i], 0.0f);
    EXPECT_EQ(empty.GetShapeCopy(), nullptr);

    EscCollision unknown(s.Control(), s.Record(6));
    EscCollision noBlock(s.Control(), s.Record(7));
    for (EscCollision* c : {&unknown, &noBlock}) {
        EXPECT_TRUE(c->IsFailed());
        EXPECT_FALSE(c->IsRegistered());
        EXPECT_EQ(c->Unregister(), 0);
    }
    EXPECT_EQ(noBlock.GetShapeType(), -1);
    EXPECT_EQ(QmxGetCollisionWorld(0)->GetCount(), 0u);
}

TEST(EscCollision, WithoutWorldZeroEveryEssenceIsFailedAndTouchesNoWorld) {
    WorldFixture f(false);
    // Slot 1 is filled to show that an essence does not fall back to another world when slot 0 is
    // empty.
    ASSERT_EQ(QmxCreateCollisionWorld(1), 1);
    EssenceScene s(ShapeEssences(), [](ChunkBody& b) { WriteShapes(b, kShapes); });
    for (size_t i = 0; i < kShapes.size(); ++i) {
        EscCollision collision(s.Control(), s.Record(i));
        EXPECT_TRUE(collision.IsFailed()) << i;
        EXPECT_FALSE(collision.IsRegistered());
    }
    EXPECT_EQ(QmxGetCollisionWorld(0), nullptr);
    EXPECT_EQ(QmxGetCollisionWorld(1)->GetCount(), 0u);
}

TEST(EscCollision, UnregisterRemovesTheEntryOnce) {
    WorldFixture f(true);
    EssenceScene s(ShapeEssences(), [](ChunkBody& b) { WriteShapes(b, kShapes); });
    EscCollision first(s.Control(), s.Record(2));
    // Allocated with new so that the test can end its life with DeleteThis and then read the
    // world's count.
    auto* second = new EscCollision(s.Control(), s.Record(3));
    QmxCollisionSystem* world = QmxGetCollisionWorld(0);
    ASSERT_EQ(world->GetCount(), 2u);
    EXPECT_EQ(first.Unregister(), 1);
    EXPECT_EQ(first.Unregister(), 0);
    EXPECT_EQ(world->GetCount(), 1u);
    EXPECT_EQ(world->GetEntry(0), second->GetShapeEntry());
    second->DeleteThis(1);
    EXPECT_EQ(world->GetCount(), 0u);
}

TEST(QmxCollisionWorld, SlotsAndTheEntryList) {
    testsupport::EffectHeap heap;
    EXPECT_EQ(QmxCreateCollisionWorld(16), 0);
    EXPECT_EQ(QmxCreateCollisionWorld(-1), 0);
    EXPECT_EQ(QmxGetCollisionWorld(16), nullptr);
    EXPECT_EQ(QmxCollisionWorldGet(3), nullptr);
    EXPECT_EQ(QmxCollisionWorldCreate(3), 1);
    QmxCollisionSystem* world = QmxGetCollisionWorld(3);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(QmxCreateCollisionWorld(3), 1);
    EXPECT_EQ(QmxGetCollisionWorld(3), world);  // an existing world stays

    // These entries live on the stack and the world lists their addresses, so they must outlast
    // their time in the list.
    QmxCollisionShapeEntry a{3, nullptr, 0x1, 0, 0};
    QmxCollisionShapeEntry b{3, nullptr, 0x2, 0, 0};
    QmxCollisionShapeEntry c{3, nullptr, 0x3, 0, 0};
    EXPECT_EQ(world->AddShape(nullptr), 0);
    for (QmxCollisionShapeEntry* e : {&a, &b, &c}) EXPECT_EQ(world->AddShape(e), 1);
    EXPECT_EQ(world->GetCount(), 3u);
    QmxCollisionShapeEntry stranger{};
    EXPECT_EQ(world->RemoveShape(&stranger, 0), 0);
    EXPECT_EQ(world->RemoveShape(&b, 0), 1);
    EXPECT_EQ(world->GetCount(), 2u);
    EXPECT_EQ(world->GetEntry(0), &a);
    EXPECT_EQ(world->GetEntry(1), &c);
    // By group mask: every entry whose groups share a bit with it.
    EXPECT_EQ(world->AddShape(&b), 1);
    // The list is now a (0x1), c (0x3), b (0x2). The mask 0x1 shares a bit with a and c, so both
    // leave, yet the result is 1: it tells that something was removed, not how many.
    EXPECT_EQ(world->RemoveShape(nullptr, 0x1), 1);
    EXPECT_EQ(world->GetCount(), 1u);
    EXPECT_EQ(world->GetEntry(0), &b);
    EXPECT_EQ(world->RemoveShape(nullptr, 0x4), 0);
    const int32_t before = heap.BytesInUse();
    QmxCollisionWorldDestroy(3);
    EXPECT_LT(heap.BytesInUse(), before);  // the world and its last node are freed
    EXPECT_EQ(QmxGetCollisionWorld(3), nullptr);
    QmxCollisionWorldDestroy(-1);
}

}  // namespace
