/*
 * Checks the start and stop of the effect host and the registration of the current node server.
 * The first test follows one full cycle: the start takes an area from the arena, makes it the main
 * heap and puts the servers up, a second start changes nothing, and the stop gives it all back so
 * that a third start works. The state is global to the process, so each test leaves it cleared for
 * the next.
 */
#include "vfx/plix_effect_system.h"

#include <gtest/gtest.h>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_quimbel_server_services.h"
#include "framework/memory/arena.h"
#include "support/framework/print_capture.h"

namespace {

TEST(PlixEffectSystem, StartBuildsHeapKernelAndServersOnceAndStopUndoesThem) {
    ASSERT_TRUE(arena::Init());
    testsupport::PrintCapture print;
    EXPECT_EQ(PlixEffectSystem_Stop(), 0) << "no host yet";
    EXPECT_EQ(PlixEffectSystem_GetResourceServer(), nullptr);

    const uint64_t freeBefore = arena::FreeBytes();
    PlixEffectSystem_Start();
    ASSERT_TRUE(PlixEffectSystem_Exists());
    void* area = PlixEffectSystem_GetHeapArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(arena::CarvedSize(area), PLIX_HEAP_AREA_SIZE);
    // At least the area's size must be gone; the start may take more from the arena.
    EXPECT_LE(arena::FreeBytes(), freeBefore - PLIX_HEAP_AREA_SIZE);
    QmxHeapTrace* heap = PlixEffectSystem_GetHeap();
    EXPECT_EQ(QmxGetMainHeap(), heap);
    EXPECT_EQ(heap->GetAreaSize(), PLIX_HEAP_AREA_SIZE);
    EXPECT_EQ(heap->GetDefaultAlignment(), PLIX_HEAP_ALIGNMENT);
    EXPECT_TRUE(QmxEffectSystem_IsStarted());

    // The resource server lives in the effect heap and works.
    QmxResourceServer* resources = PlixEffectSystem_GetResourceServer();
    ASSERT_NE(resources, nullptr);
    EXPECT_TRUE(arena::ContainsRange(resources, sizeof(*resources)));
    // Find must return this very address, so the server keeps the pointer and the buffer has to
    // outlive it. The size counts the terminating zero: 7 bytes.
    static char data[] = "effect";
    ASSERT_NE(resources->Register(data, sizeof(data), 7, "fx", 0), nullptr);
    uint32_t size = 0;
    EXPECT_EQ(resources->Find(7, &size, 0), data);
    EXPECT_EQ(size, sizeof(data));
    EXPECT_EQ(PlixEffectSystem_GetNodeServer(), QmxGetCurrentQuimbelServer());

    PlixEffectSystem_Start();
    EXPECT_EQ(PlixEffectSystem_GetResourceServer(), resources) << "a second start builds nothing";
    EXPECT_EQ(PlixEffectSystem_GetHeapArea(), area);

    EXPECT_EQ(PlixEffectSystem_Stop(), 1);
    EXPECT_FALSE(PlixEffectSystem_Exists());
    EXPECT_EQ(PlixEffectSystem_GetResourceServer(), nullptr);
    EXPECT_EQ(PlixEffectSystem_GetHeap(), nullptr);
    EXPECT_EQ(QmxGetMainHeap(), nullptr);
    EXPECT_FALSE(QmxEffectSystem_IsStarted());
    // The old address serves only as a key for the arena here; its memory is no longer the test's
    // to read.
    EXPECT_EQ(arena::CarvedSize(area), 0u) << "the area goes back to the arena";
    EXPECT_EQ(PlixEffectSystem_Stop(), 0);

    // Started again, the host is whole again.
    PlixEffectSystem_Start();
    EXPECT_NE(PlixEffectSystem_GetResourceServer(), nullptr);
    EXPECT_EQ(PlixEffectSystem_Stop(), 1);
}

TEST(PlixEffectSystem, CurrentNodeServerKeepsTheFirstRegistration) {
    // Made-up addresses are enough, because the pointers are only stored and compared, not
    // followed.
    auto* first = reinterpret_cast<QmxQuimbelServer*>(0x1000);
    auto* second = reinterpret_cast<QmxQuimbelServer*>(0x2000);
    QmxSetCurrentQuimbelServer(nullptr);
    EXPECT_EQ(QmxGetCurrentQuimbelServer(), nullptr);
    QmxSetCurrentQuimbelServer(first);
    // Ignored, since a server is already registered. Another one can take the place only after the
    // clear below.
    QmxSetCurrentQuimbelServer(second);
    EXPECT_EQ(QmxGetCurrentQuimbelServer(), first);
    QmxClearCurrentQuimbelServer();
    QmxSetCurrentQuimbelServer(second);
    EXPECT_EQ(QmxGetCurrentQuimbelServer(), second);
    // Leaves no made-up pointer behind for code that runs later.
    QmxClearCurrentQuimbelServer();
}

}  // namespace
