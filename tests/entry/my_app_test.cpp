#include "entry/my_app.h"

#include <gtest/gtest.h>

#include "framework/memory/arena.h"

namespace {

TEST(MyApp, ConstructorStartsFullScreenWithTheGameInitBlock) {
    ASSERT_TRUE(arena::Init());
    MyApp app(nullptr, 1024, 768, 0, nullptr);
    // The development key reads its default 1: full screen.
    EXPECT_EQ(app.GetWindowedFlag(), 0);
    EXPECT_EQ(app.GetToggleRequest(), 0);
    EXPECT_EQ(app.GetMultiSampleRequest(), 1);
    EXPECT_EQ(app.GetWindowWidth(), 1024);
    const KaInitBlock& block = app.GetInitBlock();
    EXPECT_FLOAT_EQ(block.frameRate, 59.94f);
    EXPECT_EQ(block.screenWidth, 1024u);
    EXPECT_EQ(block.backBufferHeight, 768u);
    EXPECT_EQ(block.userParamCount, 46);
    EXPECT_EQ(block.objectHeapSize, 850 * 1024 * 1024);
    EXPECT_EQ(block.textureHeapSize, 0);
    EXPECT_EQ(block.spareAreaSize, 0);
    EXPECT_EQ(block.generalHeapSize, 32 * 1024 * 1024);
    EXPECT_EQ(block.entryWorkSize, 4 * 1024 * 1024);
    EXPECT_EQ(block.debugTextCharCapacity, 4352);
    EXPECT_EQ(block.debugTextFormatSize, 512);
    EXPECT_EQ(block.tempAreaSize, 512 * 1024);
}

TEST(MyApp, InitializeClearsToBlack) {
    ASSERT_TRUE(arena::Init());
    MyApp app(nullptr, 640, 480, 0, nullptr);
    app.SetWindowedFlag(1);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), 0);
    ASSERT_EQ(app.Initialize(), 0);
    uint8_t r = 1, g = 1, b = 1;
    app.GetClearColor(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    app.Finalize();
}

}  // namespace
