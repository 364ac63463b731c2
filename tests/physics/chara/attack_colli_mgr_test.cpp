// The attack and body collision managers: candidates, ray, sphere, segment and background-sphere
// requests, pending requests, body pushes and the attack volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "physics/chara/attack_colli_mgr.h"
#include "physics/chara/bg_colli.h"
#include "physics/chara/bg_colli_mgr.h"
#include "physics/chara/chara_collision.h"
#include "physics/chara/enemy_colli_data.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/framework/trap_catcher.h"
#include "support/physics/colli_item_writer.h"
#include "support/scene/cam_ctrl_rig.h"

using testsupport::BankEntry;

namespace {

constexpr int32_t kMgrBank = 8;
constexpr int32_t kMgrSphereEnemy = 6;   // one sphere of radius 1 on joint 1
constexpr int32_t kMgrBrokenEnemy = 9;   // a record of an unknown type
// SetUp loads one sphere of radius 2 on joint 0 under this number, for the attack volume test.
constexpr int32_t kMgrVolumeNumber = 257;

// Shared by all probes: each hit takes the next number, so the order of messages can be compared
// across different objects.
int32_t g_MgrOrder = 0;

// Records each message it gets. Its return value of 11 comes back through ProcessRay, so a test
// can tell a delivered hit from the ATTACK_COLLI codes.
class ProbeCollision : public CCharaCollision {
public:
    using CCharaCollision::CCharaCollision;
    int32_t OnHit(ColliHitInfo* info) override {
        seen.push_back(*info);
        order.push_back(++g_MgrOrder);
        return 11;
    }
    std::vector<ColliHitInfo> seen;
    std::vector<int32_t> order;
};

// Stands in as the listener of a background set and records the messages meant for the ground.
class ProbeOwner : public ColliHitListener {
public:
    int32_t OnHit(ColliHitInfo* info) override {
        seen.push_back(*info);
        return 3;
    }
    std::vector<ColliHitInfo> seen;
};

KaMatrix MgrMove(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    // The translation sits in elements 12 to 14.
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

AttackRequest MgrRay(int32_t kind, float dx, float dy, float dz, float length = 0.0f) {
    AttackRequest r{};
    const AttackRay ray{{0, 0, 0, 1}, {dx, dy, dz, 0}};
    r.InitRayKind(1, ray, kind);
    // Set after the fill, because InitRayKind itself writes a length of 0.
    r.length = length;
    return r;
}

class AttackColliMgrTest : public testing::Test {
protected:
    void SetUp() override {
        m_Rig = std::make_unique<testsupport::CamCtrlRig>();
        const KaVector position{0, 0, 0, 1}, target{0, 0, 10, 1};
        // The camera stands at the origin and looks along +z, the axis on which the tests place
        // most of their targets.
        ASSERT_EQ(CamCtrlMgr_SetFixedCamera(&position, &target, nullptr), 1);
        m_Rig->Frame();
        // A wall across +z at 50 facing the camera.
        const std::vector<testsupport::ColliVertex> wall = {{-10, -10, 50}, {-10, 10, 50}, {10, -10, 50}, {10, 10, 50}};
        testsupport::EnemyItemDesc sphere;
        // The sphere hangs on joint 1 of two, so a hit has to report part 1 and the second
        // parameter word, 601. Using joint 0 would not tell a real lookup from a default.
        sphere.records = {testsupport::EnemySphereRecord(1, {0, 0, 0}, 1.0f)};
        sphere.jointCount = 2;
        sphere.paramWords = {600, 601};
        testsupport::EnemyItemDesc volume;
        volume.records = {testsupport::EnemySphereRecord(0, {0, 0, 0}, 2.0f)};
        testsupport::EnemyItemDesc broken;
        // A valid sphere comes first and the record of unknown type 7 second.
        broken.records = {testsupport::EnemySphereRecord(0, {0, 0, 0}, 1.0f), testsupport::EnemyColliRecord(7, 0, {0, 0, 0}, {})};
        testsupport::BankLists lists(1);
        // The position in this list is the item index: 0 is the wall, and 1 to 3 are the enemy
        // items that the load calls below pick by the same index.
        lists[0] = {BankEntry("KBCL", testsupport::BgColliItem(testsupport::BgSingleStrip(wall, 0))),
                    BankEntry("KCCL", testsupport::EnemyColliItem(sphere)),
                    BankEntry("KCCL", testsupport::EnemyColliItem(volume)),
                    BankEntry("KCCL", testsupport::EnemyColliItem(broken))};
        m_Rig->LoadEntries(kMgrBank, lists);
        ASSERT_EQ(EnemyColliData_Load(kMgrBank, 1, kMgrSphereEnemy), 1);
        ASSERT_EQ(EnemyColliData_Load(kMgrBank, 2, kMgrVolumeNumber), 1);
        ASSERT_EQ(EnemyColliData_Load(kMgrBank, 3, kMgrBrokenEnemy), 1);
        m_Tasks = std::make_unique<MlTaskSystem>();
        MlTask* root = new MlTask(m_Tasks.get());
        m_Attack = CAttackColliMgr_Create(root);
        m_Body = CBodyColliMgr_Create(root);
        ASSERT_NE(CBgColliMgr_Create(root), nullptr);
        ASSERT_NE(m_Attack, nullptr);
    }
    void TearDown() override {
        // The order matters. The collisions go first, while the managers still exist; destroying
        // the task system then takes the managers with it and clears their global pointers. The
        // collision data is freed after its users, and the rig goes last.
        m_Owned.clear();
        m_Tasks.reset();
        EXPECT_EQ(g_CAttackColliMgr, nullptr);
        EXPECT_EQ(g_CBodyColliMgr, nullptr);
        EnemyColliData_FreeAll();
        BgColli_DeleteAll();
        m_Rig.reset();
    }
    void Frame() { m_Tasks->RunPost(); }
    void Wall() { BgColli_CreateSet(kMgrBank, 0, nullptr, 0, nullptr); }
    // A kind-258 capsule standing across the z axis at depth z.
    ProbeCollision* Capsule(float z, float x = 0.0f, int32_t kind = CHARA_COLLI_CAPSULE) {
        // The axis runs from y = -2 to 2 with radius 1, so a ray along z meets the front at z - 1.
        // The capsule is held by pointer because the collision is given its address, which must
        // not change when the vector grows.
        m_Capsules.push_back(std::make_unique<VoCapsule>(VoCapsule{{x, -2, z, 1}, {x, 2, z, 1}, 1.0f}));
        m_Owned.push_back(std::make_unique<ProbeCollision>(m_Capsules.back().get(), kind));
        return m_Owned.back().get();
    }
    // The sphere enemy at the world position.
    ProbeCollision* Enemy(float x, float y, float z, int32_t number = kMgrSphereEnemy) {
        // The collision works from this matrix by address, so a test can move the enemy later by
        // changing the stored matrix.
        m_Worlds.push_back(std::make_unique<KaMatrix>(MgrMove(x, y, z)));
        m_Owned.push_back(std::make_unique<ProbeCollision>(m_Worlds.back().get(), nullptr, CharaColliModelRef::NoModel(),
                                                           nullptr, number));
        return m_Owned.back().get();
    }
    // Runs the frame's preparation so a request can be processed directly.
    void Prepare() {
        // Candidates are gathered after the shape lists exist, with distances taken from the
        // origin. Each call needs a Finish before the next one, so that the lists are freed again.
        m_Attack->BuildShapeLists();
        m_Attack->FillCandidates(KaVector{0, 0, 0, 1});
    }
    void Finish() {
        m_Attack->FreeShapeLists();
    }

    std::unique_ptr<testsupport::CamCtrlRig> m_Rig;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    CAttackColliMgr* m_Attack = nullptr;
    CBodyColliMgr* m_Body = nullptr;
    std::vector<std::unique_ptr<VoCapsule>> m_Capsules;
    std::vector<std::unique_ptr<KaMatrix>> m_Worlds;
    std::vector<std::unique_ptr<ProbeCollision>> m_Owned;
};

TEST_F(AttackColliMgrTest, CandidatesAreOrderedByTheirDistanceKeys) {
    ProbeCollision* far = Capsule(50);
    ProbeCollision* near = Capsule(20);
    ProbeCollision* twin = Capsule(20);
    ProbeCollision* off = Capsule(10);
    // A disabled collision gets no shape list and does not become a candidate, so five of the six
    // objects remain.
    off->SetDisabled();
    ProbeCollision* enemy = Enemy(0, 0, 30);
    const KaVector p1{0, 0, 40, 1}, p2{3, 0, 40, 1}, p3{0, 3, 40, 1};
    ProbeCollision triangle(&p1, &p2, &p3);
    Prepare();
    const auto& set = m_Attack->GetCandidates();
    ASSERT_EQ(set.size(), 5u);
    // The keys are squared distances from the origin, not distances. A capsule counts from an end
    // point less its radius: (0, 2, 20) gives 4 + 400 - 1 = 403. The triangle counts from its mean
    // point (1, 1, 40), giving 1602. The two capsules at 20 have equal keys, so both must be kept,
    // in the order they were made.
    struct Want {
        CCharaCollision* collision;
        float key;
    } want[] = {{near, 4 + 400 - 1}, {twin, 4 + 400 - 1}, {enemy, 900 - 1}, {&triangle, 1 + 1 + 1600}, {far, 4 + 2500 - 1}};
    size_t i = 0;
    for (const auto& [key, candidate] : set) {
        EXPECT_EQ(candidate.collision, want[i].collision) << i;
        EXPECT_NEAR(key, want[i].key, 1e-2f) << i;
        ++i;
    }
    EXPECT_EQ(off->m_ShapeList, nullptr);
    Finish();
    EXPECT_EQ(near->m_ShapeList, nullptr);
}

TEST_F(AttackColliMgrTest, RaysAreHiddenByTheBackgroundUnlessTheTargetIsSeeThrough) {
    Wall();
    ProbeCollision* enemy = Enemy(0, 0, 100);
    // The wall at 50 lies in front of the enemy at 100, so the ray delivers nothing, yet it still
    // leaves the queue after one frame.
    m_Attack->PushRequest(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 2));
    Frame();
    EXPECT_TRUE(enemy->seen.empty());
    EXPECT_TRUE(m_Attack->GetQueue().empty());
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), ATTACK_COLLI_BG_HIT);
    // With this flag set the enemy is hit even though the wall is nearer, and ProcessRay returns
    // the probe's 11 instead of the background code.
    enemy->m_SeeThrough = 1;
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 2)), 11);
    Finish();
    ASSERT_EQ(enemy->seen.size(), 1u);
    const ColliHitInfo& hit = enemy->seen[0];
    EXPECT_EQ(hit.kind, COLLI_HIT_ATTACK);
    EXPECT_EQ(hit.sender, 1);
    EXPECT_EQ(hit.noPoint, 0);
    // The message carries the direction as it was given, with length 2, while the back direction
    // below is a unit vector against the ray.
    EXPECT_FLOAT_EQ(hit.direction[2], 2.0f);
    EXPECT_EQ(hit.part, 1);
    EXPECT_EQ(hit.partData, 601);
    // The sphere of radius 1 at z = 100 is entered at 99.
    EXPECT_NEAR(hit.hitPoint[2], 99.0f, 1e-3f);
    EXPECT_NEAR(hit.backDirection[2], -1.0f, 1e-4f);
    // Without the wall nothing hides the target; nothing at all gives -2.
    BgColli_DeleteAll();
    // The lists were freed by Finish, so they have to be built again before another ray can be
    // processed directly.
    Prepare();
    enemy->m_SeeThrough = 0;
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), 11);
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 1, 0, 0)), ATTACK_COLLI_NO_HIT);
    Finish();
}

