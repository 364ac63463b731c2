// Pixels drawn through the runtime's primitives on the GL device (64 x 64) with the standard
// shader: a screen quad lands texel-exact, lines and points land on their pixels, and a render
// target serves a kind-2 texture state.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "../../../xw/prim/xw_gl_library_fixture.h"
#include "../../../xw/shader/xw_shader_test_support.h"
#include "std_shader_setup.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_basic_font.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_render_target.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "effect/scene/qmx_texture_state.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/win32/gdi.h"
#include "support/effect/effect_heap.h"
#include "datakit/image_file_writer.h"
#include "xw/device/xw_projection.h"
#include "xw/math/xw_matrix.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/transform/xw_transform.h"

namespace {

// The index is 2 for the lower half plus 1 for the right half. QuadrantTexture writes its texels
// in this order and ExpectQuadrantsOn8To24 computes the same index, while other tests name single
// entries, so the order must stay.
constexpr D3DCOLOR kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};  // TL, TR, BL, BR

// SetUp layers the environment, the external texture manager and the runtime's device over the GL
// library fixture, and TearDown takes them down in the reverse order.
class DrawGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        // A skip in the base SetUp does not leave this function, so it has to be asked for. m_Qmx
        // then stays null, which TearDown checks.
        if (IsSkipped() || m_Device == nullptr) return;
        drawtest::CompileVertexColourShaders(m_Device, &m_Table);
        // A fatal assertion inside the helper returns only from the helper; without this check the
        // setup would go on with no shaders.
        if (HasFatalFailure()) return;
        g_QmxEnv = m_Env = new QmxEnv();
        QmxCreateExtTextureManager();
        ASSERT_EQ(QmxCreateDirectXDevice(m_Device, kSize, kSize), 1);
        m_Qmx = QmxGetDirectXDevice();
        // The library draws in pixels: its projection is the device's screen matrix.
        XwMatrix screen;
        std::memcpy(screen.m, m_Qmx->GetScreenMatrix(), sizeof screen.m);
        // The second argument is the kind that xwGetProjectionKind reports: 1 here for the screen
        // matrix, 0 where the perspective test installs a camera.
        xwSetProjection(&screen, 1);
        // Opaque black is the background that the tests compare untouched pixels with.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override {
        if (m_Qmx != nullptr) QmxDestroyDirectXDevice();
        QmxDestroyExtTextureManager();
        delete m_Env;
        g_QmxEnv = nullptr;
        // The table was compiled on m_Device, so it goes before the base class tears down.
        m_Table.reset();
        GlLibraryTest::TearDown();
    }
    // The caller gets a reference and must release it. A failed creation is only an EXPECT, so the
    // result can be null.
    IDirect3DTexture9* QuadrantTexture() {
        std::vector<uint8_t> bgra;
        // A D3DCOLOR holds blue in its low byte, so shifting by 0, 8 and 16 gives the B, G, R
        // order of the image: 0xFFFF0000 becomes 00 00 FF FF.
        for (D3DCOLOR c : kQuadrants) bgra.insert(bgra.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0xFF});
        const std::vector<uint8_t> tga = imagefile::WriteTga(2, 2, 32, bgra);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_Qmx->CreateTextureFromMemory(&texture, tga.data(), uint32_t(tga.size())), 1);
        return texture;
    }
    // A screen quad over pixels [x0, x1) x [y0, y1) with the whole texture, point-sampled.
    void DrawQuad(QmTextureList* list, QmxTextureState* state, float x0, float y0, float x1, float y1) {
        // Point sampling keeps each pixel at a pure quadrant colour; blending between texels would
        // give values that are not in kQuadrants.
        state->m_Values[QMX_TS_MIN_FILTER] = 0;
        state->m_Values[QMX_TS_MAG_FILTER] = 0;
        state->m_Values[QMX_TS_ADDRESS_U] = 1;
        state->m_Values[QMX_TS_ADDRESS_V] = 1;
        QmxDynamicPrimitive quad;
        quad.SetTexture(0, list, state);
        // The six vertices are two triangles sharing the diagonal from upper right to lower left.
        // A failing ASSERT returns from this helper only, and the caller then fails on the pixels
        // it reads.
        ASSERT_EQ(quad.Begin(2, 6, 1, QMX_DRAW_SCREEN, QMX_KIND_TRIANGLE_LIST, nullptr, 0), 1);
        const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                                     {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        // The pixel variants take whole pixel edges and shift x and y by half a pixel themselves,
        // so callers pass 8 and not 7.5.
        for (const auto& c : corners) quad.AddPixelPCT(c[0], c[1], -1.0f, 0xFFFFFFFFu, c[2], c[3]);
        quad.Draw();
    }

    // The quadrant texture over pixels [8, 24) on both axes, black around it.
    void ExpectQuadrantsOn8To24() {
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        // The scan goes two pixels past the quad on each side, so a quad that is one pixel too
        // large or displaced fails here.
        for (UINT y = 6; y < 26; ++y)
            for (UINT x = 6; x < 26; ++x) {
                const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
                // Pixel (20, 10) is in the right half but not in the lower one: 0 + 1 picks the
                // green entry.
                const D3DCOLOR expected = inside ? kQuadrants[(y >= 16 ? 2 : 0) + (x >= 16 ? 1 : 0)] : 0xFF000000;
                // Alpha is forced to opaque on the read side, so only the colour is compared.
                ASSERT_EQ(pixels[y * kSize + x] | 0xFF000000u, expected) << "pixel " << x << ", " << y;
            }
    }

    std::unique_ptr<xwtest::ShaderTable> m_Table;
    // A member is constructed before SetUp and destroyed after TearDown, so the heap outlives what
    // those two create and destroy.
    testsupport::EffectHeap m_Heap{16u << 20};
    QmxEnv* m_Env = nullptr;
    QmxDirectXDevice* m_Qmx = nullptr;
};

