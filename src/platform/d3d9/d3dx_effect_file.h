// The effect file of the D3DX effect stand-in: a text file of directive lines and GLSL sources.
//
// A directive is a line whose first character is '%'; every other line belongs to the source
// block opened last (lines before the first block are an error unless blank). Names are
// identifiers; numbers are decimal or 0x-hex.
//
// | directive                 | meaning                                                        |
// |---------------------------|----------------------------------------------------------------|
// | %effect 1                 | first line: the format and its version                         |
// | %source                   | opens the shared GLSL source (one per file, before techniques) |
// | %technique <name>         | opens a technique; its passes follow                           |
// | %pass <name>              | opens a pass of the current technique                          |
// | %vertex <entry>           | the pass's vertex entry in the shared source                   |
// | %pixel <entry>            | the pass's pixel entry in the shared source                    |
// | %state <state> <value>    | a render state the pass sets: a D3DRS_ name without its prefix |
// |                           | (ZWRITEENABLE) or a number; the value a number, TRUE, FALSE, a |
// |                           | D3DBLEND_ / D3DCULL_ / D3DCMP_ / D3DBLENDOP_ name without its  |
// |                           | prefix (SRCALPHA, NONE, LESSEQUAL, ADD)                        |
// | %# <text>                 | a comment                                                      |
//
// The source is compiled once per entry like a D3DXCompileShader source (XW_VERTEX_SHADER or
// XW_PIXEL_SHADER and XW_ENTRY_<entry> defined). Every pass needs both entries. Limits: 64
// techniques, 16 passes per technique, 64 states per pass, 1 MiB of file.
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

struct EffectFilePass {
    std::string name;
    std::string vertexEntry;
    std::string pixelEntry;
    std::vector<EffectFileState> states;
};

struct EffectFileTechnique {
    std::string name;
    std::vector<EffectFilePass> passes;
};

struct EffectFile {
    std::string source;
    std::vector<EffectFileTechnique> techniques;
};

inline constexpr size_t kEffectFileMaxBytes = size_t(1) << 20;

// False with a message naming the line ("line 7: %pass outside a technique") for a file that
// does not follow the table above.
bool ParseEffectFile(const char* data, size_t size, EffectFile* out, std::string* error);

}  // namespace d3d9
