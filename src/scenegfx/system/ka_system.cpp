/*
 * Sets up and tears down the scene layer and serves its memory and display settings. The caller
 * asks KaGetWorkAreaSize for a size and passes an aligned block to KaInit, where CarveWorkArea
 * splits it into heaps, per-frame areas and text buffers with guard words between. KaInit then
 * starts the subsystems and marks them ready, and KaShutdown undoes the marked ones. Within a
 * frame, KaEntryAlloc and the KaTempBegin and KaTempEnd pair hand out space that KaEndFrame takes
 * back. State lives in g_sys, shared through KaSystemStateRecord, and in g_display.
 */
#include "scenegfx/system/ka_system.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "framework/base/vo_debug.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "framework/timer/vo_timer.h"
#include "platform/win32/perf_counter.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/draw/ka_draw_callbacks.h"
#include "scenegfx/env/ka_env_system.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/font/ka_debug_text.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/light/ka_light_system.h"
#include "scenegfx/prim/ka_prim_batch_state.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system_state.h"
#include "scenegfx/texture/ka_texture_system.h"

namespace {

KaSystemState g_sys;
KaDisplayInfo g_display;

// Works because the alignment is a power of two: 1 and 64 both become 64, 65 becomes 128, and 0
// stays 0.
int64_t Align64(int64_t size) {
    return (size + (KA_WORK_ALIGN - 1)) & ~static_cast<int64_t>(KA_WORK_ALIGN - 1);
}

// The sizes of the carved sub-areas in work-area order (rows 2, 4, 6, 8, 11, 13, 15, 17, 19).
bool CollectSizes(const KaInitBlock& b, int64_t sizes[9]) {
    const int64_t raw[9] = {b.reservedAreaSize,
                            b.generalHeapSize,
                            b.objectHeapSize,
                            b.textureHeapSize,
                            b.entryWorkSize,
                            b.spareAreaSize,
                            int64_t{KA_DEBUG_TEXT_RECORD_SIZE} * b.debugTextCharCapacity,
                            b.debugTextFormatSize,
                            b.tempAreaSize};
    for (int i = 0; i < 9; ++i) {
        // Checked before rounding, which would hide small negatives: -1 would round to 0.
        if (raw[i] < 0) return false;
        sizes[i] = Align64(raw[i]);
    }
    return true;
}

int64_t WorkAreaSize(const KaInitBlock& b) {
    int64_t sizes[9];
    if (!CollectSizes(b, sizes)) return -1;
    // Ten slots of 64 bytes: the unused first one and nine guards. A block whose areas are all
    // empty therefore needs 640 bytes.
    int64_t total = 10 * int64_t{KA_WORK_ALIGN};
    for (int64_t s : sizes) total += s;
    return total;
}

uint8_t* TakeGuard(uint8_t*& cursor, int index) {
    uint8_t* g = cursor;
    g_sys.guards[index] = g;
    cursor += KA_WORK_ALIGN;
    return g;
}

void FillGuards() {
    for (uint8_t* g : g_sys.guards) {
        uint32_t* words = reinterpret_cast<uint32_t*>(g);
        for (uint32_t i = 0; i < KA_WORK_ALIGN / 4; ++i) words[i] = KA_GUARD_WORD;
    }
}

// Lays the areas out in the order of sizes, moving one cursor; the order and the guard count must
// match WorkAreaSize, or the last area would run past the block. With no reserved area and a
// 100-byte general heap, rounded to 128, guard 0 sits at offset 64, the heap at 128 and guard 1 at
// 256. The temporary area ends the block and has no guard after it.
void CarveWorkArea(uint8_t* area, const int64_t sizes[9]) {
    uint8_t* cursor = area + KA_WORK_ALIGN;  // the unused first slot
    cursor += sizes[0];                      // reserved area: no pointer kept
    g_sys.firstGuard = cursor;
    TakeGuard(cursor, 0);
    g_sys.general.base = cursor;
    g_sys.general.size = static_cast<uint32_t>(sizes[1]);
    cursor += sizes[1];
    TakeGuard(cursor, 1);
    g_sys.object.base = cursor;
    g_sys.object.size = static_cast<uint32_t>(sizes[2]);
    cursor += sizes[2];
    TakeGuard(cursor, 2);
    g_sys.texture.base = cursor;
    g_sys.texture.size = static_cast<uint32_t>(sizes[3]);
    cursor += sizes[3];
    TakeGuard(cursor, 3);
    TakeGuard(cursor, 4);  // an empty area lies between G3 and G4
    g_sys.entryBase = cursor;
    g_sys.entryCapacity = static_cast<uint32_t>(sizes[4]);
    cursor += sizes[4];
    TakeGuard(cursor, 5);
    g_sys.spareBase = cursor;
    g_sys.spareSize = static_cast<uint32_t>(sizes[5]);
    cursor += sizes[5];
    TakeGuard(cursor, 6);
    g_sys.charBufferBase = cursor;
    g_sys.charBufferSize = static_cast<uint32_t>(sizes[6]);
    cursor += sizes[6];
    TakeGuard(cursor, 7);
    g_sys.formatBufferBase = cursor;
    g_sys.formatBufferSize = static_cast<uint32_t>(sizes[7]);
    cursor += sizes[7];
    TakeGuard(cursor, 8);
    g_sys.tempBase = cursor;
    g_sys.tempCapacity = static_cast<uint32_t>(sizes[8]);
    FillGuards();
}

void FillDisplay(const KaInitBlock& b) {
    g_display = KaDisplayInfo{};
    g_display.frameRate = b.frameRate;
    g_display.displayMode = b.displayMode;
    g_display.screenWidth = static_cast<float>(b.screenWidth);
    g_display.screenHeight = static_cast<float>(b.screenHeight);
    g_display.displayValue1 = static_cast<float>(b.displayValue1);
    g_display.displayValue2 = static_cast<float>(b.displayValue2);
    g_display.displayValue3 = b.displayValue3;
    g_display.displayValue4 = b.displayValue4;
    g_display.displayValue5 = b.displayValue5;
    g_display.fullScreen = b.fullScreen;
    g_display.userParamCount =
        b.userParamCount > KA_MAX_USER_PARAMS ? KA_MAX_USER_PARAMS : b.userParamCount;
}

// Null stands for both failures, no memory for the heap object and a heap that did not become
// ready, so callers have one thing to test.
VoHeap* MakeHeap(uint8_t* base, uint32_t size) {
    VoHeap* heap = new (std::nothrow) VoHeap(base, size, KA_WORK_ALIGN);
    if (heap != nullptr && !heap->IsReady()) {
        delete heap;
        heap = nullptr;
    }
    return heap;
}

void DestroyHeap(KaHeapSlot& slot) {
    delete slot.heap;
    slot.heap = nullptr;
}

// The range the last general heap covered; blocks freed into it after shutdown are ignored,
// because the heap and its work area are gone (the file server's records outlive it).
uint8_t* g_formerGeneralBase = nullptr;
// Kept outside g_sys because KaInit clears that record; the range is forgotten only once a new
// general heap has been created.
uint32_t g_formerGeneralSize = 0;

bool InRange(const void* p, const uint8_t* base, uint32_t size) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    // Half-open range: base is inside, base + size is outside, and a null base or zero size
    // matches nothing.
    return base != nullptr && q >= base && q < base + size;
}

}  // namespace

