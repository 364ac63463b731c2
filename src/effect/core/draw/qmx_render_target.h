// An off-screen colour texture with its own depth surface, registered as the external texture of
// kind 2 under its id, so that texture states naming that id draw with what was rendered into it.
// Begin and End pair: the device keeps one saved target.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmTextureList;
class IDirect3DSurface9;

class QmxRenderTargetBase : public QmxBase {
public:
    ~QmxRenderTargetBase() override = default;
    virtual int32_t Begin() { return 0; }
    virtual int32_t End() { return 0; }
};

class QmxRenderTarget : public QmxRenderTargetBase {
public:
    QmxRenderTarget(int32_t id, int32_t width, int32_t height);
    ~QmxRenderTarget() override;
    QmxRenderTarget(const QmxRenderTarget&) = delete;
    QmxRenderTarget& operator=(const QmxRenderTarget&) = delete;

    int32_t Begin() override;
    int32_t End() override;
    QmTextureList* GetTextureList() const { return m_List; }

private:
    int32_t m_Id;
    int32_t m_Width;
    int32_t m_Height;
    QmTextureList* m_List = nullptr;
    IDirect3DSurface9* m_Depth = nullptr;
    int32_t m_Registered = 0;
};
