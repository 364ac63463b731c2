// ALSA's own error output while the audio device is opened: taken by the capture scope (nothing on
// standard error), and ALSA's printing given back after it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/xaudio2/alsa_errors.h"

namespace {

// snd_pcm_open of <alsa/pcm.h>; an unknown device name always makes ALSA report an error.
using AlsaPcmOpen = int (*)(void** pcm, const char* name, int stream, int mode);

int OpenUnknownPcm(void* library) {
    auto open = reinterpret_cast<AlsaPcmOpen>(dlsym(library, "snd_pcm_open"));
    if (open == nullptr) return 0;
    void* pcm = nullptr;
    return open(&pcm, "vo_no_such_pcm", 0, 0);
}

}  // namespace

TEST(AlsaErrorCapture, TakesAlsasMessagesWhileItLivesAndGivesThemBackAfter) {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || dlsym(library, "snd_pcm_open") == nullptr) {
        if (library != nullptr) dlclose(library);
        GTEST_SKIP() << "ALSA's library is not installed";
    }
    {
        testing::internal::CaptureStderr();
        xaudio2::AlsaErrorCapture capture;
        ASSERT_TRUE(capture.Active());
        EXPECT_NE(OpenUnknownPcm(library), 0) << "an unknown device opened";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "ALSA printed while captured";
        EXPECT_GT(capture.Count(), 0);
        EXPECT_NE(capture.Text().find("vo_no_such_pcm"), std::string::npos) << capture.Text();
    }
    testing::internal::CaptureStderr();
    EXPECT_NE(OpenUnknownPcm(library), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vo_no_such_pcm"), std::string::npos)
        << "ALSA's own handler was not given back";
    dlclose(library);
}
