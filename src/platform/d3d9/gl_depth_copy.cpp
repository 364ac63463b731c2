// StretchRect from a sampleable depth surface into a colour target. GL cannot blit depth into
// colour, so a small program of the back end's own draws the source rectangle into the
// destination rectangle, reading the depth with point sampling.
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/gl_backend_impl.h"

namespace d3d9::gl {

namespace {

// Needs no vertex buffer: vertex numbers 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1), in
// strip order. Number 2, for instance, lands at the bottom left of the viewport and reads u0, v1.
const char* const kDepthCopyVertex = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
uniform vec4 u_Source;  // u0, v0, u1, v1
layout(location = 0) out vec2 v_TexCoord;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    // Clip-space y grows upwards while surface rows (and v) run from the top.
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
    v_TexCoord = mix(u_Source.xy, u_Source.zw, corner);
}
)";

// Binding 0 is the texture unit that CopyDepthToColour binds. The depth goes into red and green,
// with blue 0 and alpha 1.
const char* const kDepthCopyPixel = R"(#version 450 core
layout(location = 0) in vec2 v_TexCoord;
layout(binding = 0) uniform sampler2D s_Depth;
layout(location = 0) out vec4 o_Color;
void main() {
    float depth = texture(s_Depth, v_TexCoord).r;
    o_Color = vec4(depth, depth, 0.0, 1.0);
}
)";

// Builds a separable program from one stage. A compile error also shows up as a failed link, and
// `linked` starts as GL_FALSE so that a query which writes nothing counts as failure too.
GLuint CompileDepthCopyStage(const Api& gl, GLenum stage, const char* text) {
    const GLuint program = gl.CreateShaderProgramv(stage, 1, &text);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

// Builds its GL objects on first use, then points the vertex stage at the source rectangle and
// draws one quad. The failure returns all come before the destination is bound, so a failed copy
// leaves it untouched.
HRESULT GlBackend::CopyDepthToColour(IDirect3DSurface9* source, const RECT& s, IDirect3DSurface9* dest,
                                     const RECT& d) {
    DriverAllocations driver;
    // The pipeline name doubles as the mark that everything below was built; after a failed build
    // it is still 0 and the next call tries again.
    if (m_DepthCopyPipeline == 0) {
        const GLuint vertex = CompileDepthCopyStage(m_Gl, GL_VERTEX_SHADER, kDepthCopyVertex);
        const GLuint pixel = CompileDepthCopyStage(m_Gl, GL_FRAGMENT_SHADER, kDepthCopyPixel);
        if (vertex == 0 || pixel == 0) {
            LogOnce("depth-copy-program", "the depth-to-colour copy program did not build");
            return D3DERR_INVALIDCALL;
        }
        m_Gl.CreateProgramPipelines(1, &m_DepthCopyPipeline);
        m_Gl.UseProgramStages(m_DepthCopyPipeline, GL_VERTEX_SHADER_BIT, vertex);
        m_Gl.UseProgramStages(m_DepthCopyPipeline, GL_FRAGMENT_SHADER_BIT, pixel);
        m_DepthCopyVertex = vertex;
        m_DepthCopySource = m_Gl.GetUniformLocation(vertex, "u_Source");
        m_Gl.CreateVertexArrays(1, &m_DepthCopyVao);
        m_Gl.CreateSamplers(1, &m_DepthCopySampler);
        m_Gl.SamplerParameteri(m_DepthCopySampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_Gl.SamplerParameteri(m_DepthCopySampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_Gl.SamplerParameteri(m_DepthCopySampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        m_Gl.SamplerParameteri(m_DepthCopySampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, reading a depth texture through a plain sampler2D gives undefined
        // results.
        m_Gl.SamplerParameteri(m_DepthCopySampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    GLuint depthTexture = 0;
    GLint level = 0;
    SurfaceTexture(source, &depthTexture, &level);
    const float width = static_cast<float>(source->Desc().Width),
                height = static_cast<float>(source->Desc().Height);
    if (depthTexture == 0 || width <= 0 || height <= 0) {
        return D3DERR_INVALIDCALL;
    }
    // Scales texels to the 0 to 1 range: on a surface 200 wide, a rectangle from 50 to 150 gives
    // 0.25 and 0.75. The check above keeps the divisors from being zero.
    const float rect[4] = {s.left / width, s.top / height, s.right / width, s.bottom / height};
    m_Gl.ProgramUniform4fv(m_DepthCopyVertex, m_DepthCopySource, 1, rect);

    m_GlState.BindDrawFramebuffer(SurfaceFramebuffer(dest));
    m_BoundKey = {};
    // The quad fills clip space, so the viewport alone places and scales it to the destination
    // rectangle.
    m_GlState.Viewport(d.left, d.top, d.right - d.left, d.bottom - d.top);
    m_GlState.Enable(GL_SCISSOR_TEST, false);
    m_GlState.Enable(GL_BLEND, false);
    m_GlState.Enable(GL_DEPTH_TEST, false);
    m_GlState.Enable(GL_STENCIL_TEST, false);
    m_GlState.Enable(GL_CULL_FACE, false);
    m_GlState.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_Gl.BindTextureUnit(0, depthTexture);
    // The bind above goes straight to GL, so the record of what unit 0 holds is updated by hand.
    m_BoundTextureNames[0] = depthTexture;
    m_Gl.BindSampler(0, m_DepthCopySampler);
    m_Gl.BindProgramPipeline(m_DepthCopyPipeline);
    // The core profile draws only with a vertex array bound, even though this one has no
    // attributes.
    m_Gl.BindVertexArray(m_DepthCopyVao);
    m_Gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Put back what the device's draws rely on, and have the next draw send its state again.
    m_Gl.BindVertexArray(m_Vao);
    m_Gl.BindProgramPipeline(m_Pipeline);
    m_Gl.BindSampler(0, m_Samplers[0]);
    // Adds to the flags already waiting, so state that was due to be sent anyway is not lost.
    m_Forced |= kDirtyFramebuffer | kDirtyViewport | kDirtyScissor | kDirtyBlend | kDirtyDepthStencil |
                kDirtyRaster | kDirtyTextures | kDirtySamplers;
    return D3D_OK;
}

}  // namespace d3d9::gl
