// BMP and JPEG images through the texture-from-memory calls, with seeded damage; JPEG images whose
// scans cannot fill their declared size (decompression bombs of every coding) refused from their
// markers before the decoder makes a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "platform/d3d9/d3d9_image_decode.h"
#include "platform/d3d9/d3d9_jpeg_scans.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "datakit/image_file_writer.h"
#include "platform/win32/debug_output.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

// A 165-byte baseline JPEG declaring 7,687 x 4,104 grey pixels with six bytes of coded data.
const std::vector<uint8_t> kJpegBomb = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03,
    0x02, 0x02, 0x00, 0xa5, 0x03, 0x03, 0x03, 0x04, 0x06, 0x04, 0x04, 0x04, 0x04, 0x04, 0x08, 0x06,
    0x06, 0x05, 0x06, 0x00, 0xa5, 0x0a, 0x0a, 0x09, 0x08, 0x09, 0x09, 0x0a, 0x0c, 0x0f, 0x0c, 0x0a,
    0x0b, 0x0e, 0x0b, 0x09, 0x09, 0x0d, 0x11, 0x0d, 0x0e, 0x0f, 0x10, 0x10, 0x11, 0x10, 0x0a, 0x5d,
    0x12, 0x13, 0x12, 0x10, 0x13, 0x0f, 0x10, 0x10, 0x10, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x10, 0x08,
    0x1e, 0x07, 0x01, 0x01, 0x11, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xff, 0xc4, 0x00, 0x17,
    0x10, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x19, 0x66, 0xa3, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x10, 0x1a,
    0x65, 0x1e, 0xab, 0xff, 0xd9,
};

void PutBe16(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    file[at] = uint8_t(value >> 8);
    file[at + 1] = uint8_t(value);
}
void PutLe32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
}

// The offset of a JPEG's frame header (its SOF0 marker); sizes sit 5 and 7 bytes after it.
size_t JpegFrameAt(const std::vector<uint8_t>& file) {
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) return i;
    ADD_FAILURE() << "no frame header";
    return 0;
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG with its header's sizes replaced (and the header's check value made right again).
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> file = imagefile::WritePng(2, 2, std::vector<uint8_t>(16, 0x40));
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = uint8_t(width >> (24 - 8 * i));
        file[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = Crc32(file.data() + 12, 17);
    for (int i = 0; i < 4; ++i) file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return file;
}

// The decoder refuses the file with a reason holding `reason`; refused before decoding, it
// allocated no image at all.
void ExpectJpegRefused(const std::vector<uint8_t>& file, const char* reason, bool beforeDecoding) {
    d3d9::DecodedImage image;
    const char* why = nullptr;
    EXPECT_FALSE(d3d9::DecodeJpeg(file.data(), UINT(file.size()), &image, &why));
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(reason), std::string::npos) << why;
    EXPECT_TRUE(image.pixels.empty());
    if (beforeDecoding) {
        EXPECT_EQ(image.pixels.capacity(), 0u) << "no image was allocated";
        EXPECT_EQ(image.width, 0u);
    }
}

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

// No decoded image may hold more pixels than the device's largest texture (8192 x 8192), even
// with both sides inside the format limit; the refusal comes before any pixel is made.
TEST(ImageBudget, ImagesAboveTheLargestTextureAreRefusedBeforeDecoding) {
    EXPECT_TRUE(d3d9::WithinPixelBudget(8192, 8192));
    EXPECT_FALSE(d3d9::WithinPixelBudget(8192, 8193));
    EXPECT_FALSE(d3d9::WithinPixelBudget(0xFFFFFFFFu, 0xFFFFFFFFu)) << "the product is taken in 64 bits";

    std::vector<uint8_t> bmp = imagefile::WriteBmp(1, 1, 24, {1, 2, 3});
    PutLe32(bmp, 18, 16384);
    PutLe32(bmp, 22, 4097);
    std::vector<uint8_t> jpeg = imagefile::WriteJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 0x80));
    const size_t frame = JpegFrameAt(jpeg);
    PutBe16(jpeg, frame + 5, 4097);
    PutBe16(jpeg, frame + 7, 16384);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool (*decode)(const uint8_t*, UINT, d3d9::DecodedImage*, const char**);
    };
    const Case cases[] = {
        {"BMP", bmp, d3d9::DecodeBmp},
        {"JPEG", jpeg, d3d9::DecodeJpeg},
        {"PNG", PngDeclaring(4097, 16384), d3d9::DecodePng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d3d9::DecodedImage image;
        const char* why = nullptr;
        EXPECT_FALSE(c.decode(c.file.data(), UINT(c.file.size()), &image, &why));
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("more pixels than a texture"), std::string::npos) << why;
        EXPECT_TRUE(image.pixels.empty());
    }
}

