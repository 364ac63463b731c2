// A sound manager over the recording package manager and ports, with a game manager whose state
// and frame count the test sets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound_mgr.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/sound/sound_fakes.h"

namespace soundtest {

class SoundMgrTest : public testing::Test {
protected:
    void SetUp() override {
        SoundMgr_Init();
        m_Ports.Take();
        m_Print.Clear();
    }
    void TearDown() override { SoundMgr_Shutdown(); }

    // The SE plays since the last call as "port:cue@volume".
    std::vector<std::string> TakePlays() {
        std::vector<std::string> out;
        for (const ZoSePlayRequest& play : m_Package.plays) {
            char text[64];
            std::snprintf(text, sizeof(text), "%d:%x@%.3f", play.port, play.cueNumber,
                          static_cast<double>(play.volume));
            out.emplace_back(text);
        }
        m_Package.plays.clear();
        return out;
    }

    testsupport::FakePackageManager m_Package;
    testsupport::RecordingPorts m_Ports;
    testsupport::FakeGameMgr m_Game;
    testsupport::PrintCapture m_Print;
};

}  // namespace soundtest
