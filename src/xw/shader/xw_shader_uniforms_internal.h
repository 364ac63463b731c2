// Upload steps shared by the binding functions of the standard shader.
#pragma once

#include "xw/shader/xw_shader_program.h"

namespace xwshader {

IDirect3DDevice9* Device();
// The shadows of the device's constant registers that the uploads store into.
d3d9::ConstantShadows* Registers();
// Sends what the uploads stored when the scope ends: a binding reaches the device as at most one
// register call per stage, over the registers whose values changed.
class RegisterUpload {
public:
    RegisterUpload() = default;
    RegisterUpload(const RegisterUpload&) = delete;
    RegisterUpload& operator=(const RegisterUpload&) = delete;
    ~RegisterUpload();
};
// Each shader is set only when the device does not hold it already.
void SetDeviceShaders(IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel);
// Both shaders are unbound, by the next SetDeviceShaders: a draw's declaration step unbinds them
// and its shader bind follows before the draw, so the device sees only the shaders drawn with.
void UnbindShadersBeforeBind();
// Makes an unbinding no bind followed (before a draw).
void FinishPendingUnbind();
void SetShaders(const XwShaderProgram* program);
void UploadLights(const XwShaderProgram* program);
void UploadFog(const XwShaderProgram* program);
void UploadMatrices(const XwShaderProgram* program);
void UploadMaterialColors(const XwShaderProgram* program, const float* ambient, const float* diffuse,
                          const float* specular, const float* emission, float shininess);
void UploadUserUniforms(const XwShaderProgram* program);
void UploadDualParaboloidMatrix(const XwShaderProgram* program, const XwMatrix* matrix);
void UploadTextureMatrices(const XwShaderProgram* program, const XwMatrix* matrices, int32_t count, bool pixelToo);
void SetFloat(ID3DXConstantTable* table, D3DXHANDLE handle, float value);
void SetFloats(ID3DXConstantTable* table, D3DXHANDLE handle, const float* values, int32_t count);
void SetMatrix(ID3DXConstantTable* table, D3DXHANDLE handle, const XwMatrix* matrix);
// The program last set on the device.
void NoteDeviceProgram(XwShaderProgram* program);

}  // namespace xwshader