TEST_F(AttackColliMgrTest, LengthRaysWidenEveryToleranceBy1Point4) {
    // The sphere's surface passes 1.3 beside the ray.
    ProbeCollision* enemy = Enemy(0, 2.3f, 100);
    Prepare();
    // The centre is 2.3 from the ray and the radius is 1, which leaves a gap of 1.3: a miss for a
    // plain ray, but within the 1.4 that a length ray adds.
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), ATTACK_COLLI_NO_HIT);
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY_LENGTH, 0, 0, 1, 300.0f)), 11);
    Finish();
    ASSERT_EQ(enemy->seen.size(), 1u);
    EXPECT_EQ(enemy->seen[0].kind, COLLI_HIT_ATTACK);
    // A length ray reports no exact point, whereas a plain ray on the same kind of enemy gives
    // noPoint 0.
    EXPECT_EQ(enemy->seen[0].noPoint, 1);
    // 1.5 beside is beyond even the widened tolerance.
    m_Worlds.back()->m[13] = 2.5f;
    // Rebuilding the lists takes up the moved matrix. The gap is now 2.5 - 1 = 1.5, more than 1.4.
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY_LENGTH, 0, 0, 1, 300.0f)), ATTACK_COLLI_NO_HIT);
    Finish();
}

TEST_F(AttackColliMgrTest, AimProbesSkipAimExcludedTargets) {
    ProbeCollision* capsule = Capsule(100);
    Prepare();
    // While m_SeeThrough is 0 an aim probe passes the capsule by, though an ordinary ray along the
    // same line hits it.
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_AIM, 0, 0, 1)), ATTACK_COLLI_NO_HIT);
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), 11);
    Finish();
    capsule->m_SeeThrough = 1;
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_AIM, 0, 0, 1)), 11);
    Finish();
    // The two entries are the ordinary ray from the first round and the aim probe from the second,
    // in that order.
    ASSERT_EQ(capsule->seen.size(), 2u);
    EXPECT_EQ(capsule->seen[0].kind, COLLI_HIT_ATTACK);
    EXPECT_EQ(capsule->seen[1].kind, COLLI_HIT_AIM);
    // A capsule kind has no joint: its message carries the point but no back direction.
    EXPECT_EQ(capsule->seen[1].part, CHARA_COLLI_NO_JOINT);
    EXPECT_EQ(capsule->seen[1].noPoint, 1);
    EXPECT_NEAR(capsule->seen[1].hitPoint[2], 99.0f, 1e-3f);
    EXPECT_EQ(capsule->seen[1].backDirection[2], 0.0f);
    // No-attack collisions are passed over by every ray.
    capsule->m_NoAttack = 1;
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), ATTACK_COLLI_NO_HIT);
    Finish();
}

