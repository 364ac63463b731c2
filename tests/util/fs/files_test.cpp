#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/fs/files.h"

namespace {

// Every case works in a fresh temporary directory, removed afterwards.
class FsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/prj_fs_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        ::chmod(at("same").c_str(), 0600);
        prj::fs_remove_tree(root_);
    }

    std::string at(const std::string& name) const { return root_ + "/" + name; }

    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> entries(const std::string& dir) const {
        std::vector<std::string> out;
        EXPECT_EQ(prj::fs_list(dir, out), 0);
        return sorted(out);
    }

    std::string root_;
};

TEST_F(FsFiles, QueriesTouchAndTimes) {
    const std::string file = at("f.bin");
    EXPECT_FALSE(prj::fs_exists(file));
    EXPECT_EQ(prj::fs_file_size(file), -1);
    EXPECT_EQ(prj::fs_mtime(file), -1);
    EXPECT_EQ(prj::fs_set_mtime(file, 1000), -1);

    write(file, "12345");
    EXPECT_TRUE(prj::fs_is_file(file));
    EXPECT_FALSE(prj::fs_is_directory(file));
    EXPECT_TRUE(prj::fs_is_directory(root_));
    EXPECT_EQ(prj::fs_file_size(file), 5);
    EXPECT_EQ(prj::fs_set_mtime(file, 1000000000), 0);
    EXPECT_EQ(prj::fs_mtime(file), 1000000000);

    EXPECT_EQ(prj::fs_touch(file), 0);  // truncates
    EXPECT_EQ(prj::fs_file_size(file), 0);
    EXPECT_LT(prj::fs_touch(at("missing/f")), 0);
}

TEST_F(FsFiles, ReportsSizesBeyond32Bits) {
    const std::string file = at("sparse");
    prj::fs_touch(file);
    ASSERT_EQ(::truncate(file.c_str(), (int64_t{5} << 30) + 7), 0);
    EXPECT_EQ(prj::fs_file_size(file), (int64_t{5} << 30) + 7);
}

TEST_F(FsFiles, MakesDirectoriesWithTheirParents) {
    const std::string deep = at("home/disk2/ram/.tmp");
    EXPECT_EQ(prj::fs_mkdir(deep, false), -1);  // parents missing
    EXPECT_EQ(prj::fs_mkdir(at("home"), false), 0);
    EXPECT_EQ(prj::fs_mkdir(deep + "/", true), 0);
    EXPECT_TRUE(prj::fs_is_directory(at("home/disk2/ram")));
    EXPECT_TRUE(prj::fs_is_directory(deep));
    EXPECT_EQ(prj::fs_mkdir(deep, true), 0);  // existing is fine when recursive
    EXPECT_EQ(prj::fs_mkdir(deep, false), -1);
    EXPECT_EQ(prj::fs_mkdir("", true), 0);

    write(at("plain"), "x");
    EXPECT_EQ(prj::fs_mkdir(at("plain/sub"), true), -1);  // a file in the way
    EXPECT_EQ(prj::fs_mkdir(at("plain"), true), -1);
}

TEST_F(FsFiles, RemovesAndRenames) {
    const std::string file = at("a");
    write(file, "1");
    EXPECT_EQ(prj::fs_rename(file, at("b")), 0);
    EXPECT_FALSE(prj::fs_exists(file));
    EXPECT_EQ(prj::fs_remove(at("b")), 0);
    EXPECT_EQ(prj::fs_remove(at("b")), 0);  // missing is fine by default
    EXPECT_EQ(prj::fs_remove(at("b"), 0), -1);
    EXPECT_NE(prj::fs_rename(at("b"), at("c")), 0);
}

