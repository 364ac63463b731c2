// A draw of the effects' own renderers: one primitive batch on a render channel, drawn by program
// 23, which calls back into the renderer when the channel's translucent pass is drawn.
#pragma once

#include <cstdint>

// Sets the channel's sort group (left set for the rest of the channel's frame), queues the batch
// and makes the previous channel current again.
void VfxSubmitCallbackBatch(int32_t channel, int16_t sortGroup, void (*callback)());
