/*
 * Checks the texture cache on its own: format sizes, entry sharing, byte counters, key stepping,
 * image loading and pixel copies. An entry is found by its key, whose top four bits choose the
 * category its bytes count towards. Asking for a key again adds a reference, and the last release
 * removes the entry. The cache is a single object for the whole process, so tests that create it
 * also destroy it, and the test for an absent cache relies on that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "support/framework/print_capture.h"
#include "datakit/image_file_writer.h"
#include "support/ui2d/scene_texture_env.h"
#include "ui2d/sprite/texture_cache.h"

namespace {

// Packs the first character into the lowest byte, so "DXT1" becomes 0x31545844. The casts to
// uint8_t keep a negative char from spreading its sign bits, and the array size of 5 admits four
// characters plus the terminator.
constexpr uint32_t FourCC(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | (uint32_t(uint8_t(c[1])) << 8) | (uint32_t(uint8_t(c[2])) << 16) |
           (uint32_t(uint8_t(c[3])) << 24);
}

// Sets up no device or texture system, so its tests stay with entries made from a size or by key
// alone.
class TextureCacheTest : public testing::Test {
protected:
    void SetUp() override { TextureCache_Create(); }
    void TearDown() override { TextureCache_Destroy(); }

    static void Totals(uint32_t* current, uint32_t* peak) { TextureCache_GetTotals(current, peak); }
};

TEST(TextureFormat, NamesAndByteSizes) {
    struct Case {
        uint32_t format;
        const char* name;
        uint32_t width, height, bytes;
    };
    // Formats 21, 25 and 26 take 4, 2 and 2 bytes a pixel. The DXT rows fit one byte a pixel with
    // each side counted as at least 4: 2x1 gives 4 * 4 = 16 and 8x2 gives 8 * 4 = 32. Larger sides
    // are not rounded up to whole blocks, as 0x4000 by 0x1001 gives 0x4004000. An unknown format
    // gives 0 bytes.
    const Case cases[] = {
        {21, "A8R8G8B8", 16, 8, 512},
        {25, "A1R5G5B5", 16, 8, 256},
        {26, "A4R4G4B4", 16, 8, 256},
        {FourCC("DXT2"), "DXT2", 2, 1, 16},
        {FourCC("DXT3"), "DXT3", 8, 2, 32},
        {FourCC("DXT4"), "DXT4", 8, 8, 64},
        {FourCC("DXT5"), "DXT5", 0x10000, 0x1000, 0},  // 2^28 masked to 27 bits
        {FourCC("DXT5"), "DXT5", 0x4000, 0x1001, 0x4000 * 0x1001 & 0x7FFFFFF},
        {FourCC("DXT1"), "UNKNOWN", 8, 8, 0},
        {0, "UNKNOWN", 8, 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(TextureFormatName(c.format), c.name) << c.format;
        EXPECT_EQ(TextureFormatByteSize(c.format, c.width, c.height), c.bytes) << c.format;
    }
}

TEST_F(TextureCacheTest, EntriesAreSharedByKeyAndCountedByCategory) {
    TextureEntry* a = TextureCache_CreateFromSize(0x10000001, 21, 16, 16);  // 1024 bytes, category 1
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(a->byteSize, 1024u);
    EXPECT_EQ(a->format, 21u);
    // The same key again: one more reference, the entry unchanged and counted once.
    TextureEntry* again = TextureCache_CreateFromSize(0x10000001, 26, 2, 2);
    // The different format and size in the second call are ignored: the key alone decides.
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->refCount, 2u);
    EXPECT_EQ(a->width, 16u);
    TextureEntry* b = TextureCache_CreateFromSize(0x30000002, 26, 8, 8);  // 128 bytes, category 3
    uint32_t current = 0;
    uint32_t peak = 0;
    Totals(&current, &peak);
    // 1024 + 128 bytes. The second call for the first key adds nothing, or this would be higher.
    EXPECT_EQ(current, 1152u);
    EXPECT_EQ(peak, 1152u);
    TextureCache_GetCounter(1, &current, &peak);
    EXPECT_EQ(current, 1024u);
    TextureCache_GetCounter(3, &current, nullptr);
    EXPECT_EQ(current, 128u);
    // Category 0 is a category like the others, not the sum, so it stays empty here.
    TextureCache_GetCounter(0, &current, &peak);
    EXPECT_EQ(current, 0u);

    // Two create calls returned this entry, so it takes two releases to remove it.
    TextureCache_Release(a);
    EXPECT_EQ(TextureCache_Find(0x10000001), a);  // one reference left
    TextureCache_Release(a);
    EXPECT_EQ(TextureCache_Find(0x10000001), nullptr);
    TextureCache_Release(nullptr);
    Totals(&current, &peak);
    EXPECT_EQ(current, 128u);
    EXPECT_EQ(peak, 1152u);  // the peak stays
    TextureCache_GetCounter(1, &current, &peak);
    // Each category keeps its own peak, which outlasts the entry just as the total's peak does.
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(peak, 1024u);
    TextureCache_Release(b);
    Totals(&current, nullptr);
    EXPECT_EQ(current, 0u);
}

// Acquire gives an entry without texture or bytes, so a caller can fill it in later. A repeated
// call adds a reference and returns the same entry.
TEST_F(TextureCacheTest, AcquireMakesAZeroedEntryOnce) {
    TextureEntry* entry = TextureCache_Acquire(0x10020005);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, 0x10020005u);
    EXPECT_EQ(entry->texture, nullptr);
    EXPECT_EQ(entry->byteSize, 0u);
    EXPECT_EQ(entry->overridden, 0);
    EXPECT_EQ(TextureCache_Acquire(0x10020005), entry);
    EXPECT_EQ(entry->refCount, 2u);
}

TEST_F(TextureCacheTest, KeysStepInOrderAndWrap) {
    // -1 stands for no key, which here means an empty cache.
    EXPECT_EQ(TextureCache_NextKey(5), -1);
    EXPECT_EQ(TextureCache_PrevKey(5), -1);
    // The keys go in out of order; the steps below follow their values, not the order of
    // insertion.
    for (uint32_t key : {0x10000030u, 0x10000010u, 0x20000000u}) TextureCache_Acquire(key);
    struct Case {
        uint32_t from;
        int32_t next, prev;
    };
    // The starting key need not be present: 0x10000020 lies between two entries and finds both.
    // Key 0 lies below them all, so its previous key wraps to the last.
    const Case cases[] = {
        {0x10000010, 0x10000030, 0x20000000},  // first key: previous wraps to the last
        {0x10000030, 0x20000000, 0x10000010},
        {0x20000000, 0x10000010, 0x10000030},  // last key: next wraps to the first
        {0x10000020, 0x10000030, 0x10000010},  // a key not in the cache
        {0, 0x10000010, 0x20000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureCache_NextKey(c.from), c.next) << std::hex << c.from;
        EXPECT_EQ(TextureCache_PrevKey(c.from), c.prev) << std::hex << c.from;
    }
}

TEST(TextureCacheImages, ImagesMakeOneTexturePerKeyAndCountNoBytes) {
    testsupport::SceneTextureEnv env;
    ASSERT_TRUE(env.Ok());
    TextureCache_Create();
    imagefile::DdsOptions options;
    options.width = 32;
    options.height = 8;
    std::vector<uint8_t> image = imagefile::WriteDds(options);
    TextureEntry* entry =
        TextureCache_LoadImage(0x10000001, image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(entry, nullptr);
    // Overwriting the buffer would show up below if the entry still read from it.
    image.assign(image.size(), 0);  // the bytes are not needed after the call
    ASSERT_NE(entry->texture, nullptr);
    EXPECT_EQ(entry->width, 32u);
    EXPECT_EQ(entry->height, 8u);
    EXPECT_EQ(entry->format, 0u);
    EXPECT_EQ(entry->byteSize, 0u);
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 1);
    KaTexture* texture = entry->texture;
    // A shared key keeps its texture; the new bytes are not looked at.
    EXPECT_EQ(TextureCache_LoadImage(0x10000001, nullptr, 0), entry);
    EXPECT_EQ(entry->texture, texture);
    EXPECT_EQ(entry->refCount, 2u);
    // Starts at 1 so that the check proves the call wrote a 0.
    uint32_t current = 1;
    TextureCache_GetTotals(&current, nullptr);
    EXPECT_EQ(current, 0u);
    {
        testsupport::PrintCapture capture;
        // Sixteen bytes without the DDS magic, far short of the 128 that magic and header take up.
        const uint8_t junk[16] = {'J', 'U', 'N', 'K'};
        TextureEntry* bad = TextureCache_LoadImage(0x10000002, junk, sizeof(junk));
        // A refused image still leaves an entry under its key, with no texture and zero size. It
        // is not released here and stays until the cache is destroyed.
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->texture, nullptr);
        EXPECT_EQ(bad->width, 0u);
        EXPECT_NE(capture.Text().find("makes no texture"), std::string::npos);
    }
    // One release for the load and one for the shared call. The texture count is read after a
    // sweep, not straight after the release.
    TextureCache_Release(entry);
    TextureCache_Release(entry);
    env.Sweep();
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
    // The buffer was zeroed above, so the image is written again.
    image = imagefile::WriteDds(options);
    TextureCache_LoadImage(0x10000003, image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 1);
    TextureCache_Destroy();  // releases what is left
    env.Sweep();
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
}

TEST(TextureCacheAbsent, CallsWithoutACacheAnswerEmpty) {
    // Holds only if no earlier test in the process left a cache behind.
    EXPECT_FALSE(TextureCache_Exists());
    EXPECT_EQ(TextureCache_Acquire(1), nullptr);
    EXPECT_EQ(TextureCache_CreateFromSize(1, 21, 4, 4), nullptr);
    EXPECT_EQ(TextureCache_Find(1), nullptr);
    EXPECT_EQ(TextureCache_NextKey(1), -1);
    uint32_t current = 7;
    TextureCache_GetTotals(&current, nullptr);
    // The output is overwritten with 0 even without a cache, so callers do not read a stale value.
    EXPECT_EQ(current, 0u);
}

TEST(TextureCacheCopy, PixelsGoToTheSurfaceWithThePitchOfTheirFormat) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &device), D3D_OK);
    struct Case {
        uint32_t format;
        uint32_t bytesPerPixel;
    };
    // For 8 pixels across, the rows are 32, 16 and 16 bytes. For DXT5, 8 * 4 = 32 is also the
    // length of one row of blocks, two blocks of 16 bytes.
    const Case cases[] = {{21, 4}, {25, 2}, {26, 2}, {FourCC("DXT5"), 4}};
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, static_cast<D3DFORMAT>(c.format), D3DPOOL_MANAGED,
                                        &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        std::vector<uint8_t> pixels(8 * 8 * c.bytesPerPixel);
        // Steps of 7 do not repeat a byte value within 256 bytes, so rows copied with a wrong
        // pitch would not match.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        const RECT dest{0, 0, 8, 8};
        EXPECT_EQ(TextureCache_CopyPixels(surface, c.format, 8, 8, pixels.data(), &dest), 0) << c.format;
        std::vector<uint8_t>& level = texture->LevelShadow(0);
        if (c.format == FourCC("DXT5")) {
            // An 8x8 DXT5 image is four blocks of 16 bytes, so just the first 64 of the 256 source
            // bytes belong in the surface.
            EXPECT_EQ(std::vector<uint8_t>(level.begin(), level.begin() + 64),
                      std::vector<uint8_t>(pixels.begin(), pixels.begin() + 64));
        } else {
            EXPECT_EQ(level, pixels) << c.format;
        }
        // Same size as the image but shifted by 4, so it ends at 12 on an 8x8 surface and is
        // refused.
        const RECT outside{4, 4, 12, 12};
        EXPECT_EQ(TextureCache_CopyPixels(surface, c.format, 8, 8, pixels.data(), &outside), -1);
        // GetSurfaceLevel added a reference, so the surface is released as well as its texture.
        surface->Release();
        texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    const uint8_t grey[16] = {};
    // A format outside the four above is refused, even though the surface has that same format.
    EXPECT_EQ(TextureCache_CopyPixels(surface, D3DFMT_L8, 4, 4, grey, nullptr), -1);
    surface->Release();
    texture->Release();
    device->Release();
}

}  // namespace
