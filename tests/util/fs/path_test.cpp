#include <gtest/gtest.h>

#include <string>

#include "util/fs/path.h"

namespace {

TEST(FsPath, SplitsAtTheLastSeparator) {
    const std::string path = std::string("/home/disk2/ram") + "/" + std::string("test") + ".bin";
    EXPECT_EQ(prj::fs_basename(path), "test.bin");
    EXPECT_EQ(prj::fs_dirname(path), "/home/disk2/ram");
    EXPECT_EQ(prj::fs_extension(path), ".bin");
    EXPECT_EQ(prj::fs_stem(path), "test");

    struct Case {
        const char* path;
        const char* dirname;
        const char* basename;
        const char* extension;
        const char* stem;
    };
    const Case cases[] = {
        {"a/", "a/", "", "", ""},
        {"file.txt", "", "file.txt", ".txt", "file"},
        {"D:name.x", "D", "name.x", ".x", "name"},
        {"dir\\sub\\f", "dir\\sub", "f", "", "f"},
        {"a.b/c", "a.b", "c", "", "c"},
        {"arch.tar.gz", "", "arch.tar.gz", ".gz", "arch.tar"},
        {"/.hidden", "", ".hidden", ".hidden", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prj::fs_dirname(c.path), c.dirname) << c.path;
        EXPECT_EQ(prj::fs_basename(c.path), c.basename) << c.path;
        EXPECT_EQ(prj::fs_extension(c.path), c.extension) << c.path;
        EXPECT_EQ(prj::fs_stem(c.path), c.stem) << c.path;
    }
}

TEST(FsPath, DotsAndSafeNames) {
    EXPECT_TRUE(prj::fs_is_dot("."));
    EXPECT_TRUE(prj::fs_is_dot(std::string("..")));
    EXPECT_FALSE(prj::fs_is_dot("..."));
    EXPECT_FALSE(prj::fs_is_dot(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(prj::fs_is_dot(std::string()));

    EXPECT_TRUE(prj::fs_is_safe_name("./a_b-1.txt"));
    EXPECT_TRUE(prj::fs_is_safe_name("/tmp/Z9"));
    for (const char* unsafe : {"", "-rf", "a b", "a;b", "a$b", "a\\b", "\xc3\xa9"}) {
        EXPECT_FALSE(prj::fs_is_safe_name(unsafe)) << unsafe;
    }
}

}  // namespace
