#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/cri/vo_adx.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/file/vo_file_server.h"
#include "platform/cri/cri_stream.h"
#include "platform/mmtimer/mmsystem.h"
#include "platform/xaudio2/xaudio2.h"
#include "sound/cri_smp_sound_output.h"
#include "sound/cri_smp_sound_output_dummy.h"
#include "sound/zo_adx_port.h"
#include "sound/zo_audio.h"
#include "sound/zo_se_package_manager_30win.h"
#include "sound/zo_sound.h"
#include "support/framework/print_capture.h"
#include "datakit/adx_encoder.h"
#include "datakit/afs_writer.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::AdxEncodeOptions;
using testsupport::EncodeAdx;
using testsupport::SineSamples;

namespace {

constexpr int32_t kPartition = 5;

std::string Tone(uint32_t samples, bool loop, uint32_t channels = 2) {
    AdxEncodeOptions options;
    options.loop = loop;
    options.loopStart = samples / 4;
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < channels; ++c) pcm.push_back(SineSamples(samples, 440.0 + 110 * c, 48000, 12000.0));
    return EncodeAdx(pcm, options);
}

// Archive entries: 0 looping music, 1 a jingle of 0.1 s, 2 a damaged stream, 3 a two-track stream.
enum Entry { kMusic = 0, kJingle = 1, kDamaged = 2, kTwoTracks = 3 };

std::string Archive() {
    std::string damaged = Tone(4800, false);
    damaged[5] = 17;
    return testsupport::BuildAfs({{"music.adx", Tone(9600, true)},
                                  {"jingle.adx", Tone(4800, false)},
                                  {"damaged.adx", damaged},
                                  {"tracks.aix", testsupport::BuildAix({Tone(4800, false, 1), Tone(4800, false)})}});
}

struct LayerOptions {
    xaudio2::DeviceMode device = xaudio2::DeviceMode::Manual;
    int32_t maxOpenFiles = 7;
};

class AdxPortTest : public testing::Test {
protected:
    explicit AdxPortTest(LayerOptions options = {}) : m_Options(options) {}

    void SetUp() override {
        m_SavedDir = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        m_Dir.Write("afs/sound.afs", Archive());
        xaudio2::SetDeviceModeForTest(m_Options.device, 2, 48000);
        zo::SetOutputThreadsForTest(false);
        cri::SetStreamOutputThreadForTest(false);
        VoFileServerCreate();
        VoFileServerAssign("afs+", 1, "./afs/", 1);
        ZoSoundConfig config{0, 3, nullptr, 0, {{32, 16, 256, 0, 0, 0, 1}}};
        ASSERT_EQ(ZoSound_Initialize(&config), 0);
        VoAdxConfig adx{};
        adx.maxOpenFiles = m_Options.maxOpenFiles;
        ASSERT_EQ(VoAdxInit(&adx, 0, 15), 1);
        ZoSound_CreatePorts();
        VoAfsPartitionRecord record{kPartition, 4, nullptr};
        m_Archive = new VoAfsManager("afs+", "sound.afs", &record);
        m_Archive->StartLoad();
        ASSERT_EQ(m_Archive->LoadSynch(), 1);
    }
    void TearDown() override {
        delete m_Archive;
        ZoSound_Finalize();
        VoAdxShutdown();
        VoFileServerDestroy();
        EXPECT_FALSE(cri::StreamOutputHasVoice());
        cri::SetStreamOutputThreadForTest(true);
        zo::SetOutputThreadsForTest(true);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
        std::filesystem::current_path(m_SavedDir);
    }