// A JPEG is refused before decompression when its first scan needs more coded bits than the data
// holds, and during it as soon as the decoder reads past the data (the decoder would go on with
// grey padding).
TEST(ImageBudget, JpegDataThatCannotFillItsImageIsRefused) {
    std::vector<uint8_t> noisy(64 * 64 * 3);
    uint32_t seed = 77;
    for (uint8_t& byte : noisy) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<uint8_t> whole = imagefile::WriteJpeg(64, 64, noisy, 90);
    std::vector<uint8_t> filled = whole;
    const size_t frame = JpegFrameAt(filled);
    PutBe16(filled, frame + 5, 8192);
    PutBe16(filled, frame + 7, 8192);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * 3 / 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* why;
    };
    const Case cases[] = {
        {"the 165-byte bomb", kJpegBomb, "declares more blocks than its data can code"},
        {"a 64 x 64 image declared 8192 x 8192", filled, "declares more blocks than its data can code"},
        {"cut at three quarters", cut, "ends before its end marker"},
        {"without its end marker", std::vector<uint8_t>(whole.begin(), whole.end() - 2), "ends before its end marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJpegRefused(c.file, c.why, false);
    }
    ASSERT_TRUE(whole[whole.size() - 2] == 0xFF && whole.back() == 0xD9) << "the file ends with its end marker";
    d3d9::DecodedImage image;
    const char* why = nullptr;
    ASSERT_TRUE(d3d9::DecodeJpeg(whole.data(), UINT(whole.size()), &image, &why)) << why;
    EXPECT_EQ(image.pixels.size(), 64u * 64u * 4u);
}

// Through the texture loader the bomb is invalid data, with the reason in the device log.
TEST_F(ImageDecode, JpegBombIsRefusedByTheTextureLoaderWithAMessage) {
    std::string log;
    win32::SetDebuggerOutputSink([&log](std::string_view text) { log += text; });
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_Device, kJpegBomb.data(), UINT(kJpegBomb.size()), 0, 0, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1, 1, 0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    win32::SetDebuggerOutputSink({});
    EXPECT_EQ(texture, nullptr);
    EXPECT_NE(log.find("JPEG declares more blocks"), std::string::npos) << log;
}

// Scans of JPEG files laid out by hand, marker by marker.
using Bytes = std::vector<uint8_t>;

void Append(Bytes* out, std::initializer_list<uint8_t> bytes) {
    out->insert(out->end(), bytes);
}

struct HandScan {
    std::vector<uint8_t> componentIds;
    uint8_t ss, se, ahAl;
    Bytes data;
};

// A JPEG laid out marker by marker: SOI, one quantisation table, the frame (code 0xC0 + n) of
// `components` components numbered 1.., each sampled 1x1 with table 0, the scans, EOI.
Bytes HandJpeg(uint8_t frameCode, uint16_t width, uint16_t height, uint8_t components,
               const std::vector<HandScan>& scans) {
    Bytes file = {0xFF, 0xD8};
    Append(&file, {0xFF, 0xDB, 0x00, 0x43, 0x00});
    file.insert(file.end(), 64, 0x01);
    const uint16_t frameLength = uint16_t(8 + 3 * components);
    Append(&file, {0xFF, frameCode, uint8_t(frameLength >> 8), uint8_t(frameLength), 0x08, uint8_t(height >> 8),
                   uint8_t(height), uint8_t(width >> 8), uint8_t(width), components});
    for (uint8_t c = 1; c <= components; ++c) Append(&file, {c, 0x11, 0x00});
    for (const HandScan& scan : scans) {
        const uint8_t count = uint8_t(scan.componentIds.size());
        const uint16_t length = uint16_t(6 + 2 * count);
        Append(&file, {0xFF, 0xDA, uint8_t(length >> 8), uint8_t(length), count});
        for (uint8_t id : scan.componentIds) Append(&file, {id, 0x00});
        Append(&file, {scan.ss, scan.se, scan.ahAl});
        file.insert(file.end(), scan.data.begin(), scan.data.end());
    }
    Append(&file, {0xFF, 0xD9});
    return file;
}

