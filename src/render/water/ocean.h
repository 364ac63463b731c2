// The stage's animated water surface: a flat grid drawn on channel 11 with Ocean.fx, with two
// scrolling displacement and normal maps, the reflection (channel 0) and refraction (channel 1)
// images, caustics projected onto the backgrounds that receive them, two camera-attached
// under-water effects and an optional under-water distortion pass. One per process.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "platform/d3d9/d3dx_math.h"
#include "platform/d3d9/d3dx_shader.h"
#include "render/water/water_hooks.h"
#include "xw/texture/xw_texture_record.h"

class ID3DXEffect;
class IDirect3DIndexBuffer9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;
class OceanDistortion;
class PlixEffect;

// Projects the caustics pictures from a fixed point above the origin.
struct CausticsProjector {
    CausticsProjector();
    // combined = inverse(camera view) x projector view x projection: game-camera view space to
    // the projector's clip space.
    void Update(const D3DXMATRIX& cameraView);

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX combined;
};

class Ocean : public MlTask {
public:
    static constexpr uint32_t kCausticsCount = 32;

    explicit Ocean(MlTask* parent);
    ~Ocean() override;

    void Main() override;
    void Draw() override;

    // Refuses (0, with a message) fewer than 2 rows or columns or more than 65,536 vertices; a
    // mesh that exists is destroyed first (which disables the ocean); a first mesh keeps the enable.
    int32_t CreateMesh(float stepX, float stepZ, int32_t rows, int32_t columns);
    void DestroyMesh();
    // The surface, when the ocean is enabled, draw-enabled and has its buffers and effect.
    void Render();
    void BeginCausticsReceive(int32_t layer);
    void EndCausticsReceive(int32_t layer);

    int32_t m_Enabled = 0;
    int32_t m_DrawEnabled = 0;
    float m_Altitude = 0.0f;
    float m_Scale = 1.0f;
    float m_WaterColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_PlaneCenter[2] = {0.0f, 0.0f};
    float m_WaveSpeed = 1.0f;
    float m_WaveHeight = 1.0f;
    float m_WaveRotation = 0.0f;
    int32_t m_AvoidBlackBorder = 0;
    int32_t m_SpecialOcean = 0;
    // Stays null: nothing in the game creates the pass (tests install one).
    OceanDistortion* m_Distortion = nullptr;

