// The under-water screen distortion: the final channel's image is drawn through WaterDistort.fx
// into a work texture (pass 0) and back into the channel (pass 1), wobbled by a scrolling normal
// texture. The ocean owns at most one and drives it; nothing in the game creates one.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "platform/d3d9/d3dx_shader.h"

class ID3DXEffect;
class ID3DXMesh;
class IDirect3DTexture9;

class OceanDistortion {
public:
    OceanDistortion();
    ~OceanDistortion();
    OceanDistortion(const OceanDistortion&) = delete;
    OceanDistortion& operator=(const OceanDistortion&) = delete;

    void SetFactor(float factor) { m_Factor = factor; }
    float GetFactor() const { return m_Factor; }
    const D3DXVECTOR2& GetUVOffset() const { return m_UVOffset; }
    // One step per ocean update: u += 0.01, back to 0 past 10000.
    void Advance();
    // Replaces the channel's colour image by its distorted copy; nothing without the quad, the
    // effect, the work texture or the channel's target.
    void Draw(int32_t channel);

    ID3DXMesh* GetQuadMesh() const { return m_Quad; }
    ID3DXEffect* GetEffect() const { return m_Effect; }

private:
    ID3DXEffect* m_Effect = nullptr;
    ID3DXMesh* m_Quad = nullptr;
    D3DXHANDLE m_Technique = nullptr;
    IDirect3DTexture9* m_WorkTexture = nullptr;
    IDirect3DTexture9* m_NormalTexture = nullptr;
    D3DXVECTOR2 m_UVOffset{0.0f, 0.0f};
    float m_Factor = 0.0f;
};
