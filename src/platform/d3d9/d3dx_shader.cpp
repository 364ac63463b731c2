// D3DXCompileShader over GLSL: includes, macros and entry selection, the register layout of the
// uniforms, and validation by the GL compiler when a context is up.
#include "platform/d3d9/d3dx_shader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "platform/d3d9/d3dx_hlsl.h"

namespace d3d9 {
namespace {

ShaderReflector g_Reflector = nullptr;

constexpr int kMaxIncludeDepth = 16;

bool ExpandIncludes(const std::string& source, ID3DXInclude* include, int depth, std::string* out,
                    std::string* errors) {
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line.compare(at, 8, "#include") == 0) {
            const size_t open = line.find_first_of("\"<", at + 8);
            const size_t close = open == std::string::npos ? open : line.find_first_of("\">", open + 1);
            if (close == std::string::npos) {
                *errors += "malformed #include: " + line + "\n";
                return false;
            }
            const std::string name = line.substr(open + 1, close - open - 1);
            LPCVOID data = nullptr;
            UINT bytes = 0;
            if (!include || depth >= kMaxIncludeDepth ||
                FAILED(include->Open(line[open] == '<' ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), nullptr, &data,
                                     &bytes))) {
                *errors += "cannot open include file '" + name + "'\n";
                return false;
            }
            const std::string text(static_cast<const char*>(data), bytes);
            include->Close(data);
            if (!ExpandIncludes(text, include, depth + 1, out, errors)) {
                return false;
            }
            continue;
        }
        if (at != std::string::npos && line.compare(at, 8, "#version") == 0) {
            *out += "\n";  // the compile writes its own version line
            continue;
        }
        *out += line;
        *out += '\n';
    }
    return true;
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

std::string StripComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

struct TypeShape {
    UINT rows;
    UINT columns;
    bool matrix;
    bool sampler;
    bool integer = false;
};

bool ShapeOf(const std::string& type, TypeShape* shape) {
    if (type == "float") *shape = {1, 1, false, false};
    else if (type == "int") *shape = {1, 1, false, false, true};
    else if (type == "vec2") *shape = {1, 2, false, false};
    else if (type == "vec3") *shape = {1, 3, false, false};
    else if (type == "vec4") *shape = {1, 4, false, false};
    else if (type == "mat4") *shape = {4, 4, true, false};
    else if (type == "mat3") *shape = {3, 3, true, false};
    else if (type.rfind("sampler", 0) == 0) *shape = {1, 1, false, true};
    else return false;
    return true;
}

// Integer values of the object-like macros of a source ("#define NAME 12"), so that array sizes
// and sampler bindings may name a macro.
using MacroValues = std::vector<std::pair<std::string, int>>;

MacroValues IntegerMacros(const std::string& text) {
    MacroValues values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string directive, name, value;
        words >> directive >> name >> value;
        if (directive != "#define" || value.empty()) continue;
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        if (end && *end == 0) values.emplace_back(name, static_cast<int>(v));
    }
    return values;
}

// An integer literal or a macro name; fallback when it is neither.
int IntegerOf(std::string token, const MacroValues& macros, int fallback) {
    token.erase(0, token.find_first_not_of(" \t"));
    token.erase(token.find_last_not_of(" \t") + 1);
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (!token.empty() && end && *end == 0) return static_cast<int>(v);
    for (auto it = macros.rbegin(); it != macros.rend(); ++it) {
        if (it->first == token) return it->second;
    }
    return fallback;
}

struct Member {
    std::string type;
    std::string name;
    UINT elements;
};

