/*
 * Checks how cell essences find an element from a reference id and an index, and how the free
 * functions read the kind of such an id. The block writers fill one chunk, whose labels the
 * essence list names, and a shared scene constructs an essence per record over it. Expected
 * results are addresses inside that chunk, so a lookup has to return the element in place and not
 * a copy. Other tests damage counts or links before constructing, to check that walks end and stay
 * inside the data. The last group works on plain word vectors and needs no scene, apart from the
 * linked state, which is stored as an arena offset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/qmx_material.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"

using testsupport::ChunkBody;
using testsupport::EssenceScene;

namespace {

// The kind sits above the low 18 bits, which hold the number: Ref(3, 4) is 0xC0004. A number of
// 0x40000 or more would spill into the kind.
constexpr uint32_t Ref(uint32_t kind, uint32_t number = 0) {
    return kind * 0x40000u + number;
}

// count elements of `size` bytes, each starting with its reference id and numbered words after.
void WriteElements(ChunkBody& b, const std::string& label, uint32_t kind, int count, uint32_t size) {
    // size has to be a multiple of 4, since the element is written as size / 4 words.
    b.Label(label);
    for (int i = 0; i < count; ++i) {
        b.Word(Ref(kind, static_cast<uint32_t>(i)));
        // Starts at 1 because the id is word 0. The values tell elements apart when a test fails:
        // word 2 of element 1 is 102.
        for (uint32_t w = 1; w < size / 4; ++w) b.Word(static_cast<uint32_t>(i) * 100 + w);
    }
}

// Flat units: unit 0 with three elements, unit 1 with one.
void WriteUnits(ChunkBody& b, const std::string& label, uint32_t kind, uint32_t size) {
    b.Label(label);
    // The header is the pointer to the unit records, then their number.
    b.Pointer(label + "_units");
    b.Word(2);
    b.Label(label + "_units");
    // A unit record is 12 bytes: a zero word, the pointer to its elements and their count. Both
    // records must be adjacent, so the elements are written after them.
    b.Word(0), b.Pointer(label + "_e0"), b.Word(3);
    b.Word(0), b.Pointer(label + "_e1"), b.Word(1);
    WriteElements(b, label + "_e0", kind, 3, size);
    WriteElements(b, label + "_e1", kind, 1, size);
}

// A root with two children, the first of which has one child.
void WriteArrangement(ChunkBody& b, int32_t count) {
    // The header holds the root's pointer, a zero word and the node count at word 2. The count is
    // a parameter of its own, not derived from the four nodes written below.
    b.Label("arrange");
    b.Pointer("root");
    b.Word(0);
    b.Word(static_cast<uint32_t>(count));
    // The names are in pre-order, so node n is also the one expected at index n. The two tables
    // below give the child and sibling links by label, with an empty label for a null link.
    const char* names[] = {"root", "first", "grandchild", "second"};
    const char* child[] = {"first", "grandchild", "", ""};
    const char* sibling[] = {"", "second", "", ""};
    for (int n = 0; n < 4; ++n) {
        b.Label(names[n]);
        // A node is 13 words, or 52 bytes: its id, the child link at word 1, a zero, the sibling
        // link at word 3 and nine numbered words.
        b.Word(Ref(7, static_cast<uint32_t>(n)));
        b.Pointer(child[n]);
        b.Word(0);
        b.Pointer(sibling[n]);
        for (int w = 4; w < 13; ++w) b.Word(static_cast<uint32_t>(n * 100 + w));
    }
}

// The order of count and pointer differs between blocks: crop puts the count first, anim the
// pointer. Each has to match what its essence reads, so the headers can't be made uniform.
void WriteCells(ChunkBody& b) {
    b.Label("crop");
    b.Word(2), b.Pointer("crop_e");
    b.Label("crop_e");
    for (uint32_t i = 0; i < 2; ++i) {
        b.Word(Ref(1, i)), b.Word(0);
        // With the id and one zero word in front, an element is 24 bytes. Element 1 has the same
        // fractions plus 1.
        for (float f : {0.25f, 0.5f, 0.75f, 0.125f}) b.Float(f + static_cast<float>(i));
    }
    b.Label("anim");
    b.Pointer("anim_e"), b.Word(2);
    WriteElements(b, "anim_e", 2, 2, 16);
    WriteUnits(b, "flat", 3, 52);
    WriteUnits(b, "gouraud", 5, 64);
    WriteArrangement(b, 4);
    b.Label("shot");
    // Three pairs of pointer and count, for kinds 8, 9 and 10 in that order. The third list is
    // empty.
    b.Pointer("shot_0"), b.Word(1), b.Pointer("shot_1"), b.Word(2), b.Pointer("shot_2"), b.Word(0);
    WriteElements(b, "shot_0", 8, 1, 44);
    WriteElements(b, "shot_1", 9, 2, 44);
    // Placed without any elements, so the third pointer is not null and the count of 0 alone must
    // keep a lookup out.
    b.Label("shot_2");
    b.Label("rect");
    b.Word(1), b.Pointer("rect_e");
    WriteElements(b, "rect_e", 12, 1, 24);
    b.Label("work");
    // The work block has no element count: it points to a single record of 60 bytes.
    b.Word(0), b.Pointer("work_r");
    WriteElements(b, "work_r", 13, 1, 60);
    b.Label("handle");
    b.Word(2), b.Pointer("handle_e");
    WriteElements(b, "handle_e", 14, 2, 12);
    b.Label("coords");
    b.Word(1), b.Pointer("coords_e");
    WriteElements(b, "coords_e", 16, 1, 28);
}

// The position in this list is the record number used by CellScene, so an entry can't be moved or
// inserted without renumbering there. The text box comes last and has no block.
const std::vector<testsupport::SceneEssence> kCellEssences = {
    {1008, {}, "crop"},   {1014, {}, "anim"},   {1011, {}, "flat"}, {1012, {}, "gouraud"},
    {1009, {}, "arrange"}, {1013, {}, "shot"},  {1016, {}, "rect"}, {1017, {}, "work"},
    {1019, {}, "handle"}, {1020, {}, "coords"}, {1018, {}, ""},
};

// Members are constructed in the order they are declared and destroyed in reverse, so the heap and
// the scene have to stay in front of the essences that refer to them.
struct CellScene {
    testsupport::EffectHeap heap;
    EssenceScene scene{kCellEssences, WriteCells};
    EscCellCrop crop{scene.Control(), scene.Record(0)};
    EscCellCropAnim anim{scene.Control(), scene.Record(1)};
    EscCellUnitFlat flat{scene.Control(), scene.Record(2)};
    EscCellUnitGouraud gouraud{scene.Control(), scene.Record(3)};
    EscCellArrange arrange{scene.Control(), scene.Record(4)};
    EscShotFrame shot{scene.Control(), scene.Record(5)};
    Esc2dRectCollision rect{scene.Control(), scene.Record(6)};
    EscQdtWork work{scene.Control(), scene.Record(7)};
    EscHandleWork handle{scene.Control(), scene.Record(8)};
    EscCoordinateSystem coords{scene.Control(), scene.Record(9)};
    EscCellUnitTextBox textBox{scene.Control(), scene.Record(10)};
};

TEST(EscCell, ElementsByReferenceIdAndIndex) {
    CellScene c;
    struct Case {
        QmxEssence* essence;
        uint32_t id;
        int32_t index;
        const char* label;  // nullptr: no element
        uint32_t offset;
    };
    // The number part of an id is ignored and the index decides: Ref(2, 7) with index 1 finds anim
    // element 1. For units, 65538 is 1 x 65536 + 2, so unit 0, element 2, at 2 x 52 = 104 bytes.
    // 196608 asks for unit 2, which does not exist, and a plain 2 names no unit at all. The single
    // work record answers even index 999.
    const Case cases[] = {
        {&c.crop, Ref(1), 1, "crop_e", 24},
        {&c.crop, Ref(1), 2, nullptr, 0},
        {&c.crop, Ref(2), 0, nullptr, 0},
        {&c.anim, Ref(2, 7), 1, "anim_e", 16},
        {&c.anim, Ref(1), 0, nullptr, 0},
        // Units pack (unit + 1) x 65536 + element.
        {&c.flat, Ref(3), 65538, "flat_e0", 2 * 52},
        {&c.flat, Ref(3), 131072, "flat_e1", 0},
        {&c.flat, Ref(3), 131073, nullptr, 0},
        {&c.flat, Ref(3), 196608, nullptr, 0},
        {&c.flat, Ref(3), 2, nullptr, 0},
        {&c.flat, Ref(4), 65538, nullptr, 0},  // kind 4 is not answered
        {&c.gouraud, Ref(5), 65537, "gouraud_e0", 64},
        {&c.gouraud, Ref(3), 65537, nullptr, 0},
        {&c.arrange, Ref(7), 0, "root", 0},
        {&c.arrange, Ref(7), 1, "first", 0},
        {&c.arrange, Ref(7), 2, "grandchild", 0},
        {&c.arrange, Ref(7), 3, "second", 0},
        {&c.arrange, Ref(7), 4, nullptr, 0},
        {&c.shot, Ref(8), 0, "shot_0", 0},
        {&c.shot, Ref(9), 1, "shot_1", 44},
        {&c.shot, Ref(9), 2, nullptr, 0},
        {&c.shot, Ref(10), 0, nullptr, 0},
        {&c.shot, Ref(11), 0, nullptr, 0},
        {&c.rect, Ref(12), 0, "rect_e", 0},
        {&c.rect, Ref(12), 1, nullptr, 0},
        {&c.work, Ref(13), 0, "work_r", 0},
        {&c.work, Ref(13), 999, "work_r", 0},
        {&c.handle, Ref(14), 1, "handle_e", 12},
        {&c.coords, Ref(16), 0, "coords_e", 0},
        {&c.coords, Ref(15), 0, nullptr, 0},
        {&c.textBox, Ref(3), 65536, nullptr, 0},
    };
    for (const Case& k : cases) {
        void* expected = k.label == nullptr ? nullptr : c.scene.At<uint8_t>(k.label) + k.offset;
        EXPECT_EQ(k.essence->GetElement(k.id, static_cast<uint32_t>(k.index)), expected)
            << k.essence->GetType() << " id " << k.id << " index " << k.index;
        // An index of -1 finds nothing in any essence, not even in work, which accepts other
        // indices freely.
        EXPECT_EQ(k.essence->GetElement(k.id, static_cast<uint32_t>(-1)), nullptr);
    }
}

TEST(EscCell, TypesTagsUnitsAndCrops) {
    CellScene c;
    struct Case {
        QmxEssence* essence;
        uint32_t type;
        uint32_t tag;
    };
    const Case cases[] = {
        {&c.crop, 1008, VoMakeTag("ECCR")},  {&c.anim, 1014, VoMakeTag("ECCA")},  {&c.flat, 1011, VoMakeTag("ECUF")},   {&c.gouraud, 1012, VoMakeTag("ECUG")},
        {&c.arrange, 1009, VoMakeTag("ECAR")}, {&c.shot, 1013, VoMakeTag("ECSF")}, {&c.rect, 1016, VoMakeTag("E2DR")},  {&c.work, 1017, VoMakeTag("ESWK")},
        {&c.handle, 1019, VoMakeTag("EHNW")}, {&c.coords, 1020, VoMakeTag("ECOS")}, {&c.textBox, 1018, VoMakeTag("EUTB")},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.essence->GetType(), k.type);
        EXPECT_EQ(k.essence->GetTag(), k.tag) << k.type;
        // This includes the text box, which counts as valid although it has no block.
        EXPECT_FALSE(k.essence->IsFailed()) << k.type;
    }
    EXPECT_EQ(c.flat.GetUnitCount(), 2);
    ASSERT_NE(c.flat.GetUnit(1), nullptr);
    EXPECT_EQ(c.flat.GetUnit(1)->elementCount, 1);
    EXPECT_EQ(c.flat.GetUnit(2), nullptr);
    EXPECT_EQ(c.flat.GetUnit(-1), nullptr);
    // Unit queries go through the base class here to show that the gouraud type shares them with
    // the flat one.
    EscCellUnitCommon& common = c.gouraud;
    EXPECT_EQ(common.GetUnitCount(), 2);
    EXPECT_EQ(c.crop.GetCrop(1), c.scene.At<uint8_t>("crop_e") + 24);
    EXPECT_EQ(c.crop.GetCrop(2), nullptr);
    EXPECT_EQ(c.arrange.GetRoot(), c.scene.At<uint8_t>("root"));
    EXPECT_EQ(c.work.m_Work[0], 0);

    uint8_t* anim = static_cast<uint8_t*>(c.anim.GetElement(Ref(2), 0));
    // Clears 16 bytes, which is the full element including its reference id, so the element no
    // longer matches its kind afterwards.
    EscCellCropAnim::ClearElement(anim);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(anim[i], 0);
    // The next id is 0x80001, whose lowest byte comes first in memory and is 1. Clearing one byte
    // too many would make it 0.
    EXPECT_EQ(anim[16], 1);  // the next element's id starts after it (kind 2, number 1)
}

TEST(EscCell, WithoutABlockEveryEssenceFails) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1008, {}}, {1011, {}}, {1009, {}}, {1013, {}}, {1015, {}}, {1017, {}}}, nullptr);
    EscCellCrop crop(s.Control(), s.Record(0));
    EscCellUnitFlat flat(s.Control(), s.Record(1));
    EscCellArrange arrange(s.Control(), s.Record(2));
    EscShotFrame shot(s.Control(), s.Record(3));
    EscTransition transition(s.Control(), s.Record(4));
    EscQdtWork work(s.Control(), s.Record(5));
    for (QmxEssence* e : std::initializer_list<QmxEssence*>{&crop, &flat, &arrange, &shot, &transition, &work}) {
        EXPECT_TRUE(e->IsFailed()) << e->GetType();
        // Index 65536 is unit 0, element 0, the packed form that could succeed for units if a
        // missing block went unnoticed.
        for (uint32_t kind = 0; kind < 17; ++kind) EXPECT_EQ(e->GetElement(Ref(kind), 65536), nullptr);
    }
    EXPECT_EQ(crop.GetCrop(0), nullptr);
    EXPECT_EQ(flat.GetUnitCount(), 0);
    EXPECT_EQ(arrange.GetRoot(), nullptr);
    EXPECT_EQ(transition.GetItemCount(), 0u);
}

// Elements {id, -> sub-elements, count}; sub-elements of 48 bytes with entries at word 10 and
// their count at word 11; entries of 40 bytes whose word 0 is the kind and word 9 the value.
void WriteTransitions(ChunkBody& b) {
    b.Label("transitions");
    b.Pointer("t_e"), b.Word(2);
    b.Label("t_e");
    // Elements are 12 bytes each. The first has one sub-element, the second claims five behind a
    // null pointer.
    b.Word(Ref(11, 0)), b.Pointer("t_s0"), b.Word(1);
    b.Word(Ref(11, 1)), b.Pointer(""), b.Word(5);  // null sub-elements are skipped
    b.Label("t_s0");
    // Ten zero words bring the entry pointer to word 10 and the count to word 11, which completes
    // the 48 bytes.
    for (int w = 0; w < 10; ++w) b.Word(0);
    b.Pointer("t_n"), b.Word(3);
    b.Label("t_n");
    // The kind in the middle differs so that the test can see which entries are changed and which
    // are left alone.
    for (uint32_t kind : {2u, 1u, 2u}) {
        b.Word(kind);
        for (int w = 1; w < 9; ++w) b.Word(0);
        // Word 9, the value that is cleared for kind 2 and kept for kind 1.
        b.Word(77);
    }
}

TEST(EscTransition, ClearsWordNineOfKindTwoEntriesAndCountsItsElements) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1015, {{0, 0}}, "transitions"}}, WriteTransitions);
    // Construction itself rewrites the entries inside the scene's chunk, so the words read below
    // have changed although no other method was called.
    EscTransition transition(s.Control(), s.Record(0));
    EXPECT_EQ(transition.GetTag(), VoMakeTag("ETRA"));
    EXPECT_EQ(transition.GetItemCount(), 2u);  // the block's count, not the record's one item
    // Entries are ten words apart, so their values are words 9, 19 and 29. The first and third
    // belong to kind 2 and become 0; the second keeps 77.
    const uint32_t* entries = s.At<uint32_t>("t_n");
    EXPECT_EQ(entries[9], 0u);
    EXPECT_EQ(entries[10 + 9], 77u);
    EXPECT_EQ(entries[20 + 9], 0u);
    EXPECT_EQ(transition.GetElement(Ref(11), 1), s.At<uint8_t>("t_e") + 12);
    EXPECT_EQ(QmxIsTransitionRef(transition.GetElement(Ref(11), 0)), s.At<uint8_t>("t_e"));
}

TEST(EscTransition, CountsReachingOutsideTheDataAreSkipped) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1015, {}, "transitions"}}, WriteTransitions);
    // The sub-element's entry count now runs past the chunk; the first element's sub-element
    // count as well on a second copy: nothing outside is written, the rest is untouched.
    s.At<uint32_t>("t_s0")[11] = 0x10000000u;
    // The count 0x10000000 times 40 bytes is 0x280000000, which does not fit 32 bits, so the end
    // of the list can't be computed in that width.
    EscTransition transition(s.Control(), s.Record(0));
    const uint32_t* entries = s.At<uint32_t>("t_n");
    EXPECT_EQ(entries[9], 0u);  // entries inside the data are still normalised
    EXPECT_EQ(entries[29], 0u);
    s.At<int32_t>("transitions")[1] = 0x7FFFFFFF;
    EscTransition again(s.Control(), s.Record(0));
    // The index is below the stored count, but at 12 bytes per element it lies 1,200,000 bytes in,
    // far past the chunk. The count alone is therefore not enough to accept an index.
    EXPECT_EQ(again.GetElement(Ref(11), 100000), nullptr);
}

TEST(EscCellArrange, ALinkCycleEndsTheWalk) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1009, {}, "arrange"}}, [](ChunkBody& b) { WriteArrangement(b, 4); });
    // The grandchild's child is the root again, and the count is far larger than the tree.
    uint32_t* grandchild = s.At<uint32_t>("grandchild");
    // Word 1 is the child link. The root's link is copied in its stored form from the header, so
    // it needs no conversion.
    grandchild[1] = s.At<uint32_t>("arrange")[0];
    // Raised so that the node count can't be what ends the walk.
    s.At<int32_t>("arrange")[2] = 0x7FFFFFFF;
    EscCellArrange arrange(s.Control(), s.Record(0));
    // The order is now root, first, grandchild, root, so index 3 no longer reaches the second
    // child.
    EXPECT_EQ(arrange.GetElement(Ref(7), 3), s.At<uint8_t>("root"));  // pre-order now revisits the root
    EXPECT_EQ(arrange.GetElement(Ref(7), 0x7FFFFFF0), nullptr);
    // FindNode counts visited nodes through this variable across the whole walk, so it has to
    // start at 0 for every search.
    int32_t counter = 0;
    EXPECT_EQ(arrange.FindNode(arrange.GetRoot(), &counter, 1000000), nullptr);
}

// The pointer is into the vector's storage and holds until the vector is resized or destroyed.
void* Element(std::vector<uint32_t>& words) {
    return words.data();
}

TEST(QmxRefId, KindTableAndKindCodes) {
    struct Case {
        uint32_t kind;
        uint32_t typeId;
        uint32_t flags;
    };
    // Kinds in pairs share an essence type: 3 and 4 both belong to 1011, 5 and 6 to 1012, with
    // flags that differ by 0x2. Kinds 0, 15, 17 and 0xFFFF have no type and answer 0 instead of
    // reading past the table.
    const Case cases[] = {{0, 0, 0},       {1, 1008, 0x2000}, {2, 1014, 0x2001}, {3, 1011, 0x4002},
                          {4, 1011, 0x4000}, {5, 1012, 0x4002}, {6, 1012, 0x4000}, {7, 1009, 0x8000},
                          {8, 1013, 0},    {10, 1013, 0},     {11, 1015, 0x2000}, {12, 1016, 0x2000},
                          {13, 1017, 0x2000}, {14, 1019, 0x2000}, {15, 0, 0},     {16, 1020, 0x2000},
                          {17, 0, 0},      {0xFFFF, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(QmxRefKindTypeId(c.kind), c.typeId) << c.kind;
        EXPECT_EQ(QmxItemRefEssenceType(c.kind), c.typeId) << c.kind;
        EXPECT_EQ(QmxRefKindFlags(c.kind), c.flags) << c.kind;
    }
    // The number is dropped from the id, so Ref(3, 77), 0xC004D, becomes 0xC0000. Kind 12 is
    // different and gives its base plus 1, here 0x300001.
    EXPECT_EQ(QmxRefKindCode(Ref(12, 0x3FFFF)), Ref(12) + 1);
    EXPECT_EQ(QmxRefKindCode(Ref(3, 77)), Ref(3));
    EXPECT_EQ(QmxRefKindCode(Ref(11, 1)), Ref(11));

    struct KindOf {
        uint32_t id;
        uint32_t unit;
        uint32_t shotList;
    };
    // Since 0 is a real answer in both columns, an id that fits nowhere gets the value after the
    // last one: 4 for the unit kind and 3 for the shot list.
    const KindOf kinds[] = {{Ref(3), 0, 3}, {Ref(4, 5), 0, 3}, {Ref(5), 1, 3}, {Ref(6), 1, 3}, {Ref(12), 2, 3},
                            {Ref(16), 3, 3}, {Ref(8), 4, 0},   {Ref(9), 4, 1}, {Ref(10), 4, 2}, {Ref(17), 4, 3}};
    for (const KindOf& k : kinds) {
        EXPECT_EQ(QmxCellUnitKindOf(k.id), k.unit) << k.id;
        EXPECT_EQ(QmxShotFrameListOf(k.id), k.shotList) << k.id;
    }
    // The way back from list to kind: 0, 1 and 2 give 8, 9 and 10, and other lists give 0, which
    // is no kind.
    for (uint32_t list = 0; list < 5; ++list) EXPECT_EQ(QmxShotFrameKindOf(list), list < 3 ? list + 8 : 0);
}

TEST(QmxRefId, ShotFrameTypeNames) {
    EXPECT_STREQ(QmxShotFrameListTypeName(0), "EscShotFrameListRefMinMaxArray");
    EXPECT_STREQ(QmxShotFrameListTypeName(0x10001), "EscShotFrameListRefMinMaxOnePrmArray");  // low 16 bits
    EXPECT_STREQ(QmxShotFrameListTypeName(2), "EscShotFrameListRefMinMaxFullPrmArray");
    EXPECT_STREQ(QmxShotFrameElementTypeName(0), "EscShotFrameListRefMinMax");
    EXPECT_STREQ(QmxShotFrameElementTypeName(1), "EscShotFrameListRefMinMaxOnePrm");
    EXPECT_STREQ(QmxShotFrameElementTypeName(2), "EscShotFrameListRefMinMaxFullPrm");
    EXPECT_STREQ(QmxShotFrameParamTypeName(0), "qmxShotFramePrm");
    EXPECT_STREQ(QmxShotFrameParamTypeName(1), "qmxShotFrameOnePrm");
    EXPECT_STREQ(QmxShotFrameParamTypeName(2), "qmxShotFrameFullPrm");
    // Numbers past the last list give null, so the result has to be tested before it is used as a
    // string.
    EXPECT_EQ(QmxShotFrameListTypeName(3), nullptr);
    EXPECT_EQ(QmxShotFrameElementTypeName(0xFFFF), nullptr);
    EXPECT_EQ(QmxShotFrameParamTypeName(3), nullptr);
}

TEST(QmxRefId, FieldDescriptorsByNumberAndByName) {
    // The vectors have the size of the real elements, 13 words for flat and 16 for gouraud, so the
    // highest field offset still falls inside them.
    std::vector<uint32_t> flat(13, 0);
    flat[0] = Ref(3, 4);
    std::vector<uint32_t> gouraud(16, 0);
    gouraud[0] = Ref(5);
    std::vector<uint32_t> arrange(13, 0);
    arrange[0] = Ref(7);
    std::vector<uint32_t> work(15, 0);
    work[0] = Ref(13);
    std::vector<uint32_t> handle(3, 0);
    handle[0] = Ref(14);
    std::vector<uint32_t> crop(6, 0);
    crop[0] = Ref(1);
    std::vector<uint32_t> anim(4, 0);
    anim[0] = Ref(2);
    struct Case {
        std::vector<uint32_t>* element;
        int32_t number;
        const char* name;  // nullptr: no descriptor
        int32_t offset;
        uint32_t typeCode;
    };
    // Offsets are in bytes from the start of the element. Flat's colour at 48 is word 12;
    // gouraud's last corner is at 48 + 3 x 4 = 60. A number below 0 or past a kind's last field
    // has no descriptor.
    const Case cases[] = {
        {&crop, 0, "UV_U0", 8, 0x102},           {&crop, 3, "UV_V1", 20, 0x102},
        {&crop, 4, nullptr, 0, 0},               {&flat, 4, "_uCol", 48, 0x103},
        {&flat, 5, "ref_handle", 4, 0x1030007},  {&flat, 6, "ref_index", 8, 0x30008},
        {&flat, 7, nullptr, 0, 0},               {&flat, -1, nullptr, 0, 0},
        {&gouraud, 7, "_uColRB", 60, 0x103},     {&gouraud, 9, "ref_index", 8, 0x30008},
        {&arrange, 3, "Rot", 40, 0x102},         {&arrange, 6, "ref_handle", 20, 0x1030007},
        {&work, 0, "m_uCol", 12, 0x103},         {&work, 9, "m_vRotate_z", 56, 0x102},
        {&work, 4, "m_vScale_x", 32, 0x102},     {&handle, 0, "val", 4, 0x100},
        {&anim, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        void* element = Element(*c.element);
        const QmxRefField* field = QmxRefFieldDescriptor(element, c.number);
        // Both lookups must return the very same descriptor, not just an equal one.
        EXPECT_EQ(QmxItemFieldInfo(element, c.number), field);
        if (c.name == nullptr) {
            EXPECT_EQ(field, nullptr) << c.number;
            // The address lookup has to check for a missing descriptor, or it would return the
            // element's own start plus a bogus offset.
            EXPECT_EQ(QmxRefFieldAddress(element, c.number), nullptr);
            continue;
        }
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_STREQ(field->name, c.name);
        EXPECT_EQ(field->number, c.number);
        EXPECT_EQ(field->offset, c.offset) << c.name;
        EXPECT_EQ(field->typeCode, c.typeCode) << c.name;
        EXPECT_EQ(QmxRefFieldAddress(element, c.number), static_cast<uint8_t*>(element) + c.offset);
        EXPECT_EQ(QmxItemFieldAddress(element, c.number), static_cast<uint8_t*>(element) + c.offset);
        // Searching by name must lead back to the descriptor found by number, which also shows
        // that names are unique within a kind's list.
        EXPECT_EQ(QmxRefFieldByName(QmxRefFieldTable(element), c.name), field);
    }
    EXPECT_EQ(QmxRefFieldByName(QmxRefFieldTable(Element(flat)), "_ucol"), nullptr);  // case-sensitive
    EXPECT_EQ(QmxRefFieldByName(nullptr, "_uCol"), nullptr);
    // Kinds without names have an entry with no list; elements of no kind have none.
    const QmxRefFieldList* none = QmxRefFieldTable(Element(anim));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->descriptors, nullptr);
    // The count of -1 sets this entry apart from a list that is merely empty; loops over the count
    // must use a signed comparison.
    EXPECT_EQ(none->count, -1);
    std::vector<uint32_t> noKind = {Ref(17)};
    std::vector<uint32_t> kindZero = {Ref(0, 5)};
    EXPECT_EQ(QmxRefFieldTable(Element(noKind)), nullptr);
    EXPECT_EQ(QmxRefFieldTable(Element(kindZero)), nullptr);
    EXPECT_EQ(QmxRefFieldTable(nullptr), nullptr);
}

TEST(QmxRefId, UnitElementsAndTheirColours) {
    std::vector<uint32_t> flat(13, 0);
    flat[0] = Ref(3);
    // Word 11 is the link to an attached state; 0 means none, which the null link checked below
    // depends on.
    flat[11] = 0;
    flat[12] = 0x80FF4020u;
    std::vector<uint32_t> gouraud(16, 0);
    gouraud[0] = Ref(5);
    // Each corner has a different channel set, so a swapped or repeated corner would show.
    const uint32_t corners[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    std::memcpy(&gouraud[12], corners, sizeof(corners));
    std::vector<uint32_t> other(13, 0);
    other[0] = Ref(4);

    EXPECT_EQ(QmxAsCellUnitElement(Element(flat)), Element(flat));
    EXPECT_EQ(QmxAsCellUnitElement(Element(other)), nullptr);
    // The step is taken from the element's own kind, 52 bytes for flat and 64 for gouraud. The
    // function does not know where the list ends, so the caller has to count.
    EXPECT_EQ(QmxCellUnitNextElement(Element(flat)), static_cast<uint8_t*>(Element(flat)) + 52);
    EXPECT_EQ(QmxCellUnitNextElement(Element(gouraud)), static_cast<uint8_t*>(Element(gouraud)) + 64);
    EXPECT_EQ(QmxCellUnitNextElement(Element(other)), nullptr);
    EXPECT_EQ(QmxCellUnitElementLink(Element(flat)), nullptr);
    EXPECT_EQ(QmxItemGetAttachedState(Element(other)), nullptr);
    EXPECT_EQ(QmxIsHandleRef(Element(flat)), nullptr);

    uint32_t out[4] = {};
    // A flat element has one colour, which is copied four times into the caller's buffer.
    EXPECT_EQ(QmxCellUnitColors(Element(flat), out), out);
    for (uint32_t c : out) EXPECT_EQ(c, 0x80FF4020u);
    // For gouraud the result points into the element itself. Callers must read through the
    // returned pointer and not assume that out was filled.
    EXPECT_EQ(QmxCellUnitColors(Element(gouraud), out), &gouraud[12]);
    EXPECT_EQ(QmxCellUnitColors(Element(other), out), nullptr);

    for (int32_t mode : {1, 3, 4}) {
        EXPECT_EQ(QmxCellUnitBlendColors(Element(flat), out, 0x40404040u, mode), out);
        for (uint32_t c : out) EXPECT_EQ(c, QmxBlendColor(0x80FF4020u, 0x40404040u, mode));
        // Blending makes new values, so here the buffer is returned for gouraud too and the
        // element keeps its corners, which the loop over modes relies on.
        EXPECT_EQ(QmxCellUnitBlendColors(Element(gouraud), out, 0x40404040u, mode), out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], QmxBlendColor(corners[i], 0x40404040u, mode)) << i;
    }
    EXPECT_EQ(QmxCellUnitBlendColors(Element(other), out, 0, 0), nullptr);
}

TEST(QmxRefId, LinkedStateOfAUnitElement) {
    testsupport::EffectHeap heap;
    EssenceScene s({{1011, {}, "flat"}}, [](ChunkBody& b) {
        WriteUnits(b, "flat", 3, 52);
        b.Label("state");
        b.Word(0);
    });
    uint32_t* element = s.At<uint32_t>("flat_e1");
    // The link is a 32-bit arena offset and not an address, so it has to be converted when written
    // and again when read.
    element[11] = arena::OffsetOf(s.At<uint8_t>("state"));
    EXPECT_EQ(QmxCellUnitElementLink(element), s.At<uint8_t>("state"));
}

TEST(QmxFlipCellRect, EachFlipValue) {
    // The first two words are not part of the rectangle; u0, v0, u1 and v1 follow at indices 2 to
    // 5.
    const float crop[6] = {0.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        int32_t flip;
        float rect[4];
    };
    // Value 1 swaps the two u, 2 swaps the two v, and 3 swaps both. Other values leave the
    // rectangle as it is. This includes -1, which has both low bits set, so the value can't be
    // treated as a mask.
    const Case cases[] = {
        {0, {0.1f, 0.2f, 0.3f, 0.4f}}, {1, {0.3f, 0.2f, 0.1f, 0.4f}}, {2, {0.1f, 0.4f, 0.3f, 0.2f}},
        {3, {0.3f, 0.4f, 0.1f, 0.2f}}, {4, {0.1f, 0.2f, 0.3f, 0.4f}}, {-1, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        float out[4] = {};
        QmxFlipCellRect(out, crop, c.flip);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.rect[i]) << c.flip << " " << i;
    }
    float extent[2] = {};
    // Both axes run backwards, and the extent must still be positive: 0.5 to 0.25 gives 0.25, and
    // 0.75 to 0.25 gives 0.5.
    const float reversed[6] = {0.0f, 0.0f, 0.5f, 0.75f, 0.25f, 0.25f};
    QmxCropExtent(reversed, extent);
    EXPECT_EQ(extent[0], 0.25f);
    EXPECT_EQ(extent[1], 0.5f);

    uint32_t work[15];
    // Filled with a pattern first, so a word the initialiser leaves out would not pass as zero.
    std::memset(work, 0xAB, sizeof(work));
    QmxInitArrangeWork(work);
    for (int i = 0; i < 15; ++i) {
        float f;
        std::memcpy(&f, &work[i], 4);
        // Words 11 and 12 start at 1.0 and the other thirteen at 0.
        EXPECT_EQ(f, i == 11 || i == 12 ? 1.0f : 0.0f) << i;
    }
}

}  // namespace
