// A 3D object queued into a render environment and drawn by the environment's pass on the GL
// device: the fixture cube shows in the middle of the target in its material colour times its
// base map from the model's runtime texture list.
#include "../env/ka_env_gl_fixture.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "datakit/morph_writer.h"

namespace {

class KaObject3DGl : public kaenvtest::EnvGlTest {
protected:
    void SetUp() override {
        EnvGlTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Env->CopyAttrOnWrite()->flags0 |= KA_ATTR_UNLIT;
    }
    // The cube with its base map of (0.5, 1, 1).
    KaModel* TexturedCube() { return EnvGlTest::TexturedCube(0xFF80FFFFu); }
};

TEST_F(KaObject3DGl, QueuedCubeDrawsInTheEnvironmentPass) {
    if (IsSkipped()) return;
    KaModel* model = TexturedCube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    auto* object = new KaObject3D(model);
    m_Release.push_back(object);
    const KaMatrix m = CentredNodeMatrix();
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->GetEntryCount(), 1);
    ASSERT_EQ(m_Env->Draw(1), 1);

    // Diffuse (0.8, 0.6, 0.4) times the texel (0.5, 1, 1).
    const D3DCOLOR centre = Pixel(32, 32);
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 153, 2) << std::hex << centre;
    EXPECT_NEAR(int(centre & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
    EXPECT_EQ(Pixel(61, 61) & 0xFFFFFF, 0x000080u);
}

// The game's frame sets the render flags' bits 8 and 9 every frame: they select the shared and
// per-instance mesh groups and must not turn the model draws into debug vector lines.
TEST_F(KaObject3DGl, TheFramesRenderFlagsLeaveTheCubeDrawnAsAMesh) {
    if (IsSkipped()) return;
    const uint32_t groupMask = KaGetDrawGroupMask();
    KaModifyDrawGroupMask(~0x300u, 0u);
    KaSetRenderFlags(~0u, 0x300u);
    EXPECT_EQ(KaGetDrawGroupMask() & 0x300u, 0x300u);
    EXPECT_EQ(KaGetDrawFlags() & 0x300u, 0u) << "no debug vector lines";
    auto* object = new KaObject3D(TexturedCube());
    m_Release.push_back(object);
    const KaMatrix m = CentredNodeMatrix();
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    KaModifyDrawGroupMask(0u, groupMask);
    const D3DCOLOR centre = Pixel(32, 32);
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 153, 2) << std::hex << centre;
    EXPECT_NE(Pixel(24, 40) & 0xFFFFFF, 0x000080u) << "the face is filled, not outlined";
}

TEST_F(KaObject3DGl, HiddenNodeLeavesTheTargetClear) {
    if (IsSkipped()) return;
    auto* object = new KaObject3D(TexturedCube());
    m_Release.push_back(object);
    object->SetNodeFlag4(1, 1);
    const KaMatrix m = CentredNodeMatrix();
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_EQ(Pixel(32, 32) & 0xFFFFFF, 0x000080u);
}

TEST_F(KaObject3DGl, MorphTargetsVisiblyDeformTheCube) {
    if (IsSkipped()) return;
    KaModel* model = Cube();
    testsupport::XwImage targetsImage(testsupport::MakeCubeMorphTargets());
    auto* targets = new KaMorphTarget(targetsImage.data(), size_t(targetsImage.size()));
    auto* morph = new KaMorph();
    auto* object = new KaObject3D(model);
    m_Release.insert(m_Release.end(), {object, morph, targets});
    object->SetMorph(morph);
    ASSERT_EQ(morph->SetTarget(targets), 1);
    XwMatrix t, s;
    KaMatrix m;
    xwMatrixTranslation(&t, -1.0f, 0.0f, 0.5f);
    xwMatrixScaling(&s, 0.5f, 0.5f, 0.25f);
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &t, &s);
    const uint32_t clear = 0x000080u;

    // At weight 0 the cube covers the middle half of the target.
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_NE(Pixel(20, 32) & 0xFFFFFF, clear);
    EXPECT_EQ(Pixel(56, 32) & 0xFFFFFF, clear);

    // At weight 1 every vertex moves by the target's delta: a quarter of the target to the right.
    m_Env->ResetFrame();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    morph->SetWeight(0, 1.0f);
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_EQ(Pixel(20, 32) & 0xFFFFFF, clear) << "the left part is left behind";
    EXPECT_NE(Pixel(56, 32) & 0xFFFFFF, clear) << "the cube reaches the right quarter";
    EXPECT_NE(Pixel(40, 32) & 0xFFFFFF, clear);
}

}  // namespace