TEST_F(AttackColliMgrTest, AZeroDirectionRayTestsNothing) {
    Wall();
    // The capsule of radius 1 at z = 0.5 encloses the ray's origin, so even a ray of no length
    // would touch it if the test were made.
    ProbeCollision* capsule = Capsule(0.5f);
    const BgColliSegment probe{{0, 0, 0, 1}, {0, 0, 100, 0}};
    ASSERT_EQ(BgColli_RayTest(&probe, 1, 1, 1), 1);
    // Keeps the result of a known background hit. If the zero rays ran a background test of their
    // own, this shared fraction could change.
    const float fraction = BgColli_GetHitFraction();
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 0)), ATTACK_COLLI_NO_HIT);
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY_LENGTH, 0, 0, 0, 10.0f)), ATTACK_COLLI_NO_HIT);
    Finish();
    EXPECT_EQ(BgColli_GetHitFraction(), fraction);
    EXPECT_TRUE(capsule->seen.empty());
}

TEST_F(AttackColliMgrTest, SphereRequestsLiveTheirFrameCount) {
    ProbeCollision* capsule = Capsule(5);
    ProbeOwner ground;
    // A frame count of 3 gives three hits, and a count of 0 still gives one, the same as 1. Five
    // frames are run so that a request living too long would show up as extra hits.
    struct Case {
        int32_t frames;
        size_t hits;
    } cases[] = {{3, 3}, {0, 1}, {1, 1}};
    for (const Case& c : cases) {
        capsule->seen.clear();
        ground.seen.clear();
        AttackRequest r{};
        // The sphere reaches both targets: the capsule axis is 1 away, against radii of 1.5 + 1,
        // and the floor lies 1 below the centre, less than the radius of 1.5.
        r.InitSphere(2, AttackSphere{{0, 0, 4, 1}, 1.5f}, c.frames, 77);
        m_Attack->PushRequest(r);
        for (int frame = 0; frame < 5; ++frame) {
            // The floor is created anew before every frame, so the ground can be hit in each frame
            // the request is alive.
            const KaVector floor[3] = {{-20, -1, -20, 1}, {-20, -1, 40, 1}, {20, -1, -20, 1}};
            BgColli_CreateFrameSet(floor, 3, 0, &ground);
            Frame();
        }
        EXPECT_EQ(capsule->seen.size(), c.hits) << c.frames;
        EXPECT_EQ(ground.seen.size(), c.hits) << c.frames;
        EXPECT_TRUE(m_Attack->GetQueue().empty()) << c.frames;
    }
    const ColliHitInfo& hit = capsule->seen[0];
    EXPECT_EQ(hit.kind, COLLI_HIT_ATTACK);
    EXPECT_EQ(hit.sender, 2);
    EXPECT_EQ(hit.noPoint, 1);
    EXPECT_EQ(hit.part, -1);
    // The direction leads from the sphere's centre at z = 4 towards the capsule at z = 5, and the
    // hit point is the centre itself rather than a point on the capsule.
    EXPECT_FLOAT_EQ(hit.direction[2], 1.0f);
    EXPECT_FLOAT_EQ(hit.hitPoint[2], 4.0f);
    EXPECT_EQ(ground.seen[0].kind, COLLI_HIT_GROUND);
    EXPECT_FLOAT_EQ(ground.seen[0].hitPoint[2], 4.0f);
}

