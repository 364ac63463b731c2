#include "vfx/plix_effect_system.h"

#include <new>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/core/qmx_resource_server.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_quimbel_server_services.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"

namespace {

// The host has no data of its own: its start and stop do the work on these globals.
struct PlixHost {
    void* heapArea = nullptr;
    QmxHeapTrace* heap = nullptr;
    QmxHeap* previousMainHeap = nullptr;
    QmxResourceServer* resourceServer = nullptr;
    QmxQuimbelServer* nodeServer = nullptr;
    bool exists = false;
};

PlixHost g_Host;

}  // namespace

void PlixEffectSystem_Start() {
    if (g_Host.exists) return;
    // The area is address space in the arena; its pages are committed as the heap touches them.
    void* area = arena::AllocatePages(PLIX_HEAP_AREA_SIZE);
    if (area == nullptr) {
        VoPrintError("PlixEffectSystem: no room for the %u-byte effect heap", PLIX_HEAP_AREA_SIZE);
        return;
    }
    auto* heap = new (std::nothrow) QmxHeapTrace(area, PLIX_HEAP_AREA_SIZE, PLIX_HEAP_ALIGNMENT);
    if (heap == nullptr || heap->GetArea() == nullptr) {
        VoPrintError("PlixEffectSystem: the effect heap refused its area");
        delete heap;
        arena::FreePages(area);
        return;
    }
    g_Host.heapArea = area;
    g_Host.heap = heap;
    g_Host.previousMainHeap = QmxGetMainHeap();
    QmxSetMainHeap(heap);

    QmxKernel_Start();

    g_Host.resourceServer = new QmxResourceServer();

    g_Host.nodeServer = QmxQuimbelServer_Create(PLIX_NODE_SORT_CAPACITY);
    QmxSetCurrentQuimbelServer(g_Host.nodeServer);
    g_Host.exists = true;
}

int32_t PlixEffectSystem_Stop() {
    if (!g_Host.exists) return 0;
    QmxQuimbelServer_Destroy(g_Host.nodeServer);
    g_Host.nodeServer = nullptr;
    delete g_Host.resourceServer;
    g_Host.resourceServer = nullptr;
    QmxClearCurrentQuimbelServer();
    QmxKernel_Stop();
    // The kernel's stop releases the heap roles; roles still naming this heap are cleared here.
    if (QmxGetMainHeap() == g_Host.heap) QmxSetMainHeap(g_Host.previousMainHeap);
    if (QmxGetWorkHeap() == g_Host.heap) QmxSetWorkHeap(nullptr);
    if (QmxGetStringHeap() == g_Host.heap) QmxSetStringHeap(nullptr);
    delete g_Host.heap;
    g_Host.heap = nullptr;
    arena::FreePages(g_Host.heapArea);
    g_Host.heapArea = nullptr;
    g_Host.exists = false;
    return 1;
}

bool PlixEffectSystem_Exists() {
    return g_Host.exists;
}

QmxResourceServer* PlixEffectSystem_GetResourceServer() {
    return g_Host.resourceServer;
}

QmxQuimbelServer* PlixEffectSystem_GetNodeServer() {
    return g_Host.nodeServer;
}

QmxHeapTrace* PlixEffectSystem_GetHeap() {
    return g_Host.heap;
}

void* PlixEffectSystem_GetHeapArea() {
    return g_Host.heapArea;
}
