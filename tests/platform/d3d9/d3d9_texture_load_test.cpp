/*
 * Drives the D3DX texture loaders with DDS and TGA images that are built in memory and, where
 * needed, altered byte by byte or written to a temporary file. The recording-device tests inspect
 * the resulting texture's size, format, level count and bytes, or the error code and the text sent
 * to the debugger output. The GL-device tests draw instead and read the back buffer, to show that
 * a compressed texture samples the right colour and that cull modes follow the winding on screen.
 */
#include "platform/d3d9/d3d9_texture_load.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "platform/win32/debug_output.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "datakit/image_file_writer.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

using imagefile::DdsOptions;

// Load stores its result in m_Texture and FirstByte reads from it, so FirstByte needs a successful
// Load first. The fixture does not release the texture: each test does so after a successful load,
// before the next Load overwrites the pointer.
class TextureLoad : public d3d9test::RecordingDeviceTest {
protected:

    // The defaults keep the file's own size, without rounding to a power of two, and its own level
    // count. The 20 x 12 and 3 x 5 cases depend on this; passing w and h asks for a resize.
    HRESULT Load(const std::vector<uint8_t>& file, UINT w = D3DX_DEFAULT_NONPOW2,
                 UINT h = D3DX_DEFAULT_NONPOW2, UINT levels = D3DX_FROM_FILE) {
        return D3DXCreateTextureFromFileInMemoryEx(m_Device, file.data(), UINT(file.size()), w, h, levels, 0,
                                                   D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 0, nullptr, nullptr, &m_Texture);
    }
    // Uses EXPECT because the fatal ASSERT macros return without a value and so cannot be used in
    // a function that returns one.
    uint8_t FirstByte(UINT level) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(m_Texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint8_t b = *static_cast<uint8_t*>(locked.pBits);
        m_Texture->UnlockRect(level);
        return b;
    }

    IDirect3DTexture9* m_Texture = nullptr;
};

TEST_F(TextureLoad, EachSupportedDdsFormatLoadsWithItsSizeAndChain) {
    struct Case {
        D3DFORMAT format;
        UINT w, h, levels;
    };
    // Several chains stop early, such as 16 x 16 with 3 levels where a full chain has 5, so the
    // level count has to come from the file and not from the size.
    const Case cases[] = {
        {D3DFMT_DXT1, 64, 32, 6},    {D3DFMT_DXT3, 16, 16, 3},
        {D3DFMT_DXT5, 20, 12, 1},  // non-power-of-two
        {D3DFMT_A1R5G5B5, 8, 8, 4},  {D3DFMT_X1R5G5B5, 4, 2, 1},
        {D3DFMT_A4R4G4B4, 8, 4, 2},  {D3DFMT_R5G6B5, 6, 10, 1},
        {D3DFMT_A8R8G8B8, 16, 8, 5}, {D3DFMT_X8R8G8B8, 3, 5, 1},
        {D3DFMT_A8B8G8R8, 4, 4, 3},
    };
    for (const Case& c : cases) {
        DdsOptions o;
        o.format = c.format;
        o.width = c.w;
        o.height = c.h;
        o.levels = c.levels;
        const auto file = imagefile::WriteDds(o);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK)
            << c.format;
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.MipLevels, c.levels);
        ASSERT_EQ(Load(file), D3D_OK) << c.format;
        D3DSURFACE_DESC desc{};
        m_Texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.w);
        EXPECT_EQ(desc.Height, c.h);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(m_Texture->GetLevelCount(), c.levels);
        // Each file's last level is expected to begin with 0x80 plus its index, so 6 levels give
        // 0x85 at level 5. Data taken from another level would show a different value.
        EXPECT_EQ(FirstByte(c.levels - 1), uint8_t(0x80 + c.levels - 1))
            << c.format;  // stored chain, in order
        m_Texture->Release();
    }
}

