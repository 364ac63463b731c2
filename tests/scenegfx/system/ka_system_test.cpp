/*
 * Tests the start, use and shutdown of the scene graphics system, which runs inside one work area
 * supplied by the caller. The size function tells how much memory an init block needs, KaInit
 * divides that memory into guarded sub-areas, and KaShutdown must run before the area is freed.
 * The tests follow this order, then make single steps fail to see what is reported and what is
 * undone. The remaining ones cover the per-frame allocators, the fallback to the framework
 * allocator and the process-wide draw state.
 */
#include "scenegfx/system/ka_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/app_alloc.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/env/ka_env_system.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/light/ka_light_system.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/report_recorder.h"

namespace {

constexpr int32_t kMiB = 1048576;

// The game's block (with the customised heaps).
KaInitBlock GameBlock() {
    KaInitBlock b{};
    b.frameRate = 59.94f;
    b.displayMode = 1;
    b.screenWidth = 640;
    b.screenHeight = 480;
    b.backBufferWidth = 640;
    b.backBufferHeight = 480;
    b.fullScreen = 1;
    b.userParamCount = 46;
    b.objectHeapSize = 850 * kMiB;
    b.textureSystemParam = 4096;
    b.entryWorkSize = 4 * kMiB;
    b.generalHeapSize = 32 * kMiB;
    b.debugTextCharCapacity = 4352;
    b.debugTextFormatSize = 512;
    b.tempAreaSize = 512 * 1024;
    return b;
}

// A small block for the frame-memory and failure cases.
KaInitBlock SmallBlock() {
    // The entry and temporary areas get 1024 bytes each, small enough for the frame-memory tests
    // to fill them exactly.
    KaInitBlock b = GameBlock();
    b.objectHeapSize = 64 * 1024;
    b.generalHeapSize = 64 * 1024;
    b.textureHeapSize = 64 * 1024;
    b.entryWorkSize = 1024;
    b.tempAreaSize = 1024;
    b.debugTextCharCapacity = 16;
    return b;
}

// Resident pages of the process.
long ResidentPages() {
    // Reads the first two fields of statm, total and resident size, both in pages. Any failure
    // gives -1, which the caller rejects before using the value as a baseline.
    long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident;
}

// Owns a block of the size the init block asks for, aligned to 64 bytes as KaInit requires. It has
// to outlive the shutdown, since the heaps lie inside it.
struct WorkArea {
    explicit WorkArea(const KaInitBlock& b)
        : size(KaGetWorkAreaSize(&b)), base(static_cast<uint8_t*>(VoMemAllocAligned(size, 64))) {}
    ~WorkArea() {
        if (base != nullptr) VoMemFree(base);
    }
    // Declared before base because members are initialised in declaration order and the allocation
    // uses size.
    int32_t size;
    uint8_t* base;
};

TEST(KaSystem, WorkAreaSizeSumsRoundedSubAreasAndTenSlots) {
    const KaInitBlock game = GameBlock();
    // 32 MiB + 850 MiB + 4 MiB + 21 x 4352 + 512 + 512 KiB, all multiples of 64, plus 640.
    EXPECT_EQ(KaGetWorkAreaSize(&game), 32 * kMiB + 850 * kMiB + 4 * kMiB + 91392 + 512 + 524288 + 640);

    // Each sub-area is rounded up to 64 bytes separately, before adding: 21 x 4 = 84 bytes of text
    // records take 128. The ten slots of 64 bytes are added even though most areas are empty.
    KaInitBlock odd{};
    odd.reservedAreaSize = 1;       // 64
    odd.generalHeapSize = 65;       // 128
    odd.debugTextCharCapacity = 4;  // 84 -> 128
    odd.tempAreaSize = 64;          // 64
    EXPECT_EQ(KaGetWorkAreaSize(&odd), 64 + 128 + 128 + 64 + 640);

    testsupport::PrintCapture capture;
    KaInitBlock bad{};
    bad.spareAreaSize = -1;
    EXPECT_EQ(KaGetWorkAreaSize(&bad), 0);
    // 0x7FFFFFF0 rounds up to 0x80000000, which no longer fits in int32_t, so the size function
    // prints a message and returns 0 instead of a wrapped sum.
    bad.spareAreaSize = 0x7FFFFFF0;
    bad.objectHeapSize = 0x7FFFFFF0;
    EXPECT_EQ(KaGetWorkAreaSize(&bad), 0);
    EXPECT_NE(capture.Text().find("oversized"), std::string::npos);
}

TEST(KaSystem, GameBlockInitCarvesGuardsAndFillsTheDisplayRecord) {
    KaInitBlock block = GameBlock();
    // Above the limit on purpose: the display record below must hold 256.
    block.userParamCount = 300;
    WorkArea area(block);
    ASSERT_NE(area.base, nullptr);
    testsupport::ReportRecorder reports;
    // Measured after the work area is allocated, so the difference covers the pages that init
    // itself touches.
    const long before = ResidentPages();
    ASSERT_GT(before, 0);
    ASSERT_EQ(KaInit(0, 0x1234, 0, &block, area.base), 1);
    // The 886 MiB budget costs only the pages init writes (headers, guards, records).
    EXPECT_LT(ResidentPages() - before, 1024) << "pages touched by KaInit";
    EXPECT_TRUE(reports.Reports().empty());

    // Guards sit between the sub-areas, each sixteen "KAVE" words.
    const size_t general = 32u * kMiB, object = 850u * kMiB, entry = 4u * kMiB;
    // Each offset is the previous one plus 64 for the guard plus the sub-area between them. Empty
    // sub-areas leave guards 64 bytes apart, as with the third to fifth. The first slot and nine
    // guards make up the 640 bytes in the size.
    const size_t guardOffsets[9] = {64,
                                    64 + 64 + general,
                                    64 + 128 + general + object,
                                    64 + 192 + general + object,
                                    64 + 256 + general + object,
                                    64 + 320 + general + object + entry,
                                    64 + 384 + general + object + entry,
                                    64 + 448 + general + object + entry + 91392,
                                    64 + 512 + general + object + entry + 91392 + 512};
    for (size_t off : guardOffsets) {
        EXPECT_EQ(std::memcmp(area.base + off, "KAVEKAVEKAVEKAVE", 16), 0) << off;
        // The last 16 of the guard's 64 bytes; together with the first 16 this shows that the
        // pattern fills the slot to its end.
        EXPECT_EQ(std::memcmp(area.base + off + 48, "KAVEKAVEKAVEKAVE", 16), 0) << off;
    }
    // The general heap starts after G0 and the entry area after G4.
    void* p = KaAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(static_cast<uint8_t*>(p), area.base + 128);
    EXPECT_LT(static_cast<uint8_t*>(p), area.base + 128 + general);
    KaFree(p);
    EXPECT_EQ(static_cast<uint8_t*>(KaEntryAlloc(1)), area.base + guardOffsets[4] + 64);

    const KaDisplayInfo* d = KaGetDisplayInfo();
    EXPECT_FLOAT_EQ(d->frameRate, 59.94f);
    EXPECT_EQ(d->screenWidth, 640.0f);
    EXPECT_EQ(d->screenHeight, 480.0f);
    EXPECT_EQ(d->userParamCount, 256);
    EXPECT_EQ(d->fullScreen, 1);
    KaToggleFullScreenFlag();
    EXPECT_EQ(KaGetFullScreenFlag(), 0);
    const float* c = KaGetClearColor();
    EXPECT_FLOAT_EQ(c[0], 0.1f);
    EXPECT_FLOAT_EQ(c[2], 0.3f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_EQ(KaGetFrameBuffer(), nullptr);
    EXPECT_NE(KaGetObjectManager(), nullptr);
    EXPECT_EQ(KaTextureSystemExists(), 1);

    EXPECT_EQ(KaShutdown(), 1);
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_EQ(KaGetObjectManager(), nullptr);
    EXPECT_EQ(KaReportError(3, 1), nullptr);  // the table is emptied
}

TEST(KaSystem, RejectsAMisalignedWorkArea) {
    KaInitBlock block = SmallBlock();
    WorkArea area(block);
    testsupport::PrintCapture capture;
    // The area starts on a 64-byte boundary, so 8 bytes further on is misaligned. Init must refuse
    // it before creating anything, hence the null object manager.
    EXPECT_EQ(KaInit(0, 0, 0, &block, area.base + 8), 0);
    EXPECT_NE(capture.Text().find("64-byte boundary"), std::string::npos);
    EXPECT_EQ(KaGetObjectManager(), nullptr);
    EXPECT_EQ(KaInit(0, 0, 0, &block, nullptr), 0);
}

// Three heaps of 64 bytes fail, each with its own report. Init still runs the later steps and
// returns 0, so a caller that sees 0 may have a partly started system to shut down.
TEST(KaSystem, HeapFailuresLetInitGoOnAndReturnZero) {
    KaInitBlock block = SmallBlock();
    block.generalHeapSize = 64;  // too small for a heap
    block.textureHeapSize = 64;
    block.objectHeapSize = 64;
    WorkArea area(block);
    testsupport::PrintCapture quiet;
    testsupport::ReportRecorder reports;
    EXPECT_EQ(KaInit(0, 0, 0, &block, area.base), 0);
    EXPECT_TRUE(reports.Has(4, 1));
    EXPECT_TRUE(reports.Has(4, 3));
    EXPECT_TRUE(reports.Has(4, 2));
    // Later steps ran.
    EXPECT_FLOAT_EQ(KaGetClearColor()[2], 0.3f);
    EXPECT_EQ(KaLightSystemInit(), 0);  // already up
    EXPECT_EQ(KaGetGeneralHeap(), nullptr);

    reports.Clear();
    EXPECT_EQ(KaShutdown(), 1);
    // Only what started is undone: no "no object manager" or "no texture system" reports.
    EXPECT_TRUE(reports.Reports().empty());
    // A result of 1 means the system was down and this call started it, so the test ends it again.
    EXPECT_EQ(KaLightSystemInit(), 1);  // the light system was ended
    KaLightSystemEnd();
}

TEST(KaSystem, LaterSubSystemFailuresReturnAtOnce) {
    for (int32_t code : {5, 6}) {
        KaInitBlock block = SmallBlock();
        WorkArea area(block);
        testsupport::ReportRecorder reports;
        // Starting the system beforehand makes the init call inside KaInit fail, which is how the
        // test provokes each error code.
        if (code == 5) {
            ASSERT_EQ(KaEnvSystemInit(), 1);
        } else {
            ASSERT_EQ(KaLightSystemInit(), 1);
        }
        EXPECT_EQ(KaInit(0, 0, 0, &block, area.base), 0) << code;
        EXPECT_TRUE(reports.Has(4, code));
        EXPECT_EQ(KaGetClearColor()[2], 0.0f) << code;  // step 13 did not run
        // The early return does not undo the earlier steps; the object manager stays up until
        // KaShutdown.
        EXPECT_NE(KaGetObjectManager(), nullptr);
        if (code == 5) {
            EXPECT_EQ(KaLightSystemInit(), 1);  // never reached
        }
        reports.Clear();
        KaShutdown();
        EXPECT_TRUE(reports.Reports().empty()) << code;
        EXPECT_EQ(KaGetObjectManager(), nullptr);
        EXPECT_EQ(KaTextureSystemExists(), 0);
        // Ends the systems that the test itself started, so that the next round and later tests
        // can start them again.
        KaEnvSystemEnd();
        KaLightSystemEnd();
    }
}

class KaFrameMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(KaInit(0, 0, 0, &block_, area_.base), 1);
    }
    void TearDown() override { KaShutdown(); }
    // Declared before area_, which is sized from it. The area is freed after TearDown has shut the
    // system down.
    KaInitBlock block_ = SmallBlock();
    WorkArea area_{block_};
};