TEST_F(AttackColliMgrTest, SegmentRequestsStayUntilFinishedByOwnerAndId) {
    // Both capsules stand in the same place and differ in kind alone, so the result shows that a
    // segment looks for the second kind and passes over the first.
    ProbeCollision* skipped = Capsule(10, 0, CHARA_COLLI_CAPSULE);
    ProbeCollision* part = Capsule(10, 0, CHARA_COLLI_CAPSULE_B);
    const AttackSegment swing{{-5, 0, 10, 1}, {5, 0, 10, 1}};
    const AttackSegment still{{-5, 0, 10, 1}, {-5, 0, 10, 1}};
    Prepare();
    AttackRequest r{};
    // The request refers to swing by address, so swing has to stay alive while the request is
    // queued.
    r.InitSegment(1, &swing, 7, 0);
    const ColliCandidate* touched = m_Attack->ProcessSegment(r);
    ASSERT_NE(touched, nullptr);
    EXPECT_EQ(touched->collision, part);
    AttackRequest idle{};
    idle.InitSegment(1, &still, 8, 0);
    EXPECT_EQ(m_Attack->ProcessSegment(idle), nullptr);
    Finish();

    m_Attack->PushRequest(r);
    Frame();
    Frame();
    ASSERT_EQ(m_Attack->GetQueue().size(), 1u);
    // Owner and id must both match. The first call has the wrong id and the second the wrong
    // owner, so the request stays queued.
    m_Attack->FinishSegmentRequest(1, 8);
    m_Attack->FinishSegmentRequest(2, 7);
    Frame();
    ASSERT_EQ(m_Attack->GetQueue().size(), 1u);
    // Finishing marks the request as done at once, but it remains in the queue until the next
    // update removes it.
    m_Attack->FinishSegmentRequest(1, 7);
    EXPECT_EQ(m_Attack->GetQueue()[0].done, 1);
    Frame();
    EXPECT_TRUE(m_Attack->GetQueue().empty());
    // Segment contacts are handed back as the return value of ProcessSegment and send no message
    // to the collision.
    EXPECT_TRUE(part->seen.empty());
    EXPECT_TRUE(skipped->seen.empty());
}

