// The texture, cube-texture and mesh calls the water surfaces make: forced-size single-channel
// float loading, DDS cube maps (with damaged copies) and the small D3DX mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "platform/d3d9/d3dx_mesh.h"
#include "datakit/image_file_writer.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

// Adds a loader and a pixel reader to the recording device. It has no TearDown of its own, so each
// test releases the textures and meshes it receives.
class WaterResources : public d3d9test::RecordingDeviceTest {
protected:

    // Forces a square, single-level R32F texture of the given side, whatever the file holds. The
    // optional info receives the description of the file.
    HRESULT LoadR32F(const std::vector<uint8_t>& file, UINT side, IDirect3DTexture9** texture,
                     D3DXIMAGE_INFO* info = nullptr) {
        return D3DXCreateTextureFromFileInMemoryEx(m_Device, file.data(), UINT(file.size()), side, side, 1, 0,
                                                   D3DFMT_R32F, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   info, nullptr, texture);
    }
    // Reads the level 0 shadow as tightly packed 4-byte floats, so it suits R32F only. On an
    // 8-wide texture (7, 7) is float 63, at byte 252. Coordinates are not range-checked.
    static float FloatAt(IDirect3DTexture9* texture, UINT x, UINT y) {
        const std::vector<uint8_t>& level = texture->LevelShadow(0);
        float v = 0.0f;
        std::memcpy(&v, level.data() + (size_t(y) * texture->Width() + x) * 4, sizeof v);
        return v;
    }

};

TEST_F(WaterResources, FloatMapsLoadAtTheForcedSizeFromFloatAndEightBitFiles) {
    // 2 x 2 grey BMP (B, G, R): the red channel becomes the float value.
    const std::vector<uint8_t> bgr = {0, 0, 0, 0, 0, 255, 0, 0, 51, 0, 0, 102};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        D3DFORMAT fileFormat;
        float topLeft, topRight, bottomRight;
    };
    // The float file must keep values outside 0 to 1, such as -3.5. For the bitmap, red is the
    // third byte of each pixel and is divided by 255: 255 gives 1.0 and 102 gives 0.4. The bottom
    // left value is not compared.
    const Case cases[] = {
        {"R32F DDS", imagefile::WriteR32fDds(2, 2, {0.25f, -3.5f, 7.0f, 1.0f}), D3DFMT_R32F, 0.25f, -3.5f, 1.0f},
        {"24-bit BMP", imagefile::WriteBmp(2, 2, 24, bgr, true), D3DFMT_X8R8G8B8, 0.0f, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(LoadR32F(c.file, 8, &texture, &info), D3D_OK) << c.name;
        EXPECT_EQ(texture->Format(), D3DFMT_R32F) << c.name;
        EXPECT_EQ(texture->Width(), 8u) << c.name;
        EXPECT_EQ(texture->Height(), 8u) << c.name;
        EXPECT_EQ(texture->GetLevelCount(), 1u) << c.name;
        // The info describes the file, not the texture: width 2 against the forced 8, and a 24-bit
        // bitmap reports as X8R8G8B8.
        EXPECT_EQ(info.Format, c.fileFormat) << c.name;
        EXPECT_EQ(info.Width, 2u) << c.name;
        EXPECT_FLOAT_EQ(FloatAt(texture, 0, 0), c.topLeft) << c.name;
        EXPECT_FLOAT_EQ(FloatAt(texture, 7, 0), c.topRight) << c.name;
        EXPECT_FLOAT_EQ(FloatAt(texture, 7, 7), c.bottomRight) << c.name;
        texture->Release();
    }
}

TEST_F(WaterResources, CompressedAndDamagedFloatMapsAreRefused) {
    imagefile::DdsOptions dxt;
    dxt.format = D3DFMT_DXT1;
    IDirect3DTexture9* texture = nullptr;
    // An intact but compressed file is refused with a different code from a damaged one, so
    // callers can tell the two apart.
    EXPECT_EQ(LoadR32F(imagefile::WriteDds(dxt), 4, &texture), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    const std::vector<uint8_t> valid = imagefile::WriteR32fDds(4, 4, std::vector<float>(16, 0.5f));
    // The pixels take 4 x 4 x 4 = 64 bytes. The cuts run 1, 10, 19 and so on to 64, from one
    // missing byte to no pixel data left.
    for (size_t cut = 1; cut <= 64; cut += 9) {
        const std::vector<uint8_t> truncated(valid.begin(), valid.end() - std::ptrdiff_t(cut));
        EXPECT_EQ(LoadR32F(truncated, 8, &texture), D3DXERR_INVALIDDATA) << cut;
        // A refusal must leave the pointer null; that is also why one variable can serve all the
        // passes without a release.
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(WaterResources, CubeMapsLoadSixFacesInOrder) {
    // Six different colours, so swapped or repeated faces cannot pass.
    const uint32_t colours[6] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff00ffffu, 0xffff00ffu, 0xffffff00u};
    const std::vector<uint8_t> file = imagefile::WriteCubeDds(4, colours);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(m_Device, file.data(), UINT(file.size()), &cube), D3D_OK);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->Edge(), 4u);
    EXPECT_EQ(cube->Format(), D3DFMT_A8R8G8B8);
    for (DWORD face = 0; face < 6; ++face) {
        const std::vector<uint8_t>& shadow = cube->FaceShadow(static_cast<D3DCUBEMAP_FACES>(face), 0);
        // The first and last pixel of a face are both compared, so a face read from a shifted
        // offset picks up a neighbour's colour at one end.
        uint32_t first = 0, last = 0;
        std::memcpy(&first, shadow.data(), 4);
        std::memcpy(&last, shadow.data() + shadow.size() - 4, 4);
        EXPECT_EQ(first, colours[face]) << face;
        EXPECT_EQ(last, colours[face]) << face;
    }
    cube->Release();
}

