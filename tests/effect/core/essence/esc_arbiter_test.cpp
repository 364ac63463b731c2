/*
 * Builds small essence scenes in memory and checks what the essences constructed over them answer.
 * A test makes its heap first, then the scene, and then essences from the scene's control and one
 * of its numbered records. The block writers name labels that are filled in later, and some tests
 * overwrite a labelled word before constructing the essence to imitate damaged data. Where an
 * essence or a creator allocates, the heap's byte count is compared before and after, so a
 * forgotten release fails the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_stpa.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"

using testsupport::ChunkBody;
using testsupport::EssenceScene;

namespace {

// The values of one cut; in the chunk a record takes 24 bytes: item, a filler word, three floats
// and the flag word.
struct Cut {
    // Index into the record's items, or -1 for a cut without one.
    int32_t item;
    float position[3];
    // Bit 0x2 disables the cut. Bit 0x1 does not affect that: a cut with 0x1 is enabled, one with
    // 0x3 is not.
    uint8_t flags;
};

// Writes the count and a pointer, then the records the pointer leads to. The label has to be
// unique in the chunk, as the records' label is derived from it.
void WriteCuts(ChunkBody& b, const std::string& label, const std::vector<Cut>& cuts) {
    b.Label(label);
    b.Word(static_cast<uint32_t>(cuts.size()));
    b.Pointer(label + "_records");
    b.Label(label + "_records");
    for (const Cut& c : cuts) {
        b.Word(static_cast<uint32_t>(c.item));
        // Filler that keeps the position at offset 8. A reader starting at offset 4 would return 5
        // instead of 6 for position[2] of the second cut in CutQueries.
        b.Word(0xDEADBEEFu);
        for (float f : c.position) b.Float(f);
        b.Word(c.flags | 0xABCDEF00u);  // the bytes after the flags are not read
    }
}

// The block is the target count, the pointer to the targets and then the cut the route starts
// from, so the start can be read even when the target list is unusable.
void WriteRoute(ChunkBody& b, const std::string& label, int32_t from, const std::vector<int32_t>& targets) {
    b.Label(label);
    b.Word(static_cast<uint32_t>(targets.size()));
    // An empty label writes a null pointer, so a route without targets has a count of 0 and
    // nothing to follow.
    b.Pointer(targets.empty() ? "" : label + "_targets");
    b.Word(static_cast<uint32_t>(from));
    b.Label(label + "_targets");
    for (int32_t t : targets) b.Word(static_cast<uint32_t>(t));
}

// Four records cover a mixed list, a cut without an item, a list with every cut disabled, and a
// record that has no block.
TEST(EscArbiterChunk, CutQueries) {
    testsupport::EffectHeap heap;
    EssenceScene s({{800, {}, "cuts"}, {800, {}, "none"}, {800, {}, "disabled"}, {800, {}, ""}}, [](ChunkBody& b) {
        WriteCuts(b, "cuts", {{0, {1, 2, 3}, 0}, {1, {4, 5, 6}, 0x2}, {2, {0, 0, 0}, 0x1}});
        WriteCuts(b, "none", {{-1, {0, 0, 0}, 0}});
        WriteCuts(b, "disabled", {{0, {0, 0, 0}, 0x2}, {1, {0, 0, 0}, 0x3}});
    });
    EscArbiterChunk cuts(s.Control(), s.Record(0));
    EXPECT_EQ(cuts.GetTag(), VoMakeTag("ESCR"));
    EXPECT_FALSE(cuts.IsFailed());
    EXPECT_EQ(cuts.GetCutCount(), 3);
    ASSERT_NE(cuts.GetCut(1), nullptr);
    EXPECT_EQ(cuts.GetCut(1)->position[2], 6.0f);
    EXPECT_EQ(cuts.GetCut(3), nullptr);
    // Negative numbers are refused like those past the end, so callers can pass an unchecked index
    // and test for null.
    EXPECT_EQ(cuts.GetCut(-1), nullptr);
    struct Enabled {
        int32_t cut;
        int32_t enabled;
    };
    // An index out of range answers 0, the same as a disabled cut; the two can't be told apart
    // here.
    for (const Enabled& e : {Enabled{0, 1}, Enabled{1, 0}, Enabled{2, 1}, Enabled{3, 0}, Enabled{-1, 0}})
        EXPECT_EQ(cuts.IsCutEnabled(e.cut), e.enabled) << e.cut;
    EXPECT_EQ(cuts.HasEnabledCut(), 1);

    EscArbiterChunk none(s.Control(), s.Record(1));
    ASSERT_NE(none.GetCut(0), nullptr);
    EXPECT_EQ(none.GetCut(0)->itemIndex, -1);
    // The -1 stored as an item index may be passed straight on: the item queries answer 0 and null
    // for it.
    EXPECT_EQ(none.IsCutLoaded(-1), 0);
    EXPECT_EQ(none.GetCutDataControl(-1), nullptr);

    EscArbiterChunk disabled(s.Control(), s.Record(2));
    EXPECT_EQ(disabled.HasEnabledCut(), 0);

    EscArbiterChunk failed(s.Control(), s.Record(3));
    // A chunk without its block is marked failed, yet its queries still answer with zero and null.
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_EQ(failed.GetCutCount(), 0);
    EXPECT_EQ(failed.GetCut(0), nullptr);
    EXPECT_EQ(failed.HasEnabledCut(), 0);
}

TEST(EscArbiterChunk, CutsOutsideTheDataAreNotAnswered) {
    testsupport::EffectHeap heap;
    EssenceScene s({{800, {}, "cuts"}, {801, {}, "route"}}, [](ChunkBody& b) {
        WriteCuts(b, "cuts", {{0, {1, 2, 3}, 0}, {1, {4, 5, 6}, 0}});
        WriteRoute(b, "route", 0, {1, 2});
    });
    // Counts that reach past the chunk: the records are never read.
    s.At<int32_t>("cuts")[0] = 1000000;
    // In 32 bits the byte size 0x7FFFFFFF x 4 wraps to 0xFFFFFFFC, which is -4 when signed, so a
    // range check made on the wrapped product would let this count through.
    s.At<int32_t>("route")[0] = 0x7FFFFFFF;
    // The essence is constructed after the counts were changed, so it sees the damaged block from
    // the start.
    EscArbiterChunk cuts(s.Control(), s.Record(0));
    EXPECT_EQ(cuts.GetCutCount(), 0);
    EXPECT_EQ(cuts.GetCut(0), nullptr);
    EXPECT_EQ(cuts.HasEnabledCut(), 0);
    EscArbiterRoute route(s.Control(), s.Record(1));
    EXPECT_EQ(route.LeadsTo(1), 0);
    // The start cut lies in the block's header and not in the target list, so the bad count does
    // not affect it.
    EXPECT_EQ(route.GetFromCut(), 0);
}

TEST(EscArbiterRoute, RouteQueries) {
    testsupport::EffectHeap heap;
    EssenceScene s({{801, {}, "route"}, {801, {}, "empty"}, {801, {}, ""}}, [](ChunkBody& b) {
        WriteRoute(b, "route", 2, {3, 5});
        WriteRoute(b, "empty", 4, {});
    });
    EscArbiterRoute route(s.Control(), s.Record(0));
    EXPECT_EQ(route.GetTag(), VoMakeTag("ESAR"));
    EXPECT_EQ(route.GetType(), 801u);
    EXPECT_EQ(route.GetFromCut(), 2);
    struct Lead {
        int32_t cut;
        int32_t leads;
    };
    // The start cut 2 is not a target of its own route, so asking for it gives 0.
    for (const Lead& l : {Lead{5, 1}, Lead{3, 1}, Lead{4, 0}, Lead{2, 0}}) EXPECT_EQ(route.LeadsTo(l.cut), l.leads) << l.cut;

    EscArbiterRoute empty(s.Control(), s.Record(1));
    // A route with no targets is still valid and keeps its start; it just leads nowhere.
    EXPECT_EQ(empty.GetFromCut(), 4);
    EXPECT_EQ(empty.LeadsTo(0), 0);

    EscArbiterRoute none(s.Control(), s.Record(2));
    EXPECT_TRUE(none.IsFailed());
    // A failed route carries the cut chunk's tag and not ESAR, so the tag tells a route apart only
    // when construction succeeded.
    EXPECT_EQ(none.GetTag(), VoMakeTag("ESCR"));
    // The answer is -1 because 0 is a real cut number.
    EXPECT_EQ(none.GetFromCut(), -1);
    EXPECT_EQ(none.LeadsTo(0), 0);
}

// A nested scene data set: what a type-800 resource in the effect file holds.
std::vector<uint8_t> NestedSet() {
    // One essence goes in, which is why the control made from these bytes later reports a node
    // count of 1.
    return testsupport::EssenceSceneBytes({{100, {}}}, nullptr);
}

TEST(EscArbiterChunk, TheCreatorMakesAControlOverEmbeddedData) {
    testsupport::EffectHeap heap(4u << 20);
    // The dispatcher and the type registrations have to exist before the scene, because the
    // control for the embedded cut is made while the scene is set up.
    QmxCreateEscDispatcher();
    QmxRegisterEssenceTypes();
    {
        // The inner scope ends the scene while the dispatcher still exists. The second resource
        // has a file name but no bytes, which makes it the absent one.
        EssenceScene s({{800, {{0, 10}, {1, 11}}, "cuts"}},
                       [](ChunkBody& b) { WriteCuts(b, "cuts", {{0, {0, 0, 0}, 0}, {1, {0, 0, 0}, 0}}); },
                       {{"cut0", "cut0.pfc", NestedSet()}, {"cut1", "cut1.pfc", {}}});
        ASSERT_FALSE(s.Control()->IsFailed());
        EscArbiterChunk cuts(s.Control(), s.Record(0));
        EXPECT_EQ(cuts.IsCutLoaded(0), 1);
        QmxQdtArbiterDataCtrl* control = cuts.GetCutDataControl(0);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetTag(), VoMakeTag("QADC"));
        EXPECT_FALSE(control->IsFailed());
        EXPECT_EQ(control->GetNodeCount(), 1u);
        EXPECT_EQ(control->GetAlignment(), 32u);
        // Not in the file: a record without data and control.
        EXPECT_EQ(cuts.IsCutLoaded(1), 0);
        EXPECT_EQ(cuts.GetCutDataControl(1), nullptr);
        EXPECT_STREQ(cuts.GetCutFileName(1), "cut1.pfc");
        // Handing a control over and taking it away again.
        EXPECT_EQ(cuts.SetCutDataControl(control, 1), 1);
        // Items 0 and 1 now hold the same control. It is detached from item 1 before the scene
        // ends so that just one record is left to release it.
        EXPECT_EQ(cuts.GetCutDataControl(1), control);
        EXPECT_EQ(cuts.DetachCutDataControl(1), 1);
        EXPECT_EQ(cuts.GetCutDataControl(1), nullptr);
        EXPECT_EQ(cuts.SetCutDataControl(control, 2), 0);  // no such item
        EXPECT_EQ(cuts.DetachCutDataControl(5), 0);
    }
    EXPECT_EQ(EscArbiterChunkRelease(nullptr, nullptr, 0, nullptr), 0);
    // Creating from no data still gives a record, with hasData 0, and the caller has to release it
    // like a full one.
    void* empty = EscArbiterChunkCreate(nullptr, 0, "x");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<EscArbiterCutResource*>(empty)->hasData, 0);
    EXPECT_EQ(EscArbiterChunkRelease(empty, nullptr, 0, "x"), 1);
    // The byte count is read after the scene and the dispatcher are gone, so memory still held by
    // either would show.
    QmxDestroyEscDispatcher();
    // Every control and record the creator made went with its release.
    EXPECT_EQ(heap.BytesInUse(), 0);
}

// The script and attribute blocks hold a pointer that the essence follows, whereas the path block
// is the text itself.
TEST(EscScriptAtreFilePath, PointAtTheirBlocks) {
    testsupport::EffectHeap heap;
    EssenceScene s({{900, {}, "script"}, {1003, {}, "atre"}, {1004, {}, "path"}, {900, {}, ""}, {1003, {}, ""}, {1004, {}, ""}},
                   [](ChunkBody& b) {
                       b.Label("script");
                       b.Pointer("vscr");
                       b.Label("atre");
                       b.Pointer("atrb");
                       b.Label("path");
                       b.Text("fx/path");
                       // Brings the next block back to a word boundary after the text.
                       b.Align(4);
                       b.Label("vscr");
                       b.Text("VSCR");
                       b.Label("atrb");
                       b.Text("ATRB");
                   });
    EscScript script(s.Control(), s.Record(0));
    EscAtre atre(s.Control(), s.Record(1));
    EscFilePath path(s.Control(), s.Record(2));
    EXPECT_EQ(script.GetTag(), VoMakeTag("EVSC"));
    EXPECT_EQ(atre.GetTag(), VoMakeTag("ESAT"));
    EXPECT_EQ(path.GetTag(), VoMakeTag("EVTX"));
    EXPECT_EQ(script.GetScript(), s.At<uint8_t>("vscr"));
    EXPECT_EQ(atre.GetAttributes(), s.At<uint8_t>("atrb"));
    EXPECT_EQ(path.GetPath(), s.At<uint8_t>("path"));
    EscScript noScript(s.Control(), s.Record(3));
    EscAtre noAtre(s.Control(), s.Record(4));
    EscFilePath noPath(s.Control(), s.Record(5));
    EXPECT_TRUE(noScript.IsFailed());
    EXPECT_EQ(noScript.GetScript(), nullptr);
    EXPECT_TRUE(noAtre.IsFailed());
    EXPECT_EQ(noAtre.GetAttributes(), nullptr);
    // Unlike the other two, a file path without a block is not marked failed. Callers have to test
    // GetPath for null.
    EXPECT_FALSE(noPath.IsFailed());
    EXPECT_EQ(noPath.GetPath(), nullptr);
}

// The block holds nothing but a count. The essence allocates that many variants itself, which
// start as integer 0 and can be changed without touching the scene data.
TEST(EscVariant, OwnsItsWorkingVariants) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1005, {}, "three"}, {1005, {}, "zero"}, {1005, {}, ""}}, [](ChunkBody& b) {
        b.Label("three");
        b.Word(3);
        b.Label("zero");
        b.Word(0);
    });
    // Taken with the scene already in place, so the difference is what the essence allocates.
    const int32_t before = heap.BytesInUse();
    {
        EscVariant three(s.Control(), s.Record(0));
        EXPECT_EQ(three.GetTag(), VoMakeTag("ESVR"));
        EXPECT_EQ(three.GetVariantCount(), 3);
        ASSERT_NE(three.GetValue(2), nullptr);
        EXPECT_EQ(three.GetValue(2)->GetInt(), 0);
        three.GetValue(1)->SetInt(42);
        EXPECT_EQ(three.GetValue(1)->GetInt(), 42);
        EXPECT_NE(three.GetValue(0), three.GetValue(1));
        EXPECT_EQ(three.GetValue(3), nullptr);
        EXPECT_EQ(three.GetValue(-1), nullptr);
        EXPECT_GT(heap.BytesInUse(), before);
    }
    EXPECT_EQ(heap.BytesInUse(), before);

    EscVariant zero(s.Control(), s.Record(1));
    EXPECT_FALSE(zero.IsFailed());
    EXPECT_EQ(zero.GetVariantCount(), 0);
    EXPECT_EQ(zero.GetValue(0), nullptr);
    EXPECT_EQ(heap.BytesInUse(), before);  // no array

    EscVariant none(s.Control(), s.Record(2));
    EXPECT_TRUE(none.IsFailed());
    EXPECT_EQ(none.GetValue(0), nullptr);
}

// An "STPA" chunk of one record {value count, values, text 1, text 2}.
std::vector<uint8_t> StpaChunk(const std::vector<uint32_t>& values) {
    testsupport::ChunkFileWriter w;
    testsupport::ChunkSpec& table = w.Add("STPA");
    table.fixups = testsupport::Fixups::Never;
    ChunkBody& b = table.body;
    b.Word(1);
    // Reserves the offset word and keeps its position. The next line fills in the current size, so
    // the offset points at the record that starts right behind it.
    const uint32_t slot = b.Word(0);
    b.SetWord(slot, b.Size());
    b.Word(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) b.Word(v);
    b.Text("name");
    b.Zeros(1);
    b.Text("text");
    return w.Bytes();
}

// Item 0 holds a proper table, item 1 four bytes that are no chunk, and item 2 no data. The value
// list comes from the block and is independent of the items.
TEST(EscStpa, MakesEachTableOnceAndRemembersARefusal) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1006, {{0, 1}, {1, 2}, {2, 3}}, "values"}, {1006, {}, "values"}}, [](ChunkBody& b) {
        b.Label("values");
        b.Pointer("ints");
        b.Word(3);
        b.Label("ints");
        // The last word has its top bit set and is read back as signed: 0xFFFFFFF0 is -16.
        for (uint32_t v : {7u, 8u, 0xFFFFFFF0u}) b.Word(v);
    }, {{"good", "a.stpa", StpaChunk({5, 6})}, {"bad", "b.stpa", {'N', 'O', 'P', 'E'}}, {"absent", "c.stpa", {}}});
    EscStpa stpa(s.Control(), s.Record(0));
    EXPECT_EQ(stpa.GetTag(), VoMakeTag("ESTP"));
    ASSERT_FALSE(stpa.IsFailed());
    QmxStpa* table = stpa.GetStpa(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetInt(0, 1, -1), 6);
    // The same pointer comes back because the table is made at the first request and kept; callers
    // do not own it.
    EXPECT_EQ(stpa.GetStpa(0), table);
    const int32_t afterFirst = heap.BytesInUse();
    EXPECT_EQ(stpa.GetStpa(1), nullptr);
    EXPECT_EQ(heap.BytesInUse(), afterFirst);  // the refused table was deleted
    // Asking again for the refused item must still give null.
    EXPECT_EQ(stpa.GetStpa(1), nullptr);
    EXPECT_EQ(stpa.GetStpa(2), nullptr);
    EXPECT_EQ(stpa.GetStpa(3), nullptr);
    EXPECT_EQ(stpa.GetStpa(-1), nullptr);

    EXPECT_EQ(stpa.GetValueCount(), 3);
    struct Value {
        int32_t index;
        int32_t value;
    };
    // An index out of range gives 0, which a stored value could be as well, so loops should go by
    // GetValueCount.
    for (const Value& v : {Value{0, 7}, Value{2, -16}, Value{3, 0}, Value{-1, 0}})
        EXPECT_EQ(stpa.GetValue(v.index), v.value) << v.index;

    // No items: failed, and it answers nothing even with a table.
    EscStpa noItems(s.Control(), s.Record(1));
    EXPECT_TRUE(noItems.IsFailed());
    EXPECT_EQ(noItems.GetStpa(0), nullptr);
    EXPECT_EQ(noItems.GetValue(0), 0);
    // The block is the same one that gave 3 above; the failed state hides it.
    EXPECT_EQ(noItems.GetValueCount(), 0);
}

// The table is made on request, after the construction, and still has to go with the essence.
TEST(EscStpa, FreesItsTablesWithIt) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1006, {{0, 1}}, ""}}, nullptr, {{"good", "a.stpa", StpaChunk({1})}});
    const int32_t before = heap.BytesInUse();
    auto* stpa = new EscStpa(s.Control(), s.Record(0));
    ASSERT_NE(stpa->GetStpa(0), nullptr);
    // The record has no block but does have an item, which is enough for GetStpa to work while the
    // values answer 0.
    EXPECT_EQ(stpa->GetValue(0), 0);  // no value table
    // Destroys the essence and frees it, so the pointer must not be used afterwards.
    stpa->DeleteThis(1);
    EXPECT_EQ(heap.BytesInUse(), before);
}

}  // namespace