TEST_F(AttackColliMgrTest, PendingRequestsAreTestedFromTheNextUpdate) {
    ProbeCollision* capsule = Capsule(30);
    m_Attack->PushPendingRequest(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1));
    // This update moves the pending request into the queue without testing it; the next one tests
    // it and lets it go.
    Frame();
    EXPECT_TRUE(capsule->seen.empty());
    ASSERT_EQ(m_Attack->GetQueue().size(), 1u);
    EXPECT_TRUE(m_Attack->GetPending().empty());
    Frame();
    EXPECT_EQ(capsule->seen.size(), 1u);
    EXPECT_TRUE(m_Attack->GetQueue().empty());
    // Paused, nothing is worked off.
    m_Attack->PushRequest(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1));
    // While the pause level is 1 the request waits instead of being lost. The level is global, so
    // it has to go back to 0 before the frame that delivers the hit.
    g_CPauseMgr.SetLevel(1);
    Frame();
    EXPECT_EQ(m_Attack->GetQueue().size(), 1u);
    g_CPauseMgr.SetLevel(0);
    Frame();
    EXPECT_EQ(capsule->seen.size(), 2u);
}

TEST_F(AttackColliMgrTest, RequestKindsLeaveTheQueueAsTheirKindSays) {
    ProbeOwner owner;
    Wall();
    const KaVector floor[3] = {{-5, 0, -5, 1}, {-5, 0, 5, 1}, {5, 0, -5, 1}};
    AttackRequest bg{};
    // The point is 0.5 above the floor and the radius is 1, so the sphere touches it. The request
    // stores the address of the point, which must outlive it.
    const D3DXVECTOR4 point(-1, 0.5f, -1, 1);
    bg.kind = ATTACK_REQUEST_BG_SPHERE;
    bg.owner = 1;
    bg.point = &point;
    bg.origin[2] = 1.0f;  // radius
    // No handler matches kind 9, so this request sits in the queue until something clears it.
    AttackRequest unknown{};
    unknown.kind = 9;
    m_Attack->PushRequest(bg);
    m_Attack->PushRequest(unknown);
    m_Attack->PushRequest(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1));
    for (int frame = 0; frame < 2; ++frame) {
        BgColli_CreateFrameSet(floor, 3, 0, &owner);
        Frame();
    }
    // The ray is gone after its frame, while the background sphere and the unknown kind remain.
    // The sphere has reported in both frames, so it repeats until it is removed.
    ASSERT_EQ(m_Attack->GetQueue().size(), 2u);
    EXPECT_EQ(m_Attack->GetQueue()[0].kind, ATTACK_REQUEST_BG_SPHERE);
    EXPECT_EQ(m_Attack->GetQueue()[1].kind, 9);
    ASSERT_EQ(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[0].kind, COLLI_HIT_BG_SPHERE);
    m_Attack->RemoveBgSphereRequests();
    ASSERT_EQ(m_Attack->GetQueue().size(), 1u);
    EXPECT_EQ(m_Attack->GetQueue()[0].kind, 9);
    // Fills the pending list too, because ClearRequests has to empty both lists.
    m_Attack->PushPendingRequest(unknown);
    m_Attack->ClearRequests();
    EXPECT_TRUE(m_Attack->GetQueue().empty());
    EXPECT_TRUE(m_Attack->GetPending().empty());
    AttackColliMgr_SetRange(20.0f);
    EXPECT_FLOAT_EQ(m_Attack->GetRange(), 20.0f);
}

