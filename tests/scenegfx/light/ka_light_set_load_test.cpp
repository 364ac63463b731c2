// Light sets loading into the layer's light slots and from there into the graphics library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenegfx/light/ka_env_light_set.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/render/ka_render_state.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/shader/xw_lights.h"

namespace {

// Starts and ends each test with the light block cleared and the library's lights initialised,
// since both are global state that would otherwise carry over. The lights made here are held until
// teardown, so they outlive the sets declared inside the test bodies.
class KaLightSetLoadTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        KaRenderStateClearLights();
        xwInitLights();
    }
    void TearDown() override {
        // The lights are released before the base fixture is torn down.
        for (KaContainer* c : m_Release) c->Release();
        KaRenderStateClearLights();
        xwInitLights();
        LayerTest::TearDown();
    }
    KaLight* Point(float x) {
        auto* light = new KaLight();
        m_Release.push_back(light);
        const KaVector position{x, 0.0f, 0.0f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        light->SetPoint(&position, white, 1.0f, 5.0f);
        return light;
    }
    KaLight* Ambient() {
        auto* light = new KaLight();
        m_Release.push_back(light);
        // Three different channel values, so the blue of 0.4 checked later cannot be mistaken for
        // red or green.
        const float grey[4] = {0.2f, 0.3f, 0.4f, 1.0f};
        light->SetAmbient(grey);
        return light;
    }
    // Enable words 0 to 10 and the x position of each record.
    static std::vector<int32_t> Enables() {
        const KaRenderLightBlock* b = KaGetRenderLightBlock();
        // Copies the words out, so a result taken earlier does not change when the block is
        // written again.
        return std::vector<int32_t>(b->enable, b->enable + KA_RS_LIGHT_RECORDS);
    }
    static float RecordX(int32_t index) { return KaGetRenderLightBlock()->records[index].position[0]; }

    std::vector<KaContainer*> m_Release;
};

