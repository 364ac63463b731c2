/*
 * Checks how camera results reach scripts: a point is transformed by the view matrix or its
 * inverse, and its three components are stored in the Lua globals RETURN_VALUE1 to RETURN_VALUE3.
 * No camera exists in these tests, so the space conversions must return their input.
 */
#include "game/game_mgr_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <lua.h>
}

#include "game/script_mgr.h"
#include "scenegfx/math/ka_math_types.h"

namespace {

class GameMgrCamera : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ScriptMgr_Init()); }
    void TearDown() override { ScriptMgr_Release(); }
    static double Global(const char* name) {
        lua_State* state = ScriptMgr_GetLuaState();
        lua_getglobal(state, name);
        // The odd fallback number tells a global that is unset or not a number apart from a real
        // 0.
        const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -12345.0;
        lua_pop(state, 1);
        return value;
    }
};

TEST_F(GameMgrCamera, ReturnValuesCarrySixDecimalsAndKeepNonFiniteValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[3] = {1.23456789f, -inf, std::numeric_limits<float>::quiet_NaN()};
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), values);
    // Values are rounded to six decimals: 1.23456789 becomes 1.234568, and -0.0000004 below
    // becomes 0. Infinity and nan must get through unchanged.
    EXPECT_DOUBLE_EQ(Global("RETURN_VALUE1"), 1.234568);
    EXPECT_EQ(Global("RETURN_VALUE2"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Global("RETURN_VALUE3")));

    const float big[3] = {3.0e38f, -0.0000004f, 0.0000005f};
    GmMgr_SetReturnValues(ScriptMgr_GetLuaState(), big);
    EXPECT_NEAR(Global("RETURN_VALUE1"), 3.0e38, 1.0e32);
    EXPECT_EQ(Global("RETURN_VALUE2"), 0.0);
    GmMgr_SetReturnValues(nullptr, big);  // no Lua state: nothing
}

TEST_F(GameMgrCamera, PointsThroughTheViewAndItsInverse) {
    KaMatrix translate{};
    // Every fifth element of the flat array is on the diagonal, so this makes an identity matrix.
    for (int32_t i = 0; i < 4; ++i) translate.m[i * 5] = 1.0f;
    translate.m[12] = 10.0f;  // row-vector convention: translation in the last row
    translate.m[13] = -2.0f;
    const float point[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    const float direction[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    float out[3];
    GmMgr_TransformPoint(translate, point, out);
    // With w = 1 the translation applies: 1 + 10 = 11 and 2 - 2 = 0. The direction below has w = 0
    // and keeps its x of 1.
    EXPECT_EQ(out[0], 11.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 3.0f);
    GmMgr_TransformPoint(translate, direction, out);
    EXPECT_EQ(out[0], 1.0f);

    // No camera: the view and its inverse are the identity.
    for (bool inverse : {false, true}) {
        KaMatrix view;
        GmMgr_GetViewMatrix(&view, inverse);
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(view.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    GmMgr_CameraSpaceToWorldSpace(4.0f, 5.0f, 6.0f, 1.0f);
    EXPECT_EQ(Global("RETURN_VALUE1"), 4.0);
    EXPECT_EQ(Global("RETURN_VALUE3"), 6.0);
    GmMgr_WorldSpaceToCameraSpace(-1.5f, 0.25f, 7.0f, 1.0f);
    EXPECT_EQ(Global("RETURN_VALUE1"), -1.5);
    EXPECT_EQ(Global("RETURN_VALUE2"), 0.25);
}

}  // namespace
