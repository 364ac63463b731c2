/*
 * Exercises the values and nodes of the tree directly, without the parser. Values are checked for
 * conversion between text and numbers; nodes for inserting, finding, moving, cloning and deleting
 * children, and for their properties. After most changes to a child list the names are read
 * forwards and backwards, since a wrong link in one direction would not show in the other.
 */
#include "framework/text/ml_hsl_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Names(const MlHslTree& node) {
    std::string names;
    for (MlHslTree* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (!names.empty()) names += ",";
        names += child->Name().CStr();
    }
    return names;
}

// The reverse walk must agree with the forward one.
std::string NamesBackward(const MlHslTree& node) {
    std::string names;
    for (MlHslTree* child = node.LastChild(); child != nullptr; child = child->PrevSibling()) {
        // Each name goes in front of those already collected, so the result reads in forward order
        // and can be compared with Names directly.
        names = std::string(child->Name().CStr()) + (names.empty() ? "" : ",") + names;
    }
    return names;
}

void AddSymbols(MlHslTree* node, std::initializer_list<const char*> names) {
    // AddChild appends a node that has no kind yet; SetSymbol makes it a symbol.
    for (const char* name : names) node->AddChild()->SetSymbol(name);
}

struct ValueCase {
    uint32_t type;
    const char* text;
    int32_t asInt;
    float asFloat;
    const char* toText;
};

TEST(MlHslValue, ConversionsByType) {
    // Numbers are read from the start of the text as far as they go, and reals are cut towards
    // zero: "-7x" gives -7 and "-3.9" gives -3. The text itself stays as given. A type other than
    // the three known ones, here 3, converts to 0 and is written without quotes.
    const ValueCase cases[] = {
        {ML_HSL_TYPE_INTEGER, "42", 42, 42.0f, "42"},
        {ML_HSL_TYPE_INTEGER, "-7x", -7, -7.0f, "-7x"},
        {ML_HSL_TYPE_REAL, "2.75", 2, 2.75f, "2.75"},
        {ML_HSL_TYPE_REAL, "-3.9", -3, -3.9f, "-3.9"},
        {ML_HSL_TYPE_STRING, "12abc", 12, 12.0f, "\"12abc\""},
        {ML_HSL_TYPE_STRING, "", 0, 0.0f, "\"\""},
        {3, "5", 0, 0.0f, "5"},
    };
    for (const ValueCase& c : cases) {
        MlHslValue value(c.type, c.text);
        // Text is not converted until a number is asked for; until then the raw type carries the
        // unconverted flag. The first AsInt clears it, so the order of these checks matters.
        EXPECT_EQ(value.RawType(), c.type | ML_HSL_TYPE_UNCONVERTED);
        EXPECT_EQ(value.AsInt(), c.asInt) << c.text;
        EXPECT_EQ(value.RawType(), c.type);  // converted once
        EXPECT_FLOAT_EQ(value.AsFloat(), c.asFloat) << c.text;
        EXPECT_STREQ(value.ToText().CStr(), c.toText);
    }
    MlHslValue number;
    number.SetInt(5);
    EXPECT_STREQ(number.ToText().CStr(), "5");  // regenerated from the number
    number.SetFloat(1.5f);
    // A float is written with six decimals, and AsInt cuts 1.5 to 1.
    EXPECT_STREQ(number.ToText().CStr(), "1.500000");
    EXPECT_EQ(number.AsInt(), 1);
    number.SetText("t");
    EXPECT_EQ(number.Type(), ML_HSL_TYPE_STRING);
    EXPECT_STREQ(number.ToText().CStr(), "\"t\"");
}

