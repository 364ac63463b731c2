/*
 * Drives the sound outputs against a test device and checks what comes out of it. Most tests
 * acquire the device, create an output, give it a render callback and start it, then submit or
 * service buffers and pull mixed frames to compare. The callback leaves its call count and
 * arguments in globals, so tests that count calls reset them first. Acquisition has to precede
 * creation, and an output is destroyed before the device is released. Without a device the silent
 * output takes over, paced by a clock rather than by played frames.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/mmtimer/mmsystem.h"
#include "platform/win32/thread.h"
#include "sound/cri_smp_sound_output_dummy.h"
#include "sound/cri_smp_sound_output_xaudio2.h"
#include "sound/zo_audio.h"
#include "support/framework/trap_catcher.h"
#include "sound/sound_harness.h"

using soundtest::DeviceHarness;

namespace {

// Renderer channel that OneChannel fills with g_Value while the rest get zero. The fixture does
// not reset it, so tests that expect sound in the mix set it themselves.
int g_Channel = 0;
float g_Value = 1.0f;
// Frame count OneChannel reports, whatever it wrote, which lets a test fake a short or empty
// render.
int32_t g_Return = 512;
// Atomic because in the threaded tests the callback runs on the output's thread while the test
// polls the count.
std::atomic<int> g_Calls{0};
int32_t g_LastChannels = -1;
int32_t g_LastSamples = -1;

int32_t OneChannel(void*, int32_t channels, float** buffers, int32_t samples) {
    ++g_Calls;
    g_LastChannels = channels;
    g_LastSamples = samples;
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < samples; ++i) buffers[c][i] = c == g_Channel ? g_Value : 0.0f;
    return g_Return;
}

// Fills each channel with its index plus one, so a value in the interleaved frame tells which
// channel it came from.
int32_t EveryChannel(void*, int32_t channels, float** buffers, int32_t samples) {
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < samples; ++i) buffers[c][i] = static_cast<float>(c + 1);
    return samples;
}

struct OutputFixture : testing::Test {
    void SetUp() override {
        g_Calls = 0;
        g_Return = 512;
        ZoAudio_Acquire();
        m_Output = CriSmpSoundOutputXAudio2::Create();
        ASSERT_NE(m_Output, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp fails, and then there is no output to
        // destroy.
        if (m_Output != nullptr) m_Output->Destroy();
        ZoAudio_Release();
    }
    UINT32 Queued() {
        XAUDIO2_VOICE_STATE state{};
        m_Output->GetSourceVoice()->GetState(&state);
        return state.BuffersQueued;
    }
    DeviceHarness m_Device;
    CriSmpSoundOutputXAudio2* m_Output = nullptr;
};

using StereoOutputTest = OutputFixture;

TEST_F(StereoOutputTest, RendererChannelsFoldOntoTheStereoPair) {
    m_Output->SetCallback(OneChannel, nullptr);
    m_Output->Start();
    DeviceHarness::Pull(512);  // the silent buffer submitted at creation
    struct Case {
        int channel;
        float left, right;
    };
    // Channels 0 and 1 pass straight to their side, 2 and 3 reach the same sides at 0.7071, 4 goes
    // to both sides at 0.7071 and 5 is dropped.
    const Case table[] = {{0, 1.0f, 0.0f},    {1, 0.0f, 1.0f},       {2, 0.7071f, 0.0f},
                          {3, 0.0f, 0.7071f}, {4, 0.7071f, 0.7071f}, {5, 0.0f, 0.0f}};
    for (const Case& c : table) {
        g_Channel = c.channel;
        // One 512-frame submit per 512-frame pull leaves the queue empty between cases, so a mix
        // holds just the channel under test.
        m_Output->SubmitBuffer();
        std::vector<float> mix = DeviceHarness::Pull(512);
        for (int frame : {0, 511}) {
            EXPECT_EQ(mix[2 * frame], c.left) << "renderer channel " << c.channel;
            EXPECT_EQ(mix[2 * frame + 1], c.right) << "renderer channel " << c.channel;
        }
    }
    EXPECT_EQ(g_LastChannels, 6);
    EXPECT_EQ(g_LastSamples, 512);
}

TEST_F(StereoOutputTest, StoppedOrWithoutCallbackItKeepsSubmittingSilence) {
    m_Output->SetCallback(OneChannel, nullptr);
    // The output is not started yet: the queue is topped up from the one buffer made at creation
    // to four, without calling the callback.
    m_Output->ServiceQueue();
    EXPECT_EQ(Queued(), 4u);
    EXPECT_EQ(g_Calls, 0);
    // Four buffers of 512 stereo frames are 2048 frames or 4096 floats; playing them empties the
    // queue, so the next service needs four renders.
    EXPECT_EQ(DeviceHarness::Pull(2048), std::vector<float>(4096, 0.0f));
    m_Output->Start();
    m_Output->ServiceQueue();
    EXPECT_EQ(g_Calls, 4);
    m_Output->Stop();
    m_Output->ServiceQueue();  // still four queued: nothing to do
    // Frees one slot, which the stopped output must refill with silence: the count stays at 4.
    DeviceHarness::Pull(512);
    m_Output->ServiceQueue();
    EXPECT_EQ(g_Calls, 4);
    m_Output->SetCallback(nullptr, nullptr);
    m_Output->Start();
    DeviceHarness::Pull(512);
    m_Output->ServiceQueue();
    EXPECT_EQ(g_Calls, 4);
    EXPECT_EQ(Queued(), 4u);
}

TEST_F(StereoOutputTest, ShortRendersSubmitOnlyWhatTheyProduced) {
    m_Output->SetCallback(OneChannel, nullptr);
    m_Output->Start();
    DeviceHarness::Pull(512);
    g_Channel = 0;
    g_Return = 100;
    m_Output->SubmitBuffer();
    // Pulls one frame more than was rendered: frame 99 is the last with sound and frame 100 is
    // silence. It also drains the queue, so the zero count below shows that the empty render added
    // nothing.
    std::vector<float> mix = DeviceHarness::Pull(101);
    EXPECT_EQ(mix[2 * 99], 1.0f);
    EXPECT_EQ(mix[2 * 100], 0.0f) << "only 100 frames were submitted";
    g_Return = 0;
    m_Output->SubmitBuffer();
    EXPECT_EQ(Queued(), 0u) << "an empty render submits nothing";
}

struct SixChannelOutputTest : testing::Test {
    DeviceHarness m_Device{xaudio2::DeviceMode::Manual, 6};
};

// With six device channels the renderer's channels are reordered instead of folded. Renderer
// channel 4, for example, carries the value 5 and has to land in the third slot of the frame.
TEST_F(SixChannelOutputTest, InterleaveMapsRendererOrderToSpeakerOrder) {
    ZoAudio_Acquire();
    CriSmpSoundOutputXAudio2* output = CriSmpSoundOutputXAudio2::Create();
    ASSERT_NE(output, nullptr);
    output->SetCallback(EveryChannel, nullptr);
    output->Start();
    DeviceHarness::Pull(512);
    output->SubmitBuffer();
    std::vector<float> mix = DeviceHarness::Pull(512);
    // Speaker order FL FR FC LFE BL BR from renderer channels FL FR SL SR C LFE (values 1..6).
    const std::vector<float> frame = {1, 2, 5, 6, 3, 4};
    EXPECT_EQ(std::vector<float>(mix.begin(), mix.begin() + 6), frame);
    EXPECT_EQ(std::vector<float>(mix.end() - 6, mix.end()), frame);
    output->Destroy();
    ZoAudio_Release();
}

TEST(AudioOutputThread, KeepsFourBuffersQueued) {
    DeviceHarness device(xaudio2::DeviceMode::Manual, 2, true);
    ZoAudio_Acquire();
    g_Calls = 0;
    g_Return = 512;
    CriSmpSoundOutput* output = CriSmpSoundOutput_Create();
    auto* xaudio = dynamic_cast<CriSmpSoundOutputXAudio2*>(output);
    ASSERT_NE(xaudio, nullptr);
    output->SetCallback(OneChannel, nullptr);
    output->Start();
    XAUDIO2_VOICE_STATE state{};
    // The output's own thread fills the queue here, so the test polls, for up to 1000 sleeps of 5
    // ms, instead of servicing it.
    for (int wait = 0; wait < 1000; ++wait) {
        xaudio->GetSourceVoice()->GetState(&state);
        if (state.BuffersQueued == 4 && g_Calls >= 3) break;
        // The thread may have filled the queue with silence before the callback was set: play a
        // buffer so that it has to render the next one.
        if (state.BuffersQueued == 4) DeviceHarness::Pull(512);
        Sleep(5);
    }
    EXPECT_EQ(state.BuffersQueued, 4u);
    EXPECT_GE(g_Calls, 3);
    output->Destroy();  // joins the thread
    ZoAudio_Release();
}

TEST(SilentOutput, SamplesFromTheClockToMultiplesOf128) {
    struct Case {
        uint32_t last, now;
        int32_t samples;
    };
    // Elapsed milliseconds times 48, rounded to a multiple of 128: 1 ms gives 48 and rounds to 0,
    // 2 ms gives 96 and rounds to 128, 20 ms gives 960, exactly 7.5 blocks, and rounds up to 1024.
    // Nine counted milliseconds give 432, hence 384. The last case would overflow int32_t and is
    // capped at the largest multiple of 128.
    const Case cases[] = {
        {1000, 1010, 512},           // 480 rounded to the nearest multiple of 128
        {1000, 1000, 0},   {1000, 1001, 0},  {1000, 1002, 128},  {1000, 1020, 1024},
        {0xFFFFFFFFu, 9, 384},        // wrapped: 10 ms counted as 9
        {0xFFFFFFF6u, 0, 384},
        {0, 0xFFFFFFFFu, INT32_MAX & ~127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CriSmpSoundOutputDummy::SamplesBetween(c.last, c.now), c.samples) << c.last << " -> " << c.now;
}

DWORD g_Now = 0;

TEST(SilentOutput, IsTheFallbackWithoutADeviceAndTicksFromTheInjectedClock) {
    DeviceHarness device(xaudio2::DeviceMode::Null);
    mmtimer::SetClockForTest([] { return g_Now; });
    ZoAudio_Acquire();
    // Set before the output exists, because the first tick measures from this time: 5010 - 5000 is
    // 10 ms, hence 512 samples.
    g_Now = 5000;
    g_Calls = 0;
    CriSmpSoundOutput* output = CriSmpSoundOutput_Create();
    auto* silent = dynamic_cast<CriSmpSoundOutputDummy*>(output);
    ASSERT_NE(silent, nullptr);
    output->SetCallback(OneChannel, nullptr);
    output->Start();
    g_Now = 5010;
    silent->Tick();
    EXPECT_EQ(g_Calls, 1);
    // With zero channels the callback has no buffers to write; it is only told how much time has
    // passed.
    EXPECT_EQ(g_LastChannels, 0);
    EXPECT_EQ(g_LastSamples, 512);
    output->Stop();
    g_Now = 5030;
    silent->Tick();
    EXPECT_EQ(g_Calls, 1) << "no render while stopped";
    output->Start();
    // Two milliseconds after the stopped tick give 128 samples. Measured from 5010 instead, 22 ms
    // would give 1024.
    g_Now = 5032;
    silent->Tick();
    EXPECT_EQ(g_LastSamples, 128) << "the stopped tick still moved the last time";
    output->Destroy();
    ZoAudio_Release();
    mmtimer::SetClockForTest(nullptr);
}

TEST(SilentOutput, ItsThreadWakesOnTheTimer) {
    DeviceHarness device(xaudio2::DeviceMode::Null, 2, true);
    ZoAudio_Acquire();
    g_Calls = 0;
    CriSmpSoundOutput* output = CriSmpSoundOutput_Create();
    ASSERT_NE(dynamic_cast<CriSmpSoundOutputDummy*>(output), nullptr);
    output->SetCallback(OneChannel, nullptr);
    output->Start();
    for (int wait = 0; wait < 1000 && g_Calls < 2; ++wait) Sleep(5);
    EXPECT_GE(g_Calls, 2);
    output->Destroy();
    EXPECT_EQ(mmtimer::ActiveTimerCount(), 0);
    ZoAudio_Release();
}

TEST(ZoAudio, DeviceIsMadeOnceAndCountsItsUsers) {
    DeviceHarness device;
    EXPECT_EQ(ZoAudio_SetupDevice(nullptr), 0) << "already made";
    EXPECT_FALSE(ZoAudio_IsAcquired());
    // The result is a success flag, not the user count: the second call returns 1 as well.
    EXPECT_EQ(ZoAudio_Acquire(), 1);
    EXPECT_EQ(ZoAudio_Acquire(), 1);
    EXPECT_NE(ZoAudio_GetEngine(), nullptr);
    EXPECT_EQ(ZoAudio_GetMasteringVoiceDetails().InputChannels, 2u);
    EXPECT_EQ(ZoAudio_GetMasteringVoiceDetails().InputSampleRate, 48000u);
    ZoAudio_Release();
    EXPECT_TRUE(ZoAudio_IsAcquired());
    ZoAudio_Release();
    // If the count fell to -1 here, the next acquire would only bring it back to 0 and the device
    // would still look unacquired.
    ZoAudio_Release();  // not below zero
    EXPECT_FALSE(ZoAudio_IsAcquired());
    EXPECT_EQ(ZoAudio_Acquire(), 1);
    EXPECT_TRUE(ZoAudio_IsAcquired());
    ZoAudio_Release();
    EXPECT_EQ(CriSmpSoundOutputXAudio2::Create(), nullptr) << "no output before the device is acquired";

    testsupport::TrapCatcher trap;
    EXPECT_THROW(ZoAudio_GetDevice(nullptr), testsupport::TrapRaised);
}

TEST(ZoAudio, MissingDeviceTraps) {
    // Turns a trap into a TrapRaised exception that the test can expect. No harness is built here,
    // so there is no device to hand out.
    testsupport::TrapCatcher trap;
    ZoAudioDevice pair{};
    EXPECT_THROW(ZoAudio_GetDevice(&pair), testsupport::TrapRaised);
    EXPECT_THROW(ZoAudio_Acquire(), testsupport::TrapRaised);
    ZoAudio_Release();
}

}  // namespace
