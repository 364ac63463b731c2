#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/xaudio2/xaudio2.h"
#include "support/platform/win32/temp_dir.h"

namespace {

WAVEFORMATEXTENSIBLE FloatFormat(WORD channels, DWORD rate) {
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = rate;
    format.Format.nAvgBytesPerSec = rate * channels * 4;
    format.Format.nBlockAlign = static_cast<WORD>(channels * 4);
    format.Format.wBitsPerSample = 32;
    format.Format.cbSize = 22;
    format.Samples.wValidBitsPerSample = 32;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    return format;
}

IXAudio2* MakeEngine() {
    void* engine = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &engine), S_OK);
    auto* xaudio = static_cast<IXAudio2*>(engine);
    EXPECT_EQ(xaudio->Initialize(0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
    return xaudio;
}

XAUDIO2_BUFFER BufferOf(const std::vector<float>& samples) {
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = static_cast<UINT32>(samples.size() * sizeof(float));
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data());
    return buffer;
}

class ManualDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
        m_Engine = MakeEngine();
        ASSERT_EQ(m_Engine->CreateMasteringVoice(&m_Master), S_OK);
    }
    void TearDown() override {
        m_Master->DestroyVoice();
        m_Engine->Release();
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
    }
    IXAudio2SourceVoice* Source(WORD channels, DWORD rate = 48000) {
        WAVEFORMATEXTENSIBLE format = FloatFormat(channels, rate);
        IXAudio2SourceVoice* voice = nullptr;
        EXPECT_EQ(m_Engine->CreateSourceVoice(&voice, &format.Format), S_OK);
        return voice;
    }
    std::vector<float> Pull(UINT32 frames) {
        std::vector<float> out(frames * 2, -9.0f);
        xaudio2::RenderMix(m_Master, out.data(), frames);
        return out;
    }

    IXAudio2* m_Engine = nullptr;
    IXAudio2MasteringVoice* m_Master = nullptr;
};

TEST_F(ManualDeviceTest, MatrixFoldsSixChannelsAndBuffersLeaveTheQueueWhenPlayed) {
    IXAudio2SourceVoice* voice = Source(6);
    const float matrix[12] = {1, 0, 0.5f, 0, 0.25f, 0, 0, 1, 0.5f, 0, 0, 0.25f};
    ASSERT_EQ(voice->SetOutputMatrix(nullptr, 6, 2, matrix), S_OK);
    EXPECT_EQ(voice->SetOutputMatrix(nullptr, 6, 6, matrix), XAUDIO2_E_INVALID_CALL);
    std::vector<float> a(4 * 6), b(2 * 6);
    for (int f = 0; f < 4; ++f) {
        float frame[6] = {1.0f * f, 2, 4, 100, 8, 16};
        std::copy(frame, frame + 6, a.begin() + 6 * f);
    }
    for (int f = 0; f < 2; ++f) {
        float frame[6] = {-1, -1, 0, 0, 0, 0};
        std::copy(frame, frame + 6, b.begin() + 6 * f);
    }
    XAUDIO2_BUFFER first = BufferOf(a);
    XAUDIO2_BUFFER second = BufferOf(b);
    ASSERT_EQ(voice->SubmitSourceBuffer(&first), S_OK);
    ASSERT_EQ(voice->SubmitSourceBuffer(&second), S_OK);

    EXPECT_EQ(Pull(2), std::vector<float>(4, 0.0f)) << "a voice that is not started is silent";
    ASSERT_EQ(voice->Start(0), S_OK);
    std::vector<float> out = Pull(8);
    // left = FL + 0.5 FC + 0.25 BL, right = FR + 0.5 FC + 0.25 BR; LFE dropped.
    const std::vector<float> expected = {0 + 2 + 2, 2 + 2 + 4, 1 + 4, 8, 2 + 4, 8, 3 + 4, 8,
                                         -1,        -1,        -1,    -1, 0,    0, 0,     0};
    EXPECT_EQ(out, expected);
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 0u);
    EXPECT_EQ(state.SamplesPlayed, 6u);
    voice->DestroyVoice();
}

