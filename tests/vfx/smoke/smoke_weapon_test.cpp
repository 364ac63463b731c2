// The weapon smoke puffs: aging and fading, growth and its limit, and where each type places its
// particle as the camera, the launcher and the target move.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/frame_timer.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "player/weapon/mini_missile_gun.h"
#include "player/weapon_mgr_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/vfx/vfx_rig.h"
#include "vfx/smoke/smoke_mgr.h"
#include "vfx/smoke/smoke_weapon.h"
#include "vfx/vfx_mgr_services.h"

namespace {

// The particle a lone puff pushed in the last Draw: the first vertex of the frame's only quad.
struct Seen {
    // False when the frame built no vertices; v is then all zeros and says nothing about a puff.
    bool present;
    SmokeVertex v;
};
// The vertex is returned as a copy, so a test can hold on to one frame's particle and compare it
// with a later frame's. It is meaningful only while a single puff lives.
Seen LastParticle() {
    const std::vector<SmokeVertex>& vertices = SmokeMgr_GetVertices();
    if (vertices.empty()) return {false, {}};
    return {true, vertices.front()};
}

void ExpectAt(const SmokeVertex& v, float x, float y, float z, const char* label, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, x, tol) << label;
    EXPECT_NEAR(v.y, y, tol) << label;
    EXPECT_NEAR(v.z, z, tol) << label;
}

// Runs single puffs through whole frames and reads the vertices that the manager built, so no
// smoke data files are written here.
class SmokeWeaponTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SmokeMgr_Create(rig.Root()), nullptr);
        LookFrom(0.0f, 0.0f, 0.0f);
    }
    // A fresh manager without puffs.
    void RestartSmoke() {
        // The old manager has to go first, since SmokeMgr_Create returns the existing one as long
        // as there is one.
        delete g_SmokeMgr;
        ASSERT_NE(SmokeMgr_Create(rig.Root()), nullptr);
    }
    // The camera at (x, y, z) looking along +z.
    void LookFrom(float x, float y, float z) {
        KaVector eye{x, y, z, 1.0f}, at{x, y, z + 10.0f, 1.0f};
        rig.GameCamera()->SetPositionTarget(&eye, &at);
    }
    // Camera space to world with the camera's inverse view.
    D3DXVECTOR3 CameraToWorld(const D3DXVECTOR3& p) {
        D3DXMATRIX view, inverse;
        std::memcpy(&view, rig.GameCamera()->GetViewMatrixPtr(), sizeof view);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &p, &inverse);
        return out;
    }

    testsupport::VfxRig rig;
};

// The alpha is the base 0.5 times (life - age) / life, with the age from before the frame's
// update. From age 4 of 10 the first frame shows 0.5 * 0.6; the sixth update brings the age to 10
// and the puff is gone. A life of 0 must not lead to a division by zero.
TEST_F(SmokeWeaponTest, PuffsFadeByTheAgeBeforeEachUpdateAndEndAtTheirLife) {
    struct Case {
        const char* name;
        float life, startAge;
        std::vector<float> alphas;  // the alpha of each frame's particle (0.5 base); past the end none
    };
    const Case cases[] = {
        {"life 0 shows full alpha, then ends at its first update", 0.0f, 0.0f, {}},
        {"start age 4 of 10", 10.0f, 4.0f, {0.5f * 0.6f, 0.5f * 0.5f, 0.5f * 0.4f, 0.5f * 0.3f, 0.5f * 0.2f}},
        {"fresh puff of 3", 3.0f, 0.0f, {0.5f, 0.5f * 2.0f / 3.0f}},
        {"start age past the life ends at the first update", 10.0f, 12.0f, {}},
    };
    for (const Case& c : cases) {
        SmokeMgr_AddWeaponSmoke(0, 0, 5, 0, 0, 0, c.life, c.startAge, 1, 0, 1, 0.5f, 1, 0);
        // Before its first update the puff shows its full base alpha.
        g_SmokeMgr->Draw();
        ASSERT_TRUE(LastParticle().present) << c.name;
        EXPECT_FLOAT_EQ(LastParticle().v.alpha, 0.5f) << c.name;
        for (size_t frame = 0; frame < c.alphas.size(); ++frame) {
            rig.Frame();
            ASSERT_TRUE(LastParticle().present) << c.name << " frame " << frame;
            EXPECT_NEAR(LastParticle().v.alpha, c.alphas[frame], 1e-6f) << c.name << " frame " << frame;
        }
        // One frame past the listed ones: this is the update in which the age reaches the life.
        rig.Frame();
        EXPECT_FALSE(LastParticle().present) << c.name;
        EXPECT_EQ(g_SmokeMgr->GetPuffCount(), 0u) << c.name;
    }
}

