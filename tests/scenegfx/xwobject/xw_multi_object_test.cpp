/*
 * Exercises xwMultiObject, which draws several copies of one model in a single call, with each
 * copy having its own motion, frame and placement. The tests pass through the same stages: a
 * parameter array goes to Setup, Update moves the frames by speed times step, and Draw combines
 * the palettes with the caller's matrices. Results are read back through the object's getters and
 * through g_Draws, the global list that the recording hook fills in place of real rendering.
 * Expected matrices are built independently with RowProduct and the library's own rest-pose
 * functions.
 */
#include "scenegfx/xwobject/xw_multi_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/core/model/qm_model.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_random.h"
#include "scenegfx/math/ka_matrix_pre.h"
#include "scenegfx/xwobject/xw_multi_draw_param.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"
#include "xw_object_fixture.h"

namespace xwmultitest {

using namespace xwobjtest;
using testsupport::XwImage;

struct LoadedMotion {
    explicit LoadedMotion(const std::vector<uint8_t>& bytes) : image(bytes) { motion.LoadFromData(image.data(), image.size()); }
    // Declared ahead of the motion because members are constructed in this order and destroyed in
    // reverse: the bytes exist before LoadFromData reads them and outlast the motion.
    XwImage image;
    QmMotion motion;
};

class MultiObjectTest : public XwObjectTest {
protected:
    // The base set-up must run first, since it creates the heap, the data transfer and the device
    // environment before any model or motion is loaded.
    void SetUp() override {
        XwObjectTest::SetUp();
        m_CubeImage = std::make_unique<XwImage>(NamedTextureCube());
        m_Cube = std::make_unique<QmModelG20Base>();
        ASSERT_EQ(m_Cube->LoadFromData(m_CubeImage->data(), m_CubeImage->size()), 1);
        m_Repeat = std::make_unique<LoadedMotion>(BareMotion(kRepeatWord, 10.0f));
        m_Once = std::make_unique<LoadedMotion>(BareMotion(kOnceWord, 10.0f));
        ASSERT_NE(m_Repeat->motion.GetMotion(), nullptr);
        ASSERT_NE(m_Once->motion.GetMotion(), nullptr);
        // The order fixes the indices used throughout: motionIndex 0 is the repeating motion, 1
        // the once motion, and the count passed to Setup is 2.
        m_Motions = {m_Repeat->motion.GetMotion(), m_Once->motion.GetMotion()};
    }
    // Motions and model are released while the base fixture's heap and services still exist; the
    // base TearDown destroys those, so it has to come last.
    void TearDown() override {
        m_Repeat.reset();
        m_Once.reset();
        m_Cube.reset();
        XwObjectTest::TearDown();
    }
    const XwObject* Model() const { return m_Cube->GetObject(); }
    // Sets unit scale so that a test changes only the placement fields it is about.
    static xwMultiDrawParam Copy(int32_t motion, float start, float speed = 1.0f) {
        xwMultiDrawParam p;
        p.motionIndex = motion;
        p.startFrame = start;
        p.speed = speed;
        for (int k = 0; k < 3; ++k) p.scale[k] = 1.0f;
        return p;
    }
    // The rest-pose palette the library gives for the cube.
    std::vector<XwMatrix> RestPalette() const {
        // Poses and node matrices are sized per node, the result per palette entry: the cube has
        // three nodes but only two palette entries.
        std::vector<XwNodePose> poses(size_t(Model()->m_NodeCount));
        std::vector<XwMatrix> nodes(poses.size());
        std::vector<XwMatrix> palette(size_t(Model()->m_PaletteSize));
        xwGetRestPoses(poses.data(), Model());
        xwCalcNodeMatricesFromPoses(nodes.data(), Model(), poses.data(), nullptr);
        xwCalcPalette(palette.data(), Model(), nodes.data(), nullptr);
        return palette;
    }

