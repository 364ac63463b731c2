#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_backend_impl.h"
#include "platform/d3d9/gl_call_counter.h"
#include "platform/d3d9/gl_held_calls.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/window.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "util/memory/address_sanitizer.h"

namespace {

using d3d9test::GlDeviceTest;
using d3d9test::ScreenVertex;

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF;

bool Inside(const RECT& r, UINT x, UINT y) {
    return static_cast<LONG>(x) >= r.left && static_cast<LONG>(x) < r.right && static_cast<LONG>(y) >= r.top &&
           static_cast<LONG>(y) < r.bottom;
}

// Every pixel is `inside` within rect and `outside` elsewhere.
void ExpectRect(const std::vector<D3DCOLOR>& pixels, UINT width, const RECT& rect, D3DCOLOR inside,
                D3DCOLOR outside) {
    ASSERT_FALSE(pixels.empty());
    int wrong = 0;
    for (UINT i = 0; i < pixels.size(); ++i) {
        const UINT x = i % width;
        const UINT y = i / width;
        const D3DCOLOR expected = Inside(rect, x, y) ? inside : outside;
        if (pixels[i] != expected && ++wrong <= 5) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixels[i] << ", expected "
                          << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The 64 x 64 back buffer covered by a white quad that spans the whole texture.
constexpr ScreenVertex kTexturedBackBufferQuad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                                     {63.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                                     {-0.5f, 63.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                                     {63.5f, 63.5f, 0, 1, 0xFFFFFFFF, 1, 1}};

// The switch that turns a missing GL context from a skip into a failure.
TEST(GlContextSwitch, ValuesThatTurnItOn) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", false},    {"0", false},   {"false", false}, {"FALSE", false},
                 {"no", false},    {"Off", false}, {"true", true}, {"1", true},      {"yes", true},
                 {"TRUE", true},   {"on", true}};
    for (const Case& c : cases) EXPECT_EQ(d3d9test::SwitchIsOn(c.value), c.on) << (c.value ? c.value : "null");
}

TEST_F(GlDeviceTest, ClearFillsEveryPixel) {
    ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, 0xFF336699, 0);
}

TEST_F(GlDeviceTest, ClearIsLimitedToTheViewport) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    const D3DVIEWPORT9 vp{8, 16, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_Device->SetViewport(&vp), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    ExpectRect(ReadBackBuffer(), kSize, {8, 16, 28, 26}, kRed, kBlack);
}

TEST_F(GlDeviceTest, ScissorClipsAClearOnlyWhileEnabled) {
    const RECT scissor{4, 40, 30, 60};
    m_Device->SetScissorRect(&scissor);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, kBlue, 0);

    m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    ExpectRect(ReadBackBuffer(), kSize, scissor, kGreen, kBlue);

    // Rectangles given to the clear are clipped by the scissor too.
    const RECT part{0, 0, 10, 50};
    m_Device->Clear(1, &part, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[45 * kSize + 5], kRed);
    EXPECT_EQ(pixels[55 * kSize + 5], kGreen);
    EXPECT_EQ(pixels[45 * kSize + 12], kGreen);
}

TEST_F(GlDeviceTest, PreTransformedTriangleCoversTheExpectedPixels) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    // Screen coordinates with pixel centres on integers; no centre lies on an edge.
    const ScreenVertex v[3] = {{3.25f, 2.75f, 0.5f, 1.0f, kRed, 0, 0},
                               {50.75f, 12.25f, 0.5f, 1.0f, kRed, 0, 0},
                               {14.25f, 57.75f, 0.5f, 1.0f, kRed, 0, 0}};
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3D_OK);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    auto edge = [](const ScreenVertex& a, const ScreenVertex& b, double x, double y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    int covered = 0;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            const double e0 = edge(v[0], v[1], x, y);
            const double e1 = edge(v[1], v[2], x, y);
            const double e2 = edge(v[2], v[0], x, y);
            const bool inside = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
            covered += inside;
            EXPECT_EQ(pixels[y * kSize + x], inside ? kRed : kBlack) << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(covered, 500);
}

TEST_F(GlDeviceTest, RenderTargetTextureIsDrawnToAndSampledBack) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                      nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 vp{};
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 32u);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    const RECT left{0, 0, 16, 32};
    m_Device->Clear(1, &left, D3DCLEAR_TARGET, kGreen, 1.0f, 0);

    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    m_Device->SetTexture(0, texture);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kTexturedBackBufferQuad, sizeof(ScreenVertex)),
              D3D_OK);
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 32, 64}, kGreen, kBlue);
    // The texture's own pixels read back as drawn.
    ExpectRect(ReadPixels(surface), 32, left, kGreen, kBlue);

    m_Device->SetTexture(0, nullptr);
    surface->Release();
    texture->Release();
}

}  // namespace

