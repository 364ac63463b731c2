// The sound manager over the real layers: the package manager with a sheet from a bank file, the
// ADX ports over AFS partitions of encoded streams, and the mix read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/cri/vo_adx.h"
#include "framework/file/vo_file_server.h"
#include "game/bank_names.h"
#include "platform/cri/cri_stream.h"
#include "platform/xaudio2/xaudio2.h"
#include "sound/cri_smp_sound_output.h"
#include "sound/cri_smp_sound_output_xaudio2.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_script.h"
#include "sound/zo_adx_port.h"
#include "sound/zo_audio.h"
#include "sound/zo_se_package_manager_30win.h"
#include "sound/zo_sound.h"
#include "datakit/bank_writer.h"
#include "support/framework/print_capture.h"
#include "datakit/adx_encoder.h"
#include "datakit/afs_writer.h"
#include "datakit/cue_sheet_bank.h"
#include "datakit/cue_sheet_writer.h"
#include "support/platform/win32/temp_dir.h"

namespace {

constexpr int32_t kLayersBank = 106;  // package 2

std::string LayersTone(uint32_t samples) {
    testsupport::AdxEncodeOptions options;
    options.loop = true;
    options.loopStart = samples / 4;
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < 2; ++c) pcm.push_back(testsupport::SineSamples(samples, 440.0, 48000, 12000.0));
    return testsupport::EncodeAdx(pcm, options);
}

std::vector<uint8_t> LayersBankFile() {
    const auto block = testsupport::BuildCueBlock(
        testsupport::BuildCueSheet(testsupport::ConstantCueSheet(0, 8000, 4800, true)));
    return testsupport::BankImage(testsupport::CueSheetBankLists(block)).bytes();
}

class SoundMgrLayersTest : public testing::Test {
protected:
    void SetUp() override {
        m_SavedDir = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        const std::string music = LayersTone(9600);
        m_Dir.Write("afs/bgm.afs", testsupport::BuildAfs({{"a.adx", music}, {"b.adx", music}}));
        m_Dir.Write("afs/jingle.afs", testsupport::BuildAfs({{"j.adx", music}}));
        m_Dir.Write("afs/voice_en.afs", testsupport::BuildAfs({{"v.adx", music}}));
        WriteBank(LayersBankFile());
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
        zo::SetOutputThreadsForTest(false);
        cri::SetStreamOutputThreadForTest(false);
        VoFileServerCreate();
        VoFileServerAssign("afs+", 1, "./afs/", 1);
        VoFileServerAssign("data+", 1, "./data/", 0);
        ZoSoundConfig config{0, 3, nullptr, 0, {{32, 16, 256, 0, 0, 0, 1}}};
        ASSERT_EQ(ZoSound_Initialize(&config), 0);
        VoAdxConfig adx{};
        adx.maxOpenFiles = 7;
        ASSERT_EQ(VoAdxInit(&adx, 0, 15), 1);
        ZoSound_CreatePorts();
        SoundMgr_Init();
        SoundMgr_Update();
    }
    void TearDown() override {
        SoundMgr_Shutdown();
        ZoSound_Finalize();
        VoAdxShutdown();
        VoFileServerDestroy();
        cri::SetStreamOutputThreadForTest(true);
        zo::SetOutputThreadsForTest(true);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
        std::filesystem::current_path(m_SavedDir);
    }
    void WriteBank(const std::vector<uint8_t>& bytes) {
        m_Dir.Write(std::string("data/") + kBankNames[kLayersBank] + ".bnk",
                    std::string(bytes.begin(), bytes.end()));
    }
    static double MixEnergy(int32_t frames) {
        double sum = 0.0;
        std::vector<float> chunk(2 * 512);
        auto* manager = dynamic_cast<ZoSePackageManager30Win*>(ZoSe_GetInstance());
        auto* output =
            manager != nullptr ? dynamic_cast<CriSmpSoundOutputXAudio2*>(manager->GetOutput()) : nullptr;
        for (int32_t done = 0; done < frames; done += 512) {
            VoAdxService();
            ZoSound_Server();
            cri::ServiceStreamOutput();
            // The output threads are off: the package manager's mix is queued by hand.
            if (output != nullptr) output->SubmitBuffer();
            xaudio2::RenderMix(ZoAudio_GetMasteringVoice(), chunk.data(), 512);
            for (float sample : chunk) sum += static_cast<double>(sample) * sample;
        }
        return sum;
    }

