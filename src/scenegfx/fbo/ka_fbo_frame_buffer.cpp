#include "scenegfx/fbo/ka_fbo_frame_buffer.h"

// No frame buffer can be created yet, so none is ever bound or presented here.
int32_t KaFBOFrameBufferBegin(KaFBOFrameBuffer* frameBuffer, const float clearColor[4]) {
    (void)frameBuffer;
    (void)clearColor;
    return 1;
}

int32_t KaFBOFrameBufferEnd(KaFBOFrameBuffer* frameBuffer) {
    (void)frameBuffer;
    return 1;
}
