#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_exit.h"
#include "app/command_line.h"

namespace {

std::vector<std::string> Split(const char* text) {
    int32_t count = -1;
    char** argv = SplitCommandLine(text, &count, "RI2_Dir");
    std::vector<std::string> words;
    if (argv == nullptr) return words;
    for (int32_t i = 0; i < count; ++i) words.emplace_back(argv[i]);
    EXPECT_EQ(argv[count], nullptr);
    return words;
}

}  // namespace

TEST(SplitCommandLine, BlanksAndTabsSeparateWordsWithoutQuoting) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {"RI2_Dir"}},
        {"   \t ", {"RI2_Dir"}},
        {"-xga", {"RI2_Dir", "-xga"}},
        {"  -a \t\t-b   c  ", {"RI2_Dir", "-a", "-b", "c"}},
        {"\"two words\"", {"RI2_Dir", "\"two", "words\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.words) << '"' << c.text << '"';
}

TEST(SplitCommandLine, RequestExitFreesTheVectorOnce) {
    int32_t count = 0;
    ASSERT_NE(SplitCommandLine("-a -b", &count, "RI2_Dir"), nullptr);
    EXPECT_EQ(count, 3);
    App_RequestExit();
    EXPECT_TRUE(App_IsExitRequested());
    App_RequestExit();  // nothing left to free: a double free would show under the sanitizer
}
