// The D3DX matrix stack: a stack of matrices whose top starts as the identity. Push duplicates
// the top; Pop refuses to remove the last entry.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/d3dx_math.h"

class ID3DXMatrixStack {
public:
    ID3DXMatrixStack();
    ID3DXMatrixStack(const ID3DXMatrixStack&) = delete;
    ID3DXMatrixStack& operator=(const ID3DXMatrixStack&) = delete;

    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    HRESULT Push();
    // D3DERR_INVALIDCALL with only one entry left.
    HRESULT Pop();
    HRESULT LoadIdentity();
    HRESULT LoadMatrix(const D3DXMATRIX* matrix);
    // top = matrix x top (the matrix applies first).
    HRESULT MultMatrixLocal(const D3DXMATRIX* matrix);
    // top = top x matrix.
    HRESULT MultMatrix(const D3DXMATRIX* matrix);
    D3DXMATRIX* GetTop();

private:
    ~ID3DXMatrixStack() = default;
    std::vector<D3DXMATRIX> m_Entries;
    ULONG m_RefCount = 1;
};

HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack);
