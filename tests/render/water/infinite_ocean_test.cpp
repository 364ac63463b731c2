// The infinite ocean without a GPU: its visibility band, the grid cast onto the plane, the wave
// clock of the draw callback, the surface pass by camera side and its reach into the controller.
#include <cmath>

#include "app/frame_timer.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "scenegfx/light/ka_attr.h"
#include "water_fixture.h"

namespace watertest {
namespace {

// Creates the ocean under the rig's root, sets the camera's projection values, runs Pre and
// enables drawing, so each test starts with buffers in place and only has to place the camera.
class InfiniteOceanTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be asked for
        // here before the rig is used.
        if (HasFatalFailure()) return;
        ocean = static_cast<InfiniteOcean*>(InfiniteOcean_Create(rig->Root()));
        ASSERT_NE(ocean, nullptr);
        GameCamera()->SetNear(1.0f);
        GameCamera()->SetFar(1000.0f);
        GameCamera()->SetAspect(1.0f);
        ocean->Pre();
        ASSERT_NE(ocean->GetVertexBuffer(), nullptr);
        InfiniteOceanSetEnable(true);
    }
    InfiniteOcean* ocean = nullptr;
};

TEST_F(InfiniteOceanTest, DrawsOnlyOutsideTheBandAroundThePlane) {
    struct Case {
        float eyeY;
        int32_t visible;
    };
    for (const Case& c : {Case{51.0f, 0}, Case{51.01f, 1}, Case{49.0f, 0}, Case{48.99f, 1}, Case{50.0f, 0}}) {
        PlaceGameCamera(0, c.eyeY, 0, 0, c.eyeY - 1.0f, -5);
        ocean->Main();
        EXPECT_EQ(ocean->IsVisible(), c.visible) << c.eyeY;
        // Entries pile up in channel 11 from case to case, so growth is measured around each Draw
        // and not against a fixed count.
        const int32_t before = RenderChannel_GetEnv(11)->GetEntryCount();
        ocean->Draw();
        EXPECT_EQ(RenderChannel_GetEnv(11)->GetEntryCount() > before, c.visible == 1) << c.eyeY;
    }
    EXPECT_EQ(RenderChannel_GetEnv(11)->GetAttr()->layer, 1u) << "sort group of what is queued after it";
    EXPECT_EQ(ocean->GetGrid().size(), 4096u);
}

TEST_F(InfiniteOceanTest, RaysAlwaysHeadForThePlaneAndStopAtTheCap) {
    struct Case {
        const char* name;
        float eyeY, endY;
        float expectedY;
        bool capped;
    };
    // A ray that points away from the plane is bent to a drop or rise of 0.0001 over the 10 units
    // ahead. Over the capped length of 2,000,000 that makes 20, so the eye at 100 ends at 80 and
    // the eye at 0 ends at 20. Neither gets to 50, which would take a length of about 5,000,000.
    const Case cases[] = {
        {"above, looking down", 60.0f, 40.0f, 50.0f, false},
        {"high above, looking up: bent down", 100.0f, 110.0f, 100.0f - 2000000.0f * 0.0001f / 10.0f, true},
        {"below, looking up", 30.0f, 45.0f, 50.0f, false},
        {"deep below, looking down: bent up", 0.0f, -10.0f, 0.0f + 2000000.0f * 0.0001f / 10.0f, true},
    };
    for (const Case& c : cases) {
        PlaceGameCamera(0, c.eyeY, 0, 0, c.eyeY, -1);
        ocean->Main();
        // The end point gives a direction and not a limit. From 60 towards 40 the plane is met
        // halfway, at z = -5; from 30 towards 45 it is met at about z = -13.3, beyond the end
        // point.
        const D3DXVECTOR3 hit = ocean->IntersectWaterPlane(D3DXVECTOR3(0, c.eyeY, 0), D3DXVECTOR3(0, c.endY, -10));
        if (c.capped) {
            // The far plane point is 10 units ahead: the bent ray's length is capped at 2,000,000.
            EXPECT_NEAR(std::sqrt(hit.z * hit.z + (hit.y - c.eyeY) * (hit.y - c.eyeY)), 2000000.0f, 1.0f) << c.name;
            EXPECT_NEAR(hit.y, c.expectedY, 0.01f) << c.name;
        } else {
            EXPECT_NEAR(hit.y, c.expectedY, 1e-3f) << c.name;
            EXPECT_LT(hit.z, 0.0f) << c.name;
        }
    }
    // The start has x = 1, so an answer of 0 cannot be the start point handed back.
    EXPECT_EQ(ocean->IntersectWaterPlane(D3DXVECTOR3(1, 30, 1), D3DXVECTOR3(1, 30, 1)).x, 0.0f)
        << "no direction: the origin";
}