TEST_F(KaFrameMemory, EntryAllocRoundsAndFailsPastCapacity) {
    testsupport::ReportRecorder reports;
    uint8_t* a = static_cast<uint8_t*>(KaEntryAlloc(1));
    // Requests are rounded up to 64 bytes: 1 takes 64 and 65 takes 128, so 192 bytes are used
    // before the next call.
    uint8_t* b = static_cast<uint8_t*>(KaEntryAlloc(65));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 64);
    EXPECT_NE(KaEntryAlloc(832), nullptr);  // 64 + 128 + 832 = 1024: exactly full
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_EQ(KaEntryAlloc(1), nullptr);
    EXPECT_TRUE(reports.Has(2, 9));
    EXPECT_TRUE(reports.Has(3, 11));
    KaEndFrame();
    EXPECT_EQ(KaEntryAlloc(1), a);  // the frame end resets the area

    reports.Clear();
    EXPECT_EQ(KaEntryAlloc(1024), nullptr);  // 64 used + 1024 > capacity
    EXPECT_TRUE(reports.Has(3, 11));
    // 64 + 960 = 1024 fits exactly, which it would not if the refused request had been added to
    // the count.
    EXPECT_EQ(KaEntryAlloc(960), a + 64);  // the failure left the count alone
}

// Begin reserves space and End commits only up to the pointer it is given, rounded up to 64: 10
// bytes give 64 and 65 give 128. With 192 committed, 832 more bytes fit and 833 do not.
TEST_F(KaFrameMemory, TempReservationCommitsWhatWasWritten) {
    uint8_t* t = static_cast<uint8_t*>(KaTempBegin(100));
    ASSERT_NE(t, nullptr);
    KaTempEnd(t + 10);  // commits 64
    uint8_t* u = static_cast<uint8_t*>(KaTempBegin(0));
    EXPECT_EQ(u, t + 64);
    KaTempEnd(u + 65);  // commits 128
    KaTempEnd(u + 500);  // no reservation open: nothing changes
    EXPECT_EQ(KaTempBegin(1024 - 192 + 1), nullptr);
    uint8_t* v = static_cast<uint8_t*>(KaTempBegin(1024 - 192));
    EXPECT_EQ(v, t + 192);
    // Ending at the start of the reservation commits nothing.
    KaTempEnd(v);
    KaEndFrame();
    EXPECT_EQ(KaTempBegin(1024), t);
}

