// A started scene graphics layer on a GL device of 64 x 64 with the graphics library, a vertex
// ring and a file server, and an off-screen frame buffer (colour and resolve surfaces) to run
// post effects over.
#pragma once

#include <memory>
#include <vector>

#include "../../xw/device/xw_device_fixture.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "support/scenegfx/layer_fixture.h"

namespace posttest {

class PostGlTest : public d3d9test::GlDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the post shaders from the build's copy of the data folder.
    void LoadOurShaders();
    // A frame buffer of size x size over new render-target surfaces, bound.
    KaFBOFrameBuffer* MakeFrame(int32_t size = kSize);
    // The same with a depth texture surface (D24S8), bound.
    KaFBOFrameBuffer* MakeDepthFrame();
    // Fills a rectangle of the bound depth buffer.
    void FillDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float z);
    // A perspective projection with that near distance and far 100.
    void SetProjectionNear(float zNear);
    // Fills a rectangle of the bound target.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, D3DCOLOR colour);
    // The pixels of the frame's colour surface, row by row from the top.
    std::vector<D3DCOLOR> FramePixels();
    D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int32_t x, int32_t y, int32_t width = kSize) const {
        return pixels[static_cast<size_t>(y) * width + x];
    }

    std::unique_ptr<testsupport::LayerSession> m_Layer;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
    KaFBOFrameBuffer* m_Frame = nullptr;
    KaTextureSurface* m_Depth = nullptr;
    bool m_Ready = false;
};

// Channel c (0 blue, 1 green, 2 red) of a D3DCOLOR.
inline int Channel(D3DCOLOR colour, int c) {
    return static_cast<int>((colour >> (8 * c)) & 0xFF);
}

}  // namespace posttest