TEST_F(AttackColliMgrTest, AQuadIsHitWhereTheLongRayReachesItsHalfsDepth) {
    const CharaColliQuad quad{{5, 0, 0, 1}, {0, 5, 0, 1}};
    ProbeCollision wall(&quad, CHARA_COLLI_QUAD);
    Prepare();
    ASSERT_EQ(m_Attack->GetCandidates().size(), 1u);
    // The value 25 / 9 is the squared distance of (0, 5/3, 0), the mean of (5, 0, 0), (0, 5, 0)
    // and (-5, 0, 0).
    EXPECT_NEAR(m_Attack->GetCandidates().begin()->first, 25.0f / 9.0f, 1e-4f);
    AttackRequest r{};
    // From z = -10 the ray needs ten steps to reach z = 0 and rises 0.2 in each, so it meets the
    // quad at (1, 2, 0).
    r.InitRay(0, AttackRay{{1, 0, -10, 1}, {0, 0.2f, 1, 0}});
    EXPECT_EQ(m_Attack->ProcessRay(r), 11);
    // This ray hits on the negative x side, so the quad extends to both sides of the origin
    // although its two given points are not negative.
    r.InitRay(0, AttackRay{{-2, 1, -10, 1}, {0, 0, 1, 0}});
    EXPECT_EQ(m_Attack->ProcessRay(r), 11);
    // At x = 9 the ray passes outside the quad, whose given point on that axis lies at 5.
    r.InitRay(0, AttackRay{{9, 0, -10, 1}, {0, 0, 1, 0}});
    EXPECT_EQ(m_Attack->ProcessRay(r), ATTACK_COLLI_NO_HIT);
    Finish();
    ASSERT_EQ(wall.seen.size(), 2u);
    EXPECT_NEAR(wall.seen[0].hitPoint[0], 1.0f, 1e-4f);
    EXPECT_NEAR(wall.seen[0].hitPoint[1], 2.0f, 1e-4f);
    EXPECT_NEAR(wall.seen[0].hitPoint[2], 0.0f, 1e-4f);
    EXPECT_NEAR(wall.seen[1].hitPoint[0], -2.0f, 1e-4f);
    EXPECT_EQ(wall.seen[1].noPoint, 1);
}

