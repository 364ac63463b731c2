/*
 * Checks camera placement, projection, view matrices and motions through the public calls of
 * KaCamera and the xw functions beneath them. Container images are assembled in memory, handed to
 * KaCamera or KaCameraMotion, and read back through getters. The numbers written into the images
 * differ from a new camera's defaults in aspect, near and far, so a result shows where it came
 * from. A motion must be ready and set to a frame before a camera takes it over or multiplies it
 * into its view. The closing test feeds damaged images through the same path.
 */
#include "scenegfx/camera/ka_camera.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "datakit/xw_container_writer.h"
#include "xw/camera/xw_camera.h"
#include "xw/camera/xw_camera_motion.h"
#include "xw/camera/xw_camera_motion_check.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_vector.h"

namespace {

// Reads three consecutive floats, so callers pass the address of a vector's x and rely on y and z
// following it. The tolerance is absolute, not relative to the size of the value.
void Near3(const float* got, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

// A container with one camera of the given type (data words after the 32 common bytes) and,
// when channelTarget is nonzero, a camera motion of one channel with float keys (0, a), (10, b).
std::vector<uint8_t> CameraContainer(uint32_t type, std::initializer_list<float> position,
                                     std::initializer_list<uint32_t> tail, uint32_t channelTarget = 0,
                                     float a = 0.0f, float b = 0.0f) {
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZCA");
    w.U32(type);
    w.Ptr("camera");
    w.Label("camera");
    w.U32(0);
    // Fovy, aspect, near and far go in this order, and together with the zero word before them and
    // the three position floats after them they fill the 32 common bytes.
    w.I32(KA_CAMERA_DEFAULT_FOVY);
    w.F32(1.5f);
    w.F32(2.0f);
    w.F32(5000.0f);
    for (float p : position) w.F32(p);
    for (uint32_t word : tail) w.U32(word);
    w.EndChunk();
    // The motion chunk is written even without a channel. Its header then announces zero channels,
    // which still lets the image serve as a KaCameraMotion, as the multiply test needs.
    w.BeginChunk("XZMC");
    testsupport::WriteClampedMotionHeader(w, XW_MOTION_CAMERA, channelTarget != 0 ? 1 : 0);
    if (channelTarget != 0) testsupport::WriteFloatChannel(w, channelTarget, a, b);
    w.EndChunk();
    return w.Build();
}

// Copies the float's bit pattern into a word, because the tail of CameraContainer takes integers
// and floats alike as raw 32-bit words. A plain conversion would turn 1.5 into 1.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The tail holds the target (1, 2, 13) and the up vector (0, 1, 0). With the position (1, 2, 3)
// the camera looks along +z at a target 10 units away.
std::vector<uint8_t> TargetUpContainer(uint32_t channelTarget = 0, float a = 0.0f, float b = 0.0f) {
    return CameraContainer(XW_CAMERA_TARGET_UP, {1.0f, 2.0f, 3.0f},
                           {Bits(1.0f), Bits(2.0f), Bits(13.0f), Bits(0.0f), Bits(1.0f), Bits(0.0f)}, channelTarget,
                           a, b);
}

// Tests that create Ka objects run on this fixture. The XwCameraViews tests call just the xw
// functions on local data and do without it.
class KaCameraTest : public testsupport::LayerTest {};

TEST_F(KaCameraTest, NewCameraHasTheDocumentedDefaults) {
    KaCamera* c = new KaCamera();
    EXPECT_TRUE(c->IsReady());
    EXPECT_EQ(c->GetCameraKind(), XW_CAMERA_TARGET_UP);
    Near3(&c->GetPositionPtr()->x, 0, 0, 0);
    Near3(&c->GetTargetPtr()->x, 0, 0, 1);
    Near3(&c->GetUpVectorPtr()->x, 0, 1, 0);
    EXPECT_FLOAT_EQ(c->GetPositionPtr()->w, 1.0f);
    EXPECT_EQ(c->GetFovy(), 8524);
    uint32_t aspect;
    const float a = c->GetAspect();
    std::memcpy(&aspect, &a, sizeof aspect);
    // The bits are compared, not the value: 0x3FAAAAAB is the float nearest to 4/3, and a float
    // comparison with tolerance would let its neighbours pass too.
    EXPECT_EQ(aspect, 0x3FAAAAABu);
    EXPECT_FLOAT_EQ(c->GetNear(), 1.0f);
    EXPECT_FLOAT_EQ(c->GetFar(), 60000.0f);
    EXPECT_EQ(c->GetRoll(nullptr), 0);
    // Looking along +z: the target lies on the view's -z axis.
    KaVector v;
    KaVecTransformCoord(&v, c->GetViewMatrixPtr(), c->GetTargetPtr());
    Near3(&v.x, 0, 0, -1);
    c->Release();
}

TEST_F(KaCameraTest, PlaneTestsAndScreenProjection) {
    KaCamera* c = new KaCamera();
    KaScreen* s = new KaScreen();
    struct Case {
        float z;
        int32_t want;
        bool written;
    };
    const Case cases[] = {
        {1.0f, 1, true},        // on the near plane
        {0.0f, 0, false},       // at the camera
        {-5.0f, 0, false},      // behind it
        {60000.0f, 1, true},    // on the far plane
        {60001.0f, 0, false},   // past it
    };
    for (const Case& k : cases) {
        const KaVector p = {0.0f, 0.0f, k.z, 1.0f};
        // The value -7 marks an output as untouched. A point that fails the plane test must leave
        // it there, while a point that passes gets its coordinates written.
        float x = -7.0f, y = -7.0f;
        EXPECT_EQ(c->WorldToScreenXY(&p, &x, &y, s), k.want) << k.z;
        if (k.written) {
            // Points on the view axis land on the same pixel at any depth, so the near-plane and
            // far-plane cases share the expected (640, 360).
            EXPECT_FLOAT_EQ(x, 640.0f) << k.z;
            EXPECT_FLOAT_EQ(y, 360.0f) << k.z;
        } else {
            EXPECT_FLOAT_EQ(x, -7.0f) << k.z;
        }
    }
    // Off to the side: projected but outside the rectangle, so written and rejected.
    const KaVector side = {100.0f, 0.0f, 10.0f, 1.0f};
    float x = 0.0f, y = 0.0f;
    EXPECT_EQ(c->WorldToScreenXY(&side, &x, &y, s), 0);
    EXPECT_LT(x, 0.0f);  // +x in the world is to the left of a camera looking along +z
    KaVector out = {9, 9, 9, 9};
    const KaVector ahead = {0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_EQ(c->WorldToScreen(&ahead, &out, s), 1);
    Near3(&out.x, 640.0f, 360.0f, 0.0f);
    EXPECT_EQ(c->IsPointVisible(&ahead, s), 1);

    EXPECT_EQ(c->IsSphereVisible(&ahead, 1.0f, s), 1);
    EXPECT_EQ(c->IsSphereVisible(&side, 1.0f, s), 0);
    const KaVector behind = {0.0f, 0.0f, -10.0f, 1.0f};
    // With its centre at z = -10, radius 1 covers z from -11 to -9, short of the near plane at 1.
    // Radius 20 reaches z = 10 and therefore counts as visible, although the centre is behind the
    // camera.
    EXPECT_EQ(c->IsSphereVisible(&behind, 1.0f, s), 0);
    EXPECT_EQ(c->IsSphereVisible(&behind, 20.0f, s), 1);  // reaches past the near plane

    // Without a screen the current environment's is used; without one the answer is 0.
    EXPECT_EQ(c->IsPointVisible(&ahead, nullptr), 0);
    KaEnv env(1);
    env.SetScreen(s);
    KaSetCurrentEnv(&env);
    EXPECT_EQ(c->IsPointVisible(&ahead, nullptr), 1);
    // The environment is a local of this test, so it is unset as the current one while it still
    // exists. Leaving it set would let a later call with a null screen reach a destroyed object.
    KaSetCurrentEnv(nullptr);
    c->Release();
    s->Release();
}

TEST_F(KaCameraTest, ViewMatrixIsRebuiltOnlyAfterViewChanges) {
    KaCamera* c = new KaCamera();
    // The matrix is copied by value, since the pointer leads to the camera's own matrix, which
    // changes with the next rebuild.
    const KaMatrix before = *c->GetViewMatrixPtr();
    c->SetFovy(100);
    c->SetNear(5.0f);
    // Field of view and near distance shape the projection, not the view, so the view matrix must
    // stay the same to the last bit.
    EXPECT_EQ(std::memcmp(c->GetViewMatrixPtr(), &before, sizeof before), 0);
    c->SetPositionXYZ(0.0f, 0.0f, -4.0f);
    // Looking along +z, view depth is the camera's z minus the point's z, so the translation in
    // m[14] follows the camera's z: moving from 0 to -4 lowers it by 4. The target stays at (0, 0,
    // 1), so the direction does not change.
    EXPECT_FLOAT_EQ(c->GetViewMatrixPtr()->m[14], before.m[14] - 4.0f);
    c->SetRoll(16384);
    EXPECT_EQ(c->GetRoll(nullptr), 16384);
    KaVector up;
    c->GetUpVector(&up);
    // A quarter roll takes the up vector from the y axis to the x axis. The absolute value leaves
    // the sense of the turn open.
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-3f);
    EXPECT_NEAR(up.y, 0.0f, 1e-3f);
    // Roll turns the up vector a quarter about the view direction and adds to the roll word.
    c->Roll(-16384);
    EXPECT_EQ(c->GetRoll(nullptr), 0);
    c->GetUpVector(&up);
    EXPECT_NEAR(up.x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(up.y), 1.0f, 1e-3f);
    EXPECT_NEAR(up.z, 0.0f, 1e-3f);
    c->Release();
}

TEST_F(KaCameraTest, MovesTrucksAndTurns) {
    KaCamera* c = new KaCamera();
    // Move shifts position and target together: the default target (0, 0, 1) becomes (1, 2, 4).
    // MoveTarget then shifts the target alone, from z = 4 to 13, which sets the distance of 10
    // that the later checks rely on.
    c->Move(1.0f, 2.0f, 3.0f);
    Near3(&c->GetPositionPtr()->x, 1, 2, 3);
    Near3(&c->GetTargetPtr()->x, 1, 2, 4);
    c->MoveTarget(0.0f, 0.0f, 9.0f);
    Near3(&c->GetTargetPtr()->x, 1, 2, 13);
    // Trucking carries the target along, so the distance stays 10: position z goes from 3 to 5 and
    // target z from 13 to 15.
    c->TruckForward(2.0f);
    Near3(&c->GetPositionPtr()->x, 1, 2, 5);
    Near3(&c->GetTargetPtr()->x, 1, 2, 15);
    c->TruckUp(1.0f);
    Near3(&c->GetPositionPtr()->x, 1, 3, 5);
    // A quarter yaw keeps the distance to the target and leaves the view direction level.
    c->Yaw(16384);
    const KaVector* p = c->GetPositionPtr();
    const KaVector* t = c->GetTargetPtr();
    EXPECT_NEAR(std::hypot(t->x - p->x, t->z - p->z), 10.0f, 1e-2f);
    EXPECT_NEAR(t->y - p->y, 0.0f, 1e-3f);
    EXPECT_NEAR(t->z - p->z, 0.0f, 1e-2f);
    c->OrbitYaw(-16384);
    EXPECT_NEAR(std::hypot(c->GetTargetPtr()->x - c->GetPositionPtr()->x,
                           c->GetTargetPtr()->z - c->GetPositionPtr()->z),
                10.0f, 1e-2f);
    KaCamera* aimed = new KaCamera();
    const KaRotation r = {0, 16384, 0, 0};
    const KaVector origin = {0, 0, 0, 1};
    // The target is derived from the rotation: it is placed 5 units from the position along the
    // turned view direction. A quarter turn in the second angle puts it on the x axis, and the
    // checks accept either side.
    aimed->SetPositionRotation(&origin, &r, 5.0f);
    EXPECT_NEAR(std::hypot(aimed->GetTargetPtr()->x, aimed->GetTargetPtr()->z), 5.0f, 1e-3f);
    EXPECT_NEAR(aimed->GetTargetPtr()->z, 0.0f, 1e-3f);
    c->Release();
    aimed->Release();
}

TEST(XwCameraViews, RotationCameraAndPositionTargetUpForm) {
    XwCameraRotation r{};
    r.m_Common.m_Fovy = 8524;
    r.m_Order = 0;
    r.m_Angles[1] = 16384;
    XwMatrix view;
    xwCameraViewMatrixOf(&view, XW_CAMERA_ROTATION, &r);
    // An unturned rotation camera looks along -z. A quarter turn in the second angle makes it look
    // along -x, so the world point (-1, 0, 0) must come out one unit ahead, at (0, 0, -1).
    const XwVector3 minusX = {-1.0f, 0.0f, 0.0f};
    XwVector3 v;
    xwVec3Transform(&v, &view, &minusX);
    Near3(&v.x, 0.0f, 0.0f, -1.0f);

    XwCameraRotation still{};
    XwCameraTargetUp form{};
    // A rotation camera stores no target, so the conversion makes one 10 units along the view
    // direction: (0, 0, -10) for zero angles at the origin.
    xwSetupCameraFromDataOf(&form, XW_CAMERA_ROTATION, &still);
    Near3(&form.m_Target.x, 0, 0, -10);
    Near3(&form.m_Up.x, 0, 1, 0);

    // A rolled target-and-roll camera keeps its target; the up vector follows the roll.
    XwCameraTargetRoll rolled{};
    rolled.m_Common.m_Position = {0.0f, 0.0f, 0.0f};
    rolled.m_Target = {0.0f, 0.0f, -5.0f};
    rolled.m_Roll = 16384;
    xwSetupCameraFromDataOf(&form, XW_CAMERA_TARGET_ROLL, &rolled);
    Near3(&form.m_Target.x, 0, 0, -5);
    EXPECT_NEAR(std::fabs(form.m_Up.x), 1.0f, 1e-3f);

    // Unknown types copy only the common part and leave the view alone.
    XwMatrix untouched;
    std::memset(&untouched, 0x11, sizeof untouched);
    const XwMatrix copy = untouched;
    xwCameraViewMatrixOf(&untouched, 17, &still);
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
    // Both types add 16 bytes to the 32 common ones: three target floats and a roll, or an order
    // word and three angles. An unknown type is given 56, the size of position, target and up
    // form: 32 + 24.
    EXPECT_EQ(xwCameraDataSize(XW_CAMERA_TARGET_ROLL), 48u);
    EXPECT_EQ(xwCameraDataSize(XW_CAMERA_ROTATION), 48u);
    EXPECT_EQ(xwCameraDataSize(17), 56u);
}

TEST(XwCameraViews, TheMostNegativeAngleIsWholeTurnsLikeAnyOther) {
    // 0x80000000 angle units are 32768 whole turns: turned the other way (which a 32-bit word
    // cannot hold), the view is that of no turn at all, within the float error of so large an angle.
    constexpr int32_t kMostNegative = INT32_MIN;
    XwCameraRotation rotation{};
    XwCameraTargetRoll roll{};
    // The position stays at the origin, so the target needs a value of its own; a zero target
    // would leave the camera without a view direction.
    roll.m_Target = {0.0f, 0.0f, 5.0f};
    struct Case {
        const char* name;
        uint32_t type;
        void* data;
        int32_t* angle;
    };
    const Case cases[] = {
        {"rotation, first angle", XW_CAMERA_ROTATION, &rotation, &rotation.m_Angles[0]},
        {"rotation, second angle", XW_CAMERA_ROTATION, &rotation, &rotation.m_Angles[1]},
        {"rotation, third angle", XW_CAMERA_ROTATION, &rotation, &rotation.m_Angles[2]},
        {"target and roll", XW_CAMERA_TARGET_ROLL, &roll, &roll.m_Roll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XwMatrix unturned, turned;
        xwMatrixIdentity(&unturned);
        xwMatrixIdentity(&turned);
        *c.angle = 0;
        xwCameraViewMatrixOf(&unturned, c.type, c.data);
        *c.angle = kMostNegative;
        xwCameraViewMatrixOf(&turned, c.type, c.data);
        *c.angle = 0;
        // Taken as float radians the angle is about 205887, where neighbouring floats lie 1/64
        // apart. That is why 0.05 is allowed here and not the small tolerance of the other tests.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(turned.m[i], unturned.m[i], 0.05f) << i;
    }
}

TEST_F(KaCameraTest, CameraFromContainerData) {
    const std::vector<uint8_t> image = TargetUpContainer();
    KaCamera* c = new KaCamera(image.data(), image.size());
    ASSERT_TRUE(c->IsReady());
    Near3(&c->GetPositionPtr()->x, 1, 2, 3);
    Near3(&c->GetTargetPtr()->x, 1, 2, 13);
    EXPECT_FLOAT_EQ(c->GetAspect(), 1.5f);
    EXPECT_FLOAT_EQ(c->GetFar(), 5000.0f);
    c->Release();

    int32_t roll = 4096;
    uint32_t rollWord;
    std::memcpy(&rollWord, &roll, sizeof roll);
    // The roll is the fourth tail word, after the three target floats, and is stored as an
    // integer, so its bits are copied unchanged instead of going through Bits.
    const std::vector<uint8_t> rolled = CameraContainer(XW_CAMERA_TARGET_ROLL, {0, 0, 0},
                                                        {Bits(0.0f), Bits(0.0f), Bits(-5.0f), rollWord});
    KaCamera* r = new KaCamera(rolled.data(), rolled.size());
    ASSERT_TRUE(r->IsReady());
    EXPECT_EQ(r->GetRoll(nullptr), 4096);
    r->Release();

    const std::vector<uint8_t> turned = CameraContainer(XW_CAMERA_ROTATION, {0, 0, 0}, {0, 0, 0, 0});
    KaCamera* t = new KaCamera(turned.data(), turned.size());
    ASSERT_TRUE(t->IsReady());
    // The four zero tail words are the order and the three angles. KaCamera shows the same made-up
    // target 10 units ahead as the direct conversion above.
    Near3(&t->GetTargetPtr()->x, 0, 0, -10);
    Near3(&t->GetUpVectorPtr()->x, 0, 1, 0);
    t->Release();
}

TEST_F(KaCameraTest, SingleChannelMotionChangesOnlyItsField) {
    struct Case {
        uint32_t target;
        float want;
        int field;  // 0 far, 1 near, 2 aspect, 3 position x, 4 target y
    };
    const Case cases[] = {
        {0x40000000u, 150.0f, 0},
        {0x20000000u, 1.5f, 1},
        {0x80000000u, 1.5f, 2},
        {0x100u, 1.5f, 3},
        {0x80000u, 1.5f, 4},
    };
    for (const Case& k : cases) {
        // The keys lie at frames 0 and 10, so frame 5 gives the middle: 150 for 100 to 200, or 1.5
        // for 1 to 2. The far distance gets the larger pair because 1.5 would lie in front of the
        // container's near distance of 2.
        const float a = k.field == 0 ? 100.0f : 1.0f, b = k.field == 0 ? 200.0f : 2.0f;
        const std::vector<uint8_t> image = TargetUpContainer(k.target, a, b);
        KaCameraMotion* m = new KaCameraMotion(image.data(), image.size());
        ASSERT_TRUE(m->IsReady()) << std::hex << k.target;
        EXPECT_FLOAT_EQ(m->GetEndFrame(), 10.0f);
        // Setting frame 4 and adding 1 gives frame 5, which covers both ways of moving the motion.
        m->SetFrame(4.0f);
        m->AddFrame(1.0f);
        KaCamera* c = new KaCamera();
        c->ApplyMotion(m, 0);
        const float got[] = {c->GetFar(), c->GetNear(), c->GetAspect(), c->GetPositionPtr()->x, c->GetTargetPtr()->y};
        // These are the values from the container, in the order of the field numbers. ApplyMotion
        // replaces the whole camera, so fields without a channel show them and not the new
        // camera's defaults, such as far 60000.
        const float source[] = {5000.0f, 2.0f, 1.5f, 1.0f, 2.0f};
        for (int f = 0; f < 5; ++f)
            EXPECT_FLOAT_EQ(got[f], f == k.field ? k.want : source[f]) << std::hex << k.target << " field " << f;
        EXPECT_EQ(c->GetFovy(), KA_CAMERA_DEFAULT_FOVY);
        // keep aspect restores the camera's own aspect after taking the motion's camera
        KaCamera* kept = new KaCamera();
        kept->ApplyMotion(m, 1);
        EXPECT_FLOAT_EQ(kept->GetAspect(), 4.0f / 3.0f);
        c->Release();
        kept->Release();
        m->Release();
    }
}

TEST_F(KaCameraTest, MultiplyMotionScalesRotationCameraAngles) {
    int32_t angle = 16384;
    uint32_t word;
    std::memcpy(&word, &angle, sizeof word);
    // The order word comes first in the tail, so the second word is the first angle, here a
    // quarter turn.
    const std::vector<uint8_t> image = CameraContainer(XW_CAMERA_ROTATION, {0, 0, 0}, {0, word, 0, 0});
    KaCameraMotion* m = new KaCameraMotion(image.data(), image.size());
    ASSERT_TRUE(m->IsReady());
    for (float factor : {1.0f, 0.5f}) {
        KaCamera* c = new KaCamera();
        c->SetPositionXYZ(0.0f, 0.0f, 3.0f);
        const KaMatrix base = *c->GetViewMatrixPtr();
        EXPECT_EQ(c->MultiplyMotion(m, factor), 1);
        XwCameraRotation r{};
        // The factor scales the angle before the view is built: 0.5 turns 16384 into 8192, an
        // eighth of a turn. Scaling the finished matrix would not give a rotation.
        r.m_Angles[0] = factor == 1.0f ? 16384 : 8192;
        XwMatrix motionView, want;
        xwCameraViewMatrixOf(&motionView, XW_CAMERA_ROTATION, &r);
        // The camera's own view goes in first and the motion's second. Matrix products depend on
        // the order, and the offset of 3 in the base makes a swap visible. The cast relies on both
        // matrix types having the same float layout.
        xwMatrixMultiply(&want, reinterpret_cast<const XwMatrix*>(&base), &motionView);
        const KaMatrix* got = c->GetViewMatrixPtr();  // the product survives the next read
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(got->m[i], want.m[i], 1e-5f) << factor << " " << i;
        c->Release();
    }
    m->Release();
}

// A light container of the given type with one light-motion channel of float keys.
std::vector<uint8_t> LightContainer(uint32_t type, uint32_t channelTarget, float a, float b) {
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZLI");
    w.U32(type);
    w.Ptr("light");
    w.Label("light");
    w.U32(0);
    for (float f : {0.5f, 0.5f, 0.5f, 1.0f, 2.0f, 1.0f, 2.0f, 3.0f, 10.0f, 20.0f}) w.F32(f);
    // The zero word and the ten floats take 44 bytes, and zeros fill the data up to 68. By this
    // count the intensity 2 lies at offset 20 and the fall-off start 10 at offset 36, as the cases
    // below expect.
    w.Zeros(68 - 44);
    w.EndChunk();
    w.BeginChunk("XZML");
    testsupport::WriteClampedMotionHeader(w, XW_MOTION_LIGHT, 1);
    testsupport::WriteFloatChannel(w, channelTarget, a, b);
    w.EndChunk();
    return w.Build();
}

TEST_F(KaCameraTest, LightChannelsApplyOnlyToFieldsTheTypeHas) {
    struct Case {
        uint32_t target;
        uint32_t offset;  // field changed, 0 none
        float want;
    };
    const Case cases[] = {
        {0x2000000u, 20, 3.0f},            // intensity
        {0x4000000u, 36, 3.0f},            // fall-off start of a point light
        {0x10000000u | 0x8u, 0, 0.0f},     // cone angle: a point light has none
        {0x40000000u, 0, 0.0f},            // extra value: none either
    };
    for (const Case& k : cases) {
        const std::vector<uint8_t> image = LightContainer(2, k.target, 2.0f, 4.0f);
        void* block = VoMemAlloc(image.size());
        std::memcpy(block, image.data(), image.size());
        void* light = nullptr;
        void* motion = nullptr;
        ASSERT_EQ(KaXwFindLightChecked(&light, &motion, block, image.size()), 1);
        // The motion is checked against the block's bounds before it is applied, since applying it
        // reads its channels and keys.
        ASSERT_EQ(xwValidateCameraMotion(static_cast<const XwMotion*>(motion), block, image.size(), true), 1);
        const auto* record = static_cast<const XwLightRecord*>(light);
        XwLightCopy copy;
        xwApplyLightMotion(&copy, record, static_cast<const XwMotion*>(motion), 5.0f);
        const uint8_t* source = record->m_Data.get();
        for (uint32_t at = 0; at < xwLightDataSize(2); at += 4) {
            float got, was;
            std::memcpy(&got, copy.m_Bytes + at, 4);
            std::memcpy(&was, source + at, 4);
            // Offset 0 stands for no change, yet the loop does visit it. The comparison still
            // holds, because the first data word is zero and the wanted value for those cases is 0
            // as well. At frame 5, keys 2 and 4 give 3.
            EXPECT_FLOAT_EQ(got, at == k.offset ? k.want : was) << std::hex << k.target << " at " << std::dec << at;
        }
        VoMemFree(block);
    }
}

TEST_F(KaCameraTest, DamagedAndTruncatedContainersAreRefused) {
    const std::vector<uint8_t> good = TargetUpContainer(0x40000000u, 100.0f, 200.0f);
    {
        // The undamaged image has to be accepted first; otherwise the refusals below would prove
        // nothing about the damage.
        KaCameraMotion* m = new KaCameraMotion(good.data(), good.size());
        ASSERT_TRUE(m->IsReady());
        m->Release();
    }
    // The fixed seed repeats the same damage on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(35);
    testsupport::PrintCapture quiet;
    for (int round = 0; round < 300; ++round) {
        const bool truncate = round % 3 == 0;
        const std::vector<uint8_t> bytes = testsupport::DamagedImage(good, random, truncate);
        // A fresh recorder for each round keeps the reports of earlier rounds from satisfying the
        // checks.
        testsupport::ReportRecorder reports;
        KaCamera* c = new KaCamera(bytes.data(), bytes.size());
        KaCameraMotion* m = new KaCameraMotion(bytes.data(), bytes.size());
        // Truncation must make both readers refuse. Other damage may hit bytes that leave the
        // image acceptable, so in those rounds a motion has to be either usable or reported.
        if (truncate) {
            EXPECT_FALSE(c->IsReady()) << round;
            EXPECT_FALSE(m->IsReady()) << round;
            EXPECT_TRUE(reports.Has(3, 75)) << round;
            EXPECT_TRUE(reports.Has(3, 76)) << round;
        }
        if (m->IsReady()) {
            KaCamera* user = new KaCamera();
            // Frames run up to 11, past the last key at 10 of the undamaged image, so clamping is
            // exercised on altered data too.
            m->SetFrame(static_cast<float>(round % 12));
            user->ApplyMotion(m, 0);
            user->MultiplyMotion(m, 0.5f);
            user->Release();
        } else {
            EXPECT_TRUE(reports.Has(3, 76)) << round;
        }
        // Reading the view makes the accepted camera data go through the matrix code, where odd
        // values would have their effect.
        if (c->IsReady()) c->GetViewMatrixPtr();
        c->Release();
        m->Release();
    }
}

}  // namespace
