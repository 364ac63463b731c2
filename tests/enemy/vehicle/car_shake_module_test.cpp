// The vehicle body shake: the axes and signs a hit picks in the hit body's frame, the bounding
// radius scale, the kick then decay of the amplitude, the identity matrix while idle and in the
// last frame, and shake times or radii that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/frame_timer.h"
#include "enemy/vehicle/car_shake_module.h"
#include "game/script_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"

namespace car_shake_test {

// The three limits differ, so an amplitude scaled by another axis's limit misses its expected
// value.
constexpr float kMaxX = 0.1f, kMaxY = 0.2f, kMaxZ = 0.3f;

bool IsIdentity(const KaMatrix& m) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.m[i] - identity.m[i]) > 1e-6f) return false;
    return true;
}

// Each test gets a fresh script state, timer, module and hit body. The scripts set the shake time
// and damping, so the script manager has to be up before Script runs.
class CarShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        // One delta frame per Update makes the shake time count down in whole frames: 10, 9, 8.
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        // The expected values below rest on these two numbers: 3 / 10 of the amplitude per kick
        // and exp(-0.1 × t) as damping.
        Script("ENEMY_CAR_SHAKE_TIME = 10 ENEMY_CAR_SHAKE_DAMP = -0.1");
        auto* shape = new BoxShape(1.0f, 0.5f, 2.0f);
        // Turned a quarter about y and moved, so that only a hit brought into the body's frame
        // picks the right side.
        m_Body =
            new RigidBody(0.0f, shape, D3DXVECTOR3(5.0f, 1.0f, -3.0f), D3DXVECTOR3(0.0f, 1.5707964f, 0.0f));
        // The body holds its own reference to the shape, so this one can go; the next line still
        // reads the shape through the body.
        shape->Release();
        m_Radius = m_Body->GetShape()->GetBoundingRadius();
        ASSERT_GT(m_Radius, 2.0f);
        m_Shake.SetMaxAngles(kMaxX, kMaxY, kMaxZ);
    }
    // GoogleTest runs TearDown even when an assertion stopped SetUp, so the body may still be null
    // here.
    void TearDown() override {
        if (m_Body != nullptr) m_Body->Release();
        FrameTimer_Term();
        ScriptMgr_Release();
    }
    // ASSERT_TRUE only returns from this helper. The calling test runs on after a script that
    // failed, with the text in the log.
    static void Script(const std::string& text) { ASSERT_TRUE(RunScriptString(text.c_str())) << text; }
    // A hit at a point and with a normal given in the body's frame.
    static Contact HitOn(RigidBody* body, D3DXVECTOR3 local, D3DXVECTOR3 normal) {
        const D3DXMATRIX world = body->GetWorldMatrix();
        Contact hit{};
        // The point takes the body's translation as well as its turn: a local height of 0.5 ends
        // at 1.5 in the world. The normal below takes only the turn, or it would no longer be a
        // direction.
        D3DXVec3TransformCoord(&hit.point, &local, &world);
        D3DXVec3TransformNormal(&hit.normal, &normal, &world);
        // The radius that scales the amplitudes follows this body, which is how the zero radius
        // test brings in a second one.
        hit.secondBody = body;
        return hit;
    }
    Contact Hit(D3DXVECTOR3 local, D3DXVECTOR3 normal) const { return HitOn(m_Body, local, normal); }

    CarShakeModule m_Shake;
    RigidBody* m_Body = nullptr;
    // Read from the shape rather than worked out here, so the expected values follow whatever
    // radius the shape reports.
    float m_Radius = 0.0f;
};

