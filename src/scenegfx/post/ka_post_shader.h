// A post-shader record: a vertex and a pixel shader with their constant tables and up to 32
// constant slots per stage. Primitive batches carry copies of it (program 21 binds the shaders
// and sets the slot values; program 23 calls the draw callback).
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_shader.h"

class IDirect3DVertexShader9;
class IDirect3DPixelShader9;

inline constexpr int32_t KA_POST_SHADER_SLOTS = 32;

struct KaPostShader {
    void (*drawCallback)();
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    ID3DXConstantTable* vertexConstants;
    ID3DXConstantTable* pixelConstants;
    D3DXHANDLE vertexHandles[KA_POST_SHADER_SLOTS];  // null: slot not in use
    uint32_t vertexReserved[KA_POST_SHADER_SLOTS];
    float vertexValues[KA_POST_SHADER_SLOTS];
    D3DXHANDLE pixelHandles[KA_POST_SHADER_SLOTS];
    uint32_t pixelReserved[KA_POST_SHADER_SLOTS];
    float pixelValues[KA_POST_SHADER_SLOTS];
};

inline constexpr int32_t KA_POST_SHADER_COUNT = 36;

// Assigns "kaxw_shader+" to the host folder and loads every record that has sources. Returns
// the result of the last load.
int32_t KaLoadPostShaders(const char* folder);
// Releases the shaders and constant tables of every record and sets them to null.
void KaReleasePostShaders();
// 1 when the file compiled into a shader stored in the record, else 0 after a message.
int32_t KaLoadPostVertexShader(KaPostShader* record, const char* fileName, const char* entry);
int32_t KaLoadPostPixelShader(KaPostShader* record, const char* fileName, const char* entry);
// Record n of the table; null outside 0..35.
KaPostShader* KaGetPostShader(int32_t n);
