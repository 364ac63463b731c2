// The water reflection controller: mirrored cameras, oblique projections that keep each image's
// side of the water, the plain projections against black borders, the channels' lights and the
// material hooks.
#include <cstring>

#include "framework/memory/arena.h"
#include "render/light/light_mgr.h"
#include "scenegfx/light/ka_attr.h"
#include "water_fixture.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace watertest {
namespace {

// Checks the reflection controller by its numbers rather than by pixels. Each scene test places
// the game camera in slot 9, calls Update and reads what the controller wrote: the mirrored camera
// in slot 0, the refraction camera in slot 1 and the projection overrides of channels 0 and 1.
// Clip turns world points into clip space to show which side of the water an image keeps. The
// oblique projection is also tested alone with planes it must refuse.
constexpr float kRadiansPerUnit = 6.28318530718f / 65536.0f;

// Adds the controller and a fixed lens to the water scene. The base's TearDown destroys the
// controller, so the pointer here does not own it.
class WaterReflectionTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, so the failure has
        // to be asked for before going on.
        if (HasFatalFailure()) return;
        WaterReflection_Create(nullptr);
        reflection = WaterReflection_Get();
        ASSERT_NE(reflection, nullptr);
        // Perspective repeats the values 1, 500 and 1.5 as literals, so both places have to change
        // together.
        GameCamera()->SetNear(1.0f);
        GameCamera()->SetFar(500.0f);
        GameCamera()->SetAspect(1.5f);
    }
    static D3DXMATRIX ViewOf(int32_t slot) {
        KaMatrix view;
        CameraTable_GetCamera(slot)->GetViewMatrix(&view);
        return *reinterpret_cast<const D3DXMATRIX*>(&view);
    }
    D3DXMATRIX Perspective() const {
        D3DXMATRIX p;
        // The camera keeps its angle in units of 65536 to the full turn; 16384 units would be a
        // quarter turn, about 1.5708 radians.
        D3DXMatrixPerspectiveFovRH(&p, float(GameCamera()->GetFovy()) * kRadiansPerUnit, 1.5f, 1.0f, 500.0f);
        return p;
    }
    // Clip-space z and w of a world point through a camera slot's view and a projection.
    static D3DXVECTOR4 Clip(int32_t slot, const D3DXMATRIX& projection, float x, float y, float z) {
        // The result is not divided by w. Direct3D keeps points with 0 <= z <= w, so a negative z
        // means cut off by the near plane.
        const D3DXMATRIX m = ViewOf(slot) * projection;
        const D3DXVECTOR4 p(x, y, z, 1.0f);
        D3DXVECTOR4 out;
        D3DXVec4Transform(&out, &p, &m);
        return out;
    }
    static void ExpectPosition(int32_t slot, float x, float y, float z, const char* what) {
        KaVector v{};
        CameraTable_GetCamera(slot)->GetPosition(&v);
        EXPECT_NEAR(v.x, x, 1e-4f) << what;
        EXPECT_NEAR(v.y, y, 1e-4f) << what;
        EXPECT_NEAR(v.z, z, 1e-4f) << what;
    }

    WaterReflection* reflection = nullptr;
};

TEST_F(WaterReflectionTest, CamerasAreMirroredAboveAndBelowTheWater) {
    struct Case {
        // The flag is stored as a float so the cases can be plain number lists; it is cast back
        // for the comparison.
        float eyeY, below, mirroredY, mirroredUpY;
    };
    for (const Case& c : {Case{10.0f, 0, -10.0f, -1.0f}, Case{-5.0f, 1, 5.0f, -1.0f}}) {
        // The game camera looks along -z at a point 10 units ahead, from z = 3 to z = -7, while
        // the mirrored target sits just one unit ahead, at 3 - 1 = 2.
        PlaceGameCamera(2, c.eyeY, 3, 2, c.eyeY, -7);
        reflection->Update();
        EXPECT_EQ(reflection->IsCameraBelowWater(), int32_t(c.below)) << c.eyeY;
        ExpectPosition(0, 2, c.mirroredY, 3, "reflection camera");
        KaVector target{}, up{};
        CameraTable_GetCamera(0)->GetTarget(&target);
        CameraTable_GetCamera(0)->GetUpVector(&up);
        EXPECT_NEAR(target.y, c.mirroredY, 1e-4f) << "looking level";
        EXPECT_NEAR(target.z, 2.0f, 1e-4f) << "one unit ahead";
        EXPECT_NEAR(up.y, c.mirroredUpY, 1e-4f);
        // The refraction camera stays at the game camera's place, both above and below the water.
        ExpectPosition(1, 2, c.eyeY, 3, "refraction camera");
        EXPECT_EQ(CameraTable_GetCamera(0)->GetFar(), 500.0f);
        EXPECT_EQ(CameraTable_GetCamera(1)->GetFovy(), GameCamera()->GetFovy());
    }
}

