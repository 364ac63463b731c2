// Clearing the current render target, or a frame buffer bound for the clear.
#pragma once

#include <cstdint>

class KaFBOFrameBuffer;

// Stencil on with a full mask, depth on and writing, then clears colour (the clear colour as
// ARGB bytes), depth 1.0 and stencil 0. A given frame buffer is bound for the clear and unbound
// after; one that cannot be bound reports (3, 94) and nothing is cleared.
void KaClearTarget(KaFBOFrameBuffer* frameBuffer);
