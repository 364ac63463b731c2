/*
 * Builds DDS images and chunked containers in memory, some of them damaged on purpose, and checks
 * what the texture code makes of them: the size read from a header, the units and records of a
 * list, and the errors reported. The first tests call plain functions; the later ones use a
 * fixture that starts an object manager and a texture system and ends them in reverse. Lists and
 * surfaces are made with new and given up through Drop, which also runs the frame sweep. The unit
 * count left afterwards shows whether shared units went at the right time.
 */
#include "scenegfx/texture/ka_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../xw/device/xw_device_fixture.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/store_error_hooks.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_image.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/framework/print_capture.h"
#include "datakit/image_file_writer.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/texture/xw_texture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using imagefile::DdsOptions;

// Pairs of module and code, in the order the store error hook received them. The tests share this
// list, so it has to be cleared before a check or it would still hold an earlier case's errors.
std::vector<std::pair<int32_t, int32_t>> g_stored;
void RecordStore(int32_t module, int32_t code) {
    g_stored.emplace_back(module, code);
}

// With the defaults the file has 192 bytes: a 128-byte DDS header and 4 x 4 pixels of 4 bytes.
// Several expected sizes below rest on that number.
Bytes Dds(uint32_t width = 4, uint32_t height = 4, uint32_t levels = 1, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    DdsOptions o;
    o.width = width;
    o.height = height;
    o.levels = levels;
    o.format = format;
    return imagefile::WriteDds(o);
}

// A chunk: tag, size word, zero bytes up to `header` (the wrapper's header size), the body,
// padded to 4 bytes.
Bytes Chunk(const char* tag, const Bytes& body, uint32_t header = 8) {
    Bytes out(tag, tag + 4);
    out.resize(header, 0);
    out.insert(out.end(), body.begin(), body.end());
    // Rounds up to a multiple of 4: 13 bytes become 16, and 16 stay 16.
    out.resize((out.size() + 3) & ~size_t{3}, 0);
    // Taken after the padding, because the size word counts everything behind the tag and itself.
    // A 192-byte DDS behind a 16-byte header makes 208 bytes and a size word of 200.
    const uint32_t size = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &size, 4);
    return out;
}
// "DSCK": a 16-byte header then the DDS; "PVRT": an 8-byte header then the DDS.
Bytes Dsck(const Bytes& dds) {
    return Chunk("DSCK", dds, 16);
}
Bytes Pvrt(const Bytes& dds) {
    return Chunk("PVRT", dds, 8);
}
// The result is 16 bytes long, with the image count as a 16-bit value at byte 10, two bytes into
// the body. The count is independent of what gets joined behind it, so a test can promise more
// images than it supplies.
Bytes Container(const char* tag, int32_t count) {
    Bytes header = Chunk(tag, Bytes(8, 0));
    const uint16_t c = static_cast<uint16_t>(count);
    std::memcpy(&header[10], &c, 2);
    return header;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Lays out the tag, the words 0, 12 and the number of indices, then the indices, so Table({2, 0})
// is 4 + 5 x 4 = 24 bytes. A different tag makes a block that the binding constructor has to
// refuse.
Bytes Table(std::initializer_list<uint32_t> indices, const char* tag = "KTTB") {
    Bytes out(tag, tag + 4);
    std::vector<uint32_t> words = {0, 12, static_cast<uint32_t>(indices.size())};
    words.insert(words.end(), indices);
    out.resize(4 + words.size() * 4);
    std::memcpy(&out[4], words.data(), words.size() * 4);
    return out;
}

// Gives a test a recording device, an object manager and a running texture system, the last two on
// heaps of their own. TearDown does not release a test's lists and surfaces; the test drops them
// itself.
class SceneTextures : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        RecordingDeviceTest::SetUp();
        KaBuildErrorTable();
        KaStoreErrorBuildTable();
        KaStoreErrorSetHook(&RecordStore);
        g_stored.clear();
        m_Area = VoMemAlloc(kHeapSize);
        m_Heap = new VoHeap(m_Area, kHeapSize, 64);
        m_ObjectArea = VoMemAlloc(kHeapSize);
        m_ObjectHeap = new VoHeap(m_ObjectArea, kHeapSize, 64);
        ASSERT_EQ(KaObjectManagerCreate(m_ObjectHeap), 1);
        KaTextureSystemResetGlobals();
        ASSERT_EQ(KaTextureSystemStart(m_Heap, 4096), 1);
    }
    void TearDown() override {
        // The switch is not tied to an object and would carry over into the next test.
        KaSetTextureVariantSwitch(0);
        // Some tests end the system themselves, so it is ended here only if it still exists.
        if (KaTextureSystemExists()) KaTextureSystemEnd();
        KaObjectManagerDestroy();
        // The heaps work inside the two areas, so they go after the system and the manager that
        // were given them and before the memory beneath them is freed.
        delete m_ObjectHeap;
        delete m_Heap;
        VoMemFree(m_ObjectArea);
        VoMemFree(m_Area);
        KaStoreErrorSetHook(nullptr);
        RecordingDeviceTest::TearDown();
    }
    // Containers are deleted by the frame-end sweep after their release.
    void Drop(KaContainer* c) {
        c->Release();
        KaObjectManagerFrame();
    }

    static constexpr uint32_t kHeapSize = 1 << 20;
    void* m_Area = nullptr;
    void* m_ObjectArea = nullptr;
    VoHeap* m_Heap = nullptr;
    VoHeap* m_ObjectHeap = nullptr;
};

