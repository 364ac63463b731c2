// Built-in programs for draws without shaders: pre-transformed vertices through texture stage 0
// with the stage's colour and alpha operations, and the alpha test every pixel program carries.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3dx_shader.h"
#include "platform/d3d9/gl_backend_impl.h"

namespace d3d9::gl {


namespace {

// Turns a pre-transformed pixel position into clip space. a_Position.w holds the reciprocal of w,
// so the shader inverts it and multiplies x, y and z by it; GL's own divide then gives back the
// computed position, and the varyings are interpolated with perspective. A w of zero counts as 1
// and an empty depth range gives depth 0, so neither divides by zero. With a viewport of 0, 0,
// 640, 480, x = 319.5 becomes 320 / 640 * 2 - 1 = 0, the middle; y is flipped because it grows
// downwards on the screen.
const char* const kFixedVertex = R"(#version 450 core
layout(location = 0) in vec4 a_Position;
layout(location = 4) in vec4 a_Color0;
layout(location = 5) in vec4 a_Color1;
layout(location = 8) in vec4 a_TexCoord0;
uniform vec4 xw_Viewport;    // x, y, width, height
uniform vec2 xw_DepthRange;  // MinZ, MaxZ
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 v_Color0;
layout(location = 1) out vec4 v_Color1;
layout(location = 2) out vec4 v_TexCoord0;
void main() {
    // Screen pixels have their centres on integers; GL samples at +0.5 (a little less vertically,
    // so that centres on a horizontal edge follow the top-left rule).
    float w = a_Position.w != 0.0 ? 1.0 / a_Position.w : 1.0;
    vec2 ndc = vec2((a_Position.x + 0.5 - xw_Viewport.x) / xw_Viewport.z * 2.0 - 1.0,
                    1.0 - (a_Position.y + 0.5 - 1.0 / 128.0 - xw_Viewport.y) / xw_Viewport.w * 2.0);
    float range = xw_DepthRange.y - xw_DepthRange.x;
    float z = range != 0.0 ? (a_Position.z - xw_DepthRange.x) / range : 0.0;
    gl_Position = vec4(ndc * w, z * w, w);
    v_Color0 = a_Color0;
    v_Color1 = a_Color1;
    v_TexCoord0 = a_TexCoord0;
}
)";

// Computes one texture stage. In an argument the low four bits choose the source, 16 inverts it
// and 32 then spreads its alpha to every channel: 18 is 2 + 16, one minus the texture. Unlisted
// sources fall back to v_Color0 and unlisted operations to a product. A missing texture reads as
// white, which leaves the other factor of a product unchanged. The result is clamped before the
// alpha test because operations can leave the range: operation 6 on 0.8 and 0.5 gives 1.6, stored
// as 1. xw_ApplyAlphaTest is only declared here, so its definition must be appended.
const char* const kFixedPixel = R"(#version 450 core
layout(location = 0) in vec4 v_Color0;
layout(location = 1) in vec4 v_Color1;
layout(location = 2) in vec4 v_TexCoord0;
layout(location = 0) out vec4 xw_Color0;
layout(binding = 0) uniform sampler2D xw_Texture0;
uniform int xw_HasTexture0;
uniform ivec3 xw_Stage0;       // colour op, arg1, arg2
uniform ivec3 xw_Stage0Alpha;  // alpha op, arg1, arg2
uniform vec4 xw_TextureFactor;
void xw_ApplyAlphaTest(float alpha);
vec4 Arg(int a, vec4 tex) {
    int sel = a & 15;
    vec4 v = sel == 2 ? tex : sel == 3 ? xw_TextureFactor : sel == 4 ? v_Color1 : v_Color0;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}
vec4 Op(int op, vec4 a1, vec4 a2) {
    switch (op) {
        case 1: return v_Color0;
        case 2: return a1;
        case 3: return a2;
        case 4: return a1 * a2;
        case 5: return 2.0 * a1 * a2;
        case 6: return 4.0 * a1 * a2;
        case 7: return a1 + a2;
        case 8: return a1 + a2 - vec4(0.5);
        case 9: return 2.0 * (a1 + a2 - vec4(0.5));
        case 10: return a1 - a2;
        case 11: return a1 + a2 - a1 * a2;
        case 12: return mix(a2, a1, v_Color0.a);
        case 13: return mix(a2, a1, a1.a);
        case 14: return mix(a2, a1, xw_TextureFactor.a);
        default: return a1 * a2;
    }
}
void main() {
    vec4 tex = xw_HasTexture0 != 0 ? texture(xw_Texture0, v_TexCoord0.xy) : vec4(1.0);
    vec3 rgb = Op(xw_Stage0.x, Arg(xw_Stage0.y, tex), Arg(xw_Stage0.z, tex)).rgb;
    float a = Op(xw_Stage0Alpha.x, Arg(xw_Stage0Alpha.y, tex), Arg(xw_Stage0Alpha.z, tex)).a;
    xw_Color0 = clamp(vec4(rgb, a), 0.0, 1.0);
    xw_ApplyAlphaTest(xw_Color0.a);
}
)";

