/*
 * Takes texture records through creation, filtering, binding, lists and release on a recording
 * device, and checks both the record fields and the cached state of each stage. Images are built
 * in memory, either as DDS files or as bare pixels whose format and size the record itself
 * supplies. The filter lock, current list, settings override and debug sink are shared between
 * tests, so the fixture resets them around each one.
 */
#include "xw/texture/xw_texture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "app/app_dev_settings.h"
#include "framework/memory/arena.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "platform/win32/debug_output.h"
#include "support/framework/print_capture.h"
#include "datakit/image_file_writer.h"
#include "xw/texture/xw_texture_loader.h"

namespace {

using imagefile::DdsOptions;

class TextureTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        RecordingDeviceTest::SetUp();
        // The lock and the current list outlive a test; a lock left at 1 would keep later binds
        // from setting their filters.
        xwSetFilterLock(0);
        xwSetCurrentTextureList(nullptr);
    }
    void TearDown() override {
        app::SetDevTextureSettingsOverride(nullptr);
        // The sink goes before the base teardown because it may still hold a reference to a local
        // string of the test that just ended.
        win32::SetDebuggerOutputSink({});
        RecordingDeviceTest::TearDown();
    }
    // Uses minification mode 5 and magnification mode 1, which come out as linear filters, and
    // user values 11, 22 and 33 that can be recognised in the record.
    int32_t CreateFromDds(XwTexture* record, const DdsOptions& o) {
        m_File = imagefile::WriteDds(o);
        return xwCreateTextureFromMemory(record, m_File.data(), 5, 1, 11, 22, 33, uint32_t(m_File.size()));
    }
    DWORD Sampler(DWORD stage, D3DSAMPLERSTATETYPE type) { return xwGetCachedSamplerState(stage, type); }

    std::vector<uint8_t> m_File;
};

