#include <cstdlib>
#include <string>

#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_call_counter.h"
#include "platform/d3d9/gl_fragment_frame.h"
#include "support/platform/d3d9/gl_device_fixture.h"

namespace fragment_counter_test {
namespace {

using d3d9test::GlDeviceTest;
using d3d9test::kScreenVertexFvf;
using d3d9test::ScreenVertex;

constexpr UINT kSize = 64;  // the fixture's back buffer
constexpr uint64_t kScreen = uint64_t{kSize} * kSize;

// The frame the counter read last, or a frame 0 when it read none.
d3d9::FragmentFrame Last() {
    return d3d9::LastFragmentFrame().value_or(d3d9::FragmentFrame{});
}

// Fragments shaded over a rectangle of width x height: each pixel once, and a software rasteriser
// shades whole 4 x 4 blocks of pixels, so up to a block more at each edge.
void ExpectCovers(uint64_t fragments, uint64_t width, uint64_t height) {
    EXPECT_GE(fragments, width * height) << width << " x " << height;
    EXPECT_LE(fragments, (width + 4) * (height + 4)) << width << " x " << height;
}

class GlFragmentCounterTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(m_BackBuffer->Desc().Width, kSize);
        if (!d3d9::CountFragments(m_Device)) GTEST_SKIP() << "the GL driver cannot count fragments";
    }
    void TearDown() override {
        if (m_Device != nullptr) m_Device->SetRenderTarget(0, m_BackBuffer);
        if (m_Surface != nullptr) m_Surface->Release();
        if (m_Texture != nullptr) m_Texture->Release();
        GlDeviceTest::TearDown();
    }
    void SetViewport(UINT x, UINT y, UINT width, UINT height) {
        const D3DVIEWPORT9 viewport{x, y, width, height, 0.0f, 1.0f};
        ASSERT_EQ(m_Device->SetViewport(&viewport), D3D_OK);
    }
    // A colour target of edge x edge, made the device's first.
    void DrawIntoTexture(UINT edge) {
        ASSERT_EQ(m_Device->CreateTexture(edge, edge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          &m_Texture, nullptr),
                  D3D_OK);
        ASSERT_EQ(m_Texture->GetSurfaceLevel(0, &m_Surface), D3D_OK);
        ASSERT_EQ(m_Device->SetRenderTarget(0, m_Surface), D3D_OK);
    }
    // One triangle over the rectangle from the origin to (width, height), its long edge past the
    // far corner: a software rasteriser shades whole blocks of pixels where an edge crosses
    // them, so that only a draw without an edge inside the target counts exactly its pixels.
    HRESULT DrawCover(float width, float height) {
        m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->SetFVF(kScreenVertexFvf);
        const ScreenVertex triangle[3] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                          {2 * width - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 2, 0},
                                          {-0.5f, 2 * height - 0.5f, 0, 1, 0xFFFFFFFF, 0, 2}};
        return m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex));
    }
    // The half of the rectangle below its diagonal, whose edge crosses it.
    HRESULT DrawCorner(float width, float height) {
        const ScreenVertex triangle[3] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                          {width - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                          {-0.5f, height - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
        return m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ScreenVertex));
    }
    d3d9::FragmentFrame PresentAndRead() {
        EXPECT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_TRUE(d3d9::ReadFragmentFrames(m_Device));
        return Last();
    }

    IDirect3DTexture9* m_Texture = nullptr;
    IDirect3DSurface9* m_Surface = nullptr;
};

// A draw over the whole back buffer shades each pixel once and is a full-screen pass; one over
// half the viewport, or cut to half by the scissor, shades half and is none.
TEST_F(GlFragmentCounterTest, CountsEachDrawsFragmentsAndTheFullScreenPasses) {
    ASSERT_EQ(DrawCover(kSize, kSize), D3D_OK);
    d3d9::FragmentFrame frame = PresentAndRead();
    ExpectCovers(frame.fragments, kSize, kSize);
    EXPECT_EQ(frame.draws, 1u);
    EXPECT_NEAR(frame.PerPixel(), 1.0, 0.15);
    ASSERT_EQ(frame.passes.size(), 1u);
    EXPECT_TRUE(frame.passes[0].backBuffer);
    EXPECT_EQ(frame.passes[0].count, 1u);
    EXPECT_EQ(frame.passes[0].fragments, frame.fragments);
    EXPECT_EQ(frame.passes[0].width, kSize);

    const uint64_t first = frame.frame;
    SetViewport(0, 0, kSize / 2, kSize);
    ASSERT_EQ(DrawCover(kSize / 2, kSize), D3D_OK);
    SetViewport(0, 0, kSize, kSize);
    m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    const RECT top{0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize / 2)};
    m_Device->SetScissorRect(&top);
    ASSERT_EQ(DrawCover(kSize, kSize), D3D_OK);
    m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    frame = PresentAndRead();
    EXPECT_EQ(frame.frame, first + 1);
    ExpectCovers(frame.fragments, kSize, kSize);  // two halves
    EXPECT_EQ(frame.draws, 2u);
    EXPECT_EQ(frame.PassCount(), 0u);
    EXPECT_EQ(d3d9::DescribeFragmentFrame(frame).find("full-screen passes 0 (0)") != std::string::npos, true)
        << d3d9::DescribeFragmentFrame(frame);
}