namespace {

// Sampler states reach GL when they change and only then: each draw filters as the states it was
// given say, and a draw with unchanged states makes fewer GL calls than one after a change.
TEST_F(GlDeviceTest, SamplerStatesAreSentWhenTheyChange) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                      nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(0, surface), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    const RECT left{0, 0, 16, 32};
    m_Device->Clear(1, &left, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    m_Device->SetTexture(0, texture);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    ASSERT_TRUE(d3d9::CountGlCalls(m_Device));
    // The pixels of a row that are neither the green nor the blue half: the filter's blend.
    const auto blended = [&] {
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        int count = 0;
        for (UINT x = 0; x < kSize; ++x) {
            const D3DCOLOR p = pixels[size_t{kSize} * 20 + x];
            if (p != kGreen && p != kBlue) ++count;
        }
        return count;
    };
    // Draws with the filter and answers the GL calls the draw made.
    const auto draw = [&](DWORD filter) {
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        d3d9::gl::ResetCountedCalls();
        EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kTexturedBackBufferQuad, sizeof(ScreenVertex)),
                  D3D_OK);
        return d3d9::gl::CountedCalls();
    };
    draw(D3DTEXF_POINT);
    EXPECT_EQ(blended(), 0) << "point filter";
    const uint64_t afterChange = draw(D3DTEXF_LINEAR);
    EXPECT_GT(blended(), 0) << "linear filter";
    const uint64_t unchanged = draw(D3DTEXF_LINEAR);
    EXPECT_GT(blended(), 0) << "linear filter kept";
    EXPECT_LT(unchanged, afterChange) << "unchanged sampler states are not sent again";
    draw(D3DTEXF_POINT);
    EXPECT_EQ(blended(), 0) << "point filter again";

    m_Device->SetTexture(0, nullptr);
    surface->Release();
    texture->Release();
}

// Units keep their textures between draws; a texture made after the one a unit held was released
// is bound for the draw that uses it.
TEST_F(GlDeviceTest, EachDrawSamplesTheTextureItWasGivenAsTexturesComeAndGo) {
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const D3DCOLOR colour : {kGreen, kBlue, kRed}) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(m_Device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                          nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        ASSERT_EQ(m_Device->SetRenderTarget(0, surface), D3D_OK);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        m_Device->SetTexture(0, texture);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kTexturedBackBufferQuad, sizeof(ScreenVertex)),
              D3D_OK);
        ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, colour, colour);
        // Released while the unit still holds it: the next texture may take its name.
        m_Device->SetTexture(0, nullptr);
        surface->Release();
        texture->Release();
    }
}

TEST_F(GlDeviceTest, BlendOperationSixDrawsAsAddAndLogsOnce) {
    static int messages = 0;
    win32::SetDebuggerOutputSink([](std::string_view text) {
        if (text.find("blend operation 6") != std::string_view::npos) ++messages;
    });
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF400000, 1.0f, 0);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_Device->SetRenderState(D3DRS_BLENDOP, 6);
    const D3DCOLOR c = 0x00402000;
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, c, 0, 0}, {63.5f, -0.5f, 0, 1, c, 0, 0},
                                  {-0.5f, 63.5f, 0, 1, c, 0, 0}, {63.5f, 63.5f, 0, 1, c, 0, 0}};
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);  // redraw with a fresh blend state
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    win32::SetDebuggerOutputSink({});
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[20 * kSize + 20] & 0x00FFFFFFu, 0x00C04000u);  // 0x40 + 2 x 0x40, 2 x 0x20
    EXPECT_EQ(messages, 1);
}

}  // namespace

namespace {

// Dynamic textures reach GL on unlock; L8 samples as grey with opaque alpha, A8L8 as grey with
// its own alpha.
TEST_F(GlDeviceTest, DynamicLuminanceTexturesSampleAsGrey) {
    struct Case {
        D3DFORMAT format;
        uint8_t texel[2];
        D3DCOLOR expected;
    };
    const Case cases[] = {{D3DFMT_L8, {0x80, 0}, 0xFF808080}, {D3DFMT_A8L8, {0x40, 0xFF}, 0xFF404040}};
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, c.format, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        const UINT bytes = c.format == D3DFMT_L8 ? 1 : 2;
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) {
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes, c.texel, bytes);
            }
        }
        texture->UnlockRect(0);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        m_Device->SetTexture(0, texture);
        m_Device->SetFVF(d3d9test::kScreenVertexFvf);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kTexturedBackBufferQuad, sizeof(ScreenVertex));
        ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, c.expected, 0);
        m_Device->SetTexture(0, nullptr);
        texture->Release();
    }
}

}  // namespace

