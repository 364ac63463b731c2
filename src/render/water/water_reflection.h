// The water reflection controller: before channel 0 is drawn it copies the main camera (channel
// 11's) into camera slots 0 and 1, mirrors slot 0 in the water plane and gives channels 0
// (reflection) and 1 (refraction) oblique projections whose near plane is the water plane, so
// each image keeps only what lies on its side of the water.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class KaTextureSurface;
struct XwDrawState;

class WaterReflection {
public:
    // Creates both channels' targets at the display size and installs the material hooks.
    WaterReflection();
    ~WaterReflection();
    WaterReflection(const WaterReflection&) = delete;
    WaterReflection& operator=(const WaterReflection&) = delete;

    void SetWaterHeight(float height) { m_WaterPoint.y = height; }
    float GetWaterHeight() const { return m_WaterPoint.y; }
    void SetAvoidBlackBorder(int32_t flag) { m_AvoidBlackBorder = flag; }
    int32_t GetAvoidBlackBorder() const { return m_AvoidBlackBorder; }
    int32_t IsCameraBelowWater() const { return m_CameraBelowWater; }
    const D3DXMATRIX& GetReflectionProjection() const { return m_ReflectionProjection; }
    const D3DXMATRIX& GetRefractionProjection() const { return m_RefractionProjection; }
    // Nothing while camera slot 0 or channel 11's camera is missing.
    void Update();

private:
    D3DXVECTOR4 m_WaterPoint{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_WaterNormal{0.0f, 1.0f, 0.0f, 1.0f};
    D3DXMATRIX m_ReflectionProjection;
    D3DXMATRIX m_RefractionProjection;
    int32_t m_CameraBelowWater = 1;
    int32_t m_AvoidBlackBorder = 0;
};

// The material flag bit the hooks switch on for the draws of channels 0 and 1.
inline constexpr uint32_t kWaterReflectionMaterialBit = 0x40000u;
// The first and second material-apply hooks of channels 0 and 1: set, then clear, the bit in the
// material's second flag word, then apply the material.
int32_t WaterReflection_BeginMaterial(XwDrawState* draw);
int32_t WaterReflection_EndMaterial(XwDrawState* draw);

class MlTask;
// The mode controller creates one at start-up (the parent is not used: the controller is no task)
// and destroys it in its destructor.
MlTask* WaterReflection_Create(MlTask* parent);
void WaterReflection_Destroy();
WaterReflection* WaterReflection_Get();

// P with its third column replaced so that clip z of a point is its distance to the plane in clip
// space: the clip test z >= 0 keeps the side of the plane away from the near-plane centre. A plane
// whose clip-space w is 0 or negative (the near-plane centre on the kept side) gives P unchanged.
D3DXMATRIX MakeObliqueProjection(D3DXMATRIX view, D3DXMATRIX projection, D3DXPLANE plane);

// A 256 x 256 tile of the texture on channel 11, `column` tiles from the left and `row` tiles up
// from the bottom of the display, 1 pixel apart (a debugging aid).
void DrawDebugTextureTile(int32_t row, int32_t column, KaTextureSurface* texture);
