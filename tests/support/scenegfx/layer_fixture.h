// A started scene graphics layer over a small work area of its own (1280 x 720, four user
// parameters), with an effect-runtime heap for the environments' runtime objects, for tests of
// the objects that need the layer's heaps, frame memory and object manager.
#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "scenegfx/system/ka_system.h"

namespace testsupport {

class EffectHeap;

class LayerSession {
public:
    LayerSession();
    ~LayerSession();
    LayerSession(const LayerSession&) = delete;
    LayerSession& operator=(const LayerSession&) = delete;
    bool Started() const { return m_Started; }

private:
    void* m_Area = nullptr;
    std::unique_ptr<EffectHeap> m_Heap;
    bool m_Started = false;
};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Session = std::make_unique<LayerSession>();
        ASSERT_TRUE(m_Session->Started());
    }
    void TearDown() override { m_Session.reset(); }

private:
    std::unique_ptr<LayerSession> m_Session;
};

}  // namespace testsupport