TEST(KaTextureImage, DdsSizes) {
    struct Case {
        const char* name;
        Bytes dds;
        uint32_t expected;
    };
    // Starts from a 1x1 image and patches the flags at byte 8 and the mip count at byte 28 of the
    // DDS header. A 1x1 level takes 4 bytes, so the buffer is resized to hold 16 levels, the
    // number at which the count is cut off.
    Bytes hugeMipCount = Dds(1, 1, 1);
    const uint32_t flags = KA_DDS_MIPMAP_COUNT_FLAG | 0x1007, levels = 1000;
    std::memcpy(&hugeMipCount[8], &flags, 4);
    std::memcpy(&hugeMipCount[28], &levels, 4);
    hugeMipCount.resize(128 + 16 * 4);
    Bytes unknownCode = Dds(4, 4, 1, D3DFMT_DXT1);
    // Byte 84 holds the four-character code of the pixel format. The size function answers 0 for a
    // code it does not handle, although the rest of the header is well formed.
    std::memcpy(&unknownCode[84], "DXT2", 4);
    // DXT1 takes 8 bytes per 4x4 block and a small level still takes a whole block, so the first
    // case is 128 + 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 43832. DXT5 takes 16 bytes
    // per block, which makes 64 for the four blocks of 8x8.
    const Case cases[] = {
        {"256x256 DXT1, 9 levels", Dds(256, 256, 9, D3DFMT_DXT1), 43832},
        {"4x4 32-bit", Dds(), 192},
        {"8x8 DXT5", Dds(8, 8, 1, D3DFMT_DXT5), 128 + 64},
        {"2x2 32-bit, 2 levels", Dds(2, 2, 2), 128 + 16 + 4},
        {"a mip count of 1000 stops at 16 levels", hugeMipCount, 128 + 16 * 4},
        {"unknown four-character code", unknownCode, 0},
    };
    for (const Case& c : cases) {
        testsupport::PrintCapture quiet;
        EXPECT_EQ(KaXwGetDDSSize(c.dds.data(), static_cast<uint32_t>(c.dds.size())), c.expected) << c.name;
    }
    const Bytes dds = Dds();
    testsupport::PrintCapture capture;
    // 191 is one byte short of the whole file and 100 is too short even for the 128-byte header.
    // Both give 0 and a printed message.
    EXPECT_EQ(KaXwGetDDSSize(dds.data(), 191), 0u);
    EXPECT_EQ(KaXwGetDDSSize(dds.data(), 100), 0u);
    EXPECT_NE(capture.Text().find("KaXwGetDDSSize"), std::string::npos);
}

// Sides whose byte counts wrap 64 bits are refused before any arithmetic; the whole 32-bit range
// is "available", so a wrapped size would have been answered.
TEST(KaTextureImage, DdsSidesTooLargeToSizeAreRefused) {
    struct Case {
        const char* name;
        uint32_t width, height, bits;
        D3DFORMAT format;
        uint32_t expected;
    };
    // 2^31 x 2^31 x 4 bytes is 2^64, which is 0 in 64 bits, so the plain product would leave a
    // small and believable size. The last three rows place the limit: a side of 65536 is still
    // sized and 65537 is refused, whichever side it is.
    const Case cases[] = {
        {"2^31 x 2^31 32-bit", 1u << 31, 1u << 31, 32, D3DFMT_A8R8G8B8, 0},
        {"(2^32-1)-square 24-bit", 0xFFFFFFFFu, 0xFFFFFFFFu, 24, D3DFMT_A8R8G8B8, 0},
        {"2^31-square DXT1", 1u << 31, 1u << 31, 0, D3DFMT_DXT1, 0},
        {"65537 x 1 8-bit", 65537, 1, 8, D3DFMT_A8R8G8B8, 0},
        {"1 x 65537 8-bit", 1, 65537, 8, D3DFMT_A8R8G8B8, 0},
        {"65536 x 1 8-bit is the widest sized", 65536, 1, 8, D3DFMT_A8R8G8B8, 128 + 65536},
    };
    for (const Case& c : cases) {
        // The file is written as 4x4 and only its header is changed, height at byte 12, width at
        // 16 and bits per pixel at 88. The expected size therefore comes from the header and not
        // from the bytes present. Zero bits leaves the DXT1 header as written.
        Bytes dds = Dds(4, 4, 1, c.format);
        std::memcpy(&dds[12], &c.height, 4);
        std::memcpy(&dds[16], &c.width, 4);
        if (c.bits != 0) std::memcpy(&dds[88], &c.bits, 4);
        testsupport::PrintCapture capture;
        EXPECT_EQ(KaXwGetDDSSize(dds.data(), 0xFFFFFFFFu), c.expected) << c.name;
        if (c.expected == 0) {
            const std::string text = capture.Text();
            const size_t first = text.find("KaXwGetDDSSize:");
            EXPECT_NE(first, std::string::npos) << c.name;
            // Searching again from one past the first match shows that a refusal prints its
            // message once and not once per level or side.
            EXPECT_EQ(text.find("KaXwGetDDSSize:", first + 1), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find("side above 65536"), std::string::npos) << c.name;
        } else {
            EXPECT_TRUE(capture.Pieces().empty()) << c.name;
        }
    }
}