TEST_F(FsFiles, ComparesFiles) {
    write(at("one"), std::string(1500, 'x'));
    write(at("same"), std::string(1500, 'x'));
    write(at("late"), std::string(1499, 'x') + "y");
    write(at("short"), "xx");
    prj::fs_mkdir(at("dir"), false);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("one")), 0);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("same")), 0);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("late")), 1);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("short")), 1);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("missing")), 1);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("missing"), 0), -1);
    EXPECT_EQ(prj::fs_compare_files(at("missing"), at("one")), -1);
    EXPECT_EQ(prj::fs_compare_files(at("one"), at("dir")), -1);
    if (::geteuid() != 0) {  // root reads anything
        ::chmod(at("same").c_str(), 0);
        EXPECT_EQ(prj::fs_compare_files(at("one"), at("same")), -1);  // unreadable is not "equal"
    }
}

TEST_F(FsFiles, CopiesThroughAUniqueTemporary) {
    const std::string bytes("binary\0data\r\n", 13);
    write(at("src"), bytes);
    ::chmod(at("src").c_str(), 0640);
    write(at("dst"), "old contents");
    EXPECT_EQ(prj::fs_copy_file(at("src"), at("dst")), 0);
    EXPECT_EQ(read(at("dst")), bytes);
    struct stat st;
    ASSERT_EQ(::stat(at("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(root_), (std::vector<std::string>{at("dst"), at("src")}));  // no temporary left

    EXPECT_EQ(prj::fs_copy_file(at("missing"), at("dst")), -1);
    EXPECT_EQ(prj::fs_copy_file(root_, at("dst")), -1);
    EXPECT_EQ(prj::fs_copy_file(at("src"), at("nodir/dst")), -1);
    EXPECT_EQ(read(at("dst")), bytes);
}

TEST_F(FsFiles, WritesAWholeFileThroughAUniqueTemporary) {
    const std::string bytes("shader\0code\n", 12);
    write(at("dst"), "old contents");
    EXPECT_EQ(prj::fs_write_file(at("dst"), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(read(at("dst")), bytes);
    struct stat st;
    ASSERT_EQ(::stat(at("dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(prj::fs_write_file(at("empty"), "", 0), 0);
    EXPECT_EQ(read(at("empty")), "");
    EXPECT_EQ(entries(root_), (std::vector<std::string>{at("dst"), at("empty")}));  // no temporary left

    EXPECT_EQ(prj::fs_write_file(at("nodir/dst"), bytes.data(), bytes.size()), -1);
    EXPECT_EQ(entries(root_), (std::vector<std::string>{at("dst"), at("empty")}));
}

TEST_F(FsFiles, ListsEntries) {
    prj::fs_mkdir(at("d/sub"), true);
    write(at("d/a.txt"), "");
    write(at("d/b.bin"), "");
    write(at("d/.hidden.txt"), "");
    const std::string dir = at("d");
    const std::vector<std::string> all{dir + "/.hidden.txt", dir + "/a.txt", dir + "/b.bin", dir + "/sub"};
    EXPECT_EQ(entries(dir), all);
    EXPECT_EQ(entries(dir + "//"), all);

    std::vector<std::string> out{"stale"};
    EXPECT_EQ(prj::fs_list(at("nothing"), out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(prj::fs_list("/", out), -1);
    EXPECT_EQ(prj::fs_list("", out), -1);

    EXPECT_EQ(prj::fs_list_matching(dir + "/", "*.txt", out), 0);
    EXPECT_EQ(sorted(out), (std::vector<std::string>{dir + "/.hidden.txt", dir + "/a.txt"}));
    EXPECT_EQ(prj::fs_list_matching(dir, "?.b[i]n", out), 0);
    EXPECT_EQ(out, (std::vector<std::string>{dir + "/b.bin"}));
    EXPECT_EQ(prj::fs_list_matching(dir, "", out), -1);
    EXPECT_EQ(prj::fs_list_matching(dir, "sub/*", out), -1);
    EXPECT_EQ(prj::fs_list_matching("", "*", out), -1);

    EXPECT_EQ(prj::fs_remove_matching(dir, "*.txt"), 0);
    EXPECT_EQ(prj::fs_remove_matching(dir, "*"), 0);  // the subdirectory stays
    EXPECT_EQ(entries(dir), (std::vector<std::string>{dir + "/sub"}));
    EXPECT_EQ(prj::fs_remove_matching(dir, "a/b"), -1);
}

TEST_F(FsFiles, RemovesTreesWithoutFollowingLinks) {
    prj::fs_mkdir(at("outside"), false);
    write(at("outside/keep"), "precious");
    prj::fs_mkdir(at("tree/a/b"), true);
    write(at("tree/a/b/f"), "1");
    write(at("tree/g"), "2");
    ASSERT_EQ(::symlink(at("outside").c_str(), at("tree/a/link").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside/keep").c_str(), at("tree/filelink").c_str()), 0);
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("tree/dangling").c_str()), 0);

    EXPECT_EQ(prj::fs_remove_tree(at("tree/")), 0);
    EXPECT_FALSE(prj::fs_exists(at("tree")));
    EXPECT_EQ(read(at("outside/keep")), "precious");

    ASSERT_EQ(::symlink(at("outside").c_str(), at("toplink").c_str()), 0);
    EXPECT_EQ(prj::fs_remove_tree(at("toplink")), 0);
    EXPECT_TRUE(prj::fs_exists(at("outside/keep")));

    EXPECT_EQ(prj::fs_remove_tree("./"), -1);
    EXPECT_EQ(prj::fs_remove_tree("../"), -1);
    EXPECT_EQ(prj::fs_remove_tree(""), -1);
    EXPECT_EQ(prj::fs_remove_tree(at("missing")), 0);
    EXPECT_EQ(prj::fs_remove_tree(at("missing"), 0), -1);
}

TEST_F(FsFiles, KeepsADirectoryWhoseEntriesCannotAllGo) {
    prj::fs_mkdir(at("t/locked"), true);
    write(at("t/locked/f"), "1");
    ASSERT_EQ(::mkfifo(at("t/fifo").c_str(), 0600), 0);  // neither file nor directory: left alone
    EXPECT_EQ(prj::fs_remove_tree(at("t")), -1);
    EXPECT_TRUE(prj::fs_exists(at("t/fifo")));
    EXPECT_FALSE(prj::fs_exists(at("t/locked")));
    ::unlink(at("t/fifo").c_str());
}

TEST_F(FsFiles, SubstitutesLineByLine) {
    write(at("in.txt"), "name = VALUE;\nother VALUE VALUE\nlast line $(rm -rf x)");
    const prj::Substitutions substitutions{
        {"VALUE", "[&]"},
        {"\\([a-z]*\\) = ", "\\1 := "},
        {"(rm", "(safe; `id`"},
    };
    EXPECT_EQ(prj::fs_subst_file(at("in.txt"), at("out.txt"), substitutions), 0);
    EXPECT_EQ(read(at("out.txt")), "name := [VALUE];\nother [VALUE] [VALUE]\nlast line $(safe; `id` -rf x)");
    EXPECT_EQ(entries(root_), (std::vector<std::string>{at("in.txt"), at("out.txt")}));

    EXPECT_EQ(prj::fs_subst_file(at("in.txt"), at("copy.txt"), {}), 0);
    EXPECT_EQ(read(at("copy.txt")), read(at("in.txt")));
    EXPECT_EQ(prj::fs_subst_file(at("absent.txt"), at("x.txt"), substitutions), 0);
    EXPECT_FALSE(prj::fs_exists(at("x.txt")));
    EXPECT_EQ(prj::fs_subst_file(at("in.txt"), at("bad name.txt"), substitutions), -1);
    EXPECT_EQ(prj::fs_subst_file(at("in.txt"), at("out.txt"), {{"\\(", "x"}}), -1);  // bad pattern
    EXPECT_NE(prj::fs_subst_file(at("in.txt"), at("nodir/out.txt"), substitutions), 0);
}

}  // namespace
