#include "app/frame_capture_triggers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/frame_capture.h"
#include "platform/d3d9/d3d9_device.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

namespace fs = std::filesystem;

TEST(FrameCaptureTriggers, TakesNameDelayAndTheRestOfTheEntryAsItsText) {
    std::vector<std::string> refusals;
    const std::vector<FrameCaptureTrigger> triggers = FrameCapture_ParseTriggers(
        "bosses:20:stage3: echopulse phase tentacles;;soldier_E06-a:0:enemy created: id 7 type 12 E06;last:100000:x;",
        &refusals);
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[0].name, "bosses");
    EXPECT_EQ(triggers[0].delayFrames, 20u);
    EXPECT_EQ(triggers[0].text, "stage3: echopulse phase tentacles");
    EXPECT_EQ(triggers[1].name, "soldier_E06-a");
    EXPECT_EQ(triggers[1].delayFrames, 0u);
    EXPECT_EQ(triggers[1].text, "enemy created: id 7 type 12 E06");
    EXPECT_EQ(triggers[2].delayFrames, kFrameCaptureMaxTriggerDelay);
}

TEST(FrameCaptureTriggers, RefusesEachBadEntryByNameAndKeepsTheOthers) {
    struct Case {
        const char* entry;
        const char* why;  // part of the refusal's message
    };
    const Case cases[] = {
        {"no_fields", "not name:delay:text"},
        {"one:20", "not name:delay:text"},
        {":20:text", "no capture name"},
        {"../up:20:text", "letters, digits"},
        {"sub/dir:20:text", "letters, digits"},
        {"sp ace:20:text", "letters, digits"},
        {"good:20:text", "taken by an earlier entry"},  // the case list starts with a "good" entry
        {"a:-1:text", "whole number of frames"},
        {"b:+5:text", "whole number of frames"},
        {"c::text", "whole number of frames"},
        {"d:1.5:text", "whole number of frames"},
        {"e:100001:text", "whole number of frames"},
        {"f:99999999999999999999999:text", "whole number of frames"},
        {"g:nan:text", "whole number of frames"},
        {"h:20:", "no log text"},
    };
    std::string entries = "good:1:kept";
    for (const Case& c : cases) entries += std::string(";") + c.entry;
    entries += ";after:2:kept too";
    std::vector<std::string> refusals;
    const std::vector<FrameCaptureTrigger> triggers = FrameCapture_ParseTriggers(entries, &refusals);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].name, "good");
    EXPECT_EQ(triggers[1].name, "after");
    ASSERT_EQ(refusals.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& refusal = refusals[i];
        EXPECT_NE(refusal.find(std::string("\"") + cases[i].entry + "\" refused"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(cases[i].why), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(kFrameCaptureTriggersVariable), std::string::npos) << refusal;
    }
}

TEST(FrameCaptureTriggers, ARefusalShowsAShortPrintableEntry) {
    std::vector<std::string> refusals;
    FrameCapture_ParseTriggers(std::string("bad\x01\nname:") + std::string(500, 'x'), &refusals);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].find('\n'), std::string::npos);
    EXPECT_EQ(refusals[0].find('\x01'), std::string::npos);
    EXPECT_LT(refusals[0].size(), 200u);
}