    // System pumps: the ADX service, then the layer's server.
    static void Pump(int times = 1) {
        for (int i = 0; i < times; ++i) {
            VoAdxService();
            ZoSound_Server();
        }
    }
    // Stereo frames of the mastering voice, the stream output kept topped up.
    static std::vector<float> Pull(int32_t frames) {
        std::vector<float> out;
        std::vector<float> chunk(2 * 512);
        for (int32_t done = 0; done < frames; done += 512) {
            cri::ServiceStreamOutput();
            xaudio2::RenderMix(ZoAudio_GetMasteringVoice(), chunk.data(), 512);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        return out;
    }
    static double Energy(const std::vector<float>& mix, size_t from = 0) {
        double sum = 0.0;
        for (size_t i = from; i < mix.size(); ++i) sum += static_cast<double>(mix[i]) * mix[i];
        return sum;
    }
    static void CreateMusicPort(int32_t port = 0, int32_t tracks = 0) {
        ASSERT_EQ(ZoAdxPort_Create(port, 2, 48000, 1, nullptr, 0, tracks), 0);
    }
    static void StartAndPrepare(int32_t port, int32_t entry) {
        ASSERT_EQ(ZoAdxPort_StartAfs(port, kPartition, entry, false, 0, 0), 1);
        Pump(2);
    }

    LayerOptions m_Options;
    testsupport::TempDir m_Dir;
    std::filesystem::path m_SavedDir;
    VoAfsManager* m_Archive = nullptr;
};

TEST_F(AdxPortTest, PortCreationSetsTheLayerUp) {
    EXPECT_EQ(ZoSound_TestFlags(0x7FF), ZO_SOUND_PORTS_UP | ZO_SOUND_SERVE_PACKAGES | ZO_SOUND_PORT_TABLE);
    EXPECT_EQ(zo::PortCount(), 3);
    EXPECT_EQ(ZoAdxPort_FindIdle(), 0);
    CreateMusicPort(0);
    EXPECT_EQ(ZoAdxPort_HasPlayer(0), 1);
    EXPECT_EQ(ZoAdxPort_FindIdle(), 1);
    EXPECT_EQ(ZoAdxPort_GetLoop(0), 1);
    EXPECT_EQ(ZoAdxPort_GetAttenuation(0, -1), 0);
}

TEST_F(AdxPortTest, WorkSizeFormulaWorkedByHand) {
    // Input buffer for 2 ch at 48 kHz, one buffer: floor(2 * 48 * 25000 / 44) = 54545, x 2 = 109090,
    // + 2048 = 111138, down to a multiple of 2048: 110592.
    EXPECT_EQ(ZoAdxPort_WorkSize(2, 48000, 1, 0, false), 2 * 16576 + 100 + 110592);
    // 3D: 27272 x 2 + 2048 = 56592 -> 55296.
    EXPECT_EQ(ZoAdxPort_WorkSize(2, 48000, 1, 0, true), 55296 + 33252);
    EXPECT_EQ(ZoAdxPort_WorkSize(2, 48000, 1, 2, false), (110592 + 36 + 2 * 16576) * 2 + 2 * 16576 + 64);
    EXPECT_EQ(ZoAdxPort_WorkSize(1, 48000, 1, 3, true), (55296 + 33188) * 3 + 33216);
    // Two buffers at 44.1 kHz: floor(2 * 44 * 25000 / 44) = 50000, x 3 + 2048 = 152048 -> 151552.
    EXPECT_EQ(ZoAdxPort_WorkSize(2, 44100, 2, 0, false), 2 * 16576 + 100 + 151552);
}

TEST_F(AdxPortTest, TooSmallAWorkAreaFailsCreationAndThePortStaysUsable) {
    // At 0 Hz the input buffer is one sector, below what the kit needs.
    EXPECT_EQ(ZoAdxPort_Create(0, 2, 0, 1, nullptr, 0, 0), ZO_ADX_ERR_CREATE);
    EXPECT_EQ(ZoAdxPort_HasPlayer(0), 0);
    std::vector<uint8_t> work(40000);
    EXPECT_EQ(ZoAdxPort_Create(0, 2, 500, 1, work.data(), 0, 0), ZO_ADX_ERR_CREATE);
    CreateMusicPort(0);
    StartAndPrepare(0, kJingle);
    EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PREP);
}

