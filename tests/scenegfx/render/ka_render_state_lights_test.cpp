// The light group of the render-state record: records and enable words reach the graphics
// library's light slots on a flush, once per change.
#include <gtest/gtest.h>

#include <cstring>

#include "scenegfx/light/ka_light_record.h"
#include "scenegfx/render/ka_render_state.h"
#include "xw/device/xw_device_fixture.h"
#include "xw/shader/xw_lights.h"

namespace {

class KaRenderLightsTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        xwInitLights();
        xwSetSceneAmbient(0.0f, 0.0f, 0.0f);
        KaResetRenderState();
    }
    void TearDown() override {
        KaResetRenderState();
        KaFlushRenderState();
        xwInitLights();
        RecordingDeviceTest::TearDown();
    }
};

// A record of the given code with every field distinct.
KaLightRecord Record(uint8_t code) {
    KaLightRecord r;
    KaLightRecClear(&r);
    r.typeCode = code;
    const float position[4] = {0.0f, 3.0f, 4.0f, 1.0f};
    const float spot[4] = {7.0f, 8.0f, 9.0f, 1.0f};
    const float colour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    const float specular[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(r.position, position, sizeof position);
    std::memcpy(r.spotDirection, spot, sizeof spot);
    std::memcpy(r.colour, colour, sizeof colour);
    KaLightRecSetSecondColour(&r, specular);
    KaLightRecSetAttenuation(&r, 2.0f, 6.0f);
    r.cone1 = 16384;
    r.cone2 = 32768;
    r.intensity = 1.5f;
    return r;
}

void Expect3(const float* got, float x, float y, float z, const char* what) {
    EXPECT_NEAR(got[0], x, 1e-6f) << what;
    EXPECT_NEAR(got[1], y, 1e-6f) << what;
    EXPECT_NEAR(got[2], z, 1e-6f) << what;
}

TEST_F(KaRenderLightsTest, EnabledSlotsLoadByTheirCode) {
    struct Case {
        uint8_t code;
        int32_t wantKind;  // 0: switched on without loading
    };
    const Case cases[] = {{1, 1}, {3, 1}, {2, 2}, {4, 2}, {7, 4}, {18, 0}, {0, 0}, {5, 0}};
    for (const Case& c : cases) {
        xwInitLights();
        const KaLightRecord r = Record(c.code);
        KaRenderStateSetLight(KA_RS_LIGHT_FIRST_SLOT + 2, &r);
        KaRenderStateSetLightEnable(KA_RS_LIGHT_FIRST_SLOT + 2, 1);
        EXPECT_EQ(KaTestRenderStateBits(KA_RS_LIGHT_VALID), 0);
        KaFlushRenderState();
        EXPECT_EQ(KaTestRenderStateBits(KA_RS_LIGHT_VALID), 1);
        const XwLightSlot* s = xwGetLightSlot(2);
        EXPECT_EQ(s->m_Enabled, 1) << int(c.code);
        if (c.wantKind == 0) {
            // The slot keeps what the library had: kind 1, white, no specular.
            EXPECT_EQ(s->m_Kind, 1) << int(c.code);
            EXPECT_FLOAT_EQ(s->m_Color[0], 1.0f) << int(c.code);
            EXPECT_FLOAT_EQ(s->m_Specular[0], 0.0f) << int(c.code);
            continue;
        }
        EXPECT_EQ(s->m_Kind, c.wantKind) << int(c.code);
        Expect3(s->m_Color, 0.5f, 0.25f, 0.125f, "colour");
        EXPECT_FLOAT_EQ(s->m_Intensity, 1.5f) << int(c.code);
        EXPECT_FLOAT_EQ(s->m_Specular[0], 0.1f) << int(c.code);
        EXPECT_FLOAT_EQ(s->m_Specular[3], 0.4f) << int(c.code);
        if (c.wantKind == 1) {
            // The record's vector is the negated direction: the light travels the other way.
            Expect3(s->m_Direction, 0.0f, -0.6f, -0.8f, "normalised direction");
        } else {
            Expect3(s->m_Position, 0.0f, 3.0f, 4.0f, "position");
            EXPECT_FLOAT_EQ(s->m_FallOffStart, 2.0f) << int(c.code);
            EXPECT_FLOAT_EQ(s->m_FallOffEnd, 6.0f) << int(c.code);
        }
        if (c.wantKind == 4) {
            Expect3(s->m_Target, 7.0f, 8.0f, 9.0f, "spot direction as target");
            EXPECT_NEAR(s->m_InnerAngle, 1.5707964f, 1e-6f);
            EXPECT_NEAR(s->m_OuterAngle, 3.1415927f, 1e-6f);
        }
    }
}

TEST_F(KaRenderLightsTest, SecondFlushWithNothingChangedLoadsNothing) {
    const KaLightRecord r = Record(2);
    KaRenderStateSetLight(KA_RS_LIGHT_FIRST_SLOT, &r);
    KaRenderStateSetLightEnable(KA_RS_LIGHT_FIRST_SLOT, 1);
    KaFlushRenderState();
    EXPECT_EQ(xwGetEyeLights()->m_PointCount, 1) << "the eye-space table was rebuilt";

    // Changed behind the record's back: a flush without a change leaves it.
    xwEnableLight(0, 0);
    xwSetLightColor(0, 0.0f, 1.0f, 0.0f);
    KaFlushRenderState();
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 0);
    EXPECT_FLOAT_EQ(xwGetLightSlot(0)->m_Color[1], 1.0f);

    // Any light-group operation brings the whole group back; reading a word hands it out too.
    EXPECT_EQ(KaRenderStateGetLightEnable(KA_RS_LIGHT_FIRST_SLOT), 1);
    EXPECT_EQ(KaTestRenderStateBits(KA_RS_LIGHT_VALID), 0);
    KaFlushRenderState();
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 1);
    EXPECT_FLOAT_EQ(xwGetLightSlot(0)->m_Color[1], 0.25f);

    // Invalidating the record also reloads it.
    xwEnableLight(0, 0);
    KaInvalidateRenderState();
    KaFlushRenderState();
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 1);
}