KaSystemState& KaSystemStateRecord() {
    return g_sys;
}

int32_t KaGetWorkAreaSize(const KaInitBlock* block) {
    if (block == nullptr) return 0;
    const int64_t total = WorkAreaSize(*block);
    if (total < 0 || total > std::numeric_limits<int32_t>::max()) {
        VoPrintError("KaGetWorkAreaSize: the init block asks for a negative or oversized work area.");
        // Zero can only mean failure, since the smallest valid size is 640.
        return 0;
    }
    return static_cast<int32_t>(total);
}

int32_t KaInit(intptr_t appWord1, intptr_t appWord2, intptr_t appWord3, const KaInitBlock* block,
               void* workArea) {
    if (block == nullptr || workArea == nullptr) {
        VoPrintError("KaInit: no init block or work area.");
        return 0;
    }
    // The work-area size has no slack, so its start must already be aligned.
    if ((reinterpret_cast<uintptr_t>(workArea) & (KA_WORK_ALIGN - 1)) != 0) {
        VoPrintError("KaInit: the work area at %p does not start on a 64-byte boundary.", workArea);
        return 0;
    }
    int64_t sizes[9];
    if (!CollectSizes(*block, sizes) || WorkAreaSize(*block) > std::numeric_limits<int32_t>::max()) {
        VoPrintError("KaInit: the init block asks for a negative or oversized work area.");
        return 0;
    }

    KaBuildErrorTable();
    // Wipes heap pointers without deleting anything, so a running layer needs KaShutdown before
    // another KaInit. It also clears the frame wait count, which therefore has to be set after
    // this call.
    std::memset(&g_sys, 0, sizeof g_sys);
    g_sys.block = *block;
    KaFrameCallbackPoolPrepare();
    KaResetRenderState();
    g_sys.appWords[0] = appWord1;
    g_sys.appWords[1] = appWord2;
    g_sys.appWords[2] = appWord3;
    CarveWorkArea(static_cast<uint8_t*>(workArea), sizes);
    FillDisplay(*block);

    const uint64_t now = VoTimerGetElapsedTicks(1);
    g_sys.startTicks = g_sys.prevFrameStartTicks = g_sys.lastFrameEndTicks = g_sys.lastStatsTicks = now;
    g_sys.frameCounter = 0;

    // A failed general, texture or object part sets the result to 0 but lets the start go on,
    // while a failed environment, light or debug print start returns at once. Either way the ready
    // marks and heap pointers tell KaShutdown what to undo.
    int32_t result = 1;
    if (g_sys.general.size > 0) {
        g_sys.general.heap = MakeHeap(g_sys.general.base, g_sys.general.size);
        if (g_sys.general.heap != nullptr) {
            g_sys.general.ready = 1;
            g_formerGeneralBase = nullptr;
            g_formerGeneralSize = 0;
        } else {
            KaReportError(4, 1);
            result = 0;
        }
    } else {
        // With no general heap asked for, KaAlloc and KaFree use VoMemAlloc and VoMemFree.
        g_sys.general.ready = 1;
    }

    g_sys.entryUsed = 0;
    g_sys.tempUsed = 0;
    g_sys.entryReady = 1;
    g_sys.tempReady = 1;
    g_sys.tempReserved = 0;

    KaTextureSystemResetGlobals();
    bool textureHeapOk = true;
    // A size of 0 is no failure: the texture system is then started with a null heap.
    if (g_sys.texture.size > 0) {
        g_sys.texture.heap = MakeHeap(g_sys.texture.base, g_sys.texture.size);
        textureHeapOk = g_sys.texture.heap != nullptr;
    }
    if (textureHeapOk &&
        KaTextureSystemStart(g_sys.texture.heap, block->textureSystemParam)) {
        g_sys.texture.ready = 1;
    } else {
        DestroyHeap(g_sys.texture);
        KaReportError(4, 3);
        result = 0;
    }

    bool objectHeapOk = true;
    if (g_sys.object.size > 0) {
        g_sys.object.heap = MakeHeap(g_sys.object.base, g_sys.object.size);
        objectHeapOk = g_sys.object.heap != nullptr;
    }
    if (objectHeapOk && KaObjectManagerCreate(g_sys.object.heap)) {
        g_sys.object.ready = 1;
    } else {
        // The heap may exist although the manager failed, and without the ready mark KaShutdown
        // would skip it, so it is deleted here.
        DestroyHeap(g_sys.object);
        KaObjectManagerCheckGone();
        KaReportError(4, 2);
        result = 0;
    }

    if (!KaEnvSystemInit()) {
        KaReportError(4, 5);
        return 0;
    }
    g_sys.envReady = 1;
    if (!KaLightSystemInit()) {
        KaReportError(4, 6);
        return 0;
    }
    g_sys.lightReady = 1;
    KaPrimBatchResetState();
    if (!KaDebugPrintInit()) {
        KaReportError(4, 7);
        return 0;
    }

    const float clear[4] = {0.1f, 0.1f, 0.3f, 1.0f};
    KaSetClearColorRGBA(clear);
    g_sys.frameBuffer = nullptr;
    g_sys.entryStats[0][0] = g_sys.entryCapacity;

    KaDebugTextInit(g_sys.charBufferBase, static_cast<int32_t>(g_sys.charBufferSize),
                    g_sys.formatBufferBase, static_cast<int32_t>(g_sys.formatBufferSize),
                    block->debugTextCharCapacity);
    g_sys.debugTextReady = 1;

    LARGE_INTEGER freq{}, count{};
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&count);
    g_sys.waitFrequency = freq.QuadPart;
    // Stamped at the very end, so the time spent starting up does not count in the first
    // KaFrameWait.
    g_sys.waitPrevious = count.QuadPart;
    return result;
}

