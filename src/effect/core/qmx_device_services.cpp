/*
 * Makes no device: creation logs a warning with the requested size and returns false, and the
 * other two calls do nothing.
 */
#include "effect/core/qmx_device_services.h"

#include "framework/base/vo_debug.h"

bool QmxDirectXDevice_Create(IDirect3DDevice9*, uint32_t width, uint32_t height) {
    VoPrintWarning("QmxDirectXDevice: no device wrapper (%ux%u)", width, height);
    return false;
}

void QmxDirectXDevice_Destroy() {}

void QmxDirectXDevice_ResetFrameCounters() {}
