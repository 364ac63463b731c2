// A recording device that also keeps the vertices of every non-indexed draw (stream 0 or user
// memory), for tests of code that draws through the dynamic vertex ring or from its own memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_device.h"

namespace xwtest {

struct CapturedDraw {
    D3DPRIMITIVETYPE type;
    UINT vertexCount;
    UINT stride;
    std::vector<uint8_t> vertices;  // vertexCount * stride bytes
};

// Creates the device; draws are appended to *draws (which must outlive the device).
HRESULT CreateCaptureDevice(const D3DPRESENT_PARAMETERS& parameters, std::vector<CapturedDraw>* draws,
                            IDirect3DDevice9** device);

}  // namespace xwtest
