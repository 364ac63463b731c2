// Global compile-time options of every standard shader variant, each passed to the source as
// "XWD_PROF_" + option name.
#pragma once

#include <cstdint>

struct XwShaderProfile {
    int32_t NORMALIZE_VTX_NORMAL;  // 0
    int32_t RESCALE_NORMAL;        // 4: variants look up u_NormalScale
    int32_t MAX_PARALLEL_LIGHT;    // 8: upper bounds on the lights uploaded
    int32_t MAX_POINT_LIGHT;       // 12
    int32_t MAX_SPOT_LIGHT;        // 16
    int32_t LIGHT_AMBIENT;         // 20
    int32_t POINTLIGHT_DISTATTEN;  // 24
    int32_t SPOTLIGHT_DISTATTEN;   // 28
    int32_t FOG_MODEL;             // 32: u_Fog looked up
    int32_t DISTANCE_FOG;          // 36
    int32_t FRAG_FOG;              // 40: no vertex u_Fog
    int32_t MAX_USER_UNIFORM;      // 44: u_UserUniform vectors uploaded
    int32_t NO_SCALE_ENVELOPE;     // 48
    int32_t VTX_SPECULAR;          // 52
    int32_t CALC_VTX_BINORMAL;     // 56
    int32_t SHADOWMAP_SIZE;        // 60
};
static_assert(sizeof(XwShaderProfile) == 64);

// Every option 0 except SHADOWMAP_SIZE = 512.
void xwInitStdShaderProfile(XwShaderProfile* profile);
void xwSetStdShaderProfile(const XwShaderProfile* profile);
void xwGetStdShaderProfile(XwShaderProfile* out);
// The profile the library compiles and uploads with.
const XwShaderProfile* xwStdShaderProfile();