TEST_F(AdxPortTest, PortNumbersPastTheCountAreCheckedUnsigned) {
    for (int32_t port : {3, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(ZoAdxPort_Create(port, 2, 48000, 1, nullptr, 0, 0), ZO_ADX_ERR_NO_PORT);
        EXPECT_EQ(ZoAdxPort_Release(port), ZO_ADX_ERR_NO_PORT);
        EXPECT_EQ(ZoAdxPort_StartAfs(port, kPartition, kMusic, false, 0, 0), 0);
        EXPECT_EQ(ZoAdxPort_GetError(port), ZO_ADX_ERR_BAD_PORT);
        EXPECT_EQ(ZoAdxPort_GetStatus(port), 0);
        EXPECT_EQ(ZoAdxPort_GetVolume(port, -1), 0.0f);
        EXPECT_EQ(ZoAdxPort_Fade(port, 60, 0.0f, true, -1), port);
        EXPECT_EQ(ZoAdxPort_HasPlayer(port), 0);
    }
}

TEST_F(AdxPortTest, VolumeMapsOntoTheAttenuationAndBack) {
    CreateMusicPort(0);
    struct Case {
        float volume;
        int32_t attenuation;
        float readBack;
    } cases[] = {{0.0f, -960, 0.0f}, {0.5f, -240, 0.5f}, {2.0f, 0, 1.0f}, {0.25f, -540, 0.25f}, {-1.0f, -960, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ZoAdxPort_SetVolume(0, c.volume, -1);
        EXPECT_EQ(ZoAdxPort_GetAttenuation(0, -1), c.attenuation);
        EXPECT_NEAR(ZoAdxPort_GetVolume(0, -1), c.readBack, 1e-6);
    }
    ZoAdxPort_SetAttenuation(0, -2000, -1);
    EXPECT_EQ(ZoAdxPort_GetAttenuation(0, -1), -960);
    ZoAdxPort_SetAttenuation(0, 50, -1);
    EXPECT_EQ(ZoAdxPort_GetAttenuation(0, -1), 0);
}

TEST_F(AdxPortTest, ShortFadesSetTheVolumeAtOnceAndNeverStop) {
    CreateMusicPort(0);
    StartAndPrepare(0, kMusic);
    for (uint32_t frames : {0u, 1u}) {
        SCOPED_TRACE(frames);
        ZoAdxPort_SetVolume(0, 1.0f, -1);
        EXPECT_EQ(ZoAdxPort_Fade(0, frames, 0.5f, true, -1), 0);
        EXPECT_EQ(ZoAdxPort_GetAttenuation(0, -1), -240);
        EXPECT_EQ(ZoAdxPort_IsFading(0, -1), 0);
        (void)Pull(1024);
        Pump(3);
        EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PLAYING);
    }
}

TEST_F(AdxPortTest, SixtyFrameFadeWithStopFallsStepByStepAndStopsOnTheLast) {
    CreateMusicPort(0);
    StartAndPrepare(0, kMusic);
    (void)Pull(3072);  // past the four queued buffers of silence
    EXPECT_EQ(ZoAdxPort_Fade(0, 60, 0.0f, true, -1), 0);
    EXPECT_EQ(ZoAdxPort_IsFadingToStop(0), 1);
    float last = 1.0f;
    for (int step = 1; step < 60; ++step) {
        Pump();
        const float volume = ZoAdxPort_GetVolume(0, -1);
        EXPECT_LE(volume, last) << step;  // the attenuation is whole tenths of a decibel
        EXPECT_NEAR(volume, 1.0f - step / 60.0f, 0.02f) << step;
        last = volume;
        EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PLAYING) << step;
    }
    Pump();
    EXPECT_EQ(ZoAdxPort_IsFading(0, -1), 0);
    EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_STOP);
}

TEST_F(AdxPortTest, ANewStartCancelsTheFade) {
    CreateMusicPort(0);
    StartAndPrepare(0, kMusic);
    ZoAdxPort_Fade(0, 60, 0.0f, true, -1);
    Pump(10);
    StartAndPrepare(0, kMusic);
    EXPECT_EQ(ZoAdxPort_IsFading(0, -1), 0);
    Pump(60);
    EXPECT_NE(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_STOP);
}

