/*
 * Lets a scene be drawn into a texture that is registered under an id for later use. The
 * constructor makes the texture, registers it and adds a depth surface; the destructor undoes
 * this. Begin saves the device's current target before switching, and End restores it, so each
 * successful Begin needs its End before another starts.
 */
#include "effect/core/draw/qmx_render_target.h"

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_ext_texture.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"

QmxRenderTarget::QmxRenderTarget(int32_t id, int32_t width, int32_t height)
    : m_Id(id), m_Width(width), m_Height(height) {
    m_List = new QmTextureList(QMX_EXT_TEXTURE_KEYED, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (m_List == nullptr || m_List->IsFailed()) {
        VoPrintWarning("QmxRenderTarget %d: no %dx%d target texture", id, width, height);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Going through uint32_t stops a negative id from being sign-extended: -1 gives 0xFFFFFFFF.
    // The destructor must build the key the same way.
    const uintptr_t key = static_cast<uintptr_t>(static_cast<uint32_t>(id));
    m_Registered = QmxRegisterExtTexture(QMX_EXT_TEXTURE_KEYED, key, m_List, static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height));
    if (QmxDirectXDevice* device = QmxGetDirectXDevice())
        device->CreateDepthSurface(&m_Depth, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

QmxRenderTarget::~QmxRenderTarget() {
    // Only the target that holds the registration gives it up: a refused second target of the
    // same id must not remove the first one's.
    if (m_Registered) QmxUnregisterExtTexture(QMX_EXT_TEXTURE_KEYED, static_cast<uintptr_t>(static_cast<uint32_t>(m_Id)));
    delete m_List;
    if (m_Depth != nullptr) m_Depth->Release();
}

int32_t QmxRenderTarget::Begin() {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return 0;
    IDirect3DTexture9* texture = m_List->GetCount() > 0 ? m_List->GetItem(0) : nullptr;
    device->FillTexture(texture, 0, static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height));
    // Must precede SetRenderTarget, or End would restore this texture instead of the earlier
    // target.
    device->SaveRenderTarget();
    device->SetRenderTarget(texture, m_Depth, 0xFF000000u);
    return 1;
}

int32_t QmxRenderTarget::End() {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return 0;
    device->RestoreRenderTarget();
    return 1;
}