// The puffs start at size 0 and grow by 1 a frame. The limit 2.5 cuts the third frame's 3 down to
// 2.5, and a limit of zero or below means no limit.
TEST_F(SmokeWeaponTest, SizeGrowsUpToTheLimitAndWithoutOneForTheWholeLife) {
    struct Case {
        const char* name;
        float limit;
        float sizes[3];
    };
    for (const Case& c : {Case{"limit 2.5", 2.5f, {1.0f, 2.0f, 2.5f}}, Case{"limit 0: none", 0.0f, {1.0f, 2.0f, 3.0f}},
                          Case{"negative limit: none", -1.0f, {1.0f, 2.0f, 3.0f}}}) {
        // Under-water puffs grow in Emit by the real-time delta.
        SmokeMgr_AddUnderWaterSmoke(0, 0, 5, 100, 0, 0, 1, c.limit, 0, 0, 0, 0, 1, 0, 0, 0);
        for (float size : c.sizes) {
            rig.Frame();
            EXPECT_FLOAT_EQ(LastParticle().v.size, size) << c.name;
        }
        // The puffs live for 100 frames, so the old one must go before LastParticle can read the
        // next case's.
        RestartSmoke();
    }
}

TEST_F(SmokeWeaponTest, WorldAndCameraSpacePuffsMoveByTheirVelocity) {
    // World space: 2 units per frame along x at velocity scale 0.5.
    SmokeMgr_AddWeaponSmoke(1, 2, 3, 4, 0, 0, 100, 0, 1, 0.5f, 0.5f, 1, 1, 0);
    rig.Frame();
    ExpectAt(LastParticle().v, 3, 2, 3, "after one update");
    rig.Frame();
    ExpectAt(LastParticle().v, 5, 2, 3, "after two");
    // Grown twice by 0.5 from size 1.
    EXPECT_FLOAT_EQ(LastParticle().v.size, 2.0f);
}

// Blend 0 keeps the puff fixed to the camera and 1 keeps it where it was created in the world.
// With the eye moving from x = 10 to x = 20, blend 0.5 puts the puff at x = 15.
TEST_F(SmokeWeaponTest, CameraSpacePuffsBlendTheCameraAndTheWorldPlacement) {
    LookFrom(10, 0, 0);
    struct Case {
        const char* name;
        float blend;
    };
    for (const Case& c : {Case{"follows the camera", 0.0f}, Case{"fixed in the world", 1.0f}, Case{"half", 0.5f}}) {
        LookFrom(10, 0, 0);
        // Must be computed before the camera moves, as it stands for the world place that the puff
        // remembers from its creation.
        const D3DXVECTOR3 atCreation = CameraToWorld({0, 0, 5});
        // The last argument is 1 for a place given in camera space; the world-space test above
        // passes 0.
        SmokeMgr_AddWeaponSmoke(0, 0, 5, 0, 0, 0, 100, 0, 1, 0, 1, 1, c.blend, 1);
        LookFrom(20, 0, 0);
        rig.Frame();
        const D3DXVECTOR3 followed = CameraToWorld({0, 0, 5});
        const D3DXVECTOR3 want = followed * (1.0f - c.blend) + atCreation * c.blend;
        ExpectAt(LastParticle().v, want.x, want.y, want.z, c.name);
        RestartSmoke();
    }
}

// Shifts the muzzle by the launcher index along x, so the result shows which launcher a puff asked
// for.
class FakeGun : public MiniMissileGun {
public:
    D3DXVECTOR3* GetMuzzlePosition(D3DXVECTOR3* out, int32_t index) const override {
        *out = D3DXVECTOR3{muzzle.x + float(index), muzzle.y, muzzle.z};
        return out;
    }
    D3DXVECTOR3 muzzle{0, 0, 0};
};

