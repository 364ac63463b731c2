#include "scenegfx/draw/ka_clear_target.h"

#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"

namespace {
uint32_t ColourByte(float value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xFF;
}
}  // namespace

void KaClearTarget(KaFBOFrameBuffer* frameBuffer) {
    if (frameBuffer != nullptr && !frameBuffer->Bind()) {
        frameBuffer->Unbind();
        KaReportError(3, 94);
        return;
    }
    xwSetRenderState(D3DRS_STENCILENABLE, 1);
    xwSetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    xwSetRenderState(D3DRS_ZWRITEENABLE, 1);
    xwSetRenderState(D3DRS_ZENABLE, 1);
    const float* c = KaGetClearColor();
    const D3DCOLOR colour =
        ColourByte(c[3]) << 24 | ColourByte(c[0]) << 16 | ColourByte(c[1]) << 8 | ColourByte(c[2]);
    if (IDirect3DDevice9* device = xwGetDevice())
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, 1.0f, 0);
    if (frameBuffer != nullptr) frameBuffer->Unbind();
}
