// Upload steps shared by the binding functions of the standard shader.
#pragma once

#include "xw/shader/xw_shader_program.h"

namespace xwshader {

IDirect3DDevice9* Device();
void SetShaders(const XwShaderProgram* program);
void UploadLights(const XwShaderProgram* program);
void UploadFog(const XwShaderProgram* program);
void UploadMatrices(const XwShaderProgram* program);
void UploadMaterialColors(const XwShaderProgram* program, const float* ambient, const float* diffuse,
                          const float* specular, const float* emission, float shininess);
void UploadUserUniforms(const XwShaderProgram* program);
void UploadTextureMatrices(const XwShaderProgram* program, const XwMatrix* matrices, int32_t count, bool pixelToo);
void SetFloat(ID3DXConstantTable* table, D3DXHANDLE handle, float value);
void SetFloats(ID3DXConstantTable* table, D3DXHANDLE handle, const float* values, int32_t count);
void SetMatrix(ID3DXConstantTable* table, D3DXHANDLE handle, const XwMatrix* matrix);
// The program last set on the device.
void NoteDeviceProgram(XwShaderProgram* program);

}  // namespace xwshader
