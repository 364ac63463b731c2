#include <gtest/gtest.h>

#include "platform/win32/host_path.h"
#include "support/platform/win32/temp_dir.h"

TEST(HostPath, ConvertsSeparatorsAndFindsWrongCase) {
    testsupport::TempDir dir;
    std::string exact = dir.Write("Fs/Bank/Stage01.BNK", "x");
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {dir.Path() + "/Fs/Bank/Stage01.BNK", exact},
        {dir.Path() + "\\fs\\bank\\stage01.bnk", exact},
        {dir.Path() + "/FS/./BANK/STAGE01.bnk", dir.Path() + "/Fs/./Bank/Stage01.BNK"},
        {dir.Path() + "/fs/missing.bnk", dir.Path() + "/fs/missing.bnk"},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::ResolveHostPath(c.input), c.expected) << c.input;
    EXPECT_EQ(win32::ToHostSeparators("a\\b/c"), "a/b/c");
}
