/*
 * Sets up the world a shot travels through for the player tests, feeds the guns' input and hangs
 * targets that record their hits. SetUp builds the physics world, display mode, graphics layer,
 * camera table and aim channel before it sets the script numbers, and TearDown unregisters the aim
 * channel before its environment is freed. A test changes m_Gun and calls Step, which turns it
 * into gun records and runs one frame. Hits come back through the targets' listeners and shell
 * packets through Payloads.
 */
#include "player/firing_fixture.h"

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"

namespace playertest {

// The data pointer is taken to be a ShotHitInfo without a check. The info is copied, so the
// caller's object need not live on after the call.
void Target::OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data) {
    RecordedHit hit{type, *static_cast<const ShotHitInfo*>(data), contact.point.z};
    hits.push_back(hit);
}

void FiringTest::SetUp() {
    PlayerTest::SetUp();
    // Table-driven tests set the fixture up again: nothing recorded survives.
    for (int32_t p = 0; p < 2; ++p) m_Gun[p] = m_LastGun[p] = GunInput{};
    m_Sounds.cues.clear();
    m_Sounds.stops.clear();
    m_Sounds.entrySounds = 0;
    m_Weapons.hasWeapon[0] = m_Weapons.hasWeapon[1] = 0;
    m_Weapons.kind[0] = m_Weapons.kind[1] = 9;
    static_cast<FakeGameValues&>(m_Game) = FakeGameValues{};
    m_ContinueUI.log.clear();
    m_ContinueUI.shown.clear();
    m_World = std::make_unique<testsupport::WorldRig>();
    PhysicsWorld_SetGravityY(0.0f);
    m_Unwalked = std::make_unique<MlTaskSystem>();
    const char* argv[] = {"RI2_Dir"};
    App_ResetDisplayModeForTest();
    ParseDisplayModeOptions(1, argv);
    m_Layer = std::make_unique<testsupport::LayerSession>();
    ASSERT_TRUE(m_Layer->Started());
    m_Channel11Env = std::make_unique<KaEnv>(8);
    m_Channel11Screen = std::make_unique<KaScreen>();
    CameraTable_Create();
    ASSERT_NE(CameraTable_GetCamera(kPlayerAimCamera), nullptr);
    // The eye is at the origin looking down -z with a fov of 8192 / 65536 of a turn, 45 degrees,
    // so a target needs a negative z to be in view.
    Camera(KaVector{0.0f, 0.0f, 0.0f, 1.0f}, KaVector{0.0f, 0.0f, -10.0f, 1.0f}, 8192, 16.0f / 9.0f);
    m_CamCtrl = new CCamCtrlMgr(new MlTask(m_Unwalked.get()));
    m_Channel11Screen->SetRect(0.0f, 0.0f, 1920.0f, 1080.0f);
    m_Channel11Env->SetScreen(m_Channel11Screen.get());
    RenderChannel_RegisterEnv(kPlayerAimChannel, m_Channel11Env.get());
    // The screen centre lies under the aim byte 128 (128 / 255 of the screen).
    CameraTable_GetScreen(kPlayerAimCamera)->SetOffset(1920.0f * 128.0f / 255.0f, 1080.0f * 128.0f / 255.0f);
    SetScriptGlobalNumber("PLAYER_RANGE_OF_FIRE", 1000);
    SetScriptGlobalNumber("PLAYER_SHOTFRAME", 6);
    SetScriptGlobalNumber("LASERSIGHT_SHOTFRAME", 4);
    SetScriptGlobalNumber("MACHINEGUN_SHOTFRAME", 3);
    // The four damages differ, so a value seen by a test tells which of them was used.
    SetScriptGlobalNumber("PLAYER_BULLET_DAMAGE", 10);
    SetScriptGlobalNumber("MACHINEGUN_BULLET_DAMAGE", 20);
    SetScriptGlobalNumber("LASERSIGHT_BULLET_DAMAGE0", 30);
    SetScriptGlobalNumber("LASERSIGHT_BULLET_DAMAGE1", 40);
    OpenShell();
}