TEST_F(AttackColliMgrTest, RangeBoundsRaysOfKindsZeroAndFour) {
    ProbeCollision* capsule = Capsule(100);
    AttackColliMgr_SetRange(50.0f);
    Prepare();
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 1)), ATTACK_COLLI_NO_HIT);
    // The long ray scales the unnormalised direction by the range.
    EXPECT_EQ(m_Attack->ProcessRay(MgrRay(ATTACK_REQUEST_RAY, 0, 0, 3)), 11);
    Finish();
    EXPECT_EQ(capsule->seen.size(), 1u);
}

TEST_F(AttackColliMgrTest, BodyCapsulesReceiveOppositePushesFirstRegisteredFirst) {
    const VoCapsule a{{0, 0, 0, 1}, {0, 4, 0, 1}, 1.0f};
    const VoCapsule b{{1.5f, 0, 0, 1}, {1.5f, 4, 0, 1}, 1.0f};
    // This capsule overlaps the first body, with axes 1 apart and radii adding up to 2. It still
    // neither gets nor causes a message, since a collision of this kind takes no part in body
    // pushes.
    const VoCapsule c{{-1, 0, 0, 1}, {-1, 4, 0, 1}, 1.0f};
    const KaMatrix world = MgrMove(0, 0, 0);
    g_MgrOrder = 0;
    ProbeCollision first(&world, &a, CharaColliModelRef::NoModel(), nullptr, 5);
    ProbeCollision second(&world, &b, CharaColliModelRef::NoModel(), nullptr, 5);
    ProbeCollision capsuleKind(&c, CHARA_COLLI_CAPSULE);
    g_CBodyColliMgr->AddCollision(&capsuleKind);
    m_Body->Update();
    ASSERT_EQ(first.seen.size(), 1u);
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_TRUE(capsuleKind.seen.empty());
    EXPECT_LT(first.order[0], second.order[0]);
    EXPECT_EQ(first.seen[0].kind, COLLI_HIT_BODY);
    EXPECT_EQ(first.seen[0].other, &second);
    EXPECT_EQ(second.seen[0].other, &first);
    EXPECT_LT(first.seen[0].push[0], 0.0f);
    // The axes are 1.5 apart and the radii add up to 2, so the overlap is 0.5. The first body is
    // pushed by that amount towards -x and the second by the same amount towards +x.
    EXPECT_NEAR(first.seen[0].push[0], -0.5f, 1e-3f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(second.seen[0].push[i], -first.seen[0].push[i]);
    // Added by hand above, so it is taken out by hand while the object still exists.
    g_CBodyColliMgr->RemoveCollision(&capsuleKind);
    EnemyColliData_Load(kMgrBank, 1, 5);
}

TEST_F(AttackColliMgrTest, SpheresArePushedOutOfTheNearestAttackVolume) {
    KaObject3D* model = new KaObject3D();
    const KaMatrix nearWorld = MgrMove(0, 0, 20);
    const KaMatrix farWorld = MgrMove(0, 0, 23.5f);
    CCharaCollision volume(&nearWorld, nullptr, CharaColliModelRef::Of(model), nullptr, kMgrVolumeNumber);
    CCharaCollision other(&farWorld, nullptr, CharaColliModelRef::Of(model), nullptr, kMgrVolumeNumber);
    // Without a model a volume never pushes, though its push would be the smallest.
    const KaMatrix markerWorld = MgrMove(0, 0, 18.6f);
    // The marker is 2.9 from the sphere's centre and the radii add up to 3, so it would push by
    // just 0.1 and win if it counted.
    CCharaCollision marker(&markerWorld, nullptr, CharaColliModelRef::NoModel(), nullptr, kMgrVolumeNumber);
    // The volumes have to be prepared before a push is asked for. All three become candidates,
    // including the marker without a model, so the marker is passed over later, in the push
    // itself.
    EXPECT_EQ(AttackColliMgr_PrepareVolumes(), 1);
    EXPECT_EQ(m_Attack->GetVolumesBuilt(), 1);
    EXPECT_EQ(m_Attack->GetVolumeCandidates().size(), 3u);
    const float radius = 1.0f;
    const KaVector centre{0, 0, 21.5f, 1};
    KaVector out{9, 9, 9, 1};
    ASSERT_EQ(AttackColliMgr_PushOutSphere(&centre, &radius, &out), 1);
    // Touching both: the shorter push (1.0, out of the far volume to z = 20.5) beats 1.5 to z = 23.
    EXPECT_NEAR(out.z, 20.5f, 1e-3f);
    // At 30 above the volumes nothing is touched, and the return value of 0 says that there is no
    // push.
    const KaVector away{0, 30, 20, 1};
    EXPECT_EQ(AttackColliMgr_PushOutSphere(&away, &radius, &out), 0);
    // The frame update frees the volume shape lists, so they hold until then and must be prepared
    // again afterwards.
    Frame();
    EXPECT_EQ(m_Attack->GetVolumesBuilt(), 0);
    EXPECT_EQ(volume.m_VolumeShapeList, nullptr);
    model->Release();
}

TEST_F(AttackColliMgrTest, FreeingAnUnknownShapeTypeStopsInTheErrorTrap) {
    ProbeCollision* broken = Enemy(0, 0, 10, kMgrBrokenEnemy);
    testsupport::TrapCatcher trap;
    // Update is called directly, so the exception that stands for the trap reaches this check
    // without passing through the task system.
    EXPECT_THROW(m_Attack->Update(), testsupport::TrapRaised);
    // The list is still set after the throw: building accepted the unknown record, and the trap
    // struck before the pointer was cleared.
    EXPECT_NE(broken->m_ShapeList, nullptr);
}

}  // namespace