    // Displacement map 0, displacement map 1, normal map 0, normal map 1.
    const D3DXVECTOR2* GetScrollOffsets() const { return m_ScrollOffsets; }
    uint32_t GetCausticsFrame() const { return m_CausticsFrame; }
    const D3DXVECTOR2& GetScaleHeights() const { return m_ScaleHeights; }
    const D3DXVECTOR2& GetGridStep() const { return m_GridStep; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetPrimitiveCount() const { return m_PrimitiveCount; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_VertexBuffer; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_IndexBuffer; }
    PlixEffect* GetUnderWaterEffect(int32_t which) const { return which == 0 ? m_EffectA : m_EffectB; }
    const CausticsProjector* GetProjector() const { return m_Projector; }
    ID3DXEffect* GetEffect() const { return m_Effect; }
    const D3DXMATRIX& GetWorldMatrix() const { return m_World; }
    const D3DXVECTOR3& GetEyePosition() const { return m_EyePosition; }
    const D3DXMATRIX& GetViewMatrix() const { return m_View; }
    void SetCamera(const D3DXVECTOR3& eye, const D3DXMATRIX& view) { m_EyePosition = eye, m_View = view; }
    // The caustics list: an entry is null when its picture did not load.
    const std::vector<IDirect3DTexture9*>& GetCausticsTextures() const { return m_Caustics; }

private:
    void LoadResources();
    void ReleaseBuffers();
    void RemoveUnderWaterEffects();
    void Scroll(float seconds);
    void FollowCamera(PlixEffect* effect, float lookOffset, float upOffset, int32_t visible) const;
    void SetSurfaceParameters();

    CausticsProjector* m_Projector = nullptr;
    D3DXMATRIX m_World;
    D3DXMATRIX m_View;
    D3DXMATRIX m_Projection;
    D3DXVECTOR3 m_EyePosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_LightDirection{0.0f, 0.0f, 0.0f};
    ID3DXEffect* m_Effect = nullptr;
    D3DXHANDLE m_Technique = nullptr;
    D3DXVECTOR2 m_ScrollOffsets[4] = {};
    D3DXVECTOR2 m_GridStep{0.0f, 0.0f};
    D3DXVECTOR2 m_ScaleHeights{0.0f, 0.0f};
    IDirect3DTexture9* m_DispMaps[2] = {};
    IDirect3DTexture9* m_WaveMaps[2] = {};
    IDirect3DTexture9* m_Fresnel = nullptr;
    std::vector<IDirect3DTexture9*> m_Caustics;
    // The graphics library's records of the caustics pictures, for the projected-texture slot.
    std::vector<XwTexture> m_CausticsRecords;
    uint32_t m_CausticsFrame = 0;
    float m_CausticsTimer = 0.0f;
    float m_CausticsPeriod = 0.05f;
    PlixEffect* m_EffectA = nullptr;
    PlixEffect* m_EffectB = nullptr;
    IDirect3DVertexBuffer9* m_VertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_IndexBuffer = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t m_PrimitiveCount = 0;
};

Ocean* Ocean_Get();
class IDirect3DVertexDeclaration9;
// The ocean's process-wide vertex declaration (the distortion pass's quad creates into it too).
IDirect3DVertexDeclaration9*& OceanVertexDeclaration();
MlTask* Ocean_Create(MlTask* parent);

// Script entry points; each does nothing without an ocean.
void OceanAltitudeSet(float altitude);
void OceanCenterSet(float x, float z);
void OceanCreateOceanMesh(float stepX, float stepZ, int32_t rows, int32_t columns);
void OceanDestroyOceanMesh();
void OceanSetEnable(bool flag);
void OceanSetEnableAvoidBlackBoarder(bool flag);
void OceanSetEnableDraw(bool flag);
void OceanSetEnableSpecialOcean(bool flag);
void OceanSetScale(float scale);
void OceanSetUnderWaterDistortionFactor(float factor);
void OceanSetWaveHeight(float height);
void OceanSetWaveSpeed(float speed);
void OceanSetWaveSpeedRot(float angle);
void OceanWaterColorSet(float r, float g, float b, float a);

inline void Ocean_SetAltitude(float altitude) { OceanAltitudeSet(altitude); }
inline void Ocean_SetCenter(float x, float z) { OceanCenterSet(x, z); }
inline void Ocean_CreateMesh(float stepX, float stepZ, int32_t rows, int32_t columns) {
    OceanCreateOceanMesh(stepX, stepZ, rows, columns);
}
inline void Ocean_DestroyMesh() { OceanDestroyOceanMesh(); }
inline void Ocean_SetEnable(bool flag) { OceanSetEnable(flag); }
inline void Ocean_SetEnableAvoidBlackBoarder(bool flag) { OceanSetEnableAvoidBlackBoarder(flag); }
inline void Ocean_SetEnableDraw(bool flag) { OceanSetEnableDraw(flag); }
inline void Ocean_SetEnableSpecialOcean(bool flag) { OceanSetEnableSpecialOcean(flag); }
inline void Ocean_SetScale(float scale) { OceanSetScale(scale); }
inline void Ocean_SetUnderWaterDistortionFactor(float factor) { OceanSetUnderWaterDistortionFactor(factor); }
inline void Ocean_SetWaveHeight(float height) { OceanSetWaveHeight(height); }
inline void Ocean_SetWaveSpeed(float speed) { OceanSetWaveSpeed(speed); }
inline void Ocean_SetWaveSpeedRot(float angle) { OceanSetWaveSpeedRot(angle); }
inline void Ocean_SetWaterColor(float r, float g, float b, float a) { OceanWaterColorSet(r, g, b, a); }

struct KaVector;
struct KaMatrix;
class KaEnv;
// The game camera of channel 11, every frame from the camera control.
void Ocean_SetCamera(const KaVector* position, const KaMatrix* view);
// Program 23's callback of the surface batch.
void Ocean_DrawCallback();
// Copy-on-write of the environment's attribute block, then KaAttr::ModifyFlags.
void KaEnvModifyAttrFlags(KaEnv* env, uint32_t keep0, uint32_t keep1, uint32_t set0, uint32_t set1);