TEST(KaTextureImage, WrappersLeadToTheDdsFile) {
    // This test runs without the fixture, so it builds the error table and sets the hook itself,
    // and takes the hook away again at its end.
    KaStoreErrorBuildTable();
    KaStoreErrorSetHook(&RecordStore);
    g_stored.clear();
    const Bytes dds = Dds();
    struct Case {
        Bytes chunk;
        uint32_t skip;
    };
    // The skip is the header in front of the DDS: none for a plain file, 16 bytes for DSCK and 8
    // for PVRT. The bytes reported as available shrink by the same amount, which keeps the later
    // size check within the buffer.
    const Case cases[] = {{dds, 0}, {Dsck(dds), 16}, {Pvrt(dds), 8}};
    for (const Case& c : cases) {
        uint32_t available = 0;
        const void* found = KaXwFindImage(c.chunk.data(), static_cast<uint32_t>(c.chunk.size()), &available);
        EXPECT_EQ(found, c.chunk.data() + c.skip);
        EXPECT_EQ(available, c.chunk.size() - c.skip);
        EXPECT_EQ(KaXwGetDDSSize(found, available), 192u);
    }
    // A GBIX chunk with nothing behind it leads to no image, and two bytes cannot hold a tag. Each
    // call returns null and stores error 8 of module 3, hence the two equal entries.
    const Bytes gbix = Chunk("GBIX", Bytes(8, 0));
    EXPECT_EQ(KaXwFindImage(gbix.data(), static_cast<uint32_t>(gbix.size()), nullptr), nullptr);
    EXPECT_EQ(KaXwFindImage(dds.data(), 2, nullptr), nullptr);
    EXPECT_EQ(g_stored, (std::vector<std::pair<int32_t, int32_t>>{{3, 8}, {3, 8}}));
    KaStoreErrorSetHook(nullptr);
}

