#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_file_name.h"
#include "effect/core/qmx_font_server.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

struct PathCase {
    const char* what;
    std::string (*op)(const char*, const char*);
    const char* a;
    const char* b;
    const char* expected;
};

std::string S(const QmString& s) { return s.CStr(); }

TEST(QmxFileName, SplitsJoinsAndResolvesPaths) {
    EffectHeap heap;
    QmxFileName plain;
    static QmxFileName* names = &plain;
    const PathCase cases[] = {
        {"folder", [](const char* p, const char*) { return S(QmxFileName::GetFolder(p)); }, "a\\b\\c.bin", "", "a\\b\\"},
        {"folder none", [](const char* p, const char*) { return S(QmxFileName::GetFolder(p)); }, "c.bin", "", "c.bin"},
        {"folder mixed", [](const char* p, const char*) { return S(QmxFileName::GetFolder(p)); }, "a/b\\c", "", "a/b\\"},
        {"parent", [](const char* p, const char*) { return S(QmxFileName::GetParentFolder(p)); }, "a\\b\\", "", "a\\"},
        {"file", [](const char* p, const char*) { return S(QmxFileName::GetFileName(p)); }, "x/y/z.dds", "", "z.dds"},
        {"file first sep", [](const char* p, const char*) { return S(QmxFileName::GetFileName(p)); }, "\\z.dds", "", "\\z.dds"},
        {"ext", [](const char* p, const char*) { return S(QmxFileName::GetExtension(p)); }, "a.b.tga", "", "tga"},
        {"ext none", [](const char* p, const char*) { return S(QmxFileName::GetExtension(p)); }, "abc", "", ""},
        {"change", [](const char* p, const char* e) { return S(QmxFileName::ChangeExtension(p, e)); }, "x.tga", "dds", "x.dds"},
        {"change none", [](const char* p, const char* e) { return S(QmxFileName::ChangeExtension(p, e)); }, "x", "dds", "x.dds"},
        {"abs up", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, "..\\tex\\a.dds", "D:\\data\\fx\\", "D:\\data\\tex\\a.dds"},
        {"abs dot", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, ".\\a\\\\b", "base\\", "base\\a\\\\b"},
        {"abs drive", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, "D:\\x.bin", "E:\\", "D:\\x.bin"},
        {"abs unc", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, "\\\\srv\\x", "E:\\", "\\\\srv\\x"},
        {"abs scheme", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, "pontel://a.bin", "E:\\", "pontel://a.bin"},
        {"abs colon late", [](const char* p, const char* b) { return S(QmxFileName::MakeAbsolute(p, b)); }, "a\\b:c", "E:\\", "E:\\a\\b:c"},
        {"rel up", [](const char* p, const char* b) { return S(names->MakeRelative(p, b)); }, "D:\\a\\c\\x.bin", "D:\\a\\b\\", "..\\c\\x.bin"},
        {"rel other drive", [](const char* p, const char* b) { return S(names->MakeRelative(p, b)); }, "D:\\a\\c\\x.bin", "E:\\a\\", "D:\\a\\c\\x.bin"},
        {"rel below", [](const char* p, const char* b) { return S(names->MakeRelative(p, b)); }, "d:/a/b/x.bin", "D:\\a\\", "b/x.bin"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.what;

    EXPECT_EQ(QmxFileName::SamePath("A\\B.DDS", "a\\b.dds"), 1);
    EXPECT_EQ(QmxFileName::SamePath("A\\B.DDS", "a/b.dds"), 0);
    EXPECT_EQ(QmxFileName::FindSeparator("ab/c\\d", 3, -1), 4);
    EXPECT_EQ(QmxFileName::FindSeparator("ab/c", 3, -1), -1);
    EXPECT_EQ(QmxFileName::FindSeparator("ab/c", 4, -1), -1);
    EXPECT_EQ(QmxFileName::FindSeparator("ab/c", 0, 2), -1);
    EXPECT_EQ(QmxFileName::FindLastSeparator("/abc"), -1);
    QmString text("a/b/c");
    QmxFileName::ToBackslashes(text);
    EXPECT_STREQ(text.CStr(), "a\\b\\c");

    QmxFileName based;
    based.SetBaseFolder("D:\\root");
    EXPECT_STREQ(based.GetBaseFolder().CStr(), "D:\\root\\");
    based.SetBaseFolder("D:/root/");
    EXPECT_STREQ(based.GetBaseFolder().CStr(), "D:/root/");
    EXPECT_STREQ(based.MakeAbsoluteFromBase("..\\x").CStr(), "D:/x");
    EXPECT_STREQ(based.MakeRelativeToBase("D:/root/sub/y").CStr(), "sub/y");
}

TEST(QmxFileName, PathVariablesExpandAndCollapse) {
    EffectHeap heap;
    setenv("QMX_TEST_ROOT", "C:\\game", 1);
    unsetenv("QMX_TEST_UNSET");
    EXPECT_STREQ(QmxExpandPathVariable("%QMX_TEST_ROOT%\\fx\\a.bin").CStr(), "C:\\game\\fx\\a.bin");
    EXPECT_STREQ(QmxExpandPathVariable("%QMX_TEST_UNSET%\\a").CStr(), "%QMX_TEST_UNSET%\\a");
    EXPECT_STREQ(QmxExpandPathVariable("%QMX_TEST_ROOT").CStr(), "");
    EXPECT_STREQ(QmxExpandPathVariable("plain\\a").CStr(), "plain\\a");
    // A second byte 0x25 ('%') of a two-byte character does not close the name.
    EXPECT_STREQ(QmxExpandPathVariable("%\x81%").CStr(), "");
    EXPECT_STREQ(QmxCollapsePathVariable("C:\\game\\fx\\a.bin", "QMX_TEST_ROOT").CStr(), "%QMX_TEST_ROOT%\\fx\\a.bin");
    EXPECT_STREQ(QmxCollapsePathVariable("C:\\x", "QMX_TEST_UNSET").CStr(), "C:\\x");
    EXPECT_EQ(QmxIsSjisLeadByte(0x81), 1);
    EXPECT_EQ(QmxIsSjisLeadByte(0xA0), 0);
    EXPECT_EQ(QmxIsSjisLeadByte(0xFC), 1);
    EXPECT_EQ(QmStringCompare::Equals("ab", "ab"), 1);
    EXPECT_EQ(QmStringCompare::Differs("ab", "aB"), 1);
}

void* FontA() { return nullptr; }
void* FontB() { return nullptr; }
void* FontC() { return nullptr; }

TEST(QmxFontServer, FindsNewestFirstByIdOrName) {
    EffectHeap heap;
    int32_t before = heap.BytesInUse();
    {
        QmxFontServer fonts;
        ASSERT_EQ(fonts.AddFont(FontA, 0, "gothic"), 1);
        ASSERT_EQ(fonts.AddFont(FontB, 0, nullptr), 1);
        ASSERT_EQ(fonts.AddFont(FontC, 3, "mincho"), 1);
        EXPECT_EQ(fonts.Find(0, nullptr), &FontB);
        EXPECT_EQ(fonts.Find(-1, "gothic"), &FontA);
        EXPECT_EQ(fonts.Find(-1, nullptr), nullptr);
        EXPECT_EQ(fonts.Find(7, "mincho"), &FontC);
        EXPECT_EQ(fonts.FindId("mincho"), 3);
        EXPECT_EQ(fonts.FindId(nullptr), -1);
        EXPECT_EQ(fonts.FindId("none"), -1);
        fonts.Remove(3, nullptr);  // the front entry
        EXPECT_EQ(fonts.Find(-1, "mincho"), nullptr);
        fonts.Remove(0, nullptr);
        EXPECT_EQ(fonts.Find(0, nullptr), &FontA);
    }
    EXPECT_EQ(heap.BytesInUse(), before);
}

class Counter : public QmxSearcher {
public:
    int32_t polls = 0;
    void Poll() override { polls++; }
};

int32_t MatchEven(const void* key) { return (reinterpret_cast<uintptr_t>(key) & 1) == 0; }
int32_t MatchAll(const void*) { return 1; }

TEST(QmxSearchServer, HandlersMatchInOrderAndSearchersArePolled) {
    EffectHeap heap;
    QmxSearchServer server;
    EXPECT_EQ(server.GetTag(), VoMakeTag("QXSS"));
    EXPECT_EQ(server.GetFlags(), QMX_FLAG_READY | QMX_FLAG_ACTIVE);
    int first = 0, second = 0;
    server.AddHandler(&first, MatchEven);
    server.AddHandler(&second, MatchAll);
    EXPECT_EQ(server.Find(reinterpret_cast<const void*>(2)), &first);
    EXPECT_EQ(server.Find(reinterpret_cast<const void*>(3)), &second);
    Counter a, b;
    int32_t ida = server.Register(&a);
    int32_t idb = server.Register(&b);
    EXPECT_EQ(idb, ida + 1);
    server.Poll();
    server.Unregister(ida);
    server.Poll();
    EXPECT_EQ(a.polls, 1);
    EXPECT_EQ(b.polls, 2);
}

TEST(QmxDataTransfer, KeepsTheFirstRegistrationOfANameOrKey) {
    EffectHeap heap;
    int matrixStack = 0, other = 0;
    EXPECT_EQ(QmxRegisterTransferByName(&matrixStack, "XWG20_MATRIX_STACK", 1, 2), 0);  // no registry
    QmxCreateDataTransfer();
    EXPECT_EQ(QmxGetDataTransfer()->GetTag(), VoMakeTag("QDTB"));
    EXPECT_EQ(QmxRegisterTransferByName(&matrixStack, "XWG20_MATRIX_STACK", 1, 2), 1);
    EXPECT_EQ(QmxRegisterTransferByName(&other, "XWG20_MATRIX_STACK", 3, 4), 0);
    EXPECT_EQ(QmxRegisterNamedData(&other, "STD_SHADER_DATA_BUFF", 0, 0), 1);
    EXPECT_EQ(QmxSearchServer_Register("STD_SHADER_DATA_BUFF", &matrixStack, 0, 0), 0);
    EXPECT_EQ(QmxRegisterTransferByName(nullptr, "X", 0, 0), 0);
    uint32_t a = 0, b = 0;
    EXPECT_EQ(QmxFindTransferByName("XWG20_MATRIX_STACK", &a, &b), &matrixStack);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(QmxFindTransferByName("STD_SHADER_DATA_BUFF", nullptr, nullptr), &other);
    // Keys 3 and 23 share a bucket.
    EXPECT_EQ(QmxRegisterTransferById(&matrixStack, 3, 5, 6), 1);
    EXPECT_EQ(QmxRegisterTransferById(&other, 23, 7, 8), 1);
    EXPECT_EQ(QmxRegisterTransferById(&other, 3, 0, 0), 0);
    EXPECT_EQ(QmxFindTransferById(23, &a, &b), &other);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(QmxUnregisterTransferById(3), 1);
    EXPECT_EQ(QmxUnregisterTransferById(3), 0);
    EXPECT_EQ(QmxFindTransferById(23, nullptr, nullptr), &other);
    EXPECT_EQ(QmxUnregisterTransferByName("XWG20_MATRIX_STACK"), 1);
    EXPECT_EQ(QmxFindTransferByName("XWG20_MATRIX_STACK", nullptr, nullptr), nullptr);
    QmxDestroyDataTransfer();
    EXPECT_EQ(QmxFindTransferById(23, nullptr, nullptr), nullptr);
}

}  // namespace
