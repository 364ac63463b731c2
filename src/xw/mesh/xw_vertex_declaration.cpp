#include "xw/mesh/xw_vertex_declaration.h"

#include "xw/device/xw_device.h"

namespace {

IDirect3DVertexDeclaration9* g_Current = nullptr;
bool g_Known = false;

}  // namespace

void xwSetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (g_Known && declaration == g_Current) return;
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    device->SetVertexDeclaration(declaration);
    g_Current = declaration;
    g_Known = true;
}

void xwForgetVertexDeclaration() {
    g_Current = nullptr;
    g_Known = false;
}