// Stands in for the weapon manager while it is in scope. The destructor takes the registration
// back, so no pointer to a dead local remains.
class FakeWeapons : public WeaponMgrQueries {
public:
    FakeWeapons() { WeaponMgr_SetQueries(this); }
    ~FakeWeapons() override { WeaponMgr_SetQueries(nullptr); }
    int32_t GetWeaponKind(int32_t) override { return kind; }
    KV2Weapon* GetWeapon(int32_t) override { return &gun; }
    // Tests set another kind to play a player who no longer carries the mini-missile gun.
    int32_t kind = kWeaponKindMiniMissile;
    FakeGun gun;
};

// Evaluates the curve axis by axis. The tests use it to check the control points that the puffs
// work out.
D3DXVECTOR3 Bezier(const D3DXVECTOR3& s, const D3DXVECTOR3& c0, const D3DXVECTOR3& c1, const D3DXVECTOR3& e, float t) {
    return {EvalCubicBezier(s.x, c0.x, c1.x, e.x, t), EvalCubicBezier(s.y, c0.y, c1.y, e.y, t),
            EvalCubicBezier(s.z, c0.z, c1.z, e.z, t)};
}

// A puff stores its t and the end point, while the start is read from the launcher in each frame.
// When the muzzle moves, the whole smoke trail bends along with it.
TEST_F(SmokeWeaponTest, MiniMissilePuffsRideTheCurveAtTheirTAndFollowTheLauncher) {
    FakeWeapons weapons;
    SetScriptGlobalNumber("MM_CTRL_POINT_0_RATIO", 0.25);
    SetScriptGlobalNumber("MM_CTRL_POINT_1_RATIO", 0.75);
    SetScriptGlobalNumber("MM_CTRL_POINT_0_Y_OFFSET", 4.0);
    SetScriptGlobalNumber("MM_CTRL_POINT_1_Y_OFFSET", 2.0);
    SetScriptGlobalNumber("MM_DIST", 40.0);
    const D3DXVECTOR3 end{0, 0, 20}, bend{0, 1, 0};
    // The curve from the muzzle to the end point, bent by B times y offset times d / MM_DIST.
    auto expected = [&](const D3DXVECTOR3& s, float t) {
        D3DXVECTOR3 d = end - s;
        const float length = D3DXVec3Length(&d);
        d /= length;
        // Short shots bend less. From the origin the length is 20, so w is 0.5 and the control
        // points are (0, 2, 5) and (0, 1, 15); the puff at t = 0.5 sits at (0, 1.125, 10). Beyond
        // 40 units the bend stays at its full size.
        const float w = std::min(1.0f, length / 40.0f);
        return Bezier(s, s + d * (length * 0.25f) + bend * (4.0f * w), s + d * (length * 0.75f) + bend * (2.0f * w),
                      end, t);
    };
    weapons.gun.muzzle = {0, 0, 0};
    for (float t : {0.0f, 0.5f, 1.0f})
        SmokeMgr_AddMiniMissileSmoke(end.x, end.y, end.z, t, 0, 0, 100, 0, 9.0f, 1, 0, -1, 0, 1, 0, 0, 0, bend.x,
                                     bend.y, bend.z, 0);
    auto check = [&](const D3DXVECTOR3& s, const char* label) {
        rig.Frame();
        const std::vector<SmokeVertex>& v = SmokeMgr_GetVertices();
        // Three puffs with four vertices each.
        ASSERT_EQ(v.size(), 12u) << label;
        // The sort may put the puffs in any order: each t must have its quad.
        for (float t : {0.0f, 0.5f, 1.0f}) {
            const D3DXVECTOR3 want = expected(s, t);
            bool found = false;
            // One step per quad; the first vertex of a quad is enough, as its four vertices share
            // the particle's position.
            for (size_t q = 0; q < v.size(); q += 4) {
                const D3DXVECTOR3 got{v[q].x, v[q].y, v[q].z};
                const D3DXVECTOR3 diff = got - want;
                found = found || D3DXVec3Length(&diff) < 1e-3f;
            }
            EXPECT_TRUE(found) << label << ": t " << t << " at " << want.x << " " << want.y << " " << want.z;
        }
    };
    check({0, 0, 0}, "on the first curve");
    weapons.gun.muzzle = {0, 0, -10};
    check({0, 0, -10}, "the launcher moved: every puff on the new curve");
    weapons.kind = 0;
    // The muzzle is moved far away as well, so a puff that still asked the gun would show up in
    // the wrong place.
    weapons.gun.muzzle = {50, 50, 50};
    check({0, 0, -10}, "without the gun the last start stays");
}

