// Texture lists, the "DDM " pack reader (with seeded damage), stage binding, render-target
// lists, the texture essence and its data creator, and render targets over the capture device.
#include <random>

#include "draw_fixture.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_render_target.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qmx_texture_state.h"
#include "effect/core/qmx_heap.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/win32/debug_output.h"
#include "datakit/image_file_writer.h"

namespace {

using drawtest::DrawDeviceTest;

// Four BGRA texels make 16 bytes, and the shade fills alpha as well as colour. Different shades
// keep the images of a pack distinct in their bytes.
std::vector<uint8_t> SmallTga(uint8_t shade) {
    return imagefile::WriteTga(2, 2, 32, std::vector<uint8_t>(16, shade));
}

D3DSURFACE_DESC DescOf(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    return desc;
}

// A name settles the matter by its extension alone: one zero byte named fire.DDS passes, while
// real DDS letters named x.txt do not. Without a name the leading bytes decide.
TEST(QmxIsTextureData, ByContentWithoutANameAndByExtensionWithOne) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* name;
        int32_t expected;
    };
    // The rows sit on the edges of the rule: FF D8 FF passes with E0 but not with E1, a lone 'B'
    // is too short for "BM", PNG is known by extension but not by content, and the extension's
    // case does not matter.
    const Case cases[] = {
        {{'D', 'D', 'S', ' '}, nullptr, 1}, {{'D', 'D', 'M'}, nullptr, 1}, {{'B', 'M'}, nullptr, 1},
        {{0xFF, 0xD8, 0xFF, 0xE0}, nullptr, 1}, {{0xFF, 0xD8, 0xFF, 0xE1}, nullptr, 0}, {{'B'}, nullptr, 0},
        {{0x89, 'P', 'N', 'G'}, nullptr, 0}, {{0}, "a/b/fire.DDS", 1}, {{0}, "fire.Jpg", 1}, {{0}, "x.png", 1},
        {{0}, "x.tga", 1}, {{0}, "movie.AVI", 1}, {{0}, "clip.wmv", 1}, {{0}, "clip.mpg", 1}, {{0}, "x.gif", 0},
        {{0}, "noextension", 0}, {{'D', 'D', 'S'}, "x.txt", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmxIsTextureData(c.bytes.data(), uint32_t(c.bytes.size()), c.name), c.expected)
            << (c.name ? c.name : "(content)");
}

class TextureListTest : public DrawDeviceTest {};

TEST_F(TextureListTest, OneImageMovieNamesAndUndecodableImages) {
    const std::vector<uint8_t> tga = SmallTga(0x40);
    QmTextureList single;
    ASSERT_EQ(single.LoadFromData(tga.data(), uint32_t(tga.size()), "tex/a.tga"), 1);
    ASSERT_EQ(single.GetCount(), 1u);
    EXPECT_NE(single.GetItem(0), nullptr);
    EXPECT_STREQ(single.GetItemName(0), "tex/a.tga");
    EXPECT_TRUE(single.IsUsable());

    // Upper-case movie extensions: ready, nothing loaded.
    QmTextureList movie;
    // The bytes are a valid TGA, so the empty list shows that the movie extension wins over the
    // content. Ready and usable differ here: usable also needs something loaded.
    EXPECT_EQ(movie.LoadFromData(tga.data(), uint32_t(tga.size()), "MOVIE.AVI"), 1);
    EXPECT_EQ(movie.GetCount(), 0u);
    EXPECT_TRUE(movie.IsReady());
    EXPECT_FALSE(movie.IsUsable());

    // A PNG passes the detection by name, then fails like any image that cannot be decoded.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    // The bytes are the PNG signature and four zeros, with no image behind them. The creator
    // answers null, whereas the list object remains and reports its failure through IsFailed().
    EXPECT_EQ(EscTexture_CreateData(const_cast<uint8_t*>(png.data()), uint32_t(png.size()), "x.png"), nullptr);
    QmTextureList broken;
    EXPECT_EQ(broken.LoadFromData(png.data(), uint32_t(png.size()), "x.png"), 0);
    EXPECT_TRUE(broken.IsFailed());

    // The loader's refusal names the image of the list.
    std::vector<uint8_t> neither = imagefile::WriteDds({});
    // File offset 80 holds the flags of the DDS pixel format: 4 bytes of magic, 72 of header
    // fields, then the 4-byte size of the format. Writing the whole word as 0x200, the YUV flag,
    // removes FourCC, RGB and luminance together.
    const uint32_t yuv = 0x200;
    std::memcpy(neither.data() + 80, &yuv, 4);
    std::string text;
    // The sink holds a reference to the local text, so it is taken out again right after the load,
    // before text goes out of scope.
    win32::SetDebuggerOutputSink([&text](std::string_view piece) { text.append(piece); });
    QmTextureList refused;
    EXPECT_EQ(refused.LoadFromData(neither.data(), uint32_t(neither.size()), "stage/rock.dds"), 0);
    win32::SetDebuggerOutputSink({});
    EXPECT_NE(text.find("neither FourCC, RGB nor luminance (stage/rock.dds)"), std::string::npos) << text;
}

