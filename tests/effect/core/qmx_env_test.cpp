#include <gtest/gtest.h>

#include <cmath>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_message_buffer.h"
#include "support/effect/effect_heap.h"
#include "xw/math/xw_matrix.h"
#include "xw/shader/xw_lights.h"

using testsupport::EffectHeap;

namespace {

struct EnvFixture {
    EffectHeap heap;
    QmxEnv* env;
    EnvFixture() {
        env = new QmxEnv();
        g_QmxEnv = env;
    }
    ~EnvFixture() {
        g_QmxEnv = nullptr;
        env->DeleteThis(1);
    }
};

TEST(QmxEnv, ConstructionGivesTheDocumentedState) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    EXPECT_EQ(env.GetTag(), VoMakeTag("QMSB"));
    EXPECT_FALSE(env.IsFailed());
    EXPECT_EQ(env.GetMatrixStack()->GetTag(), VoMakeTag("QMMS"));
    EXPECT_EQ(env.GetMatrixStack()->GetDepth(), 64);
    EXPECT_EQ(env.GetDebugColor(), 0xFFFFFFFFu);
    EXPECT_EQ(env.GetFogNear(), 300.0f);
    EXPECT_EQ(env.GetFogFar(), 1000.0f);
    EXPECT_EQ(env.GetLink(), nullptr);
    EXPECT_NE(env.GetFileServer(), nullptr);
    EXPECT_NE(env.GetFontServer(), nullptr);
    EXPECT_NE(env.GetSearchServer(), nullptr);
    uint32_t w = 0, h = 0;
    env.GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    int32_t code = 5, state = 5;
    EXPECT_EQ(env.TakeRemoteKey(&code, &state), 0);
}

TEST(QmxEnv, MatrixStackTakes63PushesAtTheDefaultDepth) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    QmxMatrix m = {};
    m.m[3][0] = 5.0f;
    env.SetWorldMatrix(&m);
    for (int32_t i = 0; i < 63; ++i) ASSERT_NE(env.PushMatrix(), nullptr) << i;
    EXPECT_EQ(env.PushMatrix(), nullptr);
    EXPECT_EQ(env.GetMatrixTop()->m[3][0], 5.0f);  // pushes copy the top
    for (int32_t i = 0; i < 63; ++i) ASSERT_NE(env.PopMatrix(), nullptr) << i;
    EXPECT_EQ(env.PopMatrix(), nullptr);

    QmxEnv small(2, 4);
    EXPECT_NE(small.PushMatrix(), nullptr);
    EXPECT_EQ(small.PushMatrix(), nullptr);
}

TEST(QmxEnv, LightsResetAndCount) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    EXPECT_EQ(env.GetLight(4), nullptr);
    EXPECT_EQ(env.GetLight(-1), nullptr);
    ASSERT_NE(env.GetLight(3), nullptr);
    EXPECT_EQ(env.GetLight(3)->index, 3);
    EXPECT_EQ(env.GetLight(3)->rangeEnd, 10000.0f);
    EXPECT_EQ(env.GetLight(3)->secondColor[2], 1.0f);
    EXPECT_EQ(env.FindFreeLight(), env.GetLight(0));
    QmxEnableLight(env.GetLight(0), 1);
    env.GetLight(1)->type = QMX_LIGHT_POINT;
    QmxEnableLight(env.GetLight(1), 1);
    env.GetLight(2)->type = QMX_LIGHT_POINT;
    QmxEnableLight(env.GetLight(2), 1);
    QmxApplyLight(env.GetLight(0));
    QmxApplyPointLight(env.GetLight(1));
    EXPECT_EQ(env.FindFreeLight(), env.GetLight(3));
    EXPECT_EQ(env.CountDirectionalLights(), 1);
    EXPECT_EQ(env.CountPointLights(), 2);
    env.ResetLightsPublic();
    EXPECT_EQ(env.CountPointLights(), 0);
    env.SetAmbient(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(env.GetAmbient()[1], 0.5f);
    env.SetFogColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(env.GetFogColor(), 0xFFFF0000u);
}

