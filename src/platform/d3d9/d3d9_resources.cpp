/*
 * Implements the lockable resources around CPU shadows: a lock hands out a pointer into the
 * shadow, and unlocking a written buffer or texture level passes the data to the owner's back end.
 * Image shadows are allocated on first use, buffer shadows at construction. A surface is either
 * standalone, with its own shadow and lock flag, or a view of a texture level that forwards to the
 * texture. Such a view holds a reference on its texture, while the texture only remembers the
 * view's address. Once the owner is gone, locks still work on the shadows but nothing is uploaded.
 */
#include "platform/d3d9/d3d9_resources.h"

#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_formats.h"

namespace d3d9 {

Buffer::Buffer(IDirect3DDevice9* owner, UINT size, DWORD usage, D3DPOOL pool)
    : Object(owner), m_Shadow(size), m_Usage(usage), m_Pool(pool) {}

// One lock at a time: a second one fails until Unlock. The range and flags are kept because Unlock
// decides from them what to upload.
HRESULT Buffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data || m_Locked) {
        return D3DERR_INVALIDCALL;
    }
    // Zero offset and size together mean the whole buffer. A zero size at another offset stays an
    // empty lock, which succeeds but uploads nothing.
    if (size == 0 && offset == 0) {
        size = Size();
    }
    // Comparing with the space left avoids the wrap that offset + size could have. In a buffer of
    // 100 bytes, offset 60 leaves 40, so a size of 50 is refused.
    if (offset > Size() || size > Size() - offset) {
        *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    m_Locked = true;
    m_LockOffset = offset;
    m_LockSize = size;
    m_LastLockFlags = flags;
    *data = m_Shadow.data() + offset;
    return D3D_OK;
}

HRESULT Buffer::Unlock() {
    if (!m_Locked) {
        return D3DERR_INVALIDCALL;
    }
    m_Locked = false;
    // Read-only locks changed nothing, so they skip the upload; otherwise just the locked range is
    // sent.
    if (!(m_LastLockFlags & D3DLOCK_READONLY) && Owner() && m_LockSize > 0) {
        Owner()->Backend().UploadBuffer(this, m_LockOffset, m_LockSize, (m_LastLockFlags & D3DLOCK_DISCARD) != 0);
    }
    return D3D_OK;
}

}  // namespace d3d9