TEST_F(TextureLoad, MalformedOrUnmappedDdsIsRejected) {
    DdsOptions truncated;
    truncated.truncateBy = 1;
    // Bit count, then the red, green, blue and alpha masks. The first two sets lack red or green,
    // the next two have no masks at all, and the last keeps alpha in the low four bits, whereas
    // A4R4G4B4 has it in the top four.
    const imagefile::DdsMasks unmapped[] = {{16, 0, 0xff00, 0xff, 0},
                                            {16, 0xff00, 0, 0xff, 0},
                                            {8, 0, 0, 0, 0},
                                            {32, 0, 0, 0, 0},
                                            {16, 0xf000, 0xf00, 0xf0, 0xf}};
    EXPECT_EQ(Load(imagefile::WriteDds(truncated)), D3DXERR_INVALIDDATA);
    for (const auto& m : unmapped) EXPECT_EQ(Load(imagefile::WriteDds({}, m)), D3DXERR_INVALIDDATA) << m.bits;
    // The alpha-only 16-bit set is taken as A8L8.
    D3DXIMAGE_INFO info{};
    const auto a8 = imagefile::WriteDds({}, {16, 0, 0, 0, 0xff00});
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(a8.data(), UINT(a8.size()), &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8L8);
    // Luminance sets (the glyph cache's pages are A8L8 with the luminance and alpha-pixel flags).
    struct LuminanceCase {
        uint32_t flags, bits, luminance, alpha;
        D3DFORMAT format;
    };
    // The last two rows are near misses of the A8L8 row: one swaps the luminance and alpha masks,
    // the other claims 32 bits.
    const LuminanceCase luminanceCases[] = {
        {0x20001, 16, 0xff, 0xff00, D3DFMT_A8L8},  {0x20000, 8, 0xff, 0, D3DFMT_L8},
        {0x20000, 16, 0xff, 0xff00, D3DFMT_UNKNOWN},  // alpha mask without the alpha-pixel flag
        {0x20001, 16, 0xff00, 0xff, D3DFMT_UNKNOWN}, {0x20000, 32, 0xff, 0, D3DFMT_UNKNOWN},
    };
    for (const LuminanceCase& c : luminanceCases) {
        std::vector<uint8_t> file = imagefile::WriteDds({});
        // Patches the pixel format inside a finished header: flags at byte 80, bit count at 88,
        // and the masks from 92 to 104. Luminance uses the first mask slot, so the two slots after
        // it are zeroed to leave no colour mask behind.
        for (const auto& [at, value] : {std::pair<size_t, uint32_t>{80, c.flags}, {88, c.bits}, {92, c.luminance},
                                       {96, 0}, {100, 0}, {104, c.alpha}})
            std::memcpy(file.data() + at, &value, 4);
        D3DXIMAGE_INFO luminanceInfo{};
        const HRESULT parsed = D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &luminanceInfo);
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(parsed, D3DXERR_INVALIDDATA) << c.bits << " " << c.alpha;
            continue;
        }
        ASSERT_EQ(parsed, D3D_OK) << c.bits;
        EXPECT_EQ(luminanceInfo.Format, c.format);
        ASSERT_EQ(Load(file), D3D_OK) << c.bits;
        D3DSURFACE_DESC desc{};
        m_Texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        m_Texture->Release();
        m_Texture = nullptr;
    }
    // At 200 bytes the junk is longer than the 128 bytes that precede DDS pixel data, so shortness
    // alone does not explain the refusal.
    const std::vector<uint8_t> junk(200, 0x11);
    EXPECT_EQ(Load(junk), D3DXERR_INVALIDDATA);
    EXPECT_EQ(m_Texture, nullptr);
}

