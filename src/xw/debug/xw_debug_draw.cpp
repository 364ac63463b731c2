#include "xw/debug/xw_debug_draw.h"

#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_device.h"

// The standard shader here has no debug variants, so every colour mode takes the path of a
// variant that is not available: both shaders unbound, nothing drawn. The vector lines are not
// drawn either (see the colour and shape helpers beside this file for what is built).
void xwDebugDrawVectors(const XwSubMesh*, const XwListEntry*, XwDrawState*) {}

void xwDebugDrawColoured(uint32_t, const XwSubMesh*, const XwListEntry*, XwDrawState*) {
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}
