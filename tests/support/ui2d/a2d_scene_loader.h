// Real 2D animation data for tests that play slots: a database and one set archive per set, each
// scene a plain animation of the given length, written into the data folder and loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/ui2d/ui2d_data_session.h"

namespace testsupport {

class TempDir;

struct A2dSetScenes {
    uint32_t setId = 0;
    std::vector<uint32_t> sceneIds;
};

// Needs a started Ui2dDataSession on the same folder (it frees the database when it stops).
testing::AssertionResult LoadA2dScenes(const TempDir& dataFolder, const std::vector<A2dSetScenes>& sets,
                                       float frames);

// A data session on the folder with the slot table set up and a plain scene loaded for every
// scene the given slots play. Start it before anything else the test sets up: the session sets
// the frame timer and the pause level (the working folder is the test's again once loaded).
class A2dSlotData {
public:
    A2dSlotData() = default;
    ~A2dSlotData() { Stop(); }
    A2dSlotData(const A2dSlotData&) = delete;
    A2dSlotData& operator=(const A2dSlotData&) = delete;

    testing::AssertionResult Start(const TempDir& dataFolder, const std::vector<int32_t>& slots,
                                   float frames);
    void Stop() { m_Session.Stop(); }

private:
    Ui2dDataSession m_Session;
};

}  // namespace testsupport