// Builds a separable program of a single stage, which the caller then owns. On failure it returns
// 0 and overwrites *log, so log must not be null; on success *log is left as it was.
GLuint Compile(const Api& gl, GLenum stage, const std::string& source, std::string* log) {
    DriverAllocations driver;
    const char* text = source.c_str();
    const GLuint program = gl.CreateShaderProgramv(stage, 1, &text);
    // Starts as false because glCreateShaderProgramv can itself return 0: the status query then
    // fails without writing, and the failure path below still runs. Errors of compiling and of
    // linking both show up in this one status.
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        // Zero-filled, so it is a valid string even if GL writes nothing; a longer log is cut to
        // 2047 characters.
        char buffer[2048] = {};
        gl.GetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        *log = buffer;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

// The back end whose context Reflect compiles in, or null when there is none. It is a plain
// pointer without ownership, so reflecting has to be turned off before that back end goes away.
GlBackend* g_ReflectingBackend = nullptr;
// GL programs held for application shaders, counting the variants without the alpha test
// separately. Built and WithoutAlphaTestOf raise it and DeleteShaderPrograms lowers it; the
// built-in programs and those Reflect makes for a moment are not in it.
uint64_t g_ShaderPrograms = 0;

// Compiles the GLSL only to ask GL which uniforms survived, then deletes the program. With no
// reflecting back end it succeeds and leaves `active` untouched, so true alone does not mean that
// names were collected. Names are appended to whatever `active` already holds.
bool Reflect(bool pixel, const std::string& glsl, std::vector<std::string>* active, std::string* log) {
    if (!g_ReflectingBackend) {
        return true;
    }
    const Api& gl = g_ReflectingBackend->gl();
    const GLuint program = Compile(gl, pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, glsl, log);
    if (!program) {
        return false;
    }
    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        // Arrays of plain types answer as "name[0]"; struct members keep their full path
        // ("u_LightSource[1].diffuse"), as the constant table names them.
        std::string n = name;
        // "c[0]" becomes "c", while "[0]" in the middle of a path stays. The length test keeps at
        // least one character of the name.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        active->push_back(n);
    }
    gl.DeleteProgram(program);
    return true;
}

}  // namespace

// The last back end to turn this on wins. Turning it off has an effect only for the back end that
// is registered, so one that shuts down late does not remove the reflector of its successor.
void GlBackend::SetReflecting(bool on) {
    if (on) {
        g_ReflectingBackend = this;
        SetShaderReflector(Reflect);
    } else if (g_ReflectingBackend == this) {
        g_ReflectingBackend = nullptr;
        SetShaderReflector(nullptr);
    }
}

// Compiles both built-in programs before testing either. They share one log, so if both fail the
// message logged is that of the pixel program. The uniform locations are looked up only once both
// exist.
bool GlBackend::CreateFixedPrograms() {
    std::string log;
    m_FixedVertex.program = Compile(m_Gl, GL_VERTEX_SHADER, kFixedVertex, &log);
    // The alpha test's text goes after the shader, whose forward declaration lets main call it;
    // without this text the program would not link.
    const std::string pixel = std::string(kFixedPixel) + AlphaTestGlsl();
    m_FixedPixel.program = Compile(m_Gl, GL_FRAGMENT_SHADER, pixel, &log);
    if (!m_FixedVertex.program || !m_FixedPixel.program) {
        Log("built-in program: %s", log.c_str());
        return false;
    }
    m_FixedPixel.pixel = true;
    // A uniform that GL optimised away has location -1, and setting that location is silently
    // ignored, so the results need no check.
    m_FixedViewport = m_Gl.GetUniformLocation(m_FixedVertex.program, "xw_Viewport");
    m_FixedDepthRange = m_Gl.GetUniformLocation(m_FixedVertex.program, "xw_DepthRange");
    m_FixedStage = m_Gl.GetUniformLocation(m_FixedPixel.program, "xw_Stage0");
    m_FixedStageAlpha = m_Gl.GetUniformLocation(m_FixedPixel.program, "xw_Stage0Alpha");
    m_FixedHasTexture = m_Gl.GetUniformLocation(m_FixedPixel.program, "xw_HasTexture0");
    m_FixedTextureFactor = m_Gl.GetUniformLocation(m_FixedPixel.program, "xw_TextureFactor");
    m_FixedPixel.alphaTest = m_Gl.GetUniformLocation(m_FixedPixel.program, "xw_AlphaTest");
    return true;
}

