// The ocean without a GPU: its grid, the scroll and caustics clock, pause, the under-water
// effects, the surface parameters and caustics receiving.
#include <cmath>
#include <cstring>

#include "game/script_globals.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "render/water/ocean_distortion.h"
#include "render/water/water_common.h"
#include "scene/node/scene_node.h"
#include "scenegfx/light/ka_attr.h"
#include "vfx/effect/plix_effect.h"
#include "water_fixture.h"

namespace watertest {
namespace {

// The grid is centred on the origin. Four columns 2 apart span 3 x 2 = 6, so x runs from -3 to 3;
// three rows 1 apart run from z = 1 down to -1.
TEST(OceanGrid, SmallGridMatchesTheHandComputation) {
    const OceanGrid grid = BuildOceanGrid(3, 4, 2.0f, 1.0f);
    ASSERT_EQ(grid.vertices.size(), 12u);
    const float xs[4] = {-3.0f, -1.0f, 1.0f, 3.0f}, zs[3] = {1.0f, 0.0f, -1.0f};
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
            const OceanVertex& v = grid.vertices[i * 4 + j];
            EXPECT_FLOAT_EQ(v.x, xs[j]) << i << "," << j;
            EXPECT_FLOAT_EQ(v.y, 0.0f);
            EXPECT_FLOAT_EQ(v.z, zs[i]) << i << "," << j;
        }
    }
    // Each cell with first vertex a gives a, a+1, a+4 and a+4, a+1, a+5, where 4 is the row
    // length. The second row's first cell has a = 4 and gives 4, 5, 8, 8, 5, 9. Six cells make 36
    // indices.
    const std::vector<uint16_t> expected = {0, 1, 4, 4, 1, 5, 1, 2, 5, 5, 2, 6, 2, 3, 6, 6, 3, 7,
                                            4, 5, 8, 8, 5, 9, 5, 6, 9, 9, 6, 10, 6, 7, 10, 10, 7, 11};
    EXPECT_EQ(grid.indices, expected);
    // Too small, or past what 16-bit indices reach.
    for (auto [rows, columns] : {std::pair{1u, 4u}, std::pair{4u, 1u}, std::pair{257u, 256u}})
        EXPECT_TRUE(BuildOceanGrid(rows, columns, 1.0f, 1.0f).vertices.empty()) << rows << "x" << columns;
    // The largest square that fits: 65536 vertices have 65535 as their highest index, the last
    // value of 16 bits. One more row is refused above.
    EXPECT_EQ(BuildOceanGrid(256, 256, 1.0f, 1.0f).vertices.size(), 65536u);
}

// Creates the ocean but no mesh, so that each test picks its own size. Asking a second time must
// return the same object.
class OceanTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        if (HasFatalFailure()) return;
        ocean = static_cast<Ocean*>(Ocean_Create(rig->Root()));
        ASSERT_NE(ocean, nullptr);
        ASSERT_EQ(Ocean_Create(rig->Root()), ocean) << "one ocean per process";
    }
    // The ocean's Main alone at the given clock reading.
    void Update(double seconds) {
        // The ocean measures its time step from the clock, so the difference between two readings
        // passed here is the step the second update sees.
        SetClock(seconds);
        ocean->Main();
    }
    // The vertex buffer seen as plain floats, five to a vertex: position in 0 to 2, texture
    // coordinates in 3 and 4. Vertex n therefore starts at n x 5.
    const float* VertexFloats() const {
        return reinterpret_cast<const float*>(ocean->GetVertexBuffer()->Data());
    }

    Ocean* ocean = nullptr;
};

