// The scene graphics layer's system: init over one caller-supplied work area carved into heaps,
// per-frame bump areas and debug-text buffers with guard slots between them; the frame brackets;
// clear colour, display values and the program-wide draw state words.
#pragma once

#include <cstddef>
#include <cstdint>

class VoHeap;
class KaFBOFrameBuffer;
struct VoHeapStats;

// The application's init block: 24 32-bit fields in this order.
struct KaInitBlock {
    float frameRate;
    int32_t displayMode;
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint32_t backBufferWidth;
    uint32_t backBufferHeight;
    uint32_t displayValue1;
    uint32_t displayValue2;
    int32_t displayValue3;
    int32_t displayValue4;
    int32_t displayValue5;
    int32_t fullScreen;
    int32_t unread;
    int32_t userParamCount;  // clamped to KA_MAX_USER_PARAMS
    int32_t reservedAreaSize;
    int32_t objectHeapSize;
    int32_t textureHeapSize;
    int32_t textureSystemParam;
    int32_t entryWorkSize;
    int32_t spareAreaSize;
    int32_t generalHeapSize;
    int32_t debugTextCharCapacity;
    int32_t debugTextFormatSize;
    int32_t tempAreaSize;
};
static_assert(sizeof(KaInitBlock) == 96);

// The display record handed out by KaGetDisplayInfo: thirteen 32-bit words.
struct KaDisplayInfo {
    float frameRate;
    int32_t displayMode;
    float spare;
    float screenWidth;
    float screenHeight;
    float displayValue1;
    float displayValue2;
    int32_t displayValue3;
    int32_t displayValue4;
    int32_t displayValue5;
    int32_t fullScreen;
    int32_t fogMark;  // 1 while the attribute block being applied has fog on (0 after KaInit)
    int32_t userParamCount;
};
static_assert(sizeof(KaDisplayInfo) == 52);

inline constexpr int32_t KA_MAX_USER_PARAMS = 256;
inline constexpr uint32_t KA_WORK_ALIGN = 64;
inline constexpr uint32_t KA_GUARD_COUNT = 9;
// Bytes per debug-text character record in the character buffer.
inline constexpr int32_t KA_DEBUG_TEXT_RECORD_SIZE = 21;
// The guard word: its bytes read "KAVE" in memory.
inline constexpr uint32_t KA_GUARD_WORD = 0x4556414Bu;

// Bytes to allocate for the work area of block (64-byte aligned start required); 0 when a size
// in the block is negative or the total does not fit.
int32_t KaGetWorkAreaSize(const KaInitBlock* block);
// 1 when the general heap, the texture system and the object manager all came up, else 0.
// The three application words are kept and not read.
int32_t KaInit(intptr_t appWord1, intptr_t appWord2, intptr_t appWord3, const KaInitBlock* block,
               void* workArea);
int32_t KaShutdown();
int32_t KaBeginFrame();
int32_t KaEndFrame();

// General heap (or the framework allocator when there is none).
void* KaAlloc(int32_t size);
void KaFree(void* block);
VoHeap* KaGetGeneralHeap();
int32_t KaGetGeneralHeapInfo(VoHeapStats* out);

// Frame memory, valid until the next KaEndFrame.
void* KaEntryAlloc(int32_t size);
void* KaTempBegin(int32_t size);
void KaTempEnd(const void* end);

void KaSetClearColor(const float rgb[3]);
void KaSetClearColorRGBA(const float rgba[4]);
// Four floats r, g, b, a.
const float* KaGetClearColor();

void KaSetFrameBuffer(KaFBOFrameBuffer* frameBuffer);
KaFBOFrameBuffer* KaGetFrameBuffer();

float KaGetScreenWidth();
float KaGetScreenHeight();
const KaDisplayInfo* KaGetDisplayInfo();
void KaSetFrameRate(float rate);
float KaGetFrameRate();
void KaSetScreenWidth(float width);
void KaSetScreenHeight(float height);
void KaSetDisplayMode(int32_t mode);
int32_t KaGetDisplayMode();
void KaSetDisplayValue5(int32_t value);
int32_t KaGetDisplayValue5();
void KaSetFrameWaitCount(int32_t count);
int32_t KaGetFrameWaitCount();
void KaSetDisplaySpare(float value);
float KaGetDisplaySpare();
void KaSetDisplayFogMark(int32_t on);
void KaToggleFullScreenFlag();
int32_t KaGetFullScreenFlag();
// Waits until the frame-wait count of sixtieths of a second passed since the previous wait.
void KaFrameWait();

// Program-wide draw state words.
uint64_t KaGetDrawFlags();
void KaModifyDrawFlags(uint32_t andLow, uint32_t andHigh, uint32_t orLow, uint32_t orHigh);
uint32_t KaGetDrawGroupMask();
void KaModifyDrawGroupMask(uint32_t andMask, uint32_t orMask);
// The render flags are the draw-group mask: flags = value | (flags & mask). Bits 8 and 9 select
// the shared and per-instance mesh groups; the draw flags (whose bits 8 and 9 ask for the debug
// vector lines instead of the meshes) are left alone.
inline void KaSetRenderFlags(uint32_t mask, uint32_t value) { KaModifyDrawGroupMask(mask, value); }
int32_t KaGetOpaquePassFlag();
void KaSetOpaquePassFlag(int32_t flag);
int32_t KaGetCullingEnable();
void KaSetCullingEnable(int32_t enable);
int32_t KaGetGroupFilterSwitch();
void KaSetGroupFilterSwitch(int32_t enable);
// Replaces bits 16-17 (a) and 18-19 (b) of the low draw-flags word, each masked to 2 bits; a model
// whose attribute block sets no own value takes them into its draw flags.
void KaSetDefaultDrawModes(uint32_t a, uint32_t b);
// The two modes as set, in their draw-flag bits 16-19.
uint32_t KaGetDefaultDrawModeBits();
void KaSetTextureSelectors(uint32_t a, uint32_t b);
void KaGetTextureSelectors(uint32_t* a, uint32_t* b);
void KaSetTextureVariantSwitch(int32_t value);
int32_t KaGetTextureVariantSwitch();