// At t = 0 the curve adds nothing but the muzzle itself, which leaves the side offset of 3 and the
// drift of 2 * 0.5 = 1 per frame to be seen alone.
TEST_F(SmokeWeaponTest, MiniMissileSideOffsetAndDriftAddToTheCurve) {
    FakeWeapons weapons;
    SetScriptGlobalNumber("MM_DIST", 40.0);
    // t = 0 sits on the muzzle (launcher 2: x + 2); the side offset runs along the camera's right.
    SmokeMgr_AddMiniMissileSmoke(0, 0, 20, 0.0f, 0, 2, 100, 0, 0, 1, 0, -1, 0.5f, 1, 2, 0, 0, 0, 0, 0, 3.0f);
    rig.Frame();
    // Subtracting the transformed origin removes the camera's position and leaves only its right
    // direction.
    const D3DXVECTOR3 right = CameraToWorld({1, 0, 0}) - CameraToWorld({0, 0, 0});
    ExpectAt(LastParticle().v, 2 + right.x * 3 + 1, right.y * 3, right.z * 3, "one frame of drift");
    rig.Frame();
    ExpectAt(LastParticle().v, 2 + right.x * 3 + 2, right.y * 3, right.z * 3, "drift accumulates");
}

// A motionless enemy with script id 7 whose place, hit points and finished flag the test sets
// directly.
class FakeTarget : public Enemy {
public:
    int32_t GetScriptId() const override { return 7; }
    void GetMoveVelocity(KaVector* out) const override { *out = {0, 0, 0, 0}; }
    // A translation without rotation, so the target's place is exactly the position field.
    void GetWorldMatrix(KaMatrix* out) const override {
        D3DXMatrixTranslation(reinterpret_cast<D3DXMATRIX*>(out), position.x, position.y, position.z);
    }
    float GetHitPoints() const override { return hitPoints; }
    bool IsFinished() const override { return finished; }
    D3DXVECTOR3 position{0, 0, 30};
    float hitPoints = 10.0f;
    bool finished = false;
};

// The puff keeps a fraction and no place of its own: it is set anew in each frame between a start
// point given relative to the camera and the target's current place. Once the target is gone, it
// freezes where it last was.
TEST_F(SmokeWeaponTest, TraceMissilePuffsKeepTheirFractionOfTheCameraSpaceLine) {
    FakeTarget target;
    auto* enemies = new EnemyMgr(rig.Root());
    enemies->Register(&target);
    SetScriptGlobalNumber("TRACEMISSILE_SMOKE_START_POS_X", 0.0);
    SetScriptGlobalNumber("TRACEMISSILE_SMOKE_START_POS_Y", -1.0);
    SetScriptGlobalNumber("TRACEMISSILE_SMOKE_START_POS_Z", 0.0);
    SmokeMgr_AddTraceMissileSmoke(7, 0.5f, 100, 0, 1, 1, -1, 9, 9, 9, 9, 1);
    auto expectOnLine = [&](const char* label) {
        D3DXMATRIX view;
        std::memcpy(&view, rig.GameCamera()->GetViewMatrixPtr(), sizeof view);
        D3DXVECTOR3 targetInCamera;
        D3DXVec3TransformCoord(&targetInCamera, &target.position, &view);
        // The fraction is 0.5, halfway along the line. In the first frame the target is 30 ahead
        // of the camera, so the puff is 15 ahead.
        const D3DXVECTOR3 want = CameraToWorld(D3DXVECTOR3{0, -1, 0} * 0.5f + targetInCamera * 0.5f);
        ExpectAt(LastParticle().v, want.x, want.y, want.z, label);
    };
    rig.Frame();
    expectOnLine("first frame");
    EXPECT_FLOAT_EQ(LastParticle().v.size, 2.0f);
    LookFrom(5, 0, 0);
    target.position = {8, 2, 40};
    rig.Frame();
    expectOnLine("the camera and the target moved");
    const SmokeVertex before = LastParticle().v;

    struct Gone {
        const char* name;
        float hitPoints;
        bool finished;
        bool found;
    };
    // Three ways to lose the target. Removal comes last, because the target is not registered
    // again afterwards.
    for (const Gone& g : {Gone{"beaten", 0.0f, false, true}, Gone{"finished", 5.0f, true, true},
                          Gone{"not found", 5.0f, false, false}}) {
        target.hitPoints = g.hitPoints;
        target.finished = g.finished;
        if (!g.found) enemies->RemoveById(7);
        // The target jumps away, so a puff still following it would visibly leave its place.
        target.position = {-30, 0, 10};
        rig.Frame();
        ExpectAt(LastParticle().v, before.x, before.y, before.z, g.name);
        EXPECT_FLOAT_EQ(LastParticle().v.size, before.size) << g.name << ": no growth";
    }
    // Only the movement and growth stop; the age goes on, so a frozen puff still ends.
    EXPECT_LT(LastParticle().v.alpha, before.alpha) << "still fading";
}

