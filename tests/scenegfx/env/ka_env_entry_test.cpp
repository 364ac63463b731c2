/*
 * Checks how an entry derives its view-space matrix from its flags, how the billboard turn changes
 * a matrix in place, and what a plain entry and a matrix stack answer. An entry takes its world
 * matrix from the environment's current matrix when it is added, and ComputeViewMatrix then
 * combines it with the view. The tests therefore load the matrix, add the entry, compute, and only
 * then read matrices or depths.
 */
#include "scenegfx/env/ka_qmx_env_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scenegfx/env/ka_entry_billboard.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_matrix_stack.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/math/xw_matrix.h"

namespace {

class KaEnvEntryTest : public testsupport::LayerTest {
protected:
    // An entry of a fresh environment with the given flags and world matrix.
    KaQmxEnvEntry* Entry(KaEnv* env, uint32_t flags, const KaMatrix& world) {
        env->LoadMatrix(&world);
        KaQmxEnvEntry* e = env->AddObjectEntry();
        if (e != nullptr) e->SetFlags(flags);
        return e;
    }
};

KaMatrix Translated(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

TEST_F(KaEnvEntryTest, MatrixModesChooseTheViewSpaceMatrix) {
    KaEnv env(8);
    KaMatrix view;
    xwMatrixRotationY(reinterpret_cast<XwMatrix*>(&view), 4096);
    view.m[14] = -50.0f;
    KaMatrix world;
    xwMatrixRotationX(reinterpret_cast<XwMatrix*>(&world), 2000);
    world.m[12] = 1.0f;
    world.m[13] = 2.0f;
    world.m[14] = 3.0f;
    KaMatrix product;
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&product), reinterpret_cast<const XwMatrix*>(&view),
                     reinterpret_cast<const XwMatrix*>(&world));
    struct Case {
        uint32_t flags;
        int rotationFrom;     // 0 product, 1 world
        int translationFrom;  // 0 product, 1 world
    };
    // Bit 0x100 takes the translation from the world matrix, 0x200 the rotation, and 0x300
    // therefore both; 0x800 takes both, with or without 0x100. 0x400 on its own gives the plain
    // product, just as no bits do.
    const Case cases[] = {
        {0x0, 0, 0}, {0x800, 1, 1}, {0x800 | 0x100, 1, 1}, {0x100, 0, 1}, {0x200, 1, 0}, {0x300, 1, 1}, {0x400, 0, 0},
        {0x80, 0, 0},  // bits outside the modes change nothing
    };
    for (const Case& c : cases) {
        KaQmxEnvEntry* e = Entry(&env, c.flags, world);
        ASSERT_NE(e, nullptr);
        e->ComputeViewMatrix(&view);
        const KaMatrix* r = e->GetViewMatrix();
        const KaMatrix& rot = c.rotationFrom ? world : product;
        const KaMatrix& tra = c.translationFrom ? world : product;
        // Elements 0 to 11 hold the three axes and 12 to 15 the translation row, so the two loops
        // can take different sources.
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(r->m[i], rot.m[i]) << std::hex << c.flags << " " << i;
        for (int i = 12; i < 16; ++i) EXPECT_FLOAT_EQ(r->m[i], tra.m[i]) << std::hex << c.flags << " " << i;
        EXPECT_EQ(std::memcmp(e->GetWorldMatrix(), &world, sizeof world), 0);
    }
}

TEST_F(KaEnvEntryTest, BillboardAlreadyAlignedKeepsItsOrientation) {
    // The 0x1000 mode wants its x axis along the turned position direction: (0, 0, -10) with y
    // dropped, turned, is (-1, 0, 0). A matrix whose x axis is already -x (d = 1) keeps it.
    KaMatrix m = Translated(0.0f, 5.0f, -10.0f);
    // Flipping x and z together keeps this a proper rotation, a half turn about y.
    m.m[0] = -1.0f;
    m.m[10] = -1.0f;
    const KaMatrix before = m;
    KaEntryBillboard(&m, 0x1000);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], before.m[i], 1e-5f) << i;
}

TEST_F(KaEnvEntryTest, BillboardPointingAwayTakesTheHalfTurn) {
    KaMatrix m = Translated(0.0f, 5.0f, -10.0f);  // x axis +x, wanted -x: d = -1
    KaMatrix want;
    // Here the two directions are opposite, so their cross product is zero and gives no axis to
    // turn about; the result expected is a half turn about y, 0x8000.
    KaMatrixRotateYAng(&want, &m, 0x8000);
    KaEntryBillboard(&m, 0x1000);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want.m[i], 1e-5f) << i;
}

TEST_F(KaEnvEntryTest, BillboardZTurnsTheMinusZAxisTowardsThePosition) {
    // The position lies along x, at right angles to -z, so a matrix left unturned would fail the
    // check on x below. The sign of x is left open.
    KaMatrix m = Translated(10.0f, 0.0f, 0.0f);
    KaEntryBillboard(&m, 0x4000);
    KaVector axis = {0.0f, 0.0f, -1.0f, 0.0f}, turned;
    KaVecTransformNormal(&turned, &m, &axis);
    // The axis turns into the plane of the position direction: it is no longer -z.
    EXPECT_GT(std::fabs(turned.x), 0.5f);
    EXPECT_NEAR(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z, 1.0f, 1e-4f);
    EXPECT_NEAR(m.m[12], 10.0f, 1e-4f);  // turned about its own position
}

TEST_F(KaEnvEntryTest, EntryWithoutCallbackDrawsNothingAndDepthsFollowKind) {
    KaEnv env(4);
    KaQmxEnvEntry* e = Entry(&env, 0, Translated(0.0f, 0.0f, -7.0f));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetType(), 0u);
    EXPECT_STREQ(e->GetName(), "unknown");
    EXPECT_EQ(e->DrawEntry(1), 0);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    e->ComputeViewMatrix(&identity);
    // The value is the plain depth, not its square: z -7 gives 7 rather than 49. Without a camera
    // the distance is 0.
    EXPECT_FLOAT_EQ(e->GetCameraDepthSq(nullptr), 7.0f);
    EXPECT_FLOAT_EQ(e->GetCameraDistanceSq(nullptr), 0.0f);
    e->ResetNodeDrawState();
    EXPECT_EQ(e->GetPassMask(), 2);
    EXPECT_EQ(e->GetTranslucentWord(), 0);
    // Both getters must lead to the same storage; the casts let the two pointers be compared
    // whatever their types.
    EXPECT_EQ(reinterpret_cast<void*>(e->GetWorldMatrix()), reinterpret_cast<void*>(e->QmxQuimbel::GetWorldMatrix()));
}

TEST(KaMatrixStackTest, BottomIsIdentityAndCapacityBoundsPushes) {
    KaMatrixStack stack(64, nullptr);
    ASSERT_EQ(stack.GetCapacity(), 64);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(stack.GetTop(), &identity, sizeof identity), 0);
    EXPECT_EQ(stack.GetTag(), VO_TAG_BASE);
    KaMatrixStack none(0, nullptr);
    EXPECT_EQ(none.GetCapacity(), 0);
    // With no room at all, even the push is refused and both calls answer null.
    EXPECT_EQ(none.Push(), nullptr);
    EXPECT_EQ(none.Pop(), nullptr);
}

}  // namespace