// "struct Name { type member; ... };" declarations of a source.
std::vector<std::pair<std::string, std::vector<Member>>> ParseStructs(const std::string& text, const MacroValues& macros) {
    std::vector<std::pair<std::string, std::vector<Member>>> structs;
    size_t at = 0;
    while ((at = text.find("struct", at)) != std::string::npos) {
        const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        const size_t open = text.find('{', at);
        const size_t close = open == std::string::npos ? open : text.find('}', open);
        if (!wordStart || close == std::string::npos) {
            at += 6;
            continue;
        }
        std::istringstream head(text.substr(at + 6, open - at - 6));
        std::string name;
        head >> name;
        std::vector<Member> members;
        std::istringstream body(text.substr(open + 1, close - open - 1));
        std::string declaration;
        while (std::getline(body, declaration, ';')) {
            std::istringstream words(declaration);
            std::string type, rest;
            words >> type;
            std::getline(words, rest);
            if (type.empty()) continue;
            std::istringstream names(rest);
            std::string item;
            while (std::getline(names, item, ',')) {
                const size_t bracket = item.find('[');
                std::string member = item.substr(0, bracket);
                member.erase(0, member.find_first_not_of(" \t\n"));
                member.erase(member.find_last_not_of(" \t\n") + 1);
                UINT elements = 1;
                if (bracket != std::string::npos) {
                    const size_t end = item.find(']', bracket);
                    elements = static_cast<UINT>(std::max(1, IntegerOf(item.substr(bracket + 1, end - bracket - 1), macros, 1)));
                }
                if (IsIdentifier(member)) members.push_back({type, member, elements});
            }
        }
        if (IsIdentifier(name)) structs.emplace_back(name, std::move(members));
        at = close + 1;
    }
    return structs;
}

// The uniforms of a source in declaration order with their registers. A uniform of a struct
// type becomes one constant per member (and per element), named as GL names them:
// "u_Fog.color", "u_LightSource[2].diffuse".
std::vector<ShaderConstant> ParseUniforms(const std::string& source, std::string* warnings) {
    std::vector<ShaderConstant> constants;
    const std::string text = StripComments(source);
    const MacroValues macros = IntegerMacros(text);
    const auto structs = ParseStructs(text, macros);
    UINT nextRegister = 0;
    UINT nextSampler = 0;
    auto add = [&](const std::string& name, const TypeShape& shape, UINT elements, int binding) {
        ShaderConstant c;
        c.name = name;
        c.elements = elements;
        c.rows = shape.rows;
        c.columns = shape.columns;
        c.isMatrix = shape.matrix;
        c.isSampler = shape.sampler;
        c.isInt = shape.integer;
        if (c.isSampler) {
            c.registerIndex = binding >= 0 ? static_cast<UINT>(binding) : nextSampler;
            c.registerCount = elements;
            nextSampler = c.registerIndex + elements;
        } else {
            c.registerIndex = nextRegister;
            c.registerCount = elements * shape.rows;
            nextRegister += c.registerCount;
        }
        constants.push_back(std::move(c));
    };
    size_t at = 0;
    while ((at = text.find("uniform", at)) != std::string::npos) {
        const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        const size_t end = text.find(';', at);
        if (!wordStart || end == std::string::npos) {
            at += 7;
            continue;
        }
        // An explicit layout binding gives a sampler its register.
        int binding = -1;
        const size_t lineStart = text.rfind('\n', at);
        const std::string prefix = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                               at - (lineStart == std::string::npos ? 0 : lineStart + 1));
        const size_t b = prefix.find("binding");
        if (b != std::string::npos) {
            const size_t eq = prefix.find('=', b);
            const size_t close = prefix.find_first_of(",)", eq);
            if (eq != std::string::npos) binding = IntegerOf(prefix.substr(eq + 1, close - eq - 1), macros, -1);
        }
        std::istringstream decl(text.substr(at + 7, end - at - 7));
        std::string type;
        decl >> type;
        if (type == "highp" || type == "mediump" || type == "lowp") decl >> type;
        std::string rest((std::istreambuf_iterator<char>(decl)), std::istreambuf_iterator<char>());
        at = end + 1;
        TypeShape shape;
        const auto structType = std::find_if(structs.begin(), structs.end(), [&](const auto& s) { return s.first == type; });
        if (structType == structs.end() && !ShapeOf(type, &shape)) {
            if (type != "{" && type.find('{') == std::string::npos) {
                *warnings += "uniform type '" + type + "' has no register; set it through GL state\n";
            }
            continue;
        }
        std::istringstream names(rest);
        std::string item;
        while (std::getline(names, item, ',')) {
            item.erase(0, item.find_first_not_of(" \t\n"));
            item.erase(item.find_last_not_of(" \t\n") + 1);
            UINT elements = 1;
            bool array = false;
            const size_t bracket = item.find('[');
            std::string name = item.substr(0, bracket);
            name.erase(name.find_last_not_of(" \t") + 1);
            if (bracket != std::string::npos) {
                const size_t close = item.find(']', bracket);
                elements = static_cast<UINT>(std::max(1, IntegerOf(item.substr(bracket + 1, close - bracket - 1), macros, 1)));
                array = true;
            }
            if (!IsIdentifier(name) || name.rfind("xw_", 0) == 0) {
                continue;  // the stand-in's own uniforms are not constants of the game
            }
            if (structType == structs.end()) {
                add(name, shape, elements, binding);
                continue;
            }
            for (UINT e = 0; e < elements; ++e) {
                const std::string element = array ? name + "[" + std::to_string(e) + "]" : name;
                for (const Member& m : structType->second) {
                    TypeShape memberShape;
                    if (ShapeOf(m.type, &memberShape)) add(element + "." + m.name, memberShape, m.elements, -1);
                }
            }
        }
    }
    return constants;
}

