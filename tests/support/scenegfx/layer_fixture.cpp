/*
 * Starts the layer in a small work area and takes it down again. The constructor stops at the
 * first step that fails, which leaves Started() false for the fixture to assert on. The destructor
 * shuts down a started layer before it frees the area the layer lives in, and drops the effect
 * heap last.
 */
#include "support/scenegfx/layer_fixture.h"

#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"
#include "support/effect/effect_heap.h"

namespace testsupport {

namespace {
// Scale 2 gives a 2 MiB object heap, an 8 MiB general heap and a 2048-byte temp area; the texture
// heap and entry work sizes do not scale.
KaInitBlock SmallLayerBlock(int32_t userParamCount, uint32_t heapScale) {
    KaInitBlock b{};
    b.frameRate = 60.0f;
    b.displayMode = 1;
    b.screenWidth = 1280;
    b.screenHeight = 720;
    b.backBufferWidth = 1280;
    b.backBufferHeight = 720;
    b.userParamCount = userParamCount;
    b.objectHeapSize = (1u << 20) * heapScale;
    b.textureHeapSize = 64 * 1024;
    b.entryWorkSize = 256 * 1024;
    b.generalHeapSize = (4u << 20) * heapScale;
    b.debugTextCharCapacity = 16;
    b.debugTextFormatSize = 64;
    // A four-vertex primitive run takes 128 bytes of it per frame: 8 runs at scale 1.
    b.tempAreaSize = 1024 * static_cast<int32_t>(heapScale);
    return b;
}
}  // namespace

LayerSession::LayerSession(int32_t userParamCount, int32_t heapScale) {
    if (!arena::Init()) return;
    // Zero and negative scales count as 1.
    const uint32_t scale = heapScale > 1 ? uint32_t(heapScale) : 1u;
    m_Heap = std::make_unique<EffectHeap>((4u << 20) * scale);
    const KaInitBlock block = SmallLayerBlock(userParamCount, scale);
    const int32_t size = KaGetWorkAreaSize(&block);
    if (size <= 0) return;
    m_Area = VoMemAllocAligned(static_cast<size_t>(size), 64);
    if (m_Area == nullptr) return;
    m_Started = KaInit(0, 0, 0, &block, m_Area) == 1;
}

LayerSession::~LayerSession() {
    if (m_Started) KaShutdown();
    VoMemFree(m_Area);
    m_Heap.reset();
}

}  // namespace testsupport