TEST(KaSystem, WithoutGeneralHeapKaAllocUsesTheFrameworkAllocator) {
    KaInitBlock block = SmallBlock();
    block.generalHeapSize = 0;
    WorkArea area(block);
    ASSERT_EQ(KaInit(0, 0, 0, &block, area.base), 1);
    EXPECT_EQ(KaGetGeneralHeap(), nullptr);
    VoHeapStats stats;
    EXPECT_EQ(KaGetGeneralHeapInfo(&stats), 0);
    uint8_t* p = static_cast<uint8_t*>(KaAlloc(32));
    ASSERT_NE(p, nullptr);
    // The pointer lies outside the work area, so the block cannot have come from one of its
    // sub-areas.
    EXPECT_TRUE(p < area.base || p >= area.base + area.size);
    EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_USED);
    KaFree(p);
    KaShutdown();
}

TEST(KaSystem, GameBlocksFreedAfterShutdownAreIgnored) {
    ASSERT_TRUE(App_IsHeapCustomized());
    void* early = App_Alloc(40);  // before init: the framework allocator
    KaInitBlock block = SmallBlock();
    // Allocated with new so that the area can be destroyed before the late block is freed.
    auto* area = new WorkArea(block);
    ASSERT_EQ(KaInit(0, 0, 0, &block, area->base), 1);
    uint8_t* late = static_cast<uint8_t*>(App_Alloc(40));
    ASSERT_NE(late, nullptr);
    EXPECT_GE(late, area->base);
    EXPECT_LT(late, area->base + area->size);
    App_Free(early);  // a framework block is returned to the framework during the run
    KaShutdown();
    delete area;    // the general heap's memory is gone
    App_Free(late);  // ignored rather than handed to a heap that no longer exists
    void* again = App_Alloc(40);
    ASSERT_NE(again, nullptr);
    App_Free(again);
}

