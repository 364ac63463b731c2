// Essence registrations, and every essence over damaged parameter blocks: the essences read
// their blocks in place, so counts and pointers of a damaged block must never take them outside
// the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/esc_collision.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/model/qm_model.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::ChunkBody;
using testsupport::EssenceScene;

namespace {

// The kind sits above the low 18 bits and the number within them, so DamageRef(7, 1) is 0x1C0001.
// A number of 0x40000 or more would spill into the kind.
constexpr uint32_t DamageRef(uint32_t kind, uint32_t number = 0) {
    return kind * 0x40000u + number;
}

// One essence of every registered type, each with a small valid block.
const std::vector<testsupport::SceneEssence> kAllEssences = {
    {100, {}, ""},          {101, {}, "colour"},     {102, {}, "vertices"},  {1001, {}, "shape"},
    {700, {}, ""},          {800, {}, "cuts"},       {801, {}, "route"},     {900, {}, "script"},
    {1003, {}, "script"},   {1004, {}, "colour"},    {1005, {}, "variants"}, {1006, {}, "values"},
    {1007, {}, "placements"}, {110, {}, "floats"},   {111, {}, "floats"},    {1008, {}, "crop"},
    {1009, {}, "arrange"},  {1011, {}, "units"},     {1012, {}, "units"},    {1013, {}, "shot"},
    {1014, {}, "anim"},     {1015, {}, "transitions"}, {1016, {}, "crop"},   {1017, {}, "work"},
    {1018, {}, ""},         {1019, {}, "crop"},      {1020, {}, "crop"},
};

// The labels must match those named in kAllEssences. Some blocks serve several types, such as
// "crop" for 1008, 1016, 1019 and 1020, so a change to one must suit all its users. A pointer may
// name a label that is written later.
void WriteAllBlocks(ChunkBody& b) {
    b.Label("colour");
    b.Word(0xFF112233u);
    b.Label("vertices");
    b.Word(2), b.Pointer("vertex_records");
    b.Label("vertex_records");
    for (int v = 0; v < 2; ++v) b.Float(0.5f), b.Float(0.5f), b.Word(0xFFFFFFFFu), b.Float(1), b.Float(2), b.Float(3.0f * v);
    b.Label("shape");
    // Same layout as a collision shape block elsewhere in the tests: type 3, seven floats, then
    // the groups word.
    b.Word(3);
    for (int i = 0; i < 7; ++i) b.Float(1.0f);
    b.Word(1);
    b.Label("cuts");
    b.Word(2), b.Pointer("cut_records");
    b.Label("cut_records");
    for (int c = 0; c < 2; ++c) b.Word(0), b.Word(0), b.Float(0), b.Float(0), b.Float(0), b.Word(c);
    b.Label("route");
    b.Word(2), b.Pointer("route_targets"), b.Word(0);
    b.Label("route_targets");
    b.Word(1), b.Word(2);
    b.Label("script");
    b.Pointer("colour");
    b.Label("variants");
    b.Word(2);
    b.Label("values");
    // The pointer comes before the count here, the reverse of "vertices" or "cuts". The two words
    // of the route targets are reused as the values.
    b.Pointer("route_targets"), b.Word(2);
    b.Label("placements");
    b.Word(1), b.Pointer("placement_records");
    b.Label("placement_records");
    for (float f : {1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f, 1.0f, 1.0f, 1.0f}) b.Float(f);
    b.Zeros(16);
    b.Label("floats");
    for (int i = 0; i < 5; ++i) b.Float(0.5f);
    b.Label("crop");
    b.Word(2), b.Pointer("elements");
    b.Label("anim");
    b.Pointer("elements"), b.Word(2);
    b.Label("elements");
    // Each element is 16 words long, with its reference in the first: 0x40000 and 0x40001.
    for (int e = 0; e < 2; ++e) {
        b.Word(DamageRef(1, static_cast<uint32_t>(e)));
        for (int w = 1; w < 16; ++w) b.Word(0);
    }
    b.Label("units");
    b.Pointer("unit_records"), b.Word(1);
    b.Label("unit_records");
    b.Word(0), b.Pointer("elements"), b.Word(2);
    b.Label("arrange");
    // The root is arr_node0, whose second word leads on to arr_node1, which makes the two nodes
    // that the last word counts.
    b.Pointer("arr_node0"), b.Word(0), b.Word(2);
    b.Label("arr_node0");
    b.Word(DamageRef(7)), b.Pointer("arr_node1"), b.Word(0), b.Pointer("");
    b.Zeros(36);
    b.Label("arr_node1");
    b.Word(DamageRef(7, 1)), b.Pointer(""), b.Word(0), b.Pointer("");
    b.Zeros(36);
    b.Label("shot");
    for (int l = 0; l < 3; ++l) b.Pointer("elements"), b.Word(1);
    b.Label("transitions");
    // Nested three deep: the element points to t_sub, and t_sub points to t_entries after its
    // zeros, so damage can strike a pointer or count at any of these levels.
    b.Pointer("t_element"), b.Word(1);
    b.Label("t_element");
    b.Word(DamageRef(11)), b.Pointer("t_sub"), b.Word(1);
    b.Label("t_sub");
    b.Zeros(40);
    b.Pointer("t_entries"), b.Word(1);
    b.Label("t_entries");
    b.Word(2);
    b.Zeros(36);
    b.Label("work");
    b.Word(0), b.Pointer("elements");
}

// Asks each essence everything it answers; the answers must be addresses inside the image.
void Exercise(QmxEssence* essence, const testsupport::ArenaImage* image) {
    // Null is a valid answer, since a damaged block may have nothing to give. Any other address
    // must lie from the first byte of the image up to, but not including, its end.
    auto inside = [&](const void* p) {
        if (p == nullptr) return;
        const auto* at = static_cast<const uint8_t*>(p);
        EXPECT_TRUE(at >= image->data() && at < image->data() + image->size()) << essence->GetType();
    };
    // The indexes 65536, 65537 and 131072 have low 16 bits of 0, 1 and 0, so an index cut to 16
    // bits would wrongly look small. 0x7FFFFFFF tries the far end of the signed range.
    for (uint32_t kind = 0; kind < 18; ++kind)
        for (uint32_t index : {0u, 1u, 2u, 65536u, 65537u, 131072u, 0x7FFFFFFFu}) {
            void* element = essence->GetElement(DamageRef(kind), index);
            inside(element);
            // The field address is asked for only when the element has a field table, and it must
            // lie inside the image as well.
            if (element != nullptr && QmxRefFieldTable(element) != nullptr) inside(QmxRefFieldAddress(element, 0));
        }
    const float xyz[3] = {9.0f, 9.0f, 9.0f};
    if (auto* v = dynamic_cast<EscVertex*>(essence)) {
        // Index 1 is the last vertex of the valid block, but a damaged count may be lower. For the
        // same reason the GetVertex call below guards against a count of 0, where subtracting 1
        // would wrap.
        v->SetPosition(1, xyz);
        v->BlendColors(0x80808080u, 4);
        v->OffsetUV(0.25f, 0.25f);
        (void)v->GetVertex(v->GetCount() == 0 ? 0 : v->GetCount() - 1);
    } else if (auto* p = dynamic_cast<EscPlacement*>(essence)) {
        float m[16] = {};
        // The valid block has one placement, so indexes 1 and 2 already ask for more than it
        // holds.
        for (uint32_t i = 0; i < 3; ++i) p->ApplyPlacement(i, m);
    } else if (auto* route = dynamic_cast<EscArbiterRoute*>(essence)) {
        for (int32_t cut = 0; cut < 3; ++cut) (void)route->LeadsTo(cut);
        (void)route->HasEnabledCut();
    } else if (auto* cuts = dynamic_cast<EscArbiterChunk*>(essence)) {
        inside(cuts->GetCut(1));
        (void)cuts->HasEnabledCut();
    } else if (auto* stpa = dynamic_cast<EscStpa*>(essence)) {
        // Index 2 is one past the two values of the valid block. The results are dropped because
        // damage makes them unpredictable; what matters is that the reads stay within the data.
        for (int32_t i = 0; i < 3; ++i) (void)stpa->GetValue(i);
    } else if (auto* arrange = dynamic_cast<EscCellArrange*>(essence)) {
        int32_t counter = 0;
        inside(arrange->FindNode(arrange->GetRoot(), &counter, 1000));
    } else if (auto* unit = dynamic_cast<EscCellUnitCommon*>(essence)) {
        inside(unit->GetUnit(0));
    } else if (auto* variant = dynamic_cast<EscVariant*>(essence)) {
        (void)variant->GetValue(1);
    }
}

// The 8 MiB heap is a member, so it exists before the constructor body runs and outlives the
// destructor body. World 0 is needed because a collision essence without it is failed.
struct Registered {
    testsupport::EffectHeap heap{8u << 20};
    Registered() {
        QmxCreateEscDispatcher();
        QmxCreateCollisionWorld(0);
    }
    ~Registered() {
        QmxDestroyEscDispatcher();
        QmxCollisionWorldDestroy(-1);
    }
};

TEST(QmxRegisterEssenceTypes, EveryBuiltTypeMakesItsClass) {
    Registered r;
    EXPECT_EQ(QmxRegisterEssenceTypes(), 35);
    EssenceScene s(kAllEssences, WriteAllBlocks);
    ASSERT_FALSE(s.Control()->IsFailed());
    QmxEscDispatcher* dispatcher = QmxGetEscDispatcher();
    for (size_t i = 0; i < kAllEssences.size(); ++i) {
        QmxEssence* essence = dispatcher->CreateEssence(nullptr, s.Control(), s.Record(i));
        ASSERT_NE(essence, nullptr) << kAllEssences[i].type;
        EXPECT_EQ(essence->GetType(), kAllEssences[i].type);
        // For these two types either outcome passes; all others must bind their block without
        // failing.
        const bool mayFail = kAllEssences[i].type == 700 || kAllEssences[i].type == 1006;  // no items
        EXPECT_TRUE(mayFail || !essence->IsFailed()) << kAllEssences[i].type;
        essence->DeleteThis(1);
    }
    // The model class: a record without items still makes it, with no model to give.
    EssenceScene models({{200, {}}}, nullptr);
    // Type 200 is built apart from the others, in a scene with no block writer. The cast below
    // relies on the type just checked.
    QmxEssence* model = dispatcher->CreateEssence(nullptr, models.Control(), models.Record(0));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetType(), 200u);
    EXPECT_EQ(static_cast<EscModel*>(model)->GetModel(-1), nullptr);
    model->DeleteThis(1);
}

