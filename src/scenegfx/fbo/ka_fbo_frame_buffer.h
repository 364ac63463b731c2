// The off-screen frame buffer a whole frame can be rendered into.
#pragma once

#include <cstdint>

class KaFBOFrameBuffer;

// Makes the frame buffer the render target and clears it with the clear colour.
int32_t KaFBOFrameBufferBegin(KaFBOFrameBuffer* frameBuffer, const float clearColor[4]);
// Restores the saved render target and depth surface and draws the colour texture over the screen.
int32_t KaFBOFrameBufferEnd(KaFBOFrameBuffer* frameBuffer);