namespace {

// A quad over the whole 64x64 target in one colour, as a triangle strip.
void FillQuad(ScreenVertex (&v)[4], D3DCOLOR color) {
    const float corners[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], 0.5f, 1.0f, color, 0, 0};
}

IDirect3DVertexBuffer9* QuadBuffer(IDirect3DDevice9* device, D3DCOLOR color) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, d3d9test::kScreenVertexFvf, D3DPOOL_MANAGED,
                                          &buffer, nullptr)))
        return nullptr;
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    ScreenVertex v[4];
    FillQuad(v, color);
    std::memcpy(data, v, sizeof v);
    buffer->Unlock();
    return buffer;
}

}  // namespace

// A 64 x 64 render-target texture's first level.
struct TargetTexture {
    explicit TargetTexture(IDirect3DDevice9* device) {
        if (SUCCEEDED(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                            &texture, nullptr)))
            texture->GetSurfaceLevel(0, &surface);
    }
    ~TargetTexture() {
        if (surface) surface->Release();
        if (texture) texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
};

// Screen-space quads drawn whole, with no depth test.
void SetScreenQuadState(IDirect3DDevice9* device) {
    device->SetFVF(d3d9test::kScreenVertexFvf);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
}

// A clear that the target already holds from its previous clear makes no GL call; after a draw, a
// fill or a copy into it, or with another colour, the clear is made and the pixels show it.
TEST_F(GlDeviceTest, AClearTheTargetStillHoldsIsLeftOut) {
    const TargetTexture target(m_Device);
    ASSERT_NE(target.surface, nullptr);
    IDirect3DSurface9* surface = target.surface;
    ASSERT_TRUE(d3d9::CountGlCalls(m_Device));
    ScreenVertex green[4];
    FillQuad(green, kGreen);
    SetScreenQuadState(m_Device);
    enum class Op { Clear, Draw, Fill, CopyBackBuffer, ClearBackBuffer };
    struct Step {
        const char* what;
        Op op;
        D3DCOLOR colour;
        bool leftOut;
        D3DCOLOR expected;
    };
    const Step steps[] = {
        {"a first clear", Op::Clear, kRed, false, kRed},
        {"the same clear", Op::Clear, kRed, true, kRed},
        {"a draw", Op::Draw, 0, false, kGreen},
        {"the clear after the draw", Op::Clear, kRed, false, kRed},
        {"a fill", Op::Fill, kGreen, false, kGreen},
        {"the clear after the fill", Op::Clear, kRed, false, kRed},
        {"another colour", Op::Clear, kBlue, false, kBlue},
        {"the back buffer cleared between", Op::ClearBackBuffer, kBlack, false, kBlue},
        {"the target's clear once more", Op::Clear, kBlue, true, kBlue},
        {"a copy into it", Op::CopyBackBuffer, 0, false, kBlack},
        {"the clear after the copy", Op::Clear, kBlue, false, kBlue},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(m_Device->SetRenderTarget(0, step.op == Op::ClearBackBuffer ? m_BackBuffer : surface), D3D_OK);
        // A clear of nothing binds the target before the counted call.
        m_Device->Clear(0, nullptr, 0, 0, 1.0f, 0);
        d3d9::gl::ResetCountedCalls();
        switch (step.op) {
            case Op::Clear:
            case Op::ClearBackBuffer: m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, step.colour, 1.0f, 0); break;
            case Op::Draw: m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, green, sizeof(ScreenVertex)); break;
            case Op::Fill: m_Device->ColorFill(surface, nullptr, step.colour); break;
            case Op::CopyBackBuffer: m_Device->StretchRect(m_BackBuffer, nullptr, surface, nullptr, D3DTEXF_NONE); break;
        }
        if (step.leftOut)
            EXPECT_EQ(d3d9::gl::CountedCalls(), 0u);
        else
            EXPECT_GT(d3d9::gl::CountedCalls(), 0u);
        ExpectRect(ReadPixels(surface), 64, {0, 0, 64, 64}, step.expected, step.expected);
    }
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
}

