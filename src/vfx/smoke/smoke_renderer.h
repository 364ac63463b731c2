// The smoke renderer: queues one program-23 batch on render channel 11 whose callback uploads the
// smoke manager's vertex and index arrays and draws them with "SmokeTech" of SmokeRender.fx.
#pragma once

#include "platform/d3d9/d3dx_effect.h"
#include "scenegfx/math/ka_math_types.h"

class SmokeRenderer {
public:
    static constexpr int32_t kChannel = 11;
    static constexpr int16_t kSortGroup = -2;
    static constexpr UINT kVertexBufferBytes = 2097152;
    static constexpr UINT kIndexBufferBytes = 393216;

    SmokeRenderer();
    ~SmokeRenderer();
    SmokeRenderer(const SmokeRenderer&) = delete;
    SmokeRenderer& operator=(const SmokeRenderer&) = delete;

    void SetViewMatrix(const KaMatrix* view) { m_ViewMatrix = *view; }
    const KaMatrix& GetViewMatrix() const { return m_ViewMatrix; }
    // Queues the draw when the frame has vertices.
    void SubmitBatch();
    // Draws the arrays; skipped without the effect, the texture, the buffers or the game camera.
    void Render();
    ID3DXEffect* GetEffect() const { return m_Effect; }

private:
    void CreateBuffers();
    void LoadEffect();

    D3DXHANDLE m_WVP = nullptr;
    D3DXHANDLE m_View = nullptr;
    D3DXHANDLE m_Proj = nullptr;
    ID3DXEffect* m_Effect = nullptr;
    D3DXHANDLE m_Technique = nullptr;
    D3DXHANDLE m_SmokeTex = nullptr;
    D3DXHANDLE m_Viewport = nullptr;
    IDirect3DTexture9* m_Texture = nullptr;
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    KaMatrix m_ViewMatrix{};
};

// Program 23's callback: SmokeRenderer::Render on the registered renderer.
void SmokeRenderer_DrawCallback();