    testsupport::TempDir m_Dir;
    std::filesystem::path m_SavedDir;
    testsupport::PrintCapture m_Print;
};

TEST_F(SoundMgrLayersTest, MusicAndABankedSoundEffectReachTheMix) {
    EXPECT_LT(MixEnergy(2048), 1e-9) << "silence before anything plays";
    SoundMgr_ScriptPlayBGM(0x1);
    EXPECT_EQ(SoundMgr_GetCurrentBGMStream(), 1);
    EXPECT_GT(MixEnergy(4096), 1.0) << "the music plays from partition 0";
    SoundMgr_StopBGMNow();
    MixEnergy(8192);  // what the outputs had queued
    EXPECT_LT(MixEnergy(2048), 1e-9);

    // The jingle's default stop of one frame mutes the stream and leaves it running.
    SoundMgr_ScriptPlayJingle(0x20000);
    EXPECT_GT(MixEnergy(4096), 1.0);
    SoundMgr_ScriptStopJingle();
    MixEnergy(1024);
    EXPECT_EQ(ZoAdxPort_GetVolume(SOUND_MGR_JINGLE_STREAM, -1), 0.0f);
    EXPECT_EQ(ZoAdxPort_GetStatus(SOUND_MGR_JINGLE_STREAM), ZO_ADX_STATUS_PLAYING);
    SoundMgr_StopStream(SOUND_MGR_JINGLE_STREAM);
    MixEnergy(8192);

    ASSERT_EQ(SoundMgr_LoadBank(kLayersBank, nullptr, 0, 0), 1);
    const int32_t sheet = SoundMgr_GetCueSheetId(2);
    EXPECT_NE(sheet, 0);
    const int32_t port = SoundMgr_AllocSEPort();
    SoundMgr_PlaySEOnPort(port, 0x20000, 1.0f);
    EXPECT_GT(MixEnergy(2048), 1e-3) << "the banked cue plays";
    EXPECT_EQ(SoundMgr_IsSEPortPlaying(port), 2);
    SoundMgr_UnloadBank(kLayersBank, 0);
    EXPECT_EQ(SoundMgr_GetCueSheetId(2), 0);
}

TEST_F(SoundMgrLayersTest, BankFilesThatDoNotHoldUpLeaveThePackageUnloaded) {
    WriteBank({});
    EXPECT_EQ(SoundMgr_LoadBank(kLayersBank, nullptr, 0, 0), 0);
    EXPECT_EQ(SoundMgr_LoadBank(140, nullptr, 0, 0), 0) << "a bank without a file";
    EXPECT_NE(m_Print.Text().find("cannot be opened"), std::string::npos);

    const std::vector<uint8_t> valid = LayersBankFile();
    std::mt19937 random(69);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = valid;
        if (round % 3 == 0) {
            damaged.resize(random() % valid.size());
        } else {
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        }
        WriteBank(damaged);
        m_Print.Clear();
        const int32_t loaded = SoundMgr_LoadBank(kLayersBank, nullptr, 0, 0);
        if (loaded == 0) {
            EXPECT_EQ(SoundMgr_GetCueSheetId(2), 0) << round;
            EXPECT_FALSE(m_Print.Text().empty()) << "refused with a message, round " << round;
        } else {
            EXPECT_NE(SoundMgr_GetCueSheetId(2), 0) << round;
        }
        SoundMgr_PlaySE(0x20000, 1.0f);
        SoundMgr_UnloadBank(kLayersBank, 0);
    }
    WriteBank(valid);
    EXPECT_EQ(SoundMgr_LoadBank(kLayersBank, nullptr, 0, 0), 1) << "the heap took every refused buffer back";
}

}  // namespace