TEST(KaTextureImage, MinificationFollowsTheMipMaps) {
    struct Case {
        uint32_t mode;
        uint32_t withMips, withMipsVariant, withoutMips;
    };
    // A row holds the mode, then the result with mip maps, with mip maps and the variant switch,
    // and without mip maps. Mode 1 becomes 4 or 5 and stays 1 without them. Mode 5 is kept when
    // there are mip maps and falls back to 1 when there are none, while 15 stays as it is
    // throughout.
    const Case cases[] = {{0, 2, 2, 0}, {1, 4, 5, 1},   {2, 2, 2, 0},     {5, 5, 5, 1},    {6, 7, 8, 6},
                          {8, 8, 8, 6}, {9, 10, 11, 9}, {12, 13, 14, 12}, {14, 14, 14, 9}, {15, 15, 15, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(KaAdjustMinMode(c.mode, true, false), c.withMips) << c.mode;
        EXPECT_EQ(KaAdjustMinMode(c.mode, true, true), c.withMipsVariant) << c.mode;
        EXPECT_EQ(KaAdjustMinMode(c.mode, false, false), c.withoutMips) << c.mode;
    }
}

TEST_F(SceneTextures, ListsFromImagesAndContainers) {
    const Bytes dds = Dds(8, 4);
    struct Case {
        const char* name;
        Bytes data;
        int32_t units;
    };
    // The GBIX and DSFN chunks add no unit: the reader steps over them to the image behind. A
    // container may mix DSCK and PVRT images.
    const Case cases[] = {
        {"plain DDS", dds, 1},
        {"DSCK", Dsck(dds), 1},
        {"GBIX before PVRT", Join({Chunk("GBIX", Bytes(8, 0)), Pvrt(dds)}), 1},
        {"DDM of two", Join({Container("DDM ", 2), Chunk("DSFN", Bytes(4, 0)), Dsck(dds), Pvrt(dds)}), 2},
        {"PVMH of three", Join({Container("PVMH", 3), Pvrt(dds), Dsck(dds), Pvrt(dds)}), 3},
    };
    for (const Case& c : cases) {
        testsupport::ReportRecorder reports;
        // Has to come from new, because the frame sweep deletes the list after Drop has released
        // it.
        auto* list = new KaTexture(c.data.data(), static_cast<uint32_t>(c.data.size()));
        EXPECT_TRUE(list->IsUsable()) << c.name;
        ASSERT_EQ(list->GetCount(), c.units) << c.name;
        EXPECT_EQ(KaTextureSystemGetTextureCount(), c.units) << c.name;
        for (int32_t i = 0; i < c.units; ++i) {
            EXPECT_EQ(list->GetUnit(i)->GetWidth(), 8) << c.name;
            const XwTexture& record = list->GetList()->m_Entries.get()[i];
            // No pending creation is finished in this test, so the texture has to exist as soon as
            // the constructor returns.
            EXPECT_NE(xwGetRecordTexture(&record), nullptr) << c.name;
            EXPECT_EQ(record.m_MinMode, 5) << c.name;
        }
        EXPECT_TRUE(reports.Reports().empty()) << c.name;
        Drop(list);
        // Falls back to 0 only if the list gave up its units when it was deleted; a leftover would
        // also spoil the count in the next case.
        EXPECT_EQ(KaTextureSystemGetTextureCount(), 0) << c.name;
    }
}

TEST_F(SceneTextures, ListFailures) {
    const Bytes dds = Dds();
    struct Case {
        const char* name;
        Bytes data;
        std::pair<int32_t, int32_t> report;
        bool badData;  // store error 8 before the report
    };
    // The constructor reports a failure and leaves an empty list instead of throwing. The
    // truncated DDS has 188 of its 192 bytes. In the DDM that promises two images, the first is
    // good, so a failure half way through is covered as well.
    const Case cases[] = {
        {"empty DDM", Container("DDM ", 0), {1, 37}, false},
        {"unknown tag", Chunk("ABCD", dds), {3, 28}, false},
        {"DDM counting more images than it holds", Join({Container("DDM ", 2), Dsck(dds)}), {3, 36}, true},
        {"DDM whose image is not a wrapper", Join({Container("DDM ", 1), Chunk("ABCD", dds)}), {3, 36}, true},
        {"truncated DDS", Bytes(dds.begin(), dds.end() - 4), {3, 36}, true},
    };
    for (const Case& c : cases) {
        testsupport::ReportRecorder reports;
        testsupport::PrintCapture quiet;
        // Without this, an error stored by an earlier case would count against a case that expects
        // none.
        g_stored.clear();
        auto* list = new KaTexture(c.data.data(), static_cast<uint32_t>(c.data.size()));
        EXPECT_FALSE(list->IsUsable()) << c.name;
        EXPECT_EQ(list->GetCount(), 0) << c.name;
        EXPECT_TRUE(reports.Has(c.report.first, c.report.second)) << c.name;
        EXPECT_EQ(!g_stored.empty(), c.badData) << c.name;
        // Checked before the drop: a list that fails after building a unit has to let go of it at
        // once, not when it is deleted.
        EXPECT_EQ(KaTextureSystemGetTextureCount(), 0) << c.name;
        Drop(list);
    }
}

TEST_F(SceneTextures, BindingTables) {
    const Bytes dds = Dds();
    // The three images differ in width, 4, 8 and 16, so the width of a bound unit tells which
    // index was picked.
    const Bytes three = Join({Container("DDM ", 3), Dsck(Dds(4, 4)), Dsck(Dds(8, 8)), Dsck(Dds(16, 16))});
    auto* source = new KaTexture(three.data(), static_cast<uint32_t>(three.size()));
    ASSERT_EQ(source->GetCount(), 3);
    // The cases differ in whether this address or null is passed; the value behind it is not
    // checked.
    int third = 0;

    struct Case {
        const char* name;
        Bytes table;
        bool withThird;
        std::vector<int32_t> widths;  // empty: no list
        std::pair<int32_t, int32_t> report;
    };
    // Table({2, 0}) gives the widths 16 and 4. 0x1000000 is one above 0xFFFFFF and selects index
    // 0, so its width is 4. Four entries over three units fail with 1, 47 unless the third pointer
    // is given, but that pointer does not excuse an index of 3.
    const Case cases[] = {
        {"picks by index", Table({2, 0}), false, {16, 4}, {0, 0}},
        {"an index above 0xFFFFFF selects 0", Table({0x1000000, 1}), false, {4, 8}, {0, 0}},
        {"more entries than the source", Table({0, 1, 2, 0}), false, {}, {1, 47}},
        {"third pointer lifts the count limit", Table({0, 1, 2, 0}), true, {4, 8, 16, 4}, {0, 0}},
        {"third pointer: index beyond the source", Table({1, 3}), true, {}, {1, 47}},
        {"index beyond the source", Table({3}), false, {}, {1, 47}},
        {"not a binding table", Table({0}, "KTTX"), false, {}, {3, 28}},
        {"empty table", Table({}), false, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        testsupport::ReportRecorder reports;
        auto* list = new KaTexture(c.table.data(), static_cast<uint32_t>(c.table.size()), source,
                                   c.withThird ? &third : nullptr, 0);
        ASSERT_EQ(list->GetCount(), static_cast<int32_t>(c.widths.size())) << c.name;
        EXPECT_EQ(list->IsUsable(), !c.widths.empty()) << c.name;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_EQ(list->GetUnit(static_cast<int32_t>(i))->GetWidth(), c.widths[i]) << c.name;
            EXPECT_EQ(list->GetList()->m_Entries.get()[i].m_Width, c.widths[i]) << c.name;
        }
        // A first number of 0 means that no report is looked for, not that none may be made.
        if (c.report.first != 0) {
            EXPECT_TRUE(reports.Has(c.report.first, c.report.second)) << c.name;
        }
        Drop(list);
    }
    testsupport::ReportRecorder reports;
    const Bytes table = Table({0});
    auto* orphan = new KaTexture(table.data(), static_cast<uint32_t>(table.size()), nullptr, nullptr, 0);
    // A well-formed table still needs a source list to pick from; with null the list reports 3,
    // 48.
    EXPECT_TRUE(reports.Has(3, 48));
    Drop(orphan);
    // The shared units outlive the binding lists: the source still holds three.
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 3);
    Drop(source);
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
}