TEST_F(WaterResources, DamagedCubeMapsAreRefused) {
    const uint32_t colours[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The test below tells these four apart by index, so adding or removing one means changing its
    // n < 4. A 4 x 4 face takes 64 bytes: cutting 4 bytes loses the last pixel, and cutting 6 * 64
    // loses all the faces. The five-face mask differs from the full one in its top bit.
    std::vector<Case> cases = {
        {"a plain 2D DDS", imagefile::WriteDds(imagefile::DdsOptions{})},
        {"five faces", imagefile::WriteCubeDds(4, colours, 0x7e00)},
        {"last face cut short", imagefile::WriteCubeDds(4, colours, 0xfe00, 4)},
        {"header only", imagefile::WriteCubeDds(4, colours, 0xfe00, 6 * 64)},
    };
    // Seeded damage of a valid file: every truncation and a byte flipped in each header word.
    const std::vector<uint8_t> valid = imagefile::WriteCubeDds(2, colours);
    // Cut 0 gives an empty file. The loop stops short of the full size, so each of these is
    // shorter than the valid file, which the check below relies on.
    for (size_t cut = 0; cut < valid.size(); cut += 7)
        cases.push_back({"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + cut)});
    // Starts after the first word and changes the second byte of each following word, keeping the
    // file at full length.
    for (size_t at = 4; at < 128; at += 4) {
        std::vector<uint8_t> flipped = valid;
        flipped[at + 1] ^= 0x5a;
        cases.push_back({"flipped header byte", flipped});
    }
    for (size_t n = 0; n < cases.size(); ++n) {
        IDirect3DCubeTexture9* cube = nullptr;
        const HRESULT hr =
            D3DXCreateCubeTextureFromFileInMemory(m_Device, cases[n].file.data(), UINT(cases[n].file.size()), &cube);
        // The handmade and shortened files must fail. A flipped header byte may sit in a field
        // that loading does not depend on, so those cases may succeed or fail; they only have to
        // return.
        if (n < 4 || cases[n].file.size() < valid.size()) {
            EXPECT_NE(hr, D3D_OK) << cases[n].name << " " << n;
            EXPECT_EQ(cube, nullptr) << cases[n].name;
        }
        // A flipped file may still have loaded, and its cube has to be released.
        if (cube != nullptr) cube->Release();
    }
}

TEST_F(WaterResources, QuadMeshKeepsItsFacesAndDrawsItsSubset) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    // Three floats take 12 bytes and two more take 8, so a vertex is 20 bytes.
    EXPECT_EQ(D3DXGetDeclVertexSize(elements, 0), 20u);
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, elements, m_Device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 20u);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
    // Indices are 16-bit because the mesh was created without D3DXMESH_32BIT. The two faces share
    // vertices 1 and 2.
    const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, faces, sizeof faces);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // One attribute per face puts each face in a subset of its own, already in ascending order.
    attributes[0] = 0;
    attributes[1] = 1;
    mesh->UnlockAttributeBuffer();

    // Three entries per face, one for each edge: entry 3 * face + edge holds the neighbouring
    // face, or 0xffffffff for an open edge.
    DWORD adjacency[6] = {};
    ASSERT_EQ(mesh->GenerateAdjacency(0.001f, adjacency), D3D_OK);
    // Face 0's edge 1-2 is face 1's edge 2-1; every other edge is open.
    const DWORD expected[6] = {0xffffffffu, 1, 0xffffffffu, 0, 0xffffffffu, 0xffffffffu};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(adjacency[i], expected[i]) << i;
    // Filled with a value that is no face number, so an entry the call fails to write is noticed.
    DWORD remap[2] = {9, 9};
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency, nullptr, remap, nullptr),
              D3D_OK);
    // The faces were already sorted by attribute and each subset has a single face, so there is
    // nothing to reorder.
    EXPECT_EQ(remap[0], 0u);
    EXPECT_EQ(remap[1], 1u);

    m_Device->ResetCallCounts();
    mesh->DrawSubset(1);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::DrawIndexedPrimitive), 1u);
    // No face has attribute 7, so nothing is drawn and the running count stays at 1.
    mesh->DrawSubset(7);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::DrawIndexedPrimitive), 1u);
    mesh->Release();
}

TEST_F(WaterResources, MeshesPastSixteenBitIndicesOrWithoutFacesAreRefused) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    struct Case {
        DWORD faces, vertices, options;
        HRESULT result;
    };
    // 65536 vertices need indices up to 65535, the most 16 bits hold; one vertex more needs the
    // 32-bit option. 0x7fffffff faces would need 6442450941 indices, more than a 32-bit count can
    // hold.
    const Case cases[] = {
        {1, 65536, D3DXMESH_MANAGED, D3D_OK},
        {1, 65537, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
        {1, 65537, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3D_OK},
        {0, 4, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
        {0x7fffffffu, 4, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMesh(c.faces, c.vertices, c.options, elements, m_Device, &mesh), c.result)
            << c.faces << " " << c.vertices;
        // A mesh comes back exactly when the call succeeds.
        EXPECT_EQ(mesh != nullptr, c.result == D3D_OK);
        if (mesh != nullptr) mesh->Release();
    }
}

}  // namespace