TEST_F(ManualDeviceTest, SourceVoicesShareTheDeviceAndRatiosStepThroughFrames) {
    IXAudio2SourceVoice* left = Source(1);
    IXAudio2SourceVoice* both = Source(2, 24000);
    std::vector<float> mono = {0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<float> stereo = {1, 10, 2, 20};
    XAUDIO2_BUFFER monoBuffer = BufferOf(mono);
    XAUDIO2_BUFFER stereoBuffer = BufferOf(stereo);
    ASSERT_EQ(left->SubmitSourceBuffer(&monoBuffer), S_OK);
    ASSERT_EQ(both->SubmitSourceBuffer(&stereoBuffer), S_OK);
    left->Start(0);
    both->Start(0);
    // Mono maps to the first channel only; the 24 kHz voice repeats each frame at 48 kHz.
    EXPECT_EQ(Pull(5), (std::vector<float>{1.5f, 10, 1.5f, 10, 2.5f, 20, 2.5f, 20, 0, 0}));
    ASSERT_EQ(both->SubmitSourceBuffer(&stereoBuffer), S_OK);
    ASSERT_EQ(both->SetFrequencyRatio(4.0f), S_OK);  // capped at the voice's maximum of 2
    float ratio = 0;
    both->GetFrequencyRatio(&ratio);
    EXPECT_EQ(ratio, 2.0f);
    EXPECT_EQ(Pull(3), (std::vector<float>{1, 10, 2, 20, 0, 0}));
    left->DestroyVoice();
    both->DestroyVoice();
}

TEST_F(ManualDeviceTest, RefusesFormatsAndBuffersItCannotPlay) {
    struct Case {
        const char* name;
        void (*damage)(WAVEFORMATEXTENSIBLE&);
    };
    const Case formats[] = {
        {"16-bit", [](WAVEFORMATEXTENSIBLE& f) { f.Format.wBitsPerSample = 16; }},
        {"PCM sub-format", [](WAVEFORMATEXTENSIBLE& f) { f.SubFormat.Data1 = 1; }},
        {"block align", [](WAVEFORMATEXTENSIBLE& f) { f.Format.nBlockAlign = 4; }},
        {"no channels", [](WAVEFORMATEXTENSIBLE& f) { f.Format.nChannels = 0; }},
        {"no rate", [](WAVEFORMATEXTENSIBLE& f) { f.Format.nSamplesPerSec = 0; }},
    };
    for (const Case& c : formats) {
        WAVEFORMATEXTENSIBLE format = FloatFormat(2, 48000);
        c.damage(format);
        IXAudio2SourceVoice* voice = reinterpret_cast<IXAudio2SourceVoice*>(1);
        EXPECT_EQ(m_Engine->CreateSourceVoice(&voice, &format.Format), XAUDIO2_E_INVALID_CALL) << c.name;
        EXPECT_EQ(voice, nullptr) << c.name;
    }
    IXAudio2SourceVoice* voice = Source(2);
    std::vector<float> samples(6);
    XAUDIO2_BUFFER partial = BufferOf(samples);
    partial.AudioBytes = 12;  // a frame and a half
    EXPECT_EQ(voice->SubmitSourceBuffer(&partial), XAUDIO2_E_INVALID_CALL);
    XAUDIO2_BUFFER range = BufferOf(samples);
    range.PlayBegin = 2;
    range.PlayLength = 2;
    EXPECT_EQ(voice->SubmitSourceBuffer(&range), XAUDIO2_E_INVALID_CALL);
    XAUDIO2_BUFFER whole = BufferOf(samples);
    for (UINT32 n = 0; n < XAUDIO2_MAX_QUEUED_BUFFERS; ++n) ASSERT_EQ(voice->SubmitSourceBuffer(&whole), S_OK);
    EXPECT_EQ(voice->SubmitSourceBuffer(&whole), XAUDIO2_E_INVALID_CALL);
    voice->FlushSourceBuffers();
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 0u);
    voice->DestroyVoice();
}

