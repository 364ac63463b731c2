// The texture loader over the D3DX file-in-memory call, with the development size limit and the
// shrink-and-retry rule, and the device-level creation wrappers.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

// D3DXCreateTextureFromFileInMemoryEx with the file's format, default filters, no colour key.
HRESULT xwCreateTextureFromFileInMemory(const void* data, uint32_t dataSize, DWORD usage, D3DPOOL pool,
                                        uint32_t mipLevels, uint32_t width, uint32_t height,
                                        IDirect3DTexture9** texture);
void xwSetLastTextureResult(HRESULT result);
HRESULT xwGetLastTextureResult();

// 1 or -1; the creation result is kept as the last texture result.
int32_t xwLoadTexture(const void* data, uint32_t dataSize, DWORD usage, D3DPOOL pool,
                      IDirect3DTexture9** texture);
// xwLoadTexture with usage 0 and the default pool.
int32_t xwLoadTextureDefault(IDirect3DTexture9** texture, const void* data, uint32_t dataSize);