// A refusal names the image the caller is loading; outside a named load it names none, and an
// inner name gives way to the outer one when its scope ends.
TEST_F(TextureLoad, ARefusalNamesTheImageBeingLoaded) {
    std::vector<uint8_t> neither = imagefile::WriteDds({});
    const uint32_t yuv = 0x200;  // none of the FourCC, RGB and luminance flags
    std::memcpy(neither.data() + 80, &yuv, 4);
    std::string text;
    // The sink holds a reference to the local text, so it has to be removed before this test
    // returns.
    win32::SetDebuggerOutputSink([&text](std::string_view piece) { text.append(piece); });
    // Clears the text first, so each result holds the output of a single load; text keeps the same
    // output for the failure messages.
    const auto loadLog = [&]() {
        text.clear();
        EXPECT_EQ(Load(neither), D3DXERR_INVALIDDATA);
        return text;
    };
    EXPECT_EQ(loadLog(), "[d3d9] D3DX texture load: DDS pixel format neither FourCC, RGB nor luminance\n");
    {
        const d3d9::TextureSourceScope outer("effect/rock.dds");
        EXPECT_EQ(loadLog(), "[d3d9] D3DX texture load: DDS pixel format neither FourCC, RGB nor luminance (effect/rock.dds)\n");
        {
            const d3d9::TextureSourceScope inner("pack/ground.dds");
            EXPECT_NE(loadLog().find("(pack/ground.dds)"), std::string::npos) << text;
        }
        EXPECT_NE(loadLog().find("(effect/rock.dds)"), std::string::npos) << text;
    }
    // Both scopes have ended, so the name suffix must be gone. The message has no other
    // parenthesis, which makes a search for its opening enough.
    EXPECT_EQ(loadLog().find(" ("), std::string::npos) << text;
    win32::SetDebuggerOutputSink({});
    EXPECT_EQ(m_Texture, nullptr);
}

// A file the loader refuses is named on the refusal line, on every loader that reads a file.
TEST_F(TextureLoad, ARefusedFileIsNamed) {
    std::vector<uint8_t> damaged = imagefile::WriteDds({});
    damaged[4] = 0x7B;  // the header's size field: 123, not 124
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vo_damaged_" + std::to_string(::getpid()) + ".dds")).string();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                static_cast<std::streamsize>(damaged.size()));
    std::string text;
    win32::SetDebuggerOutputSink([&text](std::string_view piece) { text.append(piece); });
    const std::string expected = "[d3d9] D3DX texture load: DDS header malformed (" + path + ")\n";
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(m_Device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(text, expected) << "D3DXCreateTextureFromFileA";
    text.clear();
    // Asks for a fixed size and another format as well, yet the malformed header must still decide
    // the result and the message.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(m_Device, path.c_str(), 128, 128, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(text, expected) << "D3DXCreateTextureFromFileExA";
    text.clear();
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(D3DXCreateCubeTextureFromFileA(m_Device, path.c_str(), &cube), D3DXERR_INVALIDDATA);
    EXPECT_EQ(cube, nullptr);
    // Only the name at the end of the line is checked here; the wording before it is left open for
    // the cube loader.
    EXPECT_NE(text.find("(" + path + ")\n"), std::string::npos) << "D3DXCreateCubeTextureFromFileA: " << text;
    win32::SetDebuggerOutputSink({});
    std::filesystem::remove(path);
}

// A 64 x 16 image asked for at 32 x 8 is scaled when its format is uncompressed. The same request
// on DXT1 must fail with D3DERR_NOTAVAILABLE, not with the invalid-data code, because the file
// itself is good.
TEST_F(TextureLoad, UncompressedResizesAndCompressedRefuses) {
    DdsOptions o;
    o.width = 64;
    o.height = 16;
    ASSERT_EQ(Load(imagefile::WriteDds(o), 32, 8), D3D_OK);
    EXPECT_EQ(m_Texture->Width(0), 32u);
    EXPECT_EQ(m_Texture->Height(0), 8u);
    EXPECT_EQ(FirstByte(0), 0x80);
    m_Texture->Release();
    o.format = D3DFMT_DXT1;
    EXPECT_EQ(Load(imagefile::WriteDds(o), 32, 8), D3DERR_NOTAVAILABLE);
    // The pointer still held the released texture before this load, so the check shows that a
    // failed load overwrites it with null.
    EXPECT_EQ(m_Texture, nullptr);
}

TEST_F(TextureLoad, TgaRowsComeTopDownInTextureFormat) {
    // 2 x 2, 24-bit: top row blue, green; bottom row red, white (B, G, R order).
    const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The same picture is stored in both row orders, and both must give the same rows. Blue,
    // stored as 255, 0, 0, reads back as 0xff0000ff: the loader adds the fourth byte as 255.
    for (bool bottomUp : {true, false}) {
        ASSERT_EQ(Load(imagefile::WriteTga(2, 2, 24, pixels, bottomUp)), D3D_OK);
        D3DSURFACE_DESC desc{};
        m_Texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(m_Texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* row0 = static_cast<const uint32_t*>(locked.pBits);
        // The second row is found through Pitch, since a locked row may be longer than its 2
        // pixels.
        const auto* row1 =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
        EXPECT_EQ(row0[0], 0xff0000ffu);
        EXPECT_EQ(row0[1], 0xff00ff00u);
        EXPECT_EQ(row1[0], 0xffff0000u);
        EXPECT_EQ(row1[1], 0xffffffffu);
        m_Texture->UnlockRect(0);
        m_Texture->Release();
    }
    auto rle = imagefile::WriteTga(2, 2, 24, pixels);
    // Byte 2 of a TGA header is the image type, and 10 stands for run-length encoded colour, which
    // the loader must refuse.
    rle[2] = 10;
    EXPECT_EQ(Load(rle), D3DXERR_INVALIDDATA);
    auto shortFile = imagefile::WriteTga(2, 2, 24, pixels);
    shortFile.pop_back();
    EXPECT_EQ(Load(shortFile), D3DXERR_INVALIDDATA);
}

using d3d9test::GlDeviceTest;

TEST_F(GlDeviceTest, CompressedDxt1TextureSamplesItsColour) {
    // 4 x 4 DXT1: one block, both end colours pure red (R5G6B5 0xf800), all indices 0.
    DdsOptions o;
    o.format = D3DFMT_DXT1;
    auto file = imagefile::WriteDds(o);
    const uint8_t block[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
    // The pixel data starts at 128, after the 4-byte magic and the 124-byte header. The block's
    // first two words are little-endian, so 0x00, 0xf8 is 0xf800.
    std::memcpy(file.data() + 128, block, 8);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_Device, file.data(), UINT(file.size()), &texture), D3D_OK);
    m_Device->SetTexture(0, texture);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DCOLOR white = 0xFFFFFFFF;
    // Direct3D 9 puts pixel centres on whole coordinates, so running from -0.5 to 63.5 covers
    // exactly pixels 0 to 63.
    const d3d9test::ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, white, 0, 0},
                                            {63.5f, -0.5f, 0, 1, white, 1, 0},
                                            {-0.5f, 63.5f, 0, 1, white, 0, 1},
                                            {63.5f, 63.5f, 0, 1, white, 1, 1}};
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(d3d9test::ScreenVertex));
    const auto pixels = ReadBackBuffer();
    // Pixel (32, 32) of the 64-wide back buffer; the mask leaves alpha out of the comparison.
    EXPECT_EQ(pixels[32 * 64 + 32] & 0xffffff, 0xff0000u);
    // A bound texture is referenced by the device, so it is unbound first to let the release below
    // drop the last reference.
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace

