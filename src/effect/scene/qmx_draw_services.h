// The effect player's draw manager, node creators and performance analyser as the game start-up
// and shutdown reach them. The node creators and the analyser are not built yet: their
// registrations are refused and their releases have nothing to free.
#pragma once

#include <cstdint>

// Makes a draw manager of the batch capacity and publishes it; false (and none published) when it
// cannot be made. Destroy deletes the published one.
bool QmxQuimbelDrawManager_CreateGlobal(int32_t batchCapacity);
void QmxQuimbelDrawManager_DestroyGlobal();

// The game's own node types.
inline constexpr int32_t QMX_NODE_TYPE_XW_OBJECT = 2000;
inline constexpr int32_t QMX_NODE_TYPE_RENDER_TEXTURE = 1007;
// Registers the game's node creators (model node, render texture), then the built-in data
// handlers, momentum creators and node creators; false while node creation is not built.
bool QmxRegisterGameNodeCreators();

bool QmxPerformanceAnalyzer_CreateGlobal();
// Resets and deletes the global analyser; nothing without one.
void QmxPerformanceAnalyzer_DestroyGlobal();

// The frame's end of the effect drawing: draws the queued batches and empties the queues.
void QmxQuimbelDrawManager_FlushGlobal();
