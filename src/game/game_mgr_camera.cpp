/*
 * Converts points between world and camera space and finds the rotation between two vectors,
 * handing three numbers to the scripts through Lua globals. Every result goes to the same three
 * globals, so a script must read them before its next conversion.
 */
#include "game/game_mgr_camera.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "enemy/rotation_helpers.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/math/ka_matrix.h"

// The two matrix types exchange raw bytes through memcpy, so a size mismatch must stop the build.
static_assert(sizeof(D3DXMATRIX) == sizeof(KaMatrix));

void GmMgr_GetViewMatrix(KaMatrix* out, bool inverse) {
    KaMatrix view;
    if (CamCtrlMgr_GetViewMatrix(&view) == 0) KaMatrixIdentity(&view);
    if (!inverse) {
        *out = view;
        return;
    }
    D3DXMATRIX source;
    D3DXMATRIX result;
    static_assert(sizeof(source.m) == sizeof(view.m));
    std::memcpy(&source.m, view.m, sizeof(view.m));
    if (D3DXMatrixInverse(&result, nullptr, &source) == nullptr) {
        KaMatrixIdentity(out);
        return;
    }
    std::memcpy(out->m, &result.m, sizeof(out->m));
}

// Treats the input as a row vector, so elements 12 to 14 are added in proportion to w: with 5 in
// element 12 of an otherwise identity matrix, x = 1 becomes 6 for w = 1 and stays 1 for w = 0.
// There is no division by a resulting w.
void GmMgr_TransformPoint(const KaMatrix& matrix, const float in[4], float out[3]) {
    for (int32_t column = 0; column < 3; ++column) {
        float sum = 0.0f;
        for (int32_t row = 0; row < 4; ++row) sum += in[row] * matrix.m[row * 4 + column];
        out[column] = sum;
    }
}

void GmMgr_SetReturnValues(lua_State* state, const float values[3]) {
    if (state == nullptr) return;
    static const char* const kNames[3] = {"RETURN_VALUE1", "RETURN_VALUE2", "RETURN_VALUE3"};
    for (int32_t i = 0; i < 3; ++i) {
        double value = values[i];
        if (std::isfinite(value)) {
            char text[64];
            // The text round trip rounds to six decimals, so 0.1f widened to double comes back as
            // 0.1. The largest float needs 39 digits before the point, which fits the buffer.
            std::snprintf(text, sizeof(text), "%f", value);
            value = std::strtod(text, nullptr);
        }
        // The manager's setter: a protected raw write, which neither a script's metatable on the
        // globals nor a full memory turns into an unprotected error.
        SetScriptGlobalNumber(kNames[i], value);
    }
}

namespace {

void GameCameraConvert(bool inverse, float x, float y, float z, float w) {
    KaMatrix matrix;
    GmMgr_GetViewMatrix(&matrix, inverse);
    const float in[4] = {x, y, z, w};
    float out[3];
    GmMgr_TransformPoint(matrix, in, out);
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), out);
}

}  // namespace

void GmMgr_CameraSpaceToWorldSpace(float x, float y, float z, float w) {
    GameCameraConvert(true, x, y, z, w);
}

void GmMgr_WorldSpaceToCameraSpace(float x, float y, float z, float w) {
    GameCameraConvert(false, x, y, z, w);
}

void GmMgr_GetRotBy2Vector(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float from[3] = {x1, y1, z1};
    const float to[3] = {x2, y2, z2};
    RotationMatrix rotation;
    RotationMatrixFromVectors(&rotation, from, to);
    float angles[3];
    RotationMatrixToEuler(rotation, angles);
    // Radians to degrees: 1.570796 becomes about 90.
    for (float& angle : angles) angle *= 57.29578f;
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), angles);
}
