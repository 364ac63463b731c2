// A started scene graphics layer over a small work area of its own (1280 x 720, four user
// parameters unless a fixture asks for more), with an effect-runtime heap for the environments' runtime objects, for tests of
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
    // heapScale multiplies the object, general and effect-runtime heaps and the temp area (for
    // fixtures that build many large environments or draw many primitive runs a frame).
    explicit LayerSession(int32_t userParamCount = 4, int32_t heapScale = 1);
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
        m_Session = std::make_unique<LayerSession>(m_LayerUserParams, m_LayerHeapScale);
        ASSERT_TRUE(m_Session->Started());
    }
    void TearDown() override { m_Session.reset(); }
    // Read by SetUp: a derived fixture's constructor may raise it.
    int32_t m_LayerUserParams = 4;
    int32_t m_LayerHeapScale = 1;

private:
    std::unique_ptr<LayerSession> m_Session;
};

}  // namespace testsupport
