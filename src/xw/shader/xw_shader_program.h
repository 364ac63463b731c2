// One entry of the standard shader's program table: the key, the compiled shaders with their
// constant tables, and the uniform handles looked up when the variant was filed.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_shader.h"
#include "xw/shader/xw_shader_key.h"

inline constexpr int32_t kXwLightBlocks = 8;

struct XwLightHandles {
    D3DXHANDLE m_Element;
    D3DXHANDLE m_Ambient, m_Diffuse, m_Specular, m_Position, m_HalfVector, m_SpotDirection;
    D3DXHANDLE m_SpotExponent, m_SpotCutoff, m_SpotCosCutoff;
    D3DXHANDLE m_ConstantAttenuation, m_LinearAttenuation, m_QuadraticAttenuation;
};

struct XwMaterialHandles {
    D3DXHANDLE m_Whole, m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess;
};

struct XwFogHandles {
    D3DXHANDLE m_Whole, m_Color, m_Density, m_Start, m_End, m_Scale;
};

// The handles of one constant table; those a stage does not have stay null.
struct XwUniformHandles {
    // Vertex table: the rigid trio or the skinned trio.
    D3DXHANDLE m_ModelViewMatrix, m_NormalMatrix, m_ModelViewProjectionMatrix;
    D3DXHANDLE m_ModelViewBoneMatrix, m_ModelViewBoneNormalMatrix, m_ProjectionMatrix;
    D3DXHANDLE m_TextureMatrix;
    XwMaterialHandles m_FrontMaterial;
    D3DXHANDLE m_FrontLightModelProduct;
    D3DXHANDLE m_NormalScale;
    XwFogHandles m_Fog;
    D3DXHANDLE m_LightSource;
    XwLightHandles m_Lights[kXwLightBlocks];
    D3DXHANDLE m_NumParallelLight, m_NumPointLight, m_NumSpotLight;
    D3DXHANDLE m_PointLightFallOffEnd, m_PointLightFallOffScale;
    D3DXHANDLE m_SpotLightFallOffEnd, m_SpotLightFallOffScale, m_SpotLightAngleScale;
    // Pixel table.
    D3DXHANDLE m_TexBaseAlpha;
    D3DXHANDLE m_TexDecalAlpha[3];
    D3DXHANDLE m_TexShininessLevel, m_TexDualParaboloidLevel, m_TexAddLevel;
    D3DXHANDLE m_TexShadowColor[2];
    D3DXHANDLE m_DualParaboloidMatrix;
    // Both.
    D3DXHANDLE m_TexUserParam[8];
    D3DXHANDLE m_UserUniform;
};

struct XwShaderProgram {
    XwShaderKey m_Key;
    int32_t m_Compiled;  // 1: shaders present
    IDirect3DVertexShader9* m_VertexShader;
    IDirect3DPixelShader9* m_PixelShader;
    ID3DXConstantTable* m_VertexConstants;
    ID3DXConstantTable* m_PixelConstants;
    XwUniformHandles m_Vertex;
    XwUniformHandles m_Pixel;
};

struct XwShaderCompileResult {
    int32_t m_Success;  // 1 = ok
    IDirect3DVertexShader9* m_VertexShader;
    IDirect3DPixelShader9* m_PixelShader;
    ID3DXConstantTable* m_VertexConstants;
    ID3DXConstantTable* m_PixelConstants;
};

// Bytes per table entry: a key slot and a program record.
inline constexpr int32_t kXwShaderEntryBytes = static_cast<int32_t>(sizeof(XwShaderKey) + sizeof(XwShaderProgram));