TEST_F(KaRenderLightsTest, EnableWordsSwitchSlotsOnAndOff) {
    const KaLightRecord r = Record(1);
    for (int32_t slot = 0; slot < 8; ++slot) {
        KaRenderStateSetLight(KA_RS_LIGHT_FIRST_SLOT + slot, &r);
        KaRenderStateSetLightEnable(KA_RS_LIGHT_FIRST_SLOT + slot, slot % 2 == 0 ? 1 : 0);
    }
    KaFlushRenderState();
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(xwGetLightSlot(slot)->m_Enabled, slot % 2 == 0) << slot;
    EXPECT_EQ(xwGetEyeLights()->m_ParallelCount, 4);

    // Only the word 1 means on.
    KaRenderStateSetLightEnable(KA_RS_LIGHT_FIRST_SLOT, 2);
    KaRenderStateSetLightEnable(KA_RS_LIGHT_FIRST_SLOT + 1, 1);
    KaFlushRenderState();
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 0);
    EXPECT_EQ(xwGetLightSlot(1)->m_Enabled, 1);
    EXPECT_EQ(KaRenderStateGetLightEnable(KA_RS_LIGHT_FIRST_SLOT), 2);

    // Indices outside the block are ignored.
    KaRenderStateSetLight(11, &r);
    KaRenderStateSetLight(-1, &r);
    KaRenderStateSetLightEnable(11, 1);
    EXPECT_EQ(KaRenderStateGetLightEnable(11), 0);
    EXPECT_EQ(KaRenderStateGetLightEnable(-1), 0);

    // A reset empties the block: the next flush switches every slot off.
    KaResetRenderState();
    EXPECT_EQ(KaGetRenderLightBlock()->records[KA_RS_LIGHT_FIRST_SLOT].typeCode, 0);
    KaFlushRenderState();
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(xwGetLightSlot(slot)->m_Enabled, 0) << slot;
}

TEST_F(KaRenderLightsTest, AmbientRecordsSetTheSceneAmbient) {
    struct Case {
        int32_t enable1, enable2;
        float want[3];
    };
    const Case cases[] = {
        {0, 0, {0.9f, 0.9f, 0.9f}},     // neither: the library keeps its colour
        {1, 0, {0.5f, 0.25f, 0.125f}},  // the first alone
        {0, 1, {0.1f, 0.2f, 0.4f}},     // the second alone
        {1, 1, {0.6f, 0.45f, 0.525f}},  // both add, component by component
    };
    KaLightRecord first = Record(0);
    KaLightRecord second = Record(0);
    const float secondColour[4] = {0.1f, 0.2f, 0.4f, 1.0f};
    KaLightRecSetColour(&second, secondColour);
    for (const Case& c : cases) {
        xwSetSceneAmbient(0.9f, 0.9f, 0.9f);
        KaRenderStateSetLight(KA_RS_LIGHT_AMBIENT, &first);
        KaRenderStateSetLight(KA_RS_LIGHT_AMBIENT2, &second);
        KaRenderStateSetLightEnable(KA_RS_LIGHT_AMBIENT, c.enable1);
        KaRenderStateSetLightEnable(KA_RS_LIGHT_AMBIENT2, c.enable2);
        KaFlushRenderState();
        const float* got = xwGetSceneAmbient();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-6f) << c.enable1 << c.enable2 << " " << k;
    }
}

}  // namespace
