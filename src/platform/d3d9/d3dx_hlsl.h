// HLSL (Shader Model 2 and 3) for the D3DX compile call: glslang's HLSL front end makes SPIR-V,
// SPIRV-Cross turns it into the GLSL 4.50 the GL back end runs, with the constants laid out in
// float4 registers as D3DX lays them out.
//
// Register rules (those of the D3DX compiler): only constants the entry point uses get
// registers. An explicit `register(cN)` / `register(sN)` is kept as written; the others take,
// in declaration order, the lowest run of free registers that holds them. A scalar or vector
// takes one register, an array one per element, a matrix one per column (column_major, the
// default) or per row (row_major), and each element of a matrix array as many. Samplers take
// sampler registers the same way.
//
// A struct constant takes, per element, one run of registers in which each member starts its own
// register; the table lists its members as "name[e].member". Int and bool constants are kept in
// float registers and converted where the code reads them: D3DX does so for SM3 wherever they are
// not loop counters, and the GL back end has no integer register file; the table describes them
// as int or bool in the float register set. Int and bool arrays and struct members are refused.
//
// In the GLSL the float registers are one array, xw_Registers, that the back end uploads as
// the register file; the table lists the game's constants over it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_resources.h"

struct D3DXMACRO;
class ID3DXInclude;

namespace d3d9::hlsl {

// The uniform that holds a stage's float registers.
inline constexpr const char* kRegisterFile = "xw_Registers";

// A register named in the source: `name : register(c4)` gives {"name", 'c', 4}.
struct ExplicitRegister {
    std::string name;
    char set;  // 'c' or 's'
    uint32_t index;
};

struct Spirv {
    std::vector<uint32_t> words;
    std::vector<ExplicitRegister> registers;
    std::vector<std::string> shadowMaps;  // samplers declared `name : SHADOWMAP`
};

// "#define NAME VALUE" lines of a D3DX macro list (a missing value is 1, line breaks in one become
// spaces); false with a message for a name that is not an identifier.
bool AppendMacroDefines(const D3DXMACRO* defines, std::string* out, std::string* errors);

// Front end: preprocesses (macros, the include handler) and compiles `entry` of `source`, named
// `sourceName` in messages. False with the messages, one line each, as
// "name(line): error: text".
bool CompileToSpirv(const std::string& source, const std::string& sourceName, const D3DXMACRO* defines,
                    ID3DXInclude* include, const std::string& entry, bool pixel, Spirv* out, std::string* errors);

// Int and bool members of the constant block become floats, converted to their type where they
// are read, as D3DX keeps such constants in float registers. `turned` gets the members' indices,
// true for a bool (glslang holds those as uint). False with a message for int or bool arrays and
// struct members, which stay refused.
bool IntConstantsToFloats(std::vector<uint32_t>* module, std::map<uint32_t, bool>* turned, std::string* errors);

// Samplers that read shadow maps: Direct3D 9 compares when a depth texture is bound, GL needs
// the comparing sampler type in the code. `sampler2D name : SHADOWMAP;` marks one (D3DX takes the
// semantic and ignores it); tex2Dproj(name, p) then compares p.z / p.w with the map at
// p.xy / p.w and returns the result in all four channels. p must be a float4 value of its own (a
// constant, an input, a variable): glslang drops a z built into the call. False with a message
// for other lookups of such a sampler.
bool ComparingSamplers(std::vector<uint32_t>* module, const std::vector<std::string>& names, std::string* errors);

// Back end: the GLSL and the constants of the compiled entry; false with a message.
bool TranslateToGlsl(const Spirv& spirv, bool pixel, ShaderCode* code, std::string* errors);

}  // namespace d3d9::hlsl
