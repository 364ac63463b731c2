// The debug variants of the standard shader and the skinning kind the debug draws pick.
#include "xw/debug/xw_debug_shaders.h"

#include <gtest/gtest.h>

#include "../shader/xw_shader_test_support.h"
#include "xw/shader/xw_shader_table.h"

namespace {

TEST(XwDebugShaders, SixVariantsByDebugAndSkinningKindAreAmongTheDefaults) {
    xwtest::ShaderTable table(64);
    const int32_t listed = xwGetShaderCount();
    // Requested again they are found: the table does not grow.
    const int32_t last = xwRequestDebugShaders();
    EXPECT_EQ(xwGetShaderCount(), listed);
    const XwShaderKey* keys = xwGetShaderKeyList();
    ASSERT_GE(last, 5);
    int32_t index = last - 5;
    for (int32_t kind = 0; kind < 2; ++kind) {
        for (int32_t skinning = 0; skinning < 3; ++skinning, ++index) {
            XwShaderFeatures f;
            xwUnpackShaderKey(&f, &keys[index]);
            EXPECT_EQ(f[XW_SF_VTX_COLOR], kind) << index;
            EXPECT_EQ(f[XW_SF_VTX_TFM_MODE], skinning) << index;
            XwShaderFeatures cleared;
            xwDebugShaderFeatures(&cleared, kind, skinning);
            EXPECT_EQ(keys[index], xwtest::KeyOf(cleared)) << "nothing else is set, " << index;
            EXPECT_EQ(cleared[XW_SF_LIGHTING], 0);
            EXPECT_EQ(cleared[XW_SF_BASE_MAP], 0);
        }
    }
}

TEST(XwDebugShaders, FullTableRefusesTheRequest) {
    // 24 switch-built defaults fit, the debug variants do not all fit.
    xwtest::ShaderTable table(26);
    EXPECT_EQ(xwGetShaderCount(), 26);
    xwRequestDefaultShaders();
    EXPECT_EQ(xwRequestDebugShaders(), -1);
}

TEST(XwDebugShaders, SkinningKindFollowsGroupAndFormat) {
    const struct {
        uint32_t group, format;
        int32_t kind;
    } cases[] = {
        {0x201, 0x7003, 1},  // skinned, weights only
        {0x201, 0x7403, 2},  // with blend indices
        {0x201, 0x7C03, 2},  // packed weights too
        {0x101, 0x7403, 0},  // a shared group draws rigid
        {0x201, 0x6403, 0},  // skinning bits other than 7
        {0x201, 0x0403, 0},  // not skinned
    };
    for (const auto& c : cases)
        EXPECT_EQ(xwDebugSkinningKind(c.group, c.format), c.kind) << std::hex << c.group << " " << c.format;
}

TEST(XwDebugShaders, MissingVariantLeavesNoBoundKey) {
    xwtest::ShaderTable table(64);  // nothing compiled, no on-demand compilation
    EXPECT_EQ(xwBindDebugShader(kXwDebugMaterialColour, 0), nullptr);
    const XwShaderKey* bound = xwGetBoundShaderKey();
    XwShaderKey none;
    for (uint8_t& b : none.m_Bytes) b = 0xFF;
    EXPECT_EQ(*bound, none);
}

}  // namespace