// A program's uniforms, samplers and the back end's own uniforms, looked up from its GL program.
ProgramInfo GlBackend::DescribeProgram(GLuint program, const ShaderCode& code) {
    ProgramInfo info;
    info.program = program;
    info.pixel = code.pixel;
    // Constants the compiled program does not use have no location and are dropped here, so both
    // loops below see live uniforms only. The pointers refer into code.constants, which must stay
    // unchanged during this call.
    std::vector<std::pair<const ShaderConstant*, GLint>> found;
    for (const ShaderConstant& c : code.constants) {
        const GLint location = m_Gl.GetUniformLocation(program, c.name.c_str());
        if (location >= 0) found.emplace_back(&c, location);
    }
    // Samplers are bound to the unit of their register once; vertex samplers use the vertex
    // texture slots after the pixel samplers and the displacement sampler.
    for (const auto& [c, location] : found) {
        if (!c->isSampler) continue;
        // Pixel sampler 3 goes to unit 3, vertex sampler 0 to unit kPixelSamplers + 1. The unit is
        // stored in the program object itself, which is why it need not be sent again for each
        // draw.
        const GLint unit = static_cast<GLint>(c->registerIndex + (code.pixel ? 0 : kPixelSamplers + 1));
        m_Gl.ProgramUniform1i(program, location, unit);
    }
    const UINT limit = code.pixel ? kPixelConstants : kVertexConstants;
    for (const auto& [constant, location] : found) {
        const ShaderConstant& c = *constant;
        if (c.isSampler || c.registerIndex >= limit) continue;
        // A constant that starts inside the register file but runs past its end is cut. If the
        // limit were 256, four registers from 254 would become two. The test above has to come
        // first, or the unsigned subtraction would wrap.
        const UINT count = std::min(c.registerCount, limit - c.registerIndex);
        const bool matrix4 = c.isMatrix && c.rows == 4 && c.columns == 4;
        size_t floats = size_t{count} * 4;
        // GL takes 16 floats for each 4x4 matrix, even where the constant table lists fewer
        // registers. A single matrix with three registers gives max(12, 16) = 16 floats, so the
        // upload also covers the fourth row. The space up to the end of the register file still
        // bounds this.
        if (matrix4) floats = std::max(floats, std::min(size_t{c.elements} * 16, size_t{limit - c.registerIndex} * 4));
        // No registers: nothing to send, ever.
        if (floats == 0) continue;
        UniformUpload u;
        u.location = location;
        u.elements = static_cast<GLsizei>(c.elements);
        u.registerIndex = static_cast<uint16_t>(c.registerIndex);
        u.count = static_cast<uint16_t>(count);
        u.floats = static_cast<uint16_t>(floats);
        u.columns = static_cast<uint8_t>(std::min<UINT>(c.columns, 4));
        // The order decides: integers come first whatever their dimensions, then the exact 4x4 and
        // 3x3 matrices. What remains is sorted by width, so a matrix of three rows and four
        // columns is sent as Vector4.
        if (c.isInt) {
            u.shape = UniformUpload::Shape::Int;
        } else if (matrix4) {
            u.shape = UniformUpload::Shape::Matrix4;
        } else if (c.isMatrix && c.rows == 3 && c.columns == 3) {
            u.shape = UniformUpload::Shape::Matrix3;
        } else if (c.columns == 4) {
            u.shape = UniformUpload::Shape::Vector4;
        } else {
            u.shape = UniformUpload::Shape::Columns;
        }
        // Marks each block of registers that this upload reads, counting from the rounded-up float
        // count rather than from `count`, so a widened matrix is covered in full. If a block had 4
        // registers, 16 floats from register 6 would span registers 6 to 9, blocks 1 and 2, and
        // set the bits 0b110. The mask has 64 bits, so block numbers must stay below 64.
        const UINT firstBlock = c.registerIndex / kConstantBlock;
        const UINT lastBlock = static_cast<UINT>((c.registerIndex + (floats + 3) / 4 - 1) / kConstantBlock);
        for (UINT b = firstBlock; b <= lastBlock; ++b) u.blocks |= uint64_t{1} << b;
        // An offset and not a pointer, because the resize below and those of later uploads may
        // move the storage.
        u.sentAt = static_cast<uint32_t>(info.sent.size());
        info.sent.resize(info.sent.size() + floats);
        info.uploadBlocks |= u.blocks;
        info.uploads.push_back(u);
    }
    info.alphaTest = m_Gl.GetUniformLocation(program, "xw_AlphaTest");
    info.pixelOffset = m_Gl.GetUniformLocation(program, "xw_PixelOffset");
    info.pointSprite = m_Gl.GetUniformLocation(program, "xw_PointSprite");
    return info;
}