TEST_F(TextureTest, DdsRecordTakesLevelZeroSizeUserValuesAndFilters) {
    XwTexture record{};
    DdsOptions o;
    o.format = D3DFMT_DXT5;
    o.width = 40;
    o.height = 24;
    ASSERT_EQ(CreateFromDds(&record, o), 1);
    EXPECT_EQ(record.m_Width, 40);
    EXPECT_EQ(record.m_Height, 24);
    EXPECT_EQ(record.m_User1, 11u);
    EXPECT_EQ(record.m_User2, 22u);
    EXPECT_EQ(record.m_User3, 33u);
    EXPECT_EQ(record.m_MinFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(record.m_MipFilter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(record.m_MagFilter, DWORD(D3DTEXF_LINEAR));
    IDirect3DTexture9* texture = xwGetRecordTexture(&record);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Format(), D3DFMT_DXT5);
    EXPECT_EQ(xwGetLastTextureResult(), D3D_OK);

    // Release wipes the user values and filters but leaves the id, so the second release below
    // hands in an id that no longer names a texture and must still return 1.
    const uint32_t id = record.m_TextureId;
    EXPECT_EQ(xwReleaseTexture(&record), 1);
    EXPECT_EQ(record.m_TextureId, id);
    EXPECT_EQ(record.m_User1, 0xffffffffu);
    EXPECT_EQ(record.m_User2 | record.m_User3 | record.m_MinFilter | record.m_MagFilter | record.m_MipFilter,
              0u);
    EXPECT_EQ(xwGetRecordTexture(&record), nullptr);
    EXPECT_EQ(xwReleaseTexture(&record), 1);  // the dead id is ignored
}

// Each side is limited on its own: under 2048 x 2048, a 4096 x 1024 image becomes 2048 x 1024, not
// 2048 x 512.
TEST_F(TextureTest, SizeLimitAppliesOnlyWhenSwitchedOn) {
    DdsOptions o;
    o.width = 4096;
    o.height = 1024;
    o.format = D3DFMT_R5G6B5;
    XwTexture record{};
    ASSERT_EQ(CreateFromDds(&record, o), 1);
    EXPECT_EQ(record.m_Width, 4096);
    xwReleaseTexture(&record);
    const app::DevTextureSettings limit{0, 1, 2048.0f, 2048.0f};
    app::SetDevTextureSettingsOverride(&limit);
    ASSERT_EQ(CreateFromDds(&record, o), 1);
    EXPECT_EQ(record.m_Width, 2048);
    EXPECT_EQ(record.m_Height, 1024);
    xwReleaseTexture(&record);
}

// With retries on, each new try halves both sides down to a floor of 16: 1024 x 256 goes to 512 x
// 128, 256 x 64, 128 x 32 and 64 x 16, then only the width shrinks, to 32 and 16. That gives the
// six lines expected below.
TEST_F(TextureTest, FailedCreationRetriesAtHalvedSizesOnlyWhenSwitchedOn) {
    // A compressed image cannot be shrunk, so under a width limit every try fails.
    DdsOptions o;
    o.format = D3DFMT_DXT1;
    o.width = 1024;
    o.height = 256;
    std::string out;
    // Only the loader's own lines; the stand-in logs its refusals to the same output.
    win32::SetDebuggerOutputSink([&out](std::string_view text) {
        if (text.starts_with("ReloadResizedTex")) out += text;
    });
    // The first field switches the retries and the second the size limit, so this setting fails
    // once and prints nothing.
    const app::DevTextureSettings noRetry{0, 1, 512.0f, 2048.0f};
    app::SetDevTextureSettingsOverride(&noRetry);
    XwTexture record{};
    EXPECT_EQ(CreateFromDds(&record, o), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(xwGetLastTextureResult(), D3DERR_NOTAVAILABLE);

    const app::DevTextureSettings retry{1, 1, 512.0f, 2048.0f};
    app::SetDevTextureSettingsOverride(&retry);
    EXPECT_EQ(CreateFromDds(&record, o), -1);
    const std::string size = "0x" + [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%zx", m_File.size());
        return std::string(b);
    }();
    std::string expected;
    for (const char* wh : {"w = 512, h = 128", "w = 256, h = 64", "w = 128, h = 32", "w = 64, h = 16",
                           "w = 32, h = 16", "w = 16, h = 16"})
        expected += "ReloadResizedTex: size = " + size + ", " + wh + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(record.m_TextureId, 0u);
}

TEST_F(TextureTest, RawImagesGetAHeaderAndUnsupportedCodesFail) {
    XwTexture record{};
    record.m_FormatWord = 6 | (0x72 << 8);
    record.m_Width = 4;
    record.m_Height = 4;
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x5a);
    ASSERT_EQ(xwCreateTextureFromImage(&record, pixels.data(), 0, 0, 1, 2, 3), 1);
    ASSERT_NE(xwGetRecordTexture(&record), nullptr);
    EXPECT_EQ(xwGetRecordTexture(&record)->Format(), D3DFMT_A8R8G8B8);
    xwReleaseTexture(&record);

    // DXT1 with mips from an exact-size source: 16x16, 8x8, 4x4 blocks (ASan checks the reads).
    record = {};
    record.m_FormatWord = 7 | (0x74 << 8);
    record.m_Width = 16;
    record.m_Height = 16;
    record.m_Levels = 3;
    // DXT1 takes 8 bytes per 4 x 4 block, so the levels need 16, 4 and 1 blocks, 168 bytes in all.
    // A larger buffer would hide a read past the last level.
    std::vector<uint8_t> dxt(128 + 32 + 8, 0);
    ASSERT_EQ(xwCreateTextureFromMemory(&record, dxt.data(), 0, 0, 0, 0, 0, uint32_t(dxt.size())), 1);
    EXPECT_EQ(xwGetRecordTexture(&record)->GetLevelCount(), 3u);
    xwReleaseTexture(&record);

    // An unsupported code is refused naming the model's texture being loaded.
    record = {};
    record.m_FormatWord = 22 | (0x72 << 8);
    record.m_Width = 4;
    record.m_Height = 4;
    testsupport::PrintCapture capture;
    {
        const d3d9::TextureSourceScope named("effect/tex/rock.gvr");
        EXPECT_EQ(xwCreateTextureFromImage(&record, pixels.data(), 0, 0, 1, 2, 3), -1);
    }
    EXPECT_EQ(record.m_TextureId, 0u);
    EXPECT_NE(capture.Text().find("(effect/tex/rock.gvr)\n"), std::string::npos) << capture.Text();
}

// The rec columns are what the record stores and the app columns what the stage receives, in
// D3DTEXF numbers (0 none, 1 point, 2 linear, 3 anisotropic) plus the anisotropy. The two mappings
// differ: mode 11 stores 3, 2, 4 but applies 3, 0, 0.
TEST_F(TextureTest, RecordAndAppliedFilterMappings) {
    struct Case {
        uint32_t mode;
        DWORD recMin, recMip, recAniso, appMin, appMip, appAniso;
    };
    const Case cases[] = {
        {0, 1, 0, 4, 1, 0, 4},  {1, 2, 0, 1, 2, 0, 1},  {3, 1, 2, 1, 1, 2, 1},
        {8, 3, 2, 2, 3, 2, 2},  {9, 3, 0, 4, 3, 0, 0},  {11, 3, 2, 4, 3, 0, 0},
        {12, 1, 0, 4, 3, 0, 4}, {14, 1, 0, 4, 3, 2, 4}, {17, 1, 0, 4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        XwTexture record{};
        xwSetTextureFilterModes(&record, c.mode, 1);
        EXPECT_EQ(record.m_MinFilter, c.recMin) << c.mode;
        EXPECT_EQ(record.m_MipFilter, c.recMip) << c.mode;
        EXPECT_EQ(record.m_MaxAnisotropy, c.recAniso) << c.mode;
        xwApplyFilterModes(2, c.mode, 3);
        EXPECT_EQ(Sampler(2, D3DSAMP_MINFILTER), c.appMin) << c.mode;
        EXPECT_EQ(Sampler(2, D3DSAMP_MIPFILTER), c.appMip) << c.mode;
        EXPECT_EQ(Sampler(2, D3DSAMP_MAXANISOTROPY), c.appAniso) << c.mode;
        EXPECT_EQ(Sampler(2, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_NONE));
    }
    XwTexture record{};
    // Mode 2 sets the anisotropic filter. The unknown 7 is still stored in m_MagMode while
    // m_MagFilter stays, so the two fields can disagree.
    xwSetTextureFilterModes(&record, 0, 2);
    xwSetTextureFilterModes(&record, 0, 7);  // unknown magnification mode keeps the filter
    EXPECT_EQ(record.m_MagFilter, DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(record.m_MagMode, 7);
}

TEST_F(TextureTest, BindingAppliesFiltersClampsRowOrderAndRespectsStageAndLock) {
    XwTexture rows{}, twiddled{};
    for (XwTexture* r : {&rows, &twiddled}) {
        r->m_Width = r->m_Height = 4;
        std::vector<uint8_t> pixels(64, 1);
        // The records differ only in the second byte of the format word: with 0x72 a bind clamps
        // addressing on both axes, with 0x70 it stays at wrap.
        r->m_FormatWord = 6 | ((r == &rows ? 0x72u : 0x70u) << 8);
        ASSERT_EQ(xwCreateTextureFromImage(r, pixels.data(), 8, 2, 0, 0, 0), 1);
    }
    // Stage 15 is the highest one accepted; the refused bind to 16 must leave it untouched.
    EXPECT_EQ(xwBindTexture(16, &rows), -1);
    EXPECT_EQ(Sampler(15, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));

    EXPECT_EQ(xwBindTexture(1, &twiddled), 1);
    EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(Sampler(1, D3DSAMP_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(Sampler(1, D3DSAMP_MAXANISOTROPY), 2u);
    EXPECT_EQ(xwGetCachedTexture(1), xwGetRecordTexture(&twiddled));

    EXPECT_EQ(xwBindTexture(15, &rows), 1);
    EXPECT_EQ(Sampler(15, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(Sampler(15, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));

    // Puts a point filter on stage 3 first, so the record's anisotropic filter would show if the
    // lock let it through. The lock holds back filters but not the texture.
    xwApplyFilterModes(3, 0, 0);
    EXPECT_EQ(xwSetFilterLock(1), 1);
    xwBindTexture(3, &twiddled);
    EXPECT_EQ(Sampler(3, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_EQ(xwGetCachedTexture(3), xwGetRecordTexture(&twiddled));
    xwSetFilterLock(0);

    EXPECT_EQ(xwBindTexture(1, nullptr), 1);
    EXPECT_EQ(xwGetCachedTexture(1), nullptr);
    xwBindTexture(3, nullptr);
    xwReleaseTexture(&rows);
    xwReleaseTexture(&twiddled);
}

TEST_F(TextureTest, TextureListsLayoutAndBindingByIndex) {
    // A list is an 8 byte head and 96 bytes per entry, so three entries take 296 bytes and the two
    // below end at 200.
    EXPECT_EQ(xwGetTextureListSize(3), 3u * 96 + 8);
    auto* memory = static_cast<uint8_t*>(arena::AllocatePages(4096));
    // A known fill byte makes a write beyond the list visible. The list sits at the start of these
    // pages and goes away with them.
    std::memset(memory, 0xcd, 4096);
    XwTextureList* list = nullptr;
    xwInitTextureList(&list, 2, memory);
    ASSERT_EQ(static_cast<void*>(list), memory);
    EXPECT_EQ(list->m_Count, 2);
    XwTexture* entries = list->m_Entries.get();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(entries), memory + 8);
    EXPECT_EQ(entries[0].m_User1, 0xffffffffu);
    EXPECT_EQ(entries[1].m_User1, 0u);
    EXPECT_EQ(memory[8 + 2 * 96], 0xcd);  // nothing written past the list

    std::vector<uint8_t> pixels(64, 1);
    entries[1].m_FormatWord = 6 | (0x72 << 8);
    entries[1].m_Width = entries[1].m_Height = 4;
    ASSERT_EQ(xwCreateTextureFromImage(&entries[1], pixels.data(), 0, 0, 0, 0, 0), 1);

    XwTextureList* current = nullptr;
    EXPECT_EQ(xwGetCurrentTextureList(&current), -1);
    // Binding through a list also makes that list current, which the calls without a list argument
    // then rely on.
    xwBindTextureListEntry(0, list, 1);
    EXPECT_EQ(xwGetCurrentTextureList(&current), 1);
    EXPECT_EQ(current, list);
    EXPECT_EQ(xwGetCachedTexture(0), xwGetRecordTexture(&entries[1]));
    xwBindCurrentTextureListEntry(0, -1);
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
    // Binds a texture again first; the stage is already empty, and the out-of-range index 2 would
    // otherwise prove nothing.
    xwBindCurrentTextureListEntry(0, 1);
    xwBindCurrentTextureListEntry(0, 2);  // past the count
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
    xwBindTextureListEntry(0, list, 1);
    // A null list empties the stage and drops the current list as well.
    xwBindTextureListEntry(0, nullptr, 1);
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
    EXPECT_EQ(xwGetCurrentTextureList(&current), -1);
    EXPECT_EQ(xwSetCurrentTextureList(nullptr), -1);
    EXPECT_EQ(xwSetCurrentTextureList(list), 1);
    xwSetCurrentTextureList(nullptr);
    xwReleaseTexture(&entries[1]);
    arena::FreePages(memory);
}

}  // namespace