// Runs roughly backwards from KaInit, and ends each manager before deleting the heap it was given.
// A second call finds the ready marks cleared and skips those steps.
int32_t KaShutdown() {
    if (g_sys.debugTextReady) {
        KaDebugTextEnd();
        g_sys.debugTextReady = 0;
    }
    KaPrimBatchResetState();
    if (g_sys.lightReady) {
        KaLightSystemEnd();
        g_sys.lightReady = 0;
    }
    if (g_sys.envReady) {
        KaEnvSystemEnd();
        g_sys.envReady = 0;
    }
    if (g_sys.object.ready) {
        KaObjectManagerDestroy();
        DestroyHeap(g_sys.object);
        KaObjectManagerCheckGone();
        g_sys.object.ready = 0;
    }
    if (g_sys.texture.ready) {
        KaTextureSystemEnd();
        DestroyHeap(g_sys.texture);
        g_sys.texture.ready = 0;
    }
    // The entry and temporary areas go with the work area: nothing may be handed out of it now.
    g_sys.tempReady = 0;
    g_sys.tempBase = nullptr;
    g_sys.tempCapacity = 0;
    g_sys.tempUsed = 0;
    g_sys.entryReady = 0;
    g_sys.entryBase = nullptr;
    g_sys.entryCapacity = 0;
    g_sys.entryUsed = 0;
    if (g_sys.general.heap != nullptr) {
        g_formerGeneralBase = g_sys.general.base;
        g_formerGeneralSize = g_sys.general.size;
        DestroyHeap(g_sys.general);
    }
    g_sys.general.ready = 0;
    KaInvalidateRenderState();
    KaFrameCallbackPoolClear();
    KaClearErrorTable();
    return 1;
}

