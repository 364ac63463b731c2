// Cue-sheet blocks: the block words and the sheet check the sound-effect package manager runs,
// then the sheet attached to a sound object and every cue selected by index and by id, its
// controls set by name, started and rendered on the six channels (each cue for a bounded time).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "datakit/cue_sheet_writer.h"
#include "fuzz_target.h"
#include "platform/cri/cri_audio.h"
#include "platform/cri/cue_sheet_format.h"

namespace fuzz_cue_sheet {

using testsupport::BuildCueBlock;
using testsupport::BuildCueSheet;
using testsupport::ConstantCueSheet;
using testsupport::CueCurveSpec;
using testsupport::CueSheetSpec;
using testsupport::CueSpec;

// Makes a sawtooth rather than a plain ramp once it is long enough: sample 0 is -16000 and sample
// 49 is 31873, but sample 50 would be 32850 and wraps to -32686 in 16 bits.
std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 977 - 16000);
    return samples;
}

std::vector<FuzzSeed> Seeds() {
    CueSheetSpec full;
    full.controls = {"PartControl", "Speed"};
    CueSpec mono;
    mono.id = 7;
    mono.name = "shot";
    mono.samples = Ramp(40);
    mono.volume = 0.8f;
    CueSpec stereo;
    stereo.id = 9;
    stereo.name = "engine";
    stereo.channels = 2;
    stereo.loops = true;
    stereo.sampleRate = 22050;
    // Two channels share the 64 samples, which makes 32 frames, so the loop from 4 to 28 lies
    // inside them.
    stereo.samples = Ramp(64);
    stereo.loopStart = 4;
    stereo.loopEnd = 28;
    full.cues = {mono, stereo};
    full.curves = {CueCurveSpec{0, 0, 0, 0.0f, 1.0f, 1.0f, 0.0f}, CueCurveSpec{1, 1, 1, 0.0f, -1200.0f, 2.0f, 1200.0f},
                   CueCurveSpec{1, 0, 0, -1.0f, 0.5f, 1.0f, 2.0f}};
    CueSheetSpec bare;
    CueSpec fast;
    fast.id = 1;
    // Four times the renderer's 48000, so all 16 samples pass in four output frames and a single
    // render call goes round the loop many times.
    fast.sampleRate = 192000;
    fast.loops = true;
    fast.samples = Ramp(16);
    bare.cues = {fast};
    return {{"two_cues_curves.cueb", BuildCueBlock(BuildCueSheet(full))},
            {"one_looping_cue.cueb", BuildCueBlock(BuildCueSheet(bare))},
            {"constant.cueb", BuildCueBlock(BuildCueSheet(ConstantCueSheet(3, 1200, 50)))}};
}