// The tasks go before the targets because each hit listener holds a raw Target pointer.
void FiringTest::TearDown() {
    m_Tasks.reset();
    m_Targets.clear();
    m_Unwalked.reset();
    m_CamCtrl = nullptr;
    RenderChannel_RegisterEnv(kPlayerAimChannel, nullptr);
    // SetUp can stop at its layer check before this environment is made, and Google Test still
    // runs TearDown then.
    if (m_Channel11Env) m_Channel11Env->SetScreen(nullptr);
    CameraTable_Destroy();
    m_Channel11Env.reset();
    m_Channel11Screen.reset();
    m_Layer.reset();
    m_World.reset();
    PlayerTest::TearDown();
}

void FiringTest::Camera(const KaVector& eye, const KaVector& target, int32_t fov, float aspect) {
    KaCamera* camera = CameraTable_GetCamera(kPlayerAimCamera);
    camera->SetPositionTarget(&eye, &target);
    camera->SetFovy(fov);
    camera->SetAspect(aspect);
}

// A fresh task system replaces the old one because Step may still have to create the gun manager
// in it.
void FiringTest::DropCameraControl() {
    m_Unwalked.reset();
    m_CamCtrl = nullptr;
    m_Unwalked = std::make_unique<MlTaskSystem>();
}

// A press is set only in the step where a button goes from up to down: holding shot for two steps
// gives ShotOn 1, 1 and ShotPress 1, 0. The records are written before Frame so that the frame
// sees this step's input, and source is carried over because the new record starts zeroed.
void FiringTest::Step() {
    if (GunMgr_Get() == nullptr) GunMgr_Create(new MlTask(m_Unwalked.get()));
    CGunMgr* guns = GunMgr_Get();
    for (int32_t p = 0; p < 2; ++p) {
        const GunInput& in = m_Gun[p];
        const GunInput& last = m_LastGun[p];
        GunRecord record{};
        record.source = guns->m_Records[0][p].source;
        record.ShotX = in.x;
        record.ShotY = in.y;
        record.ShotOn = in.shot;
        record.ShotPress = in.shot && !last.shot;
        record.ReloadOn = in.reload;
        record.ReloadPress = in.reload && !last.reload;
        record.StartOn = in.start;
        record.StartPress = in.start && !last.start;
        record.SWOn = in.alt;
        record.Swing = in.alt && !last.alt;
        record.Lever1On = in.lever1;
        record.Lever1Press = in.lever1 && !last.lever1;
        record.Lever2On = in.lever2;
        record.Lever2Press = in.lever2 && !last.lever2;
        guns->m_Records[0][p] = record;
        guns->m_Records[1][p] = record;
        m_LastGun[p] = in;
    }
    Frame();
}

void FiringTest::Steps(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Step();
}

Target* FiringTest::Box(uint32_t group, float z, float x) {
    return Hang(group, z, x, [](RigidBody* body) { return new CollisionObj(body, 1); });
}

// The position is given twice, to the body and to the node, and both must agree. Each Release
// drops the reference held here once the next owner has been given the object. Targets are kept by
// unique_ptr so that the address in the listener stays valid when m_Targets grows.
Target* FiringTest::Hang(uint32_t group, float z, float x, const std::function<CollisionObj*(RigidBody*)>& make) {
    auto target = std::make_unique<Target>();
    BoxShape* shape = new BoxShape(1.0f, 1.0f, 1.0f);
    RigidBody* body = new RigidBody(0.0f, shape, testsupport::TranslationMatrix(x, 0.0f, z));
    shape->Release();
    body->SetCollisionCategories(group, 0xFFFFFFFFu);
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = x;
    local.m[14] = z;
    SceneNode* node = new SceneNode(SceneMgr_GetRootNode(), local);
    CollisionObj* object = make(body);
    node->Attach(object);
    object->GetHitListeners().insert(HitListener(target.get(), &Target::OnHit));
    object->Release();
    node->Release();
    body->Release();
    target->object = object;
    m_Targets.push_back(std::move(target));
    return m_Targets.back().get();
}

void FiringTest::Ready() {
    Create();
    Join(0);
    Step();
    Drain();
}

// Packets runs before the clear so that whatever it takes in is dropped as well.
void FiringTest::Drain() {
    Packets(-1);
    m_Received.clear();
}

std::vector<std::vector<uint8_t>> FiringTest::Payloads(int32_t code) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& packet : Packets(code)) out.push_back(packet.payload);
    return out;
}

}  // namespace playertest
