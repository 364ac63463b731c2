#include <gtest/gtest.h>

#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/module_path.h"
#include "platform/win32/perf_counter.h"

TEST(DebuggerOutput, SinkSeesTheOriginalShiftJisBytes) {
    std::string seen;
    win32::SetDebuggerOutputSink([&](std::string_view text) { seen.append(text); });
    OutputDebugStringA("\x93\xfa\x96\x7b ok\n");  // "日本 ok" in Shift-JIS
    win32::SetDebuggerOutputSink(nullptr);
    EXPECT_EQ(seen, "\x93\xfa\x96\x7b ok\n");
}

TEST(DebuggerOutput, StandardErrorGetsUtf8) {
    EXPECT_EQ(win32::ShiftJisToUtf8("\x93\xfa\x96\x7b"), "\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(win32::ShiftJisToUtf8("plain"), "plain");
    EXPECT_EQ(win32::ShiftJisToUtf8("a\x82"), "a?") << "a lead byte without its trail byte";
    testing::internal::CaptureStderr();
    OutputDebugStringA("\x83\x65\x83\x58\x83\x67\n");  // "テスト"
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\n");
}

TEST(DebuggerOutput, NoDebuggerMeansBreakDoesNothing) {
    ASSERT_FALSE(IsDebuggerPresent());
    DebugBreak();  // would raise SIGTRAP and kill the test under no debugger
    SUCCEED();
}

TEST(PerformanceCounter, TenMegahertzMonotonicWithOverride) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10'000'000);

    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_LE(a.QuadPart, b.QuadPart);

    win32::SetPerformanceCounterOverride(123456789);
    QueryPerformanceCounter(&a);
    EXPECT_EQ(a.QuadPart, 123456789);
    win32::SetPerformanceCounterOverride(std::nullopt);
    QueryPerformanceCounter(&a);
    EXPECT_NE(a.QuadPart, 123456789);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(ModulePath, ExecutablePathAndCurrentDirectory) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    EXPECT_NE(std::string(path).find("test_platform_win32"), std::string::npos);

    char small[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 4u);
    EXPECT_EQ(small[3], '\0');

    char before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(before), before), 0u);
    EXPECT_GT(GetCurrentDirectoryA(1, small), 1u) << "a short buffer gets the size needed";
    ASSERT_TRUE(SetCurrentDirectoryA("/"));
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof(now), now);
    EXPECT_STREQ(now, "/");
    EXPECT_FALSE(SetCurrentDirectoryA("/no/such/folder"));
    ASSERT_TRUE(SetCurrentDirectoryA(before));
}