// Four sub-chunks carry three images, and the names list has three entries too. A foreign chunk
// must therefore use up neither an index nor a name, or "second" would end up on the wrong
// texture.
TEST_F(TextureListTest, PackWithAForeignSubChunkBetweenImagesTakesImagesAndNamesInOrder) {
    std::vector<imagefile::DdmEntry> entries(4);
    entries[0].bytes = SmallTga(0x10);
    // Five bytes include the terminator. The seven-byte payload is not a multiple of four, so the
    // step to the next sub-chunk is tried with an uneven length.
    std::memcpy(entries[1].tag, "INFO", 5);
    entries[1].bytes = {1, 2, 3, 4, 5, 6, 7};
    // Three 24-bit texels fill nine bytes. The width of 3 tells this image from the 2-wide TGAs
    // when the order is checked below.
    entries[2].bytes = imagefile::WriteBmp(3, 1, 24, std::vector<uint8_t>(9, 0x20));
    entries[3].bytes = SmallTga(0x30);
    const std::vector<uint8_t> pack = imagefile::WriteDdm({"first", "second", "third"}, entries);
    EXPECT_EQ(QmxDdmTextureCount(pack.data(), uint32_t(pack.size())), 3u);
    QmTextureList list;
    ASSERT_EQ(list.LoadFromData(pack.data(), uint32_t(pack.size()), nullptr), 1);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.IsMulti(), 1u);
    EXPECT_STREQ(list.GetItemName(0), "first");
    EXPECT_STREQ(list.GetItemName(1), "second");
    EXPECT_STREQ(list.GetItemName(2), "third");
    EXPECT_EQ(DescOf(list.GetItem(1)).Width, 3u) << "the BMP is the second texture";
    EXPECT_EQ(DescOf(list.GetItem(2)).Width, 2u);
}