TEST_F(WaterReflectionTest, ObliqueProjectionsKeepEachImagesSideOfTheWater) {
    struct Case {
        float eyeY;
        bool reflectionKeepsAbove;
    };
    for (const Case& c : {Case{10.0f, true}, Case{-5.0f, false}}) {
        PlaceGameCamera(0, c.eyeY, 0, 0, c.eyeY, -1);
        reflection->Update();
        // The addresses are compared, not the contents: the environment points at the controller's
        // own matrix. The overrides therefore must not outlive the controller.
        EXPECT_EQ(RenderChannel_GetEnv(0)->GetProjectionOverride(),
                  reinterpret_cast<const KaMatrix*>(&reflection->GetReflectionProjection()));
        EXPECT_EQ(RenderChannel_GetEnv(1)->GetProjectionOverride(),
                  reinterpret_cast<const KaMatrix*>(&reflection->GetRefractionProjection()));
        for (float x : {-4.0f, 0.0f, 6.0f}) {
            // The two test points lie 3 units above and below the water at the same x and depth.
            // With the eye at y = 10 the reflection keeps the upper one and the refraction the
            // lower one; with the eye at -5 it is the other way round.
            const float above = Clip(0, reflection->GetReflectionProjection(), x, 3.0f, -40.0f).z;
            const float below = Clip(0, reflection->GetReflectionProjection(), x, -3.0f, -40.0f).z;
            EXPECT_EQ(above >= 0.0f, c.reflectionKeepsAbove) << c.eyeY << " " << x;
            EXPECT_EQ(below >= 0.0f, !c.reflectionKeepsAbove) << c.eyeY << " " << x;
            const float refractedAbove = Clip(1, reflection->GetRefractionProjection(), x, 3.0f, -40.0f).z;
            const float refractedBelow = Clip(1, reflection->GetRefractionProjection(), x, -3.0f, -40.0f).z;
            EXPECT_EQ(refractedAbove >= 0.0f, !c.reflectionKeepsAbove) << c.eyeY << " " << x;
            EXPECT_EQ(refractedBelow >= 0.0f, c.reflectionKeepsAbove) << c.eyeY << " " << x;
            EXPECT_NEAR(Clip(0, reflection->GetReflectionProjection(), x, 0.0f, -40.0f).z, 0.0f, 1e-3f)
                << "the water plane is the near plane";
        }
    }
}

TEST_F(WaterReflectionTest, AvoidingBlackBordersGivesThePlainPerspectives) {
    PlaceGameCamera(0, 10, 0, 0, 10, -1);
    Ocean_Create(rig->Root());
    OceanSetEnableAvoidBlackBoarder(true);
    // The ocean's setting has to reach the controller, as Update picks the projection from there.
    ASSERT_EQ(reflection->GetAvoidBlackBorder(), 1);
    reflection->Update();
    const D3DXMATRIX plain = Perspective();
    // The matrix elements lie one after the other from _11 on, so the inner loop compares all 16
    // of them.
    for (const D3DXMATRIX* m : {&reflection->GetReflectionProjection(), &reflection->GetRefractionProjection()})
        for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m->_11)[i], (&plain._11)[i], 1e-5f) << i;
    OceanSetEnableAvoidBlackBoarder(false);
    reflection->Update();
    // Clip z comes from the third column, where an oblique near plane enters, so a changed _33 is
    // enough to tell the two projections apart.
    EXPECT_GT(std::fabs(reflection->GetReflectionProjection()._33 - plain._33), 1e-3f) << "oblique again";
}

