/*
 * Checks how a folder is cut from a path with its closing slash kept, what happens when the result
 * does not fit the buffer, and that the working directory moves to the running program's own
 * folder. The last test changes the directory of the whole process and does not put it back.
 */
#include "entry/module_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win32/module_path.h"

namespace {

TEST(ModuleFolder, FolderOfPathCutsAfterTheLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"/opt/game/RI2_Dir", "/opt/game/"},
        {"/opt/game/", "/opt/game/"},
        {"/RI2_Dir", "/"},
        {"RI2_Dir", "RI2_Dir/"},  // no folder: the whole text and a slash
        {"C:\\game\\RI2_Dir.exe", "C:\\game\\RI2_Dir.exe/"},  // a backslash is no separator here
        {"", "/"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(GetFolderOfPath(c.path, out, sizeof(out))) << c.path;
        EXPECT_STREQ(out, c.folder) << c.path;
    }
}

TEST(ModuleFolder, FolderThatDoesNotFitIsRefused) {
    char out[10] = "unchanged";
    EXPECT_FALSE(GetFolderOfPath("/abcdefghi/x", out, sizeof(out)));  // needs 12 bytes
    // A refused call empties the buffer, so the earlier "unchanged" must be gone.
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(GetFolderOfPath("/abcdefg/x", out, sizeof(out)));  // exactly 10
    EXPECT_STREQ(out, "/abcdefg/");
    // Nine letters, the added slash and the terminator make 11 bytes, one more than the buffer
    // holds.
    EXPECT_FALSE(GetFolderOfPath("abcdefghi", out, sizeof(out))) << "the added slash counts";
    EXPECT_FALSE(GetFolderOfPath(nullptr, out, sizeof(out)));
    EXPECT_FALSE(GetFolderOfPath("/a/b", nullptr, 0));
}

TEST(ModuleFolder, CurrentDirectoryBecomesTheProgramFolder) {
    // Starting from the root keeps the test from passing merely because it was launched in the
    // program's folder.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(App_SetCurrentDirectoryToModule());
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof(program));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(program).parent_path());
}

}  // namespace