int32_t KaBeginFrame() {
    // Begin and end each read the current frame buffer, so changing it in mid-frame would begin
    // one and end another.
    if (g_sys.frameBuffer != nullptr) KaFBOFrameBufferBegin(g_sys.frameBuffer);
    KaDebugTextClearStack();
    return 1;
}

int32_t KaEndFrame() {
    KaDebugTextFlush();
    if (g_sys.frameBuffer != nullptr) KaFBOFrameBufferEnd(g_sys.frameBuffer);
    KaEnvEndFrame();
    // Space from KaEntryAlloc and KaTempBegin expires here without any per-block free; pointers
    // into it must not be kept for the next frame, which reuses the same bytes.
    g_sys.entryUsed = 0;
    g_sys.tempUsed = 0;
    KaObjectManagerFrame();
    g_sys.lastFrameEndTicks = VoTimerGetElapsedTicks(1);
    return 1;
}

void* KaAlloc(int32_t size) {
    if (size < 0) return nullptr;
    if (g_sys.general.heap != nullptr) return g_sys.general.heap->Alloc(static_cast<uint32_t>(size), 0);
    return VoMemAlloc(static_cast<size_t>(size), 0);
}

// Chooses by address, not by whether a general heap exists, because blocks taken from VoMemAlloc
// before KaInit may be freed after it.
void KaFree(void* block) {
    if (block == nullptr) return;
    if (g_sys.general.heap != nullptr && InRange(block, g_sys.general.base, g_sys.general.size)) {
        g_sys.general.heap->Free(block, 0);
        return;
    }
    if (InRange(block, g_formerGeneralBase, g_formerGeneralSize)) return;
    VoMemFree(block, 0);
}

VoHeap* KaGetGeneralHeap() {
    return g_sys.general.heap;
}

int32_t KaGetGeneralHeapInfo(VoHeapStats* out) {
    if (g_sys.general.heap == nullptr || out == nullptr) return 0;
    g_sys.general.heap->GetStats(out, 0);
    return 1;
}