TEST_F(AdxPortTest, FadeReturnsThePortNumberWhenItDoesNothing) {
    EXPECT_EQ(ZoAdxPort_Fade(1, 60, 0.0f, false, -1), 1);  // no player
    CreateMusicPort(2);
    EXPECT_EQ(ZoAdxPort_Fade(2, 60, 0.0f, false, 0), 2);  // ADX ports have no tracks
    EXPECT_EQ(ZoAdxPort_IsFading(2, 0), 0);
    EXPECT_EQ(ZoAdxPort_Fade(2, 60, 0.0f, false, -1), 0);
    EXPECT_EQ(ZoAdxPort_IsFading(2, -1), 1);
}

TEST_F(AdxPortTest, KitErrorCodesAreMappedAndClearAgain) {
    CreateMusicPort(0);
    struct Case {
        int32_t partition, entry, error;
    } cases[] = {{kPartition + 1, 0, -1}, {kPartition, kDamaged, -2}, {kPartition, kJingle, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ZoAdxPort_StartAfs(0, c.partition, c.entry, false, 0, 0);
        Pump(2);
        EXPECT_EQ(ZoAdxPort_GetError(0), c.error);
        EXPECT_EQ((zo::Port(0)->GetFlags() & ZO_ADX_ERROR) != 0, c.error != 0);
        EXPECT_EQ(ZoAdxPort_GetStatus(0), c.error != 0 ? ZO_ADX_STATUS_ERROR : ZO_ADX_STATUS_PREP);
    }
}

TEST_F(AdxPortTest, MusicFromTheArchiveIsHeardAndLoopsByItsFile) {
    CreateMusicPort(0);
    CreateMusicPort(1);
    StartAndPrepare(0, kMusic);
    StartAndPrepare(1, kJingle);
    EXPECT_EQ(ZoAdxPort_GetNumSamples(0), 9600);
    const std::vector<float> mix = Pull(48000);
    Pump();
    EXPECT_GT(Energy(mix, 2 * 40000), 100.0);  // still sounding after four lengths of the music
    EXPECT_GE(ZoAdxPort_GetLoopCount(0), 4);
    EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PLAYING);
    EXPECT_EQ(ZoAdxPort_GetStatus(1), ZO_ADX_STATUS_PLAYEND);

    // Looping off: the same file plays once.
    ZoAdxPort_SetLoop(0, 0);
    StartAndPrepare(0, kMusic);
    (void)Pull(48000);
    Pump();
    EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PLAYEND);
    EXPECT_EQ(ZoAdxPort_GetLoopCount(0), 0);
}

TEST_F(AdxPortTest, StatusesOfBothPlayerKinds) {
    CreateMusicPort(0);
    CreateMusicPort(1, 2);
    std::vector<int32_t> adx, aix;
    auto record = [&] {
        ZoSound_Server();
        adx.push_back(ZoAdxPort_GetStatus(0));
        aix.push_back(ZoAdxPort_GetStatus(1));
    };
    ZoAdxPort_StartAfs(0, kPartition, kJingle, false, 0, 0);
    ZoAdxPort_StartAfs(1, kPartition, kTwoTracks, false, 0, 0);
    record();
    Pump(2);
    record();
    (void)Pull(1024);
    record();
    (void)Pull(8192);
    record();
    ZoAdxPort_StartAfs(0, kPartition, kDamaged, false, 0, 0);
    ZoAdxPort_StartAfs(1, kPartition, kDamaged, false, 0, 0);
    Pump(2);
    record();
    ZoAdxPort_Stop(0);
    ZoAdxPort_Stop(1);
    record();
    const std::vector<int32_t> expectedAdx = {1, 2, 3, 5, 6, 0};
    const std::vector<int32_t> expectedAix = {2, 2, 3, 5, 6, 0};
    EXPECT_EQ(adx, expectedAdx);
    EXPECT_EQ(aix, expectedAix);
}

