// BMP and JPEG images through the texture-from-memory calls, with seeded damage.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "datakit/image_file_writer.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

class ImageDecode : public d3d9test::RecordingDeviceTest {
protected:

    // The file's own size, levels and format, as the runtime device asks for them.
    HRESULT Load(const std::vector<uint8_t>& file, IDirect3DTexture9** texture) {
        D3DXIMAGE_INFO info{};
        const HRESULT hr = D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info);
        if (hr != D3D_OK) return hr;
        return D3DXCreateTextureFromFileInMemoryEx(m_Device, file.data(), UINT(file.size()), info.Width, info.Height,
                                                   info.MipLevels, 0, info.Format, D3DPOOL_MANAGED, 1, 1, 0, nullptr,
                                                   nullptr, texture);
    }
    std::vector<uint32_t> Pixels(IDirect3DTexture9* texture, UINT width, UINT height) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> out;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                uint32_t p;
                std::memcpy(&p, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                out.push_back(p);
            }
        texture->UnlockRect(0);
        return out;
    }

};

TEST_F(ImageDecode, BmpRowsOrderAndDepths) {
    // Pixels as B, G, R(, A), rows top-down; three wide so that 24-bit rows carry padding.
    const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> bgra;
    for (size_t i = 0; i < bgr.size(); i += 3) bgra.insert(bgra.end(), {bgr[i], bgr[i + 1], bgr[i + 2], uint8_t(i)});
    struct Case {
        uint32_t bits;
        bool topDown;
        D3DFORMAT format;
    };
    for (const Case& c : {Case{24, false, D3DFMT_X8R8G8B8}, Case{24, true, D3DFMT_X8R8G8B8},
                          Case{32, false, D3DFMT_A8R8G8B8}}) {
        SCOPED_TRACE(c.bits * 10 + c.topDown);
        const std::vector<uint8_t> file = imagefile::WriteBmp(3, 2, c.bits, c.bits == 24 ? bgr : bgra, c.topDown);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(Load(file, &texture), D3D_OK);
        const std::vector<uint32_t> p = Pixels(texture, 3, 2);
        EXPECT_EQ(p[0], c.bits == 24 ? 0xFF030201u : 0x00030201u);
        EXPECT_EQ(p[5] & 0xFFFFFFu, 0x121110u) << "the last pixel of the bottom row";
        texture->Release();
    }
}

TEST_F(ImageDecode, JpegDecodesCloseToItsColours) {
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 40, rgb[i + 2] = 90;
    const std::vector<uint8_t> file = imagefile::WriteJpeg(8, 8, rgb);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(file, &texture), D3D_OK);
    for (uint32_t p : Pixels(texture, 8, 8)) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(double((p >> 16) & 0xFF), 200.0, 4.0);
        EXPECT_NEAR(double((p >> 8) & 0xFF), 40.0, 4.0);
        EXPECT_NEAR(double(p & 0xFF), 90.0, 4.0);
    }
    texture->Release();
}

// Damaged and truncated copies are refused or decoded, never read past their exactly-sized
// buffers and never crash; the refusals are D3DXERR_INVALIDDATA.
TEST_F(ImageDecode, DamagedAndTruncatedImagesAreRefusedSafely) {
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    const std::vector<std::vector<uint8_t>> files = {
        imagefile::WriteBmp(16, 16, 24, rgb), imagefile::WriteJpeg(16, 16, rgb, 80)};
    std::mt19937 random(5454);
    for (const std::vector<uint8_t>& file : files) {
        for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 16) {
            std::vector<uint8_t> copy(file.begin(), file.begin() + cut);
            IDirect3DTexture9* texture = nullptr;
            const HRESULT hr = Load(copy, &texture);
            if (file[0] == 'B') {
                EXPECT_NE(hr, D3D_OK) << "a cut BMP at " << cut;
            }
            if (texture != nullptr) texture->Release();
        }
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> copy = file;
            for (int i = 0; i < 3; ++i) copy[3 + random() % (copy.size() - 3)] = uint8_t(random());
            IDirect3DTexture9* texture = nullptr;
            const HRESULT hr = Load(copy, &texture);
            EXPECT_TRUE(hr == D3D_OK || hr == D3DXERR_INVALIDDATA || hr == D3DERR_INVALIDCALL) << std::hex << hr;
            if (texture != nullptr) texture->Release();
        }
    }
    struct Named {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const Named named[] = {{"pixel offset past the end", 10, 0x7FFFFFFF}, {"width huge", 18, 0x40000000},
                           {"compressed", 30, 1}, {"16 bits", 28, 16}, {"info header past the end", 14, 0xFFFFFFF0}};
    for (const Named& n : named) {
        std::vector<uint8_t> copy = files[0];
        for (int i = 0; i < 4; ++i) copy[n.offset + i] = uint8_t(n.value >> (8 * i));
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Load(copy, &texture), D3DXERR_INVALIDDATA) << n.what;
    }
}

}  // namespace
