/*
 * Keeps a reference-counted stack of transforms in a vector whose last element is the current
 * matrix. The constructor puts in an identity and Pop keeps the last entry, so the methods can use
 * back() without an empty check. Push saves the current matrix by duplicating it, the load and
 * multiply methods change that copy, and Pop brings the saved one back.
 */
#include "platform/d3d9/d3dx_matrix_stack.h"

#include <new>

ID3DXMatrixStack::ID3DXMatrixStack() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_Entries.push_back(identity);
}

ULONG ID3DXMatrixStack::Release() {
    const ULONG left = --m_RefCount;
    // The destructor is private, so a stack must live on the heap and end here.
    if (left == 0) delete this;
    return left;
}

HRESULT ID3DXMatrixStack::Push() {
    const D3DXMATRIX top = m_Entries.back();
    m_Entries.push_back(top);
    return D3D_OK;
}

HRESULT ID3DXMatrixStack::Pop() {
    if (m_Entries.size() <= 1) return D3DERR_INVALIDCALL;
    m_Entries.pop_back();
    return D3D_OK;
}

HRESULT ID3DXMatrixStack::LoadIdentity() {
    D3DXMatrixIdentity(&m_Entries.back());
    return D3D_OK;
}

HRESULT ID3DXMatrixStack::LoadMatrix(const D3DXMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    m_Entries.back() = *matrix;
    return D3D_OK;
}

HRESULT ID3DXMatrixStack::MultMatrixLocal(const D3DXMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    D3DXMatrixMultiply(&m_Entries.back(), matrix, &m_Entries.back());
    return D3D_OK;
}

HRESULT ID3DXMatrixStack::MultMatrix(const D3DXMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    D3DXMatrixMultiply(&m_Entries.back(), &m_Entries.back(), matrix);
    return D3D_OK;
}

// The pointer goes stale after a Push, which may reallocate the vector, or after a Pop.
D3DXMATRIX* ID3DXMatrixStack::GetTop() {
    return &m_Entries.back();
}

HRESULT D3DXCreateMatrixStack(DWORD, ID3DXMatrixStack** stack) {
    if (stack == nullptr) return D3DERR_INVALIDCALL;
    *stack = new (std::nothrow) ID3DXMatrixStack();
    return *stack != nullptr ? D3D_OK : E_OUTOFMEMORY;
}