TEST_F(SceneTextures, DeferredCreationWaitsForTheFrameStep) {
    for (int32_t copy : {1, 0}) {
        SCOPED_TRACE(copy);
        KaTextureSystemSetDeferred(1);
        KaTextureSystemSetCopyImages(copy);
        // Stays alive until the creation is finished. With copying off the system's heap does not
        // grow, so the pending unit has no copy of the image there to work from.
        Bytes image = Dds(16, 16, 5);
        const Bytes original = image;
        VoHeapStats before{};
        KaTextureSystemHeapInfo(&before);
        auto* list = new KaTexture(image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_EQ(list->GetCount(), 1);
        KaTextureUnit* unit = list->GetUnit(0);
        EXPECT_TRUE(unit->IsPending());
        EXPECT_FALSE(unit->IsCreated());
        // The unit is already counted and reachable while pending, but its record has no texture
        // yet.
        EXPECT_EQ(xwGetRecordTexture(KaGetXwTexture(unit)), nullptr);
        EXPECT_EQ(KaTextureSystemGetTextureCount(), 1);
        VoHeapStats staged{};
        KaTextureSystemHeapInfo(&staged);
        // Staging takes heap space exactly when the image is copied.
        EXPECT_EQ(staged.usedBytes > before.usedBytes, copy == 1);

        // Set after the list was built and before the creation is finished, so the mode of 5
        // checked below shows that the switch is read at the finishing step. Read earlier, it
        // would have given 4.
        KaSetTextureVariantSwitch(1);
        EXPECT_EQ(KaTextureSystem_FinishOnePending(), 1);
        EXPECT_TRUE(unit->IsCreated());
        EXPECT_FALSE(unit->IsPending());
        EXPECT_NE(xwGetRecordTexture(KaGetXwTexture(unit)), nullptr);
        // Mip maps and the variant switch: minification 1 becomes 5.
        EXPECT_EQ(unit->m_Holder.lastMinMode, 5);
        EXPECT_EQ(unit->GetWidth(), 16);
        VoHeapStats after{};
        KaTextureSystemHeapInfo(&after);
        // The staged copy is given back by the finishing step, while the list is still alive.
        EXPECT_EQ(after.usedBytes, before.usedBytes);
        // The list copied the record while the unit was pending.
        EXPECT_EQ(xwGetRecordTexture(&list->GetList()->m_Entries.get()[0]), nullptr);
        EXPECT_EQ(KaTextureSystem_FinishOnePending(), 1);  // nothing pending: no effect
        KaSetTextureVariantSwitch(0);
        Drop(list);
    }
    KaTextureSystemEnd();
    // After the end these calls answer 0 and do not need a system to exist.
    EXPECT_EQ(KaTextureSystem_FinishOnePending(), 0);
    EXPECT_EQ(KaTextureSystemSetDeferred(1), 0);
}

TEST_F(SceneTextures, FailedPendingCreationPrintsItsReport) {
    KaTextureSystemSetDeferred(1);
    // A 32-bit mask set with no Direct3D format: sized fine, refused by the loader.
    Bytes image =
        imagefile::WriteDds(DdsOptions{}, imagefile::DdsMasks{32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000});
    KaTexture* list = nullptr;
    {
        // The bank loader names the entry it builds; the creation comes later, at a frame step.
        const d3d9::TextureSourceScope named("Stage1.bnk entry 3");
        // The scope closes right after this line, so the entry's name has to be kept with the
        // pending unit for the later refusal to print it.
        list = new KaTexture(image.data(), static_cast<uint32_t>(image.size()));
    }
    ASSERT_EQ(list->GetCount(), 1);
    std::string device;
    win32::SetDebuggerOutputSink([&device](std::string_view piece) { device.append(piece); });
    testsupport::PrintCapture capture;
    KaTextureSystemFinishAllPending();
    // The sink writes into a local string, so it is removed before that string goes out of scope.
    win32::SetDebuggerOutputSink({});
    EXPECT_NE(device.find("D3DX texture load: "), std::string::npos) << device;
    EXPECT_NE(device.find(" (Stage1.bnk entry 3)\n"), std::string::npos) << "the refusal names no entry: " << device;
    const std::string text = capture.Text();
    // The image was sized at 192 bytes, which prints as 0.00MB.
    for (const char* line : {"result = 0xffffffff", "(w, h) = (4, 4)", "KaXwGetDDSSize() = 0.00MB",
                             "KaTextureSystemGetTextureCount(1)", "lHighWaterCount = ", "MemoryLoad ",
                             "TotalPhys ", "_sys_errlist["})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // IsCreated answers true after the refused load too, so it tells that the step has run and not
    // that a texture exists.
    EXPECT_TRUE(list->GetUnit(0)->IsCreated());
    EXPECT_EQ(list->GetUnit(0)->GetWidth(), 4);
    Drop(list);
}

TEST_F(SceneTextures, SurfacesOfTheirOwnKinds) {
    struct Case {
        uint32_t kind;
        D3DFORMAT format;  // D3DFMT_UNKNOWN: no texture
    };
    // The second argument of KaTextureKind chooses the format within a kind: 16 and 17 give L8 and
    // A8L8 for a dynamic surface, 8 and 20 give X8R8G8B8 and A16B16G16R16F for a render target.
    // Without it a render target is A8R8G8B8.
    const Case cases[] = {
        {KaTextureKind(KA_KIND_EXTERNAL), D3DFMT_UNKNOWN},
        {KaTextureKind(KA_KIND_DYNAMIC, 16), D3DFMT_L8},
        {KaTextureKind(KA_KIND_DYNAMIC, 17), D3DFMT_A8L8},
        {KaTextureKind(KA_KIND_RENDER_TARGET, 8), D3DFMT_X8R8G8B8},
        {KaTextureKind(KA_KIND_RENDER_TARGET, 20), D3DFMT_A16B16G16R16F},
        {KaTextureKind(KA_KIND_RENDER_TARGET), D3DFMT_A8R8G8B8},
        {KaTextureKind(KA_KIND_RENDER_TARGET_G16R16F), D3DFMT_G16R16F},
        {KaTextureKind(KA_KIND_DEPTH), D3DFMT_INTZ},
        {KaTextureKind(KA_KIND_DEPTH_D24S8), D3DFMT_D24S8},
    };
    // Comes before the loop because the depth row expects INTZ, a special format that a Direct3D 9
    // device may or may not offer.
    KaProbeDepthFormats();
    for (const Case& c : cases) {
        auto* surface = new KaTextureSurface(32, 16, c.kind, nullptr, 0);
        ASSERT_NE(surface->GetUnit(), nullptr) << std::hex << c.kind;
        EXPECT_EQ(surface->GetUnit()->GetWidth(), 32);
        EXPECT_EQ(surface->GetUnit()->GetHeight(), 16);
        IDirect3DTexture9* texture = xwGetRecordTexture(surface->GetRecord());
        if (c.format == D3DFMT_UNKNOWN) {
            EXPECT_EQ(texture, nullptr);
            // An external surface has no texture of its own, but its record carries the size all
            // the same.
            EXPECT_EQ(surface->GetRecord()->m_Width, 32);
        } else {
            ASSERT_NE(texture, nullptr) << std::hex << c.kind;
            D3DSURFACE_DESC desc{};
            texture->GetLevelDesc(0, &desc);
            EXPECT_EQ(desc.Format, c.format) << std::hex << c.kind;
        }
        // Holds for the external kind too: Prepare needs a unit, not a texture.
        EXPECT_EQ(surface->Prepare(), 1);
        Drop(surface);
    }
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
}

TEST_F(SceneTextures, SurfacesShareListUnitsAndListsShareSurfaces) {
    const Bytes two = Join({Container("DDM ", 2), Dsck(Dds(4, 4)), Dsck(Dds(8, 8))});
    auto* list = new KaTexture(two.data(), static_cast<uint32_t>(two.size()));
    testsupport::ReportRecorder reports;
    // Shares the list's second unit, the 8x8 one, and makes no new one.
    auto* shared = new KaTextureSurface(list, 1);
    // Index 2 lies one past the end. The surface object still exists, but it has no unit, so
    // Prepare answers 0 and reports 3, 49.
    auto* beyond = new KaTextureSurface(list, 2);
    EXPECT_TRUE(reports.Has(3, 47));
    EXPECT_EQ(beyond->Prepare(), 0);
    EXPECT_TRUE(reports.Has(3, 49));
    KaTextureSurface* surfaces[2] = {shared, beyond};
    auto* fromSurfaces = new KaTexture(surfaces, 1);
    ASSERT_EQ(fromSurfaces->GetCount(), 1);
    EXPECT_EQ(fromSurfaces->GetUnit(0), list->GetUnit(1));
    // Starts at the second array element, the surface without a unit, and so ends up as a list
    // with no units.
    auto* failed = new KaTexture(surfaces + 1, 1);
    EXPECT_EQ(failed->GetCount(), 0);
    // Units live while anything references them.
    Drop(list);
    // The 4x4 unit went with the list; the 8x8 one is still held by the shared surface and by the
    // list made from it.
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 1);
    EXPECT_EQ(shared->GetUnit()->GetWidth(), 8);
    Drop(shared);
    Drop(beyond);
    Drop(failed);
    // The list made from surfaces keeps the unit alive on its own now.
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 1);
    Drop(fromSurfaces);
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
}