// Damaged and truncated copies of a valid pack are refused with a message, never read past the
// data (the copies live in exactly-sized buffers) and never crash.
TEST_F(TextureListTest, DamagedAndTruncatedPacksAreRefused) {
    std::vector<imagefile::DdmEntry> entries(3);
    entries[0].bytes = SmallTga(0x10);
    std::memcpy(entries[1].tag, "MISC", 5);
    entries[1].bytes = {9, 9, 9, 9};
    entries[2].bytes = SmallTga(0x20);
    const std::vector<uint8_t> pack = imagefile::WriteDdm({"a", "b"}, entries);

    // Tries each shorter length, from the empty pack to one byte missing. The full length is left
    // out because it would load.
    for (size_t cut = 0; cut < pack.size(); ++cut) {
        std::vector<uint8_t> copy(pack.begin(), pack.begin() + cut);
        QmTextureList list;
        EXPECT_EQ(list.LoadFromData(copy.data(), uint32_t(copy.size()), nullptr), 0) << "cut at " << cut;
    }
    // The fixed seed makes the 400 rounds repeat, so a failing round can be run again.
    std::mt19937 random(54);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> copy = pack;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) copy[random() % copy.size()] = uint8_t(random());
        // Restores the three letters that content detection looks for, so the damage reaches the
        // pack reader instead of being turned away as no texture data.
        copy[0] = 'D', copy[1] = 'D', copy[2] = 'M';
        QmTextureList list;
        const int32_t result = list.LoadFromData(copy.data(), uint32_t(copy.size()), nullptr);
        // Damage may hit texels or name letters and leave a pack that still loads, so success is
        // allowed. What must hold is a plain outcome: a result of 1 with a bounded count, or a
        // list that reports failure.
        if (result == 1) {
            ++accepted;
            EXPECT_LE(list.GetCount(), 0xFFFFu);
        } else {
            EXPECT_TRUE(list.IsFailed());
        }
    }
    EXPECT_LT(accepted, 400) << "some damage must be noticed";

    struct Named {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The word at offset 4 gives the header's length without its first 8 bytes, so the first
    // sub-chunk starts at 8 plus that word. In the sub-chunk its own length lies 4 bytes in and
    // the image data begins at 8.
    const size_t firstChunk = 8 + drawtest::WordOf(pack.data(), 4);
    const Named named[] = {
        {"count beyond the chunks", 10, 9},
        {"header length past the end", 4, 0x7FFFFFF0},
        {"sub-chunk length past the end", firstChunk + 4, 0xFFFFFFF0},
        {"image larger than its sub-chunk", firstChunk + 8, 0x10000},
    };
    for (const Named& n : named) {
        std::vector<uint8_t> copy = pack;
        // Writes the value lowest byte first, so 9 at offset 10 becomes 09 00 00 00 in bytes 10 to
        // 13. The second condition stops at the end of the copy.
        for (int i = 0; i < 4 && n.offset + i < copy.size(); ++i) copy[n.offset + i] = uint8_t(n.value >> (8 * i));
        QmTextureList list;
        EXPECT_EQ(list.LoadFromData(copy.data(), uint32_t(copy.size()), nullptr), 0) << n.what;
    }
    // Names that run out before the images do.
    const std::vector<uint8_t> unnamed = imagefile::WriteDdm({"abc"}, entries);  // no padding after it
    QmTextureList list;
    EXPECT_EQ(list.LoadFromData(unnamed.data(), uint32_t(unnamed.size()), nullptr), 0);
}

// In the texture state, source 0 means the list's own item, 2 an external list found by id, and 1
// no texture. The same stage is bound again and again, so a binding that leaves the old texture in
// place shows up.
TEST_F(TextureListTest, BindToStagePicksTheTextureBySource) {
    QmTextureList own;
    const std::vector<uint8_t> tga = SmallTga(0x40);
    ASSERT_EQ(own.LoadFromData(tga.data(), uint32_t(tga.size()), nullptr), 1);
    QmTextureList external;
    IDirect3DTexture9* outside = nullptr;
    ASSERT_EQ(m_Qmx->CreateDynamicTexture(&outside, 4, 4), 1);
    ASSERT_EQ(external.ConstructSingle(outside, nullptr), 1);
    // The registry is given the address of a local list, which is why the id is unregistered below
    // before external goes out of scope.
    ASSERT_EQ(QmxRegisterExtTexture(QMX_EXT_TEXTURE_KEYED, 5, &external, 4, 4), 1);

    // The source is not set here and must start out as the list's own item for the first binding
    // to succeed.
    QmxTextureState state;
    state.m_Values[QMX_TS_BLEND_MODE] = 4;
    state.m_Values[QMX_TS_MIN_FILTER] = 0;
    state.m_Values[QMX_TS_ADDRESS_V] = 1;
    // This is the u offset. With it in the state, the stage is expected to transform two texture
    // coordinates, which is the COUNT2 flag read back below.
    state.m_Floats[0] = 0.5f;
    EXPECT_EQ(own.BindToStage(&state, 1), 1);
    EXPECT_EQ(xwGetCachedTexture(1), own.GetItem(0));
    EXPECT_EQ(m_Qmx->GetStageColorMode(1), 4u);
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
    DWORD flags = 0;
    m_Device->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    EXPECT_EQ(flags, D3DTTFF_COUNT2);

    state.m_Values[QMX_TS_SOURCE] = 2;
    state.m_Values[QMX_TS_EXTERNAL_ID] = 5;
    EXPECT_EQ(own.BindToStage(&state, 1), 1);
    EXPECT_EQ(xwGetCachedTexture(1), outside);
    // Nothing is registered under 6. The call must return 0 and also clear the stage; otherwise
    // the texture from id 5 would go on being drawn.
    state.m_Values[QMX_TS_EXTERNAL_ID] = 6;
    EXPECT_EQ(own.BindToStage(&state, 1), 0) << "a missing external list clears the stage";
    EXPECT_EQ(xwGetCachedTexture(1), nullptr);
    // Unlike a missing external list, this is a valid choice, so the call returns 1 although the
    // stage holds null.
    state.m_Values[QMX_TS_SOURCE] = 1;
    EXPECT_EQ(own.BindToStage(&state, 1), 1);
    EXPECT_EQ(xwGetCachedTexture(1), nullptr) << "source 1 names no texture";
    EXPECT_EQ(own.BindToStage(nullptr, 1), 0);
    QmxUnregisterExtTexture(QMX_EXT_TEXTURE_KEYED, 5);
    outside->Release();
}