TEST_F(DrawGlTest, ScreenQuadCoversExactlyItsPixelsWithTexelCentresRight) {
    if (IsSkipped()) return;
    IDirect3DTexture9* texture = QuadrantTexture();
    QmTextureList list;
    ASSERT_EQ(list.ConstructSingle(texture, nullptr), 1);
    QmxTextureState state;
    // Sixteen pixels over two texels make eight pixels per texel. An error of half a pixel would
    // show at the edges 8, 16 and 24.
    DrawQuad(&list, &state, 8, 8, 24, 24);
    ExpectQuadrantsOn8To24();
    texture->Release();
}

// A camera's perspective installed before: the screen draw projects in pixels all the same and
// leaves the perspective as it found it.
TEST_F(DrawGlTest, ScreenQuadLandsOnItsPixelsUnderAPerspectiveCamera) {
    if (IsSkipped()) return;
    XwMatrix perspective;
    xwMatrixPerspectiveFov(&perspective, 8192, 1.0f, 1.0f, 100.0f);
    xwSetProjection(&perspective, 0);
    IDirect3DTexture9* texture = QuadrantTexture();
    QmTextureList list;
    ASSERT_EQ(list.ConstructSingle(texture, nullptr), 1);
    QmxTextureState state;
    DrawQuad(&list, &state, 8, 8, 24, 24);
    ExpectQuadrantsOn8To24();
    // The comparison is bytewise: the draw has to put the very matrix back, and its kind with it,
    // not merely an equivalent one.
    EXPECT_EQ(std::memcmp(xwGetProjection()->m, perspective.m, sizeof perspective.m), 0);
    EXPECT_EQ(xwGetProjectionKind(), 0);
    texture->Release();
}