// Under a video driver without a screen nothing ever shows the window: Present copies nothing into
// it (the one call left makes the frame's draws and waits for them) and the back buffer keeps the
// frame.
TEST_F(GlDeviceTest, APresentWithoutAScreenCopiesNothingToTheWindow) {
    if (win32::HasDisplay()) GTEST_SKIP() << "a video driver with a screen";
    ASSERT_TRUE(d3d9::CountGlCalls(m_Device));
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    ScreenVertex red[4];
    FillQuad(red, kRed);
    SetScreenQuadState(m_Device);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, red, sizeof(ScreenVertex)), D3D_OK);
    d3d9::gl::ResetCountedCalls();
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_LE(d3d9::gl::CountedCalls(), 1u);
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, kRed, kRed);
}

// With a screen, Present copies the back buffer into the window the right way up.
TEST_F(GlDeviceTest, APresentToAScreenCopiesTheBackBufferUprightIntoTheWindow) {
    auto* backend = dynamic_cast<d3d9::gl::GlBackend*>(&m_Device->Backend());
    ASSERT_NE(backend, nullptr);
    backend->PresentToTheWindowAlways();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    const RECT top = {0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize / 4)};
    m_Device->Clear(1, &top, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const std::vector<uint8_t> window = backend->ReadWindowPixels(kSize, kSize);
    std::vector<D3DCOLOR> pixels(kSize * kSize);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = D3DCOLOR_ARGB(0xFF, window[i * 4], window[i * 4 + 1], window[i * 4 + 2]);
    ExpectRect(pixels, kSize, {0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize / 4)}, kRed, kGreen);
}

// A frame that holds the picture on screen leaves its back-buffer clears and draws out, draws into
// other targets, and ends at its Present: the next frame draws into the back buffer again.
TEST_F(GlDeviceTest, AHeldPictureLeavesTheBackBufferAloneForOneFrame) {
    const TargetTexture target(m_Device);
    ASSERT_NE(target.surface, nullptr);
    IDirect3DSurface9* surface = target.surface;
    ScreenVertex green[4];
    FillQuad(green, kGreen);
    SetScreenQuadState(m_Device);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    m_Device->HoldNextPicture();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, green, sizeof(ScreenVertex)), D3D_OK);
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, kBlue, kBlue);
    ASSERT_EQ(m_Device->SetRenderTarget(0, surface), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, green, sizeof(ScreenVertex));
    {
        SCOPED_TRACE("other targets are drawn");
        ExpectRect(ReadPixels(surface), 64, {0, 0, 64, 64}, kGreen, kGreen);
    }
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, green, sizeof(ScreenVertex));
    SCOPED_TRACE("the hold ended with its Present");
    ExpectRect(ReadBackBuffer(), kSize, {0, 0, 64, 64}, kGreen, kGreen);
}

// The device's GL calls wait until something needs GL's answer; every present, with a screen or
// without, or holding its picture, hands the frame's calls to the driver.
TEST_F(GlDeviceTest, EveryPresentHandsTheFramesHeldCallsToTheDriver) {
    auto* backend = dynamic_cast<d3d9::gl::GlBackend*>(&m_Device->Backend());
    ASSERT_NE(backend, nullptr);
    ScreenVertex red[4];
    FillQuad(red, kRed);
    SetScreenQuadState(m_Device);
    struct Case {
        const char* what;
        void (*prepare)(IDirect3DDevice9*, d3d9::gl::GlBackend*);
    };
    const Case cases[] = {
        {"a present as the screen shows it", [](IDirect3DDevice9*, d3d9::gl::GlBackend*) {}},
        {"a present that holds the picture",
         [](IDirect3DDevice9* device, d3d9::gl::GlBackend*) { device->HoldNextPicture(); }},
        {"a present into the window",
         [](IDirect3DDevice9*, d3d9::gl::GlBackend* gl) { gl->PresentToTheWindowAlways(); }},
    };
    for (const Case& c : cases) {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
        ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, red, sizeof(ScreenVertex)), D3D_OK);
        EXPECT_GT(d3d9::gl::CountHeldCalls().waiting, 0u) << c.what << ": the draw waits";
        c.prepare(m_Device, backend);  // after the draw: a held picture leaves out back-buffer draws
        ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(d3d9::gl::CountHeldCalls().waiting, 0u) << c.what;
    }
}