TEST(XAudio2Engine, NullDeviceGivesAMasteringVoiceWithoutSourceVoices) {
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Null);
    IXAudio2* engine = MakeEngine();
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine->CreateMasteringVoice(&master), S_OK);
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(xaudio2::IsNullMasteringVoice(master));
    XAUDIO2_VOICE_DETAILS details{};
    master->GetVoiceDetails(&details);
    EXPECT_EQ(details.InputChannels, 2u);
    EXPECT_EQ(details.InputSampleRate, 48000u);
    IXAudio2MasteringVoice* second = nullptr;
    EXPECT_EQ(engine->CreateMasteringVoice(&second), XAUDIO2_E_INVALID_CALL);
    WAVEFORMATEXTENSIBLE format = FloatFormat(6, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&voice, &format.Format), XAUDIO2_E_INVALID_CALL);
    master->DestroyVoice();
    engine->Release();
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
}

TEST(XAudio2Engine, ComCreatesOnlyTheEngineClass) {
    void* object = reinterpret_cast<void*>(1);
    GUID other = CLSID_XAudio2;
    other.Data1 ^= 1;
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, other, &object), E_NOINTERFACE);
    ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2, &object), S_OK);
    auto* engine = static_cast<IXAudio2*>(object);
    IXAudio2MasteringVoice* master = nullptr;
    EXPECT_EQ(engine->CreateMasteringVoice(&master), XAUDIO2_E_INVALID_CALL) << "before Initialize";
    engine->Release();
}

// Through SDL's disk driver: the device writes what the mixer produced to a file.
TEST(XAudio2Engine, DiskDeviceReceivesTheFoldedMix) {
    testsupport::TempDir dir;
    const std::string path = dir.Path() + "/mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    IXAudio2* engine = MakeEngine();
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000), S_OK);
    ASSERT_FALSE(xaudio2::IsNullMasteringVoice(master)) << "the disk driver did not open";
    WAVEFORMATEXTENSIBLE format = FloatFormat(6, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine->CreateSourceVoice(&voice, &format.Format), S_OK);
    const float matrix[12] = {1, 0, 0.7071f, 0, 0.7071f, 0, 0, 1, 0.7071f, 0, 0, 0.7071f};
    ASSERT_EQ(voice->SetOutputMatrix(nullptr, 6, 2, matrix), S_OK);
    std::vector<float> samples;
    for (int f = 0; f < 2048; ++f) samples.insert(samples.end(), {0, 0, 0.5f, 0.9f, 0, 0.25f});
    XAUDIO2_BUFFER buffer = BufferOf(samples);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), S_OK);
    ASSERT_EQ(voice->Start(0), S_OK);
    for (int wait = 0; wait < 500; ++wait) {
        XAUDIO2_VOICE_STATE state{};
        voice->GetState(&state);
        if (state.BuffersQueued == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    voice->DestroyVoice();
    master->DestroyVoice();
    engine->Release();
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream file(path, std::ios::binary);
    std::vector<float> written;
    float sample;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) written.push_back(sample);
    size_t first = 0;
    while (first < written.size() && written[first] == 0.0f) ++first;
    ASSERT_GE(written.size(), first + 2 * 2048) << "the device did not play the whole buffer";
    const float left = 0.7071f * 0.5f;
    const float right = 0.7071f * 0.5f + 0.7071f * 0.25f;
    for (size_t f = 0; f < 2048; ++f) {
        ASSERT_FLOAT_EQ(written[first + 2 * f], left) << f;
        ASSERT_FLOAT_EQ(written[first + 2 * f + 1], right) << f;
    }
}

}  // namespace
