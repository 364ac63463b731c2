// Drawable effect nodes over the capture device: the nodes of node_builder.h, the global draw
// manager, and the runtime generator seeded per test.
#pragma once

#include "../core/draw/draw_fixture.h"
#include "node_builder.h"

namespace nodetest {

class EffectNodeTest : public drawtest::DrawDeviceTest, protected NodeBuilder {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        DrawDeviceTest::SetUp();
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
        ASSERT_TRUE(QmxQuimbelDrawManager_CreateGlobal(512));
        QmxSetRandSeed(kSeed);
        FakeAssist::calls = 0;
        m_Draws.clear();
    }
    void TearDown() override {
        ClearNodes();
        QmxQuimbelDrawManager_DestroyGlobal();
        QmxDestroyEscDispatcher();
        DrawDeviceTest::TearDown();
    }
};

}  // namespace nodetest