// Passes are told apart by target, with the target's size; a full viewport whose triangle covers
// half the target is no pass, but its fragments count.
TEST_F(GlFragmentCounterTest, GroupsThePassesByTarget) {
    constexpr UINT kEdge = 16;
    DrawIntoTexture(kEdge);
    SetViewport(0, 0, kEdge, kEdge);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(DrawCover(kEdge, kEdge), D3D_OK);
    ASSERT_EQ(DrawCorner(kEdge, kEdge), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    ASSERT_EQ(DrawCover(kSize, kSize), D3D_OK);
    const d3d9::FragmentFrame frame = PresentAndRead();
    EXPECT_EQ(frame.draws, 5u);
    ASSERT_EQ(frame.passes.size(), 2u);
    EXPECT_FALSE(frame.passes[0].backBuffer);
    EXPECT_EQ(frame.passes[0].width, kEdge);
    EXPECT_EQ(frame.passes[0].count, 3u);
    ExpectCovers(frame.passes[0].fragments / 3, kEdge, kEdge);
    EXPECT_TRUE(frame.passes[1].backBuffer);
    EXPECT_EQ(frame.passes[1].count, 1u);
    ExpectCovers(frame.passes[1].fragments, kSize, kSize);
    const uint64_t corner = frame.fragments - frame.PassFragments();
    EXPECT_GE(corner, kEdge * kEdge / 2) << frame.fragments;
    EXPECT_LT(corner, kEdge * kEdge) << frame.fragments;
    const std::string line = d3d9::DescribeFragmentFrame(frame);
    EXPECT_NE(line.find(" 16x16 x3 ("), std::string::npos) << line;
    EXPECT_NE(line.find("), back buffer 64x64 x1 ("), std::string::npos) << line;
}

// Without a read asked for, a frame is read once two more frames were presented after it.
TEST_F(GlFragmentCounterTest, ReadsAFrameTwoPresentsLate) {
    const d3d9::FragmentFrame empty = PresentAndRead();  // the device's first frame, without a draw
    ASSERT_EQ(empty.frame, 1u);
    ASSERT_EQ(empty.draws, 0u);
    ASSERT_EQ(DrawCover(kSize, kSize), D3D_OK);
    for (int present = 1; present <= 3; ++present) {
        ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const d3d9::FragmentFrame last = Last();
        if (present < 3) {
            EXPECT_EQ(last.frame, 1u) << "read after " << present << " presents";
        } else {
            EXPECT_EQ(last.frame, 2u);
            EXPECT_EQ(last.draws, 1u);
            ExpectCovers(last.fragments, kSize, kSize);
        }
    }
}

// Made without the variable, a device's counter is off: it makes no query and reads no frame.
// The variable turns it on for the devices made after it; a value that is no number leaves it
// off. On or off, the GL calls the call counter sees of a frame are the same.
TEST(GlFragmentCounterSwitch, IsOffUnlessTheVariableAsksForIt) {
    const char* const saved = std::getenv(d3d9::kFragmentCounterVariable);
    const std::string kept = saved != nullptr ? saved : "";
    struct Case {
        const char* value;  // null: unset
        bool on;
    };
    uint64_t offCalls = 0;
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"yes", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr) {
            setenv(d3d9::kFragmentCounterVariable, c.value, 1);
        } else {
            unsetenv(d3d9::kFragmentCounterVariable);
        }
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* device = nullptr;
        if (FAILED(d3d9::CreateGlDevice(pp, nullptr, &device))) {
            if (d3d9test::GlContextRequired()) FAIL() << "no OpenGL 4.5 core context";
            GTEST_SKIP() << "no OpenGL 4.5 core context";
        }
        const d3d9::FragmentFrame before = Last();
        ASSERT_TRUE(d3d9::CountGlCalls(device));
        d3d9::gl::ResetCountedCalls();
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetFVF(kScreenVertexFvf);
        const ScreenVertex quad[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                      {kSize, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                      {0, kSize, 0, 1, 0xFFFFFFFF, 0, 1}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(ScreenVertex)), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_TRUE(d3d9::ReadFragmentFrames(device));
        const uint64_t calls = d3d9::gl::CountedCalls();
        if (c.value == nullptr) offCalls = calls;
        EXPECT_EQ(calls, offCalls) << "GL calls of the frame";
        if (c.on) {
            EXPECT_GT(d3d9::LiveFragmentQueries(), 0u);
            EXPECT_EQ(Last().frame, 1u) << "the device's first";
            EXPECT_EQ(Last().draws, 1u);
            EXPECT_GE(Last().fragments, kScreen / 2);
        } else {
            EXPECT_EQ(d3d9::LiveFragmentQueries(), 0u);
            const d3d9::FragmentFrame after = Last();
            EXPECT_TRUE(after.frame == before.frame && after.draws == before.draws &&
                        after.fragments == before.fragments)
                << "no frame read";
        }
        device->Release();
        EXPECT_EQ(d3d9::LiveFragmentQueries(), 0u) << "released, its queries go";
    }
    if (saved != nullptr) {
        setenv(d3d9::kFragmentCounterVariable, kept.c_str(), 1);
    } else {
        unsetenv(d3d9::kFragmentCounterVariable);
    }
}

}  // namespace
}  // namespace fragment_counter_test
