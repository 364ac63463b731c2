// A started scene graphics layer over a small work area of its own, for tests of the objects that
// need its heaps, frame memory and object manager.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "scenegfx/system/ka_system.h"

namespace testsupport {

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Block used by SetUp; tests change it before calling StartLayer again.
    static KaInitBlock SmallLayerBlock();

private:
    void* m_Area = nullptr;
};

}  // namespace testsupport