TEST_F(OceanTest, MeshHoldsTheGridWithCountDividedTextureCoordinates) {
    // The steps in x and z come first, then rows and columns, the reverse of BuildOceanGrid's
    // order.
    OceanCreateOceanMesh(2.0f, 1.0f, 3, 4);
    ASSERT_NE(ocean->GetVertexBuffer(), nullptr);
    EXPECT_EQ(ocean->GetVertexCount(), 12u);
    EXPECT_EQ(ocean->GetPrimitiveCount(), 12u);
    // 12 vertices x 5 floats x 4 bytes = 240; the index buffer holds 12 triangles x 3 indices x 2
    // bytes = 72.
    EXPECT_EQ(ocean->GetVertexBuffer()->Size(), 240u);
    EXPECT_EQ(ocean->GetIndexBuffer()->Size(), 72u);
    // Coordinates are divided by the number of columns or rows, not by the number of steps, so the
    // last column stops at 3/4 and the last row at 2/3 instead of reaching 1.
    const float us[4] = {0.0f, 0.25f, 0.5f, 0.75f}, vs[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    for (uint32_t n = 0; n < 12; ++n) {
        EXPECT_FLOAT_EQ(VertexFloats()[n * 5 + 3], us[n % 4]) << n;
        EXPECT_FLOAT_EQ(VertexFloats()[n * 5 + 4], vs[n / 4]) << n;
    }
    EXPECT_FLOAT_EQ(VertexFloats()[0], -3.0f);
    EXPECT_FLOAT_EQ(VertexFloats()[2], 1.0f);
    const auto* indices = reinterpret_cast<const uint16_t*>(ocean->GetIndexBuffer()->Data());
    EXPECT_EQ(indices[3], 4u);
    EXPECT_EQ(indices[35], 11u);
    EXPECT_FLOAT_EQ(ocean->GetGridStep().x, 2.0f);
    ASSERT_NE(ocean->GetUnderWaterEffect(0), nullptr);
    ASSERT_NE(ocean->GetUnderWaterEffect(1), nullptr);
}

TEST_F(OceanTest, ScriptSizedMeshesOutsideTheLimitsAreRefusedAndAGoodOneReplacesTheOld) {
    OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    IDirect3DVertexBuffer9* first = ocean->GetVertexBuffer();
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the old buffer alive after its replacement. Its address then
    // cannot be reused by the new buffer, and the final Release can show whether the ocean let go
    // of its own reference.
    first->AddRef();
    // Set directly so that both results can be seen: a refused size must leave the flag at 1, and
    // a successful one must clear it.
    ocean->m_Enabled = 1;
    struct Case {
        int32_t rows, columns;
    };
    // Checking only the product would miss some of these: -4 x -4 is a positive 16, and 65536 x
    // 65536 is 2^32, which wraps to 0 in 32 bits. 257 x 256 = 65792 is just past what the indices
    // reach.
    for (const Case& c : {Case{1, 10}, Case{10, 1}, Case{0, 0}, Case{-4, -4}, Case{257, 256}, Case{65536, 65536}}) {
        EXPECT_EQ(ocean->CreateMesh(1.0f, 1.0f, c.rows, c.columns), 0) << c.rows << "x" << c.columns;
        EXPECT_EQ(ocean->GetVertexBuffer(), first) << "a refused size keeps the mesh";
        EXPECT_EQ(ocean->m_Enabled, 1);
    }
    PlixEffect* oldEffect = ocean->GetUnderWaterEffect(0);
    SceneNode* oldNode = oldEffect->GetNode();
    // Held so that the node can still be asked whether it is dead after the ocean has dropped the
    // effect; the matching Release follows below.
    oldNode->Grab();
    EXPECT_EQ(ocean->CreateMesh(1.0f, 1.0f, 256, 256), 1);
    EXPECT_NE(ocean->GetVertexBuffer(), first);
    EXPECT_EQ(ocean->GetVertexCount(), 65536u);
    EXPECT_TRUE(oldNode->IsDead()) << "the old under-water effects leave the scene";
    EXPECT_NE(ocean->GetUnderWaterEffect(0), nullptr);
    EXPECT_EQ(ocean->m_Enabled, 0) << "a new mesh needs enabling again";
    oldNode->Release();
    // Release returns the references left, so 0 means that the test held the last one.
    EXPECT_EQ(first->Release(), 0u) << "the old buffer was released";
}

TEST_F(OceanTest, ScrollJumpsBackToZeroAndCausticsStepOncePerUpdate) {
    OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    OceanSetEnable(true);
    // A first update measures from 0: 1000 s move every component out of (-1, 1).
    Update(1000.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(ocean->GetScrollOffsets()[i].x, 0.0f) << i;
        EXPECT_FLOAT_EQ(ocean->GetScrollOffsets()[i].y, 0.0f) << i;
    }
    EXPECT_EQ(ocean->GetCausticsFrame(), 1u) << "one step whatever the time step";
    // Two seconds at speed 1 show the rates: entry 2 moves by (0.05, 0.07) a second and entry 3 by
    // (-0.01, 0.13), which gives 0.13 x 2 = 0.26 for the last component.
    Update(1002.0);
    // This points into the ocean's own array, so the checks further down read the values of the
    // latest update through it.
    const D3DXVECTOR2* o = ocean->GetScrollOffsets();
    EXPECT_NEAR(o[0].x, 0.028f, 1e-5f);
    EXPECT_NEAR(o[0].y, 0.1f, 1e-5f);
    EXPECT_NEAR(o[1].y, 0.1f, 1e-5f);
    EXPECT_NEAR(o[2].x, 0.1f, 1e-5f);
    EXPECT_NEAR(o[2].y, 0.14f, 1e-5f);
    EXPECT_NEAR(o[3].x, -0.02f, 1e-5f);
    EXPECT_NEAR(o[3].y, 0.26f, 1e-5f);
    EXPECT_EQ(ocean->GetCausticsFrame(), 2u);
    // Speed 4: normal map 1 gets 0.26 + 0.13 x 4 x 1.5 = 1.04 in z: back to 0, x keeps moving.
    OceanSetWaveSpeed(4.0f);
    Update(1003.5);
    // A component that leaves the range goes to exactly 0; the excess of 0.04 is dropped. Its
    // partner is handled separately and goes on to -0.02 - 0.01 x 4 x 1.5 = -0.08.
    EXPECT_FLOAT_EQ(o[3].y, 0.0f);
    EXPECT_NEAR(o[3].x, -0.08f, 1e-5f);
    // Shorter steps than the period accumulate until it is passed.
    Update(1003.52);
    EXPECT_EQ(ocean->GetCausticsFrame(), 3u);
    Update(1003.54);
    EXPECT_EQ(ocean->GetCausticsFrame(), 3u);
    // The steps of 0.02 s add up to 0.04 without a new frame and to 0.06 with one, so the period
    // lies between the two. Nothing is carried over from the long 1.5 s step, or the frame would
    // have changed at the first short one.
    Update(1003.56);
    EXPECT_EQ(ocean->GetCausticsFrame(), 4u);
    // A quarter turn about the vertical axis: (x, z) becomes (z, -x).
    OceanSetWaveSpeed(1.0f);
    OceanSetWaveSpeedRot(float(M_PI / 2.0));
    // A copy is needed, because o refers to live values that the next update changes.
    const D3DXVECTOR2 before = o[2];
    Update(1004.56);
    // One second passes between the updates, so the unrotated movement of (0.05, 0.07) turns into
    // (0.07, -0.05).
    EXPECT_NEAR(o[2].x - before.x, 0.07f, 1e-5f);
    EXPECT_NEAR(o[2].y - before.y, -0.05f, 1e-5f);
    OceanSetWaveHeight(2.0f);
    Update(1004.57);
    EXPECT_FLOAT_EQ(ocean->GetScaleHeights().x, 2.0f);
    EXPECT_FLOAT_EQ(ocean->GetScaleHeights().y, 9.0f);
}

TEST_F(OceanTest, EverythingStandsStillWhilePaused) {
    OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    OceanSetEnable(true);
    PlaceGameCamera(0, 10, 0, 0, 10, -1);
    // Running updates come first so that the scroll is away from zero; a pause that reset it would
    // otherwise look the same as one that held it.
    Update(1.0);
    Update(1.5);
    const D3DXVECTOR2 offset = ocean->GetScrollOffsets()[2];
    const uint32_t frame = ocean->GetCausticsFrame();
    PlixEffect* effect = ocean->GetUnderWaterEffect(1);
    // Copied by value, since the node's own matrix would change along with any movement and the
    // comparison could not fail.
    const KaMatrix placed = effect->GetNode()->GetLocalMatrix();
    g_CPauseMgr.SetLevel(1);
    // The camera moves 30 along x during the pause. An effect that still followed it would change
    // its matrix.
    PlaceGameCamera(30, 10, 0, 30, 10, -1);
    Update(3.0);
    Update(4.0);
    EXPECT_EQ(ocean->GetScrollOffsets()[2].x, offset.x);
    EXPECT_EQ(ocean->GetScrollOffsets()[2].y, offset.y);
    EXPECT_EQ(ocean->GetCausticsFrame(), frame);
    EXPECT_EQ(std::memcmp(&effect->GetNode()->GetLocalMatrix(), &placed, sizeof placed), 0);
    g_CPauseMgr.SetLevel(0);
    Update(4.5);
    // Element 12 is the x translation. The effect sits straight ahead along -z, so its x equals
    // the camera's 30.
    EXPECT_NEAR(effect->GetNode()->GetLocalMatrix().m[12], 30.0f, 1e-4f) << "follows the camera again";
}

// Adds what the under-water behaviour depends on: the reflection controller, which holds the
// camera's side, the script numbers that offset effect A, a mesh and a water height of 5.
class OceanUnderWaterTest : public OceanTest {
protected:
    void SetUp() override {
        OceanTest::SetUp();
        if (HasFatalFailure()) return;
        WaterReflection_Create(nullptr);
        ASSERT_NE(WaterReflection_Get(), nullptr);
        // Set before the mesh is made, because the under-water effects are created together with
        // it.
        SetScriptGlobalNumber("OCEAN_GLIMMERFIN_OFFSET_LOOK", 3.0);
        SetScriptGlobalNumber("OCEAN_GLIMMERFIN_OFFSET_UP", 2.0);
        OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
        OceanAltitudeSet(5.0f);
    }
    // One frame's ocean update and the reflection update of the channel flush.
    void Frame(double seconds) {
        Update(seconds);
        Ocean_UpdateWaterReflection();
    }
    float ParameterValue(const char* name) {
        // None of the parameters read here is expected to be -1, so a read that writes nothing
        // cannot pass for a real value. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        float value = -1.0f;
        EXPECT_EQ(ocean->GetEffect()->GetFloatArray(name, &value, 1), D3D_OK) << name;
        return value;
    }
};

TEST_F(OceanUnderWaterTest, DisabledHidesTheEffectsWhateverTheCameraHeight) {
    for (float y : {-20.0f, 20.0f}) {
        // Two enabled frames come first, so that at y = -20 the effects have reason to be showing
        // and the disabled frame really has to hide them.
        OceanSetEnable(true);
        PlaceGameCamera(0, y, 0, 0, y, -1);
        Frame(1.0);
        Frame(1.1);
        OceanSetEnable(false);
        Frame(1.2);
        EXPECT_EQ(ocean->GetUnderWaterEffect(0)->m_Visible, 0) << y;
        EXPECT_EQ(ocean->GetUnderWaterEffect(1)->m_Visible, 0) << y;
    }
}

TEST_F(OceanUnderWaterTest, BelowTheWaterTheEffectsShowAndTheShaderIsTold) {
    ASSERT_NE(ocean->GetEffect(), nullptr);
    OceanSetEnable(true);
    OceanSetEnableDraw(true);
    PlaceGameCamera(0, -10, 0, 0, -10, -1);
    Frame(1.0);
    Frame(1.1);
    EXPECT_EQ(WaterReflection_Get()->IsCameraBelowWater(), 1);
    EXPECT_FLOAT_EQ(WaterReflection_Get()->GetWaterHeight(), 5.0f) << "the ocean's altitude";
    PlixEffect* a = ocean->GetUnderWaterEffect(0);
    PlixEffect* b = ocean->GetUnderWaterEffect(1);
    EXPECT_EQ(a->m_Visible, 1);
    EXPECT_EQ(b->m_Visible, 1);
    // Effect A: 3 along the look direction (-z) and 2 up; effect B: 5 ahead.
    const KaMatrix& atA = a->GetNode()->GetLocalMatrix();
    // Elements 13 and 14 are the y and z translation: -10 + 2 = -8 and 0 - 3 = -3.
    EXPECT_NEAR(atA.m[13], -8.0f, 1e-4f);
    EXPECT_NEAR(atA.m[14], -3.0f, 1e-4f);
    EXPECT_NEAR(b->GetNode()->GetLocalMatrix().m[14], -5.0f, 1e-4f);
    // The shader values are read after a Render, which passes them to the effect; the same order
    // is kept for the check above the water.
    ocean->Render();
    EXPECT_FLOAT_EQ(ParameterValue("gUnderWater"), 1.0f);
    EXPECT_FLOAT_EQ(ParameterValue("gOceanAltitude"), 5.0f);

    PlaceGameCamera(0, 20, 0, 0, 20, -1);
    Frame(1.2);
    Frame(1.3);
    EXPECT_EQ(a->m_Visible, 0);
    ocean->Render();
    EXPECT_FLOAT_EQ(ParameterValue("gUnderWater"), 0.0f);
}

TEST_F(OceanUnderWaterTest, SurfaceParametersReachTheEffectOnlyWhenEverythingIsThere) {
    OceanSetEnable(true);
    OceanWaterColorSet(0.1f, 0.2f, 0.3f, 0.4f);
    OceanCenterSet(7.0f, -8.0f);
    OceanSetEnableSpecialOcean(true);
    PlaceGameCamera(0, 20, 0, 0, 20, -1);
    Frame(1.0);
    device->ResetCallCounts();
    ocean->Render();
    EXPECT_EQ(device->CallCount(d3d9::Call::DrawIndexedPrimitive), 0u) << "drawing is not enabled";
    // Drawing has a switch of its own: the ocean is already enabled, yet the Render before this
    // one drew nothing.
    OceanSetEnableDraw(true);
    ocean->Render();
    EXPECT_EQ(device->CallCount(d3d9::Call::DrawIndexedPrimitive), 1u);
    float colour[4] = {}, centre[2] = {};
    ASSERT_EQ(ocean->GetEffect()->GetFloatArray("gWaterColor", colour, 4), D3D_OK);
    ASSERT_EQ(ocean->GetEffect()->GetFloatArray("gWaterXZPlaneCenter", centre, 2), D3D_OK);
    EXPECT_FLOAT_EQ(colour[3], 0.4f);
    EXPECT_FLOAT_EQ(centre[1], -8.0f);
    EXPECT_FLOAT_EQ(ParameterValue("gSpecialOcean"), 1.0f);
    EXPECT_FLOAT_EQ(ParameterValue("gAvoidBlackBoarder"), 0.0f);
    OceanDestroyOceanMesh();
    EXPECT_EQ(ocean->m_Enabled, 0);
    // Destroying the mesh has cleared the flag. It is set again by hand so that only the absent
    // buffers can stop the draw; the count stays at the 1 from before.
    ocean->m_Enabled = 1;
    ocean->Render();
    EXPECT_EQ(device->CallCount(d3d9::Call::DrawIndexedPrimitive), 1u) << "no buffers, no draw";
}

// Works on the environment of channel 11, where caustics receiving leaves its traces: projector
// slot 0, the lowest bit of flags1 and user vector 9.
class OceanCausticsTest : public OceanTest {
protected:
    void SetUp() override {
        OceanTest::SetUp();
        if (HasFatalFailure()) return;
        env = RenderChannel_GetEnv(11);
        ASSERT_NE(env, nullptr);
        // Vector9 reads index 9 without a check, so at least ten vectors must exist.
        ASSERT_GE(env->GetUserParamCount(), 10);
        OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    }
    const float* Vector9() { return env->GetUserParams()[9]; }

    KaEnv* env = nullptr;
};

TEST_F(OceanCausticsTest, ReceivingSetsSlotFlagAndVectorAndTheEndClearsAllButTheSlot) {
    ASSERT_EQ(ocean->GetCausticsTextures().size(), 32u);
    EXPECT_NE(ocean->GetCausticsTextures()[0], nullptr);
    EXPECT_EQ(ocean->GetCausticsTextures()[1], nullptr) << "the gap in the pictures";
    Ocean_BeginCausticsReceive(11);
    EXPECT_EQ(env->GetAttr()->flags1 & 1u, 0u) << "nothing while disabled";
    OceanSetEnable(true);
    Update(0.01);  // no caustics step yet: frame 0
    Ocean_BeginCausticsReceive(11);
    const KaAttrProjector& slot = env->GetAttr()->projectors[0];
    ASSERT_NE(slot.texture, nullptr);
    EXPECT_EQ(slot.texture->m_TextureId, ocean->GetCausticsTextures()[0]->Handle());
    // The slot's matrix must match the ocean projector's combined matrix byte for byte, not just
    // nearly.
    EXPECT_EQ(std::memcmp(slot.matrix, &ocean->GetProjector()->combined, sizeof slot.matrix), 0);
    EXPECT_EQ(slot.sampler.m_States[0], uint32_t(D3DTADDRESS_WRAP));
    EXPECT_EQ(env->GetAttr()->flags1 & 1u, 1u);
    // Both components are non-zero while receiving, so the zeros after the end show that they were
    // cleared.
    EXPECT_FLOAT_EQ(Vector9()[0], 3.0f);
    EXPECT_FLOAT_EQ(Vector9()[1], 0.25f);
    Ocean_EndCausticsReceive(11);
    EXPECT_EQ(env->GetAttr()->flags1 & 1u, 0u);
    EXPECT_FLOAT_EQ(Vector9()[0], 0.0f);
    EXPECT_FLOAT_EQ(Vector9()[1], 0.0f);
    EXPECT_EQ(env->GetAttr()->projectors[0].texture->m_TextureId, ocean->GetCausticsTextures()[0]->Handle())
        << "the end keeps slot 0";
}

TEST_F(OceanCausticsTest, AMissingPictureKeepsTheSlotsPreviousContents) {
    OceanSetEnable(true);
    Update(0.01);
    Ocean_BeginCausticsReceive(11);
    const uint32_t frame0 = env->GetAttr()->projectors[0].texture->m_TextureId;
    // Ending here clears the flag, so finding it set further down proves that the second begin set
    // it without a picture.
    Ocean_EndCausticsReceive(11);
    Update(0.1);  // frame 1: no picture
    ASSERT_EQ(ocean->GetCausticsFrame(), 1u);
    Ocean_BeginCausticsReceive(11);
    EXPECT_EQ(env->GetAttr()->projectors[0].texture->m_TextureId, frame0);
    EXPECT_EQ(env->GetAttr()->flags1 & 1u, 1u) << "the flag is set all the same";
    // Another 0.1 s is longer than the caustics period, and a step advances one frame however long
    // it is, so this lands on frame 2.
    Update(0.2);  // frame 2 has its picture
    Ocean_BeginCausticsReceive(11);
    EXPECT_EQ(env->GetAttr()->projectors[0].texture->m_TextureId, ocean->GetCausticsTextures()[2]->Handle());
}

TEST_F(OceanTest, WithoutADistortionPassTheFactorAndTheHookChangeNothing) {
    WaterReflection_Create(nullptr);
    OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    OceanSetEnable(true);
    // With the water at 100 and the eye at 0 the camera is below the surface, so the missing pass
    // is what keeps the hook from drawing, not the camera's side.
    OceanAltitudeSet(100.0f);
    PlaceGameCamera(0, 0, 0, 0, 0, -1);
    Update(1.0);
    Ocean_UpdateWaterReflection();
    ASSERT_EQ(WaterReflection_Get()->IsCameraBelowWater(), 1);
    OceanSetUnderWaterDistortionFactor(0.5f);
    device->ResetCallCounts();
    Ocean_DrawDistortion(11);
    EXPECT_EQ(device->TotalCallCount(), 0u);
    // Setting the factor must not bring a distortion pass into being.
    EXPECT_EQ(ocean->m_Distortion, nullptr);
}

TEST_F(OceanTest, DistortionOffsetStepsPerUpdateAndWrapsPastTenThousand) {
    // The pass is attached by hand, as creating the ocean and its mesh leaves this pointer null.
    ocean->m_Distortion = new OceanDistortion();
    OceanSetUnderWaterDistortionFactor(0.25f);
    EXPECT_FLOAT_EQ(ocean->m_Distortion->GetFactor(), 0.25f);
    EXPECT_FLOAT_EQ(ocean->m_Distortion->GetUVOffset().y, 0.078f);
    OceanCreateOceanMesh(1.0f, 1.0f, 2, 2);
    OceanSetEnable(true);
    Update(1.0);
    Update(50.0);
    // Two updates of 0.01 each give 0.02, although 49 seconds lie between them.
    EXPECT_NEAR(ocean->m_Distortion->GetUVOffset().x, 0.02f, 1e-6f) << "one step per update, not per second";
    OceanDistortion& pass = *ocean->m_Distortion;
    int64_t steps = 0;
    float last = pass.GetUVOffset().x;
    // The loop ends at the first drop in u. About 10000 / 0.01 = 1,000,000 steps are needed; the
    // limit of twice that ends the loop if u never wraps or stops growing.
    while (pass.GetUVOffset().x >= last && steps < 2000000) {
        last = pass.GetUVOffset().x;
        pass.Advance();
        ++steps;
    }
    EXPECT_LE(last, 10000.0f);
    EXPECT_GT(last + 0.01f, 10000.0f) << "the step past 10000 wraps";
    // The wrap goes to exactly 0 and does not keep the part above 10000.
    EXPECT_FLOAT_EQ(pass.GetUVOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(pass.GetUVOffset().y, 0.078f) << "only u moves";
}

}  // namespace
}  // namespace watertest
