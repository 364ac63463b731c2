// Draw submission on GL (64x64 target): 10,000 small pre-transformed draws with a blend-state
// change between them, through the device stand-in and as a raw GL loop doing the same work
// (upload the vertices, switch blending, draw). Time under a software rasteriser varies from run
// to run, so each benchmark also reports the GL calls it issues per draw, counted by the
// counting layer over its entry points; gl_calls_per_draw of the stand-in over that of the raw
// loop is the ratio that holds across machines.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "platform/d3d9/gl_api.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_call_counter.h"

namespace {

// Both benchmarks draw the same triangle through their own GL context, with all set-up done before
// the timed loop. An iteration zeroes the shared call counter, issues the draws, takes the count,
// and only then reads the target back. The read-back makes the time include the rendering itself,
// while its calls stay out of the per-draw figure.
constexpr int kDraws = 10000;

// The layout must match both the FVF flags and the raw attribute formats: four floats, then the
// colour at byte 16, 20 bytes in all.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Every alpha is 0xFF, so source-alpha blending gives the same pixels as no blending: the toggle
// costs a state change without altering the picture.
const Vertex kTriangle[3] = {{2, 2, 0.5f, 1, 0xFFFF0000}, {10, 2, 0.5f, 1, 0xFF00FF00}, {2, 10, 0.5f, 1, 0xFF0000FF}};

void BM_StandInDraws(benchmark::State& state) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d9::CreateGlDevice(pp, nullptr, &device))) {
        state.SkipWithError("no GL context");
        return;
    }
    d3d9::CountGlCalls(device);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Drawn before the loop so that one-time work falls outside both the timing and the count,
    // which is reset at each iteration.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));  // first-draw set-up
    uint64_t drawCalls = 0;
    for (auto _ : state) {
        d3d9::gl::ResetCountedCalls();
        for (int i = 0; i < kDraws; ++i) {
            // Odd draws blend and even ones do not, so consecutive draws never share a blend
            // state.
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
        }
        // Taken before the read-back below, whose GL calls would otherwise be spread over the
        // draws.
        drawCalls += d3d9::gl::CountedCalls();
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        IDirect3DSurface9* copy = nullptr;
        device->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        device->GetRenderTargetData(back, copy);  // waits for the GPU
        copy->Release();
        back->Release();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    state.counters["gl_calls_per_draw"] = static_cast<double>(drawCalls) / static_cast<double>(state.iterations() * kDraws);
    device->Release();
}
BENCHMARK(BM_StandInDraws)->Unit(benchmark::kMillisecond);

// Maps pixels of the 64x64 target to clip space with y flipped: x = 2 gives 2/32 - 1 = -0.9375, y
// = 2 gives 0.9375. The 32 is half the target's size and must change with it.
const char* const kRawVertex = R"(#version 450 core
layout(location = 0) in vec4 a_Position;
layout(location = 4) in vec4 a_Color;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 v_Color;
void main() { gl_Position = vec4(a_Position.x / 32.0 - 1.0, 1.0 - a_Position.y / 32.0, a_Position.z, 1.0); v_Color = a_Color; }
)";
const char* const kRawPixel = R"(#version 450 core
layout(location = 0) in vec4 v_Color;
layout(location = 0) out vec4 o_Color;
void main() { o_Color = v_Color; }
)";

void BM_RawGlDraws(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // SDL reads these attributes when the window and context are created, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("raw", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    d3d9::gl::Api gl;
    if (!context || !d3d9::gl::LoadApi(&gl)) {
        state.SkipWithError("no GL context");
        return;
    }
    // Must follow LoadApi, since it works on the table of entry points that LoadApi fills.
    d3d9::gl::CountCalls(&gl);
    GLuint fbo = 0, target = 0, vao = 0, buffer = 0, pipeline = 0;
    gl.CreateTextures(GL_TEXTURE_2D, 1, &target);
    gl.TextureStorage2D(target, 1, GL_RGBA8, 64, 64);
    gl.CreateFramebuffers(1, &fbo);
    gl.NamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl.Viewport(0, 0, 64, 64);
    gl.CreateVertexArrays(1, &vao);
    gl.BindVertexArray(vao);
    gl.CreateBuffers(1, &buffer);
    const GLsizeiptr size = 4 << 20;
    gl.NamedBufferData(buffer, size, nullptr, GL_STREAM_DRAW);
    gl.VertexArrayAttribFormat(vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
    // A D3DCOLOR lies in little-endian memory as B, G, R, A, hence GL_BGRA, which GL accepts only
    // with normalised attributes.
    gl.VertexArrayAttribFormat(vao, 4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
    // Both attributes read from binding 0, so one VertexArrayVertexBuffer call per draw moves
    // position and colour together.
    gl.VertexArrayAttribBinding(vao, 0, 0);
    gl.VertexArrayAttribBinding(vao, 4, 0);
    gl.EnableVertexArrayAttrib(vao, 0);
    gl.EnableVertexArrayAttrib(vao, 4);
    // These are separable programs, joined by the pipeline object; that is why the vertex source
    // redeclares gl_PerVertex.
    const GLuint vs = gl.CreateShaderProgramv(GL_VERTEX_SHADER, 1, &kRawVertex);
    const GLuint fs = gl.CreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &kRawPixel);
    gl.CreateProgramPipelines(1, &pipeline);
    gl.UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    gl.UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fs);
    gl.BindProgramPipeline(pipeline);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLintptr cursor = 0;
    uint8_t pixels[64 * 64 * 4];
    uint64_t drawCalls = 0;
    for (auto _ : state) {
        d3d9::gl::ResetCountedCalls();
        for (int i = 0; i < kDraws; ++i) {
            if (i & 1) gl.Enable(GL_BLEND);
            else gl.Disable(GL_BLEND);
            // Slots are 256 bytes apart, so the 4 MiB buffer holds 16384 triangles before the
            // cursor wraps. Invalidating first lets the driver supply fresh storage instead of
            // waiting for draws that still read the old contents.
            if (cursor + static_cast<GLintptr>(sizeof kTriangle) > size) {
                gl.InvalidateBufferData(buffer);
                cursor = 0;
            }
            // Each upload goes to a slot unused since the last invalidation, so it does not
            // overwrite vertices a pending draw may need.
            gl.NamedBufferSubData(buffer, cursor, sizeof kTriangle, kTriangle);
            gl.VertexArrayVertexBuffer(vao, 0, buffer, cursor, sizeof(Vertex));
            cursor += 256;
            gl.DrawArrays(GL_TRIANGLES, 0, 3);
        }
        drawCalls += d3d9::gl::CountedCalls();
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        gl.ReadPixels(0, 0, 64, 64, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    // A draw takes four calls (blend switch, upload, buffer binding, draw), plus a rare
    // invalidation, so this stays at or just above 4.
    state.counters["gl_calls_per_draw"] = static_cast<double>(drawCalls) / static_cast<double>(state.iterations() * kDraws);
    // The pipeline still refers to both programs, so GL frees them only when it goes, here along
    // with the context and its other objects.
    gl.DeleteProgram(vs);
    gl.DeleteProgram(fs);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_RawGlDraws)->Unit(benchmark::kMillisecond);

}  // namespace