TEST(KaSystem, DrawStateWords) {
    uint32_t savedA = 0, savedB = 0;
    KaGetTextureSelectors(&savedA, &savedB);
    EXPECT_EQ(KaGetDrawFlags(), 0x000F0000u);
    // The arguments are the low and high AND masks, then the low and high OR values. Bit 16 is
    // cleared and bit 33 set, turning 0x000F0000 into 0x00000002000E0000.
    KaModifyDrawFlags(~0x00010000u, 0xFFFFFFFFu, 0, 2);
    EXPECT_EQ(KaGetDrawFlags(), 0x00000002000E0000ull);
    EXPECT_EQ(KaGetDrawGroupMask(), 0x307u);
    KaModifyDrawGroupMask(0x307, 0x8);
    EXPECT_EQ(KaGetDrawGroupMask(), 0x30Fu);
    KaSetTextureSelectors(6, 1);  // masked to 2 bits
    uint32_t a = 9, b = 9;
    KaGetTextureSelectors(&a, &b);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 1u);
    // The default draw modes replace bits 16-19 only, each masked to 2 bits.
    KaSetDefaultDrawModes(6, 1);
    // 6 is masked to 2 and goes to bits 16-17, 1 goes to bits 18-19: 0x20000 + 0x40000 = 0x60000.
    // The high word keeps its 2.
    EXPECT_EQ(KaGetDrawFlags(), 0x0000000200060000ull);
    KaSetDefaultDrawModes(3, 3);
    EXPECT_EQ(KaGetDrawFlags(), 0x00000002000F0000ull);
    KaModifyDrawFlags(~0x00010000u, 0xFFFFFFFFu, 0, 0);

    // The words are process-wide: later tests of the binary start from the defaults.
    KaModifyDrawFlags(~0u, ~2u, 0x00010000u, 0);
    KaModifyDrawGroupMask(0x307, 0);
    KaSetTextureSelectors(savedA, savedB);
    EXPECT_EQ(KaGetDrawFlags(), 0x000F0000u);
    EXPECT_EQ(KaGetDrawGroupMask(), 0x307u);
}

}  // namespace
