/*
 * Checks the registry that holds one KaEnv pointer for each render channel, and how selecting a
 * channel moves the current index and the current environment together. The environments are
 * locals of each test, while the registry and the current environment outlive it, so the fixture
 * resets both after each test.
 */
#include <gtest/gtest.h>

#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"

namespace {

class RenderChannelRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        // The test's environments are already destroyed when this runs, so each slot is cleared
        // before the next test can read an old pointer.
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) RenderChannel_RegisterEnv(channel, nullptr);
        RenderChannel_Select(0);
        KaSetCurrentEnv(nullptr);
    }
};

TEST_F(RenderChannelRegistry, ChannelsAnswerTheirRegisteredEnvironments) {
    KaEnv first(4);
    KaEnv last(4);
    RenderChannel_RegisterEnv(11, &first);
    RenderChannel_RegisterEnv(73, &last);
    RenderChannel_RegisterEnv(74, &first);  // past the last channel: ignored

    EXPECT_EQ(RenderChannel_GetEnv(11), &first);
    EXPECT_EQ(RenderChannel_GetEnv(73), &last);
    EXPECT_EQ(RenderChannel_GetEnv(74), nullptr);
    EXPECT_EQ(RenderChannel_GetEnv(12), nullptr);
    EXPECT_EQ(RenderEnv_GetEffectEnv(&first), first.GetRuntimeEnv());
    EXPECT_EQ(RenderEnv_GetEffectEnv(nullptr), nullptr);
}

TEST_F(RenderChannelRegistry, SelectMakesTheChannelAndItsEnvironmentCurrent) {
    KaEnv env(4);
    RenderChannel_RegisterEnv(55, &env);

    EXPECT_EQ(RenderChannel_Select(55), &env);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 55);
    EXPECT_EQ(KaGetCurrentEnv(), &env);
    EXPECT_EQ(RenderChannel_GetEnv(-1), &env);  // negative: the current channel

    // A refused select leaves both halves of the earlier selection in place: 80 is past the last
    // channel, 73, so 55 stays current.
    EXPECT_EQ(RenderChannel_Select(80), nullptr);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 55);
    EXPECT_EQ(KaGetCurrentEnv(), &env);

    EXPECT_EQ(RenderChannel_Select(3), nullptr);  // nothing registered there: nothing changes
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 55);
    EXPECT_EQ(KaGetCurrentEnv(), &env);

    RenderChannel_RegisterEnv(55, nullptr);  // the current channel goes: none is current
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), -1);
    EXPECT_EQ(RenderChannel_GetEnv(-1), nullptr);
}

}  // namespace