// The first parameter of these callbacks is the user object, which Setup gives as null and none of
// them uses.
void* Allocate(void*, uint32_t size) {
    return std::malloc(size);
}
void* AllocateAligned(void*, uint32_t size, uint32_t alignment) {
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 20 bytes at alignment 16 become 32.
    alignment = std::max<uint32_t>(alignment, 8);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void* AllocateNamed(void* object, const char*, uint32_t size, uint32_t alignment) {
    return AllocateAligned(object, size, alignment);
}
// std::free takes memory from both malloc and aligned_alloc, so one function serves all three
// allocators.
void Free(void*, void* memory) {
    std::free(memory);
}

// Each step needs the handle made before it: heap, renderer, sound object, player. The results are
// not tested one by one; the handles start null and Run looks at the last of the chain.
struct Setup {
    Setup() {
        FuzzQuietEngineOutput();
        // The library's state is global, so it is left as it is if something has initialized it
        // already.
        if (!criAu_IsInitialized()) criAu_Initialize();
        const CriAuAllocatorFunctions functions = {Allocate, AllocateAligned, AllocateNamed, Free, nullptr};
        criAuHeap_CreateWithAllocator(&functions, &heap);
        const CriAuBasicSoundRendererConfig config = {48000.0f, 2, 4, 2};
        criAuBasicSoundRenderer_Create(heap, &config, &renderer);
        criAuSoundObject_Create(heap, renderer, "Object000", 2, &object);
        criAuPlayer_Create(heap, object, &player);
    }
    CriAuHeapHn heap = nullptr;
    CriAuBasicSoundRendererHn renderer = nullptr;
    CriAuSoundObjectHn object = nullptr;
    CriAuPlayerHn player = nullptr;
};

constexpr int32_t kFrames = 256;
// Eight passes of 256 frames are 2048 frames, about 43 ms at 48000, which bounds a looping cue
// that would never end by itself.
constexpr int32_t kMaxRenders = 8;

// Renders until the player leaves the preparing and playing states or the limit is reached. The
// planes are static, so with no pass made the returned sum comes from an earlier call; it serves
// only to have the output read.
float Render(Setup& setup) {
    static float planes[CRIAU_RENDERER_CHANNELS][kFrames];
    float* const buffers[CRIAU_RENDERER_CHANNELS] = {planes[0], planes[1], planes[2], planes[3], planes[4], planes[5]};
    for (int32_t r = 0; r < kMaxRenders; ++r) {
        const CriAuPlayerStatus status = criAuPlayer_GetStatus(setup.player);
        if (status != CRIAUPLAYER_STATUS_PREP && status != CRIAUPLAYER_STATUS_PLAYING) break;
        criAuBasicSoundRenderer_Render(setup.renderer, CRIAU_RENDERER_CHANNELS, buffers, kFrames);
    }
    return planes[0][0] + planes[3][kFrames - 1];
}

// The block is unpacked first, and only bytes that pass go to a new sheet. Setup, with its player,
// is shared by all inputs, while the sheet lives for one.
void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (setup.player == nullptr) return;
    const uint8_t* sheetBytes = nullptr;
    uint32_t sheetSize = 0;
    std::string error;
    if (!cri::ParseCueBlock(data, size, &sheetBytes, &sheetSize, &error)) return;
    CriAuCueSheetHn sheet = nullptr;
    if (criAuCueSheet_Create(setup.heap, &sheet) != CRIERR_OK) return;
    float sum = 0.0f;
    if (criAuCueSheet_LoadFromMemory(sheet, sheetBytes, sheetSize) == CRIERR_OK &&
        criAuSoundObject_AttachCueSheet(setup.object, sheet) == CRIERR_OK) {
        cri::CueSheetInfo info;
        // Parses the same bytes a second time for the control names and cue ids, which the loop
        // below takes from here rather than from the library.
        cri::ParseCueSheet(sheetBytes, sheetSize, &info, &error);
        const int32_t cues = criAuCueSheet_GetNumCues(sheet);
        for (int32_t i = 0; i < cues && i < 64; ++i) {
            if (criAuPlayer_SetCueIndex(setup.player, sheet, i) != CRIERR_OK) continue;
            // The controls get rising values: 0.25, 0.5, 0.75 and so on.
            for (size_t m = 0; m < info.controls.size(); ++m)
                criAuPlayer_SetControlByName(setup.player, info.controls[m].c_str(), 0.25f * static_cast<float>(m + 1));
            criAuPlayer_SetPan(setup.player, i % 2 == 0 ? -0.5f : 0.5f, 0.25f);
            criAuPlayer_SetPitch(setup.player, i % 3 == 0 ? 0.0f : 700.0f);
            criAuPlayer_Start(setup.player);
            sum += Render(setup);
            // Plays the cue again, found by its id this time. Where two cues share an id, this may
            // be a different cue from the one at index i.
            if (criAuPlayer_SetCueId(setup.player, info.cues[static_cast<size_t>(i)].id) == CRIERR_OK) {
                criAuPlayer_Start(setup.player);
                sum += Render(setup);
            }
            // Ends a cue that may still be looping before the next one is selected.
            criAuPlayer_Stop(setup.player);
        }
        // The player outlives the input, so control values and pitch are put back to zero and do
        // not colour the next sheet.
        for (int32_t m = 0; m < CRIAUPLAYER_MAX_CONTROLS; ++m) criAuPlayer_SetControl(setup.player, m, 0.0f);
        criAuPlayer_SetPitch(setup.player, 0.0f);
    }
    // Reached whether or not the load and the attachment succeeded, so each created sheet is
    // destroyed.
    criAuCueSheet_Destroy(sheet);
    volatile float sink = sum;
    (void)sink;
}

}  // namespace fuzz_cue_sheet

VO_FUZZ_TARGET(cue_sheet)
