// The graphics library's hold on the device: capabilities, present parameters, shader profiles,
// and the start-up of its modules.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

class ID3DXInclude;

// 0, or -1 when the shader model check failed or the immediate-primitive resources could not be
// made; every step runs either way. A limit of 4 means none, else the detected profile index is
// lowered to the limit.
int32_t XwDeviceInit(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS* presentParameters, int32_t vertexLimit,
                     int32_t pixelLimit);
// Releases the library's own device objects; the device itself belongs to the framework.
void xwDeviceRelease();

IDirect3DDevice9* xwGetDevice();
const D3DPRESENT_PARAMETERS* xwGetPresentParameters();
const D3DCAPS9* xwGetDeviceCaps();

const char* xwGetVertexShaderProfile();
const char* xwGetPixelShaderProfile();
int32_t xwGetVertexShaderProfileIndex();
int32_t xwGetPixelShaderProfileIndex();
// Vertex index 0, 1 or 3 selects that pair's vertex profile (others are ignored); pixel index
// 0..3 selects that pair's pixel profile.
void xwSelectShaderProfiles(int32_t vertexIndex, int32_t pixelIndex);
// Profile indices for the capabilities' versions; false when either version is not one of the
// listed ones (the index then falls back to 0 below 3.0 and 3 above).
bool xwCheckShaderModel(const D3DCAPS9* caps, int32_t* vertexIndex, int32_t* pixelIndex);

// The include handler used for shader compiling (null after device init).
ID3DXInclude* xwGetShaderInclude();
void xwSetShaderInclude(ID3DXInclude* include);