// A directional record's direction is the way its light travels, as the graphics library reads
// it: the game's channel light (0, -1, -1) reaches the library unchanged, and the shaders see it
// coming from above and in front, so ground facing up is lit.
TEST(QmxEnv, ADirectionalLightReachesTheLibraryAsTheWayItTravels) {
    EnvFixture f;
    xwInitLights();
    QmxLight* light = f.env->GetLight(0);
    ASSERT_NE(light, nullptr);
    light->enabled = 1;
    light->type = QMX_LIGHT_DIRECTIONAL;
    light->direction = {0.0f, -1.0f, -1.0f};
    QmxApplyLight(light);
    const XwLightSlot* slot = xwGetLightSlot(light->index);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_Kind, 1);
    EXPECT_EQ(slot->m_Enabled, 1);
    EXPECT_EQ(slot->m_Direction[0], 0.0f);
    EXPECT_EQ(slot->m_Direction[1], -1.0f);
    EXPECT_EQ(slot->m_Direction[2], -1.0f);

    XwMatrix view{};
    xwMatrixIdentity(&view);
    xwSetLightViewMatrix(&view);
    xwUpdateLights();
    const XwEyeLightTable* eye = xwGetEyeLights();
    ASSERT_EQ(eye->m_ParallelCount, 1);
    // The shaders' light vector points back at the light.
    const float* toLight = eye->m_Lights[0].m_Position;
    EXPECT_NEAR(toLight[0], 0.0f, 1e-6f);
    EXPECT_NEAR(toLight[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(toLight[2], std::sqrt(0.5f), 1e-6f);
    const float upwardNormal[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_GT(upwardNormal[0] * toLight[0] + upwardNormal[1] * toLight[1] + upwardNormal[2] * toLight[2], 0.0f);
    xwInitLights();
}

void PostInput(QmxPontel& link, int32_t code, int32_t v1, int32_t v2 = 0) {
    QmVariant zero(0);
    ASSERT_EQ(link.GetReceiveBuffer()->Post(QMX_MSG_CLASS_TOOL_INPUT, code, 0, QmVariant(v1), QmVariant(v2), zero,
                                            zero, zero),
              1);
}

TEST(QmxEnv, RemoteInputClampsTheMouseAndKeepsOneKeyEvent) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    QmxPontel link(4, 16);
    env.SetLink(&link);
    PostInput(link, QMX_MSG_REMOTE_INPUT, 1);
    PostInput(link, QMX_MSG_REMOTE_MOVE, 5000, 5000);
    PostInput(link, QMX_MSG_REMOTE_RIGHT, 1);
    PostInput(link, QMX_MSG_REMOTE_KEY, 65, 1);
    PostInput(link, 2399, 0);
    QmVariant zero(0);
    link.GetReceiveBuffer()->Post(QMX_MSG_CLASS_FILE_REPLY, QMX_MSG_REMOTE_MOVE, 0, zero, zero, zero, zero, zero);
    env.ReadRemoteInput(0);
    EXPECT_EQ(env.GetToggle(), 0xFF);
    EXPECT_EQ(env.IsRemoteInput(), 1);
    int32_t x = 0, y = 0;
    float z = 1.0f;
    env.GetRemoteMouse(&x, &y, &z);
    EXPECT_EQ(x, 1023);
    EXPECT_EQ(y, 767);
    EXPECT_EQ(z, 0.0f);
    PostInput(link, QMX_MSG_REMOTE_MOVE, -6000, 10);
    env.ReadRemoteInput(1);
    env.GetRemoteMouse(&x, &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 767);
    EXPECT_EQ(env.GetRemoteMoveCount(), 2);
    uint32_t l = 9, m = 9, r = 9;
    env.GetRemoteButtons(&l, &m, &r);
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(r, 1u);
    int32_t code = 0, state = 0;
    EXPECT_EQ(env.TakeRemoteKey(&code, &state), 1);
    EXPECT_EQ(code, 65);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(env.TakeRemoteKey(&code, &state), 0);
    // Class-12 messages were all consumed; the file reply stays for its reader.
    int32_t position = 0;
    EXPECT_EQ(link.GetReceiveBuffer()->FindNext(QMX_MSG_CLASS_TOOL_INPUT, &position), nullptr);
    position = 0;
    EXPECT_NE(link.GetReceiveBuffer()->FindNext(QMX_MSG_CLASS_FILE_REPLY, &position), nullptr);
    env.SetLink(nullptr);
}

TEST(QmxEnv, WorldToScreenOfTheDefaultCameraAndBack) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    QmxCamera camera;  // screen size of the global environment
    env.SetCamera(&camera);
    QmxVector target = camera.m_Target;
    float sx = 0, sy = 0;
    EXPECT_EQ(env.WorldToScreen(&target, 0.0f, &sx, &sy), 1);
    EXPECT_NEAR(sx, 512.0f, 1e-3f);
    EXPECT_NEAR(sy, 384.0f, 1e-3f);
    QmxVector behind = {0.0f, 0.0f, 400.0f, 1.0f};
    EXPECT_EQ(env.WorldToScreen(&behind, 1.0f, nullptr, nullptr), 0);
    QmxVector aside = {5000.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(env.WorldToScreen(&aside, 1.0f, &sx, nullptr), 0);
    EXPECT_GT(sx, 1024.0f);

    // A screen position goes back to a point on the ray through it, with and without a roll.
    for (int32_t roll : {0, 0x1000, -0x2400}) {
        camera.SetRoll(roll);
        env.SetCamera(&camera);
        QmxVector p = {30.0f, -20.0f, 10.0f, 1.0f};
        ASSERT_EQ(env.WorldToScreen(&p, 0.0f, &sx, &sy), 1);
        QmxVector screen = {sx, sy, 0.0f, 0.0f};
        QmxVector q = {};
        env.ScreenToWorld(&q, &screen);
        QmxVector eye = env.GetCamera()->m_Position;
        QmxVector d1 = qmx::Sub(p, eye), d2 = qmx::Sub(q, eye);
        QmxVector cross = qmx::Cross(d1, d2);
        float scale = std::sqrt(qmx::LengthSq(d1) * qmx::LengthSq(d2));
        EXPECT_LT(std::sqrt(qmx::LengthSq(cross)) / scale, 1e-3f) << roll;
    }
}

TEST(QmxEnv, CameraStackPushAndPop) {
    EnvFixture f;
    QmxEnv& env = *f.env;
    QmxCameraRecord* base = env.GetCamera();
    QmxCameraRecord* pushed = env.PushCamera();
    ASSERT_NE(pushed, nullptr);
    EXPECT_NE(pushed, base);
    pushed->m_CameraFlags = QMX_CAMERA_USE_VIEWPORT;
    env.PopCamera();
    EXPECT_EQ(env.GetCamera(), base);
    EXPECT_EQ(base->m_CameraFlags & QMX_CAMERA_USE_VIEWPORT, 0);
    for (int32_t i = 0; i < 8; ++i) ASSERT_NE(env.PushCamera(), nullptr) << i;
    EXPECT_EQ(env.PushCamera(), nullptr);
}

TEST(QmxEnv, ReportFillsTheParametersGivenAndNeedsACallback) {
    EnvFixture f;
    static std::string text;
    static int32_t type = 0;
    f.env->Report(1, "x");
    EXPECT_EQ(type, 0);
    f.env->SetMessageCallback([](int32_t t, const char* m) {
        type = t;
        text = m;
    });
    f.env->Report(4, "x");
    EXPECT_EQ(type, 0);
    f.env->Report(3, "  42");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(text.find("{Param1}"), std::string::npos);
    EXPECT_NE(text.find("   42 "), std::string::npos);
    f.env->Report(1, nullptr);
    EXPECT_NE(text.find("{Param1}"), std::string::npos);
}

TEST(QmxMessageBuffer, CapacityZeroIsOneAndPostsTakeTheLowestFreeSlot) {
    EffectHeap heap;
    QmVariant v(7);
    QmxMessageBuffer one(0);
    EXPECT_EQ(one.GetTag(), VoMakeTag("QMMB"));
    EXPECT_EQ(one.GetCapacity(), 1);
    EXPECT_EQ(one.Post(2, 1, 0, v, v, v, v, v), 1);
    EXPECT_EQ(one.Post(2, 1, 0, v, v, v, v, v), 0);

    QmxMessageBuffer four(4);
    for (int32_t code = 10; code < 13; ++code) ASSERT_EQ(four.Post(2, code, 0, v, v, v, v, v), 1);
    four.Release(four.GetSlot(1));
    four.Release(nullptr);
    ASSERT_EQ(four.Post(3, 99, 6, QmVariant("path"), v, v, v, v), 1);
    EXPECT_EQ(four.GetSlot(1)->GetCode(), 99);
    EXPECT_EQ(four.GetSlot(1)->GetSender(), 6);
    EXPECT_EQ(four.GetSlot(1)->GetSlotIndex(), 1);
    int32_t position = 5;
    EXPECT_EQ(four.FindNext(2, &position), nullptr);
    EXPECT_EQ(position, 4);
    position = 1;
    EXPECT_EQ(four.FindNext(2, &position), four.GetSlot(2));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(four.FindNext(3, nullptr), four.GetSlot(1));
    four.ReleaseAll();
    EXPECT_EQ(four.FindNext(2, nullptr), nullptr);

    QmxMessageBuffer negative(-1);
    EXPECT_TRUE(negative.IsFailed());
    EXPECT_EQ(negative.Post(2, 1, 0, v, v, v, v, v), 0);
    QmxMessageBuffer huge(0x7FFFFFFF);
    EXPECT_TRUE(huge.IsFailed());
}

TEST(QmxPontel, AFailedLinkSendsNothingAndAGoodOneQueuesClassThree) {
    EffectHeap heap;
    QmVariant v(0);
    QmxPontel failed(4, 0);
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_EQ(failed.Send(2309, QmVariant("line"), v, v, v, v), 0);
    QmxPontel link(1, 1);
    EXPECT_EQ(link.Send(2309, QmVariant("line"), v, v, v, v), 1);
    EXPECT_EQ(link.Send(2309, QmVariant("line"), v, v, v, v), 0);  // full
    QmxMessageBlock* sent = link.GetSendBuffer()->FindNext(QMX_MSG_CLASS_TO_TOOL, nullptr);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetSender(), 9);
    EXPECT_EQ(sent->GetCode(), 2309);
}

}  // namespace
