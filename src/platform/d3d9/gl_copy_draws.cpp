// StretchRects drawn by small programs of the back end's own:
// - from a sampleable depth surface into a colour target: GL cannot blit depth into colour, so
//   the source rectangle is drawn into the destination rectangle, reading the depth with point
//   sampling;
// - between colour surfaces of one format and the same rectangle size: a software driver runs
//   such a blit as a copy on the calling thread once the frame's drawing so far is rasterised,
//   while a draw that fetches each texel runs on its rasteriser threads, in order with the rest.
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/gl_backend_impl.h"

namespace d3d9::gl {

namespace {

const char* const kCopyVertex = R"(#version 450 core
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

const char* const kDepthCopyPixel = R"(#version 450 core
layout(location = 0) in vec2 v_TexCoord;
layout(binding = 0) uniform sampler2D s_Depth;
layout(location = 0) out vec4 o_Color;
void main() {
    float depth = texture(s_Depth, v_TexCoord).r;
    o_Color = vec4(depth, depth, 0.0, 1.0);
}
)";

const char* const kTexelCopyPixel = R"(#version 450 core
layout(binding = 0) uniform sampler2D s_Source;
uniform ivec3 u_Shift;  // source texel minus destination pixel (x, y), source level
layout(location = 0) out vec4 o_Color;
void main() {
    o_Color = texelFetch(s_Source, ivec2(gl_FragCoord.xy) + u_Shift.xy, u_Shift.z);
}
)";

