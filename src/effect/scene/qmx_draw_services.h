// The effect player's draw manager, node creators and performance analyser as the game start-up
// and shutdown reach them. They are not built yet: creation makes nothing (with a message),
// registrations are refused and the releases have nothing to free.
#pragma once

#include <cstdint>

// Makes a draw manager for the batch capacity the global one; false without a draw manager.
bool QmxQuimbelDrawManager_CreateGlobal(int32_t batchCapacity);
void QmxQuimbelDrawManager_DestroyGlobal();

// The game's own node types.
inline constexpr int32_t QMX_NODE_TYPE_XW_OBJECT = 2000;
inline constexpr int32_t QMX_NODE_TYPE_RENDER_TEXTURE = 1007;
// Registers the game's node creators (model node, render texture), then the built-in data
// handlers, momentum creators and node creators; false while node creation is not built.
bool QmxRegisterGameNodeCreators();
