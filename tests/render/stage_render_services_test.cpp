// The stage-rendering services: their answers without a manager, what they pass on to a
// registered one (and what they hold back), and the shader-program load without sources.
#include <gtest/gtest.h>

#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "render/shader_program_load.h"
#include "render/light/shadow_mgr.h"
#include "support/render/recording_render.h"

namespace {

// With nothing registered, every service called here has to give a fixed answer or do nothing; the
// two calls that fill an array must still write it.
TEST(StageRenderServices, AnswersWithoutManagers) {
    // The 9s stand for stale data: a getter that returned early without writing would leave them
    // and fail the checks for (0, 1, 0, 1).
    float direction[4] = {9, 9, 9, 9};
    LightMgr_GetLightDirection(direction);
    EXPECT_FLOAT_EQ(direction[0], 0.0f);
    EXPECT_FLOAT_EQ(direction[1], 1.0f);
    EXPECT_FLOAT_EQ(direction[2], 0.0f);
    EXPECT_FLOAT_EQ(direction[3], 1.0f);
    float param[3] = {9, 9, 9};
    EXPECT_EQ(LightMgr_GetLightParamA(param), 0);
    EXPECT_FLOAT_EQ(param[0] + param[1] + param[2], 0.0f);
    // The first getter has already zeroed the array, so one element is dirtied again to show that
    // the second getter clears it by itself.
    param[1] = 9;
    EXPECT_EQ(LightMgr_GetLightParamB(param), 0);
    EXPECT_FLOAT_EQ(param[1], 0.0f);
    LightMgr_SetLightScene(2);
    LightMgr_Finish();
    LightMgr_ResetAll();
    EXPECT_EQ(LightMgr_GetTarget(), nullptr);

    EXPECT_EQ(ShadowMgr_IsMapActive(0), 0);
    EXPECT_EQ(ShadowMgr_GetMapCount(1), 0);
    EXPECT_EQ(ShadowMgr_GetCasterEnv(0, 0), nullptr);
    ShadowMgr_ResetMap(0);
    ShadowMgr_SetMapActive(0, 1);
    ShadowMgr_BeginCaster(nullptr);
    ShadowMgr_EndReceiver(nullptr);

    EXPECT_EQ(RenderChannel_CreateTarget(6, 64, 64, 0), 0);
    EXPECT_EQ(RenderChannel_GetTargetTexture(6, 0), nullptr);
    RenderChannel_ReleaseTarget(6);
}

TEST(StageRenderServices, RegisteredManagersAreReachedAndBoundsHeld) {
    testsupport::RecordingShadowMgr shadow;
    testsupport::RecordingLightMgr light;
    // The recorder's own address serves as a recognisable non-null pointer. It is only compared
    // here, so it need not point to a real KaEnv.
    KaEnv* marker = reinterpret_cast<KaEnv*>(&shadow);
    for (auto& map : shadow.casters)
        for (KaEnv*& env : map) env = marker;
    struct Case {
        int32_t map, i;
        bool reached;
    };
    // Both indices accept 0 and 1. The refused cases put 2 and -1 in each position in turn, so a
    // check missing on one side of one index shows up.
    const Case cases[] = {{0, 0, true}, {1, 1, true}, {0, 2, false}, {2, 0, false}, {-1, 0, false}, {0, -1, false}};
    for (const Case& c : cases) {
        shadow.calls.clear();
        EXPECT_EQ(ShadowMgr_GetCasterEnv(c.map, c.i), c.reached ? marker : nullptr) << c.map << " " << c.i;
        // A refused index must be turned away before the manager is called, hence no recorded call
        // and not just a null result.
        EXPECT_EQ(shadow.calls.size(), c.reached ? 1u : 0u);
    }
    shadow.calls.clear();
    ShadowMgr_BeginReceiver(nullptr);
    ShadowMgr_BeginCaster(nullptr);
    EXPECT_TRUE(shadow.calls.empty()) << "no null environment is handed on";
    light.direction[2] = 0.5f;
    float direction[4] = {};
    LightMgr_GetLightDirection(direction);
    EXPECT_FLOAT_EQ(direction[2], 0.5f);
    LightMgr_SetLightScene(3);
    LightMgr_ResetAll();
    // LightMgr_Finish is not called in this test, so the one finish counted comes out of the two
    // calls above, and the reset adds no scene of its own.
    EXPECT_EQ(light.scenes, std::vector<int32_t>{3});
    EXPECT_EQ(light.finishCount, 1);
}

TEST(StageRenderServices, ChannelTargetsOnlyForChannelsInRange) {
    testsupport::RecordingRenderChannels channels(2);
    EXPECT_EQ(RenderChannel_CreateTarget(10, 2048, 1024, 0), 1);
    EXPECT_EQ(RenderChannel_CreateTarget(74, 16, 16, 0), 0);
    EXPECT_EQ(RenderChannel_CreateTarget(-1, 16, 16, 0), 0);
    RenderChannel_ReleaseTarget(80);
    RenderChannel_ReleaseTarget(10);
    EXPECT_EQ(RenderChannel_GetTargetTexture(74, 0), nullptr);
    // Of the calls above, only the create and release for channel 10 may arrive. The assertion
    // also guards the indexing that follows.
    ASSERT_EQ(channels.targetCalls.size(), 2u);
    EXPECT_EQ(channels.targetCalls[0].op, "create");
    EXPECT_EQ(channels.targetCalls[1].op, "release");
    EXPECT_EQ(channels.targetCalls[1].channel, 10);
    EXPECT_TRUE(channels.textureQueries.empty());
}

TEST(StageRenderServices, ShaderProgramLoadFailsWithoutSourcesAndReleasesOnlyWhatExists) {
    KaPostShader record{};
    // Both output streams are captured and joined, so the check does not depend on which one the
    // messages use.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int32_t loaded = ShaderProgram::Load(&record, "Blur", "main");
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, 0);
    EXPECT_NE(out.find("Blur.vs"), std::string::npos) << out;
    // Both names must appear: a missing vertex source must not keep the missing pixel source from
    // being reported.
    EXPECT_NE(out.find("Blur.ps"), std::string::npos) << out;
    EXPECT_EQ(record.vertexShader, nullptr);
    EXPECT_EQ(record.pixelShader, nullptr);
    EXPECT_EQ(ShaderProgram::Load(nullptr, "Blur", "main"), 0);
    const std::string longName(300, 'x');
    EXPECT_EQ(ShaderProgram::Load(&record, longName.c_str(), "main"), 0);
    // Nothing was loaded into the record, so releasing it must cope with null members, and the
    // next call with a null record.
    ShaderProgram::Release(&record);
    ShaderProgram::Release(nullptr);
    EXPECT_EQ(record.vertexConstants, nullptr);
}

}  // namespace
