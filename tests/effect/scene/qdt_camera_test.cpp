// The camera node: look-at, motion and animation modes, followed nodes, tiny-data driven values,
// viewport, push and pop, debug frustum and the camera restored on destruction.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effect/core/essence/esc_matrix.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_motion.h"
#include "effect/scene/qdt_camera.h"
#include "env_node_fixture.h"
#include "datakit/camera_motion_writer.h"
#include "datakit/xw_container_writer.h"

namespace {

using envtest::FollowedNode;
using envtest::SceneEssence;
using envtest::SceneNode;
using envtest::Translation;

constexpr int32_t kCamEyeId = 7;
constexpr int32_t kCamTargetId = 8;

// Minus one in a driven value's field leaves the camera's own value alone, and minus one as a part
// follows the node itself. The other fields start at zero, so viewport mode, camera push and
// translation-only following are off until a test sets them.
_qdtCameraInfo CameraInfo() {
    _qdtCameraInfo info{};
    info.roll = info.viewAngle = info.nearZ = info.farZ = info.aspect = -1.0f;
    info.eyeNodeId = kCamEyeId;
    info.targetNodeId = kCamTargetId;
    info.eyePart = info.targetPart = -1;
    return info;
}

// The defaults describe a node that builds without failing and runs in look-at mode, because
// neither essence holds a motion. Tests change a field to reach another mode or a failure.
struct CamNodeData {
    int matrices = 3;           // matrix essences; the eye and target are the second and third
    bool cameraEssence = true;
    bool motionEssence = true;
    bool animation = false;     // the camera essence holds a camera motion
    bool motionObject = false;  // the motion essence holds a node motion
    bool material = false;
};

// A node motion container (one "XZMO" chunk of ten frames).
std::vector<uint8_t> CamNodeMotionBytes() {
    testsupport::XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0);
    w.F32(0.0f);
    w.F32(10.0f);
    w.I32(0);
    w.Null();
    w.EndChunk();
    return w.Build();
}

class CameraNodeTest : public envtest::EnvNodeTest {
protected:
    // Essences go in as matrices, camera, motion, then material. Both motions are supplied
    // whatever d says; an essence takes one up when its item list is not empty.
    QdtCamera* MakeCamera(const _qdtCameraInfo& info, const CamNodeData& d = {}, uint32_t flags = 0) {
        std::vector<SceneEssence> essences(static_cast<size_t>(d.matrices), SceneEssence{100, {}});
        if (d.cameraEssence) essences.push_back({600, d.animation ? std::vector<testsupport::SceneItem>{{0, 1}}
                                                                  : std::vector<testsupport::SceneItem>{}});
        if (d.motionEssence) essences.push_back({400, d.motionObject ? std::vector<testsupport::SceneItem>{{1, 2}}
                                                                     : std::vector<testsupport::SceneItem>{}});
        if (d.material) essences.push_back(envtest::Colour(1));
        const SceneNode node = envtest::EnvNodeRecord(QMX_NODE_TYPE_CAMERA, info, essences, flags);
        return Make<QdtCamera>(node, {0xFF00FF00u},
                               {{"cam", "cam.zxm", testsupport::MakeSlidingCameraMotion(20.0f, 0.0f, 10.0f)},
                                {"mot", "mot.zxm", CamNodeMotionBytes()}});
    }
    static QmxVector Position(const QmxCameraRecord* camera) {
        QmxVector v{};
        camera->GetPosition(&v);
        return v;
    }
    static QmxVector Target(const QmxCameraRecord* camera) {
        QmxVector v{};
        camera->GetTarget(&v);
        return v;
    }
    // GetRotation is the accessor that yields the up vector: a level view gives (0, 1, 0) in the
    // look-at cases.
    static QmxVector Up(const QmxCameraRecord* camera) {
        QmxVector v{};
        camera->GetRotation(&v);
        return v;
    }
};

// The w component is left out of the comparison. A tolerance of 0 asks for exact equality, which
// callers use where the values are whole numbers or come from the same calculation done twice.
void CamExpectVector(const QmxVector& v, float x, float y, float z, float tolerance, const std::string& what) {
    EXPECT_NEAR(v.x, x, tolerance) << what;
    EXPECT_NEAR(v.y, y, tolerance) << what;
    EXPECT_NEAR(v.z, z, tolerance) << what;
}