// Only reserves a slot; the GL program is compiled by Built or WithoutAlphaTestOf when one is
// first asked for. m_BackendName is the slot's index plus one, so that 0 can mean no slot: the
// first shader gets name 1 and index 0. A shader that already has a name keeps its slot and gets a
// fresh, unbuilt entry there.
HRESULT GlBackend::CreateShader(Shader* shader) {
    auto pending = std::make_unique<ProgramInfo>();
    pending->pixel = shader->Code().pixel;
    if (shader->m_BackendName == 0) {
        if (m_FreeProgramSlots.empty()) {
            m_Programs.emplace_back();
            shader->m_BackendName = static_cast<uint32_t>(m_Programs.size());
        } else {
            shader->m_BackendName = m_FreeProgramSlots.back();
            m_FreeProgramSlots.pop_back();
        }
    }
    m_Programs[shader->m_BackendName - 1] = std::move(pending);
    return D3D_OK;
}

// Compiles the full program on the first call and returns null whenever there is no usable one.
// `built` is set before the attempt, so a shader that fails is logged once and not compiled again
// at each draw. An object that is null or no Shader also gives null, without a message.
ProgramInfo* GlBackend::Built(ProgramInfo* info, const Object* shader) {
    if (!info->built) {
        info->built = true;
        const auto* owner = dynamic_cast<const Shader*>(shader);
        const ShaderCode* code = owner != nullptr ? &owner->Code() : nullptr;
        std::string log;
        const GLuint program =
            code != nullptr ? Compile(m_Gl, code->pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, code->glsl, &log) : 0;
        if (program) {
            ++g_ShaderPrograms;
            // The variant without the alpha test may have come first: it stays.
            std::unique_ptr<ProgramInfo> variant = std::move(info->withoutAlphaTest);
            const bool variantTried = info->variantTried;
            *info = DescribeProgram(program, *code);
            // The assignment above replaced the whole structure, so the flags and the saved
            // variant are put back. Without this the next call would compile again and the
            // variant's program name would be lost.
            info->built = true;
            info->withoutAlphaTest = std::move(variant);
            info->variantTried = variantTried;
        } else if (code != nullptr) {
            Log("shader does not compile on GL: %s", log.c_str());
        }
    }
    return info->program != 0 ? info : nullptr;
}

// Deletes the full program and its variant, either of which may be missing. Entries with program 0
// were never built or failed to build and were not counted, so skipping them keeps
// g_ShaderPrograms right. `info` still holds the old names afterwards and must not be used for
// drawing.
void GlBackend::DeleteShaderPrograms(const ProgramInfo& info) {
    for (const ProgramInfo* held : {&info, static_cast<const ProgramInfo*>(info.withoutAlphaTest.get())}) {
        if (held == nullptr || held->program == 0) continue;
        m_Gl.DeleteProgram(held->program);
        --g_ShaderPrograms;
    }
}

// Returns the variant without the alpha test, or else the full program, or null if that fails too.
// The variant is tried once, whatever the outcome. An empty source means there is no variant to
// compile and is not logged. The variant has a ProgramInfo of its own because GL keeps uniform
// locations and values per program.
ProgramInfo* GlBackend::WithoutAlphaTestOf(ProgramInfo* pixel, const Object* shader) {
    if (!pixel->variantTried) {
        pixel->variantTried = true;
        const auto* owner = dynamic_cast<const Shader*>(shader);
        const std::string source = owner != nullptr ? WithoutAlphaTest(owner->Code().glsl) : std::string();
        std::string log;
        const GLuint program = source.empty() ? 0 : Compile(m_Gl, GL_FRAGMENT_SHADER, source, &log);
        if (program) {
            ++g_ShaderPrograms;
            pixel->withoutAlphaTest = std::make_unique<ProgramInfo>(DescribeProgram(program, owner->Code()));
            // DescribeProgram leaves this unset; with it set, Built would return the variant as it
            // is instead of compiling the full source over it.
            pixel->withoutAlphaTest->built = true;
        } else if (!source.empty()) {
            // The program with the test works for every draw, only more slowly.
            Log("a pixel shader without its alpha test does not compile on GL: %s", log.c_str());
        }
    }
    if (pixel->withoutAlphaTest) return pixel->withoutAlphaTest.get();
    // Reached only without a variant, so a shader drawn solely through a working variant never
    // costs a second compile here.
    return Built(pixel, shader);
}

}  // namespace d3d9::gl

namespace d3d9 {

uint64_t LiveShaderPrograms() { return gl::g_ShaderPrograms; }

}  // namespace d3d9