TEST(EscDamagedBlocks, SeededDamageStaysInsideTheData) {
    Registered r;
    QmxRegisterEssenceTypes();
    uint32_t blocksAt = 0;
    uint32_t blocksEnd = 0;
    const std::vector<uint8_t> valid = testsupport::EssenceSceneBytes(kAllEssences, WriteAllBlocks, {}, &blocksAt, &blocksEnd);
    ASSERT_LT(blocksAt, blocksEnd);
    // The fixed seed makes each run repeat the same damage. Adding or removing a Next call changes
    // all the damage that follows it.
    testsupport::SeededMutator mutator(5501);
    testsupport::LogCapture log;
    int bound = 0;
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the valid bytes, so damage does not build up from one round to
        // the next.
        std::vector<uint8_t> bytes = valid;
        const uint32_t words = (blocksEnd - blocksAt) / 4;
        const uint32_t flips = 1 + mutator.Next() % 4;
        for (uint32_t k = 0; k < flips; ++k) {
            // Picks a whole word inside the block range, so everything before blocksAt stays as it
            // was.
            const uint32_t at = blocksAt + 4 * (mutator.Next() % words);
            // Small counts, large counts, and pointers a little off or far off.
            const uint32_t choices[] = {mutator.Next() % 8, 0x7FFFFFFFu, 0xFFFFFFFFu, 65536u + mutator.Next() % 4,
                                        testsupport::ReadWord(bytes, at) + 4 * (mutator.Next() % 64), mutator.Next()};
            // All six choices are worked out before one is picked, so a flip takes six Next calls
            // whichever wins. The offset choice adds 0 to 252 bytes to the word's present value.
            testsupport::WriteWord(bytes, at, choices[mutator.Next() % 6]);
        }
        // Every tenth round, 40 of the 400, also cuts the data short. The new size is at least
        // blocksAt and below the full size, and need not be a multiple of four.
        if (round % 10 == 9) bytes.resize(blocksAt + mutator.Next() % (bytes.size() - blocksAt));
        EssenceScene s(bytes);
        if (s.Control()->IsFailed()) continue;
        ++bound;
        for (size_t i = 0; s.Record(i) != nullptr; ++i) {
            QmxEssence* essence = QmxGetEscDispatcher()->CreateEssence(nullptr, s.Control(), s.Record(i));
            if (essence == nullptr) continue;
            Exercise(essence, s.Image());
            // The essence must go before the scene does at the end of the round, since it reads
            // its block in place.
            essence->DeleteThis(1);
        }
        // World 0 is shared by all rounds, so a collision essence that left its entry behind would
        // show up here.
        EXPECT_EQ(QmxGetCollisionWorld(0)->GetCount(), 0u);
    }
    // Rounds whose control failed are skipped, so this keeps the test from passing with hardly any
    // essence exercised.
    EXPECT_GT(bound, 100);
}

}  // namespace