HRESULT IDirect3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* desc) const {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), m_Fvf};
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc) const {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {m_Format, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
    return D3D_OK;
}

namespace {

// Points a lock at the block of rect's top-left corner.
HRESULT LockImage(std::vector<uint8_t>& image, D3DFORMAT format, UINT width, UINT height, const RECT* rect,
                  D3DLOCKED_RECT* locked) {
    d3d9::FormatInfo info;
    if (!d3d9::GetFormatInfo(format, &info)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT pitch = d3d9::FormatPitch(format, width);
    UINT offset = 0;
    if (rect) {
        // Besides rectangles that leave the image, empty and inverted ones are refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
            rect->bottom > static_cast<LONG>(height) || rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        // Counts in blocks, not pixels, so a corner inside a block is rounded down to that block's
        // start. With 4x4 blocks of 8 bytes and a pitch of 32, left 8 and top 4 give 1 * 32 + 2 *
        // 8 = 48.
        offset = (static_cast<UINT>(rect->top) / info.blockSize) * pitch +
                 (static_cast<UINT>(rect->left) / info.blockSize) * info.blockBytes;
    }
    // Allocated only after the checks, so a refused lock costs no memory. Later locks find the
    // earlier contents.
    if (image.empty()) {
        image.assign(d3d9::FormatLevelSize(format, width, height), 0);
    }
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = image.data() + offset;
    return D3D_OK;
}

}  // namespace

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc, bool lockable)
    : Object(owner), m_Desc(desc), m_Lockable(lockable) {}

// The reference taken here keeps the texture alive as long as the view, even when the caller has
// released the texture itself.
IDirect3DSurface9::IDirect3DSurface9(IDirect3DTexture9* container, UINT level)
    : Object(container->Owner()), m_Container(container), m_Level(level) {
    container->GetLevelDesc(level, &m_Desc);
    container->AddRef();
}

IDirect3DSurface9::~IDirect3DSurface9() {
    if (m_Container) {
        // Detach has to come before Release: the release may destroy the texture, and a texture
        // that lives on must not keep the address of a dead surface.
        m_Container->DetachSurface(m_Level);
        m_Container->Release();
    }
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_Desc;
    return D3D_OK;
}

// The returned reference is to the texture's storage for a level view, so writes through either
// object reach the same bytes.
std::vector<uint8_t>& IDirect3DSurface9::Shadow() {
    if (m_Container) {
        return m_Container->LevelShadow(m_Level);
    }
    if (m_Shadow.empty()) {
        m_Shadow.assign(d3d9::FormatLevelSize(m_Desc.Format, m_Desc.Width, m_Desc.Height), 0);
    }
    return m_Shadow;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    // The texture keeps the lock state of its levels, so locking through the view and through the
    // texture exclude each other.
    if (m_Container) {
        return m_Container->LockRect(m_Level, locked, rect, flags);
    }
    const bool cpuSurface = m_Desc.Pool == D3DPOOL_SYSTEMMEM || m_Desc.Pool == D3DPOOL_SCRATCH;
    if (m_Locked || (!cpuSurface && !m_Lockable)) {
        return D3DERR_INVALIDCALL;
    }
    // Fetches the back end's pixels into this surface's own shadow, as source and destination are
    // the same object. A discarding lock gives up the old contents and saves the read.
    if (!cpuSurface && Owner() && !(flags & D3DLOCK_DISCARD)) {
        Owner()->Backend().ReadSurface(this, this);
    }
    const HRESULT hr = LockImage(m_Shadow, m_Desc.Format, m_Desc.Width, m_Desc.Height, rect, locked);
    // A refused rectangle or format leaves the surface unlocked, so the caller can try again.
    m_Locked = SUCCEEDED(hr);
    return hr;
}

HRESULT IDirect3DSurface9::UnlockRect() {
    if (m_Container) {
        return m_Container->UnlockRect(m_Level);
    }
    if (!m_Locked) {
        return D3DERR_INVALIDCALL;
    }
    m_Locked = false;
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
    if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) {
        return D3DERR_INVALIDCALL;
    }
    m_AutoGenFilter = filter;
    return D3D_OK;
}

void IDirect3DBaseTexture9::GenerateMipSubLevels() {
    if ((m_Usage & D3DUSAGE_AUTOGENMIPMAP) && Owner()) {
        Owner()->Backend().GenerateMips(this);
    }
}

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* owner, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(owner, levels, usage, format, pool), m_Width(width), m_Height(height),
      m_Shadows(levels), m_Surfaces(levels, nullptr), m_LevelLocked(levels, 0), m_LockRects(levels) {}

IDirect3DTexture9::~IDirect3DTexture9() = default;

UINT IDirect3DTexture9::Width(UINT level) const {
    // Halves per level but stays at least 1: a width of 64 gives 8 at level 3 and 1 at level 7,
    // where the shift alone gives 0.
    const UINT w = m_Width >> level;
    return w ? w : 1;
}

UINT IDirect3DTexture9::Height(UINT level) const {
    const UINT h = m_Height >> level;
    return h ? h : 1;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= m_Levels) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {m_Format, D3DRTYPE_SURFACE, m_Usage, m_Pool, D3DMULTISAMPLE_NONE, 0, Width(level), Height(level)};
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= m_Levels) {
        return D3DERR_INVALIDCALL;
    }
    // A level has at most one view at a time, so repeated calls return the same object. The stored
    // pointer holds no reference; a new view's initial count of 1 belongs to the caller, and its
    // destructor clears the entry through DetachSurface.
    if (m_Surfaces[level]) {
        m_Surfaces[level]->AddRef();
    } else {
        m_Surfaces[level] = new IDirect3DSurface9(this, level);
    }
    *surface = m_Surfaces[level];
    return D3D_OK;
}