GLuint CompileCopyStage(const Api& gl, GLenum stage, const char* text) {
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

bool GlBackend::MakeCopyStages() {
    if (m_CopyVertex != 0) return true;
    DriverAllocations driver;
    const GLuint vertex = CompileCopyStage(m_Gl, GL_VERTEX_SHADER, kCopyVertex);
    if (vertex == 0) {
        LogOnce("copy-vertex-program", "the copy draws' vertex program did not build");
        return false;
    }
    m_CopyVertex = vertex;
    m_CopySource = m_Gl.GetUniformLocation(vertex, "u_Source");
    m_Gl.CreateVertexArrays(1, &m_CopyVao);
    m_Gl.CreateSamplers(1, &m_CopySampler);
    m_Gl.SamplerParameteri(m_CopySampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Gl.SamplerParameteri(m_CopySampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_Gl.SamplerParameteri(m_CopySampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_Gl.SamplerParameteri(m_CopySampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_Gl.SamplerParameteri(m_CopySampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    return true;
}

// The pipeline of the copy vertex stage with this pixel stage, made on first use (0 when it does
// not build).
GLuint GlBackend::CopyPipeline(GLuint* pipeline, GLuint* pixelProgram, const char* pixelText, const char* what) {
    if (*pipeline != 0) return *pipeline;
    if (!MakeCopyStages()) return 0;
    DriverAllocations driver;
    const GLuint pixel = CompileCopyStage(m_Gl, GL_FRAGMENT_SHADER, pixelText);
    if (pixel == 0) {
        LogOnce(what, "a copy draw's pixel program did not build");
        return 0;
    }
    m_Gl.CreateProgramPipelines(1, pipeline);
    m_Gl.UseProgramStages(*pipeline, GL_VERTEX_SHADER_BIT, m_CopyVertex);
    m_Gl.UseProgramStages(*pipeline, GL_FRAGMENT_SHADER_BIT, pixel);
    *pixelProgram = pixel;
    return *pipeline;
}

// Draws the source texture through the pipeline over the destination rectangle, with nothing of
// the device's state in the way, and has the next device draw send its state again.
void GlBackend::DrawCopy(GLuint pipeline, GLuint sourceTexture, IDirect3DSurface9* dest, const RECT& d) {
    DriverAllocations driver;
    m_GlState.BindDrawFramebuffer(SurfaceFramebuffer(dest));
    m_BoundKey = {};
    m_GlState.Viewport(d.left, d.top, d.right - d.left, d.bottom - d.top);
    m_GlState.Enable(GL_SCISSOR_TEST, false);
    m_GlState.Enable(GL_BLEND, false);
    m_GlState.Enable(GL_DEPTH_TEST, false);
    m_GlState.Enable(GL_STENCIL_TEST, false);
    m_GlState.Enable(GL_CULL_FACE, false);
    m_GlState.PolygonMode(GL_FILL);
    m_GlState.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_Gl.BindTextureUnit(0, sourceTexture);
    m_BoundTextureNames[0] = sourceTexture;
    m_Gl.BindSampler(0, m_CopySampler);
    m_Gl.BindProgramPipeline(pipeline);
    m_Gl.BindVertexArray(m_CopyVao);
    if (m_Fragments.On()) {
        DrawnTarget target;
        SurfaceName(dest, &target.texture, &target.level);
        target.width = dest->Desc().Width;
        target.height = dest->Desc().Height;
        target.covered = d.left <= 0 && d.top <= 0 && d.right >= static_cast<LONG>(target.width) &&
                         d.bottom >= static_cast<LONG>(target.height);
        m_Fragments.BeginDraw(m_CounterGl, target);
    }
    m_Gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (m_Fragments.On()) m_Fragments.EndDraw(m_CounterGl);

    m_Gl.BindVertexArray(m_Vao);
    m_Gl.BindProgramPipeline(m_Pipeline);
    m_Gl.BindSampler(0, m_Samplers[0]);
    m_Forced |= kDirtyFramebuffer | kDirtyViewport | kDirtyScissor | kDirtyBlend | kDirtyDepthStencil |
                kDirtyRaster | kDirtyTextures | kDirtySamplers;
}

HRESULT GlBackend::CopyDepthToColour(IDirect3DSurface9* source, const RECT& s, IDirect3DSurface9* dest,
                                     const RECT& d) {
    const GLuint pipeline = CopyPipeline(&m_DepthCopyPipeline, &m_DepthCopyPixel, kDepthCopyPixel, "depth-copy-program");
    if (pipeline == 0) return D3DERR_INVALIDCALL;
    GLuint depthTexture = 0;
    GLint level = 0;
    SurfaceTexture(source, &depthTexture, &level);
    const float width = static_cast<float>(source->Desc().Width),
                height = static_cast<float>(source->Desc().Height);
    if (depthTexture == 0 || width <= 0 || height <= 0) {
        return D3DERR_INVALIDCALL;
    }
    const float rect[4] = {s.left / width, s.top / height, s.right / width, s.bottom / height};
    m_Gl.ProgramUniform4fv(m_CopyVertex, m_CopySource, 1, rect);
    DrawCopy(pipeline, depthTexture, dest, d);
    return D3D_OK;
}

bool GlBackend::CopiesTexelsByDraw(IDirect3DSurface9* source, const RECT& s, IDirect3DSurface9* dest,
                                   const RECT& d) const {
    GlFormat f;
    if (source->Desc().Format != dest->Desc().Format || !ToGlFormat(source->Desc().Format, &f) ||
        !FetchKeepsBits(f) || s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top) {
        return false;
    }
    // Levels of one texture: a draw may not read the texture it writes.
    GLuint from = 0, to = 0;
    GLint fromLevel = 0, toLevel = 0;
    SurfaceName(source, &from, &fromLevel);
    SurfaceName(dest, &to, &toLevel);
    return from != 0 && to != 0 && from != to;
}

HRESULT GlBackend::CopyTexels(IDirect3DSurface9* source, const RECT& s, IDirect3DSurface9* dest, const RECT& d) {
    const GLuint pipeline = CopyPipeline(&m_TexelCopyPipeline, &m_TexelCopyPixel, kTexelCopyPixel, "texel-copy-program");
    if (pipeline == 0) return D3DERR_INVALIDCALL;
    if (m_TexelCopyShift < 0) m_TexelCopyShift = m_Gl.GetUniformLocation(m_TexelCopyPixel, "u_Shift");
    GLuint texture = 0;
    GLint level = 0;
    SurfaceTexture(source, &texture, &level);
    const GLint shift[3] = {s.left - d.left, s.top - d.top, level};
    if (m_TexelCopyShiftSent.Changes(shift, sizeof shift))
        m_Gl.ProgramUniform3iv(m_TexelCopyPixel, m_TexelCopyShift, 1, shift);
    DrawCopy(pipeline, texture, dest, d);
    return D3D_OK;
}

}  // namespace d3d9::gl