    std::unique_ptr<XwImage> m_CubeImage;
    std::unique_ptr<QmModelG20Base> m_Cube;
    std::unique_ptr<LoadedMotion> m_Repeat;
    std::unique_ptr<LoadedMotion> m_Once;
    std::vector<XwMotion*> m_Motions;
};

TEST_F(MultiObjectTest, SetupChoosesEachCopysMotionAndStartFrame) {
    // With two motions, these cover in turn: random choice, index too high, index below -1, random
    // start frame (-1), other negative start, and a plain valid start.
    std::vector<xwMultiDrawParam> copies = {Copy(-1, 3.0f),  Copy(5, 4.0f),   Copy(-2, 4.0f),
                                            Copy(1, -1.0f),  Copy(0, -6.0f),  Copy(0, 7.5f)};
    xwMultiObject multi;
    // The same draws the set-up makes: copy 0's index, then copy 3's frame.
    QmxSetRandSeed(0x5eed64u);
    // Both draws must match Setup in order, kind and range; one extra or swapped draw there would
    // shift the sequence and change the expected frame 3.
    const int32_t index0 = QmxRandInt(1);
    const float frame3 = QmxRandFloat(10.0f);
    // Seeding again rewinds the generator, so Setup sees the sequence just sampled.
    QmxSetRandSeed(0x5eed64u);
    multi.Setup(copies.data(), uint32_t(copies.size()), Model(), m_Motions.data(), 2, nullptr);
    ASSERT_FALSE(multi.IsFailed());

    EXPECT_EQ(copies[0].motionIndex, index0) << "the choice is written back";
    EXPECT_EQ(multi.GetFrame(0), 3.0f);
    EXPECT_EQ(multi.GetFrame(1), 0.0f) << "index at or above the count";
    EXPECT_EQ(copies[2].motionIndex, -2) << "only -1 is replaced";
    EXPECT_EQ(multi.GetFrame(2), 0.0f) << "an index below -1 has no motion";
    EXPECT_EQ(multi.GetFrame(3), frame3);
    EXPECT_GE(frame3, 0.0f);
    EXPECT_LE(frame3, 10.0f);
    EXPECT_EQ(multi.GetFrame(4), 0.0f) << "negative start frame";
    EXPECT_EQ(multi.GetFrame(5), 7.5f);
}

TEST_F(MultiObjectTest, WithoutAModelTheSetIsEmptyAndNotFailed) {
    std::vector<xwMultiDrawParam> copies = {Copy(0, 0.0f)};
    xwMultiObject multi;
    multi.Setup(copies.data(), 1, nullptr, m_Motions.data(), 2, nullptr);
    EXPECT_FALSE(multi.IsFailed());
    EXPECT_EQ(multi.GetCount(), 0u);
    // Both calls must accept the empty set, and Draw must not reach the recording hook.
    multi.Update(nullptr, 1.0f);
    multi.Draw(nullptr, nullptr, 1, 0, 0);
    EXPECT_TRUE(g_Draws.empty());
}

TEST_F(MultiObjectTest, UpdateWrapsOnceByTheLoopLengthOfTheMotionWord) {
    struct Case {
        const char* name;
        int32_t motion;
        float start, speed, step;
        float frame, loop;
    };
    // The frame wraps only when it exceeds the loop length: 10 + 0.5 gives 10.5, less 10 is 0.5,
    // while 9 + 0.5 * 2 lands exactly on 10 and stays. The once motion loops at 10 - 1 = 9, so 9.5
    // becomes 0.5. A jump from 1 to 26 loses the length once only and ends at 16, still past the
    // loop.
    const Case cases[] = {
        {"repeat passes its end", 0, 10.0f, 0.5f, 1.0f, 0.5f, 10.0f},
        {"repeat at its end stays", 0, 9.0f, 0.5f, 2.0f, 10.0f, 10.0f},
        {"once loops one frame early", 1, 9.0f, 0.5f, 1.0f, 0.5f, 9.0f},
        {"twice the loop: one subtraction", 0, 1.0f, 25.0f, 1.0f, 16.0f, 10.0f},
        {"speed times step", 1, 2.0f, 1.5f, 2.0f, 5.0f, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<xwMultiDrawParam> copies = {Copy(c.motion, c.start, c.speed)};
        xwMultiObject multi;
        multi.Setup(copies.data(), 1, Model(), m_Motions.data(), 2, nullptr);
        multi.Update(nullptr, c.step);
        EXPECT_FLOAT_EQ(multi.GetFrame(0), c.frame);
        EXPECT_EQ(multi.GetLoopLength(), c.loop);
    }
}

TEST_F(MultiObjectTest, CopiesWithoutAMotionKeepFrameZeroInTheirRestPose) {
    // Both indices lie outside the two motions. Had a motion applied, start 3 plus speed 2 would
    // give frame 5, so a result of 0 shows that neither value is used.
    std::vector<xwMultiDrawParam> copies = {Copy(7, 3.0f, 2.0f), Copy(-3, 3.0f, 2.0f)};
    xwMultiObject multi;
    multi.Setup(copies.data(), 2, Model(), m_Motions.data(), 2, nullptr);
    multi.Update(nullptr, 1.0f);
    const std::vector<XwMatrix> rest = RestPalette();
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(multi.GetFrame(i), 0.0f);
        for (size_t k = 0; k < rest.size(); ++k) ExpectNear(multi.GetPalette(i)[k], rest[k], 1e-6f);
    }
}

// L x P for one copy drawn with extra matrix E, against products built by hand.
TEST_F(MultiObjectTest, DrawComposesEachCopyInItsOrderAgainstAReferenceProduct) {
    // E scales x and translates, so it does not commute with the copy's own matrix, and a wrong
    // order changes the result.
    XwMatrix e{};
    xwMatrixIdentity(&e);
    e.m[0] = 2.0f;
    e.m[12] = 1.0f;
    e.m[13] = -2.0f;
    XwMatrix p{};
    xwMatrixIdentity(&p);
    p.m[5] = 0.5f;
    p.m[14] = 3.0f;
    // One angle above a full turn and one below minus a full turn, to cover both sides of the
    // range reduction.
    const float rotation[3] = {370.0f, -370.0f, 0.0f};

    auto reference = [&](bool extraLast) {
        XwMatrix s{}, t{};
        xwMatrixIdentity(&s);
        s.m[0] = 2.0f, s.m[5] = 3.0f, s.m[10] = 4.0f;
        xwMatrixIdentity(&t);
        t.m[12] = 5.0f, t.m[13] = 6.0f, t.m[14] = 7.0f;
        XwMatrix rx{}, ry{};
        xwMatrixIdentity(&rx);
        xwMatrixIdentity(&ry);
        // 370 degrees is 10 degrees; -370 is kept as it is.
        MatrixPreRotateX(rx.m, int32_t(10.0f * 182.04445f));
        // Angles are converted at 65536 units per turn and truncated: 10 degrees becomes 1820, and
        // -370 becomes -67356.
        MatrixPreRotateY(ry.m, int32_t(-370.0f * 182.04445f));
        // In row-vector order the leftmost factor applies first: scale, then rotation about x,
        // then y, then translation. The z angle is zero, so it has no factor here.
        XwMatrix l = RowProduct(s, RowProduct(rx, RowProduct(ry, t)));
        l = extraLast ? RowProduct(l, e) : RowProduct(e, l);
        return RowProduct(l, p);
    };
    for (const bool extraLast : {true, false}) {
        SCOPED_TRACE(extraLast ? "extra after the copy" : "extra before the copy");
        std::vector<xwMultiDrawParam> copies = {Copy(-5, 0.0f)};
        // Using 7 instead of 1 checks that a nonzero flag counts as set.
        copies[0].orderFlag = extraLast ? 7 : 0;
        for (int k = 0; k < 3; ++k) copies[0].rotation[k] = rotation[k];
        copies[0].scale[0] = 2.0f, copies[0].scale[1] = 3.0f, copies[0].scale[2] = 4.0f;
        copies[0].position[0] = 5.0f, copies[0].position[1] = 6.0f, copies[0].position[2] = 7.0f;
        xwMultiObject multi;
        multi.Setup(copies.data(), 1, Model(), m_Motions.data(), 2, nullptr);
        multi.Update(nullptr, 1.0f);
        multi.Draw(&p, &e, 1, 0, 0);
        const XwMatrix w = reference(extraLast);
        const std::vector<XwMatrix> rest = RestPalette();
        for (size_t k = 0; k < rest.size(); ++k) ExpectNear(multi.GetDrawPalette(0)[k], RowProduct(rest[k], w));
    }
}

TEST_F(MultiObjectTest, APlainCopyDrawsAtItsPositionThroughEAndPOnly) {
    XwMatrix e{};
    xwMatrixIdentity(&e);
    // 0x4000 is a quarter turn at 65536 units per turn. With E applied first, the copy's x offset
    // of 1 is not rotated, and P's 10 brings the total to 11; the reverse order would turn the
    // offset onto the y axis.
    MatrixPreRotateZ(e.m, 0x4000);
    XwMatrix p{};
    xwMatrixIdentity(&p);
    p.m[12] = 10.0f;
    std::vector<xwMultiDrawParam> copies = {Copy(-5, 0.0f)};
    copies[0].position[0] = 1.0f;
    xwMultiObject multi;
    // A null motion list with count 0 is valid input; the copy then holds its rest pose.
    multi.Setup(copies.data(), 1, Model(), nullptr, 0, nullptr);
    multi.Update(nullptr, 1.0f);
    multi.Draw(&p, &e, 1, 0, 0);
    XwMatrix t{};
    xwMatrixIdentity(&t);
    t.m[12] = 1.0f;
    // Order flag clear: the extra matrix applies first, then the translation, then P.
    const XwMatrix w = RowProduct(RowProduct(e, t), p);
    ExpectNear(multi.GetDrawPalette(0)[0], RowProduct(RestPalette()[0], w));
}

TEST_F(MultiObjectTest, OneDrawCarriesAllCopiesWithTheMaskOfThePassType) {
    std::vector<xwMultiDrawParam> copies = {Copy(0, 1.0f), Copy(1, 2.0f), Copy(9, 0.0f)};
    copies[1].position[1] = 4.0f;
    xwMultiObject multi;
    multi.Setup(copies.data(), 3, Model(), m_Motions.data(), 2, nullptr);
    multi.Update(nullptr, 1.0f);
    // Passes 1 and 2 split the low bits, 0x5 and 0x2, and share 0x300; the other two values
    // tested, 0 and 3, get the union 0x307.
    const struct {
        uint8_t pass;
        uint32_t mask;
    } passes[] = {{1, 0x305}, {2, 0x302}, {0, 0x307}, {3, 0x307}};
    for (const auto& pass : passes) {
        // Cleared for each pass, so a size of 1 proves that three copies went out in one call.
        g_Draws.clear();
        multi.Draw(nullptr, nullptr, pass.pass, 0x10020, 0x4);
        ASSERT_EQ(g_Draws.size(), 1u);
        EXPECT_EQ(g_Draws[0].mask, pass.mask);
        EXPECT_EQ(g_Draws[0].object, Model());
        EXPECT_EQ(g_Draws[0].drawMode, 0x10020u);
        EXPECT_EQ(g_Draws[0].drawOptions, 0x4u);
        ASSERT_EQ(g_Draws[0].firstEntries.size(), 3u);
        // With both matrices null nothing rescales the offset, so the first entries of copies 1
        // and 0 differ by exactly the y position of 4.
        EXPECT_NEAR(g_Draws[0].firstEntries[1].m[13] - g_Draws[0].firstEntries[0].m[13], 4.0f, 1e-5f);
    }
    // With a draw object (a morph working copy) that object is drawn instead of the model.
    XwImage workImage(NamedTextureCube());
    QmModelG20Base work;
    ASSERT_EQ(work.LoadFromData(workImage.data(), workImage.size()), 1);
    xwMultiObject withWork;
    std::vector<xwMultiDrawParam> one = {Copy(0, 0.0f)};
    // The model still supplies the set-up, while the last argument replaces it as the object
    // handed to the draw.
    withWork.Setup(one.data(), 1, Model(), m_Motions.data(), 2, work.GetObject());
    withWork.Update(nullptr, 1.0f);
    g_Draws.clear();
    withWork.Draw(nullptr, nullptr, 1, 0, 0);
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_EQ(g_Draws[0].object, work.GetObject());
}

TEST_F(MultiObjectTest, AFailedSetupDrawsNothingAndIsDestroyedSafely) {
    // Pointer arrays for this many copies pass the heap's 32-bit limit: no per-copy arrays exist.
    xwMultiObject multi;
    // Even at 4 bytes a pointer, 0x40000000 entries need 0x100000000 bytes, one past what 32 bits
    // hold. The parameter array is null, so Setup has to fail without reading it.
    multi.Setup(nullptr, 0x40000000u, Model(), m_Motions.data(), 2, nullptr);
    EXPECT_TRUE(multi.IsFailed());
    multi.Update(nullptr, 1.0f);
    multi.Draw(nullptr, nullptr, 1, 0, 0);
    EXPECT_TRUE(g_Draws.empty());
    // Asking a failed set for a palette yields null, and the destructor then runs at the end of
    // the scope on that same state.
    EXPECT_EQ(multi.GetPalette(0), nullptr);
}

}  // namespace xwmultitest
