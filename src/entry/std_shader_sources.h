// The standard shader's sources and the graphics library's matrix stack, loaded at start-up into
// the effect runtime's work heap and published by name for the shader generator to find.
#pragma once

#include <cstdint>

inline constexpr const char* kMatrixStackName = "XWG20_MATRIX_STACK";
inline constexpr const char* kStdShaderDataName = "STD_SHADER_DATA_BUFF";
inline constexpr const char* kStdVertexShaderFile = "fs/shader/xwstdshader.vs";
inline constexpr const char* kStdPixelShaderFile = "fs/shader/xwstdshader.ps";
inline constexpr int32_t kStdMatrixStackDepth = 256;

struct StdShaderDataBuff {
    uint32_t vertexSourceSize;
    uint32_t pixelSourceSize;
    const char* vertexSource;  // zero-terminated; null when the file could not be read
    const char* pixelSource;
    const char* folder;        // the program's folder, ending in "/"
    uint32_t reserved[8];
};

// False (with a message) when the work heap has no room or a source file cannot be read; an
// unreadable file leaves its text null and its size 0, and the record is published all the same.
bool LoadStdShaderSources();
void FreeStdShaderSources();
// The published record, or null before the load.
const StdShaderDataBuff* GetStdShaderDataBuff();