namespace {

// A triangle clockwise on screen is Direct3D's front face: CULL_CCW keeps it, CULL_CW drops it.
using GlCullTest = d3d9test::GlDeviceTest;

TEST_F(GlCullTest, CullModesFollowTheWindingOnScreen) {
    const D3DCOLOR white = 0xFFFFFFFF;
    // Top-left, top-right, bottom-left: clockwise with y pointing down.
    const d3d9test::ScreenVertex clockwise[3] = {{-0.5f, -0.5f, 0, 1, white, 0, 0},
                                                 {63.5f, -0.5f, 0, 1, white, 0, 0},
                                                 {-0.5f, 63.5f, 0, 1, white, 0, 0}};
    // Swapping the last two corners reverses the winding while covering the same area, so only the
    // cull mode can change the outcome.
    const d3d9test::ScreenVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        const d3d9test::ScreenVertex* triangle;
        bool drawn;
    };
    const Case cases[] = {{D3DCULL_CCW, clockwise, true},
                          {D3DCULL_CCW, counter, false},
                          {D3DCULL_CW, clockwise, false},
                          {D3DCULL_CW, counter, true}};
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    for (const Case& c : cases) {
        // Clearing to black for each case keeps a dropped triangle from passing or failing on the
        // white left by the case before.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_CULLMODE, c.cull);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(d3d9test::ScreenVertex));
        // Pixel (8, 8) lies well inside the triangle, whose slanted edge runs where x + y = 63.
        EXPECT_EQ(ReadBackBuffer()[8 * 64 + 8], c.drawn ? white : 0xFF000000u) << c.cull << " " << c.drawn;
    }
}

}  // namespace
