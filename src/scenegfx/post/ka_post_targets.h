// Render targets of the post effects: frame buffers over a colour and a resolve texture
// surface of one size and kind, with no depth surface.
#pragma once

#include <cstdint>

class KaFBOFrameBuffer;

namespace kapost {

// Null when either surface or its texture cannot be made (what was made is released).
KaFBOFrameBuffer* CreateTarget(int32_t width, int32_t height, uint32_t kind);
// Deletes the frame buffer and releases both of its surfaces; null is ignored.
void DestroyTarget(KaFBOFrameBuffer* target);

}  // namespace kapost
