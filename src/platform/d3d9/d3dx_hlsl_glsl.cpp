// The SPIRV-Cross side of the HLSL compile: D3DX's register layout of the constants, D3D9's
// semantics mapped to the back end's locations, and GLSL 4.50 out.
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/d3dx_hlsl.h"
#include "platform/d3d9/d3dx_shader.h"
#include "platform/d3d9/gl_backend.h"

namespace d3d9::hlsl {
namespace {

// The vertex stage has sampler registers s0 to s3; Allocate gets this as its limit, while pixel
// shaders get kPixelSamplers.
constexpr uint32_t kVertexSamplers = 4;

// Semantics are compared as this pair, so the spelling in the source must be normalised first;
// ParseSemantic does that.
struct Semantic {
    std::string name;  // upper case, without the index: "TEXCOORD"
    uint32_t index = 0;
};

// Splits trailing digits off an upper-cased semantic: "texcoord3" gives {"TEXCOORD", 3}, and
// "NORMAL" keeps index 0. An empty string gives an empty name, which no location function matches,
// so Place later refuses the variable.
Semantic ParseSemantic(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
    Semantic s;
    s.name = text.substr(0, digits);
    // At most three digits are converted, so std::stoul cannot go out of range and throw.
    if (digits < text.size() && text.size() - digits <= 3) s.index = static_cast<uint32_t>(std::stoul(text.substr(digits)));
    // The Direct3D 10 names are folded into the Direct3D 9 ones after the index is split off, so
    // "SV_Target1" becomes COLOR with index 1. The code below tests only the Direct3D 9 names.
    if (s.name == "SV_POSITION") s.name = "POSITION";
    if (s.name == "SV_TARGET") s.name = "COLOR";
    if (s.name == "SV_DEPTH") s.name = "DEPTH";
    return s;
}

// Finds the attribute location for a vertex input by way of its declaration usage, the same key a
// vertex declaration uses. Returns -1 for an unknown name or an index that does not fit a BYTE;
// Place turns that into a message.
int VertexInputLocation(const Semantic& s) {
    static const std::pair<const char*, BYTE> kUsages[] = {
        {"POSITION", D3DDECLUSAGE_POSITION}, {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT},
        {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES}, {"NORMAL", D3DDECLUSAGE_NORMAL},
        {"PSIZE", D3DDECLUSAGE_PSIZE}, {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
        {"TANGENT", D3DDECLUSAGE_TANGENT}, {"BINORMAL", D3DDECLUSAGE_BINORMAL},
        {"POSITIONT", D3DDECLUSAGE_POSITIONT}, {"COLOR", D3DDECLUSAGE_COLOR},
        {"FOG", D3DDECLUSAGE_FOG}, {"DEPTH", D3DDECLUSAGE_DEPTH}};
    for (const auto& [name, usage] : kUsages) {
        // The range test comes before the cast because 256 would wrap to 0 and share a location
        // with index 0. Whole names are compared, so POSITION does not match POSITIONT.
        if (s.name == name) return s.index < 256 ? AttributeLocation(usage, static_cast<BYTE>(s.index)) : -1;
    }
    return -1;
}

// Locations between the stages, by semantic as D3D9 links them: COLOR0/1 at 0 and 1, TEXCOORD0..15
// from 2, then the rest.
int InterstageLocation(const Semantic& s) {
    // Vertex outputs and pixel inputs both come through this function, which is what makes
    // separately compiled stages meet: TEXCOORD3 is location 5 on either side. Changing a number
    // here moves it for both.
    if (s.name == "COLOR") return s.index < 2 ? static_cast<int>(s.index) : -1;
    if (s.name == "TEXCOORD") return s.index < 16 ? 2 + static_cast<int>(s.index) : -1;
    // The position in this list is part of the location: 18 is the first one after TEXCOORD15 (2 +
    // 15 = 17), so FOG is 18, NORMAL 19 and BLENDINDICES 23. Only index 0 of these is accepted.
    static const char* const kOthers[] = {"FOG", "NORMAL", "TANGENT", "BINORMAL", "BLENDWEIGHT", "BLENDINDICES"};
    for (size_t k = 0; k < std::size(kOthers); ++k) {
        if (s.name == kOthers[k]) return s.index == 0 ? 18 + static_cast<int>(k) : -1;
    }
    return -1;
}

// A constant or sampler to place: `count` registers, at `fixed` when the source names one.
struct Claim {
    std::string name;
    uint32_t count = 1;
    // -1 means the source names no register; Allocate then picks one. The signed 64-bit type holds
    // both that mark and any register index.
    int64_t fixed = -1;
    // Filled in by Allocate, and meaningful only when it returned true.
    uint32_t reg = 0;
};

// Places all claims in two passes: explicit ones first, so that the search for free runs cannot
// take a register the source names. With a (1 register), b at 0 (2 registers) and c (1 register),
// b gets 0 and 1, a gets 2 and c gets 3. The owner table points into `claims`, so the vector must
// not grow during the call.
bool Allocate(std::vector<Claim>& claims, uint32_t limit, const char* kind, std::string* errors) {
    std::vector<const Claim*> owner(limit, nullptr);
    for (Claim& c : claims) {
        if (c.fixed < 0) continue;
        // The sum is done in 64 bits, so a large explicit index cannot wrap round and pass the
        // test. A run may end exactly at the limit.
        if (c.fixed + c.count > limit) {
            *errors += "error: '" + c.name + "' does not fit in the " + kind + " registers at " + std::to_string(c.fixed) +
                       " (" + std::to_string(limit) + " registers)\n";
            return false;
        }
        c.reg = static_cast<uint32_t>(c.fixed);
        for (uint32_t r = c.reg; r < c.reg + c.count; ++r) {
            // Two explicit claims on one register are an error, never shared; the stored owner
            // serves to name the other constant in the message.
            if (owner[r]) {
                *errors += "error: the " + std::string(kind) + " registers of '" + owner[r]->name + "' and '" + c.name +
                           "' overlap\n";
                return false;
            }
            owner[r] = &c;
        }
    }
    for (Claim& c : claims) {
        if (c.fixed >= 0) continue;
        uint32_t r = 0;
        // First fit: the run of `count` registers starts at the lowest r where all are free. With
        // limit 4 and register 1 taken, a claim of 2 fails at r = 0 and r = 1 and lands on 2.
        for (; r + c.count <= limit; ++r) {
            if (std::all_of(owner.begin() + r, owner.begin() + r + c.count, [](const Claim* o) { return !o; })) break;
        }
        // The search leaves r past the last possible start only when nothing fitted, so this test
        // tells failure from a break. It also catches a claim larger than the whole file, for
        // which the loop never runs.
        if (r + c.count > limit) {
            *errors += "error: no room for '" + c.name + "' in the " + std::string(kind) + " registers\n";
            return false;
        }
        c.reg = r;
        std::fill(owner.begin() + r, owner.begin() + r + c.count, &c);
    }
    return true;
}

// The register the source gives this name, or -1 for none. The set letter is part of the key, so a
// 'c' register is not applied to a sampler; with several entries for a name the first one counts.
int64_t ExplicitIndex(const Spirv& spirv, const std::string& name, char set) {
    for (const ExplicitRegister& r : spirv.registers) {
        if (r.name == name && r.set == set) return r.index;
    }
    return -1;
}

// Swaps the line that declares `variable` as a stage input or output for `with`, which may itself
// hold several lines. The other lines are copied as they are, so uses of the name remain and are
// expanded by the macro that `with` defines.
std::string ReplaceDeclaration(const std::string& glsl, const std::string& variable, const std::string& with) {
    std::istringstream lines(glsl);
    std::string line;
    std::string out;
    const std::string tail = " " + variable + ";";
    while (std::getline(lines, line)) {
        // The length test keeps the compare offset from going below zero. A line such as "p =
        // xw_VPos;" has the same ending, so the "in " or "out " qualifier is needed to recognise a
        // declaration.
        const bool declaration = line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
                                 (line.find("in ") != std::string::npos || line.find("out ") != std::string::npos);
        out += declaration ? with : line;
        out += '\n';
    }
    return out;
}

// Compiles one shader, once. Registers, Samplers and Interface change names and decorations inside
// m_Glsl and collect facts in the members; compile() then prints the GLSL, and Run patches what
// decorations cannot express into the text.
class Translation {
public:
    Translation(const Spirv& spirv, std::vector<uint32_t> words, std::map<uint32_t, bool> turned, bool pixel,
                std::string* errors)
        : m_Spirv(spirv), m_Pixel(pixel), m_Errors(errors), m_Turned(std::move(turned)), m_Glsl(std::move(words)) {}

    // `code` is written only after every step has succeeded, so a failed run leaves the caller's
    // object as it was.
    bool Run(ShaderCode* code) {
        const auto active = m_Glsl.get_active_interface_variables();
        // Constants and samplers come from the active set, since unused ones get no register. The
        // interface check takes the full set, so an input the shader never reads still needs a
        // semantic with a place.
        const spirv_cross::ShaderResources used = m_Glsl.get_shader_resources(active);
        const spirv_cross::ShaderResources all = m_Glsl.get_shader_resources();
        std::vector<ShaderConstant> constants;
        // These must run before compile(), which prints the names, offsets, bindings and locations
        // they set. Their order also fixes the table's: the register file, the constants, then the
        // samplers.
        if (!Registers(used, &constants) || !Samplers(used, &constants) || !Interface(all)) return false;
        spirv_cross::CompilerGLSL::Options options;
        options.version = 450;
        options.es = false;
        options.separate_shader_objects = true;
        m_Glsl.set_common_options(options);
        std::string glsl = m_Glsl.compile();
        // The entry is renamed so that a new main, appended below, can call it and then do the
        // fixed-function work that has to follow the shader. The text must match SPIRV-Cross's
        // layout of main exactly.
        const std::string entry = "\nvoid main()\n{";
        const size_t at = glsl.find(entry);
        if (at == std::string::npos) {
            *m_Errors += "error: the translated shader has no main function\n";
            return false;
        }
        glsl.replace(at, entry.size(), "\nvoid xw_hlsl_main()\n{");
        // Done on the finished text because a macro cannot be put into the SPIR-V module.
        for (const auto& [variable, with] : m_Defines) glsl = ReplaceDeclaration(glsl, variable, with);
        if (m_RegisterFile > 0) {
            // The translator sizes the flattened block by its last member, which need not be the
            // one in the highest registers.
            const std::string declaration = "uniform vec4 " + std::string(kRegisterFile) + "[";
            const size_t from = glsl.find(declaration);
            const size_t to = from == std::string::npos ? from : glsl.find("];", from);
            if (to == std::string::npos) {
                *m_Errors += "error: the translated shader has no register file\n";
                return false;
            }
            // Replaces the text up to but not including "];", so only the size changes. With a
            // four-register matrix at c10 and a float4 declared last at c0, the array becomes
            // xw_Registers[14].
            glsl.replace(from, to - from, declaration + std::to_string(m_RegisterFile));
        }
        if (m_Pixel) {
            // The alpha test function is declared ahead of main because the text from
            // AlphaTestGlsl is appended after it.
            glsl += "void xw_ApplyAlphaTest(float alpha);\nvoid main()\n{\n    xw_hlsl_main();\n    xw_ApplyAlphaTest(";
            // Interface renames the COLOR0 output to xw_Color0, so its alpha can be named here. A
            // shader without that output passes 1.0.
            glsl += m_HasColor0 ? "xw_Color0.a" : "1.0";
            glsl += ");\n}\n";
            glsl += AlphaTestGlsl();
        } else {
            if (glsl.find("out gl_PerVertex") == std::string::npos) {
                // The block goes after the first line because GLSL wants #version before any
                // declaration.
                glsl.insert(glsl.find('\n') + 1, "\nout gl_PerVertex\n{\n    vec4 gl_Position;\n    float gl_PointSize;\n};\n");
            }
            // The offset is multiplied by w so that it survives the perspective division
            // unchanged: with w = 4 an offset of 0.01 adds 0.04, which divides back to 0.01.
            glsl += "uniform vec2 xw_PixelOffset;\nvoid main()\n{\n    xw_hlsl_main();\n"
                    "    gl_Position.xy += xw_PixelOffset * gl_Position.w;\n}\n";
        }
        code->pixel = m_Pixel;
        code->glsl = std::move(glsl);
        code->constants = std::move(constants);
        return true;
    }

private:
    // The float constants: D3DX's registers, and the block flattened to the register file.
    bool Registers(const spirv_cross::ShaderResources& used, std::vector<ShaderConstant>* constants) {
        for (const spirv_cross::Resource& block : used.uniform_buffers) {
            const std::string blockName = m_Glsl.get_name(block.base_type_id);
            // glslang gathers loose global constants in a block called $Global; any other block
            // comes from a cbuffer in the source.
            if (blockName != "$Global" && block.name != "$Global") {
                *m_Errors += "error: constant buffer '" + block.name + "': Shader Model 3 has none\n";
                return false;
            }
            const spirv_cross::SPIRType& type = m_Glsl.get_type(block.base_type_id);
            std::set<uint32_t> read;
            // Activity is counted per block member, so reading one element of an array or one
            // field of a struct makes the whole constant take registers.
            for (const spirv_cross::BufferRange& r : m_Glsl.get_active_buffer_ranges(block.id)) read.insert(r.index);
            std::vector<Claim> claims;
            std::vector<uint32_t> members;
            std::vector<std::vector<ShaderConstant>> found;  // per claim, registers from its start
            for (uint32_t i = 0; i < type.member_types.size(); ++i) {
                const std::string name = m_Glsl.get_member_name(block.base_type_id, i);
                // An unused constant gets no register; its place in the block is never read.
                m_Glsl.set_member_decoration(block.base_type_id, i, spv::DecorationOffset, 0);
                if (!read.count(i)) continue;
                std::vector<ShaderConstant> listed;
                const uint32_t count = m_Glsl.get_type(type.member_types[i]).basetype == spirv_cross::SPIRType::Struct
                                           ? StructConstant(type, i, name, &listed)
                                           : PlainConstant(type, i, name, &listed);
                if (count == 0) return false;
                // claims, members and found grow together and share the index k below. They follow
                // the member order of the block, which gives Allocate the declaration order it
                // needs.
                claims.push_back({name, count, ExplicitIndex(m_Spirv, name, 'c')});
                members.push_back(i);
                found.push_back(std::move(listed));
            }
            if (!Allocate(claims, m_Pixel ? kPixelConstants : kVertexConstants, "float", m_Errors)) return false;
            uint32_t file = 0;
            for (size_t k = 0; k < claims.size(); ++k) {
                // Until now the entries count registers from the start of their constant. A struct
                // member listed at 1 whose constant lands on c5 ends up at 6.
                for (ShaderConstant& c : found[k]) c.registerIndex += claims[k].reg;
                // One past the highest register in use, gaps included, since the array has to
                // reach that far.
                file = std::max(file, claims[k].reg + claims[k].count);
                // A register is 16 bytes, so c10 means offset 160. The flattened code derives its
                // array indices from these offsets, which ties the GLSL to the table.
                m_Glsl.set_member_decoration(block.base_type_id, members[k], spv::DecorationOffset, 16 * claims[k].reg);
            }
            // With no constant read there is nothing to flatten, and m_RegisterFile stays 0.
            if (claims.empty()) continue;
            m_RegisterFile = file;
            m_Glsl.set_name(block.id, kRegisterFile);
            m_Glsl.set_name(block.base_type_id, kRegisterFile);  // the flattened array takes the block's name
            m_Glsl.flatten_buffer_block(block.id);
            // The uniform array itself gets an entry too, as `file` float4 elements, ahead of the
            // constants that lie over it.
            ShaderConstant registers;
            registers.name = kRegisterFile;
            registers.elements = file;
            registers.registerCount = file;
            registers.rows = 1;
            registers.columns = 4;
            constants->push_back(std::move(registers));
            for (std::vector<ShaderConstant>& listed : found) {
                for (ShaderConstant& c : listed) constants->push_back(std::move(c));
            }
        }
        return true;
    }

    // The shape of a float constant of type `t`, member `index` of `parent`; false with a message.
    bool Shape(const spirv_cross::SPIRType& parent, uint32_t parentId, uint32_t index, const std::string& name,
               ShaderConstant* c) {
        const spirv_cross::SPIRType& t = m_Glsl.get_type(parent.member_types[index]);
        // Plain int and bool constants have already become floats in IntConstantsToFloats, so
        // whatever is still another type here is refused.
        if (t.basetype != spirv_cross::SPIRType::Float || t.width != 32) {
            *m_Errors += "error: constant '" + name + "': " +
                         (t.basetype == spirv_cross::SPIRType::Struct ? "structs inside structs are"
                                                                      : "only float, int and bool constants are") +
                         " supported\n";
            return false;
        }
        // A false array_size_literal means the size is a specialization constant, whose value is
        // not a fixed count.
        if (t.array.size() > 1 || (!t.array.empty() && !t.array_size_literal[0])) {
            *m_Errors += "error: constant '" + name + "': only one-dimensional arrays of a fixed size\n";
            return false;
        }
        c->name = name;
        // A size of 0 counts as one element, so a constant never ends up with no registers.
        c->elements = t.array.empty() ? 1 : std::max<uint32_t>(t.array[0], 1);
        c->isMatrix = t.columns > 1;
        // glslang's SPIR-V matrix is HLSL's transposed: a column_major HLSL matrix is a RowMajor
        // SPIR-V one, and its SPIR-V rows are the registers.
        const bool spirvRowMajor = m_Glsl.has_member_decoration(parentId, index, spv::DecorationRowMajor);
        c->isRowMajor = c->isMatrix && !spirvRowMajor;
        // `rows` counts registers per element and `columns` the floats used in each. A
        // column_major float4x3 arrives as 4 SPIR-V columns of 3 floats, marked RowMajor, and
        // gives 3 registers of 4 floats; declared row_major it gives 4 registers of 3.
        c->rows = c->isMatrix ? (spirvRowMajor ? t.vecsize : t.columns) : 1;
        c->columns = c->isMatrix ? (spirvRowMajor ? t.columns : t.vecsize) : t.vecsize;
        c->registerCount = c->elements * c->rows;
        // Element e must start at register e * rows, so the stride has to be 16 bytes per
        // register: 64 for an array of float4x4. Other strides cannot be described by the table.
        if (!t.array.empty() && m_Glsl.type_struct_member_array_stride(parent, index) != 16 * c->rows) {
            *m_Errors += "error: constant '" + name + "': an array whose elements do not start on registers\n";
            return false;
        }
        return true;
    }

    // A float, int or bool constant: its registers, or 0 after a message.
    uint32_t PlainConstant(const spirv_cross::SPIRType& block, uint32_t index, const std::string& name,
                           std::vector<ShaderConstant>* listed) {
        ShaderConstant c;
        if (!Shape(block, block.self, index, name, &c)) return 0;
        const auto turned = m_Turned.find(index);
        // Shape saw only the converted float; this puts the source's type back into the table. The
        // map is keyed by the member's index in the constant block, the same index used here.
        if (turned != m_Turned.end()) (turned->second ? c.isBool : c.isInt) = true;
        listed->push_back(c);
        return c.registerCount;
    }

    // A struct constant (or an array of them): each member starts its own register, and every
    // member of every element is listed as "name[e].member". Its registers, or 0 after a message.
    uint32_t StructConstant(const spirv_cross::SPIRType& block, uint32_t index, const std::string& name,
                            std::vector<ShaderConstant>* listed) {
        const uint32_t arrayType = block.member_types[index];
        const spirv_cross::SPIRType& type = m_Glsl.get_type(arrayType);
        if (type.array.size() > 1 || (!type.array.empty() && !type.array_size_literal[0])) {
            *m_Errors += "error: constant '" + name + "': only one-dimensional arrays of a fixed size\n";
            return 0;
        }
        // For an array of structs, `self` leads to the struct type itself, which carries the
        // member names and decorations; the array type has only the stride.
        const spirv_cross::SPIRType& members = m_Glsl.get_type(type.self);
        std::vector<ShaderConstant> shapes;
        uint32_t perElement = 0;
        for (uint32_t j = 0; j < members.member_types.size(); ++j) {
            ShaderConstant c;
            if (!Shape(members, type.self, j, m_Glsl.get_member_name(type.self, j), &c)) return 0;
            // Offsets are rewritten so that no two members share a register. For { float a; float3
            // b; } a goes to 0 and b to 16, making two registers per element.
            m_Glsl.set_member_decoration(type.self, j, spv::DecorationOffset, 16 * perElement);
            c.registerIndex = perElement;
            perElement += c.registerCount;
            shapes.push_back(std::move(c));
        }
        // Zero is the failure value of this function, so an empty struct needs its own message
        // before it gets that far.
        if (perElement == 0) {
            *m_Errors += "error: constant '" + name + "': an empty struct\n";
            return 0;
        }
        const uint32_t elements = type.array.empty() ? 1 : std::max<uint32_t>(type.array[0], 1);
        // The stride must follow the new member offsets, or indexing would read the wrong element.
        // Two registers per element give 32 bytes.
        if (!type.array.empty()) m_Glsl.set_decoration(arrayType, spv::DecorationArrayStride, 16 * perElement);
        for (uint32_t e = 0; e < elements; ++e) {
            for (const ShaderConstant& shape : shapes) {
                ShaderConstant c = shape;
                c.name = name + (type.array.empty() ? "" : "[" + std::to_string(e) + "]") + "." + shape.name;
                // Still relative to the constant's start: with two registers per element, the
                // second member of element 2 is at 2 * 2 + 1 = 5. Registers adds the base.
                c.registerIndex += e * perElement;
                listed->push_back(std::move(c));
            }
        }
        return elements * perElement;
    }

    bool Samplers(const spirv_cross::ShaderResources& used, std::vector<ShaderConstant>* constants) {
        if (!used.separate_images.empty() || !used.separate_samplers.empty()) {
            *m_Errors += "error: textures and samplers apart are Shader Model 4; use sampler2D / samplerCUBE and tex2D\n";
            return false;
        }
        std::vector<Claim> claims;
        for (const spirv_cross::Resource& s : used.sampled_images) {
            const spirv_cross::SPIRType& type = m_Glsl.get_type(s.type_id);
            // A sampler array takes one register per element, and the binding set below is that of
            // its first element.
            const uint32_t elements = type.array.empty() ? 1 : std::max<uint32_t>(type.array[0], 1);
            // One claim per resource in the same order, so that index k below refers to the same
            // sampler in both lists.
            claims.push_back({s.name, elements, ExplicitIndex(m_Spirv, s.name, 's')});
        }
        if (!Allocate(claims, m_Pixel ? kPixelSamplers : kVertexSamplers, "sampler", m_Errors)) return false;
        for (size_t k = 0; k < claims.size(); ++k) {
            const spirv_cross::Resource& s = used.sampled_images[k];
            // The unit the back end binds the sampler's register to (vertex samplers follow the
            // pixel samplers and the displacement sampler).
            m_Glsl.set_decoration(s.id, spv::DecorationBinding, claims[k].reg + (m_Pixel ? 0 : kPixelSamplers + 1));
            // The front end turns on automatic locations; dropping any that a sampler received
            // leaves the binding as what ties it to its unit.
            m_Glsl.unset_decoration(s.id, spv::DecorationLocation);
            ShaderConstant c;
            c.name = claims[k].name;
            c.isSampler = true;
            // The table keeps the Direct3D register, not the GL unit: vertex sampler s2 is listed
            // as 2 although it is bound at kPixelSamplers + 3.
            c.registerIndex = claims[k].reg;
            c.registerCount = claims[k].count;
            c.elements = claims[k].count;
            c.rows = 1;
            c.columns = 1;
            constants->push_back(std::move(c));
        }
        return true;
    }

    // Inputs and outputs at the locations their semantics give.
    bool Interface(const spirv_cross::ShaderResources& all) {
        for (const spirv_cross::Resource& v : all.stage_inputs) {
            // The semantic survives in the SPIR-V because the front end asks for the HLSL
            // functionality extension. A variable without one yields an empty string and is
            // refused by Place.
            const Semantic s = ParseSemantic(m_Glsl.get_decoration_string(v.id, spv::DecorationHlslSemanticGOOGLE));
            if (m_Pixel && (s.name == "VPOS" || s.name == "VFACE")) {
                // D3D9's pixel position is the pixel's corner, GL's its centre.
                const uint32_t size = m_Glsl.get_type(v.type_id).vecsize;
                const std::string variable = s.name == "VPOS" ? "xw_VPos" : "xw_VFace";
                // VFACE is only a sign, positive for front faces. For VPOS the half-pixel shift
                // makes the first pixel, whose gl_FragCoord is (0.5, 0.5), read as (0, 0).
                const std::string value = s.name == "VFACE" ? "(gl_FrontFacing ? 1.0 : -1.0)"
                                          : size == 2       ? "(gl_FragCoord.xy - vec2(0.5))"
                                                            : "vec4(gl_FragCoord.xy - vec2(0.5), gl_FragCoord.zw)";
                m_Glsl.set_name(v.id, variable);
                m_Glsl.unset_decoration(v.id, spv::DecorationLocation);
                // Run finds the declaration by this name, so it has to equal the one given to
                // set_name. The location is dropped because the declaration disappears.
                m_Defines.emplace_back(variable, "#define " + variable + " " + value);
                continue;
            }
            const int location = m_Pixel ? InterstageLocation(s) : VertexInputLocation(s);
            if (!Place(v, s, location, m_Pixel ? "pixel shader input" : "vertex shader input")) return false;
            if (m_Pixel && s.name == "TEXCOORD" && s.index == 0) SpriteCoordinates(v, location);
        }
        for (const spirv_cross::Resource& v : all.stage_outputs) {
            const Semantic s = ParseSemantic(m_Glsl.get_decoration_string(v.id, spv::DecorationHlslSemanticGOOGLE));
            if (!m_Pixel && s.name == "POSITION" && s.index == 0) {
                // Writes to the position output go straight to gl_Position through the macro, so
                // the main that Run appends can adjust it afterwards.
                m_Glsl.set_name(v.id, "xw_Position");
                m_Glsl.unset_decoration(v.id, spv::DecorationLocation);
                m_Defines.emplace_back("xw_Position", "#define xw_Position gl_Position");
                continue;
            }
            int location = -1;
            if (m_Pixel) {
                // A pixel output's location is its render target: COLOR2 goes to target 2. An
                // index of kRenderTargets or more gets -1 and is refused.
                location = s.name == "COLOR" && s.index < kRenderTargets ? static_cast<int>(s.index) : -1;
                if (location == 0) {
                    m_Glsl.set_name(v.id, "xw_Color0");
                    m_HasColor0 = true;
                }
            } else {
                location = InterstageLocation(s);
            }
            if (!Place(v, s, location, m_Pixel ? "pixel shader output" : "vertex shader output")) return false;
        }
        return true;
    }

    // Point sprites (D3DRS_POINTSPRITEENABLE on a point list): the first texture coordinates run
    // across the point from (0, 0) at its upper-left corner (GL's point coordinates run the other
    // way up under the upper-left clip origin).
    void SpriteCoordinates(const spirv_cross::Resource& v, int location) {
        static const char* const kTypes[] = {"float", "vec2", "vec3", "vec4"};
        static const char* const kSprite[] = {"gl_PointCoord.x", "vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y)",
                                              "vec3(gl_PointCoord.x, 1.0 - gl_PointCoord.y, 0.0)",
                                              "vec4(gl_PointCoord.x, 1.0 - gl_PointCoord.y, 0.0, 1.0)"};
        // The component count picks the entry in both tables, so type and sprite expression agree.
        // An input of another shape keeps its ordinary interpolated value.
        const uint32_t size = m_Glsl.get_type(v.type_id).vecsize;
        if (size < 1 || size > 4 || !m_Glsl.get_type(v.type_id).array.empty()) return;
        const std::string variable = "xw_SpriteCoord0";
        m_Glsl.set_name(v.id, variable);
        // The real input moves to a name ending in _In, and the old name becomes a choice between
        // it and the point coordinates. TEXCOORD0 is location 2, so a float2 is declared as
        // "layout(location = 2) in vec2 xw_SpriteCoord0_In;". The macro does not touch the _In
        // name, because the preprocessor replaces whole tokens only.
        m_Defines.emplace_back(variable, "layout(location = " + std::to_string(location) + ") in " + kTypes[size - 1] + " " +
                                             variable + "_In;\nuniform int xw_PointSprite;\n#define " + variable +
                                             " (xw_PointSprite != 0 ? " + kSprite[size - 1] + " : " + variable + "_In)");
    }

    // The one place where a location of -1 becomes an error, for inputs and outputs of both
    // stages. Index 0 is left out of the message, so TEXCOORD0 appears as TEXCOORD.
    bool Place(const spirv_cross::Resource& v, const Semantic& s, int location, const char* what) {
        if (location < 0) {
            *m_Errors += std::string("error: ") + what + " '" + v.name + "' has semantic '" + s.name +
                         (s.index ? std::to_string(s.index) : "") + "', which has no place in Direct3D 9\n";
            return false;
        }
        m_Glsl.set_decoration(v.id, spv::DecorationLocation, static_cast<uint32_t>(location));
        return true;
    }

    // Held by reference, so the Spirv must outlive this object.
    const Spirv& m_Spirv;
    bool m_Pixel;
    std::string* m_Errors;
    std::map<uint32_t, bool> m_Turned;  // constant block members that were int (false) or bool (true)
    spirv_cross::CompilerGLSL m_Glsl;
    // Pairs of variable name and replacement text, filled by Interface and used by Run once the
    // GLSL exists.
    std::vector<std::pair<std::string, std::string>> m_Defines;  // declarations that become macros
    bool m_HasColor0 = false;
    // 0 means the shader reads no float constant; Run then looks for no array to resize.
    uint32_t m_RegisterFile = 0;  // float registers the code reads
};

}  // namespace

bool TranslateToGlsl(const Spirv& spirv, bool pixel, ShaderCode* code, std::string* errors) {
    // SPIRV-Cross reports modules it cannot handle by throwing; the catch below turns that into a
    // message and false, like the other failures.
    try {
        // The rewriting passes work on a copy, since the caller's module is const.
        std::vector<uint32_t> words = spirv.words;
        std::map<uint32_t, bool> turned;
        // Both passes must finish before Translation is built, because its compiler parses the
        // words in the constructor. `turned` carries the original types across, as the rewritten
        // module no longer shows them.
        if (!IntConstantsToFloats(&words, &turned, errors) || !ComparingSamplers(&words, spirv.shadowMaps, errors)) {
            return false;
        }
        Translation translation(spirv, std::move(words), std::move(turned), pixel, errors);
        return translation.Run(code);
    } catch (const std::exception& e) {
        *errors += std::string("error: ") + e.what() + "\n";
        return false;
    }
}

}  // namespace d3d9::hlsl