TEST_F(AdxPortTest, TrackFadesRunPerTrackWithCheckedIndexes) {
    CreateMusicPort(1, 2);
    StartAndPrepare(1, kTwoTracks);
    for (int32_t track : {2, 3, 100}) EXPECT_EQ(ZoAdxPort_Fade(1, 10, 0.0f, false, track), 1) << track;
    EXPECT_EQ(ZoAdxPort_GetAttenuation(1, 2), 0);
    EXPECT_EQ(ZoAdxPort_Fade(1, 10, 0.0f, false, 1), 0);
    EXPECT_EQ(ZoAdxPort_IsFading(1, 1), 1);
    EXPECT_EQ(ZoAdxPort_IsFading(1, 0), 0);
    Pump(5);
    EXPECT_NEAR(ZoAdxPort_GetVolume(1, 1), 0.5f, 0.02f);
    EXPECT_EQ(ZoAdxPort_GetVolume(1, 0), 1.0f);
    Pump(5);
    EXPECT_EQ(ZoAdxPort_GetAttenuation(1, 1), -960);
    EXPECT_EQ(ZoAdxPort_IsFading(1, 1), 0);
    EXPECT_EQ(zo::Port(1)->GetFlags() & ZO_ADX_TRACK_FADING, 0u);
    EXPECT_EQ(ZoAdxPort_GetStatus(1), ZO_ADX_STATUS_PREP);  // a track fade never stops the stream
    // SetVolume on a track cancels that track's fade only.
    ZoAdxPort_Fade(1, 10, 0.0f, false, 0);
    ZoAdxPort_Fade(1, 10, 0.0f, false, 1);
    ZoAdxPort_SetVolume(1, 1.0f, 0);
    EXPECT_EQ(ZoAdxPort_IsFading(1, 0), 0);
    EXPECT_EQ(ZoAdxPort_IsFading(1, 1), 1);
}

TEST_F(AdxPortTest, StartByNameWithoutAFileServerIsRefused) {
    CreateMusicPort(0);
    EXPECT_EQ(ZoAdxPort_StartFile(0, "sound.afs", "afs+", false, 0, 0), 1);
    ZoAdxPort_Stop(0);
    VoFileServerDestroy();
    testsupport::PrintCapture capture;
    EXPECT_EQ(ZoAdxPort_StartFile(0, "sound.afs", "afs+", false, 0, 0), 0);
    EXPECT_THAT(capture.Text(), testing::HasSubstr("File server does not exist."));
    capture.Clear();
    EXPECT_EQ(ZoAdxPort_StartFile(1, "sound.afs", "afs+", false, 0, 0), 0);
    EXPECT_THAT(capture.Text(), testing::HasSubstr("[Zo] ADX & AIX handle is not create.\n"));
}

class AdxPortOneFileTest : public AdxPortTest {
protected:
    AdxPortOneFileTest() : AdxPortTest({xaudio2::DeviceMode::Manual, 1}) {}
};

TEST_F(AdxPortOneFileTest, StartByNameIsRefusedAtTheOpenStreamMaximum) {
    CreateMusicPort(0);
    CreateMusicPort(1);
    m_Dir.Write("afs/music.adx", Tone(4800, true));
    EXPECT_EQ(ZoAdxPort_StartFile(0, "music.adx", "afs+", false, 0, 0), 1);
    testsupport::PrintCapture capture;
    EXPECT_EQ(ZoAdxPort_StartFile(1, "music.adx", "afs+", false, 0, 0), 0);
    EXPECT_THAT(capture.Text(), testing::HasSubstr("[Zo] max open file over of ADX stream.\n"));
    // AFS starts are not counted against the maximum.
    EXPECT_EQ(ZoAdxPort_StartAfs(1, kPartition, kJingle, false, 0, 0), 1);
    Pump(2);
    EXPECT_EQ(ZoAdxPort_GetStatus(0), ZO_ADX_STATUS_PREP);
}

