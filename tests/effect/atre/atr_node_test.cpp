/*
 * Checks the node itself: its child list, its attributes, its data items, its flags, and what is
 * left when memory runs out. Three helpers read a node's lists into vectors, so a test compares
 * order at a glance, while the helpers compare the stored counts, and for children the links and
 * indices, with what they find. The conventions pinned here are used by the whole node interface:
 * where -1 and positions past the end lead, what a getter does for a missing entry, and who owns
 * nodes that were taken out of a tree. Several tests finish by requiring an empty heap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/atre/atr_history.h"
#include "effect/atre/atr_node.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

class AtrNodeTest : public testing::Test {
protected:
    // Smaller than the heaps of the other node tests; the last test fills it completely.
    EffectHeap m_Heap{1u << 20};
};

// Names of the children in list order, with a check that indices, parent links, back links and
// the count agree with the list.
std::vector<std::string> ChildNames(const AtrNode* parent) {
    std::vector<std::string> names;
    const AtrNode* previous = nullptr;
    for (AtrNode* child = parent->GetChild(0); child != nullptr; child = child->GetNext()) {
        // names holds the children already visited, so its size is the index this child must have.
        EXPECT_EQ(child->GetIndex(), static_cast<int32_t>(names.size()));
        EXPECT_EQ(child->GetParent(), parent);
        EXPECT_EQ(child->GetPrev(), previous);
        names.push_back(child->GetName());
        previous = child;
    }
    EXPECT_EQ(parent->GetChildCount(), names.size());
    return names;
}

std::vector<std::string> AttributeNames(const AtrNode* node) {
    std::vector<std::string> names;
    // Ends at the first null, which GetAttribute returns past the last attribute; asking by index
    // also tests that lookup against the count.
    for (int32_t i = 0; AtrAttribute* a = node->GetAttribute(i); ++i) names.push_back(a->GetName());
    EXPECT_EQ(node->GetAttributeCount(), names.size());
    return names;
}

// Follows the next links, where AttributeNames asks by index, and checks the stored count against
// the length found. The values are read as integers, whatever type the items have.
std::vector<int32_t> DataInts(const AtrNode* node) {
    std::vector<int32_t> values;
    for (AtrData* d = node->GetData(0); d != nullptr; d = d->GetNext()) values.push_back(d->GetInt());
    EXPECT_EQ(node->GetDataCount(), values.size());
    return values;
}

TEST_F(AtrNodeTest, InsertAndDeleteKeepIndicesAndCounts) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTag(), VoMakeTag("ATRN"));
    // -1 is the id of a node that no history manager has numbered.
    EXPECT_EQ(root->GetHistoryId(), -1);
    for (const char* name : {"a", "b", "c"}) AtrNewNode(root, name);
    AtrNode* d = AtrNewNode(root, "d");
    EXPECT_EQ(d->GetIndex(), 3);
    EXPECT_EQ(root->GetChildCount(), 4u);

    // Removing b closes the gap, so c and d have to come out as 1 and 2.
    AtrDeleteNode(root->GetChild(1), nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "c", "d"}));
    // Deleting the head moves the head on.
    AtrDeleteNode(root->GetChild(0), nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(root->GetLastChild(), d);

    // Gives d two children, so its deletion by name has to free a whole subtree; the empty heap at
    // the end confirms it.
    AtrNewNode(d, "x");
    AtrNewNode(d, "x");
    root->DeleteChild("d", 0);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c"}));
    // A name that is not found deletes nothing.
    root->DeleteChild("none", 0);
    EXPECT_EQ(root->GetChildCount(), 1u);
    AtrDeleteNode(root, nullptr);
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrNodeTest, ReleaseChildrenHandsOverADetachedChain) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNode* holder = AtrNewNode(root, "holder");
    AtrNode* after = AtrNewNode(root, "after");
    AtrNewNode(holder, "one");
    AtrNewNode(holder, "two");
    // The chain has no parent, and the holder leaves its own parent as well, so after becomes the
    // first child of root. Chain, holder and root are then three separate things to delete.
    AtrNode* chain = holder->ReleaseChildren();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(holder->GetParent(), nullptr);
    EXPECT_EQ(holder->GetChildCount(), 0u);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"after"}));
    EXPECT_EQ(after->GetPrev(), nullptr);
    EXPECT_STREQ(chain->GetName(), "one");
    EXPECT_EQ(chain->GetParent(), nullptr);
    EXPECT_EQ(chain->GetPrev(), nullptr);
    ASSERT_NE(chain->GetNext(), nullptr);
    EXPECT_EQ(chain->GetNext()->GetParent(), nullptr);
    // The second node goes first, while chain can still be read to reach it.
    AtrDeleteNode(chain->GetNext(), nullptr);
    AtrDeleteNode(chain, nullptr);
    AtrDeleteNode(holder, nullptr);
    AtrDeleteNode(root, nullptr);
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrNodeTest, NavigationAndPreOrderSearch) {
    // root: a(b(x), x), x; FindDescendant("x", 1) is the x under a, not the later sibling.
    AtrNode* root = AtrNewNode(nullptr, "root");
    AtrNode* a = AtrNewNode(root, "a");
    AtrNode* b = AtrNewNode(a, "b");
    AtrNode* deep = AtrNewNode(b, "x");
    AtrNode* middle = AtrNewNode(a, "x");
    AtrNode* late = AtrNewNode(root, "x");
    // The x nodes are counted from 0 with children before later siblings: the one under b, then
    // the one under a, then the one under root. There is no fourth, so number 3 gives null.
    EXPECT_EQ(root->FindDescendant("x", 0), deep);
    EXPECT_EQ(root->FindDescendant("x", 1), middle);
    EXPECT_EQ(root->FindDescendant("x", 2), late);
    EXPECT_EQ(root->FindDescendant("x", 3), nullptr);
    EXPECT_EQ(root->FindDescendant("root", 0), nullptr);  // not the node itself
    EXPECT_EQ(deep->FindAncestor("a"), a);
    // The search for an ancestor starts at the parent and leaves out the node itself.
    EXPECT_EQ(a->FindAncestor("a"), nullptr);
    EXPECT_EQ(a->FindNextSibling("x"), late);
    EXPECT_EQ(late->FindPrevSibling("a"), a);
    EXPECT_EQ(b->FindNextSibling("b"), nullptr);
    // FindChild looks at direct children, so it skips the two deeper x nodes that FindDescendant
    // found first.
    EXPECT_EQ(root->FindChild("x", 0), late);
    EXPECT_EQ(a->CountChildren("x"), 1);
    // For children -1 is out of range, whereas GetData takes it as the last item.
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(root->GetChild(2), nullptr);
    // Without a manager the nodes here have the id -1, so the search returns the node it starts
    // from.
    EXPECT_EQ(root->FindById(-1), root);

    middle->AddAttributeText("kind", "tall");
    b->AddAttributeInt("kind", 7);
    // Values are compared as text, so the integer 7 on b answers to "7". A null value accepts any
    // child that has the attribute, and b comes before middle.
    EXPECT_EQ(a->FindChildWithAttribute("kind", "tall"), middle);
    EXPECT_EQ(a->FindChildWithAttribute("kind", "7"), b);
    EXPECT_EQ(a->FindChildWithAttribute("kind", nullptr), b);
    EXPECT_EQ(a->FindChildWithAttribute("kind", "short"), nullptr);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrNodeTest, NamesCompareBytewise) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    // Shift-JIS double-byte names, one differing in the trail byte, and a case difference.
    AtrNode* first = AtrNewNode(root, "\x83\x41");
    AtrNode* second = AtrNewNode(root, "\x83\x42");
    AtrNewNode(root, "Name");
    EXPECT_EQ(root->FindChild("\x83\x41"), first);
    EXPECT_EQ(root->FindChild("\x83\x42"), second);
    EXPECT_EQ(root->FindChild("name"), nullptr);
    // No child has an empty name yet. Once a node is created with a null name, the same search
    // finds it, so null and empty names are equal here.
    EXPECT_EQ(root->FindChild(""), nullptr);
    AtrNode* unnamed = AtrNewNode(root, nullptr);
    EXPECT_EQ(root->FindChild(""), unnamed);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrNodeTest, AttributePositions) {
    struct Case {
        int32_t position;
        std::vector<std::string> expected;
    };
    // A position is the index the new attribute will have. -1, the count 2 and the larger 5 all
    // append.
    const Case cases[] = {
        {-1, {"p", "q", "new"}}, {0, {"new", "p", "q"}}, {1, {"p", "new", "q"}},
        {2, {"p", "q", "new"}},  {5, {"p", "q", "new"}},
    };
    for (const Case& c : cases) {
        AtrNode* node = AtrNewNode(nullptr, "n");
        node->AddAttributeInt("p", 1);
        node->AddAttributeInt("q", 2);
        QmVariant value(9);
        ASSERT_NE(node->AddAttributeAt("new", value, c.position), nullptr);
        EXPECT_EQ(AttributeNames(node), c.expected) << c.position;
        AtrDeleteNode(node, nullptr);
    }
    AtrNode* empty = AtrNewNode(nullptr, "n");
    // In an empty list a position past the end still makes the attribute the first one.
    empty->AddAttributeAt("only", QmVariant(1), 3);
    EXPECT_EQ(AttributeNames(empty), (std::vector<std::string>{"only"}));
    AtrDeleteNode(empty, nullptr);
}

TEST_F(AtrNodeTest, DataPositions) {
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    // A new item reads as 0, which marks its place among 1, 2 and 3.
    const Case cases[] = {
        {-1, {1, 2, 3, 0}}, {0, {0, 1, 2, 3}}, {2, {1, 2, 0, 3}}, {3, {1, 2, 3, 0}}, {7, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        AtrNode* node = AtrNewNode(nullptr, "n");
        for (int32_t v : {1, 2, 3}) node->AddDataInt(v);
        ASSERT_NE(node->NewData(c.index), nullptr);
        EXPECT_EQ(DataInts(node), c.expected) << c.index;
        AtrDeleteNode(node, nullptr);
    }
    AtrNode* node = AtrNewNode(nullptr, "n");
    EXPECT_EQ(node->GetData(-1), nullptr);
    EXPECT_EQ(node->GetData(0), nullptr);
    node->AddDataInt(4);
    node->AddDataInt(5);
    // For data -1 is the last item; on the empty list above it gave null.
    EXPECT_EQ(node->GetData(-1)->GetInt(), 5);
    EXPECT_EQ(node->GetData(2), nullptr);
    node->AddDataAt(QmVariant(6), 1);
    EXPECT_EQ(DataInts(node), (std::vector<int32_t>{4, 6, 5}));
    // From 4, 6, 5 the -1 takes the 5 and the 0 takes the 4; index 4 is past the end and removes
    // nothing, so 6 is left.
    node->DeleteDataAt(-1);
    node->DeleteDataAt(0);
    node->DeleteDataAt(4);
    EXPECT_EQ(DataInts(node), (std::vector<int32_t>{6}));
    AtrDeleteNode(node, nullptr);
}

// A chain of 8 and 9 linked into 1, 2, 3 where one new item would go; one recorded addition, at
// the chain's first item.
TEST_F(AtrNodeTest, DataChainsGoWhereOneItemWouldAndRecordTheirFirst) {
    struct Case {
        int32_t position;
        std::vector<int32_t> expected;
        int32_t recordedIndex;
    };
    const Case cases[] = {
        {0, {8, 9, 1, 2, 3}, 0},
        {2, {1, 2, 8, 9, 3}, 2},
        {7, {1, 2, 3, 8, 9}, 3},
        {-1, {1, 2, 3, 8, 9}, 3},
    };
    for (const Case& c : cases) {
        AtrNode* node = AtrNewNode(nullptr, "n");
        for (int32_t v : {1, 2, 3}) node->AddDataInt(v);
        // Attached after the first three items were added, so the history holds nothing but the
        // chain's insertion.
        auto* history = new AtrHistoryManager(node, 4);
        node->SetFlags(~0u, ATR_NODE_RECORDED);
        auto* first = new AtrData();
        auto* second = new AtrData();
        first->SetInt(8);
        second->SetInt(9);
        first->SetNext(second);
        // Returns the number of items linked in, not a plain success value.
        EXPECT_EQ(node->InsertDataChain(first, c.position), 2) << c.position;
        EXPECT_EQ(DataInts(node), c.expected) << c.position;
        ASSERT_EQ(history->GetActionCount(), 1u) << c.position;
        EXPECT_EQ(history->GetFirstAction()->GetKind(), ATR_ACTION_ADD_DATA);
        EXPECT_STREQ(history->GetFirstAction()->GetLabel(), "ADD DATA");
        // The action keeps the index where the chain really begins: position 7 on three items is
        // recorded as 3.
        EXPECT_EQ(history->GetFirstAction()->GetIndex(), c.recordedIndex) << c.position;
        delete history;
        AtrDeleteNode(node, nullptr);
    }

    AtrNode* node = AtrNewNode(nullptr, "n");
    EXPECT_EQ(node->InsertDataChain(nullptr, 0), 0);
    auto* only = new AtrData();
    only->SetInt(4);
    EXPECT_EQ(node->InsertDataChain(only, 5), 1) << "into an empty list";
    EXPECT_EQ(DataInts(node), (std::vector<int32_t>{4}));
    // Chains that run back into themselves, at their first item and further on, are refused.
    for (int32_t length : {1, 2, 3, 6}) {
        std::vector<AtrData*> ring;
        for (int32_t i = 0; i < length; ++i) ring.push_back(new AtrData());
        for (int32_t i = 0; i + 1 < length; ++i) ring[i]->SetNext(ring[i + 1]);
        // The last item points to the one at length / 2: itself for lengths 1 and 2, item 1 for
        // length 3 and item 3 for length 6. Comparing with the first item alone would find just
        // the first of these loops.
        ring.back()->SetNext(ring[length / 2]);
        EXPECT_EQ(node->InsertDataChain(ring[0], 0), 0) << length;
        EXPECT_EQ(DataInts(node), (std::vector<int32_t>{4})) << length;
        // A refused chain still belongs to the caller. The links are cleared before each item is
        // deleted, so the loop is gone by then.
        for (AtrData* item : ring) {
            item->SetNext(nullptr);
            delete item;
        }
    }
    AtrDeleteNode(node, nullptr);
}

TEST_F(AtrNodeTest, AddersFromTextParseInTheCLocale) {
    AtrNode* node = AtrNewNode(nullptr, "n");
    // Both 0x and $ introduce hexadecimal, so $10 is 16, and the leading blank before 2.5e1 is
    // skipped. The unknown kind 9 ignores its text and stores the integer 0.
    node->AddAttributeFromText("dec", "-12", ATR_TEXT_INT);
    node->AddAttributeFromText("hex", "0x1F", ATR_TEXT_UNSIGNED);
    node->AddAttributeFromText("dollar", "$10", ATR_TEXT_INT);
    node->AddAttributeFromText("float", " 2.5e1", ATR_TEXT_FLOAT);
    node->AddAttributeFromText("text", "2.5", ATR_TEXT_STRING);
    node->AddAttributeFromText("other", "5", 9);
    struct Expect {
        int32_t type;
        int32_t asInt;
    };
    // The unsigned kind gives a signed attribute here, unlike the data items below. The string
    // "2.5" read as an integer is 2.
    const Expect expected[] = {{QM_VARIANT_SINT, -12}, {QM_VARIANT_SINT, 31}, {QM_VARIANT_SINT, 16},
                               {QM_VARIANT_FLOAT, 25}, {QM_VARIANT_STRING, 2}, {QM_VARIANT_SINT, 0}};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(node->GetAttribute(i)->GetType(), expected[i].type) << i;
        EXPECT_EQ(node->GetAttribute(i)->GetInt(), expected[i].asInt) << i;
    }
    EXPECT_FLOAT_EQ(node->GetAttribute(3)->GetFloat(), 25.0f);

    node->AddDataFromText(QmString("0x10"), ATR_TEXT_INT, -1);
    // 4000000000 is above the signed 32-bit maximum of 2147483647 but fits an unsigned value, so
    // the type has to be unsigned to keep it.
    node->AddDataFromText(QmString("4000000000"), ATR_TEXT_UNSIGNED, -1);
    node->AddDataFromText(QmString("-1.25"), ATR_TEXT_FLOAT, -1);
    // Position 0 puts the text in front, so the three items added before it are checked at 1, 2
    // and 3.
    node->AddDataFromText(QmString("words"), ATR_TEXT_STRING, 0);
    node->AddDataFromText(QmString("9"), 17, -1);
    EXPECT_STREQ(node->GetData(0)->GetString(), "words");
    EXPECT_EQ(node->GetData(1)->GetInt(), 16);
    EXPECT_EQ(node->GetData(2)->GetType(), QM_VARIANT_UINT);
    EXPECT_EQ(node->GetData(2)->GetUnsigned(), 4000000000u);
    EXPECT_FLOAT_EQ(node->GetData(3)->GetFloat(), -1.25f);
    EXPECT_EQ(node->GetData(4)->GetType(), QM_VARIANT_SINT);
    EXPECT_EQ(node->GetData(4)->GetInt(), 0);
    AtrDeleteNode(node, nullptr);
}

TEST_F(AtrNodeTest, GettersWithDefaultsAndMissingEntries) {
    AtrNode* node = AtrNewNode(nullptr, "n");
    node->AddAttributeInt("i", -5);
    node->AddAttributeFloat("f", 1.5f);
    const uint8_t bytes[3] = {1, 2, 3};
    node->AddAttributeData("b", bytes, 3);
    node->AddAttributeText("t", "six ch");

    AtrData fallback(42);
    EXPECT_EQ(node->GetAttributeValue("i", fallback).GetInt(), -5);
    // Compares addresses: a missing attribute returns the caller's own fallback by reference, so
    // the fallback must live as long as the result is used.
    EXPECT_EQ(&node->GetAttributeValue("missing", fallback), &fallback);
    EXPECT_EQ(&node->GetAttributeValueAt(-1, fallback), &fallback);
    EXPECT_EQ(&node->GetAttributeValueAt(9, fallback), &fallback);
    EXPECT_EQ(node->GetAttributeDataAt(4), nullptr);

    // Odd starting values, so an output that a failing getter should leave alone can be
    // recognised.
    int32_t i = 77;
    float f = 7.0f;
    EXPECT_EQ(node->GetAttributeInt("missing", &i), 0);
    EXPECT_EQ(node->GetAttributeIntAt(-1, &i), 0);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(node->GetAttributeFloat("f", &f), 1);
    EXPECT_FLOAT_EQ(f, 1.5f);
    // Attribute 1 is the float 1.5, which is cut to 1 when read as an integer.
    EXPECT_EQ(node->GetAttributeIntAt(1, &i), 1);
    EXPECT_EQ(i, 1);
    void* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(node->GetAttributeBlock("b", &data, &size), 1);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, bytes, 3), 0);
    // The attribute keeps its own copy of the block, and the pointer handed out leads to that
    // copy.
    EXPECT_NE(data, static_cast<const void*>(bytes));
    QmString text;
    // Attribute 3 exists; the 0 comes from the missing output pointer.
    EXPECT_EQ(node->GetAttributeQmStringAt(3, nullptr), 0);
    EXPECT_EQ(node->GetAttributeQmString("t", &text), 1);
    EXPECT_STREQ(text.CStr(), "six ch");

    // strncpy: a full buffer is left without a terminator, a roomy one is padded with zeros.
    char small[6];
    std::memset(small, '#', sizeof(small));
    // Copies the four characters "six " and nothing more, so the last two # remain and prove that
    // no terminator was written.
    EXPECT_EQ(node->GetAttributeStringAt(3, small, 4), 1);
    EXPECT_EQ(std::string(small, 6), "six ##");
    char roomy[10];
    std::memset(roomy, '#', sizeof(roomy));
    // The integer -5 is turned into text for this getter.
    EXPECT_EQ(node->GetAttributeString("i", roomy, sizeof(roomy)), 1);
    EXPECT_EQ(std::string(roomy, 4), std::string("-5\0\0", 4));
    EXPECT_EQ(roomy[9], '\0');

    int32_t di = 5;
    float df = 5.0f;
    // Unlike the attribute getters, the numeric data getters write 0 when the item is missing, so
    // the 5 in each output is lost.
    node->GetDataInt(0, &di);
    node->GetDataFloat(-1, &df);
    EXPECT_EQ(di, 0);
    EXPECT_EQ(df, 0.0f);
    node->AddDataFloat(2.75f);
    // The length 7 keeps the first seven characters, "message".
    node->AddDataString("message text", 7);
    node->GetDataFloat(0, &df);
    EXPECT_FLOAT_EQ(df, 2.75f);
    char line[4];
    std::memset(line, '#', sizeof(line));
    // The string getter leaves the buffer untouched for a missing item, in contrast to the numeric
    // ones.
    node->GetDataString(9, line, 4);
    EXPECT_EQ(std::string(line, 4), "####");
    node->GetDataString(-1, line, 4);
    // Four characters fill the buffer without a terminator, so the length has to be passed to
    // std::string.
    EXPECT_EQ(std::string(line, 4), "mess");
    EXPECT_STREQ(node->GetData(1)->GetString(), "message");
    AtrDeleteNode(node, nullptr);
}

TEST_F(AtrNodeTest, AttributeDeletionAndRecount) {
    AtrNode* node = AtrNewNode(nullptr, "n");
    for (const char* name : {"a", "b", "a", "c"}) node->AddAttributeInt(name, 0);
    // The second argument counts attributes of the same name from 0, so 1 is the second a, at
    // index 2.
    EXPECT_EQ(node->FindAttribute("a", 1), node->GetAttribute(2));
    // Removes the first a and keeps the second.
    node->DeleteAttribute("a");
    EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"b", "a", "c"}));
    // Index 2 is c after that deletion; the out-of-range index and the unknown name after it
    // change nothing.
    node->DeleteAttributeAt(2);
    node->DeleteAttributeAt(5);
    node->DeleteAttribute("zzz");
    EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(node->GetLastAttribute(), node->GetAttribute(1));
    EXPECT_EQ(node->RecountAttributes(), 2u);
    EXPECT_TRUE(node->HasAttribute("a"));
    EXPECT_FALSE(node->HasAttribute("c"));
    AtrDeleteNode(node, nullptr);
}

TEST_F(AtrNodeTest, AttributeSettersAndCopies) {
    AtrNode* node = AtrNewNode(nullptr, "n");
    AtrAttribute* a = node->AddAttributeUnsigned("mask", 0xF0F0u);
    EXPECT_EQ(a->GetTag(), VoMakeTag("ATRA"));
    // Keeps the bits of the first mask and adds the second: 0xF0F0 & 0xFF00 is 0xF000, and with
    // 0x000F it becomes 0xF00F.
    a->SetUnsignedMasked(0xFF00u, 0x000Fu);
    EXPECT_EQ(a->GetUnsigned(), 0xF00Fu);
    // TestBit takes a bit number; a set bit is checked as nonzero, not as 1. In 0xF00F bit 15 is
    // set and bit 4 is clear.
    EXPECT_NE(a->TestBit(15), 0u);
    EXPECT_EQ(a->TestBit(4), 0u);
    // The second argument renames the attribute; SetInt below passes none, so the name stays while
    // the string goes and its length drops to 0.
    a->SetText("abc", "renamed");
    EXPECT_STREQ(a->GetName(), "renamed");
    EXPECT_EQ(a->GetStringLength(), 3);
    a->SetInt(3);
    EXPECT_STREQ(a->GetName(), "renamed");
    EXPECT_EQ(a->GetStringLength(), 0);

    const char bytes[] = "block";
    AtrData original;
    // sizeof counts the terminator, so the copied block can be compared as a string further down.
    original.SetData(bytes, sizeof(bytes));
    AtrData copy(original);
    ASSERT_NE(copy.GetDataPtr(), nullptr);
    // The copy owns a block of its own; sharing one would leave two objects responsible for the
    // same memory.
    EXPECT_NE(copy.GetDataPtr(), original.GetDataPtr());
    EXPECT_STREQ(static_cast<const char*>(copy.GetDataPtr()), "block");
    copy.CopyFrom(QmVariant(5));
    EXPECT_EQ(copy.GetDataPtr(), nullptr);  // the block goes with a source that has none
    EXPECT_EQ(copy.GetInt(), 5);
    AtrDeleteNode(node, nullptr);
}

TEST_F(AtrNodeTest, FlagsAndRecordingRules) {
    AtrNode* root = AtrNewNode(nullptr, "root");
    // The result is the old flags masked by the first argument, with the second added: 0 starts
    // afresh with 0x101, ~0u adds 0x20 to give 0x121, and ~0x100u takes out 0x100 and leaves 0x21.
    root->SetFlags(0, 0x101);
    EXPECT_EQ(root->GetFlags(), 0x101u);
    root->SetFlags(~0u, 0x20);
    EXPECT_EQ(root->GetFlags(), 0x121u);
    root->SetFlags(~0x100u, 0);
    EXPECT_EQ(root->GetFlags(), 0x21u);
    // Returns the matching bits themselves, 0x21 & 0x30 = 0x20, and not just true or false.
    EXPECT_EQ(root->TestFlags(0x30), 0x20u);
    // Without a history manager nothing records, whatever the bit says; a child does not take
    // the bit over from a parent that has no manager.
    EXPECT_FALSE(root->IsRecording());
    AtrNode* child = AtrNewNode(root, "child");
    EXPECT_EQ(child->GetFlags(), 0u);
    EXPECT_EQ(child->GetHistoryManager(), nullptr);

    child->SetFlags(~0u, ATR_NODE_RECORDED);
    // The child's parent is not being deleted, so the child keeps its recording bit beside the
    // deleting bit.
    AtrPrepareDeletion(child);
    EXPECT_EQ(child->GetFlags(), ATR_NODE_RECORDED | ATR_NODE_DELETING);
    // A root's deletion, and anything under a node being deleted, drops the recording bit.
    AtrNode* grandchild = AtrNewNode(child, "grandchild");
    grandchild->SetFlags(~0u, ATR_NODE_RECORDED);
    EXPECT_FALSE(AtrPrepareDeletion(grandchild));
    EXPECT_EQ(grandchild->GetFlags(), ATR_NODE_DELETING);
    EXPECT_FALSE(AtrPrepareDeletion(root));
    // The mask leaves out the other flags root still carries from above; of these two bits just
    // the deleting one may remain.
    EXPECT_EQ(root->TestFlags(ATR_NODE_RECORDED | ATR_NODE_DELETING), ATR_NODE_DELETING);
    // Nodes already marked as being deleted are still freed in full, which the empty heap shows.
    AtrDeleteNode(root, "DELETE");
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrNodeTest, AllocationFailuresChangeNothing) {
    AtrNode* node = AtrNewNode(nullptr, "n");
    node->AddDataInt(1);
    node->AddAttributeInt("a", 1);
    // Fill the heap so that the next object cannot be had.
    std::vector<void*> blocks;
    // Large blocks take most of the heap and the smaller sizes use up the gaps, until not even 8
    // bytes can be had. The inner loop relies on this operator new returning null when the heap is
    // full.
    for (size_t size : {4096u, 64u, 8u})
        while (void* block = QmxAllocator::operator new(size)) blocks.push_back(block);
    EXPECT_EQ(AtrNewNode(node, "child"), nullptr);
    // The failed node was never linked, so the parent's count is still 0.
    EXPECT_EQ(node->GetChildCount(), 0u);
    EXPECT_EQ(node->AddAttributeInt("b", 2), nullptr);
    EXPECT_EQ(node->GetAttributeCount(), 1u);
    EXPECT_EQ(node->NewData(0), nullptr);
    // A failed data item leaves a lasting mark on the node besides the null result, so a caller
    // can check for it later.
    EXPECT_TRUE(node->IsFailed());
    EXPECT_EQ(node->GetDataCount(), 1u);
    // The filler has to go before the final check, which would otherwise count it as still in use.
    for (void* block : blocks) QmxAllocator::operator delete(block);
    AtrDeleteNode(node, nullptr);
    // Nothing half-built may be left over from the three failed calls.
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

}  // namespace