// Reassigns float registers in order over the constants that survived.
void Repack(std::vector<ShaderConstant>* constants) {
    UINT next = 0;
    for (ShaderConstant& c : *constants) {
        if (!c.isSampler) {
            c.registerIndex = next;
            next += c.registerCount;
        }
    }
}

const char* const kVertexPrelude = R"(out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };
uniform vec2 xw_PixelOffset;
#define XW_LOC_POSITION 0
#define XW_LOC_BLENDWEIGHT 1
#define XW_LOC_BLENDINDICES 2
#define XW_LOC_NORMAL 3
#define XW_LOC_COLOR0 4
#define XW_LOC_COLOR1 5
#define XW_LOC_TANGENT 6
#define XW_LOC_BINORMAL 7
#define XW_LOC_TEXCOORD0 8
)";

const char* const kPixelPrelude = R"(layout(location = 0) out vec4 xw_Color0;
void xw_ApplyAlphaTest(float alpha);
// Point sprites (D3DRS_POINTSPRITEENABLE on a point list): texture coordinates run across the
// point from (0, 0) at its upper-left corner (GL's point coordinates run the other way up under
// the upper-left clip origin).
uniform int xw_PointSprite;
vec4 xw_SpriteCoord(vec4 coord) {
    return xw_PointSprite != 0 ? vec4(gl_PointCoord.x, 1.0 - gl_PointCoord.y, 0.0, 1.0) : coord;
}
)";

}  // namespace

const char* AlphaTestGlsl() {
    return R"(
uniform ivec2 xw_AlphaTest;  // compare function (0 = off), reference 0..255
void xw_ApplyAlphaTest(float alpha) {
    if (xw_AlphaTest.x == 0) return;
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float r = float(xw_AlphaTest.y);
    bool pass;
    switch (xw_AlphaTest.x) {
        case 1: pass = false; break;
        case 2: pass = a < r; break;
        case 3: pass = a == r; break;
        case 4: pass = a <= r; break;
        case 5: pass = a > r; break;
        case 6: pass = a != r; break;
        case 7: pass = a >= r; break;
        default: pass = true; break;
    }
    if (!pass) discard;
}
)";
}