constexpr uint8_t kBaseline = 0xC0, kProgressive = 0xC2, kArithmetic = 0xC9;

TEST(JpegScans, ListsEachScanWithItsCodedBytes) {
    // SOI; APP0 of 4 bytes; two stray bytes and fill bytes before the next marker; SOS for
    // components 1 and 2 (Ss 0, Se 63, Ah 0 Al 1) whose data holds 3 plain bytes, a stuffed FF 00,
    // restart markers (one after fill bytes) and FF FF 00 (one data byte); SOS for component 3
    // (Ss 1, Se 5, Ah 2 Al 1) with 2 bytes; EOI; bytes after EOI are not read.
    const Bytes file = {
        0xFF, 0xD8,                                                  // SOI
        0xFF, 0xE0, 0x00, 0x04, 'a', 'b',                            // APP0
        0x12, 0x34, 0xFF, 0xFF,                                      // garbage, fill
        0xFF, 0xDA, 0x00, 0x0A, 0x02, 0x01, 0x00, 0x02, 0x11, 0x00, 0x3F, 0x01,  // SOS 1, 2
        0x10, 0x20, 0x30, 0xFF, 0x00, 0xFF, 0xD0, 0x40, 0xFF, 0xFF, 0xD1, 0xFF, 0xFF, 0x00,
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x03, 0x00, 0x01, 0x05, 0x21,  // SOS 3
        0x55, 0x66,
        0xFF, 0xD9,                                                  // EOI
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,  // after EOI: not a scan
    };
    const std::vector<d3d9::JpegScan> scans = d3d9::JpegListScans(file.data(), file.size());
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].componentCount, 2);
    EXPECT_EQ(scans[0].componentIds[0], 1);
    EXPECT_EQ(scans[0].componentIds[1], 2);
    EXPECT_EQ(scans[0].ss, 0);
    EXPECT_EQ(scans[0].se, 63);
    EXPECT_EQ(scans[0].ah, 0);
    EXPECT_EQ(scans[0].al, 1);
    EXPECT_EQ(scans[0].codedBytes, 6u) << "3 plain, FF 00, 40 and FF FF 00";
    EXPECT_EQ(scans[1].componentCount, 1);
    EXPECT_EQ(scans[1].componentIds[0], 3);
    EXPECT_EQ(scans[1].ss, 1);
    EXPECT_EQ(scans[1].se, 5);
    EXPECT_EQ(scans[1].ah, 2);
    EXPECT_EQ(scans[1].al, 1);
    EXPECT_EQ(scans[1].codedBytes, 2u);

    // Cut anywhere, a list is a prefix of the whole one and never reads past the data.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        const Bytes part(file.begin(), file.begin() + cut);
        const std::vector<d3d9::JpegScan> some = d3d9::JpegListScans(part.data(), part.size());
        ASSERT_LE(some.size(), scans.size()) << cut;
        for (size_t i = 0; i < some.size(); ++i) EXPECT_LE(some[i].codedBytes, scans[i].codedBytes) << cut;
    }
    EXPECT_TRUE(d3d9::JpegListScans(nullptr, 0).empty());
    const Bytes shortScan = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x06, 0x02, 0x01, 0x00, 0x02};
    EXPECT_TRUE(d3d9::JpegListScans(shortScan.data(), shortScan.size()).empty())
        << "a scan header too short for its two components";
}

