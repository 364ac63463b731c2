// The vertex declaration of mesh drawing, remembered so that repeated sets skip the device.
#pragma once

#include "platform/d3d9/d3d9_device.h"

// Sets the declaration on the device unless it is the remembered current one.
void xwSetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
// The next xwSetVertexDeclaration always reaches the device (after others set it directly).
void xwForgetVertexDeclaration();
