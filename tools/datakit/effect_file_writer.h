// Writer of HLSL effect files for the D3DX effect stand-in: a source of parameters and entry
// points followed by technique blocks of passes with their compiled entries and render states.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace effectfile {

struct Pass {
    std::string name = "P0";
    std::string vertexEntry = "MainVS";
    std::string pixelEntry = "MainPS";
    // (state, value) words as written in a pass: {"ZWriteEnable", "FALSE"}.
    std::vector<std::pair<std::string, std::string>> states;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
};

// Entries compile as vs_3_0 and ps_3_0; an empty entry leaves its shader line out.
std::string Write(const std::string& source, const std::vector<Technique>& techniques);

// A source with the vertex entry MainVS (POSITION through gWVP) and the pixel entries MainPS
// (gColor times gTint), RedPS (opaque red) and TexPS (texture gTex through sampler TexSampler,
// point filtered and clamped, over the quad).
const char* SimpleSource();

}  // namespace effectfile