void* KaEntryAlloc(int32_t size) {
    if (size < 0) return nullptr;
    // Reports a full area but goes on: a size of 0 still gets the end address, and a positive one
    // fails in the check below.
    if (g_sys.entryUsed >= g_sys.entryCapacity && g_sys.entryCapacity != 0) KaReportError(2, 9);
    const uint64_t rounded = static_cast<uint64_t>(Align64(size));
    // Added in 64 bits, so the sum cannot wrap. With 64 of 128 bytes used, a request of 65 rounds
    // to 128 and is refused, while 64 just fits.
    if (g_sys.entryUsed + rounded > g_sys.entryCapacity) {
        KaReportError(3, 11);
        return nullptr;
    }
    void* p = g_sys.entryBase + g_sys.entryUsed;
    g_sys.entryUsed += static_cast<uint32_t>(rounded);
    return p;
}

// Opens a reservation without moving tempUsed, so a second call before KaTempEnd returns the same
// address. A size of 0 skips the room check, so the caller then gets the current position however
// little space is left.
void* KaTempBegin(int32_t size) {
    if (size < 0) return nullptr;
    if (size != 0 && uint64_t{g_sys.tempUsed} + static_cast<uint64_t>(size) > g_sys.tempCapacity)
        return nullptr;
    if (g_sys.tempBase == nullptr) return nullptr;
    g_sys.tempReserved = 1;
    return g_sys.tempBase + g_sys.tempUsed;
}

// Commits what was written, rounded up to keep the next start aligned: 200 bytes advance the count
// by 256. The end is checked against the whole area, not against the size given to KaTempBegin.
void KaTempEnd(const void* end) {
    if (!g_sys.tempReserved) return;
    g_sys.tempReserved = 0;
    const uint8_t* start = g_sys.tempBase + g_sys.tempUsed;
    const uint8_t* stop = static_cast<const uint8_t*>(end);
    // An end outside the open reservation commits nothing rather than corrupting the count.
    if (stop < start || stop > g_sys.tempBase + g_sys.tempCapacity) return;
    const int64_t written = Align64(stop - start);
    g_sys.tempUsed = static_cast<uint32_t>(
        std::min<int64_t>(int64_t{g_sys.tempUsed} + written, g_sys.tempCapacity));
}

void KaSetClearColor(const float rgb[3]) {
    g_sys.clearColor[0] = rgb[0];
    g_sys.clearColor[1] = rgb[1];
    g_sys.clearColor[2] = rgb[2];
    g_sys.clearColor[3] = 1.0f;
}

void KaSetClearColorRGBA(const float rgba[4]) {
    for (int i = 0; i < 4; ++i) g_sys.clearColor[i] = rgba[i];
}

const float* KaGetClearColor() {
    return g_sys.clearColor;
}

void KaSetFrameBuffer(KaFBOFrameBuffer* frameBuffer) {
    g_sys.frameBuffer = frameBuffer;
}

KaFBOFrameBuffer* KaGetFrameBuffer() {
    return g_sys.frameBuffer;
}

float KaGetScreenWidth() { return g_display.screenWidth; }
float KaGetScreenHeight() { return g_display.screenHeight; }
const KaDisplayInfo* KaGetDisplayInfo() { return &g_display; }
void KaSetFrameRate(float rate) { g_display.frameRate = rate; }
float KaGetFrameRate() { return g_display.frameRate; }
void KaSetScreenWidth(float width) { g_display.screenWidth = width; }
void KaSetScreenHeight(float height) { g_display.screenHeight = height; }
void KaSetDisplayMode(int32_t mode) { g_display.displayMode = mode; }
int32_t KaGetDisplayMode() { return g_display.displayMode; }
void KaSetDisplayValue5(int32_t value) { g_display.displayValue5 = value; }
int32_t KaGetDisplayValue5() { return g_display.displayValue5; }
// Counted in sixtieths of a second by KaFrameWait: 2 gives about 30 frames a second, and 0 adds no
// wait.
void KaSetFrameWaitCount(int32_t count) { g_sys.frameWaitCount = count; }
int32_t KaGetFrameWaitCount() { return g_sys.frameWaitCount; }
void KaSetDisplaySpare(float value) { g_display.spare = value; }
float KaGetDisplaySpare() { return g_display.spare; }
void KaSetDisplayFogMark(int32_t on) { g_display.fogMark = on; }
// Changes the stored flag and nothing else; any nonzero value becomes 0.
void KaToggleFullScreenFlag() { g_display.fullScreen = g_display.fullScreen ? 0 : 1; }
int32_t KaGetFullScreenFlag() { return g_display.fullScreen; }