// Bit 0 of a mask stands for the ambient light and bit n + 2 for set slot n, so 1u << 6 picks slot
// 4. A light is enabled when its bit is set in both the mask passed to Load and the set's own
// lightMask: in the narrowing case, bits 0 and 8 leave the ambient light and slot 6.
TEST_F(KaLightSetLoadTest, LoadEnablesTheMaskedLightsInTheirShaderSlots) {
    struct Case {
        const char* name;
        uint32_t mask, lightMask;
        std::vector<int32_t> enables;  // words 0 to 10
    };
    // Ambient light, lights in set slots 1 and 4 (shader slots 3 and 4) and slot 6 (shader slot 5).
    const Case cases[] = {
        {"everything", 1023u, 1023u, {7, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"ambient only", 1u, 1023u, {7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"slot 4 only", 1u << 6, 1023u, {7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"set mask narrows", 1023u, 1u | (1u << 8), {7, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"bit 1 is nobody's", 2u, 1023u, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        KaRenderStateClearLights();
        // The 7 is neither on nor off, so a word that Load fails to write shows up as 7 instead of
        // passing for 0.
        for (int32_t i = 0; i < KA_RS_LIGHT_RECORDS; ++i) KaRenderStateSetLightEnable(i, 7);
        KaEnvLightSet set;
        set.SetAmbientLight(Ambient());
        set.SetLight(1, Point(1.0f));
        set.SetLight(4, Point(4.0f));
        set.SetLight(6, Point(6.0f));
        // Renumbering packs the occupied set slots 1, 4 and 6 into shader slots 3, 4 and 5 in
        // order. It comes after the last SetLight so that it sees all of them.
        set.Renumber();
        set.lightMask = c.lightMask;
        KaMatrix view{};
        // Sixteen different values make a transposed or partly copied view matrix visible in the
        // comparison below.
        for (int i = 0; i < 16; ++i) view.m[i] = float(i + 1);
        set.Load(&view, c.mask);
        const std::vector<int32_t>& want = c.enables;  // word 0 is never touched
        EXPECT_EQ(Enables(), want) << c.name;
        // The record contents are compared just for the slots this case switches on.
        if (want[3] == 1) {
            EXPECT_FLOAT_EQ(RecordX(3), 1.0f) << c.name;
        }
        if (want[4] == 1) {
            EXPECT_FLOAT_EQ(RecordX(4), 4.0f) << c.name;
        }
        if (want[5] == 1) {
            EXPECT_FLOAT_EQ(RecordX(5), 6.0f) << c.name;
        }
        if (want[1] == 1) {
            EXPECT_FLOAT_EQ(KaGetRenderLightBlock()->records[1].colour[2], 0.4f) << c.name;
        }
        // The view matrix is expected in every case, even the one where no light is enabled.
        EXPECT_EQ(std::memcmp(&xwGetEyeLights()->m_View, &view, sizeof view), 0) << c.name;
    }
}

TEST_F(KaLightSetLoadTest, EnableSwitchesSlotsWithoutLoading) {
    KaEnvLightSet set;
    KaLight* light = Point(2.0f);
    set.SetLight(0, light);
    set.Renumber();
    KaMatrix view{};
    view.m[0] = view.m[5] = view.m[10] = view.m[15] = 1.0f;
    set.Load(&view, 1023u);
    EXPECT_FLOAT_EQ(RecordX(3), 2.0f);

    const KaVector moved{9.0f, 0.0f, 0.0f, 1.0f};
    light->SetPosition(&moved);
    // The light has moved to x = 9 since the load. Switching it off and on must leave the old x of
    // 2 in the record, so a caller who moves a light needs Load, not Enable, to make the move
    // visible.
    set.Enable(0u);
    EXPECT_EQ(Enables()[3], 0);
    set.Enable(1023u);
    EXPECT_EQ(Enables()[3], 1);
    EXPECT_FLOAT_EQ(RecordX(3), 2.0f) << "the record is not loaded again";
    EXPECT_EQ(std::memcmp(&xwGetEyeLights()->m_View, &view, sizeof view), 0) << "nor the view matrix";
}

TEST_F(KaLightSetLoadTest, LoadedSetReachesTheLibrarysSlotsOnFlush) {
    KaEnvLightSet set;
    set.SetLight(2, Point(3.0f));
    KaLight* second = Point(5.0f);
    set.SetLight(5, second);
    second->SetKind(KA_LIGHT_POINT2);  // re-typed to code 18 by the set
    // The same light goes into the same slot again after its kind has changed. It still takes just
    // one shader slot, as the check that library slots 2 to 7 are off confirms.
    set.SetLight(5, second);
    set.Renumber();
    KaMatrix view{};
    view.m[0] = view.m[5] = view.m[10] = view.m[15] = 1.0f;
    set.Load(&view, 1023u);
    // The set writes to the layer's light block; the library slots are read after this flush has
    // passed the block on.
    KaFlushRenderState();
    // Shader slot 3 is library slot 0, loaded as a point light; the code-18 light in shader slot 4
    // is switched on without being loaded.
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 1);
    EXPECT_EQ(xwGetLightSlot(0)->m_Kind, 2);
    EXPECT_FLOAT_EQ(xwGetLightSlot(0)->m_Position[0], 3.0f);
    EXPECT_EQ(xwGetLightSlot(1)->m_Enabled, 1);
    EXPECT_EQ(xwGetLightSlot(1)->m_Kind, 1);
    // An x of 0 instead of the light's 5 shows that its position never reached the library.
    EXPECT_FLOAT_EQ(xwGetLightSlot(1)->m_Position[0], 0.0f);
    for (int32_t slot = 2; slot < 8; ++slot) EXPECT_EQ(xwGetLightSlot(slot)->m_Enabled, 0) << slot;
    // Two slots are enabled, but the point count covers just the one that was loaded as a point
    // light.
    EXPECT_EQ(xwGetEyeLights()->m_PointCount, 1);

    // Loading an empty set switches them off again.
    KaEnvLightSet empty;
    // The empty set has to write zeros over the enable words left by the previous load, and the
    // second flush carries them to the library.
    empty.Load(&view, 1023u);
    KaFlushRenderState();
    EXPECT_EQ(xwGetLightSlot(0)->m_Enabled, 0);
    EXPECT_EQ(xwGetLightSlot(1)->m_Enabled, 0);
}

}  // namespace