// One module takes all the hits in turn, so a hit that picks a side must also clear the axes it
// does not use: the right side case expects no pitch or roll left over from the rear case before
// it.
TEST_F(CarShakeTest, HitSidePicksAxesAndSigns) {
    struct Case {
        const char* name;
        D3DXVECTOR3 point, normal;
        float x, y, z;  // expected amplitudes times the radius (x plain for the front's half angle)
        bool xPlain;
    };
    // On top, pitch is the local z times kMaxX and roll is minus the local x times kMaxZ, both
    // over the radius: (0.5, 0.5, -1) gives -0.1 / radius and -0.15 / radius. Front and rear pitch
    // by plus or minus half of kMaxX and roll as the top does. On the right side yaw is minus z
    // times kMaxY, on the left plus z.
    const Case cases[] = {
        {"top, right and behind", {0.5f, 0.5f, -1.0f}, {0, 1, 0}, -1.0f * kMaxX, 0.0f, -0.5f * kMaxZ, false},
        {"top, left and ahead", {-0.5f, 0.5f, 1.5f}, {0, 1, 0}, 1.5f * kMaxX, 0.0f, 0.5f * kMaxZ, false},
        {"top at x = 0 gives no roll", {0.0f, 0.5f, 1.0f}, {0, 1, 0}, 1.0f * kMaxX, 0.0f, 0.0f, false},
        {"front", {-0.4f, 0.0f, 2.0f}, {0, 0, 1}, 0.5f * kMaxX, 0.0f, 0.4f * kMaxZ, true},
        {"rear", {0.4f, 0.0f, -2.0f}, {0, 0, -1}, -0.5f * kMaxX, 0.0f, -0.4f * kMaxZ, true},
        {"right side ahead", {1.0f, 0.0f, 1.0f}, {1, 0, 0}, 0.0f, -1.0f * kMaxY, 0.0f, false},
        {"left side ahead", {-1.0f, 0.0f, 1.0f}, {-1, 0, 0}, 0.0f, 1.0f * kMaxY, 0.0f, false},
        {"left side behind", {-1.0f, 0.0f, -1.0f}, {-1, 0, 0}, 0.0f, -1.0f * kMaxY, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Shake.StartShake(0, Hit(c.point, c.normal));
        const float* a = m_Shake.GetShakeAmplitude();
        EXPECT_NEAR(a[0], c.xPlain ? c.x : c.x / m_Radius, 1e-5f);
        EXPECT_NEAR(a[1], c.y / m_Radius, 1e-5f);
        EXPECT_NEAR(a[2], c.z / m_Radius, 1e-5f);
        // The kick is three times the amplitude over the shake time. Three kicks of 0.3 leave a
        // tenth of the amplitude.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m_Shake.GetShakeKick()[i], a[i] * 3.0f / 10.0f, 1e-6f);
        EXPECT_FLOAT_EQ(m_Shake.GetShakeTimeLeft(), 10.0f);
    }
}

TEST_F(CarShakeTest, HitsBelowOrGlancingKeepTheOldAmplitudesWithAFreshTime) {
    // A car never shaken stays still on such a hit.
    m_Shake.StartShake(0, Hit({0.0f, -0.5f, 1.0f}, {0, -1, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Shake.GetShakeAmplitude()[i], 0.0f);
    m_Shake.Update();
    EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix()));

    m_Shake.StartShake(0, Hit({0.5f, 0.5f, -1.0f}, {0, 1, 0}));
    const float before[3] = {m_Shake.GetShakeAmplitude()[0], m_Shake.GetShakeAmplitude()[1],
                             m_Shake.GetShakeAmplitude()[2]};
    // Two kicks leave 0.4 of the first amplitude, so a later hit that restored or cleared it would
    // show.
    m_Shake.Update();
    m_Shake.Update();
    const float later[3] = {m_Shake.GetShakeAmplitude()[0], m_Shake.GetShakeAmplitude()[1],
                            m_Shake.GetShakeAmplitude()[2]};
    // The first normal points down. In the other three the largest component is 0.8, which is not
    // enough to pick a side.
    const D3DXVECTOR3 keeping[] = {{0, -1, 0}, {0.0f, 0.8f, 0.6f}, {0.6f, 0.0f, 0.8f}, {0.8f, 0.6f, 0.0f}};
    for (const D3DXVECTOR3& normal : keeping) {
        SCOPED_TRACE(normal.x * 100 + normal.y * 10 + normal.z);
        m_Shake.StartShake(0, Hit({0.3f, 0.0f, 0.3f}, normal));
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m_Shake.GetShakeAmplitude()[i], later[i]);
        EXPECT_FLOAT_EQ(m_Shake.GetShakeTimeLeft(), 10.0f);
        // The kick is worked out again from the kept amplitude: 0.4 of the start gives a kick of
        // 0.12 of it, not the first 0.3.
        EXPECT_FLOAT_EQ(m_Shake.GetShakeKick()[0], later[0] * 0.3f);
    }
    EXPECT_NE(before[0], later[0]) << "the updates kicked the amplitude";
}

