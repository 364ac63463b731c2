#include "support/scenegfx/layer_fixture.h"

#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"

namespace testsupport {

KaInitBlock LayerTest::SmallLayerBlock() {
    KaInitBlock b{};
    b.frameRate = 60.0f;
    b.displayMode = 1;
    b.screenWidth = 1280;
    b.screenHeight = 720;
    b.backBufferWidth = 1280;
    b.backBufferHeight = 720;
    b.userParamCount = 4;
    b.objectHeapSize = 1 << 20;
    b.textureHeapSize = 64 * 1024;
    b.entryWorkSize = 256 * 1024;
    b.generalHeapSize = 4 << 20;
    b.debugTextCharCapacity = 16;
    b.debugTextFormatSize = 64;
    b.tempAreaSize = 1024;
    return b;
}

void LayerTest::SetUp() {
    ASSERT_TRUE(arena::Init());
    const KaInitBlock block = SmallLayerBlock();
    const int32_t size = KaGetWorkAreaSize(&block);
    ASSERT_GT(size, 0);
    m_Area = VoMemAllocAligned(static_cast<size_t>(size), 64);
    ASSERT_NE(m_Area, nullptr);
    ASSERT_EQ(KaInit(0, 0, 0, &block, m_Area), 1);
}

void LayerTest::TearDown() {
    KaShutdown();
    VoMemFree(m_Area);
    m_Area = nullptr;
}

}  // namespace testsupport