TEST_F(DrawGlTest, LineListAndPointListLandOnTheirPixels) {
    if (IsSkipped()) return;
    QmxDynamicPrimitive lines;
    ASSERT_EQ(lines.Begin(0, 2, 0, QMX_DRAW_SCREEN, QMX_KIND_LINE_LIST, nullptr, 0), 1);
    // These vertices have no colour argument; AddP uses the colour current at the time, so
    // SetColor has to come first.
    lines.SetColor(0xFF00FF00u);
    lines.AddP(4.0f, 40.0f, -1.0f);
    lines.AddP(30.0f, 40.0f, -1.0f);
    lines.Draw();

    QmxDynamicPrimitive points;
    // The size is set before Begin because Begin is what sends it to the device for point lists.
    points.SetPointSize(3.0f);
    ASSERT_EQ(points.Begin(0, 2, 0, QMX_DRAW_SCREEN, QMX_KIND_POINT_LIST, nullptr, 0), 1);
    points.SetColor(0xFFFF00FFu);
    points.AddP(50.0f, 10.0f, -1.0f);
    points.AddP(50.0f, 54.0f, -1.0f);
    points.Draw();

    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    // Alpha is masked off, so the cleared background reads as 0.
    auto at = [&](UINT x, UINT y) { return pixels[y * kSize + x] & 0xFFFFFFu; };
    int onRow = 0;
    for (UINT x = 0; x < kSize; ++x) {
        onRow += at(x, 40) == 0x00FF00u;
        EXPECT_NE(at(x, 38), 0x00FF00u) << x;
        EXPECT_NE(at(x, 42), 0x00FF00u) << x;
    }
    // From x = 4 to x = 30 is 26 pixels; one more or less allows for how the end points are
    // rasterized.
    EXPECT_GE(onRow, 25);
    EXPECT_LE(onRow, 27);
    EXPECT_EQ(at(2, 40), 0u);
    EXPECT_EQ(at(32, 40), 0u);
    // A point of size 3 at x = 50 covers 49 to 51, so a pixel three below the centre or four to
    // its left must still be black.
    for (UINT y : {10u, 54u}) {
        EXPECT_EQ(at(50, y), 0xFF00FFu) << y;
        EXPECT_EQ(at(49, y), 0xFF00FFu) << "three pixels wide";
        EXPECT_EQ(at(50, y + 3), 0u);
        EXPECT_EQ(at(46, y), 0u);
    }
}

