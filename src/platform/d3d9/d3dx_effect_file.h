// The effect file of the D3DX effect stand-in: an HLSL effect (.fx) as D3DX reads it.
//
// The parser reads the file's top level and takes out what only the effect framework knows, so
// that the rest compiles as a plain HLSL source:
//   - global parameters `[uniform] TYPE Name[N] : SEMANTIC <annotations> = initial;` keep their
//     declaration; the semantic, the annotations and the initial value (numbers only: 1.0,
//     {1, 2, 3}, float3(1, 2, 3)) are recorded and blanked. `static` globals are code, not
//     parameters, and stay as written.
//   - `texture` objects are parameters only (a sampler's Texture state names them); their
//     declarations are blanked.
//   - `SAMPLERTYPE Name = sampler_state { Texture = <tex>; MinFilter = LINEAR; ... };` keeps
//     `SAMPLERTYPE Name;` and records the texture and the sampler states.
//   - `technique Name { pass Name { State = value; ... } ... }` is recorded and blanked; a pass
//     gives its shaders as `VertexShader = compile vs_3_0 Entry();` and
//     `PixelShader = compile ps_3_0 Entry();`.
// Blanked text becomes spaces with its line breaks kept, so the compiler's line numbers are the
// file's. State and value names are matched without regard to case, as D3DX matches them.
// Preprocessor lines pass to the compiler untouched; technique blocks are read before
// preprocessing, so they must not depend on macros. Limits: 64 techniques, 16 passes per
// technique, 64 states per pass, 1024 parameters, 1 MiB of file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct EffectFileState {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

struct EffectFileSamplerState {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};

struct EffectFileAnnotation {
    std::string type;
    std::string name;
    std::string value;  // the text after '=', as written
};

struct EffectFileParameter {
    enum class Kind { Numeric, Texture, Sampler };
    std::string name;
    std::string type;  // as written: "float4x4", "sampler2D", "texture"
    Kind kind = Kind::Numeric;
    std::string semantic;
    int line = 0;  // of the name
    std::vector<EffectFileAnnotation> annotations;
    std::vector<float> initial;  // empty: none given
    // Samplers: the texture parameter their Texture state names, and their other states.
    std::string texture;
    std::vector<EffectFileSamplerState> samplerStates;
    bool IsMatrix() const;
};

struct EffectFilePass {
    std::string name;
    std::string vertexEntry;
    std::string vertexProfile;
    std::string pixelEntry;
    std::string pixelProfile;
    int line = 0;  // of the pass's name
    std::vector<EffectFileState> states;
};

struct EffectFileTechnique {
    std::string name;
    std::vector<EffectFilePass> passes;
};

struct EffectFile {
    std::string source;  // the HLSL left for the compiler
    std::vector<EffectFileParameter> parameters;
    std::vector<EffectFileTechnique> techniques;
};

inline constexpr size_t kEffectFileMaxBytes = size_t(1) << 20;

// False with one line "name(line): error: text" for a file this cannot read; `name` is the
// file's name in messages.
bool ParseEffectFile(const char* data, size_t size, const std::string& name, EffectFile* out, std::string* error);

}  // namespace d3d9
