// The fixture cube drawn through the mesh entry point on the GL device.
#include "xw_cube_gl_fixture.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_mesh_draw.h"

#include <vector>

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

// Other drawing code sets its own declaration on the device between two mesh draws: the second
// draw of the cube must read its vertices through the cube's declaration again, not the other
// layout (here texture coordinates before the position), and cover the same pixels in the same colour.
TEST_F(MeshGlTest, CubeDrawsAlikeAfterAnotherDeclarationWasSetOnTheDevice) {
    if (IsSkipped()) return;
    const auto draw = [&] {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80, 0);  // 0x80: unlit
        return ReadBackBuffer();
    };
    const std::vector<D3DCOLOR> first = draw();
    EXPECT_NE(first[32 * kSize + 32] & 0xFFFFFF, 0x000080u) << "the cube covers the centre";

    const D3DVERTEXELEMENT9 other[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 8, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_Device->CreateVertexDeclaration(other, &declaration), D3D_OK);
    m_Device->SetVertexDeclaration(declaration);
    const std::vector<D3DCOLOR> second = draw();
    size_t differing = 0;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) differing += first[i] != second[i];
    EXPECT_EQ(differing, 0u) << "centre " << std::hex << second[32 * kSize + 32] << " was " << first[32 * kSize + 32];
    m_Device->SetVertexDeclaration(nullptr);
    declaration->Release();
}

}  // namespace