// Damaged lists: every entry is taken or refused, and what is taken is a usable trigger.
TEST(FrameCaptureTriggers, DamagedListsGiveUsableTriggersOrRefusals) {
    const std::string valid = "soldiers:30:stage2: E06 transforms;vehicles:0:stage2: vehicles;bosses:20:stage3: a:b";
    testsupport::SeededMutator mutator(192);
    size_t refused = 0;
    for (int i = 0; i < 800; ++i) {
        const std::string damaged = mutator.Damage(valid, 6, 0, i % 4 == 0);
        std::vector<std::string> refusals;
        const std::vector<FrameCaptureTrigger> triggers = FrameCapture_ParseTriggers(damaged, &refusals);
        size_t entries = 0;
        for (size_t at = 0; at <= damaged.size();) {
            const size_t end = std::min(damaged.find(';', at), damaged.size());
            entries += end > at ? 1 : 0;
            at = end + 1;
        }
        EXPECT_EQ(triggers.size() + refusals.size(), entries) << damaged;
        std::set<std::string> names;
        for (const FrameCaptureTrigger& trigger : triggers) {
            EXPECT_TRUE(names.insert(trigger.name).second) << damaged;
            EXPECT_FALSE(trigger.name.empty());
            EXPECT_EQ(trigger.name.find_first_not_of(
                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
                      std::string::npos);
            EXPECT_LE(trigger.delayFrames, kFrameCaptureMaxTriggerDelay);
            EXPECT_FALSE(trigger.text.empty());
            EXPECT_EQ(trigger.text.find(';'), std::string::npos);
        }
        for (const std::string& refusal : refusals) EXPECT_EQ(refusal.rfind(kFrameCaptureTriggersVariable, 0), 0u);
        refused += refusals.size();
    }
    EXPECT_GT(refused, 0u) << "the damage never reached an entry";
}

// A log line holding a trigger's text requests its capture once, written after its delay.
class FrameCaptureTriggerRun : public testing::Test {
protected:
    void SetUp() override {
        m_Folder = fs::temp_directory_path() / ("vo_capture_triggers_" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        setenv(kFrameCaptureVariable, m_Folder.c_str(), 1);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 36;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &m_Device), D3D_OK);
    }
    void TearDown() override {
        FrameCapture_SetTriggers({});
        unsetenv(kFrameCaptureVariable);
        if (m_Device != nullptr) m_Device->Release();
        fs::remove_all(m_Folder);
    }
    // The presents it takes until the capture is in the folder (at most `limit`; -1 when none is).
    int PresentsUntil(const std::string& name, int limit) {
        for (int present = 1; present <= limit; ++present) {
            FrameCapture_BeforePresent(m_Device);
            if (fs::exists(m_Folder / (name + ".ppm"))) return present;
        }
        return -1;
    }

    fs::path m_Folder;
    IDirect3DDevice9* m_Device = nullptr;
};

TEST_F(FrameCaptureTriggerRun, ALineWithTheTextRequestsTheCaptureOnceAfterItsDelay) {
    std::vector<std::string> refusals;
    FrameCapture_SetTriggers(
        FrameCapture_ParseTriggers("trigger_late:3:stage2: vehicles;trigger_now:0:enemy created: id 4 ", &refusals));
    ASSERT_TRUE(refusals.empty());
    FrameCapture_OnLogLine("stage2: soldiers\n");
    FrameCapture_OnLogLine("enemy created: id 40 type 1 E02\n");  // "id 4 " is not in it
    EXPECT_EQ(PresentsUntil("trigger_late", 6), -1);
    EXPECT_EQ(PresentsUntil("trigger_now", 1), -1);
    FrameCapture_OnLogLine("[Lua] stage2: vehicles\n");
    EXPECT_EQ(PresentsUntil("trigger_late", 6), 4) << "three presents pass before the one captured";
    FrameCapture_OnLogLine("enemy created: id 4 type 9 E09\n");
    EXPECT_EQ(PresentsUntil("trigger_now", 1), 1);
    // Fired triggers stay fired.
    fs::remove(m_Folder / "trigger_late.ppm");
    FrameCapture_OnLogLine("stage2: vehicles\n");
    EXPECT_EQ(PresentsUntil("trigger_late", 8), -1);
}

// The variable's good entries apply beside a refused one.
TEST_F(FrameCaptureTriggerRun, TheEnvironmentsTriggersAreReadAtStart) {
    setenv(kFrameCaptureTriggersVariable, "env_fires:1:stage3: start;bad entry", 1);
    FrameCapture_ReadTriggers();
    unsetenv(kFrameCaptureTriggersVariable);
    FrameCapture_OnLogLine("stage3: start\n");
    EXPECT_EQ(PresentsUntil("env_fires", 4), 2);
}

}  // namespace
