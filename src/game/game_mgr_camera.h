// The stage scripts' camera-space conversions: a point through the camera's view matrix or its
// inverse, handed back in RETURN_VALUE1-3.
#pragma once

#include <cstdint>

struct lua_State;
struct KaMatrix;

// The current camera's view matrix (identity without a camera) or its inverse (identity when the
// matrix has none).
void GmMgr_GetViewMatrix(KaMatrix* out, bool inverse);
// (x, y, z, w) times the matrix: x, y and z of the result.
void GmMgr_TransformPoint(const KaMatrix& matrix, const float in[4], float out[3]);
// Sets RETURN_VALUE1-3: finite values as the six-decimal text "%f" gives them, the others as
// they are.
void GmMgr_SetReturnValues(lua_State* state, const float values[3]);

void GmMgr_CameraSpaceToWorldSpace(float x, float y, float z, float w);
void GmMgr_WorldSpaceToCameraSpace(float x, float y, float z, float w);
// The rotation that turns (x1, y1, z1) onto (x2, y2, z2) as Euler angles in degrees, handed back
// in RETURN_VALUE1-3.
void GmMgr_GetRotBy2Vector(float x1, float y1, float z1, float x2, float y2, float z2);