// The device sends a draw only the GL state that differs from what the previous draw left. A
// buffer released and replaced by one with the same binding (GL may give it the old name), and
// user-pointer draws between buffer draws, must still draw from the buffer now bound.
TEST_F(GlDeviceTest, RepeatedBindingsAfterReleaseAndUserPointerDrawsUseTheCurrentVertices) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto centre = [this] { return ReadBackBuffer()[32 * kSize + 32]; };
    auto drawBuffer = [this](IDirect3DVertexBuffer9* buffer) {
        m_Device->SetStreamSource(0, buffer, 0, sizeof(ScreenVertex));
        return m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    };

    IDirect3DVertexBuffer9* red = QuadBuffer(m_Device, kRed);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(drawBuffer(red), D3D_OK);
    EXPECT_EQ(centre(), kRed);
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    red->Release();
    IDirect3DVertexBuffer9* green = QuadBuffer(m_Device, kGreen);
    ASSERT_NE(green, nullptr);
    ASSERT_EQ(drawBuffer(green), D3D_OK);
    EXPECT_EQ(centre(), kGreen) << "the replacement buffer was not bound";

    ScreenVertex blue[4];
    FillQuad(blue, kBlue);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, blue, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(centre(), kBlue);
    ASSERT_EQ(drawBuffer(green), D3D_OK);
    EXPECT_EQ(centre(), kGreen) << "the buffer draw after a user-pointer draw kept the user vertices";
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    green->Release();
}

// Two vertex layouts that share the position and colour locations, one with a texture
// coordinate too: each draw reads its own layout after a switch, and a switch sends only the
// attributes that differ (the coordinate's enable), not those the layouts share.
TEST_F(GlDeviceTest, ASwitchOfVertexLayoutSendsOnlyTheAttributesThatDiffer) {
    struct ColourVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
    };
    constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_TRUE(d3d9::CountGlCalls(m_Device));
    // A quad from (edge, edge) to (64 - edge, 64 - edge); answers the GL calls its draw made.
    const auto drawColour = [&](float edge, D3DCOLOR colour) {
        const float far = 64.0f - edge;
        const ColourVertex v[4] = {{edge, edge, 0.5f, 1, colour}, {far, edge, 0.5f, 1, colour},
                                   {edge, far, 0.5f, 1, colour}, {far, far, 0.5f, 1, colour}};
        m_Device->SetFVF(kColourFvf);
        d3d9::gl::ResetCountedCalls();
        EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex)), D3D_OK);
        return d3d9::gl::CountedCalls();
    };
    const auto drawTextured = [&](float edge, D3DCOLOR colour) {
        const float far = 64.0f - edge;
        const ScreenVertex v[4] = {{edge, edge, 0.5f, 1, colour, 0, 0}, {far, edge, 0.5f, 1, colour, 1, 0},
                                   {edge, far, 0.5f, 1, colour, 0, 1}, {far, far, 0.5f, 1, colour, 1, 1}};
        m_Device->SetFVF(d3d9test::kScreenVertexFvf);
        d3d9::gl::ResetCountedCalls();
        EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
        return d3d9::gl::CountedCalls();
    };
    drawColour(0, kRed);
    drawTextured(16, kGreen);
    drawColour(24, kBlue);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[4 * kSize + 4], kRed);
    EXPECT_EQ(pixels[20 * kSize + 20], kGreen);
    EXPECT_EQ(pixels[32 * kSize + 32], kBlue) << "the draw after the switch back read the textured layout";

    // Every state but the layout is as the draw before left it.
    const uint64_t switched = drawTextured(16, kGreen);
    const uint64_t kept = drawTextured(16, kGreen);
    EXPECT_EQ(switched, kept + 1) << "only the texture coordinate's enable differs";
}

// The software driver frees its per-frame memory once a frame is rasterised: with a GL device the
// heap keeps a block of a few megabytes that was freed, for the next frame to reuse, instead of
// handing it back to the kernel to be faulted in again.
TEST_F(GlDeviceTest, AFreedBlockOfAFrameStaysInTheHeap) {
#if defined(VO_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator has its own heap";
#else
    constexpr size_t kBlock = 8u << 20;
    auto* block = static_cast<volatile char*>(std::malloc(kBlock));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < kBlock; i += 4096) block[i] = 1;
    const size_t freeBefore = mallinfo2().fordblks;
    std::free(const_cast<char*>(block));
    EXPECT_GE(mallinfo2().fordblks, freeBefore + kBlock);
#endif
}