TEST_F(CarShakeTest, AmplitudeKicksForFortyPercentThenDecaysAndTheLastFrameIsStill) {
    m_Shake.Update();
    EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix())) << "never started";
    // With z = 0 this top hit has no pitch, so only the roll in element 2 moves.
    m_Shake.StartShake(0, Hit({1.0f, 0.5f, 0.0f}, {0, 1, 0}));
    const float a = m_Shake.GetShakeAmplitude()[2];
    // A zero amplitude would let every product below pass without testing anything.
    ASSERT_LT(a, 0.0f);
    // Time left after each update: 9, 8, 7 kick; from 6 on the amplitude decays.
    m_Shake.Update();
    EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix())) << "sin(0) at the first frame";
    // The matrix is built before the kick is applied, so the frame is still while the amplitude
    // has already dropped by 0.3.
    EXPECT_NEAR(m_Shake.GetShakeAmplitude()[2], a * 0.7f, 1e-6f);
    m_Shake.Update();
    {
        // Frame t = 1 uses the amplitude after one kick.
        const float angle = a * 0.7f * std::exp(-0.1f) * std::sin(0.5f);
        KaMatrix expected, identity;
        KaMatrixIdentity(&identity);
        KaMatrixRotateZXYAng(&expected, &identity, 0, 0, KaMathRadToAng(angle));
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m_Shake.GetShakeMatrix().m[i], expected.m[i], 1e-6f) << i;
        EXPECT_FALSE(IsIdentity(m_Shake.GetShakeMatrix()));
    }
    m_Shake.Update();
    EXPECT_NEAR(m_Shake.GetShakeAmplitude()[2], a * 0.1f, 1e-6f);
    m_Shake.Update();
    // The decay multiplies by 1 - exp(-0.4), about 0.33, so 0.1 of the first amplitude becomes
    // about 0.033.
    const float decayed = a * 0.1f * (1.0f - std::exp(-0.1f * 3.0f - 0.1f));
    EXPECT_NEAR(m_Shake.GetShakeAmplitude()[2], decayed, 1e-6f);
    // Four updates left 6 frames; five more leave 1, and the tenth update ends the shake.
    for (int i = 0; i < 5; ++i) m_Shake.Update();
    EXPECT_FLOAT_EQ(m_Shake.GetShakeTimeLeft(), 1.0f);
    m_Shake.Update();
    EXPECT_LE(m_Shake.GetShakeTimeLeft(), 0.0f);
    EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix())) << "the last frame is still";
    m_Shake.Update();
    EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix()));
}

TEST_F(CarShakeTest, GameSpeedScalesTheTimeButNotTheKick) {
    m_Shake.StartShake(0, Hit({1.0f, 0.5f, 0.0f}, {0, 1, 0}));
    const float a = m_Shake.GetShakeAmplitude()[2];
    // GameSpeed is a global, so it goes back to 1 right after the one update that needs it. Half a
    // frame passes, 10 to 9.5, while the kick is still the full 0.3.
    GameSpeed = 0.5f;
    m_Shake.Update();
    GameSpeed = 1.0f;
    EXPECT_FLOAT_EQ(m_Shake.GetShakeTimeLeft(), 9.5f);
    EXPECT_NEAR(m_Shake.GetShakeAmplitude()[2], a * 0.7f, 1e-6f);
}

TEST_F(CarShakeTest, ShakeTimesAndRadiiThatWouldDivideByZeroShakeNothing) {
    // In the script 0/0 is NaN, which fails every ordered comparison, so a plain test for zero or
    // less would let it through.
    for (const char* time : {"0", "-5", "0/0"}) {
        SCOPED_TRACE(time);
        Script(std::string("ENEMY_CAR_SHAKE_TIME = ") + time);
        m_Shake.StartShake(0, Hit({1.0f, 0.5f, 0.0f}, {0, 1, 0}));
        EXPECT_EQ(m_Shake.GetShakeTimeLeft(), 0.0f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Shake.GetShakeKick()[i], 0.0f);
        m_Shake.Update();
        EXPECT_TRUE(IsIdentity(m_Shake.GetShakeMatrix()));
    }
    // With a valid time again, only the radius can stop the amplitudes below.
    Script("ENEMY_CAR_SHAKE_TIME = 10");
    auto* point = new SphereShape(0.0f);
    auto* tiny = new RigidBody(0.0f, point, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    point->Release();
    ASSERT_EQ(tiny->GetShape()->GetBoundingRadius(), 0.0f);
    m_Shake.StartShake(0, HitOn(tiny, {0.5f, 0.0f, 0.0f}, {0, 1, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Shake.GetShakeAmplitude()[i], 0.0f) << i;
    // The front's pitch does not depend on the radius.
    m_Shake.StartShake(0, HitOn(tiny, {0.5f, 0.0f, 0.0f}, {0, 0, 1}));
    EXPECT_FLOAT_EQ(m_Shake.GetShakeAmplitude()[0], kMaxX * 0.5f);
    // The roll would be -0.5 × 0.3 divided by the zero radius; it stays 0 while the pitch above is
    // set.
    EXPECT_EQ(m_Shake.GetShakeAmplitude()[2], 0.0f);
    // This body is not the fixture's, so TearDown does not release it.
    tiny->Release();
}

}  // namespace car_shake_test