TEST_F(TextureListTest, RenderTargetKindsAllocateAndUpload) {
    struct Kind {
        int32_t kind;
        bool made;
        D3DFORMAT format;
        bool depth;
    };
    // Kinds 2 to 7 produce a render target and their neighbours 1 and 8 are refused. Kinds 3 and 5
    // pair an R32F texture with an extra object, which GetExtra() returns; for the others it is
    // null.
    const Kind kinds[] = {{0, false, D3DFMT_UNKNOWN, false},       {1, false, D3DFMT_UNKNOWN, false},
                          {2, true, D3DFMT_A8R8G8B8, false},       {3, true, D3DFMT_R32F, true},
                          {4, true, D3DFMT_A8R8G8B8, false},       {5, true, D3DFMT_R32F, true},
                          {6, true, D3DFMT_A8R8G8B8, false},       {7, true, D3DFMT_A8R8G8B8, false},
                          {8, false, D3DFMT_UNKNOWN, false}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        QmTextureList list(k.kind, 16, 8);
        EXPECT_EQ(!list.IsFailed(), k.made);
        // A refused list has no item to describe, so the remaining checks would work on a null
        // texture.
        if (!k.made) continue;
        EXPECT_EQ(DescOf(list.GetItem(0)).Format, k.format);
        EXPECT_EQ(DescOf(list.GetItem(0)).Usage, D3DUSAGE_RENDERTARGET);
        EXPECT_EQ(list.GetExtra() != nullptr, k.depth);
    }

    // A list is allocated once: the second Allocate returns 0 and leaves the count and the stored
    // name as they were. Valid indices end at count minus one, so index 2 of two is refused.
    QmTextureList full;
    ASSERT_EQ(full.Allocate(2), 1);
    ASSERT_EQ(full.SetItem(1, nullptr, "kept"), 1);
    EXPECT_EQ(full.Allocate(5), 0);
    EXPECT_EQ(full.GetCount(), 2u);
    EXPECT_STREQ(full.GetItemName(1), "kept");
    EXPECT_EQ(full.SetItem(2, nullptr, nullptr), 0);

    // Bottom-up rows of blue, green, red become top-down ARGB with alpha 0xFF.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Qmx->CreateDynamicTexture(&texture, 5, 2), 1);
    QmTextureList upload;
    ASSERT_EQ(upload.ConstructSingle(texture, nullptr), 1);
    // Each byte holds its own index, so an expected texel can be worked out by hand. The width of
    // 5 gives one group of four and one pixel left over, in rows of 15 bytes without padding.
    std::vector<uint8_t> rgb(5 * 2 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
    // The 0 is no refusal here, as the texels checked below have been written.
    EXPECT_EQ(upload.UploadRgb24(rgb.data(), 5, 2), 0);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* top = static_cast<const uint32_t*>(locked.pBits);
    // Rows are Pitch bytes apart, which may be more than the 20 bytes of five texels. Texel 4 of
    // this row comes from source bytes 12 to 14 and reads 0xFF0E0D0C. The second source row starts
    // at byte 15, so texel 1 of the top row comes from bytes 18 to 20 and reads 0xFF141312.
    const auto* bottom = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
    EXPECT_EQ(bottom[0], 0xFF020100u) << "the first source row is the last texture row";
    EXPECT_EQ(bottom[4], 0xFF0E0D0Cu) << "the pixel after the groups of four";
    EXPECT_EQ(top[1], 0xFF141312u);
    texture->UnlockRect(0);
    texture->Release();
}

// The creator hands over a list as a plain pointer, and the release function ends its life, so
// made must not be used after it. A name that is no texture gives null, and releasing null returns
// 0.
TEST_F(TextureListTest, TheDataCreatorMakesAndReleasesLists) {
    std::vector<uint8_t> tga = SmallTga(0x40);
    void* made = EscTexture_CreateData(tga.data(), uint32_t(tga.size()), "x.tga");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<QmTextureList*>(made)->GetCount(), 1u);
    EXPECT_EQ(EscTexture_ReleaseData(made, tga.data(), uint32_t(tga.size()), "x.tga"), 1);
    EXPECT_EQ(EscTexture_CreateData(tga.data(), uint32_t(tga.size()), "x.txt"), nullptr) << "not texture data";
    EXPECT_EQ(EscTexture_ReleaseData(nullptr, tga.data(), uint32_t(tga.size()), "x.txt"), 0);
    EXPECT_EQ(EscTexture_GetTypeId(), 300u);
}

