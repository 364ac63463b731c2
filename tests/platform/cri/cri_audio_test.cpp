/*
 * Plays synthetic cue sheets through the audio calls and compares the rendered samples with values
 * worked out by hand. The fixture builds a chain of heap, renderer, sound object and player; Load
 * attaches a cue sheet to the object, and Render pulls frames from the renderer, which is what
 * moves a playing cue forward. Teardown runs from the sheets to the renderer to the heap, with a
 * check for leftover objects before the heap goes. Two tests at the end work without the fixture,
 * on a heap over a fixed work area and on the file system's work size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cri/cri_audio.h"
#include "datakit/cue_sheet_writer.h"

using testsupport::BuildCueSheet;
using testsupport::CueSheetSpec;
using testsupport::CueSpec;

namespace {

std::vector<std::string> g_Errors;

void* TestAllocate(void*, uint32_t size) {
    return std::malloc(size);
}
void* TestAllocateAligned(void*, uint32_t size, uint32_t alignment) {
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at 32
    // become 128. Alignments under 8 are raised to 8.
    return std::aligned_alloc(alignment < 8 ? 8 : alignment, (size + alignment - 1) / alignment * alignment);
}
void* TestAllocateNamed(void* object, const char*, uint32_t size, uint32_t alignment) {
    return TestAllocateAligned(object, size, alignment);
}
// One function can release the blocks of all three allocators, because std::free accepts memory
// from both malloc and aligned_alloc.
void TestFree(void*, void* memory) {
    std::free(memory);
}

// Frames of six planar channels.
struct Mix {
    std::vector<float> channels[CRIAU_RENDERER_CHANNELS];
    float at(int channel, int frame) const { return channels[channel][frame]; }
};

class CriAudioTest : public testing::Test {
protected:
    // Each call needs handles made by the ones before it, so the order is fixed. A fatal failure
    // here skips the test body, but TearDown still runs, with the handles not yet reached still
    // null.
    void SetUp() override {
        g_Errors.clear();
        criAu_SetErrorCallback([](const char* message) { g_Errors.emplace_back(message); });
        ASSERT_EQ(criAu_Initialize(), CRIERR_OK);
        const CriAuAllocatorFunctions functions = {TestAllocate, TestAllocateAligned, TestAllocateNamed, TestFree,
                                                   nullptr};
        ASSERT_EQ(criAuHeap_CreateWithAllocator(&functions, &m_Heap), CRIERR_OK);
        ASSERT_EQ(criAuBasicSoundRenderer_Create(m_Heap, &m_Config, &m_Renderer), CRIERR_OK);
        ASSERT_EQ(criAuSoundObject_Create(m_Heap, m_Renderer, "Object000", 2, &m_Object), CRIERR_OK);
        ASSERT_EQ(criAuPlayer_Create(m_Heap, m_Object, &m_Player), CRIERR_OK);
    }
    void TearDown() override {
        for (CriAuCueSheetHn sheet : m_Sheets) criAuCueSheet_Destroy(sheet);
        // Destroying the renderer takes its sound objects and players along, which is why m_Object
        // and m_Player are not destroyed by hand.
        criAuBasicSoundRenderer_Destroy(m_Renderer);
        EXPECT_EQ(cri::GetAudioCounters().liveObjects, 0);
        criAuHeap_Destroy(m_Heap);
        criAu_Finalize();
        criAu_SetErrorCallback(nullptr);
    }

    // Builds a sheet, loads it and attaches it to the fixture's object, expecting each step to
    // succeed. A test that wants the attachment to fail has to make these calls itself.
    CriAuCueSheetHn Load(const CueSheetSpec& spec) {
        // The bytes are kept for the life of the fixture, so the pointer given to the sheet stays
        // valid until the sheet is destroyed. When m_Data grows, the inner vectors move but their
        // bytes stay where they are.
        m_Data.push_back(BuildCueSheet(spec));
        CriAuCueSheetHn sheet = nullptr;
        EXPECT_EQ(criAuCueSheet_Create(m_Heap, &sheet), CRIERR_OK);
        EXPECT_EQ(criAuCueSheet_LoadFromMemory(sheet, m_Data.back().data(), static_cast<uint32_t>(m_Data.back().size())),
                  CRIERR_OK);
        EXPECT_EQ(criAuSoundObject_AttachCueSheet(m_Object, sheet), CRIERR_OK);
        m_Sheets.push_back(sheet);
        return sheet;
    }
    // Renders one block and returns it. All six pointers are passed even when fewer channels are
    // asked for.
    Mix Render(int frames, int channels = CRIAU_RENDERER_CHANNELS) {
        Mix mix;
        float* pointers[CRIAU_RENDERER_CHANNELS];
        for (int c = 0; c < CRIAU_RENDERER_CHANNELS; ++c) {
            // No sample can be -9, so a frame the renderer fails to write is told apart from
            // silence.
            mix.channels[c].assign(frames, -9.0f);
            pointers[c] = mix.channels[c].data();
        }
        EXPECT_EQ(criAuBasicSoundRenderer_Render(m_Renderer, channels, pointers, frames), frames);
        return mix;
    }

    CriAuBasicSoundRendererConfig m_Config = {48000.0f, 128, 150, 2};
    CriAuHeapHn m_Heap = nullptr;
    CriAuBasicSoundRendererHn m_Renderer = nullptr;
    CriAuSoundObjectHn m_Object = nullptr;
    CriAuPlayerHn m_Player = nullptr;
    std::vector<std::vector<uint8_t>> m_Data;
    std::vector<CriAuCueSheetHn> m_Sheets;
};

TEST_F(CriAudioTest, PansPlaceMonoAndStereoCuesOnTheSixChannels) {
    CueSheetSpec spec = testsupport::ConstantCueSheet(1, 16384, 64);
    CueSpec stereo;
    stereo.id = 2;
    stereo.channels = 2;
    // Samples are interleaved, left then right; divided by 32768 they are 0.5 and -0.25.
    for (int f = 0; f < 64; ++f) stereo.samples.insert(stereo.samples.end(), {16384, -8192});
    spec.cues.push_back(stereo);
    CriAuCueSheetHn sheet = Load(spec);

    // A centred mono cue reaches each side with a gain of sqrt(0.5), so its sample of 0.5 arrives
    // as about 0.354.
    const float h = std::sqrt(0.5f) * 0.5f;
    struct Case {
        int cue;
        float panA, panB;
        float fl, fr, sl, sr;
    };
    // panA moves a mono cue from left (-1) to right (1), and panB moves the sound from front (0)
    // to surround (1). The front-to-surround split is linear: at 0.5 each of the four channels
    // gets h / 2, about 0.177. A stereo cue keeps its channels on their own sides, so panA 0.7
    // changes nothing.
    const Case cases[] = {
        {0, 0.0f, 0.0f, h, h, 0, 0},          {0, -1.0f, 0.0f, 0.5f, 0, 0, 0},
        {0, 1.0f, 0.0f, 0, 0.5f, 0, 0},       {0, -1.0f, 1.0f, 0, 0, 0.5f, 0},
        {0, 0.0f, 0.5f, h / 2, h / 2, h / 2, h / 2}, {1, 0.7f, 0.0f, 0.5f, -0.25f, 0, 0},
        {1, 0.0f, 1.0f, 0, 0, 0.5f, -0.25f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(criAuPlayer_SetCueIndex(m_Player, sheet, c.cue), CRIERR_OK);
        // The pan has to be set before the start, since a later change would wait for an update.
        criAuPlayer_SetPan(m_Player, c.panA, c.panB);
        ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
        Mix mix = Render(4);
        const std::string where = "cue " + std::to_string(c.cue) + " pan " + std::to_string(c.panA) + "/" +
                                  std::to_string(c.panB);
        EXPECT_NEAR(mix.at(CRIAU_CH_FRONT_LEFT, 2), c.fl, 1e-6) << where;
        EXPECT_NEAR(mix.at(CRIAU_CH_FRONT_RIGHT, 2), c.fr, 1e-6) << where;
        EXPECT_NEAR(mix.at(CRIAU_CH_SURROUND_LEFT, 2), c.sl, 1e-6) << where;
        EXPECT_NEAR(mix.at(CRIAU_CH_SURROUND_RIGHT, 2), c.sr, 1e-6) << where;
        EXPECT_EQ(mix.at(CRIAU_CH_CENTER, 2), 0.0f) << where;
        EXPECT_EQ(mix.at(CRIAU_CH_LFE, 2), 0.0f) << where;
    }
}

TEST_F(CriAudioTest, ParametersTakeEffectAtStartOrUpdateAndGainsAboveOneAmplify) {
    CueSheetSpec spec = testsupport::ConstantCueSheet(1, 8192, 1000);
    // Looping keeps the cue from ending, so a zero further down can only come from the pause or
    // the stop.
    spec.cues[0].loops = true;
    Load(spec);
    ASSERT_EQ(criAuPlayer_SetCueId(m_Player, 1), CRIERR_OK);
    criAuPlayer_SetPan(m_Player, -1.0f, 0.0f);
    criAuPlayer_SetVolume(m_Player, 2.0f);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    // Start only prepares the player; the first render turns it to playing.
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_PREP);
    // 8192 / 32768 is 0.25, doubled by the volume. Panned hard left, the gain is 1, and these
    // values are exact in binary, so they can be compared for equality.
    EXPECT_EQ(Render(2).at(CRIAU_CH_FRONT_LEFT, 0), 0.5f);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_PLAYING);

    criAuPlayer_SetVolume(m_Player, 0.5f);
    EXPECT_EQ(Render(2).at(CRIAU_CH_FRONT_LEFT, 0), 0.5f) << "volume changed before the update";
    criAuPlayer_Update(m_Player);
    EXPECT_EQ(Render(2).at(CRIAU_CH_FRONT_LEFT, 0), 0.125f);

    criAuPlayer_Pause(m_Player, true);
    // Unlike the volume, the pause works without an update. The paused player still gets zeros
    // written, not the -9 fill.
    EXPECT_EQ(Render(2).at(CRIAU_CH_FRONT_LEFT, 0), 0.0f);
    criAuPlayer_Pause(m_Player, false);
    criAuPlayer_Stop(m_Player);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_STOP);
    EXPECT_EQ(Render(2).at(CRIAU_CH_FRONT_LEFT, 0), 0.0f);
}

TEST_F(CriAudioTest, CuesLoopOrEndAndAdvanceWithoutBuffers) {
    CueSheetSpec spec;
    CueSpec ramp;
    ramp.id = 1;
    ramp.samples = {0, 3276, 6553, 9830, 13107};  // 0.0 .. 0.4
    CueSpec loop = ramp;
    loop.id = 2;
    loop.loops = true;
    loop.loopStart = 1;
    // The loop end is exclusive: sample 3 is the last one played before the jump back to sample 1.
    loop.loopEnd = 4;
    spec.cues = {ramp, loop};
    CriAuCueSheetHn sheet = Load(spec);
    criAuPlayer_SetPan(m_Player, -1.0f, 0.0f);

    ASSERT_EQ(criAuPlayer_SetCueIndex(m_Player, sheet, 1), CRIERR_OK);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    Mix looped = Render(9);
    // The start of the cue plays once, then samples 1 to 3 repeat; sample 4 is never heard.
    const int expected[] = {0, 1, 2, 3, 1, 2, 3, 1, 2};
    for (int f = 0; f < 9; ++f)
        EXPECT_FLOAT_EQ(looped.at(CRIAU_CH_FRONT_LEFT, f), spec.cues[1].samples[expected[f]] / 32768.0f) << f;

    ASSERT_EQ(criAuPlayer_SetCueIndex(m_Player, sheet, 0), CRIERR_OK);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    // Eight frames over five samples: frame 4 has the last sample, and the frames after it are
    // silent.
    Mix ended = Render(8);
    EXPECT_FLOAT_EQ(ended.at(CRIAU_CH_FRONT_LEFT, 4), 13107 / 32768.0f);
    EXPECT_EQ(ended.at(CRIAU_CH_FRONT_LEFT, 5), 0.0f);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_PLAYEND);

    // Without buffers the cue still runs to its end.
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    // Four of the five samples pass, so the cue is still playing; two more frames take it over the
    // end. The start above also shows that a finished cue can be played again without being
    // selected anew.
    EXPECT_EQ(criAuBasicSoundRenderer_Render(m_Renderer, 0, nullptr, 4), 4);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_PLAYING);
    criAuBasicSoundRenderer_Render(m_Renderer, 0, nullptr, 2);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_PLAYEND);
}

TEST_F(CriAudioTest, PitchAndNamedControlsFollowTheCueCurves) {
    CueSheetSpec spec;
    spec.controls = {"PartControl"};
    CueSpec cue;
    cue.id = 5;
    // At an output rate of 48000 the cue moves half a sample per frame. Frame 1 falls halfway
    // between 0 and 8192, giving 4096 / 32768 = 0.125, and the control at 0.5 halves that.
    cue.sampleRate = 24000;
    cue.loops = true;
    cue.samples = {0, 8192, 16384, 24576};
    spec.cues = {cue};
    spec.curves = {{0, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f}};  // PartControl 0..1 -> volume 0..1
    Load(spec);
    ASSERT_EQ(criAuPlayer_SetCueId(m_Player, 5), CRIERR_OK);
    criAuPlayer_SetPan(m_Player, -1.0f, 0.0f);
    ASSERT_EQ(criAuPlayer_SetControlByName(m_Player, "PartControl", 0.5f), CRIERR_OK);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    Mix half = Render(3);
    EXPECT_FLOAT_EQ(half.at(CRIAU_CH_FRONT_LEFT, 1), 0.125f * 0.5f) << "24 kHz at 48 kHz: half steps";
    EXPECT_FLOAT_EQ(half.at(CRIAU_CH_FRONT_LEFT, 2), 0.25f * 0.5f);

    ASSERT_EQ(criAuPlayer_SetControlByName(m_Player, "PartControl", 4.0f), CRIERR_OK);  // clamped to 1
    // 1200 cents are one octave and double the step to a whole sample per frame. Frame 1 then
    // reads 8192 and frame 2 reads 16384, at full volume because the control is held at 1.
    criAuPlayer_SetPitch(m_Player, 1200.0f);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    Mix octave = Render(3);
    EXPECT_FLOAT_EQ(octave.at(CRIAU_CH_FRONT_LEFT, 1), 0.25f);
    EXPECT_FLOAT_EQ(octave.at(CRIAU_CH_FRONT_LEFT, 2), 0.5f);
    // A control name that the sheet does not define is an error, not a silent no-op.
    EXPECT_NE(criAuPlayer_SetControlByName(m_Player, "Missing", 1.0f), CRIERR_OK);
}

TEST_F(CriAudioTest, ExtremeAndNotANumberPitchesRenderFiniteSamplesAtAFinitePosition) {
    CueSheetSpec spec = testsupport::ConstantCueSheet(7, 12000, 64, true);
    // The loop covers frames 16 to 64, so every wrap lands inside the cue and not at its start.
    spec.cues[0].loopStart = 16;
    Load(spec);
    // 200000 cents are over 166 octaves, and a step of 2 to that power does not fit a float. The
    // pitch therefore has to be bounded before it becomes a step, and NaN needs its own handling
    // because comparisons with it are false.
    struct Case {
        float cents;
        bool plays;
    } cases[] = {{200000.0f, true}, {-200000.0f, true}, {INFINITY, true}, {NAN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cents << " cents");
        ASSERT_EQ(criAuPlayer_SetCueId(m_Player, 7), CRIERR_OK);
        criAuPlayer_SetPitch(m_Player, c.cents);
        ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
        float peak = 0.0f;
        // Three blocks of 256 frames carry the position from one block to the next and run well
        // past the 64-frame cue at normal speed.
        for (int block = 0; block < 3; ++block) {
            const Mix mix = Render(256);
            for (const std::vector<float>& channel : mix.channels) {
                for (float sample : channel) {
                    ASSERT_TRUE(std::isfinite(sample));
                    peak = std::max(peak, std::fabs(sample));
                }
            }
        }
        const cri::PlayerView view = cri::GetPlayerView(m_Player);
        EXPECT_TRUE(std::isfinite(view.position));
        EXPECT_GE(view.position, 0.0);
        // The loop end is 64 and the largest step allowed for is 1024.
        EXPECT_LE(view.position, 64.0 + 1024.0) << "one step past the loop end at most";
        // A pitch beyond the range plays at its bound; one that is no number stops the cue.
        EXPECT_EQ(view.status, c.plays ? CRIAUPLAYER_STATUS_PLAYING : CRIAUPLAYER_STATUS_STOP);
        // The cue holds one constant non-zero value, so it sounds at any position; silence means
        // that it did not play at all.
        EXPECT_EQ(peak > 0.0f, c.plays);
    }
}

TEST_F(CriAudioTest, SelectionAndAttachmentLimits) {
    CueSheetSpec first = testsupport::ConstantCueSheet(10, 100, 8);
    CueSpec stereo;
    stereo.id = 11;
    stereo.channels = 2;
    // Sixteen interleaved samples make eight stereo frames.
    stereo.samples.assign(16, 1);
    first.cues.push_back(stereo);
    CriAuCueSheetHn a = Load(first);
    // Both sheets have a cue with id 10 but different sample values, 100 and 200, so the rendered
    // level tells which sheet answered.
    CriAuCueSheetHn b = Load(testsupport::ConstantCueSheet(10, 200, 8));

    // Index 2 is one past the two cues of the sheet, and id 12 is in neither sheet.
    EXPECT_NE(criAuPlayer_SetCueIndex(m_Player, a, 2), CRIERR_OK);
    EXPECT_NE(criAuPlayer_SetCueId(m_Player, 12), CRIERR_OK);
    ASSERT_EQ(criAuPlayer_SetCueId(m_Player, 10), CRIERR_OK);
    EXPECT_EQ(cri::GetPlayerView(m_Player).cueId, 10u);
    ASSERT_EQ(criAuPlayer_Start(m_Player), CRIERR_OK);
    // Set after the start and without an update, this pan has no effect yet. That is why the level
    // expected below still has the centre gain of sqrt(0.5) and not 1.
    criAuPlayer_SetPan(m_Player, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ(Render(1).at(CRIAU_CH_FRONT_LEFT, 0), 100 / 32768.0f * std::sqrt(0.5f))
        << "the first attached sheet answers an id";

    // The object holds two sheets.
    m_Data.push_back(BuildCueSheet(testsupport::ConstantCueSheet(1, 1, 1)));
    CriAuCueSheetHn c = nullptr;
    ASSERT_EQ(criAuCueSheet_Create(m_Heap, &c), CRIERR_OK);
    // Registered before the load, so TearDown destroys the sheet even if an assertion below ends
    // the test early.
    m_Sheets.push_back(c);
    ASSERT_EQ(criAuCueSheet_LoadFromMemory(c, m_Data.back().data(), static_cast<uint32_t>(m_Data.back().size())), CRIERR_OK);
    EXPECT_EQ(criAuSoundObject_AttachCueSheet(m_Object, c), CRIERR_LIMIT);

    // Releasing a sheet stops the player that plays its cue.
    EXPECT_EQ(criAuCueSheet_Release(a), CRIERR_OK);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_STOP);
    // The release also clears the player's selection, so a start without choosing a new cue fails
    // and puts the player into the error state.
    EXPECT_EQ(cri::GetPlayerView(m_Player).cueId, 0u);
    // A second release is refused, yet the handle still exists; TearDown destroys it.
    EXPECT_EQ(criAuCueSheet_Release(a), CRIERR_INVALID_STATE);
    EXPECT_EQ(criAuPlayer_Start(m_Player), CRIERR_INVALID_STATE);
    EXPECT_EQ(criAuPlayer_GetStatus(m_Player), CRIAUPLAYER_STATUS_ERROR);
    // Releasing the first sheet freed its place, so the attachment that hit the limit before now
    // succeeds.
    ASSERT_EQ(criAuSoundObject_AttachCueSheet(m_Object, c), CRIERR_OK);
    (void)b;
    EXPECT_FALSE(g_Errors.empty());
}

TEST_F(CriAudioTest, RendererRefusesCuesWiderThanItsVoices) {
    // This configuration leaves room for one sound object, one player and one channel, and the
    // checks below run into each of these limits.
    CriAuBasicSoundRendererConfig narrow = {48000.0f, 1, 1, 1};
    CriAuBasicSoundRendererHn renderer = nullptr;
    ASSERT_EQ(criAuBasicSoundRenderer_Create(m_Heap, &narrow, &renderer), CRIERR_OK);
    CriAuSoundObjectHn object = nullptr;
    ASSERT_EQ(criAuSoundObject_Create(m_Heap, renderer, "narrow", 4, &object), CRIERR_OK);
    CriAuSoundObjectHn second = nullptr;
    EXPECT_EQ(criAuSoundObject_Create(m_Heap, renderer, "second", 4, &second), CRIERR_LIMIT);
    CriAuPlayerHn player = nullptr;
    ASSERT_EQ(criAuPlayer_Create(m_Heap, object, &player), CRIERR_OK);
    CriAuPlayerHn extra = nullptr;
    EXPECT_EQ(criAuPlayer_Create(m_Heap, object, &extra), CRIERR_LIMIT);

    CueSheetSpec spec;
    CueSpec stereo;
    stereo.id = 3;
    stereo.channels = 2;
    stereo.samples.assign(4, 0);
    spec.cues = {stereo};
    m_Data.push_back(BuildCueSheet(spec));
    CriAuCueSheetHn sheet = nullptr;
    ASSERT_EQ(criAuCueSheet_Create(m_Heap, &sheet), CRIERR_OK);
    m_Sheets.push_back(sheet);
    ASSERT_EQ(criAuCueSheet_LoadFromMemory(sheet, m_Data.back().data(), static_cast<uint32_t>(m_Data.back().size())),
              CRIERR_OK);
    ASSERT_EQ(criAuSoundObject_AttachCueSheet(object, sheet), CRIERR_OK);
    // The stereo cue is already refused at selection, so no start is needed to see the error.
    EXPECT_EQ(criAuPlayer_SetCueId(player, 3), CRIERR_LIMIT);
    EXPECT_NE(std::string(criAu_GetLastError()).find("channels"), std::string::npos);
    // The fixture knows nothing of this renderer, so it must go here or the count of live objects
    // in TearDown would not be zero. The sheet stays behind and is destroyed there.
    criAuBasicSoundRenderer_Destroy(renderer);  // takes its object and player along
}

TEST(CriAudioHeap, FirstFitOverAWorkAreaWithAlignment) {
    // The area is aligned to 64, so the offsets below depend only on the sizes and alignments
    // asked for.
    alignas(64) static uint8_t work[256];
    CriAuHeapHn heap = nullptr;
    ASSERT_EQ(criAuHeap_Create(work, sizeof work, &heap), CRIERR_OK);
    void* a = criAuHeap_Alloc(heap, nullptr, 100, 16);
    void* b = criAuHeap_Alloc(heap, "b", 100, 32);
    // The first block starts at the very beginning of the area, with no header before it. The
    // second would start at 100, is moved up to 128 for its alignment of 32, and ends at 228 of
    // 256.
    ASSERT_EQ(a, work);
    ASSERT_EQ(b, work + 128);
    EXPECT_EQ(criAuHeap_Alloc(heap, nullptr, 64, 1), nullptr) << "only 28 bytes are left";
    EXPECT_NE(std::string(criAu_GetLastError()).find("64 bytes"), std::string::npos);
    criAuHeap_Free(heap, a);
    // The 120 bytes are more than the 100 freed; they fit because the alignment gap before the
    // second block belongs to the free range again, 128 bytes in all.
    EXPECT_EQ(criAuHeap_Alloc(heap, nullptr, 120, 8), work) << "the freed range is reused";
    // Four bytes would still fit between 120 and 128, so the refusal comes from the alignment
    // alone.
    EXPECT_EQ(criAuHeap_Alloc(heap, nullptr, 4, 3), nullptr) << "alignment must be a power of two";
    criAuHeap_Destroy(heap);
}

TEST(CriFileSystem, WorkSizeFollowsTheLimitsAndInitialisationNeedsIt) {
    const CriFsConfig config = {0, 16, 16, 2, 16, 0, 16, 16, 256};
    int32_t size = 0;
    ASSERT_EQ(criFs_CalculateWorkSize(&config, &size), CRIERR_OK);
    // 82 is the sum of the seven limits between the first and the last field, and 256 is the last
    // field itself, which makes 6016 bytes.
    EXPECT_EQ(size, 512 + 64 * 82 + 256);
    std::vector<uint8_t> work(size);
    // One byte too few is refused and leaves the file system down, so attaching the ADX layer
    // fails as well.
    EXPECT_NE(criFs_Initialize(&config, work.data(), size - 1), CRIERR_OK);
    EXPECT_NE(criFs_AttachAdxFileLayer(), CRIERR_OK);
    ASSERT_EQ(criFs_Initialize(&config, work.data(), size), CRIERR_OK);
    ASSERT_EQ(criFs_AttachAdxFileLayer(), CRIERR_OK);
    EXPECT_TRUE(cri::GetFsState().adxAttached);
    criFs_Finalize();
    EXPECT_FALSE(cri::GetFsState().up);
    // The same configuration with one negative limit, which the size calculation must reject.
    const CriFsConfig bad = {0, -1, 16, 2, 16, 0, 16, 16, 256};
    EXPECT_NE(criFs_CalculateWorkSize(&bad, &size), CRIERR_OK);
}

}  // namespace
