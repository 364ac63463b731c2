// The shared soldier code: body-part tables built on first use with raw ids answered without one,
// the offset matrices, and the quaternion conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/soldier/soldier_math.h"
#include "physics/collision_shape.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/weapon_rig.h"

namespace {

// Checks the helpers that soldier forms share: looking up a body part's model node and offset
// matrix through a table built on demand, and converting between matrices and quaternions.
// Expected matrices come from small row-vector helpers written out here, so the code under test is
// compared with independent arithmetic. The table cases use probe types that count their own
// construction, and they depend on nothing else having queried the first probe beforehand. The
// last case reads the camera position through the weapon rig.
constexpr float kHalfPi = 1.5707964f;

// Table types of the tests' own, so that whether one was built is the test's to see.
template <int32_t Tag>
class ProbeTable : public EnemyForm_Humanoid_BodyPart {
public:
    // Registers a single part, id 7 on node 12, with a move of (1, 2, 3) and quarter turns about x
    // and y. The turn about z is left at zero, so the order test needs two factors.
    ProbeTable() {
        ++builds;
        const float offset[3] = {1.0f, 2.0f, 3.0f};
        const float turn[3] = {kHalfPi, kHalfPi, 0.0f};
        Add(7, 12, nullptr, offset, turn);
    }
    // Each Tag is a class of its own with its own counter, so the offset test can build its table
    // without disturbing the test that expects zero builds.
    static inline int32_t builds = 0;
};
using Probe = SoldierBodyPartTable<ProbeTable<0>>;
using OffsetProbe = SoldierBodyPartTable<ProbeTable<1>>;

D3DXMATRIX Identity() {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Row-vector rotation blocks as the graphics layer builds them.
D3DXMATRIX RotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
D3DXMATRIX RotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
// With row vectors the left factor acts first: Multiply(a, b) turns by a and then by b.
D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = 0.0f;
            for (int k = 0; k < 4; ++k) out.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    return out;
}

// The length must not be zero, or the division gives NaN or infinite components.
D3DXQUATERNION Normalized(float x, float y, float z, float w) {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return D3DXQUATERNION(x / n, y / n, z / n, w / n);
}

// A negative dot product means that the two came out with opposite signs, so b is flipped before
// the components are compared.
void ExpectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b, const char* name) {
    // q and -q are the same rotation.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-5f) << name;
    EXPECT_NEAR(a.y, sign * b.y, 1e-5f) << name;
    EXPECT_NEAR(a.z, sign * b.z, 1e-5f) << name;
    EXPECT_NEAR(a.w, sign * b.w, 1e-5f) << name;
}

TEST(SoldierBodyParts, RawIdsNeedNoTableAndUnknownIdsGiveNodeZeroAndIdentity) {
    ASSERT_EQ(ProbeTable<0>::builds, 0) << "the table is built only by a query that needs it";
    // Ids from 0x10000 up carry the node number directly: 0x10005 is node 5 and 0x1FFFF is node
    // 0xFFFF. These queries must come before the first table id, because a table once built stays
    // built.
    EXPECT_EQ(SoldierBodyPartNode(&Probe::Get, 0x10005), 5);
    EXPECT_EQ(SoldierBodyPartNode(&Probe::Get, 0x1FFFF), 0xFFFF);
    KaMatrix m;
    SoldierBodyPartOffsetMatrix(&Probe::Get, &m, 0x10005);
    // Elements 0, 5, 10 and 15 are the diagonal, hence the test for multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_FALSE(Probe::IsBuilt());
    EXPECT_EQ(ProbeTable<0>::builds, 0);

    // Id 31 is not in the table, but finding that out requires the table, so this lookup is the
    // one that builds it.
    EXPECT_EQ(SoldierBodyPartNode(&Probe::Get, 31), 0);
    EXPECT_TRUE(Probe::IsBuilt());
    SoldierBodyPartOffsetMatrix(&Probe::Get, &m, 31);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(SoldierBodyPartNode(&Probe::Get, 7), 12);
    EXPECT_EQ(SoldierBodyPartNode(&Probe::Get, 0x10000 - 1), 0) << "just below the raw range is a table id";
    EXPECT_EQ(ProbeTable<0>::builds, 1) << "one table for the run";
}