// The sound layer and the ADX system over the manual device, three ports not yet made.
bool BringLayerUp(int32_t maxOpenFiles) {
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
    ZoSoundConfig config{0, 3, nullptr, 0, {{32, 16, 256, 0, 0, 0, 1}}};
    VoAdxConfig adx{};
    adx.maxOpenFiles = maxOpenFiles;
    return ZoSound_Initialize(&config) == 0 && VoAdxInit(&adx, 0, 15) == 1;
}

TEST(AdxPortLayer, PortCountOverTheOpenFileMaximumWarns) {
    zo::SetOutputThreadsForTest(false);
    ASSERT_TRUE(BringLayerUp(2));
    {
        testsupport::PrintCapture capture;
        ZoSound_CreatePorts();
        EXPECT_THAT(capture.Text(), testing::HasSubstr("[Zo] warning: ADX port number is over ADX max open file."));
    }
    ZoSound_Finalize();
    VoAdxShutdown();
    zo::SetOutputThreadsForTest(true);
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
}

// Both shutdown orders, with the stream output's thread running and a stream playing.
TEST(AdxPortLayer, EitherShutdownOrderIsSafe) {
    for (bool layerFirst : {true, false}) {
        SCOPED_TRACE(layerFirst ? "sound layer first" : "ADX system first");
        ASSERT_TRUE(BringLayerUp(7));
        ZoSound_CreatePorts();
        ASSERT_TRUE(cri::StreamOutputHasVoice());
        ASSERT_EQ(ZoAdxPort_Create(0, 2, 48000, 1, nullptr, 0, 0), 0);
        const std::string music = Tone(48000, true);
        ZoAdxPort_StartMem(0, music.data(), static_cast<int32_t>(music.size()));
        std::vector<float> out(1024);
        xaudio2::RenderMix(ZoAudio_GetMasteringVoice(), out.data(), 512);
        if (layerFirst) {
            ZoSound_Finalize();
            EXPECT_EQ(ZoAudio_GetEngine(), nullptr);
            ZoSound_Server();  // ports still there, their streams still served
            VoAdxShutdown();
        } else {
            VoAdxShutdown();
            EXPECT_EQ(ZoSound_TestFlags(ZO_SOUND_PORT_TABLE), 0);
            EXPECT_EQ(ZoAdxPort_HasPlayer(0), 0);
            ZoSound_Server();
            ZoSound_Finalize();
        }
        EXPECT_FALSE(cri::StreamOutputHasVoice());
        EXPECT_EQ(zo::Port(0), nullptr);
        EXPECT_EQ(ZoSe_GetInstance(), nullptr);
    }
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
}

DWORD g_FakeMs = 0;
DWORD FakeClock() {
    return g_FakeMs;
}

class AdxPortNoDeviceTest : public AdxPortTest {
protected:
    AdxPortNoDeviceTest() : AdxPortTest({xaudio2::DeviceMode::Null, 7}) {}
};

TEST_F(AdxPortNoDeviceTest, JinglesEndOnTheSilentOutputsClock) {
    EXPECT_FALSE(cri::StreamOutputHasVoice());
    auto* manager = static_cast<ZoSePackageManager30Win*>(ZoSe_GetInstance());
    auto* silent = dynamic_cast<CriSmpSoundOutputDummy*>(manager->GetOutput());
    ASSERT_NE(silent, nullptr);
    mmtimer::SetClockForTest(FakeClock);
    silent->Tick();
    CreateMusicPort(2);
    StartAndPrepare(2, kJingle);  // 0.1 s
    for (int tick = 0; tick < 9; ++tick) {
        g_FakeMs += 10;
        silent->Tick();
    }
    Pump();
    EXPECT_EQ(ZoAdxPort_GetStatus(2), ZO_ADX_STATUS_PLAYING);
    for (int tick = 0; tick < 3; ++tick) {
        g_FakeMs += 10;
        silent->Tick();
    }
    Pump();
    EXPECT_EQ(ZoAdxPort_GetStatus(2), ZO_ADX_STATUS_PLAYEND);
    mmtimer::SetClockForTest(nullptr);
}

}  // namespace