void IDirect3DTexture9::DetachSurface(UINT level) {
    if (level < m_Surfaces.size()) {
        m_Surfaces[level] = nullptr;
    }
}

std::vector<uint8_t>& IDirect3DTexture9::LevelShadow(UINT level) {
    std::vector<uint8_t>& shadow = m_Shadows.at(level);
    if (shadow.empty()) {
        shadow.assign(d3d9::FormatLevelSize(m_Format, Width(level), Height(level)), 0);
    }
    return shadow;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= m_Levels || m_LevelLocked[level]) {
        return D3DERR_INVALIDCALL;
    }
    const bool target = (m_Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // Targets can't be locked in any pool, and default-pool textures only when they are dynamic.
    if (target || (m_Pool == D3DPOOL_DEFAULT && !(m_Usage & D3DUSAGE_DYNAMIC))) {
        return D3DERR_INVALIDCALL;
    }
    (void)flags;
    const HRESULT hr = LockImage(m_Shadows[level], m_Format, Width(level), Height(level), rect, locked);
    if (SUCCEEDED(hr)) {
        // 0 means unlocked, 1 locked for writing, 2 locked read-only; UnlockRect uploads only
        // after 1.
        m_LevelLocked[level] = (flags & D3DLOCK_READONLY) ? 2 : 1;
    }
    return hr;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
    if (level >= m_Levels || !m_LevelLocked[level]) {
        return D3DERR_INVALIDCALL;
    }
    // Taken before the reset below, which would lose whether the lock allowed writing.
    const bool wrote = m_LevelLocked[level] == 1;
    m_LevelLocked[level] = 0;
    if (wrote && Owner() && m_Pool != D3DPOOL_SYSTEMMEM && m_Pool != D3DPOOL_SCRATCH) {
        // The whole level is sent, even when only a rectangle of it was locked. Mips are rebuilt
        // after the upload because they derive from level 0.
        Owner()->Backend().UploadTextureLevel(this, level);
        if (level == 0 && (m_Usage & D3DUSAGE_AUTOGENMIPMAP)) {
            Owner()->Backend().GenerateMips(this);
        }
    }
    return D3D_OK;
}

// The count includes the end marker: three elements report 4. A caller may pass null elements
// first to learn how much room the array needs.
HRESULT IDirect3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) const {
    if (!count) {
        return D3DERR_INVALIDCALL;
    }
    *count = static_cast<UINT>(m_Elements.size() + 1);
    if (elements) {
        std::memcpy(elements, m_Elements.data(), m_Elements.size() * sizeof(D3DVERTEXELEMENT9));
        elements[m_Elements.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

bool IDirect3DVertexDeclaration9::HasPositionT() const {
    for (const D3DVERTEXELEMENT9& e : m_Elements) {
        if (e.Usage == D3DDECLUSAGE_POSITIONT) {
            return true;
        }
    }
    return false;
}

IDirect3DCubeTexture9::IDirect3DCubeTexture9(IDirect3DDevice9* owner, UINT edge, UINT levels, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(owner, levels, usage, format, pool), m_Edge(edge), m_Shadows(size_t(levels) * 6) {}

UINT IDirect3DCubeTexture9::Edge(UINT level) const {
    const UINT e = m_Edge >> level;
    return e ? e : 1;
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= m_Levels) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {};
    desc->Format = m_Format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_Usage;
    desc->Pool = m_Pool;
    desc->Width = Edge(level);
    desc->Height = Edge(level);
    return D3D_OK;
}

std::vector<uint8_t>& IDirect3DCubeTexture9::FaceShadow(D3DCUBEMAP_FACES face, UINT level) {
    // Levels of one face lie together: with 3 levels, face 2 level 1 is entry 2 * 3 + 1 = 7 of 18.
    // An index past the end makes at() throw.
    std::vector<uint8_t>& shadow = m_Shadows.at(size_t(face) * m_Levels + level);
    if (shadow.empty()) {
        shadow.assign(d3d9::FormatLevelSize(m_Format, Edge(level), Edge(level)), 0);
    }
    return shadow;
}
