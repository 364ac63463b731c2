// D3DX texture creation from an image file: the file's bytes through the in-memory loader
// (d3d9_texture_load.h), so every format it reads is read here.
#pragma once

#include "platform/d3d9/d3d9_texture_load.h"

// The path goes through win32::ResolveHostPath (backslashes, letter case). D3DERR_NOTFOUND (logged)
// for a file that cannot be read; otherwise the in-memory loader's result.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, void* palette,
                                     IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DCubeTexture9** texture);
