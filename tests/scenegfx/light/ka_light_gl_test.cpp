// A lit cube queued into a render environment whose light set holds a point light, drawn by the
// environment's pass on the GL device: the light set reaches the standard shader through the
// layer's render state. Point and parallel lights.
#include "../env/ka_env_gl_fixture.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/render/ka_render_state.h"

namespace {

class KaLightGl : public kaenvtest::EnvGlTest {
protected:
    void SetUp() override {
        EnvGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        xwSetSceneAmbient(0.0f, 0.0f, 0.0f);
        // Lit (no unlit flag) and without texture stages (draw flag 0x800), so the material
        // colour under the lights shows.
        m_Env->CopyAttrOnWrite()->drawFlagsLow = 0x800u;
    }
    void TearDown() override {
        if (m_Session) KaResetRenderState();
        EnvGlTest::TearDown();
    }
    void AdjustProfile(XwShaderProfile* profile) override {
        profile->MAX_PARALLEL_LIGHT = 1;
        profile->MAX_POINT_LIGHT = 1;
    }

    // Draws the cube under a light set holding light (or nothing) and returns the red level at
    // x on the middle row.
    int RedAt(KaLight* light, int x) {
        m_Env->CopyLightSetOnWrite()->SetLight(0, light);
        auto* object = new KaObject3D(m_Model);
        m_Release.push_back(object);
        const KaMatrix m = CentredNodeMatrix();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
        object->DrawWithMatrix(&m);
        EXPECT_EQ(m_Env->Draw(1), 1);
        m_Env->ResetFrame();
        const D3DCOLOR c = Pixel(x, 32);
        EXPECT_NE(c & 0xFFFFFF, 0x000080u) << "the cube covers x " << x;
        return int((c >> 16) & 0xFF);
    }
    KaLight* Point(float x, float end) {
        auto* light = new KaLight();
        m_Release.push_back(light);
        const KaVector position{x, 0.0f, 0.5f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        light->SetPoint(&position, white, 0.0f, end);
        return light;
    }

    KaLight* Parallel(float x) {
        auto* light = new KaLight();
        m_Release.push_back(light);
        const KaVector direction{x, 0.0f, 0.0f, 0.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        light->SetParallel(&direction, white);
        return light;
    }

    KaModel* m_Model = nullptr;
};

// A parallel light travelling along d lights the faces whose normals point back along -d.
TEST_F(KaLightGl, ParallelLightLightsTheFaceTurnedTowardsIt) {
    if (IsSkipped()) return;
    m_Model = Cube();
    ASSERT_EQ(m_Model->GetReadiness(), KA_CONTAINER_USABLE);
    const int right = 44, left = 20;
    const int towardsLeftRight = RedAt(Parallel(-1.0f), right);
    const int towardsLeftLeft = RedAt(Parallel(-1.0f), left);
    const int towardsRightRight = RedAt(Parallel(1.0f), right);
    const int towardsRightLeft = RedAt(Parallel(1.0f), left);
    EXPECT_GT(towardsLeftRight, towardsLeftLeft + 100) << "travelling to -x it lights the side facing +x";
    EXPECT_GT(towardsRightLeft, towardsRightRight + 100) << "travelling to +x it lights the side facing -x";
}

TEST_F(KaLightGl, PointLightBrightensTheSideItFaces) {
    if (IsSkipped()) return;
    m_Model = Cube();
    ASSERT_EQ(m_Model->GetReadiness(), KA_CONTAINER_USABLE);
    const int right = 44, left = 20;

    const int dark = RedAt(nullptr, right);
    const int litRight = RedAt(Point(3.0f, 100.0f), right);
    const int litRightFar = RedAt(Point(3.0f, 100.0f), left);
    const int fromLeft = RedAt(Point(-3.0f, 100.0f), right);
    const int fromLeftNear = RedAt(Point(-3.0f, 100.0f), left);
    const int shortRange = RedAt(Point(3.0f, 1.0f), right);

    EXPECT_LE(dark, 8) << "no light, no ambient";
    // Diffuse red 0.8 under a white light nearly along the normal, barely attenuated.
    EXPECT_GE(litRight, dark + 120) << "the point light faces the right half's normals";
    EXPECT_GT(litRight, litRightFar + 100) << "the left half turns away from it";
    EXPECT_LT(fromLeft, litRight - 100) << "moved to the other side it no longer lights the right half";
    EXPECT_GT(fromLeftNear, fromLeft + 100) << "but the left half";
    EXPECT_LT(shortRange, litRight - 100) << "its range ends before the cube";
}

}  // namespace