TEST_F(InfiniteOceanTest, TheGridLiesOnThePlaneWhereItsRaysMeetIt) {
    // The value set here is the height the grid must lie at: the plane moves to y = 10, and the
    // eye at 30 is above it and clear of the band.
    InfiniteOceanAmplitudeSet(10.0f);
    PlaceGameCamera(5, 30, 5, 5, 0, -25);
    ocean->Main();
    ASSERT_EQ(ocean->IsVisible(), 1);
    int32_t onPlane = 0;
    for (const OceanVertex& v : ocean->GetGrid()) {
        // This fails only for a vertex that is off the plane and near y = 0, as one left zeroed
        // would be. The count after the loop is the strict check that all 4096 lie on the plane.
        EXPECT_TRUE(std::fabs(v.y - 10.0f) < 1e-2f || std::fabs(v.y) > 1e-3f) << v.y;
        onPlane += std::fabs(v.y - 10.0f) < 1e-2f ? 1 : 0;
    }
    EXPECT_EQ(onPlane, 4096) << "looking down, every ray meets the plane";
    EXPECT_FLOAT_EQ(ocean->GetGrid()[4095].u, 1.0f);
    // There are 64 vertices to a row and so 63 steps: vertex 64 opens the second row at v = 1/63,
    // and the last vertex reaches exactly 1.
    EXPECT_FLOAT_EQ(ocean->GetGrid()[64].v, 1.0f / 63.0f);
    const auto* indices = reinterpret_cast<const uint16_t*>(ocean->GetIndexBuffer()->Data());
    // Both triangles of a cell share the diagonal from vertex 0 to vertex 65, its neighbour one
    // row and one column on.
    const uint16_t firstCell[6] = {0, 64, 65, 0, 65, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], firstCell[i]) << i;
}

TEST_F(InfiniteOceanTest, WaveClockRunsOnlyInTheDrawCallbackAtGameSpeed) {
    ASSERT_NE(ocean->GetEffect(), nullptr);
    InfiniteOceanWaveSet(15.0f, 0.1f, 15.0f, 0.5f, -0.25f);
    PlaceGameCamera(0, 60, 0, 0, 55, -10);
    ocean->Main();
    ocean->Main();
    EXPECT_EQ(ocean->GetTimer(), 0.0f) << "the update does not move it";
    // The offsets move by speed times delta: 0.5 x 2 = 1.0 and -0.25 x 2 = -0.5. The timer gains
    // 0.011 per unit of delta, here 0.022.
    rig->SetDelta(2.0f);
    InfiniteOcean_DrawCallback();
    EXPECT_NEAR(ocean->GetTimer(), 0.022f, 1e-6f);
    EXPECT_NEAR(ocean->GetUVOffsetX(), 1.0f, 1e-6f);
    EXPECT_NEAR(ocean->GetUVOffsetY(), -0.5f, 1e-6f);
    GameSpeed = 0.0f;
    InfiniteOcean_DrawCallback();
    EXPECT_NEAR(ocean->GetTimer(), 0.022f, 1e-6f);
    EXPECT_NEAR(ocean->GetUVOffsetX(), 1.0f, 1e-6f);
    // The speed is restored before disabling; at speed 0 the clock would stand still anyway and
    // the last check would prove nothing.
    GameSpeed = 1.0f;
    InfiniteOcean_SetEnable(0);
    InfiniteOcean_DrawCallback();
    EXPECT_NEAR(ocean->GetTimer(), 0.022f, 1e-6f) << "disabled: no draw, no clock";
}

TEST_F(InfiniteOceanTest, TheSurfacePassFollowsTheCameraSide) {
    ASSERT_NE(ocean->GetEffect(), nullptr);
    struct Case {
        float eyeY;
        int32_t pass;
    };
    for (const Case& c : {Case{60.0f, 2}, Case{40.0f, 3}}) {
        PlaceGameCamera(0, c.eyeY, 0, 0, 50, -10);
        ocean->Main();
        // Counts are cleared after the update so that the totals below belong to the draw callback
        // alone.
        device->ResetCallCounts();
        InfiniteOcean_DrawCallback();
        EXPECT_EQ(ocean->IsCameraBelowWater(), c.eyeY < 50.0f ? 1 : 0);
        EXPECT_EQ(ocean->GetLastSurfacePass(), c.pass) << c.eyeY;
        EXPECT_EQ(device->CallCount(d3d9::Call::DrawIndexedPrimitive), 3u) << "height, normal and surface";
        EXPECT_EQ(device->CallCount(d3d9::Call::SetRenderTarget), 4u) << "two targets, each restored";
    }
}

TEST_F(InfiniteOceanTest, AvoidBlackBorderReachesOnlyTheController) {
    InfiniteOceanSetEnableAvoidBlackBoarder(true);  // no controller: nothing
    WaterReflection_Create(nullptr);
    InfiniteOceanSetEnableAvoidBlackBoarder(true);
    EXPECT_EQ(WaterReflection_Get()->GetAvoidBlackBorder(), 1);
    // The two differently named setters act on the same controller: this one turns off what the
    // other turned on.
    InfiniteOcean_SetEnableAvoidBlackBoarder(false);
    EXPECT_EQ(WaterReflection_Get()->GetAvoidBlackBorder(), 0);
    PlaceGameCamera(0, 70, 0, 0, 60, -10);
    ocean->Main();
    EXPECT_FLOAT_EQ(WaterReflection_Get()->GetWaterHeight(), 50.0f) << "the plane height each update";
    // The eye at 70 is above the plane at 50, so after this update the controller must report the
    // camera as not below the water.
    InfiniteOcean_UpdateWaterReflection();
    EXPECT_EQ(WaterReflection_Get()->IsCameraBelowWater(), 0);
}

}  // namespace
}  // namespace watertest
