/*
 * Exercises path expansion, the path string helpers, template building from member definitions,
 * and the file loaders and savers. The string tests are tables of inputs and expected results,
 * each result copied into a std::string before it is compared. The template test builds a
 * definition tree, derives an instance from it and compares the instance's dump. The round trip
 * needs more setup: it publishes a QmxEnv in the global g_QmxEnv, writes real files into a scratch
 * directory named by an environment variable, and takes these down again once its trees are gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effect/atre/atr_files.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_path.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "atr_tree_dump.h"
#include "support/effect/effect_heap.h"

using testsupport::DumpAtrTree;
using testsupport::EffectHeap;

namespace {

class AtrFilesTest : public testing::Test {
protected:
    // gtest constructs a new fixture for each test, so no test sees another's heap. The member
    // outlives the test body, so strings local to a body are destroyed while the heap still
    // stands.
    EffectHeap m_Heap{4u << 20};
};

// Copies the characters out, so EXPECT_EQ compares contents and the result stays valid after a
// temporary argument is gone.
std::string Text(const QmString& text) {
    return text.CStr();
}

// An environment variable for the test's duration.
class ScopedVariable {
public:
    // setenv copies both strings and replaces an existing value, so the value may come from a
    // temporary, as the scratch folder's does.
    ScopedVariable(const char* name, const char* value) : m_Name(name) { setenv(name, value, 1); }
    // Removes the variable instead of restoring an earlier value, so the names used must be ones
    // nothing else depends on.
    ~ScopedVariable() { unsetenv(m_Name); }
    // A copy would unset the variable as soon as the first of the two objects died.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Kept as a pointer for the destructor, so the name must outlive the object; string literals
    // do.
    const char* m_Name;
};

TEST_F(AtrFilesTest, PathsExpandFromVariables) {
    ScopedVariable data("ATR_TEST_DATA", "D:/work");
    // Clears a value inherited from the environment, which would change the rows that expect this
    // name to be unknown.
    unsetenv("ATR_TEST_UNSET");
    struct Case {
        const char* path;
        const char* expanded;
    };
    // A ".." directly after the variable removes the last part of its value, so D:/work gives
    // D:\b.txt, while a later ".." or "." stays as written. A name without its closing "%" gives
    // an empty string; a name that is not set, or differs in case, leaves the path unchanged.
    const Case cases[] = {
        {"%ATR_TEST_DATA%\\..\\b.txt", "D:\\b.txt"},
        {"%ATR_TEST_DATA%\\a\\..\\b.txt", "D:\\work\\a\\..\\b.txt"},
        {"%ATR_TEST_DATA%/sub/./c.txt", "D:\\work\\sub\\.\\c.txt"},
        {"%ATR_TEST_DATA%.\\x", "D:\\work\\x"},
        {"%ATR_TEST_DATA", ""},
        {"%ATR_TEST_UNSET%\\x", "%ATR_TEST_UNSET%\\x"},
        {"%atr_test_data%\\x", "%atr_test_data%\\x"},
        {"plain\\path", "plain\\path"},
        // A double-byte character whose second byte is "%" does not close the name.
        {"%\x81\x25%\\x", "%\x81\x25%\\x"},
    };
    for (const Case& c : cases) {
        QmString out;
        EXPECT_EQ(Text(AtrExpandPath(out, c.path)), c.expanded) << c.path;
    }
    // The same string receives four results in turn, so each call has to replace what the one
    // before left in it.
    QmString encoded;
    EXPECT_EQ(Text(AtrEncodePath(encoded, "D:\\work\\sub\\f.bin", "ATR_TEST_DATA")), "%ATR_TEST_DATA%\\sub\\f.bin");
    // The drive letter matches without regard to case. Other is not under D:\work, so the result
    // climbs one level from work and then goes down into Other.
    EXPECT_EQ(Text(AtrEncodePath(encoded, "d:\\Other\\f.bin", "ATR_TEST_DATA")), "%ATR_TEST_DATA%\\..\\Other\\f.bin");
    EXPECT_EQ(Text(AtrEncodePath(encoded, "E:\\f.bin", "ATR_TEST_DATA")), "%ATR_TEST_DATA%\\E:\\f.bin");
    EXPECT_EQ(Text(AtrEncodePath(encoded, "D:\\f.bin", "ATR_TEST_UNSET")), "D:\\f.bin");
}

TEST_F(AtrFilesTest, PathFormsOnBaseStrings) {
    // Slashes become backslashes and a closing separator is added; the next line shows that a
    // separator already there is not doubled.
    EXPECT_EQ(Text(AtrSetDirectory("C:/a/b")), "C:\\a\\b\\");
    EXPECT_EQ(Text(AtrSetDirectory("C:\\a\\")), "C:\\a\\");
    EXPECT_EQ(Text(AtrPathDirectory("C:\\a\\f.txt")), "C:\\a\\");
    EXPECT_EQ(Text(AtrPathDirectory("f.txt")), "");
    EXPECT_EQ(Text(AtrPathParent("C:\\a\\b\\")), "C:\\a\\");
    // A drive root is its own parent, so a loop that climbs directories has to stop when the path
    // no longer changes, not when it is empty.
    EXPECT_EQ(Text(AtrPathParent("C:\\")), "C:\\");
    EXPECT_EQ(Text(AtrPathFileName("C:\\a\\f.txt")), "f.txt");
    // The second byte of a double-byte character is no separator.
    EXPECT_EQ(Text(AtrPathFileName("C:\\a\\\x83\x5c.txt")), "\x83\x5c.txt");
    struct Case {
        const char* path;
        const char* base;
        const char* absolute;
        const char* relative;
    };
    // Each row runs in both directions. In the third, A matches a without regard to case and c
    // differs from b, so the relative form climbs one level: ..\c\y.txt. Another drive or a server
    // path passes through both ways, and a single leading backslash counts as relative to the
    // base, not to the drive root.
    const Case cases[] = {
        {"x\\y.txt", "C:\\a\\b\\", "C:\\a\\b\\x\\y.txt", "x\\y.txt"},
        {"..\\..\\y.txt", "C:\\a\\b\\", "C:\\y.txt", "..\\..\\y.txt"},
        {"C:\\A\\c\\y.txt", "C:\\a\\b\\", "C:\\A\\c\\y.txt", "..\\c\\y.txt"},
        {"D:\\y.txt", "C:\\a\\", "D:\\y.txt", "D:\\y.txt"},
        {"\\\\server\\y", "C:\\a\\", "\\\\server\\y", "\\\\server\\y"},
        {"\\y.txt", "C:\\a\\", "C:\\a\\y.txt", "y.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(AtrMakeAbsolute(c.path, c.base)), c.absolute) << c.path;
        EXPECT_EQ(Text(AtrMakeRelative(c.path, c.base)), c.relative) << c.path;
    }
    // 0x81 and 0xFC are the outer ends of the Shift-JIS lead bytes; 0xA0 lies in the gap between
    // their two ranges.
    EXPECT_EQ(AtrIsShiftJisLead(0x81), 1);
    EXPECT_EQ(AtrIsShiftJisLead(0xA0), 0);
    EXPECT_EQ(AtrIsShiftJisLead(0xFC), 1);
}

TEST_F(AtrFilesTest, TemplatesFromMemberDefinitions) {
    AtrNode* definition = AtrNewNode(nullptr, "Item");
    struct Member {
        const char* type;
        const char* name;
        int32_t array;
        const char* link;
    };
    // Single numbers and strings become attributes of the instance, while number arrays,
    // structures and most linked pointers become child nodes. The string array, both NEXT pointers
    // and the pointer without a link leave nothing in the dump. The CHILD pointer yields a node
    // named after the definition itself, Item.
    const Member members[] = {
        {"POINTER", "label", 1, "NAME"}, {"STRING", "lines", 2, nullptr}, {"SINT", "count", 1, nullptr},
        {"FLOAT", "keys", 4, nullptr},   {"STRING", "title", 1, nullptr}, {"POINTER", "file", 1, "FILE"},
        {"POINTER", "sub", 1, "CHILD"},  {"POINTER", "next", 1, "NEXT"},  {"POINTER", "list", 3, "NEXT"},
        {"POINTER", "items", 3, "ANY"},  {"Colour", "tint", 1, nullptr},  {"Colour", "tints", 2, nullptr},
        {"ARRAY_SIZE", "n", 1, nullptr}, {"POINTER", "bare", 1, nullptr},
    };
    for (const Member& m : members) {
        AtrNode* member = AtrNewNode(definition, "Member");
        member->AddAttributeText("type", m.type);
        member->AddAttributeText("name", m.name);
        // An array size of 1 and a null link are left out, so these rows also test members that
        // lack the attribute.
        if (m.array != 1) member->AddAttributeInt("array", m.array);
        if (m.link != nullptr) member->AddAttributeText("link", m.link);
        if (std::string(m.name) == "count") member->AddAttributeInt("default", 5);
    }
    // A member without a name and a node not called Member must both be passed over; neither shows
    // in the dump.
    AtrNewNode(definition, "Member")->AddAttributeText("type", "SINT");
    AtrNewNode(definition, "Other")->AddAttributeText("type", "SINT");
    AtrNode* instance = AtrNewNode(nullptr, "blank");
    EXPECT_EQ(AtrBuildTemplate(definition, instance), 1);
    EXPECT_EQ(DumpAtrTree(instance),
              "Item[0]{count=i5;title=s'STRING_DATA';n=i0;}<>("
              "NAME_LINK[0]{ATRC_NAME=s'label';}<>()"
              "keys[0]{}<>()"
              "file[0]{ATRC_FILE=s'FILE_NAME';ATRC_INDEX=i0;}<>()"
              "Item[0]{ATRC_NAME=s'sub';}<>()"
              "items[0]{ATRC_NAME=s'items';}<>()"
              "Colour[0]{ATRC_NAME=s'tint';}<>()"
              "tints[0]{ATRC_NAME=s'tints';}<>())");
    AtrNode* simple = AtrNewNode(nullptr, "s");
    AtrNode* plain = AtrNewNode(nullptr, "Plain");
    AtrNode* member = AtrNewNode(plain, "Member");
    member->AddAttributeText("type", "UINT");
    member->AddAttributeText("name", "u");
    // The result is 0 although the attribute u was added, so 0 does not mean that building failed.
    EXPECT_EQ(AtrBuildTemplate(plain, simple), 0);
    EXPECT_EQ(DumpAtrTree(simple), "Plain[0]{u=i0;}<>()");
    for (AtrNode* node : {definition, instance, simple, plain}) AtrDeleteNode(node, nullptr);
    EXPECT_EQ(AtrMemberKind("FILE_INDEX"), ATR_MEMBER_NUMBER);
    // Type names are case-sensitive, and one that is not known counts as a structure, as Colour
    // does above.
    EXPECT_EQ(AtrMemberKind("sint"), ATR_MEMBER_STRUCTURE);
}

TEST_F(AtrFilesTest, FilesRoundTripThroughExpandedPaths) {
    namespace fs = std::filesystem;
    QmxEnv* env = new QmxEnv();
    g_QmxEnv = env;
    env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const fs::path dir = fs::absolute("atr_files_scratch");
    fs::create_directories(dir);
    ScopedVariable folder("ATR_TEST_FOLDER", dir.string().c_str());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a loader opens it.
    std::ofstream((dir / "defs.h").string()) << "enum { SEVEN = 7 };\n";
    std::ofstream((dir / "bad.txt").string()) << "<a>\n</b>";
    {
        AtrNode* tree = AtrNewNode(nullptr, "root");
        // The values keep their variables unexpanded, so a saver or loader that expanded them
        // would change the dump.
        tree->AddAttributeText("t", "%ATR_TEST_FOLDER%\\x.bin");
        AtrNode* child = AtrNewNode(tree, "c");
        child->AddDataString("%ATR_TEST_FOLDER%\\..\\y");
        child->AddDataInt(-3);
        const std::string dump = DumpAtrTree(tree);

        ASSERT_GT(AtrSaveBinaryFile(tree, "%ATR_TEST_FOLDER%\\tree.atr", 0, nullptr, 0), 0);
        uint32_t size = 0;
        AtrNode* binary = AtrLoadBinaryFile("%ATR_TEST_FOLDER%\\tree.atr", &size);
        EXPECT_EQ(DumpAtrTree(binary), dump);
        EXPECT_EQ(size, fs::file_size(dir / "tree.atr"));
        // The computed size is an upper bound for the file, not its exact length.
        EXPECT_LE(size, AtrGetBinarySize(tree));
        AtrDeleteNode(binary, nullptr);
        EXPECT_EQ(AtrLoadBinaryFile("%ATR_TEST_FOLDER%\\missing.atr", &size), nullptr);
        // size still held the length of the good file, so the failed load must have reset it.
        EXPECT_EQ(size, 0u);

        ASSERT_EQ(AtrSaveTextFile(tree, "%ATR_TEST_FOLDER%\\tree.txt"), 1);
        QmString errors;
        AtrNode* text = AtrLoadTextFile("%ATR_TEST_FOLDER%\\tree.txt", nullptr, &errors);
        EXPECT_EQ(DumpAtrTree(text), dump);
        EXPECT_EQ(Text(errors), "");
        // Expands the attribute and the data string in place; the integer -3 stays as it is. base
        // already ends in a separator, so the file name follows it directly.
        AtrExpandStringValues(text);
        const std::string base = Text(AtrSetDirectory(dir.string().c_str()));
        EXPECT_EQ(DumpAtrTree(text), "root[0]{t=s'" + base + "x.bin';}<>(c[0]{}<s'" +
                                         Text(AtrPathParent(base.c_str())) + "y';i-3;>())");
        AtrDestroyNode(text);
        EXPECT_EQ(AtrLoadTextFile("%ATR_TEST_FOLDER%\\bad.txt", nullptr, &errors), nullptr);
        EXPECT_NE(Text(errors).find("\x8d\x73\x96\xda"), std::string::npos);
        EXPECT_EQ(AtrSaveTextFile(nullptr, "x"), 0);

        // The second argument names a header whose enum supplies SEVEN, so x becomes the integer 7
        // and not a text.
        AtrNode* parsed = AtrParseText("<a x = SEVEN />", "%ATR_TEST_FOLDER%\\defs.h");
        EXPECT_EQ(DumpAtrTree(parsed), "a[0]{x=i7;}<>()");
        AtrDestroyNode(parsed);
        AtrDestroyNode(tree);
    }
    // The global is cleared before the environment goes, so nothing can reach a half-destroyed
    // environment through it.
    g_QmxEnv = nullptr;
    env->DeleteThis(1);
    fs::remove_all(dir);
}

}  // namespace