std::string WithoutAlphaTest(const std::string& glsl) {
    const std::string test = AlphaTestGlsl();
    if (glsl.size() < test.size() || glsl.compare(glsl.size() - test.size(), test.size(), test) != 0) return {};
    return glsl.substr(0, glsl.size() - test.size()) + "\nvoid xw_ApplyAlphaTest(float alpha) {}\n";
}

void SetShaderReflector(ShaderReflector reflector) { g_Reflector = reflector; }

// Builds the complete GLSL of one entry; false with messages in *errors.
bool BuildStageSource(const std::string& source, const D3DXMACRO* defines, ID3DXInclude* include,
                      const std::string& entry, bool pixel, std::string* glsl, std::string* errors);

bool BuildStageSource(const std::string& source, const D3DXMACRO* defines, ID3DXInclude* include,
                      const std::string& entry, bool pixel, std::string* glsl, std::string* errors) {
    if (!IsIdentifier(entry)) {
        *errors += "entry point '" + entry + "' is not a function name\n";
        return false;
    }
    std::string body;
    if (!ExpandIncludes(source, include, 0, &body, errors)) {
        return false;
    }
    std::string out = "#version 450 core\n";
    if (!hlsl::AppendMacroDefines(defines, &out, errors)) return false;
    out += pixel ? "#define XW_PIXEL_SHADER 1\n" : "#define XW_VERTEX_SHADER 1\n";
    out += "#define XW_ENTRY_" + entry + " 1\n";
    out += pixel ? kPixelPrelude : kVertexPrelude;
    const std::string callee = entry == "main" ? "xw_entry_main" : entry;
    if (entry == "main") out += "#define main xw_entry_main\n";
    out += "#line 1\n" + body;
    if (entry == "main") out += "#undef main\n";
    out += "void main() {\n    " + callee + "();\n";
    out += pixel ? "    xw_ApplyAlphaTest(xw_Color0.a);\n" : "    gl_Position.xy += xw_PixelOffset * gl_Position.w;\n";
    out += "}\n";
    *glsl = std::move(out);
    return true;
}

}  // namespace d3d9