// One turn is 65536 units, so 90 degrees gives 90 / 360 * 65536 = 16384. 450 loses one turn and
// gives the same, whereas 360 is not above one turn and stays 65536. 720.5 is reduced to 0.5,
// about 91.02 units, and is stored as 91. NaN, infinity and 1e30 have no int32_t angle and give
// INT32_MIN.
TEST(QmxCameraDegreesToAngle, ReducesWholeTurnsAboveOneTurnAndRefusesUnrepresentableValues) {
    const struct {
        float degrees;
        int32_t angle;
    } cases[] = {
        {90.0f, 16384},  {450.0f, 16384}, {360.0f, 65536}, {720.5f, 91},   {0.0f, 0},
        {-90.0f, -16384}, {1e30f, INT32_MIN}, {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(QmxCameraDegreesToAngle(c.degrees), c.angle) << c.degrees;
}

TEST_F(CameraNodeTest, LookAtTakesEyeAndTargetFromTheFollowedNodesAndTheUpVectorFromYawAndPitch) {
    // Sine and cosine of 45 degrees: looking along (1, 1, 0) tips the up vector back to (-h, h,
    // 0).
    const float h = std::sqrt(0.5f);
    const struct {
        const char* name;
        QmxVector eye, target, world;
        int32_t viewportMode;
        QmxVector position, lookAt, up;
    } cases[] = {
        {"the world translation moves both", {0, 0, 10, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}, 0,
         {1, 2, 13, 0}, {1, 2, 3, 0}, {0, 1, 0, 0}},
        {"viewport mode keeps eye and target", {0, 0, 10, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}, 1,
         {0, 0, 10, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}},
        {"looking straight up: yaw 0, pitched up vector", {0, 0, 0, 1}, {0, 10, 0, 1}, {0, 0, 0, 0}, 0,
         {0, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, -1, 0}},
        {"pitch and yaw together", {0, 0, 0, 1}, {10, 10, 0, 1}, {0, 0, 0, 0}, 0,
         {0, 0, 0, 0}, {10, 10, 0, 0}, {-h, h, 0, 0}},
    };
    for (const auto& c : cases) {
        // Drops what the previous case built before new nodes take the ids 7 and 8, so that the
        // camera cannot follow a node left from an earlier case.
        m_Top.reset();
        MakeFollowed(kCamEyeId, Translation(c.eye.x, c.eye.y, c.eye.z));
        MakeFollowed(kCamTargetId, Translation(c.target.x, c.target.y, c.target.z));
        _qdtCameraInfo info = CameraInfo();
        info.viewportMode = c.viewportMode;
        QdtCamera* camera = MakeCamera(info);
        ASSERT_FALSE(camera->IsFailed()) << c.name;
        // Given before Update, which combines it with the followed matrices: eye z 10 plus world z
        // 3 makes 13 in the first case, while viewport mode leaves 10.
        camera->SetOffsetTranslation(c.world.x, c.world.y, c.world.z);
        camera->Update(nullptr);
        CamExpectVector(Position(camera->GetCamera()), c.position.x, c.position.y, c.position.z, 1e-4f, c.name);
        CamExpectVector(Target(camera->GetCamera()), c.lookAt.x, c.lookAt.y, c.lookAt.z, 1e-4f, c.name);
        // The up vector is worked out through yaw and pitch instead of being copied from a matrix,
        // hence a wider tolerance than for position and target.
        CamExpectVector(Up(camera->GetCamera()), c.up.x, c.up.y, c.up.z, 2e-3f, c.name);
        // The tolerance above would let a tiny sideways tilt pass, so x is also compared with zero
        // exactly.
        EXPECT_EQ(Up(camera->GetCamera()).x == 0.0f, c.up.x == 0.0f) << c.name << ": a zero yaw turns nothing";
        // Update does more than fill the node's own camera: it also puts the view into the
        // environment's current camera.
        CamExpectVector(Position(g_QmxEnv->GetCamera()), c.position.x, c.position.y, c.position.z, 1e-4f,
                     std::string(c.name) + " (installed)");
    }
}

TEST_F(CameraNodeTest, TheEyeMatrixFollowsTheNodeItsPartOrOnlyItsTranslation) {
    QmxMatrix turned = Translation(5, 6, 7);
    // Row 0 becomes (0, 1), so elements 0 and 1 of the eye matrix read 0 and 1 when the rotation
    // is kept, and 1 and 0 when it is dropped.
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;  // 90 degrees about z
    const struct {
        const char* name;
        int32_t id, translationOnly, part;
        bool rotated;
        float x;
    } cases[] = {
        {"no node: identity", -1, 0, -1, false, 0.0f},
        {"an id nobody has: identity", 99, 0, -1, false, 0.0f},
        {"the node's world matrix", kCamEyeId, 0, -1, true, 5.0f},
        {"translation only", kCamEyeId, 1, -1, false, 5.0f},
        {"the node's part 2", kCamEyeId, 0, 2, true, 205.0f},
        {"part 2, translation only", kCamEyeId, 1, 2, false, 205.0f},
    };
    for (const auto& c : cases) {
        m_Top.reset();
        MakeFollowed(kCamEyeId, turned);
        _qdtCameraInfo info = CameraInfo();
        info.eyeNodeId = c.id;
        info.eyeTranslationOnly = c.translationOnly;
        // Part 2 of the followed node lies at x 205 against 5 for the node itself, with y 6 in
        // both, so x alone tells which matrix was taken.
        info.eyePart = c.part;
        info.targetNodeId = -1;
        QdtCamera* camera = MakeCamera(info);
        camera->Update(nullptr);
        // Index 1 counts within the matrix essences: it is the second one, which Update fills for
        // the eye. The translation sits in elements 12 to 14.
        const float* eye = static_cast<EscMatrix*>(camera->FindEssence(EscMatrix::kTypeId, 1))->GetMatrix();
        EXPECT_EQ(eye[0], c.rotated ? 0.0f : 1.0f) << c.name;
        EXPECT_EQ(eye[1], c.rotated ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(eye[12], c.x) << c.name;
        EXPECT_EQ(eye[13], c.id == kCamEyeId ? 6.0f : 0.0f) << c.name;
        EXPECT_EQ(eye[15], 1.0f) << c.name;
        const float* target = static_cast<EscMatrix*>(camera->FindEssence(EscMatrix::kTypeId, 2))->GetMatrix();
        EXPECT_EQ(target[12], 0.0f) << c.name << ": the target follows nobody";
    }
}

TEST_F(CameraNodeTest, MotionModeAddsTheTranslationsToTheCamerasOwnPositionAndTarget) {
    MakeFollowed(kCamEyeId, Translation(1, 0, 0));
    MakeFollowed(kCamTargetId, Translation(0, 2, 0));
    CamNodeData data;
    // A motion in the motion essence, with none in the camera essence, selects the mode in which
    // Update adds to the camera's present position and target rather than setting them.
    data.motionObject = true;
    QdtCamera* camera = MakeCamera(CameraInfo(), data);
    ASSERT_FALSE(camera->IsFailed());
    camera->SetOffsetTranslation(0, 0, 3);
    camera->GetCamera()->SetPosition(10, 20, 30);
    camera->GetCamera()->SetTarget(-1, -2, -3);
    camera->Update(nullptr);
    // The eye gets 10 + 1 from the node and 30 + 3 from the offset. For the target below, -2 + 2
    // and -3 + 3 leave (-1, 0, 0).
    CamExpectVector(Position(camera->GetCamera()), 11, 20, 33, 0.0f, "first update");
    CamExpectVector(Target(camera->GetCamera()), -1, 0, 0, 0.0f, "first update");
    // Nothing resets the camera in between, so the sums grow: x is 11 + 1 and z is 33 + 3. A fixed
    // base would have to be set again before the next update.
    camera->Update(nullptr);
    CamExpectVector(Position(camera->GetCamera()), 12, 20, 36, 0.0f, "the second update adds again");
}

TEST_F(CameraNodeTest, AnAnimatedCameraEssenceWritesTheCameraForItsFrameAndIgnoresTheTranslations) {
    MakeFollowed(kCamEyeId, Translation(50, 50, 50));
    CamNodeData data;
    data.animation = true;
    // With both motions present, the one in the camera essence wins over the additive mode. The
    // followed node at 50 and the offset of 7 would show in the position if they were added.
    data.motionObject = true;
    QdtCamera* camera = MakeCamera(CameraInfo(), data);
    ASSERT_FALSE(camera->IsFailed());
    camera->SetOffsetTranslation(7, 7, 7);
    auto* essence = static_cast<EscCamera*>(camera->FindEssence(EscCamera::kTypeId, 0));
    ASSERT_NE(essence->GetCameraMotion(), nullptr);
    for (float frame : {0.0f, 10.0f}) {
        essence->SetFrame(frame);
        camera->Update(nullptr);
        QmxCamera expected;
        // The same motion is evaluated into a separate camera, so the expected position comes from
        // the same arithmetic and can be compared exactly.
        ASSERT_NE(essence->GetCameraMotion()->Evaluate(&expected, frame), 0);
        const QmxVector p = Position(&expected);
        CamExpectVector(Position(camera->GetCamera()), p.x, p.y, p.z, 0.0f, "frame " + std::to_string(frame));
    }
    // The loop leaves the camera at frame 10. Without this check a motion resting at x 0 would
    // satisfy the comparisons above as well.
    EXPECT_NE(Position(camera->GetCamera()).x, 0.0f) << "frame 10 has moved the camera";
}

TEST_F(CameraNodeTest, TinyDataDrivesOnlyTheValuesWhoseRecordFieldsAreNotNegative) {
    const QmxCamera defaults;
    struct Case {
        const char* name;
        _qdtCameraInfo info;
        int32_t fov;
        float nearZ, farZ, aspect;
        int32_t roll;
    };
    _qdtCameraInfo all = CameraInfo();
    all.viewAngle = 450.0f, all.nearZ = 5.0f, all.farZ = 500.0f, all.aspect = 1.5f, all.roll = 30.0f;
    _qdtCameraInfo fromViewport = all;
    // With both switches on, the aspect is the viewport's width over its height, 320 / 240 =
    // 1.333, in place of the 1.5 still in the record.
    fromViewport.viewportMode = 1, fromViewport.aspectFromViewport = 1;
    fromViewport.viewport[2] = 320.0f, fromViewport.viewport[3] = 240.0f;
    _qdtCameraInfo aspectOff = fromViewport;
    // The sign of the aspect field decides first: when it is negative, the viewport's ratio is not
    // applied either.
    aspectOff.aspect = -1.0f;
    const Case cases[] = {
        {"every field negative", CameraInfo(), defaults.m_FieldOfView, defaults.m_Near, defaults.m_Far,
         defaults.m_Aspect, defaults.m_Roll},
        {"every field driven", all, 16384, 5.0f, 500.0f, 1.5f, QmxCameraDegreesToAngle(30.0f)},
        {"aspect from the viewport", fromViewport, 16384, 5.0f, 500.0f, 320.0f / 240.0f, QmxCameraDegreesToAngle(30.0f)},
        {"a negative aspect field leaves it", aspectOff, 16384, 5.0f, 500.0f, defaults.m_Aspect,
         QmxCameraDegreesToAngle(30.0f)},
    };
    for (const Case& c : cases) {
        m_Top.reset();
        QdtCamera* camera = MakeCamera(c.info);
        camera->Update(nullptr);
        const QmxCamera* q = camera->GetCamera();
        EXPECT_EQ(q->m_FieldOfView, c.fov) << c.name;
        EXPECT_EQ(q->m_Near, c.nearZ) << c.name;
        EXPECT_EQ(q->m_Far, c.farZ) << c.name;
        EXPECT_FLOAT_EQ(q->m_Aspect, c.aspect) << c.name;
        EXPECT_EQ(q->m_Roll, c.roll) << c.name;
    }
    // The slots, not the record, drive the values once the node runs.
    QdtCamera* camera = MakeCamera(all);
    // Slot 0 holds the view angle in degrees and slot 1 the near distance. The record still says
    // 450 and 5, so 60 and 2 can reach the camera only through the slots.
    ASSERT_EQ(camera->SetTinyDataF32(0, 60.0f), 0);
    ASSERT_EQ(camera->SetTinyDataF32(1, 2.0f), 0);
    camera->Update(nullptr);
    EXPECT_EQ(camera->GetCamera()->m_FieldOfView, QmxCameraDegreesToAngle(60.0f));
    EXPECT_EQ(camera->GetCamera()->m_Near, 2.0f);
}

TEST_F(CameraNodeTest, PushAndPopBracketTheSubtreeAndTheCameraLockStopsBoth) {
    // Kept as a pointer because a push shows up as a different current camera, while an install
    // without a push changes the contents of the same one.
    QmxCameraRecord* base = g_QmxEnv->GetCamera();
    const QmxVector before = Position(base);
    const struct {
        const char* name;
        int32_t push, lock;
        bool installedAfter;
    } cases[] = {
        {"push: the camera applies to the subtree", 1, 0, false},
        {"no push: the camera stays installed", 0, 0, true},
        {"camera lock: neither install nor push", 1, 1, false},
    };
    for (const auto& c : cases) {
        m_Top.reset();
        MakeFollowed(kCamEyeId, Translation(0, 0, 40));
        _qdtCameraInfo info = CameraInfo();
        info.pushCamera = c.push;
        QdtCamera* camera = MakeCamera(info);
        camera->Update(nullptr);
        base->SetPosition(before.x, before.y, before.z);  // the frame's camera before the tree is drawn
        // The lock is set after Update, so here it acts on Draw and DrawPost alone.
        g_QmxEnv->SetCameraLock(c.lock);
        camera->Draw(nullptr, nullptr, 1);
        const bool pushed = g_QmxEnv->GetCamera() != base;
        EXPECT_EQ(pushed, c.push != 0 && c.lock == 0) << c.name;
        // Both unlocked cases show z 40, one through the pushed camera and the other through base;
        // the pointer check above separates them.
        EXPECT_EQ(Position(g_QmxEnv->GetCamera()).z, c.lock == 0 ? 40.0f : before.z) << c.name;
        camera->DrawPost(nullptr, nullptr, 1);
        EXPECT_EQ(g_QmxEnv->GetCamera(), base) << c.name;
        // After the subtree, base is untouched if the view was pushed, and keeps z 40 if Draw
        // wrote into it directly.
        EXPECT_EQ(Position(base).z, c.installedAfter ? 40.0f : before.z) << c.name;
        // The lock belongs to the environment, not to the node, so it would carry over into the
        // next case.
        g_QmxEnv->SetCameraLock(0);
    }
}

TEST_F(CameraNodeTest, ViewportModeMovesTheViewportByTheTranslationAndResetsItAfterTheSubtree) {
    _qdtCameraInfo info = CameraInfo();
    info.viewportMode = 1;
    // The four values are left, top, width and height. With the translation, left is 10.5 + 5 =
    // 15.5 and is stored as 15, right becomes 115, top is 26 and bottom 26 + 50 = 76.
    info.viewport[0] = 10.5f, info.viewport[1] = 20.0f, info.viewport[2] = 100.0f, info.viewport[3] = 50.0f;
    QdtCamera* camera = MakeCamera(info);
    camera->SetOffsetTranslation(5.0f, 6.0f, 0.0f);
    camera->Update(nullptr);
    camera->Draw(nullptr, nullptr, 1);
    const QmxCamera* q = camera->GetCamera();
    EXPECT_EQ(q->m_ViewportLeft, 15);
    EXPECT_EQ(q->m_ViewportTop, 26);
    EXPECT_EQ(q->m_ViewportRight, 115);
    EXPECT_EQ(q->m_ViewportBottom, 76);
    EXPECT_NE(q->m_CameraFlags & QMX_CAMERA_USE_VIEWPORT, 0);
    EXPECT_EQ(g_QmxEnv->GetCamera()->GetViewportLeft(), 15) << "installed with its viewport";
    camera->DrawPost(nullptr, nullptr, 1);
    uint32_t width = 0;
    uint32_t height = 0;
    g_QmxEnv->GetScreenSize(&width, &height);
    EXPECT_EQ(q->m_ViewportLeft, 0);
    EXPECT_EQ(q->m_ViewportTop, 0);
    EXPECT_EQ(q->m_ViewportRight, static_cast<int32_t>(width));
    EXPECT_EQ(q->m_ViewportBottom, static_cast<int32_t>(height));
    EXPECT_EQ(q->m_CameraFlags & QMX_CAMERA_USE_VIEWPORT, 0);
}

TEST_F(CameraNodeTest, TheDebugBitDrawsTheFrustumInTheMaterialColourAndNeverInstallsTheCamera) {
    const QmxVector before = Position(g_QmxEnv->GetCamera());
    MakeFollowed(kCamEyeId, Translation(0, 0, 40));
    CamNodeData data;
    data.material = true;
    QdtCamera* camera = MakeCamera(CameraInfo(), data, QMX_NODE_FLAG_DEBUG);
    // This camera is the control: it follows the same node and its update installs z 40, so an
    // unchanged z later on is due to the debug bit.
    QdtCamera* plain = MakeCamera(CameraInfo());
    plain->Update(nullptr);
    ASSERT_EQ(Position(g_QmxEnv->GetCamera()).z, 40.0f) << "a camera without the debug bit installs itself";
    g_QmxEnv->GetCamera()->SetPosition(before.x, before.y, before.z);

    // Earlier draws are dropped so that m_Draws[0] below is the first one of the debug camera.
    m_Draws.clear();
    camera->Update(nullptr);
    camera->Draw(nullptr, nullptr, 1);
    camera->DrawPost(nullptr, nullptr, 1);
    EXPECT_EQ(Position(g_QmxEnv->GetCamera()).z, before.z);
    ASSERT_FALSE(m_Draws.empty());
    // The outline and frustum rectangles take the material colour (the joining lines the
    // environment's debug colour).
    int coloured = 0;
    for (const auto& draw : m_Draws)
        for (const auto& v : drawtest::VerticesOf(draw)) coloured += v.colour == 0xFF00FF00u ? 1 : 0;
    EXPECT_GT(coloured, 0);
    for (const auto& v : drawtest::VerticesOf(m_Draws[0])) EXPECT_EQ(v.colour, 0xFF00FF00u);
    // No node carries the target id, so the target is the origin. The view from z 40 towards it
    // needs no turn, just a shift by -40.
    EXPECT_EQ(camera->GetDebugViewMatrix()->m[3][2], -40.0f) << "the view matrix of the eye at z 40";
}

TEST_F(CameraNodeTest, DestructionRestoresTheCameraOfConstructionTime) {
    // This has to come before MakeCamera, since construction takes the copy that destruction
    // writes back.
    g_QmxEnv->GetCamera()->SetPosition(1, 2, 3);
    MakeFollowed(kCamEyeId, Translation(0, 0, 40));
    QdtCamera* camera = MakeCamera(CameraInfo());
    g_QmxEnv->GetCamera()->SetPosition(9, 9, 9);  // changes after construction are not kept
    camera->Update(nullptr);
    ASSERT_EQ(Position(g_QmxEnv->GetCamera()).z, 40.0f);
    Destroy(camera);
    CamExpectVector(Position(g_QmxEnv->GetCamera()), 1, 2, 3, 0.0f, "restored");
}

TEST_F(CameraNodeTest, MissingRecordOrEssencesFailTheNodeWhichThenLeavesTheEnvironmentAlone) {
    const struct {
        const char* name;
        CamNodeData data;
        bool record;
    } cases[] = {
        {"no record", {}, false},
        {"no target matrix essence", {2, true, true}, true},
        {"no camera essence", {3, false, true}, true},
        {"no motion essence", {3, true, false}, true},
    };
    for (const auto& c : cases) {
        m_Top.reset();
        // The node is assembled here rather than through MakeCamera because the record itself must
        // be removable. Two matrices instead of three leave the eye's essence in place and take
        // away the target's.
        std::vector<SceneEssence> essences(static_cast<size_t>(c.data.matrices), SceneEssence{100, {}});
        if (c.data.cameraEssence) essences.push_back({600, {}});
        if (c.data.motionEssence) essences.push_back({400, {}});
        SceneNode node = envtest::EnvNodeRecord(QMX_NODE_TYPE_CAMERA, CameraInfo(), essences);
        if (!c.record) node.typeData.clear();
        auto* camera = Make<QdtCamera>(node);
        EXPECT_TRUE(camera->IsFailed()) << c.name;
        QmxCameraRecord* installed = g_QmxEnv->GetCamera();
        // Distinct values make a write by the failed node visible, and the pointer comparison
        // catches a push. A failed node still has to accept the whole Update, Draw and DrawPost
        // sequence.
        installed->SetPosition(4, 5, 6);
        camera->Update(nullptr);
        camera->Draw(nullptr, nullptr, 1);
        camera->DrawPost(nullptr, nullptr, 1);
        EXPECT_EQ(g_QmxEnv->GetCamera(), installed) << c.name;
        CamExpectVector(Position(installed), 4, 5, 6, 0.0f, c.name);
    }
}

}  // namespace
