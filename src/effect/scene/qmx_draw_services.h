// The effect player's draw manager and node creators as the game start-up and shutdown reach
// them.
#pragma once

#include <cstdint>

// Makes a draw manager of the batch capacity and publishes it; false (and none published) when it
// cannot be made. Destroy deletes the published one.
bool QmxQuimbelDrawManager_CreateGlobal(int32_t batchCapacity);
void QmxQuimbelDrawManager_DestroyGlobal();

// The game's own node types.
inline constexpr int32_t QMX_NODE_TYPE_XW_OBJECT = 2000;
inline constexpr int32_t QMX_NODE_TYPE_RENDER_TEXTURE = 1007;
// Registers the built-in essence, behaviour and node types, then the game's node creators: the
// render texture and the model object; false when one of them could not be registered.
bool QmxRegisterGameNodeCreators();

// The frame's end of the effect drawing: draws the queued batches and empties the queues.
void QmxQuimbelDrawManager_FlushGlobal();