namespace {

// Set while a caller that reports failures itself compiles (see CompileShaderUnlogged).
thread_local bool g_QuietFailures = false;

HRESULT Fail(const std::string& message, ID3DXBuffer** errors) {
    if (errors) {
        std::vector<uint8_t> bytes(message.begin(), message.end());
        bytes.push_back(0);
        *errors = new ID3DXBuffer(std::move(bytes));
    }
    if (!g_QuietFailures) d3d9::Log("D3DXCompileShader: %s", message.c_str());
    return E_FAIL;
}

bool IsHlslProfile(const std::string& profile) {
    for (const char* known : {"vs_1_1", "vs_2_0", "vs_2_a", "vs_2_sw", "vs_3_0", "ps_2_0", "ps_2_a", "ps_2_b", "ps_2_sw",
                              "ps_3_0"}) {
        if (profile == known) return true;
    }
    return false;
}

void Hand(const d3d9::ShaderCode& code, ID3DXBuffer** shader, ID3DXConstantTable** constants) {
    if (constants) *constants = new ID3DXConstantTable(code.pixel, code.constants);
    if (shader) *shader = new ID3DXBuffer(d3d9::PackShaderCode(code));
}

// D3DX messages name an in-memory source "memory".
HRESULT CompileHlsl(const std::string& text, const D3DXMACRO* defines, ID3DXInclude* include, const std::string& entry,
                    const std::string& profile, bool pixel, ID3DXBuffer** shader, ID3DXBuffer** errors,
                    ID3DXConstantTable** constants) {
    if (!IsHlslProfile(profile)) {
        return Fail("error: unknown or unsupported profile '" + profile + "'\n", errors);
    }
    std::string messages;
    d3d9::hlsl::Spirv spirv;
    d3d9::ShaderCode code;
    if (!d3d9::hlsl::CompileToSpirv(text, "memory", defines, include, entry, pixel, &spirv, &messages) ||
        !d3d9::hlsl::TranslateToGlsl(spirv, pixel, &code, &messages)) {
        return Fail(messages, errors);
    }
    if (d3d9::g_Reflector) {
        std::vector<std::string> active;
        std::string log;
        if (!d3d9::g_Reflector(pixel, code.glsl, &active, &log)) {
            return Fail("error: the GL compiler refuses the translated shader: " + log, errors);
        }
    }
    Hand(code, shader, constants);
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          LPCSTR entry, LPCSTR profile, DWORD, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants) {
    if (shader) *shader = nullptr;
    if (errors) *errors = nullptr;
    if (constants) *constants = nullptr;
    if (!source || !entry || !profile) {
        return D3DERR_INVALIDCALL;
    }
    const std::string prof = profile;
    const bool pixel = prof.rfind("ps_", 0) == 0;
    if (!pixel && prof.rfind("vs_", 0) != 0) {
        return Fail("unknown profile '" + prof + "'\n", errors);
    }
    std::string messages;
    d3d9::ShaderCode code;
    code.pixel = pixel;
    // The source ends at its first NUL: game file reads hand over zero-padded, sector-sized buffers.
    const void* nul = std::memchr(source, '\0', sourceLength);
    const size_t textLength = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - source) : sourceLength;
    const std::string text(source, textLength);
    if (!d3d9::hlsl::IsLegacyGlsl(text)) {
        return CompileHlsl(text, defines, include, entry, prof, pixel, shader, errors, constants);
    }
    if (!d3d9::BuildStageSource(text, defines, include, entry, pixel, &code.glsl, &messages)) {
        return Fail(messages, errors);
    }
    code.constants = d3d9::ParseUniforms(code.glsl, &messages);
    if (d3d9::g_Reflector) {
        std::string glslFull = code.glsl;
        if (pixel) {
            glslFull += d3d9::AlphaTestGlsl();
        }
        std::vector<std::string> active;
        std::string log;
        if (!d3d9::g_Reflector(pixel, glslFull, &active, &log)) {
            return Fail(log, errors);
        }
        std::vector<d3d9::ShaderConstant> kept;
        for (d3d9::ShaderConstant& c : code.constants) {
            if (std::find(active.begin(), active.end(), c.name) != active.end()) {
                kept.push_back(std::move(c));
            }
        }
        code.constants = std::move(kept);
        d3d9::Repack(&code.constants);
        code.glsl = std::move(glslFull);
    } else if (pixel) {
        code.glsl += d3d9::AlphaTestGlsl();
    }
    if (errors && !messages.empty()) {
        std::vector<uint8_t> bytes(messages.begin(), messages.end());
        bytes.push_back(0);
        *errors = new ID3DXBuffer(std::move(bytes));
    }
    if (constants) {
        *constants = new ID3DXConstantTable(pixel, code.constants);
    }
    if (shader) {
        *shader = new ID3DXBuffer(d3d9::PackShaderCode(code));
    }
    return D3D_OK;
}

HRESULT d3d9::CompileShaderUnlogged(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                                    LPCSTR entry, LPCSTR profile, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                    ID3DXConstantTable** constants) {
    g_QuietFailures = true;
    const HRESULT hr =
        D3DXCompileShader(source, sourceLength, defines, include, entry, profile, 0, shader, errors, constants);
    g_QuietFailures = false;
    return hr;
}

HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constants) {
    d3d9::ShaderCode code;
    if (!constants) return D3DERR_INVALIDCALL;
    if (!d3d9::UnpackShaderCode(function, &code)) {
        d3d9::Log("D3DXGetShaderConstantTable: the code is not compiled shader code");
        return D3DERR_INVALIDCALL;
    }
    *constants = new ID3DXConstantTable(code.pixel, code.constants);
    return D3D_OK;
}

ULONG ID3DXBuffer::Release() {
    const ULONG left = --m_RefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new ID3DXBuffer(std::vector<uint8_t>(bytes));
    return D3D_OK;
}