TEST_F(SceneTextures, SystemLifecycleReports) {
    testsupport::ReportRecorder reports;
    // The fixture has already started the system, so a second start is refused and reported.
    EXPECT_EQ(KaTextureSystemStart(m_Heap, 0), 0);
    EXPECT_TRUE(reports.Has(3, 22));
    const Bytes dds = Dds();
    auto* surface = new KaTextureSurface(dds.data(), static_cast<uint32_t>(dds.size()));
    EXPECT_EQ(KaTextureSystemGetUnit(0), surface->GetUnit());
    EXPECT_EQ(KaTextureSystemGetUnit(1), nullptr);
    // Forgets the refused start, so that the checks below see reports made from the shutdown on.
    reports.Clear();
    // Ending succeeds although a surface still holds a unit; that is reported as 2, 25.
    EXPECT_EQ(KaTextureSystemEnd(), 1);
    EXPECT_TRUE(reports.Has(2, 25));
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
    EXPECT_TRUE(reports.Has(3, 24));
    EXPECT_EQ(KaTexAlloc(16), nullptr);
    // The object manager is still running, so the surface can be made and dropped, but without a
    // texture system it gets no unit.
    auto* orphan = new KaTextureSurface(16, 16, KaTextureKind(KA_KIND_EXTERNAL), nullptr, 0);
    EXPECT_EQ(orphan->GetUnit(), nullptr);
    Drop(orphan);
    Drop(surface);  // a unit that outlived its system is still released cleanly
}

