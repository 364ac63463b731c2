#include <cmath>
#include <string>

#include "framework/base/vo_debug.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"
#include "xw/math/xw_matrix.h"
#include "xw/transform/xw_transform.h"
#include "xw_device_fixture.h"

namespace {

using xwtest::RecordingDeviceTest;

struct ProfileCase {
    DWORD vertexVersion;
    DWORD pixelVersion;
    int32_t vertexLimit;
    int32_t pixelLimit;
    const char* vertexProfile;
    const char* pixelProfile;
    int32_t result;
};

class DeviceInitProfiles : public RecordingDeviceTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(DeviceInitProfiles, PicksProfilesFromTheCapabilities) {
    const ProfileCase& c = GetParam();
    // A previous init leaves vs_3_0 / ps_3_0 selected, which an ignored index keeps.
    xwSelectShaderProfiles(3, 3);
    D3DCAPS9 caps = d3d9::DefaultCaps();
    caps.VertexShaderVersion = c.vertexVersion;
    caps.PixelShaderVersion = c.pixelVersion;
    Create(caps);
    m_InitResult = XwDeviceInit(m_Device, &m_Parameters, c.vertexLimit, c.pixelLimit);
    EXPECT_STREQ(xwGetVertexShaderProfile(), c.vertexProfile);
    EXPECT_STREQ(xwGetPixelShaderProfile(), c.pixelProfile);
    EXPECT_EQ(m_InitResult, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceInitProfiles,
    ::testing::Values(
        ProfileCase{D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), 4, 4, "vs_3_0", "ps_3_0", 0},
        ProfileCase{D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0), 4, 4, "vs_2_0", "ps_2_0", 0},
        ProfileCase{D3DVS_VERSION(2, 0x0A), D3DPS_VERSION(2, 0x0B), 4, 4, "vs_2_a", "ps_2_b", 0},
        ProfileCase{D3DVS_VERSION(2, 0x0A), D3DPS_VERSION(2, 0x0A), 4, 4, "vs_2_a", "ps_2_a", 0},
        // An unlisted version above 3.0 falls back to 3, below to 0; init then reports -1.
        ProfileCase{D3DVS_VERSION(3, 0), D3DPS_VERSION(4, 0), 4, 4, "vs_3_0", "ps_3_0", -1},
        ProfileCase{D3DVS_VERSION(1, 1), D3DPS_VERSION(3, 0), 4, 4, "vs_2_0", "ps_3_0", -1},
        // Limits lower the index; a vertex limit of 2 names no vertex profile and is ignored.
        ProfileCase{D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), 2, 2, "vs_3_0", "ps_2_b", 0},
        ProfileCase{D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), 1, 0, "vs_2_a", "ps_2_0", 0}));

TEST_F(RecordingDeviceTest, ReportsTheCapabilitiesTheGameExpects) {
    EXPECT_EQ(xwGetDeviceCaps()->VertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(xwGetDeviceCaps()->PixelShaderVersion, 0xFFFF0300u);
    EXPECT_EQ(xwGetDeviceCaps()->MaxSimultaneousTextures, 8u);
    EXPECT_EQ(m_InitResult, 0);
    EXPECT_EQ(xwGetDevice(), m_Device);
    EXPECT_EQ(xwGetPresentParameters()->BackBufferWidth, 640u);
}

TEST_F(RecordingDeviceTest, ReleaseLeavesNoDeviceBehind) {
    ASSERT_EQ(xwGetDevice(), m_Device);
    xwDeviceRelease();
    EXPECT_EQ(xwGetDevice(), nullptr) << "the framework releases the device right after";
}

TEST_F(RecordingDeviceTest, UnlistedVersionComposesTheDiagnostic) {
    static std::string captured;
    captured.clear();
    const uint32_t flags = VoGetOutputFlags();
    VoSetOutputFlags(VO_OUTPUT_HOOK);
    VoSetPrintHook([](const char* text) {
        captured += text;
        return 0;
    });
    D3DCAPS9 caps = d3d9::DefaultCaps();
    caps.PixelShaderVersion = D3DPS_VERSION(4, 0x1C);
    int32_t v = 0, p = 0;
    EXPECT_FALSE(xwCheckShaderModel(&caps, &v, &p));
    VoSetPrintHook(nullptr);
    VoSetOutputFlags(flags);
    EXPECT_EQ(captured, "not support pixel shader version 4.1c\n");
    EXPECT_EQ(p, 3);
}

TEST_F(RecordingDeviceTest, ScreenRecordFor640x480) {
    const XwScreen& s = *xwGetScreen();
    const float expected[] = {10000, 1, 319, -320, 239, -240, 10000, 1, 639, 0, 479, 0,
                              500, -500, 320, 240, 0.002f, -0.002f, 500, 1, 1, 1, 640, 480};
    const float* actual = &s.m_CullFar;
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "field " << i;
    }
    EXPECT_EQ(s.m_ProjectionKind, 0);
}

TEST_F(RecordingDeviceTest, DefaultProjectionIsTheFovPerspective) {
    XwMatrix expected;
    xwMatrixPerspectiveFov(&expected, 8191, 640.0f / 480.0f, 1.0f, 10000.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(xwGetProjection()->m[i], expected.m[i]) << i;
        EXPECT_EQ(xwTransformGetProjection()->m[i], expected.m[i]) << i;
    }
    // Right-handed: view-space z = -near maps to depth 0 and -far to depth 1.
    EXPECT_NEAR(xwProjectDepth(-1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(xwProjectDepth(-10000.0f), 1.0f, 1e-6f);
}

TEST_F(RecordingDeviceTest, ProjectDepthOfAnOrthographicProjectionIsOne) {
    XwMatrix ortho;
    xwMatrixOrthoOffCenter(&ortho, 0, 640, 480, 0, 1, 100);
    xwSetProjection(&ortho, 1);
    EXPECT_EQ(xwGetScreen()->m_ProjectionKind, 1);
    EXPECT_EQ(xwGetProjectionKind(), 1);
    EXPECT_EQ(xwProjectDepth(-50.0f), 1.0f);
}

}  // namespace
