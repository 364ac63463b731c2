/*
 * Checks a camera that caches a view and a projection matrix behind dirty flags, and a fixed-depth
 * stack of such cameras. The tests write parameters through setters or straight into public
 * fields, then ask for a matrix, which is rebuilt when its flag is up and handed back as stored
 * otherwise. The screen size is read from the global environment pointer at the moment defaults
 * are applied, so a test that needs 1024 by 768 declares a ScopedEnv before its camera. Expected
 * matrices are laid out for row vectors, with the translation in row 3, and angles count 65536
 * units to the full turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

// Installs an environment in the global pointer for the scope.
class ScopedEnv {
public:
    // Saving the old pointer instead of assuming null lets scopes nest. The global points at a
    // member of this object, and the destructor body puts the old value back before m_Env itself
    // is destroyed.
    ScopedEnv() : m_Saved(g_QmxEnv) { g_QmxEnv = &m_Env; }
    ~ScopedEnv() { g_QmxEnv = m_Saved; }

private:
    QmxEnv m_Env;
    QmxEnv* m_Saved;
};

// The default tolerance of 0 selects exact comparison, so expected values must be computed with
// the same float steps as the camera's. A computed -0 still matches 0. On failure the message ends
// in row and column as two digits: 32 is row 3, column 2.
void ExpectMatrix(const QmxMatrix& m, const float (&expected)[4][4], float tolerance = 0.0f) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            if (tolerance == 0.0f)
                EXPECT_EQ(m.m[row][col], expected[row][col]) << row << col;
            else
                EXPECT_NEAR(m.m[row][col], expected[row][col], tolerance) << row << col;
        }
}

// p x M as a row vector; returns z / w.
float Depth(const QmxMatrix& m, float viewZ) {
    // With x and y taken as 0, only rows 2 and 3 contribute. The perspective matrix has w =
    // -viewZ, so viewZ must not be 0 there.
    float z = viewZ * m.m[2][2] + m.m[3][2];
    float w = viewZ * m.m[2][3] + m.m[3][3];
    return z / w;
}

TEST(QmxEnvScreenSize, ZeroWithoutAnEnvironmentAndTheEnvironmentsSizeWithOne) {
    // The zero-size half of the test only means something with no environment installed, so a
    // pointer left behind by another test stops it here.
    ASSERT_EQ(g_QmxEnv, nullptr);
    // Starting from 7 shows that the call writes zeros itself instead of leaving its outputs
    // alone.
    uint32_t w = 7, h = 7;
    QmxGetEnvScreenSize(&w, &h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    {
        ScopedEnv env;
        EXPECT_EQ(g_QmxEnv->GetTag(), VoMakeTag("QMSB"));
        QmxGetEnvScreenSize(&w, &h);
        EXPECT_EQ(w, 1024u);
        EXPECT_EQ(h, 768u);
        // Null outputs must be accepted even while an environment is present.
        QmxGetEnvScreenSize(nullptr, nullptr);
    }
    EXPECT_EQ(g_QmxEnv, nullptr);
}

TEST(QmxCamera, DefaultsTakeTheScreenSizeOfTheEnvironmentAtThatMoment) {
    // Built before any environment exists, so its ortho and viewport extents come out as 0.
    QmxCamera bare;
    EXPECT_EQ(bare.GetTag(), VoMakeTag("QMCM"));
    EXPECT_EQ(bare.GetOrthoRight(), 0.0f);
    EXPECT_EQ(bare.GetOrthoBottom(), 0.0f);
    EXPECT_EQ(bare.GetViewportRight(), 0);
    EXPECT_EQ(bare.GetViewportBottom(), 0);

    ScopedEnv env;
    QmxCamera camera;
    EXPECT_EQ(camera.GetOrthoTop(), 0.0f);
    EXPECT_EQ(camera.GetOrthoLeft(), 0.0f);
    EXPECT_EQ(camera.GetOrthoRight(), 1024.0f);
    EXPECT_EQ(camera.GetOrthoBottom(), 768.0f);
    EXPECT_EQ(camera.GetViewportTop(), 0);
    EXPECT_EQ(camera.GetViewportLeft(), 0);
    EXPECT_EQ(camera.GetViewportRight(), 1024);
    EXPECT_EQ(camera.GetViewportBottom(), 768);
    // The camera made before keeps its 0 by 0 until its defaults are applied again.
    EXPECT_EQ(bare.GetViewportRight(), 0);
    bare.SetDefaults();
    EXPECT_EQ(bare.GetViewportRight(), 1024);

    QmxVector v;
    camera.GetPosition(&v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 200.0f);
    EXPECT_EQ(v.w, 1.0f);
    camera.GetTarget(&v);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 1.0f);
    camera.GetRotation(&v);
    EXPECT_EQ(v.y, 1.0f);
    int32_t roll = 5;
    camera.GetRoll(&roll);
    EXPECT_EQ(roll, 0);
    EXPECT_EQ(camera.GetProjectionMode(), 0);
    // 0x2AAA is 10922 units, and 10922 * 360 / 65536 is just under 60 degrees.
    EXPECT_EQ(camera.m_FieldOfView, 0x2AAA);
    EXPECT_EQ(camera.m_Aspect, 1.333333f);
    // The default is the six-decimal literal, a slightly smaller float than 4/3. Replacing it with
    // the exact quotient would change the projection matrix, which is compared bit for bit
    // elsewhere.
    EXPECT_LT(camera.m_Aspect, 4.0f / 3.0f);
    EXPECT_EQ(camera.m_Near, 1.0f);
    EXPECT_EQ(camera.m_Far, 10000.0f);
    EXPECT_EQ(camera.m_CameraFlags, 0);
    EXPECT_EQ(camera.m_ViewDirty, 1);
    EXPECT_EQ(camera.m_ProjectionDirty, 1);
    // Applying defaults raises both dirty flags but does not count as a change.
    EXPECT_EQ(camera.IsChanged(), 0);
}

TEST(QmxCamera, DefaultMatricesAreTheTranslatedIdentityAndTheMinusOneToZeroPerspective) {
    QmxCamera camera;
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -200, 1}};
    // Built at construction although both flags stay set.
    ExpectMatrix(camera.m_ViewMatrix, view);
    ExpectMatrix(*camera.GetViewMatrix(), view);
    EXPECT_EQ(camera.m_ViewDirty, 0);

    const QmxMatrix& p = *camera.GetProjectionMatrix();
    EXPECT_EQ(camera.m_ProjectionDirty, 0);
    // 5461 is half of 0x2AAA, since the projection scale uses half the field of view. QmxTanAngle
    // serves here instead of std::tan so that the comparison can be exact; the true tangent is
    // checked further down within 1e-5. k is about 1.73, and dividing by the aspect gives about
    // 1.30 for x.
    double k = 1.0 / static_cast<double>(QmxTanAngle(5461));
    const float projection[4][4] = {{static_cast<float>(k / 1.333333f), 0, 0, 0},
                                    {0, static_cast<float>(k), 0, 0},
                                    {0, 0, -1.0f / 9999.0f, -1},
                                    {0, 0, -10000.0f / 9999.0f, 0}};
    ExpectMatrix(p, projection);
    EXPECT_NEAR(p.m[1][1], 1.0 / std::tan(5461 * 2 * M_PI / 65536), 1e-5);
    // At the near plane z = 1/9999 - 10000/9999 = -1 and w = 1, giving -1. At the far plane the
    // two terms of z cancel, giving 0.
    EXPECT_NEAR(Depth(p, -1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(Depth(p, -10000.0f), 0.0f, 1e-6f);

    QmxMatrix copy;
    camera.CopyProjectionMatrix(&copy);
    ExpectMatrix(copy, projection);
    camera.CopyViewMatrix(&copy);
    ExpectMatrix(copy, view);
}

TEST(QmxCamera, OrthographicProjectionPutsPixelRowsDownwards) {
    ScopedEnv env;
    QmxCamera camera;
    camera.m_ProjectionMode = QMX_PROJECTION_ORTHO;
    // Writing the mode field directly does not raise the flag, so without this line an already
    // built perspective matrix could be returned.
    camera.m_ProjectionDirty = 1;
    const QmxMatrix& m = *camera.GetProjectionMatrix();
    // No divide by w is needed, because w stays 1 in this projection. The top left pixel corner
    // maps to (-1, 1) and the bottom right to (1, -1), so y flips.
    auto ndc = [&](float x, float y) {
        return std::pair<float, float>(x * m.m[0][0] + m.m[3][0], y * m.m[1][1] + m.m[3][1]);
    };
    EXPECT_EQ(ndc(0, 0), std::make_pair(-1.0f, 1.0f));
    EXPECT_EQ(ndc(1024, 768), std::make_pair(1.0f, -1.0f));
    EXPECT_NEAR(Depth(m, -1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(Depth(m, -10000.0f), 0.0f, 1e-6f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(QmxCamera, ProjectionIsRebuiltOnlyWhenMarkedAndOnlyForKnownModes) {
    QmxCamera camera;
    QmxMatrix before = *camera.GetProjectionMatrix();
    camera.m_FieldOfView = 0x4000;  // written directly without raising the flag
    // The new field of view is ignored while the flag is down; the cached matrix comes back.
    EXPECT_EQ(QmxMatrixDiffers(&camera.GetProjectionMatrix()->m[0][0], &before.m[0][0]), 0);
    camera.m_ProjectionDirty = 1;
    EXPECT_EQ(QmxMatrixDiffers(&camera.GetProjectionMatrix()->m[0][0], &before.m[0][0]), 1);
    EXPECT_NEAR(camera.m_ProjectionMatrix.m[1][1], 1.0f, 1e-5f);  // tan of an eighth turn

    before = camera.m_ProjectionMatrix;
    // Mode 2 matches neither projection. The update still clears the flag but leaves the old
    // matrix in place; a perspective rebuild with 0x2000 would have changed m[1][1] from 1 to
    // about 2.41.
    camera.m_ProjectionMode = 2;
    camera.m_FieldOfView = 0x2000;
    camera.m_ProjectionDirty = 1;
    camera.UpdateProjection();
    EXPECT_EQ(camera.m_ProjectionDirty, 0);
    EXPECT_EQ(QmxMatrixDiffers(&camera.m_ProjectionMatrix.m[0][0], &before.m[0][0]), 0);
}

TEST(QmxCamera, EverySetterMarksTheViewDirtyAndTheCameraChanged) {
    // The w of 9 is a marker: it must not reach the stored position, whose w stays 1.
    const QmxVector v = {1, 2, 3, 9};
    const std::function<void(QmxCamera&)> setters[] = {
        [](QmxCamera& c) { c.SetPosition(1, 2, 3); }, [&](QmxCamera& c) { c.SetPositionVec(&v); },
        [](QmxCamera& c) { c.SetTarget(1, 2, 3); },   [&](QmxCamera& c) { c.SetTargetVec(&v); },
        [](QmxCamera& c) { c.SetUp(1, 2, 3); },       [&](QmxCamera& c) { c.SetRotationVec(&v); },
        [](QmxCamera& c) { c.SetRoll(100); },         [](QmxCamera& c) { c.AddRoll(100); },
    };
    for (const auto& set : setters) {
        QmxCamera camera;
        // Fetching the matrix lowers the flag that construction left up; otherwise the check after
        // the setter would pass without it doing anything.
        camera.GetViewMatrix();
        ASSERT_EQ(camera.m_ViewDirty, 0);
        set(camera);
        EXPECT_EQ(camera.m_ViewDirty, 1);
        EXPECT_EQ(camera.TakeChanged(), 1);
        // TakeChanged clears the mark as it reports it, so a second call returns 0.
        EXPECT_EQ(camera.TakeChanged(), 0);
        EXPECT_EQ(camera.m_ProjectionDirty, 1);  // untouched by view setters
    }
    QmxCamera camera;
    camera.SetPositionVec(&v);
    QmxVector out;
    camera.GetPosition(&out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 1.0f);  // w untouched
    camera.SetRoll(30000);
    // The roll is kept as a plain sum: 35000 is past the signed 16-bit range and is not wrapped,
    // and adding -40000 then gives -5000.
    EXPECT_EQ(camera.AddRoll(5000), 35000);
    EXPECT_EQ(camera.AddRoll(-40000), -5000);
}

TEST(QmxCamera, DirectionIsTargetMinusPositionOptionallyNormalised) {
    QmxCamera camera;
    camera.SetPosition(1, 2, 3);
    camera.SetTarget(4, 6, 3);
    QmxVector d;
    camera.GetDirection(&d, 0);
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.y, 4.0f);
    // The difference (3, 4, 0) has length 5, hence 0.6 and 0.8.
    camera.GetDirection(&d, 1);
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.y, 0.8f);
    EXPECT_EQ(d.z, 0.0f);
    camera.SetTarget(1, 2, 3);
    camera.GetDirection(&d, 1);  // zero length: left as it is
    EXPECT_EQ(d.x, 0.0f);
    camera.GetDirection(nullptr, 1);
}

// Rotates v about the unit axis by angle (right-handed).
QmxVector Rotate(const QmxVector& v, const QmxVector& axis, double angle) {
    // Rodrigues' formula: v * cos + (axis x v) * sin + axis * (axis . v) * (1 - cos). It holds
    // only for a unit axis.
    double c = std::cos(angle), s = std::sin(angle);
    QmxVector k = qmx::Cross(axis, v);
    double d = qmx::Dot(axis, v);
    return {static_cast<float>(v.x * c + k.x * s + axis.x * d * (1 - c)),
            static_cast<float>(v.y * c + k.y * s + axis.y * d * (1 - c)),
            static_cast<float>(v.z * c + k.z * s + axis.z * d * (1 - c)), 0};
}

TEST(QmxCamera, RolledUpIsTheWorldUpTurnedByTheRollAboutTheViewAxis) {
    // Exact case: looking along +z, a quarter turn takes up to -x.
    QmxCamera camera;
    camera.SetPosition(0, 0, 0);
    camera.SetTarget(0, 0, 1);
    camera.SetRoll(16384);
    QmxVector up;
    camera.GetUpVector(&up);
    EXPECT_EQ(up.x, -1.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(up.z, 0.0f);

    struct Case {
        QmxVector position, target;
        int32_t roll;
    };
    const Case cases[] = {
        {{0, 0, 200, 1}, {0, 0, 0, 1}, 16384},   {{0, 0, 0, 1}, {0, 1, 1, 1}, 5000},
        {{5, -3, 2, 1}, {-7, 4, 11, 1}, -12000}, {{0, 0, 0, 1}, {-3, -1, -2, 1}, 30000},
        {{1, 1, 1, 1}, {1, 1, -9, 1}, 8192},
    };
    for (const Case& c : cases) {
        // One camera serves all cases, so position, target, up and roll are each set again to keep
        // an earlier case from leaking into the next.
        camera.SetPositionVec(&c.position);
        camera.SetTargetVec(&c.target);
        camera.SetUp(0, 1, 0);
        camera.SetRoll(c.roll);
        camera.GetUpVector(&up);
        QmxVector axis = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(c.target, c.position));
        QmxVector worldUp = {0, 1, 0, 0};
        // Removes from the world up its part along the view axis and normalises the rest. For the
        // axis (0, 0.707, 0.707) this leaves (0, 0.5, -0.5), then (0, 0.707, -0.707). A view
        // straight up or down would leave nothing, so no case uses one.
        QmxVector level =
            qmx::NormalizedUnlessZeroOrUnit(qmx::AddScaled(worldUp, axis, -qmx::Dot(worldUp, axis)));
        QmxVector expected = Rotate(level, axis, c.roll * 2 * M_PI / 65536);
        EXPECT_NEAR(up.x, expected.x, 2e-3f) << c.roll;
        EXPECT_NEAR(up.y, expected.y, 2e-3f) << c.roll;
        EXPECT_NEAR(up.z, expected.z, 2e-3f) << c.roll;
    }

    // Roll 0 hands the stored up back unchanged, not normalised.
    camera.SetRoll(0);
    camera.SetUp(0, 3, 4);
    camera.GetUpVector(&up);
    EXPECT_EQ(up.y, 3.0f);
    EXPECT_EQ(up.z, 4.0f);
    // With a roll only the stored up's y counts.
    camera.SetPosition(0, 0, 0);
    camera.SetTarget(0, 0, 1);
    camera.SetUp(5, -2, 7);
    // From (5, -2, 7) only the negative y is used, so the result is the mirror of the exact case
    // above: +x instead of -x.
    camera.SetRoll(16384);
    camera.GetUpVector(&up);
    EXPECT_EQ(up.x, 1.0f);
    EXPECT_EQ(up.y, 0.0f);
}

TEST(QmxCamera, ViewMatrixUsesTheRolledUpAndBuildViewMatrixLeavesTheCache) {
    QmxCamera camera;
    camera.SetPosition(0, 0, 0);
    camera.SetTarget(0, 0, 1);
    camera.SetRoll(16384);
    QmxMatrix built;
    // Writes into the caller's matrix and leaves the flag up, so the later GetViewMatrix has to
    // build its own, which must agree.
    camera.BuildViewMatrix(&built);
    EXPECT_EQ(camera.m_ViewDirty, 1);
    // View x axis = up x z with up (-1, 0, 0) and z (0, 0, -1): (0, -1, 0).
    EXPECT_EQ(built.m[0][0], 0.0f);
    EXPECT_EQ(built.m[1][0], -1.0f);
    EXPECT_EQ(QmxMatrixDiffers(&camera.GetViewMatrix()->m[0][0], &built.m[0][0]), 0);
    EXPECT_EQ(camera.m_ViewDirty, 0);
}

TEST(QmxCamera, CopyFromTakesTheParametersButNotTheMatrices) {
    ScopedEnv env;
    QmxCamera source;
    source.SetPosition(1, 2, 3);
    source.SetRoll(77);
    source.m_FieldOfView = 0x3000;
    source.m_ViewportRight = 640;
    source.m_CameraFlags = QMX_CAMERA_USE_VIEWPORT;
    QmxCamera copy;
    copy.GetViewMatrix();
    copy.GetProjectionMatrix();
    // Kept to show that CopyFrom leaves the old matrix in place and only raises the flags; the
    // next GetViewMatrix then matches the source.
    QmxMatrix oldView = copy.m_ViewMatrix;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.m_Position.x, 1.0f);
    EXPECT_EQ(copy.m_Roll, 77);
    EXPECT_EQ(copy.m_FieldOfView, 0x3000);
    EXPECT_EQ(copy.m_ViewportRight, 640);
    EXPECT_EQ(copy.m_CameraFlags, 1);
    EXPECT_EQ(copy.IsChanged(), 1);
    EXPECT_EQ(copy.m_ViewDirty, 1);
    EXPECT_EQ(copy.m_ProjectionDirty, 1);
    EXPECT_EQ(QmxMatrixDiffers(&copy.m_ViewMatrix.m[0][0], &oldView.m[0][0]), 0);
    QmxMatrix expected;
    source.BuildViewMatrix(&expected);
    EXPECT_EQ(QmxMatrixDiffers(&copy.GetViewMatrix()->m[0][0], &expected.m[0][0]), 0);
}

TEST(QmxCameraStack, DepthEightTakesEightPushesAndPopsBackToTheBase) {
    EffectHeap heap;
    {
        // Depth counts pushes, not records: the base comes on top, which makes nine records. The
        // inner scope destroys the stack before the heap is checked for leftover bytes.
        _qmxCameraStack stack(8);
        EXPECT_EQ(stack.GetTag(), VoMakeTag("QMMS"));
        EXPECT_FALSE(stack.IsFailed());
        QmxCameraRecord* base = stack.GetCurrent();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->m_Position.z, 200.0f);
        EXPECT_EQ(stack.Pop(), nullptr);

        base->SetPosition(9, 8, 7);
        base->GetViewMatrix();
        QmxCameraRecord* records[9] = {base};
        for (int i = 1; i <= 8; ++i) {
            records[i] = stack.Push();
            ASSERT_NE(records[i], nullptr) << i;
            EXPECT_EQ(records[i], stack.GetCurrent());
            // A push starts from the parameters of the record below. The first sees the base's (9,
            // 8, 7), and each later one sees the (i - 1, 0, 0) set in the round before.
            EXPECT_EQ(records[i]->m_Position.x, i == 1 ? 9.0f : static_cast<float>(i - 1));
            EXPECT_EQ(records[i]->m_Position.y, i == 1 ? 8.0f : 0.0f);
            EXPECT_EQ(records[i]->m_ViewDirty, 1);  // rebuilds its matrices on first use
            records[i]->SetPosition(static_cast<float>(i), 0, 0);
        }
        EXPECT_EQ(stack.Push(), nullptr);
        // The refused ninth push must not be counted.
        EXPECT_EQ(stack.GetPushCount(), 8);
        const QmxMatrix* view = records[8]->GetViewMatrix();
        EXPECT_EQ(view->m[3][2], -8.0f);  // -z . (8, 0, 0) with z = (1, 0, 0)
        for (int i = 7; i >= 0; --i) {
            // Pop returns the record that becomes current, not the one removed.
            EXPECT_EQ(stack.Pop(), records[i]);
            EXPECT_EQ(records[i + 1]->m_Position.x, static_cast<float>(i + 1));  // left as it was
        }
        EXPECT_EQ(stack.Pop(), nullptr);
        EXPECT_EQ(stack.GetCurrent()->m_Position.x, 9.0f);
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

TEST(QmxCameraStack, WithoutRecordsTheStackIsFailedAndRefusesEverything) {
    _qmxCameraStack stack(8);  // no work heap
    EXPECT_TRUE(stack.IsFailed());
    EXPECT_EQ(stack.GetFlags() & QMX_FLAG_FAILED, QMX_FLAG_FAILED);
    EXPECT_EQ(stack.Push(), nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.GetCurrent(), nullptr);

    EffectHeap heap;
    _qmxCameraStack negative(-1);
    EXPECT_TRUE(negative.IsFailed());
    _qmxCameraStack none(0);
    // Depth 0 is valid: the base record exists, but there is no room to push. Only a negative
    // depth fails.
    EXPECT_FALSE(none.IsFailed());
    EXPECT_EQ(none.Push(), nullptr);
}

}  // namespace