TEST_F(SceneTextures, SeededDamageOfImageContainers) {
    const Bytes good = Join({Container("DDM ", 2), Chunk("DSFN", Bytes(4, 0)), Dsck(Dds(8, 8, 2)),
                             Pvrt(Dds(4, 4, 1, D3DFMT_DXT1))});
    // The fixed seed repeats the same damage on each run, so a failing round can be found again.
    std::mt19937 random(7);
    testsupport::PrintCapture quiet;
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = good;
        // The limit is drawn anew at each check, so a round damages at least one byte and at most
        // three. Limit draws of 0, 2 and 0 modulo 3 allow two bytes and then stop.
        for (int d = 0; d < 1 + static_cast<int>(random() % 3); ++d)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        // Every third round is also cut to a random length, which may be 0; the list is then built
        // from null and size 0.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        // An exact-size heap copy: any read past it shows under the address sanitizer.
        std::vector<uint8_t> exact(bytes);
        auto* list =
            new KaTexture(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size()));
        // Damage may still leave a readable container, so no particular count is expected. What
        // must hold in each round is that no unit remains after the drop.
        EXPECT_GE(list->GetCount(), 0);
        Drop(list);
        EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
    }
}

}  // namespace

namespace {

TEST_F(SceneTextures, SlotsTakeSurfacesAndApplyRefreshesTheRecords) {
    const uint32_t target = KaTextureKind(KA_KIND_RENDER_TARGET);
    auto* a = new KaTextureSurface(8, 8, target, nullptr, 0);
    // An external surface has a unit but no texture, which is what keeps the list's records from
    // becoming complete.
    auto* b = new KaTextureSurface(4, 4, KaTextureKind(KA_KIND_EXTERNAL), nullptr, 0);
    KaTextureSurface* both[2] = {a, b};
    auto* list = new KaTexture(both, 2);
    ASSERT_EQ(list->GetCount(), 2);
    // The count is 2 here, one unit for a and one for b; the lifetime checks below are relative to
    // it.
    const int32_t units = KaTextureSystemGetTextureCount();

    // Applying copies the units that hold a texture; b's has none, so the records stay stale.
    EXPECT_EQ(list->Apply(), 1);
    EXPECT_FALSE(list->RecordsCurrent());
    XwTextureList* current = nullptr;
    xwGetCurrentTextureList(&current);
    // Apply makes the list the current one even when its records are still stale.
    EXPECT_EQ(current, list->GetList());
    EXPECT_EQ(xwGetRecordTexture(list->GetRecord(0)), xwGetRecordTexture(a->GetRecord()));

    // The unit a slot already holds changes nothing.
    EXPECT_EQ(list->SetSurface(a, 0), 1);
    // The list has slots 0 and 1, so 2 and -1 are refused with 0.
    EXPECT_EQ(list->SetSurface(a, 2), 0);
    EXPECT_EQ(list->SetSurface(a, -1), 0);

    // Slot 1 takes a unit with a texture: the records are complete on the next Apply.
    auto* c = new KaTextureSurface(2, 2, target, nullptr, 0);
    EXPECT_EQ(list->SetSurface(c, 1), 1);
    EXPECT_EQ(list->GetUnit(1), c->GetUnit());
    EXPECT_EQ(list->Apply(), 1);
    EXPECT_TRUE(list->RecordsCurrent());
    EXPECT_EQ(xwGetRecordTexture(list->GetRecord(1)), xwGetRecordTexture(c->GetRecord()));

    // c's unit lives while the slot holds it; replacing it deletes it.
    Drop(c);
    // The surface is gone but slot 1 still refers to its unit, which makes three: those of a, b
    // and c.
    EXPECT_EQ(KaTextureSystemGetTextureCount(), units + 1);
    EXPECT_EQ(list->SetSurface(b, 1), 1);
    // Changing a slot makes the records stale again until an Apply can fill them.
    EXPECT_FALSE(list->RecordsCurrent());
    EXPECT_EQ(KaTextureSystemGetTextureCount(), units);

    // A surface without a unit fails the list.
    testsupport::ReportRecorder reports;
    // Slot 5 does not exist in the list, so this surface is made without a unit.
    auto* empty = new KaTextureSurface(list, 5);
    EXPECT_EQ(list->SetSurface(empty, 0), 0);
    EXPECT_TRUE(reports.Has(3, 49));
    EXPECT_TRUE(list->IsFailed());
    Drop(empty);
    Drop(list);
    Drop(a);
    Drop(b);
    xwSetCurrentTextureList(nullptr);
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);
}

