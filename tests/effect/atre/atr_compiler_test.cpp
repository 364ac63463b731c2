/*
 * Compiles small attribute trees with AtrCompiler and checks the resulting binary images byte by
 * byte. The fixture holds one definition tree and a list of instance trees: a test fills both
 * through Def and Root, then calls Run, which compiles and copies the output into a Compiled
 * record. Offsets in that record let a test index the header, the records, the string, data and
 * file areas and the fix-up table behind them. Pointer slots are checked in two ways: the table is
 * compared with an independently encoded one, or the whole image is relocated by the runtime
 * loader and the targets are followed. The last test replaces the hand-made trees with seeded
 * random ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_files.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_scramble.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_byte_order.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_random.h"
#include "framework/memory/arena.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/effect/scratch_files.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::ArenaImage;
using testsupport::EffectHeap;
using testsupport::ReadWord;
using Bytes = std::vector<uint8_t>;

namespace {

namespace fs = std::filesystem;

using Attrs = std::initializer_list<const char*>;

// Offsets count from the start of out, so out[h] is the first record byte and h + p is where the
// fix-up chunk starts. After a failed compile out stays empty and h and p stay 0, so check ok
// before indexing.
struct Compiled {
    bool ok = false;
    Bytes out;
    std::string errors;
    uint32_t h = 0;  // record start
    uint32_t p = 0;  // payload size
};

// Owns the definition tree and every tree made by Root. Definitions pile up in m_Defs during a
// test, so a test that defines many structures needs a different name for each.
class AtrCompilerTest : public testing::Test {
protected:
    ~AtrCompilerTest() override {
        // The destructor body runs before the members are destroyed, so the trees are released
        // while m_Heap still exists.
        AtrDeleteNode(m_Defs, nullptr);
        for (AtrNode* tree : m_Trees) AtrDeleteNode(tree, nullptr);
    }

    // A structure definition; each member is a flat list of attribute names and texts.
    AtrNode* Def(const char* name, std::initializer_list<Attrs> members) {
        AtrNode* def = AtrNewNode(m_Defs, name);
        for (const Attrs& member : members) {
            AtrNode* m = AtrNewNode(def, "Member");
            // Names and texts are read in pairs, so each member list needs an even number of
            // entries; an odd one would read past its end.
            for (auto it = member.begin(); it != member.end(); it += 2) m->AddAttributeText(it[0], it[1]);
        }
        return def;
    }
    // The fixture keeps ownership: the tree is deleted in the destructor, so callers must not
    // delete the returned node.
    AtrNode* Root(const char* name) {
        m_Trees.push_back(AtrNewNode(nullptr, name));
        return m_Trees.back();
    }
    // Uses a throwaway compiler unless the caller passes one, which is needed to set modes first,
    // to look at the file list afterwards or to compile twice with the same object. The output is
    // copied because the local compiler and its buffer are gone on return. On failure it also
    // checks that no output is left and that the compiler reports the failed state.
    Compiled Run(AtrNode* instance, uint32_t alignment = 32, AtrCompiler* compiler = nullptr, int32_t scramble = 0) {
        AtrCompiler local;
        AtrCompiler& c = compiler != nullptr ? *compiler : local;
        Compiled r;
        r.ok = c.Compile(instance, m_Defs, scramble, alignment) == 1;
        r.errors = c.GetErrorText().CStr();
        if (r.ok) {
            const auto* out = static_cast<const uint8_t*>(c.GetOutput());
            r.out.assign(out, out + c.GetOutputSize());
            // The second header word is the payload size and the third the distance to the first
            // record.
            r.h = ReadWord(r.out, 8);
            r.p = ReadWord(r.out, 4);
        } else {
            EXPECT_EQ(c.GetOutput(), nullptr);
            EXPECT_TRUE(c.IsFailed());
        }
        return r;
    }

    // Declared before m_Defs so that it is constructed before the first AtrNewNode call; members
    // are initialised in declaration order.
    EffectHeap m_Heap{8u << 20};
    AtrNode* m_Defs = AtrNewNode(nullptr, "definitions");
    std::vector<AtrNode*> m_Trees;
};

// The "POF0" table of a compiled output as written.
Bytes FixupTable(const Compiled& r) {
    // The fix-up chunk follows the payload directly. Its own header takes 32 bytes, and the word
    // after it is a length that counts itself, so the returned bytes begin with that word and can
    // be compared with EncodePofTable as a whole.
    const uint32_t at = r.h + r.p;
    EXPECT_EQ(ReadWord(r.out, at), QmxByteSwap32(QMX_CHUNK_POF0));
    const uint32_t length = ReadWord(r.out, at + 32);
    return Bytes(r.out.begin() + at + 32, r.out.begin() + at + 32 + length);
}

// Turns slot offsets relative to a record into image offsets, the form EncodePofTable is given:
// base 32 with {0, 4} gives {32, 36}.
std::vector<uint32_t> Offsets(uint32_t base, std::initializer_list<uint32_t> relative) {
    std::vector<uint32_t> out;
    for (uint32_t r : relative) out.push_back(base + r);
    return out;
}

// The output relocated through the runtime's checked loader; slots then hold arena offsets.
struct Relocated {
    // Works on its own copy of the image, since relocation rewrites the pointer slots in place;
    // the Compiled passed in keeps its file offsets.
    explicit Relocated(const Compiled& r) : image(r.out) {
        ok = QmxPofApplyChecked(image.at<QmxChunkHeader>(0), image.size(), 1, "test") == 1;
    }
    // Meaningful only when ok is true, because before relocation a slot holds an offset from the
    // start of the image, not one in the arena.
    const uint8_t* Target(uint32_t slot) const {
        return static_cast<const uint8_t*>(arena::AtOffset(ReadWord(image.bytes(), slot)));
    }
    ArenaImage image;
    bool ok = false;
};

// The record is 6 bytes, a 4-byte text slot and a 2-byte integer. The 32-byte header and the
// record are each rounded up to the alignment, which gives the expected offsets: with 16 the
// records start at 32 and the strings at 32 + 16 = 48, with 64 they start at 64 and 128, and with
// 4 the 6 bytes become 8, so the strings start at 40.
TEST_F(AtrCompilerTest, HeaderRecordsAndAreasFollowTheAlignment) {
    Def("rec", {{"type", "STRING", "name", "s"}, {"type", "SINT", "name", "v", "size", "2"}});
    AtrNode* rec = Root("rec");
    rec->AddAttributeText("s", "hi");
    rec->AddAttributeInt("v", 7);
    struct Case {
        uint32_t alignment, h, strings;
    };
    for (const Case& c : {Case{32, 32, 64}, Case{64, 64, 128}, Case{16, 32, 48}, Case{4, 32, 40}}) {
        const Compiled r = Run(rec, c.alignment);
        ASSERT_TRUE(r.ok) << c.alignment << r.errors;
        EXPECT_EQ(ReadWord(r.out, 0), QmxByteSwap32(QmxChunkTag("ATRB")));
        EXPECT_EQ(r.h, c.h) << c.alignment;
        EXPECT_EQ(r.p % c.alignment, 0u);
        // "hi" takes 3 bytes with its terminator, and the payload end is rounded up again: with
        // alignment 4, 40 + 3 = 43 becomes 44, so p is 12.
        EXPECT_EQ(r.h + r.p, (c.strings + 3 + c.alignment - 1) / c.alignment * c.alignment) << c.alignment;
        EXPECT_EQ(ReadWord(r.out, r.h), c.strings) << c.alignment;
        EXPECT_EQ(r.out[r.h + 4], 7);
        EXPECT_EQ(std::memcmp(r.out.data() + c.strings, "hi", 3), 0) << c.alignment;
        EXPECT_EQ(FixupTable(r), testsupport::EncodePofTable({c.h}));
        // The chunk size is the second word of the fix-up chunk's header and leaves out that
        // 32-byte header, hence the extra 32 when looking for the end chunk.
        const uint32_t pofSize = ReadWord(r.out, r.h + r.p + 4);
        const uint32_t end = r.h + r.p + 32 + pofSize;
        EXPECT_EQ(end % c.alignment, 0u);
        EXPECT_EQ(ReadWord(r.out, end), QmxByteSwap32(QMX_CHUNK_EOFC));
        EXPECT_EQ(r.out.size(), end + 32u);
        EXPECT_EQ(r.errors, "");
    }
}

// Each case compiles a one-member structure and compares the first bytes of its record. The value
// travels as a double, which holds any 32-bit integer exactly, and kind decides which Add function
// passes it on.
TEST_F(AtrCompilerTest, ScalarValuesConvertAndNarrow) {
    struct Case {
        const char* what;
        const char* type;
        const char* size;
        const char* convert;
        uint32_t colorMode;
        int32_t fixedBits;
        int kind;  // 0 int, 1 unsigned, 2 float, 3 none (default "5")
        double value;
        Bytes expected;
    };
    // Some of the numbers: a full turn is 65536 units, so 450 degrees is reduced to 90 and gives
    // 0x4000, -90 gives -0x4000, while exactly 360 stays 0x10000. With 8 fixed-point bits -1.5
    // becomes -384, or 0xFFFFFE80, and 1/512 becomes 0.5, which rounds to 1. Color mode 3 packs
    // five bits each of red, green and blue above one alpha bit: 0xFF808080 gives 16, 16, 16, 1,
    // or 0x8421. Swap mode 1 reverses the four bytes, and mode 2 moves the lowest byte to the top,
    // 0x11223344 to 0x44112233.
    const Case cases[] = {
        {"sint 2", "SINT", "2", nullptr, 0, 0, 0, -2, {0xFE, 0xFF}},
        {"sint 1", "SINT", "1", nullptr, 0, 0, 0, -2, {0xFE}},
        {"sint 4", "SINT", "4", nullptr, 0, 0, 0, -70000, {0x90, 0xEE, 0xFE, 0xFF}},
        {"sint 3 writes nothing", "SINT", "3", nullptr, 0, 0, 0, -1, {0, 0, 0}},
        {"uint", "UINT", "4", nullptr, 0, 0, 1, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"swap mode 1", "UINT", "4", "QMX_COLOR_SWAP", 1, 0, 1, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
        {"swap mode 2", "UINT", "4", "QMX_COLOR_SWAP", 2, 0, 1, 0x11223344, {0x33, 0x22, 0x11, 0x44}},
        {"swap argb mode 0", "UINT", "4", "QMX_COLOR_SWAP_ARGB", 0, 0, 1, 0x11223344, {0x11, 0x22, 0x33, 0x44}},
        {"argb mode 0", "COLOR_ARGB", "4", nullptr, 0, 0, 1, 0xAABBCCDD, {0xAA, 0xBB, 0xCC, 0xDD}},
        {"argb mode 3 grey", "COLOR_ARGB", "2", nullptr, 3, 0, 1, 0xFF808080, {0x21, 0x84}},
        {"argb mode 3 white stays in five bits", "COLOR_ARGB", "2", nullptr, 3, 0, 1, 0xFFFFFFFF, {0xFF, 0xFF}},
        {"argb mode 3 red", "COLOR_ARGB", "2", nullptr, 3, 0, 1, 0x00FF0000, {0x00, 0xF8}},
        {"float bits", "FLOAT", nullptr, nullptr, 0, 0, 2, 1.5, {0x00, 0x00, 0xC0, 0x3F}},
        {"degrees above a turn", "FLOAT", nullptr, "QMX_DEG_ANG", 0, 0, 2, 450, {0x00, 0x40, 0x00, 0x00}},
        {"negative degrees keep their sign", "FLOAT", nullptr, "QMX_DEG_ANG", 0, 0, 2, -90, {0x00, 0xC0, 0xFF, 0xFF}},
        {"a whole turn is not reduced", "FLOAT", nullptr, "QMX_DEG_ANG", 0, 0, 2, 360, {0x00, 0x00, 0x01, 0x00}},
        {"fixed point", "FLOAT", nullptr, nullptr, 0, 8, 2, -1.5, {0x80, 0xFE, 0xFF, 0xFF}},
        {"fixed point half rounds away", "FLOAT", nullptr, nullptr, 0, 8, 2, 1.0 / 512, {0x01, 0x00, 0x00, 0x00}},
        {"default", "SINT", "4", nullptr, 0, 0, 3, 0, {0x05, 0x00, 0x00, 0x00}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Definitions are added to the same tree for all cases, so each case gets its own
        // structure name to be found by.
        char name[16];
        std::snprintf(name, sizeof name, "v%d", n++);
        // The default is present in every case, so the cases with a value also show that the value
        // wins over it; only kind 3 adds no attribute and falls back to 5.
        AtrNode* def = Def(name, {{"type", c.type, "name", "x", "default", "5"}});
        AtrNode* member = def->GetChild(0);
        if (c.size != nullptr) member->AddAttributeText("size", c.size);
        if (c.convert != nullptr) member->AddAttributeText("convert", c.convert);
        AtrNode* node = Root(name);
        if (c.kind == 0) node->AddAttributeInt("x", static_cast<int32_t>(c.value));
        if (c.kind == 1) node->AddAttributeUnsigned("x", static_cast<uint32_t>(c.value));
        if (c.kind == 2) node->AddAttributeFloat("x", static_cast<float>(c.value));
        AtrCompiler compiler;
        compiler.SetColorMode(c.colorMode);
        compiler.SetFixedPointBits(c.fixedBits);
        const Compiled r = Run(node, 32, &compiler);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(Bytes(r.out.begin() + r.h, r.out.begin() + r.h + c.expected.size()), c.expected) << c.what;
        // Nothing beyond the member's size is written.
        EXPECT_EQ(r.out[r.h + c.expected.size()], 0) << c.what;
    }
}

// Members can take their value from a child node instead of an attribute: a from the child's data,
// c from the child's attribute although its name does not match, and list from several data items.
// The list has two items for three elements, so the third takes the default 9.
TEST_F(AtrCompilerTest, ValuesComeFromAttributesChildrenCastsAndArrays) {
    Def("n", {{"type", "SINT", "name", "a", "size", "4"},
              {"type", "SINT", "name", "b", "size", "4"},
              {"type", "SINT", "name", "c", "size", "4"},
              {"type", "SINT", "name", "list", "size", "2", "array", "3", "default", "9"}});
    Def("list", {{"type", "SINT", "name", "z", "size", "4"}});
    AtrNode* n = Root("n");
    AtrNewNode(n, "a")->AddDataInt(11);
    AtrNode* b = AtrNewNode(n, "b");
    b->AddDataFloat(2.0f);
    // The cast replaces the member's integer type, so 2.0f is stored as its float bits 0x40000000
    // and not as the integer 2.
    b->AddAttributeText("ATRC_CAST", "FLOAT");
    AtrNewNode(n, "c")->AddAttributeInt("whatever", 13);
    AtrNode* list = AtrNewNode(n, "list");
    list->AddDataInt(-1);
    list->AddDataInt(2);
    const Compiled r = Run(n);
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(ReadWord(r.out, r.h), 11u);
    EXPECT_EQ(ReadWord(r.out, r.h + 4), 0x40000000u);
    EXPECT_EQ(ReadWord(r.out, r.h + 8), 13u);
    const uint8_t values[6] = {0xFF, 0xFF, 2, 0, 9, 0};
    EXPECT_EQ(std::memcmp(r.out.data() + r.h + 12, values, 6), 0);
    // The value child of an array member gets no record of its own, though it has a definition.
    EXPECT_EQ(r.p, 32u);
    // The record ends after 4 + 4 + 4 + 3 * 2 = 18 bytes; the next byte must still be padding.
    EXPECT_EQ(r.out[r.h + 18], 0);
    // The mark that a node was written inside its owner must not outlive the compile, or a later
    // run on the same tree would start with it set.
    EXPECT_EQ(list->TestFlags(ATR_NODE_WRITTEN_INLINE), 0u);
}

// Members are packed without gaps, so b sits at offset 6 and c at offset 10 of the 14-byte record.
// The values are stored high byte first, while the text offset 64 is expected low byte first.
TEST_F(AtrCompilerTest, BigEndianOutputSwapsValuesButNotPointers) {
    Def("n", {{"type", "STRING", "name", "s"},
              {"type", "SINT", "name", "a", "size", "2"},
              {"type", "UINT", "name", "b", "size", "4"},
              {"type", "FLOAT", "name", "c"}});
    AtrNode* n = Root("n");
    n->AddAttributeInt("a", -2);
    n->AddAttributeUnsigned("b", 0x12345678);
    n->AddAttributeFloat("c", 1.5f);
    n->AddAttributeText("s", "t");
    qmx::SetByteOrderOverride(1);
    EXPECT_EQ(QmxGetByteOrder(), 1);
    const Compiled r = Run(n);
    // The override outlives this test, so it is reset before the ASSERT below, which would leave
    // the function early on failure.
    qmx::SetByteOrderOverride(-1);
    EXPECT_EQ(QmxGetByteOrder(), 0);
    ASSERT_TRUE(r.ok);
    const uint8_t expected[14] = {64, 0, 0, 0, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x3F, 0xC0, 0, 0};
    // The text slot stays little-endian: 14 bytes of records, strings at 64.
    EXPECT_EQ(std::memcmp(r.out.data() + r.h, expected, sizeof expected), 0);
    // Back in byte order 0 the conditional swap returns its argument unchanged, whereas
    // AtrSwapFloat reverses the bytes regardless: 0x3F800000 becomes 0x0000803F.
    EXPECT_EQ(AtrSwap32IfBigEndian(0x11223344), 0x11223344u);
    float f = 1.0f;
    AtrSwapFloat(&f);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x0000803Fu);
}

// Five slots take 20 bytes, rounded to 32, so the strings start at h + 32. "same" is stored once
// for a and b, "other" follows at +5, the default for the second element of c at +11, and the
// empty text of d at +16. A missing text thus gives a pointer to an empty string rather than 0,
// and its slot is in the fix-up table too.
TEST_F(AtrCompilerTest, StringsAreStoredOnceAndEverySlotRelocates) {
    Def("rec", {{"type", "STRING", "name", "a"},
                {"type", "STRING", "name", "b"},
                {"type", "STRING", "name", "c", "array", "2", "default", "dflt"},
                {"type", "STRING", "name", "d"}});
    AtrNode* rec = Root("rec");
    rec->AddAttributeText("a", "same");
    rec->AddAttributeText("b", "same");
    AtrNewNode(rec, "c")->AddDataString("other");
    const Compiled r = Run(rec);
    ASSERT_TRUE(r.ok) << r.errors;
    const uint32_t strings = r.h + 32;
    EXPECT_EQ(ReadWord(r.out, r.h), strings);
    EXPECT_EQ(ReadWord(r.out, r.h + 4), strings);
    EXPECT_EQ(ReadWord(r.out, r.h + 8), strings + 5);
    EXPECT_EQ(ReadWord(r.out, r.h + 12), strings + 11);
    EXPECT_EQ(ReadWord(r.out, r.h + 16), strings + 16);  // no text and no default: ""
    EXPECT_EQ(std::memcmp(r.out.data() + strings, "same\0other\0dflt\0\0", 17), 0);
    EXPECT_EQ(FixupTable(r), testsupport::EncodePofTable(Offsets(r.h, {0, 4, 8, 12, 16})));
    const Relocated loaded(r);
    ASSERT_TRUE(loaded.ok);
    EXPECT_STREQ(reinterpret_cast<const char*>(loaded.Target(r.h + 4)), "same");
    EXPECT_STREQ(reinterpret_cast<const char*>(loaded.Target(r.h + 12)), "dflt");
    // After loading, a slot resolves to the image base plus the offset it held in the compiled
    // output.
    EXPECT_EQ(loaded.Target(r.h), loaded.image.data() + strings);
}

// Covers how each link kind picks its target when undefined, excluded and nested nodes stand
// between the candidates. A link without a target stays 0 and gets no fix-up entry, which is why
// neither slot of the nested list appears in the expected table.
TEST_F(AtrCompilerTest, LinksPointAtSiblingsChildrenAndNamedNodes) {
    Def("list", {{"type", "POINTER", "link", "NAME", "name", "head"}, {"type", "POINTER", "link", "LAST"}});
    Def("item", {{"type", "SINT", "name", "v", "size", "4"},
                 {"type", "POINTER", "link", "NEXT"},
                 {"type", "POINTER", "link", "PREV"}});
    AtrNode* list = Root("list");
    AtrNode* items[4];
    for (int i = 0; i < 4; ++i) {
        items[i] = AtrNewNode(list, "item");
        items[i]->AddAttributeInt("v", i + 1);
        // The undefined node goes in after the second item and the third item is excluded below,
        // so NEXT of the second item has to pass over both to reach the fourth. PREV of the fourth
        // skips the excluded item but stops at this node, whose name differs, and stays 0.
        if (i == 1) AtrNewNode(list, "other");
    }
    items[0]->AddAttributeText("ATRC_NAME", "head");
    items[2]->SetFlags(0xFFFFFFFF, ATR_NODE_EXCLUDED);
    AtrNode* params = AtrNewNode(list, "params");
    // The root's LAST link is resolved inside this typed node. Of its two lists the second is
    // excluded, so the first one is the target.
    params->AddAttributeText("PFE_TYPE", "PARAM_ARRAY");
    AtrNewNode(params, "list");
    AtrNewNode(params, "list")->SetFlags(0xFFFFFFFF, ATR_NODE_EXCLUDED);
    const Compiled r = Run(list);
    ASSERT_TRUE(r.ok) << r.errors;
    // Records: list 8 bytes, item1, item2, item4 (12 each), then the nested list (8).
    const uint32_t list0 = r.h, item1 = r.h + 8, item2 = r.h + 20, item4 = r.h + 32, inner = r.h + 44;
    EXPECT_EQ(ReadWord(r.out, list0), item1);
    EXPECT_EQ(ReadWord(r.out, list0 + 4), inner);
    EXPECT_EQ(ReadWord(r.out, item1 + 4), item2);
    EXPECT_EQ(ReadWord(r.out, item1 + 8), 0u);
    EXPECT_EQ(ReadWord(r.out, item2 + 4), item4);
    EXPECT_EQ(ReadWord(r.out, item2 + 8), item1);
    EXPECT_EQ(ReadWord(r.out, item4), 4u);
    EXPECT_EQ(ReadWord(r.out, item4 + 4), 0u);  // the last of the run
    EXPECT_EQ(ReadWord(r.out, item4 + 8), 0u);  // its previous sibling has another name
    EXPECT_EQ(FixupTable(r),
              testsupport::EncodePofTable({list0, list0 + 4, item1 + 4, item2 + 4, item2 + 8}));
    const Relocated loaded(r);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.Target(item2 + 4), loaded.image.data() + item4);
    EXPECT_EQ(loaded.Target(list0 + 4), loaded.image.data() + inner);
}

// An array count of 0 lets the number of child nodes decide how many slots are reserved. The root
// has three children, so its record is 3 * 4 + 4 = 16 bytes; each childless n reserves no slot and
// takes only the 4 bytes of v.
TEST_F(AtrCompilerTest, PointerArraysBelowOneStayInTheirReservedSlots) {
    Def("n", {{"type", "POINTER", "link", "CHILD", "array", "0"}, {"type", "SINT", "name", "v", "size", "4"}});
    AtrNode* n = Root("n");
    AtrNewNode(n, "n");
    AtrNewNode(n, "x");
    AtrNewNode(n, "n");
    const Compiled r = Run(n);
    ASSERT_TRUE(r.ok) << r.errors;
    // Three children with records reserve three slots; two of them are n.
    const uint32_t first = r.h + 16, second = first + 4;  // x has no definition
    EXPECT_EQ(ReadWord(r.out, r.h), first);
    EXPECT_EQ(ReadWord(r.out, r.h + 4), second);
    // The child without a definition counted towards the reservation but offers nothing to point
    // at, so the third slot stays 0 and has no fix-up.
    EXPECT_EQ(ReadWord(r.out, r.h + 8), 0u);
    EXPECT_EQ(FixupTable(r), testsupport::EncodePofTable({r.h, r.h + 4}));

    // Following siblings are not children: more of them than reserved slots is an error.
    Def("s", {{"type", "POINTER", "link", "NEXT", "array", "0"}, {"type", "SINT", "name", "v", "size", "4"}});
    // No structure is called "top", so only the three s nodes have records. The first has two
    // following siblings but no children, which means two targets for zero slots.
    AtrNode* parent = Root("top");
    for (int i = 0; i < 3; ++i) AtrNewNode(parent, "s");
    const Compiled over = Run(parent);
    EXPECT_FALSE(over.ok);
    // The text is compared as raw bytes. The literal is split before "C" because a hex escape
    // takes in every hex digit that follows, so "\x83C" would be read as one number.
    EXPECT_NE(over.errors.find("\x83|\x83" "C\x83\x93\x83^\x82\xcc\x94z\x97\xf1"), std::string::npos);

    // A pointer slot off the word grid cannot be listed for fix-up: the run is refused.
    Def("odd", {{"type", "SINT", "name", "v", "size", "2"}, {"type", "STRING", "name", "s"}});
    // The 2-byte integer puts the text slot at offset 2, which is not a multiple of 4.
    EXPECT_FALSE(Run(Root("odd")).ok);
}

// The two flags differ in reach: an excluded node takes its whole subtree with it, so 2 and 3
// vanish, while a children-only node loses just its own record, so 4 vanishes and 5 stays.
// Alignment 4 keeps padding out of p, so 8 means exactly two records.
TEST_F(AtrCompilerTest, ExcludedNodesAndSubtreesGetNoRecords) {
    Def("r", {{"type", "SINT", "name", "v", "size", "4"}});
    AtrNode* root = Root("r");
    root->AddAttributeInt("v", 1);
    AtrNode* excluded = AtrNewNode(root, "r");
    excluded->AddAttributeInt("v", 2);
    excluded->SetFlags(0xFFFFFFFF, ATR_NODE_EXCLUDED);
    AtrNewNode(excluded, "r")->AddAttributeInt("v", 3);
    AtrNode* hollow = AtrNewNode(root, "r");
    hollow->AddAttributeInt("v", 4);
    hollow->SetFlags(0xFFFFFFFF, ATR_NODE_CHILDREN_ONLY);
    AtrNewNode(hollow, "r")->AddAttributeInt("v", 5);
    const Compiled r = Run(root, 4);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.p, 8u);
    EXPECT_EQ(ReadWord(r.out, r.h), 1u);
    EXPECT_EQ(ReadWord(r.out, r.h + 4), 5u);
}

// Embedded members are found by structure name, by ATRC_NAME or through a named block, and written
// into the owner's record without a second copy elsewhere. An array of -1 takes as many elements
// as the node has matching children. The definition of outer comes before those of inner and cell,
// so the order of definitions does not matter.
TEST_F(AtrCompilerTest, EmbeddedStructuresAreWrittenInPlace) {
    Def("outer", {{"type", "SINT", "name", "a", "size", "4"},
                  {"type", "inner", "name", "in"},
                  {"type", "SINT", "name", "b", "size", "4"},
                  {"type", "cell", "name", "blk", "array", "2"},
                  {"type", "ARRAY_SIZE", "array", "blk"}});
    Def("inner", {{"type", "SINT", "name", "x", "size", "4"}});
    Def("cell", {{"type", "SINT", "name", "v", "size", "2"}});
    Def("grp", {{"type", "cell", "array", "-1"}});
    AtrNode* outer = Root("outer");
    outer->AddAttributeInt("a", 1);
    outer->AddAttributeInt("b", 2);
    AtrNode* grp = AtrNewNode(outer, "grp");
    AtrNode* inner = AtrNewNode(outer, "inner");
    inner->AddAttributeText("ATRC_NAME", "in");
    inner->AddAttributeInt("x", 9);
    for (int i = 0; i < 3; ++i) AtrNewNode(grp, "cell")->AddAttributeInt("v", 20 + i);
    // A list block: excluded from the walk, its elements live inside the owner's record.
    AtrNode* block = AtrNewNode(outer, "blk");
    block->SetFlags(0xFFFFFFFF, ATR_NODE_EXCLUDED);
    for (int i = 0; i < 2; ++i) AtrNewNode(block, "cell")->AddAttributeInt("v", 30 + i);
    // Compiling the same tree twice shows that the written-inline marks are cleared again; a mark
    // left on inner would carry over into the second run.
    for (int run = 0; run < 2; ++run) {
        const Compiled r = Run(outer, 4);
        ASSERT_TRUE(r.ok) << r.errors;
        // outer: a, inner.x, b, two cells, the block's child count; then grp with its three cells.
        const uint8_t expected[] = {1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 30, 0, 31, 0, 2, 0, 0, 0, 20, 0, 21, 0, 22, 0};
        // outer takes 4 + 4 + 4 + 2 * 2 + 4 = 20 bytes and grp 3 * 2 = 6; the 26 bytes are padded
        // to 28. A separate record for inner or a cell would make this larger.
        ASSERT_EQ(r.p, 28u) << run;
        EXPECT_EQ(std::memcmp(r.out.data() + r.h, expected, sizeof expected), 0) << run;
        EXPECT_EQ(inner->TestFlags(ATR_NODE_WRITTEN_INLINE), 0u);
    }
}

// Adds a scratch directory for tests that need real files; Write returns the path to put into a
// tree.
class AtrCompilerFilesTest : public AtrCompilerTest {
protected:
    std::string Write(const char* name, const std::string& contents) { return m_Files.Write(name, contents); }

    testsupport::ScratchFiles m_Files{"atr_compiler_scratch"};
    // Refers to the path held by m_Files and must therefore stay declared after it.
    const fs::path& m_Dir = m_Files.Dir();
};

// Two files take different routes: the src file is embedded in the payload, while the node's own
// ATRC_FILE goes into the separate file list and only its index is written to the record. The data
// block is padded in the image, but DATA_SIZE reports its real length of 5.
TEST_F(AtrCompilerFilesTest, DataBlocksFilesAndTheFileList) {
    const std::string big = Write("big.bin", std::string(40, 'F'));
    const std::string small = Write("small.bin", "abc");
    Def("QmFileData", {{"type", "POINTER", "link", "DATA", "name", "blob"},
                       {"type", "DATA_SIZE", "target", "blob"},
                       {"type", "POINTER", "link", "FILE", "name", "src"},
                       {"type", "FILE_SIZE"},
                       {"type", "FILE_INDEX"},
                       {"type", "FILE_SIZE"}});
    AtrNode* node = Root("QmFileData");
    node->AddAttributeData("blob", "12345", 5);
    node->AddAttributeText("ATRC_FILE", small.c_str());
    AtrNewNode(node, "src")->AddAttributeText("ATRC_FILE", big.c_str());
    AtrCompiler compiler;
    const Compiled r = Run(node, 32, &compiler);
    ASSERT_TRUE(r.ok) << r.errors;
    // Records 24 -> 32; data at 64 (one block padded to 32), files at 96 (40 -> 64 bytes).
    EXPECT_EQ(r.p, 32u + 32 + 64);
    EXPECT_EQ(ReadWord(r.out, r.h), 64u);
    EXPECT_EQ(std::memcmp(r.out.data() + 64, "12345\0", 6), 0);
    EXPECT_EQ(ReadWord(r.out, r.h + 4), 5u);
    EXPECT_EQ(ReadWord(r.out, r.h + 8), 96u);
    EXPECT_EQ(r.out[96 + 39], 'F');
    EXPECT_EQ(r.out[96 + 40], 0);
    // Each FILE_SIZE reports the file handled by the member before it, rounded up to the
    // alignment: 40 bytes of src give 64, and after FILE_INDEX the 3 bytes of the listed file give
    // 32. That last size is also stored on the node as uSize.
    EXPECT_EQ(ReadWord(r.out, r.h + 12), 64u);
    EXPECT_EQ(ReadWord(r.out, r.h + 16), 0u);
    EXPECT_EQ(ReadWord(r.out, r.h + 20), 32u);
    uint32_t uSize = 0;
    EXPECT_EQ(node->GetAttributeInt("uSize", reinterpret_cast<int32_t*>(&uSize)), 1);
    EXPECT_EQ(uSize, 32u);
    EXPECT_EQ(FixupTable(r), testsupport::EncodePofTable({r.h, r.h + 8}));
    QmxFileList* list = compiler.GetFileList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetName(0), small.c_str());
    ASSERT_NE(compiler.GetFileListImage(), nullptr);
    // The list image is parsed again from its bytes, which shows that it can be loaded on its own;
    // GetSize returns the unpadded length of 3 there.
    QmxFileList loaded(static_cast<const QmxChunkHeader*>(compiler.GetFileListImage()),
                       compiler.GetFileListImageSize());
    EXPECT_EQ(std::string(static_cast<const char*>(loaded.GetData(0)), loaded.GetSize(0)), "abc");

    // With "do not open files" the file pointer stays 0 and the index is a name only.
    node->SetFlags(0xFFFFFFFF, ATR_NODE_NO_FILES);
    const Compiled names = Run(node, 32, &compiler);
    ASSERT_TRUE(names.ok) << names.errors;
    EXPECT_EQ(ReadWord(names.out, names.h + 8), 0u);
    EXPECT_EQ(compiler.GetFileList()->GetSize(0), 0u);
    // The expected table is empty, so in this mode the blob slot is not listed for fix-up either.
    EXPECT_EQ(FixupTable(names), testsupport::EncodePofTable({}));
}

// Each case puts one faulty member into a structure of its own and compiles an instance without
// attributes. Messages are searched for as substrings, since the full text holds more than the
// part given here. A null message means that the run must fail and leave the error text empty.
TEST_F(AtrCompilerFilesTest, FailuresReportTheirMessages) {
    const std::string empty = Write("empty.bin", "");
    struct Case {
        const char* what;
        Attrs member;
        const char* message;  // null: fails without a message
    };
    const Case cases[] = {
        {"no type", {"name", "x"}, nullptr},
        {"no link", {"type", "POINTER", "name", "x"}, "\x83|\x83" "C\x83\x93\x83^\x82\xf0\x8ew\x92\xe8"},
        {"no name", {"type", "SINT", "size", "4"}, " name "},
        {"no size", {"type", "SINT", "name", "x"}, " size "},
        {"unknown link", {"type", "POINTER", "link", "SIDEWAYS", "name", "x"}, nullptr},
        {"no target", {"type", "DATA_SIZE"}, nullptr},
        {"embedded structure missing", {"type", "rec", "name", "x"}, "[ELEMENT]:rec [ATRC_NAME]:x"},
        {"array node missing", {"type", "STRING", "name", "x", "array", "2"}, "[x]"},
        {"file child missing", {"type", "POINTER", "link", "FILE", "name", "x"}, " x "},
        {"file name missing", {"type", "FILE_INDEX"}, "\x83t\x83@\x83" "C\x83\x8b\x96\xbc"},
    };
    int n = 0;
    for (const Case& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "e%d", n++);
        Def(name, {c.member});
        const Compiled r = Run(Root(name));
        EXPECT_FALSE(r.ok) << c.what;
        if (c.message == nullptr) {
            EXPECT_EQ(r.errors, "") << c.what;
        } else {
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << ": " << r.errors;
        }
    }
    Def("f", {{"type", "FILE_INDEX"}});
    AtrNode* missing = Root("f");
    missing->AddAttributeText("ATRC_FILE", (m_Dir / "missing.bin").string().c_str());
    EXPECT_NE(Run(missing).errors.find("\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1"), std::string::npos);
    Def("g", {{"type", "POINTER", "link", "FILE", "name", "src"}});
    AtrNode* zero = Root("g");
    AtrNewNode(zero, "src")->AddAttributeText("ATRC_FILE", empty.c_str());
    // A linked file must have contents: one that exists but has zero bytes fails the run like a
    // missing one.
    EXPECT_FALSE(Run(zero).ok);
    AtrNode* unnamed = Root("");
    EXPECT_FALSE(Run(unnamed).ok);
    AtrCompiler compiler;
    // Compile is called directly here because Run passes m_Defs itself and so cannot leave out the
    // definitions.
    EXPECT_EQ(compiler.Compile(nullptr, m_Defs, 0, 32), 0);
    EXPECT_EQ(compiler.Compile(unnamed, nullptr, 0, 32), 0);
}

// One compiler is run several times and each image must equal that of a fresh compiler, so
// strings, records and fix-ups of an earlier run must not leak into a later one.
TEST_F(AtrCompilerTest, EveryCompileStartsFromEmptyAreas) {
    Def("rec", {{"type", "STRING", "name", "s"}});
    AtrNode* first = Root("rec");
    first->AddAttributeText("s", "alpha");
    AtrNode* second = Root("rec");
    second->AddAttributeText("s", "beta");
    // A text known from the run before is stored again in the new image.
    AtrCompiler reused;
    ASSERT_TRUE(Run(first, 32, &reused).ok);
    // The first pass repeats the tree just compiled, where a leftover string entry would do most
    // harm; the others switch to another text and back.
    for (AtrNode* node : {first, second, first}) {
        const Compiled again = Run(node, 32, &reused);
        const Compiled fresh = Run(node);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.out, fresh.out);
        EXPECT_STREQ(reinterpret_cast<const char*>(again.out.data() + ReadWord(again.out, again.h)),
                     node == first ? "alpha" : "beta");
    }
}

// Only the payload is scrambled, and its size does not change. The header carries the scramble
// flag at offset 16 and the key at offset 28, which is all that is needed to undo it, while the
// chunks behind the payload stay in plain form.
TEST_F(AtrCompilerTest, ScrambledPayloadUnscramblesToThePlainOne) {
    Def("rec", {{"type", "STRING", "name", "s"}, {"type", "SINT", "name", "v", "size", "4"}});
    AtrNode* rec = Root("rec");
    rec->AddAttributeText("s", "secret text");
    rec->AddAttributeInt("v", 77);
    const Compiled plain = Run(rec);
    // Fixes the random sequence so that the scrambled compile gives the same result on every run.
    QmxSetRandSeed(1234);
    const Compiled scrambled = Run(rec, 32, nullptr, 1);
    ASSERT_TRUE(plain.ok && scrambled.ok);
    ASSERT_EQ(plain.out.size(), scrambled.out.size());
    EXPECT_EQ(ReadWord(scrambled.out, 16), 1u);
    const uint32_t key = ReadWord(scrambled.out, 28);
    EXPECT_LE(key, 255u);
    Bytes payload(scrambled.out.begin() + scrambled.h, scrambled.out.begin() + scrambled.h + scrambled.p);
    EXPECT_NE(payload, Bytes(plain.out.begin() + plain.h, plain.out.begin() + plain.h + plain.p));
    // Unscrambles the copy in place; the key comes from the image header, as a reader of the image
    // would take it.
    QmxUnscrambleBytes(key, payload.data(), static_cast<uint32_t>(payload.size()), nullptr);
    EXPECT_EQ(payload, Bytes(plain.out.begin() + plain.h, plain.out.begin() + plain.h + plain.p));
    // The three-iterator form of std::equal does not check the length of the second range, so it
    // relies on the sizes compared above.
    EXPECT_TRUE(std::equal(plain.out.begin() + plain.h + plain.p, plain.out.end(),
                           scrambled.out.begin() + scrambled.h + scrambled.p));
}

// The tag passed in takes the place of the usual first four bytes of the file; the payload still
// starts at 32. A null tree, a null path and a faulty definition each give 0, and the last also
// puts its message into the error string.
TEST_F(AtrCompilerFilesTest, CompileFileWritesTheTaggedOutput) {
    Def("rec", {{"type", "SINT", "name", "v", "size", "4"}});
    AtrNode* rec = Root("rec");
    rec->AddAttributeInt("v", 3);
    const std::string path = (m_Dir / "out.bin").string();
    const uint32_t tag = QmxChunkTag("PARM");
    QmString errors;
    ASSERT_GT(AtrCompileFile(rec, m_Defs, path.c_str(), &tag, &errors, 0), 0);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the file is long enough before the value at offset 32 is read.
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 4), "PARM");
    EXPECT_EQ(ReadWord(Bytes(bytes.begin(), bytes.end()), 32), 3u);
    EXPECT_EQ(AtrCompileFile(nullptr, m_Defs, path.c_str(), nullptr, &errors, 0), 0);
    EXPECT_EQ(AtrCompileFile(rec, m_Defs, nullptr, nullptr, &errors, 0), 0);
    Def("bad", {{"type", "SINT", "name", "v"}});
    EXPECT_EQ(AtrCompileFile(Root("bad"), m_Defs, path.c_str(), nullptr, &errors, 0), 0);
    EXPECT_NE(std::string(errors.CStr()).find(" size "), std::string::npos);
}

}  // namespace

namespace {

// Random definitions and instance trees with random flags, arrays and links: a compile either
// fails with result 0 or gives an image whose fix-ups the checked loader accepts; nothing is
// written outside the work image (the sanitizers watch).
TEST_F(AtrCompilerTest, RandomTreesCompileOrFailCleanly) {
    testsupport::SeededMutator random(71103);
    const char* const kinds[] = {"POINTER", "STRING", "SINT", "UINT", "FLOAT", "COLOR_ARGB", "ARRAY_SIZE", "s0", "s1", "s2"};
    const char* const links[] = {"PREV", "NEXT", "CHILD", "LAST", "NAME"};
    const char* const names[] = {"s0", "s1", "s2", "v", "w"};
    const char* const arrays[] = {"1", "1", "2", "0", "-1", "3"};
    int compiled = 0;
    for (int round = 0; round < 300; ++round) {
        AtrDeleteNode(m_Defs, nullptr);
        m_Defs = AtrNewNode(nullptr, "definitions");
        for (int d = 0; d < 3; ++d) {
            AtrNode* def = AtrNewNode(m_Defs, names[d]);
            const uint32_t members = random.Next() % 4;
            for (uint32_t m = 0; m < members; ++m) {
                AtrNode* member = AtrNewNode(def, "Member");
                // Embedded types only point at later definitions, so nesting ends.
                const char* type = kinds[random.Next() % 10];
                // Of the type names only s0 to s2 start with a lower-case s. In s0 (d = 0) a
                // member may embed s1 or s2, in s1 only s2, and in s2 all three turn into SINT, so
                // the deepest nesting is s0, s1, s2.
                if (type[0] == 's' && type[1] - '0' <= d) type = "SINT";
                member->AddAttributeText("type", type);
                member->AddAttributeText("name", names[random.Next() % 5]);
                member->AddAttributeText("link", links[random.Next() % 5]);
                member->AddAttributeText("size", random.Next() % 2 ? "2" : "4");
                member->AddAttributeText("array", arrays[random.Next() % 6]);
                if (random.Next() % 2) member->AddAttributeText("default", "d");
            }
        }
        AtrNode* root = AtrNewNode(nullptr, "s0");
        std::vector<AtrNode*> nodes{root};
        for (int i = 0; i < 12; ++i) {
            // The parent is drawn from the nodes made so far, so all nodes hang under root and the
            // single delete at the end of the round frees them.
            AtrNode* node = AtrNewNode(nodes[random.Next() % nodes.size()], names[random.Next() % 5]);
            const uint32_t roll = random.Next() % 8;
            if (roll == 0) node->SetFlags(0xFFFFFFFF, ATR_NODE_EXCLUDED);
            if (roll == 1) node->SetFlags(0xFFFFFFFF, ATR_NODE_CHILDREN_ONLY);
            if (random.Next() % 3 == 0) node->AddAttributeText("ATRC_NAME", names[random.Next() % 5]);
            if (random.Next() % 3 == 0) node->AddDataInt(static_cast<int32_t>(random.Next() % 100));
            if (random.Next() % 3 == 0) node->AddAttributeText("v", "text");
            nodes.push_back(node);
        }
        AtrCompiler compiler;
        if (compiler.Compile(root, m_Defs, 0, random.Next() % 2 ? 4 : 32) == 1) {
            ++compiled;
            Compiled r;
            const auto* out = static_cast<const uint8_t*>(compiler.GetOutput());
            r.out.assign(out, out + compiler.GetOutputSize());
            // Relocated reads only the output bytes, so h and p can stay 0 here.
            EXPECT_TRUE(Relocated(r).ok) << round;
        } else {
            EXPECT_EQ(compiler.GetOutput(), nullptr) << round;
        }
        AtrDeleteNode(root, nullptr);
    }
    // Guards against a hollow pass: if nearly every random tree were rejected, the loader check
    // above would hardly run.
    EXPECT_GT(compiled, 30);
}

}  // namespace
