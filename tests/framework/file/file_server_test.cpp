/*
 * Checks how the file server maps mount names such as data+ to directories and builds paths from
 * them. The fixture creates the single server before each test and destroys it afterwards, so a
 * test that destroys it midway puts a new one back. Tests assign mounts, resolve names through
 * them and compare the path and device type, while captured debug output shows which branch was
 * taken. Calls that meet a ROFS mount are expected to trap, which the tests observe as a
 * TrapRaised exception.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/app_alloc.h"
#include "framework/file/vo_file_server.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

using testsupport::PrintCapture;
using testsupport::TrapCatcher;
using testsupport::TrapRaised;

namespace {

class FileServerTest : public testing::Test {
protected:
    // Creation returns 0 while a server exists, so this also fails when an earlier test left one
    // behind.
    void SetUp() override { ASSERT_EQ(VoFileServerCreate(), 1); }
    void TearDown() override { VoFileServerDestroy(); }

    // The resolved path and device type; "<fail>" when resolution failed.
    static std::pair<std::string, int32_t> Resolve(const char* assign, const char* name) {
        // Starts as null so that a path never filled in is reported as "<fail>".
        char* path = nullptr;
        int32_t device = VoFileServerResolvePath(&path, assign, name);
        std::string text = path != nullptr ? path : "<fail>";
        // The caller owns the resolved path, so its text is copied into a string before the buffer
        // is released.
        App_Free(path);
        return {text, device};
    }
};

// The length limit counts the plus sign: 15 letters and the sign make 16 characters and are
// accepted, one letter more is refused. A name with no plus sign fails on its delimiter, and an
// accepted name is reported in upper case.
TEST_F(FileServerTest, AssignMessagesAndLimits) {
    PrintCapture capture;
    struct Case {
        const char* name;
        int32_t device;
        int32_t result;
        const char* message;
    } cases[] = {
        {"abcdefghijklmno+", 1, 1, "assigned: ABCDEFGHIJKLMNO+ as VOFS_DEVICE_HOST."},
        {"abcdefghijklmnop+", 1, 0, "assign letter is too long."},
        {"", 1, 0, "Illegal letter delimitation."},
        {"data", 1, 0, "Illegal letter delimitation."},
        {"mem+", 5, 1, "assigned: MEM+ as VOFS_DEVICE_MEMORY."},
        {"bad+", 2, 0, "illegal device type."},
    };
    for (const Case& c : cases) {
        // The checks search all text captured so far, so without clearing, a message from an
        // earlier case could satisfy this one.
        capture.Clear();
        EXPECT_EQ(VoFileServerAssign(c.name, c.device, "./x/", 1), c.result) << c.name;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << ": " << capture.Text();
    }
}

TEST_F(FileServerTest, AssignNamesIgnoreCaseAndReplace) {
    PrintCapture capture;
    ASSERT_EQ(VoFileServerAssign("data+", 1, "./old/", 1), 1);
    ASSERT_EQ(VoFileServerAssign("DaTa+", 1, "./fs/bank/", 1), 1);
    EXPECT_NE(capture.Text().find("assign already exists, replacing."), std::string::npos);
    EXPECT_EQ(Resolve("DATA+", "a.bin").first, ".\\fs\\bank\\a.bin");
    // Counting the list shows that the second assign took the place of the first record instead of
    // adding another beside it.
    int count = 0;
    for (const VoAssign* a = VoFileServerGet()->GetFirstAssign(); a != nullptr; a = a->next) ++count;
    EXPECT_EQ(count, 1);

    capture.Clear();
    EXPECT_EQ(VoFileServerUnassign("data+"), 1);
    // The full stop directly after bank belongs to the message, so the stored directory has
    // backslashes and no trailing separator, although it was assigned as ./fs/bank/.
    EXPECT_NE(capture.Text().find("unassigned: DATA+ as .\\fs\\bank."), std::string::npos) << capture.Text();
    capture.Clear();
    EXPECT_EQ(VoFileServerUnassign("data+"), 0);
    EXPECT_NE(capture.Text().find("assign is not found."), std::string::npos);
    capture.Clear();
    EXPECT_EQ(VoFileServerUnassign("abcdefghijklmnop+"), 0);
    EXPECT_NE(capture.Text().find("assign letter is too long."), std::string::npos);
}

// Text after the plus sign is a subdirectory, and slashes around it are trimmed: fsys+/sfd/ gives
// the same path as fsys+sfd. Without a plus sign the text is used as a plain directory and the
// device type is 0. Separators inside the file name are kept as given.
TEST_F(FileServerTest, ResolvesEveryMountOfTheGame) {
    PrintCapture capture;
    VoFileServerAssign("fsys+", 1, "./fs", 1);
    VoFileServerAssign("data+", 1, "./fs/bank/", 1);
    VoFileServerAssign("afs+", 1, "./fs/afs/", 1);
    VoFileServerAssign("shader+", 1, "./fs/shader/", 1);
    VoFileServerAssign("bgm+", 1, "./fs/bgm/", 1);
    // These two differ only in the last argument: with 0 the leading separator of the directory
    // survives, with 1 it is dropped, giving \abs\dir and abs\dir.
    VoFileServerAssign("host+", 1, "/abs/dir/", 0);
    VoFileServerAssign("kit+", 1, "/abs/dir/", 1);
    struct Case {
        const char* assign;
        const char* name;
        const char* path;
        int32_t device;
    } cases[] = {
        {"fsys+", "script/config.lua", ".\\fs\\script/config.lua", 1},
        {"data+", "tex/a.dds", ".\\fs\\bank\\tex/a.dds", 1},
        {"afs+", "bgm.afs", ".\\fs\\afs\\bgm.afs", 1},
        {"shader+", "xwstdshader.vs", ".\\fs\\shader\\xwstdshader.vs", 1},
        {"bgm+", "\\a.adx", ".\\fs\\bgm\\a.adx", 1},
        {"fsys+sfd", "m.sfd", ".\\fs\\sfd\\m.sfd", 1},
        {"fsys+/sfd/", "m.sfd", ".\\fs\\sfd\\m.sfd", 1},
        {"host+", "a.txt", "\\abs\\dir\\a.txt", 1},
        {"kit+", "a.txt", "abs\\dir\\a.txt", 1},
        {"fs/sub", "a.txt", "fs/sub\\a.txt", 0},
        {"", "a.txt", "a.txt", 0},
        {"nothere+", "a.txt", "<fail>", -1},
    };
    for (const Case& c : cases) {
        auto [path, device] = Resolve(c.assign, c.name);
        EXPECT_EQ(path, c.path) << c.assign << " " << c.name;
        EXPECT_EQ(device, c.device) << c.assign << " " << c.name;
    }
    char* path = nullptr;
    EXPECT_EQ(VoFileServerMakePath(&path, "data+", "x"), 0);
    App_Free(path);
    // The pointer still holds the freed address here, so the null check below proves that a failed
    // call overwrites it.
    EXPECT_EQ(VoFileServerMakePath(&path, "nothere+", "x"), -1);
    EXPECT_EQ(path, nullptr);
}

TEST_F(FileServerTest, UnsafeNamesAreRejected) {
    PrintCapture capture;
    VoFileServerAssign("data+", 1, "./fs/bank/", 1);
    // Covers parent steps in the name, behind the plus sign and in a plain directory, then drive
    // letters, double separators and rooted paths. A rejected name also has to print its own
    // message, which tells it apart from an unknown mount.
    const char* cases[][2] = {
        {"data+", "../secret"},  {"data+", "tex\\..\\..\\x"}, {"data+..", "x"},    {"data+", "C:\\x"},
        {"data+", "\\\\server\\x"}, {"data+", "//etc/passwd"},  {"/etc", "passwd"}, {"C:", "x"},
        {"", "/etc/passwd"},     {"fs", "..\\x"},
    };
    for (const auto& c : cases) {
        capture.Clear();
        EXPECT_EQ(Resolve(c[0], c[1]).second, -1) << c[0] << " " << c[1];
        EXPECT_NE(capture.Text().find("unsafe file name is rejected"), std::string::npos) << c[0] << " " << c[1];
    }
    // Dots inside names and one leading separator stay allowed.
    EXPECT_EQ(Resolve("data+", "a..b/..c").first, ".\\fs\\bank\\a..b/..c");
    // A leading forward slash stays behind the added backslash, whereas a leading backslash, as in
    // the bgm+ case, is not doubled.
    EXPECT_EQ(Resolve("data+", "/x").first, ".\\fs\\bank\\/x");
}

TEST_F(FileServerTest, RofsPathsTrap) {
    PrintCapture capture;
    TrapCatcher catcher;
    VoFileServerAssign("data+", 1, "./fs/", 1);
    EXPECT_THROW(VoFileServerAssign("rofs+", 1, "./r/", 2), TrapRaised);
    EXPECT_NE(capture.Text().find("VoFileServer::Assign(): ROFS is not support yet..."), std::string::npos);

    // The other ROFS paths need a ROFS assign, which Assign refuses; plant one to reach them.
    VoFileServerGet()->Assign("rofs+", 1, "./r/", 1);
    // The lookup uses the upper-case form of the name, and the cast is needed because the server
    // hands out its records as const.
    auto* record = const_cast<VoAssign*>(VoFileServerGet()->FindAssign("ROFS+"));
    ASSERT_NE(record, nullptr);
    record->backendType = 2;
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[] { VoFileServerUnassign("rofs+"); }, "VoFileServer::Unassign(): ROFS"},
        {[] { VoFileServerDirectoryGet("rofs+", nullptr, 0); }, "VoFileServer::DirectoryGet(): ROFS"},
        {[] { VoFileServerDirectorySet("rofs+", "d"); }, "VoFileServer::DirectorySet(): ROFS"},
        {[] { VoFileServerVolumeChange("rofs+"); }, "VoFileServer::VolumeChange(): ROFS"},
        {[] { VoFileServerAssign("rofs+", 1, "./s/", 1); }, "VoFileServer::Assign(): ROFS"},
        {[] { VoFileServerDestroy(); }, "VoFileServer::~VoFileServer(): ROFS"},
    };
    // The second assign in the table asks for type 1 and still traps, because the record it would
    // replace is of type 2. The record has to outlive each of these calls, as it is written again
    // after the loop.
    for (const Case& c : cases) {
        capture.Clear();
        EXPECT_THROW(c.call(), TrapRaised) << c.text;
        EXPECT_NE(capture.Text().find(c.text), std::string::npos) << capture.Text();
    }
    // Destroying the server traps while it holds a ROFS record, so the type goes back to 1 first;
    // otherwise the next line would throw out of the test.
    record->backendType = 1;
    VoFileServerDestroy();
    VoFileServerCreate();
}

TEST_F(FileServerTest, DirectoryOperationsAndMissingServer) {
    PrintCapture capture;
    VoFileServerAssign("data+", 1, "./fs/", 1);
    EXPECT_EQ(VoFileServerDirectoryGet("data+", nullptr, 0), 0);
    EXPECT_NE(capture.Text().find("not rofs letter.."), std::string::npos);
    EXPECT_EQ(VoFileServerVolumeChange("data+"), 1);
    EXPECT_EQ(VoFileServerVolumeChange("none+"), 0);
    EXPECT_EQ(VoFileServerVolumeChange("abcdefghijklmnopq+"), 0);
    EXPECT_EQ(VoFileServerGet()->GetBackendType("DATA+"), 1);
    EXPECT_EQ(VoFileServerGet()->GetBackendType("none+"), 0);
    EXPECT_EQ(VoFileServerSetDefault("abc"), 1);
    EXPECT_STREQ(VoFileServerGet()->GetDefault(), "abc");
    EXPECT_EQ(VoFileServerSetDefault(nullptr), 1);
    EXPECT_EQ(VoFileServerGet()->GetDefault(), nullptr);

    capture.Clear();
    EXPECT_EQ(VoFileServerCreate(), 0);
    EXPECT_NE(capture.Text().find("fileserver already exists."), std::string::npos);
    VoFileServerDestroy();
    capture.Clear();
    // A non-null marker that is never dereferenced: it shows that resolving writes null even when
    // there is no server.
    char* path = reinterpret_cast<char*>(1);
    EXPECT_EQ(VoFileServerAssign("a+", 1, "x", 0), 0);
    EXPECT_EQ(VoFileServerResolvePath(&path, "a+", "x"), -1);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(VoFileServerMakePath(&path, "a+", "x"), -1);
    EXPECT_EQ(VoFileServerService(), 0);
    EXPECT_NE(capture.Text().find("fileserver does not exist."), std::string::npos);
    VoFileServerCreate();
}

}  // namespace