// A model drawn without a list of its own binds from the current list: a freed list must not
// stay current.
TEST_F(SceneTextures, AFreedListIsNoLongerTheCurrentOne) {
    Bytes image = Dds();
    auto* list = new KaTexture(image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_TRUE(list->IsUsable());
    ASSERT_EQ(list->Apply(), 1);
    XwTextureList* current = nullptr;
    ASSERT_EQ(xwGetCurrentTextureList(&current), 1);
    EXPECT_EQ(current, list->GetList());
    Drop(list);
    // The answer changes from 1 to -1, which is how a caller learns that no list is current.
    EXPECT_EQ(xwGetCurrentTextureList(&current), -1);
}

TEST_F(SceneTextures, ApplyingAListWithoutUnitsReports) {
    const Bytes none = Join({Container("DDM ", 0)});
    auto* list = new KaTexture(none.data(), static_cast<uint32_t>(none.size()));
    // Set up after the list was built, so the report of the empty container is not recorded and 3,
    // 48 can be put down to Apply.
    testsupport::ReportRecorder reports;
    EXPECT_EQ(list->Apply(), 0);
    EXPECT_TRUE(reports.Has(3, 48));
    // The free function gives the same answer for a list without units.
    EXPECT_EQ(KaTextureApply(list), 0);
    Drop(list);
}

}  // namespace
