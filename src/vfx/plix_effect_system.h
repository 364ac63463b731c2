// The effect runtime host of the game: the runtime's main heap over one 500 MiB arena range, the
// kernel, the resource server every effect player is built over, and the node server.
#pragma once

#include <cstdint>

class QmxHeapTrace;
class QmxResourceServer;
class QmxQuimbelServer;

inline constexpr uint32_t PLIX_HEAP_AREA_SIZE = 0x1F400000;  // 500 MiB
inline constexpr uint32_t PLIX_HEAP_ALIGNMENT = 32;
inline constexpr int32_t PLIX_NODE_SORT_CAPACITY = 4096;

// Builds the host once; a second call while it exists does nothing. When the heap area cannot be
// carved the host is not built (with a message) and the runtime stays without a main heap.
void PlixEffectSystem_Start();
// 0 when no host exists, else tears it down in reverse order and returns 1.
int32_t PlixEffectSystem_Stop();
bool PlixEffectSystem_Exists();
QmxResourceServer* PlixEffectSystem_GetResourceServer();  // null before the start
QmxQuimbelServer* PlixEffectSystem_GetNodeServer();
QmxHeapTrace* PlixEffectSystem_GetHeap();
void* PlixEffectSystem_GetHeapArea();

inline void EffectRuntime_Init() {
    PlixEffectSystem_Start();
}
