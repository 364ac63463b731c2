// The game's start-up without a window or device: the file server the framework would make, a
// null audio device, and a captured debug printer; everything is undone afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/file/vo_file_server.h"
#include "framework/memory/arena.h"
#include "platform/cri/cri_stream.h"
#include "platform/xaudio2/xaudio2.h"
#include "sound/cri_smp_sound_output.h"
#include "support/framework/print_capture.h"

class HeadlessGame : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Null);
        zo::SetOutputThreadsForTest(false);
        cri::SetStreamOutputThreadForTest(false);
        VoFileServerCreate();
    }
    void TearDown() override {
        VoFileServerDestroy();
        cri::SetStreamOutputThreadForTest(true);
        zo::SetOutputThreadsForTest(true);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
    }

    // Each text found after the previous one in the captured output.
    static testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
        size_t at = 0;
        for (const std::string& part : parts) {
            const size_t found = text.find(part, at);
            if (found == std::string::npos) return testing::AssertionFailure() << "missing or out of order: " << part;
            at = found + part.size();
        }
        return testing::AssertionSuccess();
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    testsupport::PrintCapture m_Print;
};