TEST(MlHslTree, InsertFindCountAndDelete) {
    MlHslRoot root;
    AddSymbols(&root, {"a", "b", "a", "c"});
    EXPECT_EQ(root.AddChild()->Kind(), ML_HSL_KIND_UNFILLED);
    // Index 4 is the unfilled node just added behind a, b, a, c.
    root.DeleteChild(4);
    // Each index refers to the list as it stands at that call: after "first" goes in at 0, index 2
    // lies between a and b. An index past the end, such as 99, appends.
    root.InsertChild(0)->SetSymbol("first");
    root.InsertChild(2)->SetSymbol("mid");
    root.InsertChild(99)->SetSymbol("last");
    EXPECT_EQ(Names(root), "first,a,mid,b,a,c,last");
    EXPECT_EQ(NamesBackward(root), Names(root));
    EXPECT_EQ(root.CountChildren(), 7);
    EXPECT_EQ(root.CountChildrenNamed("a"), 2);
    // The number is a zero-based occurrence among children of that name, not a child index:
    // occurrence 1 of "a" is child 4.
    EXPECT_EQ(root.FindChild("a", 1), root.GetChild(4));
    EXPECT_EQ(root.FindChild("a", 2), nullptr);
    EXPECT_EQ(root.GetChild(1)->FindNextSibling("a"), root.GetChild(4));
    EXPECT_EQ(root.GetChild(4)->FindNextSibling("a"), nullptr);
    EXPECT_EQ(root.GetChild(7), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    // Removes the "a" at child index 4; the next call then removes "first" at index 0.
    EXPECT_EQ(root.DeleteChildNamed("a", 1), 1);
    EXPECT_EQ(root.DeleteChild(0), 1);
    EXPECT_EQ(root.DeleteChild(10), 0);
    EXPECT_EQ(Names(root), "a,mid,b,c,last");
    EXPECT_EQ(NamesBackward(root), Names(root));
    MlHslRoot empty;
    empty.InsertChild(5)->SetSymbol("only");
    EXPECT_EQ(Names(empty), "only");
}

TEST(MlHslTree, MoveDetachAndDeleteKeepLinksConsistent) {
    MlHslRoot root;
    AddSymbols(&root, {"a", "b"});
    // Must be on the heap, because a successful move deletes the emptied source. The pointer may
    // not be used afterwards.
    auto* other = new MlHslRoot;
    AddSymbols(other, {"x", "y"});
    // The number is the position where the moved children go in, here between a and b.
    EXPECT_EQ(root.MoveChildrenFrom(other, 1), 1);  // deletes other
    EXPECT_EQ(Names(root), "a,x,y,b");
    EXPECT_EQ(NamesBackward(root), Names(root));
    EXPECT_EQ(root.GetChild(1)->Parent(), &root);

    MlHslTree* a = root.GetChild(0);
    AddSymbols(a, {"inner"});
    // A refused move returns 0 and leaves the source as it was; root still has all its children
    // for the steps below.
    EXPECT_EQ(a->GetChild(0)->MoveChildrenFrom(&root, 0), 0);  // would delete its own ancestor
    EXPECT_EQ(a->MoveChildrenFrom(a, 0), 0);

    // Child 2 is "y". It comes back under a new root that the caller owns, hence the unique_ptr.
    std::unique_ptr<MlHslRoot> detached(root.GetChild(2)->Detach());
    EXPECT_EQ(Names(root), "a,x,b");
    EXPECT_EQ(Names(*detached), "y");
    EXPECT_EQ(detached->GetChild(0)->Parent(), detached.get());

    // Child 1 is now "x"; its siblings must be joined to each other in both directions.
    delete root.GetChild(1);  // deleting a node unlinks it
    EXPECT_EQ(Names(root), "a,b");
    EXPECT_EQ(NamesBackward(root), "a,b");
}

TEST(MlHslTree, ClonesAreDeep) {
    MlHslRoot root;
    MlHslTree* node = root.AddChild();
    node->SetSymbol("node");
    node->SetProperty("k", MlHslValue(ML_HSL_TYPE_INTEGER, "3"));
    node->SetPropertyComment("k", "note");
    AddSymbols(node, {"c1", "c2"});
    node->GetChild(0)->AddValue(MlHslValue(ML_HSL_TYPE_REAL, "1.5"));

    // CloneAsRoot turns the copy itself into the top node, while CloneUnderRoot hangs the copy
    // below a fresh root.
    std::unique_ptr<MlHslRoot> asRoot(node->CloneAsRoot());
    std::unique_ptr<MlHslRoot> underRoot(node->CloneUnderRoot());
    // The original is changed after cloning, so a copy that shared its properties or children
    // would show 9 or lack c1.
    node->SetProperty("k", MlHslValue(ML_HSL_TYPE_INTEGER, "9"));
    node->DeleteChild(0);

    EXPECT_EQ(asRoot->Kind(), ML_HSL_KIND_SYMBOL);  // the copy takes the node's kind and name
    EXPECT_STREQ(asRoot->Name().CStr(), "node");
    EXPECT_EQ(asRoot->GetPropertyValue("k").AsInt(), 3);
    EXPECT_STREQ(asRoot->GetPropertyComment("k").CStr(), "note");
    EXPECT_EQ(Names(*asRoot), "c1,c2");
    EXPECT_FLOAT_EQ(asRoot->GetChild(0)->GetChild(0)->Value().AsFloat(), 1.5f);

    EXPECT_EQ(underRoot->Kind(), ML_HSL_KIND_ROOT);
    EXPECT_EQ(Names(*underRoot), "node");
    EXPECT_EQ(Names(*underRoot->GetChild(0)), "c1,c2");

    // Copying from a descendant replaces the node's content with the descendant's.
    MlHslTree* c2 = asRoot->GetChild(1);
    AddSymbols(c2, {"deep"});
    // c2 is one of the children being replaced, so its content has to be taken before they go. Do
    // not use c2 after this call.
    asRoot->CopyFrom(*c2);
    EXPECT_STREQ(asRoot->Name().CStr(), "c2");
    EXPECT_EQ(Names(*asRoot), "deep");
    EXPECT_EQ(asRoot->CountProperties(), 0);
}

TEST(MlHslTree, Properties) {
    MlHslTree node;
    node.SetSymbol("n");
    node.SetProperty("a", MlHslValue(ML_HSL_TYPE_INTEGER, "1"));
    node.SetProperty(MlString("b"), MlHslValue(ML_HSL_TYPE_STRING, "text"));
    node.SetPropertyComment(0, "about a");
    node.SetProperty("a", MlHslValue(ML_HSL_TYPE_INTEGER, "2"));  // replaces, keeps the comment
    EXPECT_EQ(node.CountProperties(), 2);
    EXPECT_EQ(node.GetPropertyValue("a").AsInt(), 2);
    EXPECT_STREQ(node.GetPropertyComment("a").CStr(), "about a");
    EXPECT_TRUE(node.HasProperty("b"));
    EXPECT_FALSE(node.HasProperty("B"));  // exact comparison
    EXPECT_STREQ(node.GetPropertyKey(1).CStr(), "b");
    // An index out of range gives an empty string rather than an error.
    EXPECT_STREQ(node.GetPropertyKey(2).CStr(), "");
    EXPECT_STREQ(node.GetPropertyComment(5).CStr(), "");
    EXPECT_EQ(node.SetPropertyComment("zz", "x"), 0);
    MlHslValue fallback;
    fallback.SetInt(-1);
    // The fallback is returned for an unknown key and for an index out of range alike.
    EXPECT_EQ(node.GetPropertyValue("zz", fallback).AsInt(), -1);
    EXPECT_EQ(node.GetPropertyValue(7, fallback).AsInt(), -1);

    // An existing property keeps its type and only its text changes, so "15" reads as a number; a
    // key that does not exist yet is created as a string.
    node.SetPropertyValueText("a", "15");  // read again as an integer
    EXPECT_EQ(node.GetPropertyValue("a").AsInt(), 15);
    node.SetPropertyValueText("c", "new");
    EXPECT_EQ(node.GetPropertyValue("c").Type(), ML_HSL_TYPE_STRING);
    EXPECT_EQ(node.DeleteProperty("a"), 1);
    EXPECT_EQ(node.DeleteProperty("a"), 0);
    // Later properties move down after a deletion: b goes from index 1 to 0, with c behind it.
    EXPECT_STREQ(node.GetPropertyKey(0).CStr(), "b");
    EXPECT_EQ(node.CountProperties(), 2);
}

}  // namespace