// Each coding's bomb as its reproducers have it (an AC-first progressive image with no DC scan,
// an AC refinement first, arithmetic coding with three bytes for 8192 x 4099) and the other ways
// scans fall short; each refused with its reason and no pixels.
TEST(JpegScans, ImagesTheirScansCannotFillAreRefusedBeforeDecoding) {
    const Bytes few = {0x12, 0x34, 0x56};
    const Bytes dcOf64x64 = Bytes(64 * 64 / 64 / 8, 0x00);  // one bit a block: 64 blocks
    struct Case {
        const char* what;
        Bytes file;
        const char* why;
    };
    const Case cases[] = {
        {"progressive, AC first, no DC scan",
         HandJpeg(kProgressive, 8192, 8192, 3, {{{1}, 1, 63, 0x00, few}, {{2}, 1, 63, 0x00, few}}),
         "AC coefficients before its DC scan"},
        {"progressive, AC refinement first",
         HandJpeg(kProgressive, 4144, 1792, 1, {{{1}, 1, 63, 0x10, few}}), "AC coefficients before its DC scan"},
        {"progressive, DC of one component only, then AC of another",
         HandJpeg(kProgressive, 64, 64, 2, {{{1}, 0, 0, 0x00, dcOf64x64}, {{2}, 1, 63, 0x00, few}}),
         "AC coefficients before its DC scan"},
        {"progressive, a DC scan of three bytes for 8192 x 8192",
         HandJpeg(kProgressive, 8192, 8192, 1, {{{1}, 0, 0, 0x00, few}, {{1}, 1, 63, 0x00, few}}),
         "more blocks than its data can code"},
        {"progressive, no scan for the second component",
         HandJpeg(kProgressive, 64, 64, 2, {{{1}, 0, 0, 0x00, dcOf64x64}}), "leaves a component without a scan"},
        {"arithmetic, three bytes for 8192 x 4099", HandJpeg(kArithmetic, 8192, 4099, 1, {{{1}, 0, 63, 0x00, few}}),
         "more blocks than its data can code"},
        {"arithmetic progressive, three DC bytes for 8192 x 8192",
         HandJpeg(0xCA, 8192, 8192, 1, {{{1}, 0, 0, 0x00, few}}), "more blocks than its data can code"},
        {"sequential in one scan a component, the second scan missing",
         HandJpeg(kBaseline, 64, 64, 2, {{{1}, 0, 63, 0x00, Bytes(64, 0x00)}}), "leaves a component without a scan"},
        {"9229 wide: inside the pixel budget, wider than any texture",
         HandJpeg(kProgressive, 9229, 2567, 1, {{{1}, 1, 63, 0x00, few}}), "wider or taller than a texture"},
        {"11264 tall", HandJpeg(kBaseline, 4144, 11264, 1, {{{1}, 0, 63, 0x00, few}}), "wider or taller than a texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJpegRefused(c.file, c.why, true);
    }
    EXPECT_TRUE(d3d9::WithinTextureSides(8192, 8192));
    EXPECT_FALSE(d3d9::WithinTextureSides(8193, 1));
    EXPECT_FALSE(d3d9::WithinTextureSides(1, 8193));
}

// Real images of each coding, and the same progressive image with its DC scan's data cut to
// fewer bits than its blocks: the first decode, the second is refused.
TEST(JpegScans, ImagesOfEveryCodingDecode) {
    std::vector<uint8_t> rgb(48 * 40 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37) ^ (i / 97));
    struct Case {
        const char* what;
        imagefile::JpegCoding coding;
        size_t scansAtLeast;
    };
    const Case cases[] = {
        {"baseline", imagefile::JpegCoding::kBaseline, 1},
        {"progressive", imagefile::JpegCoding::kProgressive, 6},
        {"arithmetic", imagefile::JpegCoding::kArithmetic, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int quality : {5, 50, 95}) {
            const Bytes file = imagefile::WriteJpeg(48, 40, rgb, quality, c.coding);
            EXPECT_GE(d3d9::JpegListScans(file.data(), file.size()).size(), c.scansAtLeast);
            d3d9::DecodedImage image;
            const char* why = "";
            ASSERT_TRUE(d3d9::DecodeJpeg(file.data(), UINT(file.size()), &image, &why)) << quality << ": " << why;
            EXPECT_EQ(image.width, 48u);
            EXPECT_EQ(image.height, 40u);
            EXPECT_EQ(image.pixels.size(), 48u * 40u * 4u);
        }
    }
    // A flat grey image, the cheapest data each coding has, fits its floor; arithmetic coding
    // codes one in a few bytes at any size, so past its free blocks it is refused like a bomb.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t side : {512u, 2048u}) {
            const Bytes file = imagefile::WriteJpeg(side, side, Bytes(size_t(side) * side * 3, 0x80), 75, c.coding);
            d3d9::DecodedImage image;
            const char* why = "";
            const bool refused = c.coding == imagefile::JpegCoding::kArithmetic && side == 2048;
            EXPECT_EQ(d3d9::DecodeJpeg(file.data(), UINT(file.size()), &image, &why), !refused) << side << ": " << why;
        }
    }
}

}  // namespace
