// The track renderer: one program-23 batch on render channel 11 whose callback uploads the track
// manager's geometry and draws it with "TrackTech" of TrackRender.fx.
#pragma once

#include "platform/d3d9/d3dx_effect.h"

class TrackRenderer {
public:
    static constexpr int32_t kChannel = 11;
    static constexpr int16_t kSortGroup = 0;
    static constexpr UINT kMaxVertices = 8192;
    static constexpr UINT kMaxIndices = 24576;
    static constexpr UINT kMaxQuads = kMaxVertices / 4;

    TrackRenderer();
    ~TrackRenderer();
    TrackRenderer(const TrackRenderer&) = delete;
    TrackRenderer& operator=(const TrackRenderer&) = delete;

    // Queues the draw when the frame has vertices.
    void Submit();
    // Skipped without the effect, any of the three textures, the buffers or the game camera.
    void Draw();
    ID3DXEffect* GetEffect() const { return m_Effect; }

private:
    ID3DXEffect* m_Effect = nullptr;
    D3DXHANDLE m_Technique = nullptr;
    D3DXHANDLE m_ViewProj = nullptr;
    D3DXHANDLE m_TextureParams[3] = {};
    IDirect3DTexture9* m_Textures[3] = {};
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
};

void TrackRenderer_DrawCallback();
