// The water plane that reaches the horizon: a 64 x 64 grid of screen points cast every frame from
// the game camera onto the plane y = plane height, with waves made on the card (a height map from
// white noise and time, a normal map from the heights) and a surface pass that samples them, an
// environment cube map and the refraction image (channel 1). One per process.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "platform/d3d9/d3dx_math.h"
#include "render/water/water_common.h"

class ID3DXEffect;
class ID3DXMesh;
class IDirect3DCubeTexture9;
class IDirect3DIndexBuffer9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;

class InfiniteOcean : public MlTask {
public:
    static constexpr uint32_t kGridSide = 64;
    static constexpr float kRayLengthCap = 2000000.0f;

    explicit InfiniteOcean(MlTask* parent);
    ~InfiniteOcean() override;

    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override {}

    // The point where the ray from origin towards end meets the plane; the ray is always turned
    // towards the plane, its length capped, and (0, 0, 0) when it meets the plane behind origin.
    D3DXVECTOR3 IntersectWaterPlane(const D3DXVECTOR3& origin, const D3DXVECTOR3& end) const;
    // The three passes of the callback; nothing unless enabled, visible, with buffers and effect.
    void Render();

    int32_t m_Enabled = 0;
    float m_PlaneHeight = 50.0f;
    float m_WaveWidth = 15.0f;
    float m_WaveHeight = 0.1f;
    float m_WaveDepth = 15.0f;
    float m_UVSpeedX = 0.0f;
    float m_UVSpeedY = 0.0f;

    int32_t IsVisible() const { return m_Visible; }
    int32_t IsCameraBelowWater() const { return m_CameraBelowWater; }
    float GetTimer() const { return m_Timer; }
    float GetUVOffsetX() const { return m_UVOffsetX; }
    float GetUVOffsetY() const { return m_UVOffsetY; }
    float GetFixLength() const { return m_FixLength; }
    const std::vector<OceanVertex>& GetGrid() const { return m_Grid; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_VertexBuffer; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_IndexBuffer; }
    ID3DXEffect* GetEffect() const { return m_Effect; }
    IDirect3DTexture9* GetHeightMap() const { return m_HeightMap; }
    IDirect3DTexture9* GetNormalMap() const { return m_NormalMap; }
    IDirect3DCubeTexture9* GetEnvironmentMap() const { return m_EnvMap; }
    // The surface pass of the last draw: 2 above the water, 3 below; -1 before any.
    int32_t GetLastSurfacePass() const { return m_LastSurfacePass; }

private:
    void LoadResources();
    void CreateBuffers();
    void CastGrid(const D3DXMATRIX& view, const D3DXMATRIX& projection);
    void DrawWavePass(IDirect3DDevice9* device, IDirect3DTexture9* target, UINT pass);

    int32_t m_Visible = 1;
    uint32_t m_Rows = 0;
    uint32_t m_Columns = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_PrimitiveCount = 0;
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    ID3DXMesh* m_Quad = nullptr;
    ID3DXEffect* m_Effect = nullptr;
    IDirect3DTexture9* m_WhiteNoise = nullptr;
    IDirect3DTexture9* m_HeightMap = nullptr;
    IDirect3DTexture9* m_NormalMap = nullptr;
    IDirect3DCubeTexture9* m_EnvMap = nullptr;
    float m_FovScale = 1.3f;
    float m_FixLength = 0.0f;
    D3DXVECTOR3 m_CameraPosition{0.0f, 0.0f, 0.0f};
    float m_WaterColor[3] = {0.11f, 0.11f, 0.12f};
    float m_SunColor[3] = {1.0f, 1.0f, 1.0f};
    float m_Shininess = 128.0f;
    float m_SunIntensity = 35.0f;
    float m_TimerSpeed = 0.011f;
    float m_Timer = 0.0f;
    float m_NormalMapWidth = 64.0f;
    float m_NormalMapHeight = 64.0f;
    float m_UVOffsetX = 0.0f;
    float m_UVOffsetY = 0.0f;
    int32_t m_CameraBelowWater = 0;
    int32_t m_LastSurfacePass = -1;
    std::vector<OceanVertex> m_Grid;
};

InfiniteOcean* InfiniteOcean_Get();
MlTask* InfiniteOcean_Create(MlTask* parent);

// Script entry points and the game manager's switch; each does nothing without the ocean.
void InfiniteOceanAmplitudeSet(float value);
void InfiniteOceanSetEnable(bool flag);
// Reaches only the water reflection controller.
void InfiniteOceanSetEnableAvoidBlackBoarder(bool flag);
void InfiniteOceanWaveSet(float width, float height, float depth, float uvSpeedX, float uvSpeedY);
void InfiniteOcean_SetEnable(int32_t value);
inline void InfiniteOcean_SetEnableAvoidBlackBoarder(bool flag) { InfiniteOceanSetEnableAvoidBlackBoarder(flag); }
inline void InfiniteOcean_AmplitudeSet(float amplitude) {
    InfiniteOceanAmplitudeSet(amplitude);
}
inline void InfiniteOcean_WaveSet(float w1, float w2, float w3, float w4, float w5) {
    InfiniteOceanWaveSet(w1, w2, w3, w4, w5);
}
// The channel flush's reflection step before channel 0, and program 23's callback.
void InfiniteOcean_UpdateWaterReflection();
void InfiniteOcean_DrawCallback();