TEST(SoldierBodyParts, OffsetMatrixMovesFirstThenTurnsInZxyOrder) {
    KaMatrix m;
    SoldierBodyPartOffsetMatrix(&OffsetProbe::Get, &m, 7);
    // Z first, then X, then Y: the block is Rx(90) x Ry(90) (no Z turn).
    const D3DXMATRIX expected = Multiply(RotationX(kHalfPi), RotationY(kHalfPi));
    // The product has the rows (0, 0, -1), (1, 0, 0) and (0, -1, 0). In the opposite order the
    // first row would be (0, 1, 0), so a swapped order cannot pass.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r * 4 + c], expected.m[r][c], 2e-4f) << r << c;
    // The move is along the identity's axes, so it is not turned.
    EXPECT_FLOAT_EQ(m.m[12], 1.0f);
    EXPECT_FLOAT_EQ(m.m[13], 2.0f);
    EXPECT_FLOAT_EQ(m.m[14], 3.0f);
    EXPECT_FLOAT_EQ(m.m[15], 1.0f);
}

TEST(SoldierMath, MatrixToQuaternionGivesTheKnownTurns) {
    D3DXQUATERNION q;
    MatrixToQuaternion(&q, Identity());
    ExpectSameRotation(q, D3DXQUATERNION(0, 0, 0, 1), "identity");
    // The diagonal is (-1, 1, -1) and the trace -1, so the conversion has to start from y, the
    // largest element. The components are compared without allowing for the sign, so y must come
    // out as +1.
    MatrixToQuaternion(&q, RotationY(3.14159265f));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f) << "a half turn about y has w = 0 and y = 1";
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    // A quarter turn about x: (sin 45, 0, 0, cos 45) with the row-vector block.
    MatrixToQuaternion(&q, RotationX(kHalfPi));
    ExpectSameRotation(q, D3DXQUATERNION(0.70710678f, 0, 0, 0.70710678f), "x quarter turn");
}

// The trace equals 4w² - 1 for a unit quaternion, so a small w forces the diagonal branches: the
// "x" case has w² of about 0.011 and a trace near -0.95, while the "trace" case reaches about 2.4.
// The half turns have w exactly 0.
TEST(SoldierMath, EachBranchOfMatrixToQuaternionRoundTrips) {
    struct Case {
        const char* name;
        D3DXQUATERNION q;
    };
    // Positive trace, then the largest diagonal element on x, y and z.
    const Case cases[] = {
        {"trace", Normalized(0.1f, 0.2f, 0.3f, 0.9f)}, {"x", Normalized(0.9f, 0.2f, -0.1f, 0.1f)},
        {"y", Normalized(-0.1f, 0.9f, 0.3f, 0.05f)},   {"z", Normalized(0.2f, -0.1f, 0.9f, 0.1f)},
        {"half turn x", D3DXQUATERNION(1, 0, 0, 0)},   {"half turn z", D3DXQUATERNION(0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        // The conversion keeps the lengths of the rows it finds, so it must start from rows of
        // length 1 to give a pure rotation.
        D3DXMATRIX m = Identity();
        QuaternionToMatrixKeepScale(&m, c.q);
        D3DXQUATERNION back;
        MatrixToQuaternion(&back, m);
        ExpectSameRotation(back, c.q, c.name);
    }
}

TEST(SoldierMath, QuaternionToMatrixKeepsRowLengthsAndTranslation) {
    // Rows of length 2, 3 and 4 make a mixed-up or lost scale visible row by row; the translation
    // must pass through untouched.
    D3DXMATRIX m(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    const D3DXQUATERNION q = Normalized(0.3f, -0.5f, 0.2f, 0.8f);
    QuaternionToMatrixKeepScale(&m, q);
    D3DXMATRIX pure = Identity();
    EnemyForm_E01::GetBoneMatrixFromQuaternion(&pure, q);
    const float lengths[3] = {2.0f, 3.0f, 4.0f};
    for (int r = 0; r < 3; ++r) {
        const float length = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        EXPECT_NEAR(length, lengths[r], 1e-5f) << r;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], pure.m[r][c] * lengths[r], 1e-5f) << r << c;
        EXPECT_FLOAT_EQ(pure.m[3][r], 0.0f) << "the bone matrix is a pure rotation";
    }
    EXPECT_FLOAT_EQ(m._41, 5.0f);
    EXPECT_FLOAT_EQ(m._42, 6.0f);
    EXPECT_FLOAT_EQ(m._43, 7.0f);
}

TEST(SoldierMath, CameraPositionIsTheGameCamerasEye) {
    // The rig sets up the camera at this eye, so it has to exist before the position is asked for.
    testsupport::WeaponRig rig(KaVector{1.0f, 2.0f, 10.0f, 1.0f});
    D3DXVECTOR3 eye;
    GetCameraPosition3(&eye);
    EXPECT_NEAR(eye.x, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 2.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 10.0f, 1e-5f);
}

}  // namespace