class EscTextureTest : public DrawDeviceTest {
protected:
    // A parameter block and a record of three items, in the arena (the record points at it).
    void SetUp() override {
        DrawDeviceTest::SetUp();
        // Block and record share one allocation, the record directly behind the block, so a single
        // free in TearDown covers both.
        m_Block = static_cast<uint8_t*>(QmxWorkAlloc(QMX_TEXTURE_STATE_BLOCK_SIZE + sizeof(QmxQdtEssenceRecord), 4, __FILE__, __LINE__));
        ASSERT_NE(m_Block, nullptr);
        // The values 4 and 3 occur once each, at words 2 and 9, so the test's checks of blend mode
        // and external id cannot be met by a neighbouring word. The leading -1 and 1 values repeat
        // and say less about position.
        const int32_t words[13] = {1, 0, 4, 0, 1, 1, 1, 0, 0, 3, 0, -1, -1};
        std::memcpy(m_Block, words, sizeof words);
        m_Record = reinterpret_cast<QmxQdtEssenceRecord*>(m_Block + QMX_TEXTURE_STATE_BLOCK_SIZE);
        *m_Record = {};
        m_Record->typeId = 300;
        m_Record->itemCount = 0;
        m_Record->parameters.set(m_Block);
    }
    // The block is freed first, while the environment of the base fixture is still there.
    void TearDown() override {
        QmxWorkFree(m_Block, __FILE__, __LINE__);
        DrawDeviceTest::TearDown();
    }
    uint8_t* m_Block = nullptr;
    QmxQdtEssenceRecord* m_Record = nullptr;
};

TEST_F(EscTextureTest, StateComesFromTheBlockAndOffsetsGoPerItemOrForAll) {
    QmxEssence* made = EscTexture_Create(nullptr, m_Record);
    auto* essence = static_cast<EscTexture*>(made);
    ASSERT_FALSE(essence->IsFailed());
    EXPECT_TRUE(essence->IsReady());
    EXPECT_EQ(essence->GetTag(), QMX_TAG_ESC_TEXTURE);
    EXPECT_EQ(essence->GetType(), 300u);
    EXPECT_EQ(essence->GetState()->m_Values[QMX_TS_ADDRESS_U], 1);
    EXPECT_EQ(essence->GetState()->m_Values[QMX_TS_BLEND_MODE], 4);
    EXPECT_EQ(essence->GetState()->m_Values[QMX_TS_EXTERNAL_ID], 3);
    EXPECT_EQ(essence->GetTextureCount(), 0u) << "source 0: the item count";

    // Without per-item offsets the index is ignored: item 7 does not exist, yet the state's own
    // offset changes. 0.5 set and 0.5 added give u = 1.0, while v stays 0.25.
    essence->SetUvOffset(0.5f, 0.25f, 7);
    essence->AddUvOffset(0.5f, 0.0f, 7);
    EXPECT_EQ(essence->GetState()->m_Floats[0], 1.0f);
    EXPECT_EQ(essence->GetState()->m_Floats[1], 0.25f);
    EXPECT_EQ(essence->IsChanged(), 1);

    EXPECT_EQ(essence->AllocItemOffsets(0), 0);
    ASSERT_EQ(essence->AllocItemOffsets(3), 1);
    // Lowers the flag raised by the earlier calls, so the later check depends on the per-item
    // changes alone.
    essence->ClearChanged();
    // Index -1 addresses the whole set, here three items at (2, 3). Adding (1, 1) to item 1 then
    // gives v = 4 there, while item 2 keeps 3.
    essence->SetUvOffset(2.0f, 3.0f, -1);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(essence->GetItemOffset(i)[0], 2.0f) << i;
    essence->AddUvOffset(1.0f, 1.0f, 1);
    EXPECT_EQ(essence->GetItemOffset(1)[1], 4.0f);
    EXPECT_EQ(essence->GetItemOffset(2)[1], 3.0f);
    EXPECT_EQ(essence->GetItemOffset(3), nullptr);
    EXPECT_EQ(essence->IsChanged(), 1);
    EXPECT_EQ(essence->GetState()->m_Floats[0], 1.0f) << "with per-item offsets the state's stays";
    essence->DeleteThis(1);

    // Without a parameter block, creation still returns an object. Callers must therefore ask
    // IsFailed() instead of testing for null, and must delete the failed essence as well.
    m_Record->parameters.set(nullptr);
    QmxEssence* failed = EscTexture_Create(nullptr, m_Record);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->IsFailed()) << "the factory returns the failed essence";
    failed->DeleteThis(1);
}