// Needs no scene, as the function works on matrices alone. A plane whose clip w is not positive
// must give the projection back as it was.
TEST(ObliqueProjection, PlanesWithClipWZeroOrNegativeLeaveTheProjection) {
    D3DXMATRIX view, projection, inverse;
    const D3DXVECTOR3 eye(0, 2, 0), at(0, 2, -1), up(0, 1, 0);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&projection, 1.0f, 1.0f, 1.0f, 100.0f);
    const D3DXMATRIX m = view * projection;
    D3DXMatrixInverse(&inverse, nullptr, &m);
    // Clip w of a plane is its dot product with the last row of the inverse: pick a plane
    // orthogonal to it.
    const D3DXPLANE zeroW(inverse._42, -inverse._41, 0.0f, 0.0f);
    // For this eye the last row of the inverse is about (0, 2, -1, 1), the centre of the near
    // plane. The upward plane then has clip w = 2 and the downward one -2, while zeroW becomes the
    // plane x = 0.
    const D3DXPLANE planeUp(0.0f, 1.0f, 0.0f, 0.0f), planeDown(0.0f, -1.0f, 0.0f, 0.0f);
    auto clipW = [&](const D3DXPLANE& p) { return p.a * inverse._41 + p.b * inverse._42 + p.c * inverse._43 + p.d * inverse._44; };
    ASSERT_NEAR(clipW(zeroW), 0.0f, 1e-6f);
    ASSERT_NE(clipW(planeUp) > 0.0f, clipW(planeDown) > 0.0f);
    // The sign is looked up instead of assumed, so the test still holds when the camera above is
    // changed.
    const D3DXPLANE positiveW = clipW(planeUp) > 0.0f ? planeUp : planeDown;
    const D3DXPLANE negativeW = clipW(planeUp) > 0.0f ? planeDown : planeUp;
    struct Case {
        const char* name;
        D3DXPLANE plane;
        bool unchanged;
    };
    for (const Case& c : {Case{"w = 0", zeroW, true}, Case{"w < 0", negativeW, true}, Case{"w > 0", positiveW, false}}) {
        const D3DXMATRIX result = MakeObliqueProjection(view, projection, c.plane);
        // The bytes are compared, so a refused plane must return the very same matrix and not a
        // recomputed one.
        EXPECT_EQ(std::memcmp(&result, &projection, sizeof result) == 0, c.unchanged) << c.name;
    }
}

TEST_F(WaterReflectionTest, ChannelsGetLightSceneFourTargetsAndTheMaterialHooks) {
    ASSERT_NE(g_CLightMgr, nullptr);
    for (int32_t channel : {0, 1}) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        EXPECT_EQ(env->GetCurrentLightSet()->ambient, g_CLightMgr->GetScene(4).ambient) << channel;
        EXPECT_NE(RenderChannel_GetTexture(channel, 0), nullptr) << channel;
        EXPECT_EQ(env->GetAttr()->materialHook, &WaterReflection_BeginMaterial) << channel;
        EXPECT_EQ(env->GetAttr()->afterDrawHook, &WaterReflection_EndMaterial) << channel;
    }
    // The hooks belong to the two water channels and must not reach channel 11.
    EXPECT_NE(RenderChannel_GetEnv(11)->GetAttr()->materialHook, &WaterReflection_BeginMaterial);

    ASSERT_TRUE(arena::Init());
    auto* page = static_cast<uint8_t*>(arena::AllocatePages(4096));
    ASSERT_NE(page, nullptr);
    // Material, colours and entry share one page at offsets 0, 64 and 256. Zeroing it first gives
    // the fields that are not set below a known value.
    std::memset(page, 0, 4096);
    auto* material = reinterpret_cast<XwMaterial*>(page);
    auto* colours = reinterpret_cast<XwMaterialColors*>(page + 64);
    auto* entry = reinterpret_cast<XwListEntry*>(page + 256);
    material->m_Colors.set(colours);
    // The start value has its highest and lowest bit set. Begin adds 0x00040000, which gives
    // 0x80040001, and End takes it away again, so both outer bits show that the neighbours are
    // kept.
    material->m_Unused4 = 0x80000001u;
    entry->m_Kind = XW_MATERIAL_STANDARD;
    entry->m_Item.set(reinterpret_cast<XwListItem*>(material));
    XwDrawState draw{};
    draw.m_MaterialEntry = entry;
    draw.m_PrevMaterial = -1;
    draw.m_DrawMode = 0x300;
    WaterReflection_BeginMaterial(&draw);
    EXPECT_EQ(material->m_Unused4, 0x80040001u);
    WaterReflection_EndMaterial(&draw);
    EXPECT_EQ(material->m_Unused4, 0x80000001u);
    arena::FreePages(page);
}

TEST_F(WaterReflectionTest, DestroyingClearsTheOverridesAndTargets) {
    PlaceGameCamera(0, 10, 0, 0, 10, -1);
    // Update installs the overrides first, so that there is something for the destroy to clear.
    reflection->Update();
    WaterReflection_Destroy();
    EXPECT_EQ(WaterReflection_Get(), nullptr);
    for (int32_t channel : {0, 1}) {
        // An override left behind would point into the destroyed controller.
        EXPECT_EQ(RenderChannel_GetEnv(channel)->GetProjectionOverride(), nullptr);
        EXPECT_EQ(RenderChannel_GetTexture(channel, 0), nullptr);
    }
    Ocean_UpdateWaterReflection();  // nothing without the controller
    // A second destroy must do nothing; TearDown relies on this as well, since it destroys once
    // more.
    WaterReflection_Destroy();
}

}  // namespace
}  // namespace watertest