// The movement is added up in camera space and turned into a world place with the current view.
// After the camera jumps 100 units, the puff is still at the same place on the screen plus one
// more step.
TEST_F(SmokeWeaponTest, UnderWaterPuffsMoveInCameraSpaceAndFollowTheCamera) {
    // (base + extra) x speed = (1, 0, 0) + (0, 1, 0) x 2 per frame.
    SmokeMgr_AddUnderWaterSmoke(0, 0, 5, 100, 0, 1, 0, -1, 0, 1, 0, 2.0f, 1, 1, 0, 0);
    rig.Frame();
    // Both parts are scaled by the speed: (1 + 0) * 2 and (0 + 1) * 2 per frame.
    D3DXVECTOR3 want = CameraToWorld({2, 2, 5});
    ExpectAt(LastParticle().v, want.x, want.y, want.z, "one frame");
    LookFrom(0, 0, 100);
    rig.Frame();
    want = CameraToWorld({4, 4, 5});
    ExpectAt(LastParticle().v, want.x, want.y, want.z, "the camera moved");
}

TEST_F(SmokeWeaponTest, RealTimeTypesAgeAtNormalSpeedWhileTheGameIsSlowed) {
    // Half speed makes the two clocks differ: one frame ages a puff by 0.5 in game time and by 1
    // in real time.
    GameSpeed = 0.5f;
    SetScriptGlobalNumber("MM_DIST", 40.0);
    struct Case {
        const char* name;
        bool realTime;
    };
    // After two updates of a life-10 puff the fraction is (10 - age) / 10 with age 1 (real time)
    // or 0.5 (game speed) before the second update.
    const Case cases[] = {{"weapon smoke (game speed)", false},
                          {"mini-missile (game speed)", false},
                          {"trace missile (real time)", true},
                          {"under water (real time)", true}};
    // The cases of the switch must stay in the order of the table above, since the index alone
    // links a call to its expected clock.
    for (int i = 0; i < 4; ++i) {
        switch (i) {
            case 0: SmokeMgr_AddWeaponSmoke(0, 0, 5, 0, 0, 0, 10, 0, 1, 0, 1, 1, 1, 0); break;
            case 1: SmokeMgr_AddMiniMissileSmoke(0, 0, 5, 0, 0, 0, 10, 0, 0, 1, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0); break;
            // No enemy with id 99 exists here; the puff must age and show without a target too.
            case 2: SmokeMgr_AddTraceMissileSmoke(99, 0, 10, 0, 1, 0, -1, 0, 0, 0, 0, 1); break;
            case 3: SmokeMgr_AddUnderWaterSmoke(0, 0, 5, 10, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0); break;
        }
        rig.Frame();
        rig.Frame();
        EXPECT_FLOAT_EQ(LastParticle().v.alpha, cases[i].realTime ? 0.9f : 0.95f) << cases[i].name;
        // Two of a puff's ten units of life are used at most, so without a restart it would still
        // be there in the next case.
        RestartSmoke();
    }
}

}  // namespace
