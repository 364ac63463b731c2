// The ocean's free functions: the script entry points and the calls of the camera control, the
// channel flush and the entity draw.
#include <cstring>

#include "render/water/ocean.h"
#include "render/water/ocean_distortion.h"
#include "render/water/water_reflection.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_math_types.h"

namespace {

// Runs the function on the current ocean, or skips it when there is none. A setting made before
// the ocean exists is therefore lost, not kept for later, and the caller gets no sign of it.
template <typename F>
void WithOcean(F&& f) {
    if (Ocean* ocean = Ocean_Get()) f(*ocean);
}

}  // namespace

void OceanAltitudeSet(float altitude) {
    WithOcean([&](Ocean& o) { o.m_Altitude = altitude; });
}

// Index 0 holds x and index 1 holds z, the order in which the pair is uploaded as
// gWaterXZPlaneCenter.
void OceanCenterSet(float x, float z) {
    WithOcean([&](Ocean& o) { o.m_PlaneCenter[0] = x, o.m_PlaneCenter[1] = z; });
}

// The steps come before the counts here, while BuildOceanGrid takes rows and columns first; mind
// the order when passing values on.
void OceanCreateOceanMesh(float stepX, float stepZ, int32_t rows, int32_t columns) {
    WithOcean([&](Ocean& o) { o.CreateMesh(stepX, stepZ, rows, columns); });
}

void OceanDestroyOceanMesh() {
    WithOcean([](Ocean& o) { o.DestroyMesh(); });
}

// Stops queuing the surface draw as well as the caustics and the distortion, whereas
// OceanSetEnableDraw makes Render return early and leaves those two running.
void OceanSetEnable(bool flag) {
    WithOcean([&](Ocean& o) { o.m_Enabled = flag ? 1 : 0; });
}

// The flag is kept in two places, the ocean for its own shader and the reflection object, and both
// must agree. Without an ocean the reflection is not told either.
void OceanSetEnableAvoidBlackBoarder(bool flag) {
    WithOcean([&](Ocean& o) {
        o.m_AvoidBlackBorder = flag ? 1 : 0;
        if (WaterReflection* reflection = WaterReflection_Get()) reflection->SetAvoidBlackBorder(flag ? 1 : 0);
    });
}

void OceanSetEnableDraw(bool flag) {
    WithOcean([&](Ocean& o) { o.m_DrawEnabled = flag ? 1 : 0; });
}

void OceanSetEnableSpecialOcean(bool flag) {
    WithOcean([&](Ocean& o) { o.m_SpecialOcean = flag ? 1 : 0; });
}

void OceanSetScale(float scale) {
    WithOcean([&](Ocean& o) { o.m_Scale = scale; });
}

// The factor is stored in the distortion object itself, so it is dropped when the ocean has none.
void OceanSetUnderWaterDistortionFactor(float factor) {
    WithOcean([&](Ocean& o) {
        if (o.m_Distortion != nullptr) o.m_Distortion->SetFactor(factor);
    });
}

void OceanSetWaveHeight(float height) {
    WithOcean([&](Ocean& o) { o.m_WaveHeight = height; });
}

void OceanSetWaveSpeed(float speed) {
    WithOcean([&](Ocean& o) { o.m_WaveSpeed = speed; });
}

void OceanSetWaveSpeedRot(float angle) {
    WithOcean([&](Ocean& o) { o.m_WaveRotation = angle; });
}

void OceanWaterColorSet(float r, float g, float b, float a) {
    WithOcean([&](Ocean& o) {
        o.m_WaterColor[0] = r, o.m_WaterColor[1] = g, o.m_WaterColor[2] = b, o.m_WaterColor[3] = a;
    });
}

// The cast needs KaMatrix to have the layout of D3DXMATRIX, 16 floats in the same order. The w of
// the position is not passed on.
void Ocean_SetCamera(const KaVector* position, const KaMatrix* view) {
    if (position == nullptr || view == nullptr) return;
    WithOcean([&](Ocean& o) {
        o.SetCamera(D3DXVECTOR3(position->x, position->y, position->z), *reinterpret_cast<const D3DXMATRIX*>(view));
    });
}

// The reflection is updated only while an ocean exists, even if the reflection object is there on
// its own.
void Ocean_UpdateWaterReflection() {
    WaterReflection* reflection = WaterReflection_Get();
    if (Ocean_Get() != nullptr && reflection != nullptr) reflection->Update();
}

// To leave one of the two flag words alone, pass ~0u as its keep mask and 0 as its set mask.
void KaEnvModifyAttrFlags(KaEnv* env, uint32_t keep0, uint32_t keep1, uint32_t set0, uint32_t set1) {
    if (env != nullptr) env->CopyAttrOnWrite()->ModifyFlags(keep0, keep1, set0, set1);
}
