// Writer of effect files for the D3DX effect stand-in: a shared GLSL source and techniques of
// passes with their entries and render states, written in the directive format the reader takes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace effectfile {

struct Pass {
    std::string name = "P0";
    std::string vertexEntry = "MainVS";
    std::string pixelEntry = "MainPS";
    // (state, value) words as written after %state: {"ZWRITEENABLE", "FALSE"}.
    std::vector<std::pair<std::string, std::string>> states;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
};

std::string Write(const std::string& source, const std::vector<Technique>& techniques);

// A source with the vertex entry MainVS (POSITION through gWVP) and the pixel entries MainPS
// (gColor times gTint), RedPS (opaque red) and TexPS (gTex over the quad).
const char* SimpleSource();

}  // namespace effectfile