// A textured point is a sprite: the texture runs across it from its upper-left corner.
TEST_F(DrawGlTest, TexturedPointsAreSpritesOfThePointSize) {
    if (IsSkipped()) return;
    IDirect3DTexture9* texture = QuadrantTexture();
    QmTextureList list;
    ASSERT_EQ(list.ConstructSingle(texture, nullptr), 1);
    QmxTextureState state;
    state.m_Values[QMX_TS_MIN_FILTER] = state.m_Values[QMX_TS_MAG_FILTER] = 0;
    QmxDynamicPrimitive sprite;
    sprite.SetPointSize(8.0f);
    sprite.SetTexture(0, &list, &state);
    ASSERT_EQ(sprite.Begin(2, 1, 1, QMX_DRAW_SCREEN, QMX_KIND_POINT_LIST, nullptr, 0), 1);
    // The single vertex carries the coordinates 0, 0, yet all four quadrants are expected, so the
    // coordinates have to be generated across the sprite.
    sprite.AddPCT(40.0f, 40.0f, -1.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
    sprite.Draw();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    auto at = [&](UINT x, UINT y) { return pixels[y * kSize + x] | 0xFF000000u; };
    // Eight pixels centred on 40 span 36 to 43, with the texel border at 40: 37 lies in the left
    // or upper half, 42 in the right or lower one.
    EXPECT_EQ(at(37, 37), kQuadrants[0]);
    EXPECT_EQ(at(42, 37), kQuadrants[1]);
    EXPECT_EQ(at(37, 42), kQuadrants[2]);
    EXPECT_EQ(at(42, 42), kQuadrants[3]);
    EXPECT_EQ(at(40, 46), 0xFF000000u) << "eight pixels wide, no more";
    EXPECT_EQ(at(33, 40), 0xFF000000u);
    texture->Release();
}

// The glyph sheet of the debug text rendered by the machine's Japanese face and drawn through
// the basic font: a letter lights pixels inside its cell and nowhere else.
TEST_F(DrawGlTest, DebugTextDrawsAGlyphInsideItsCell) {
    if (IsSkipped()) return;
    if (!win32::HasJapaneseFace(FIXED_PITCH)) GTEST_SKIP() << "no fixed-pitch Japanese font face on this machine";
    ASSERT_EQ(QmxRegisterGameFont(), 1);
    // The font has to be registered before the debug text opens.
    ASSERT_EQ(QmxDebugTextOpen(), 1);
    QmxDebugPrint(2, 2, "H");  // the cell of pixels [16, 24) x [24, 36), one row lower by the offset
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    QmxDebugTextClose();
    int inside = 0, outside = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            const bool lit = (pixels[y * kSize + x] & 0xFFFFFFu) != 0;
            // The checked cell ends at 38 rather than 36 to leave room for the glyph's vertical
            // offset.
            const bool inCell = x >= 16 && x < 24 && y >= 24 && y < 38;
            (inCell ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 6) << "the letter's strokes";
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawGlTest, RenderTargetHoldsOpaqueBlackAndServesItsKindTwoState) {
    if (IsSkipped()) return;
    QmxRenderTarget target(7, kSize, kSize);
    ASSERT_FALSE(target.IsFailed());
    // A second target takes the same id at another size. The lookup by id 7 below still has to
    // find the first one's picture.
    QmxRenderTarget second(7, 16, 16);
    IDirect3DTexture9* rendered = target.GetTextureList()->GetItem(0);
    ASSERT_EQ(target.Begin(), 1);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(rendered->GetSurfaceLevel(0, &level), D3D_OK);
    // No quad has been drawn yet, so the opaque black comes from Begin alone.
    for (D3DCOLOR p : ReadPixels(level)) ASSERT_EQ(p, 0xFF000000u);
    IDirect3DTexture9* texture = QuadrantTexture();
    QmTextureList list;
    ASSERT_EQ(list.ConstructSingle(texture, nullptr), 1);
    QmxTextureState own;
    DrawQuad(&list, &own, 0, 0, 64, 64);
    ASSERT_EQ(target.End(), 1);
    // Pixel (50, 10) is in the right half and the upper half of the 64 x 64 target, which is the
    // second quadrant.
    EXPECT_EQ(ReadPixels(level)[10 * kSize + 50] | 0xFF000000u, kQuadrants[1]);
    level->Release();

    // A kind-2 state of id 7 draws what the first target holds, on an empty list's stage.
    QmxTextureState external;
    external.m_Values[QMX_TS_SOURCE] = 2;
    external.m_Values[QMX_TS_EXTERNAL_ID] = 7;
    QmTextureList empty;
    // The constructor takes the kind before the draw flags, while Begin of the dynamic primitive
    // takes the flags before the kind.
    QmxPrimitive quad(2, 6, 1, QMX_KIND_TRIANGLE_LIST, QMX_DRAW_SCREEN);
    external.m_Values[QMX_TS_MIN_FILTER] = external.m_Values[QMX_TS_MAG_FILTER] = 0;
    quad.SetTexture(0, &empty, &external);
    QmxVertexAccessorPCT* a = quad.GetAccessorPCT();
    ASSERT_NE(a, nullptr);
    const float corners[6][4] = {{0, 0, 0, 0}, {32, 0, 1, 0}, {0, 32, 0, 1}, {32, 0, 1, 0}, {32, 32, 1, 1}, {0, 32, 0, 1}};
    // Accessors store positions as given, so the half-pixel shift that AddPixelPCT makes in
    // DrawQuad is done by hand here.
    for (uint32_t i = 0; i < 6; ++i)
        a->SetVertex(i, corners[i][0] - 0.5f, corners[i][1] - 0.5f, -1.0f, 0xFFFFFFFFu, corners[i][2], corners[i][3]);
    // The back buffer is cleared so that what is read next can come only from the draw that
    // samples the target.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    quad.Prepare();
    quad.DrawScreen(nullptr, 0);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    // The whole target is squeezed into 32 x 32 pixels, 16 per quadrant: (4, 4) is upper left,
    // (28, 28) lower right, and (40, 40) lies outside.
    EXPECT_EQ(pixels[4 * kSize + 4] | 0xFF000000u, kQuadrants[0]);
    EXPECT_EQ(pixels[28 * kSize + 28] | 0xFF000000u, kQuadrants[3]);
    EXPECT_EQ(pixels[40 * kSize + 40], 0xFF000000u);
    texture->Release();
}

}  // namespace
