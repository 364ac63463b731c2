// The fixture cube drawn through the mesh entry point on the GL device.
#include "xw_cube_gl_fixture.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_mesh_draw.h"

namespace {

using MeshGlTest = xwtest::CubeGlTest;

TEST_F(MeshGlTest, CubeDrawsWithItsBaseTextureAndMaterialColour) {
    if (IsSkipped()) return;
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80, 0);  // 0x80: unlit
    const D3DCOLOR centre = Pixel(32, 32);
    // Diffuse (0.8, 0.6, 0.4) times the texel (0.5, 1, 1).
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 153, 2) << std::hex << centre;
    EXPECT_NEAR(int(centre & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
    EXPECT_EQ(Pixel(61, 61) & 0xFFFFFF, 0x000080u);

    // Without the material's texture stages the material colour alone.
    xwResetMaterialCache();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80 | 0x800, 0);
    const D3DCOLOR plain = Pixel(32, 32);
    EXPECT_NEAR(int((plain >> 16) & 0xFF), 204, 2) << std::hex << plain;
    EXPECT_NEAR(int((plain >> 8) & 0xFF), 153, 2) << std::hex << plain;
    EXPECT_NEAR(int(plain & 0xFF), 102, 2) << std::hex << plain;
}

}  // namespace