TEST_F(EscTextureTest, RegistersWithTheEssenceDispatcher) {
    ASSERT_NE(QmxCreateEscDispatcher(), nullptr);
    EXPECT_EQ(QmxRegisterEssence(EscTexture_Create, EscTexture_GetTypeId, EscTexture_CreateData,
                                 EscTexture_ReleaseData),
              1);
    std::vector<uint8_t> tga = SmallTga(0x22);
    QmxEscRelease release = nullptr;
    // The dispatcher finds the functions by type id 300 and hands back the matching release
    // function. The list is released through it before the dispatcher is destroyed.
    void* list = QmxGetEscDispatcher()->CreateObject(300, tga.data(), uint32_t(tga.size()), "x.tga", &release);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release(list, tga.data(), uint32_t(tga.size()), "x.tga"), 1);
    QmxDestroyEscDispatcher();
}

TEST_F(TextureListTest, RenderTargetsRegisterTheirTextureAndASecondOfTheIdIsRefused) {
    QmxRenderTarget first(9, 16, 16);
    ASSERT_FALSE(first.IsFailed());
    EXPECT_EQ(QmxFindExtTexture(QMX_EXT_TEXTURE_KEYED, 9), first.GetTextureList());
    {
        // The id is taken, so this target is refused. Its destructor runs at the closing brace and
        // must not unregister an entry that belongs to first.
        QmxRenderTarget second(9, 8, 8);
        EXPECT_EQ(QmxFindExtTexture(QMX_EXT_TEXTURE_KEYED, 9), first.GetTextureList());
    }
    EXPECT_EQ(QmxFindExtTexture(QMX_EXT_TEXTURE_KEYED, 9), first.GetTextureList())
        << "the refused target's end leaves the first registration";

    IDirect3DSurface9* screen = nullptr;
    // GetRenderTarget and GetSurfaceLevel add a reference to the surface they return, hence the
    // Release for each. The screen's surface is held until End() has been seen to restore it.
    m_Device->GetRenderTarget(0, &screen);
    EXPECT_EQ(first.Begin(), 1);
    IDirect3DSurface9* current = nullptr;
    m_Device->GetRenderTarget(0, &current);
    IDirect3DSurface9* level = nullptr;
    first.GetTextureList()->GetItem(0)->GetSurfaceLevel(0, &level);
    EXPECT_EQ(current, level);
    current->Release();
    level->Release();
    EXPECT_EQ(first.End(), 1);
    m_Device->GetRenderTarget(0, &current);
    EXPECT_EQ(current, screen);
    current->Release();
    screen->Release();

    // A width of 0x7FFFFFFF cannot be allocated. Begin() and End() on the failed target must
    // return 0.
    QmxRenderTarget refused(3, 0x7FFFFFFF, 4);
    EXPECT_TRUE(refused.IsFailed());
    EXPECT_EQ(refused.Begin(), 0);
    EXPECT_EQ(refused.End(), 0);
}

}  // namespace
