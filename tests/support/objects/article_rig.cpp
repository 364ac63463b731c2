/*
 * Builds a small running scene in which article objects can be spawned, stepped and shot without
 * the rest of the game. The rig's constructor loads the effects, model banks and path motion
 * first, then sets up a camera and screen, and last fixes the random seeds. A test adds a
 * TestArticle, shoots it through a physics ray or a hand-made contact, and advances time with
 * Frame. What happened is read back from the article's explosion count, the effect log and the
 * recorded sounds.
 */
#include "support/objects/article_rig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/script_mgr.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_object_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/shot_hit_info.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

// Every common effect an article plays.
constexpr int32_t kArticleRigEffects[] = {63,  108, 116, 123, 125, 133, 233, 244, 250, 251, 252, 253, 254,
                                          255, 256, 288, 289, 290, 291, 369, 395, 396, 397, 424};
constexpr float kArticleRigEffectLife = 1000.0f;

// `count` cube models (entries 0..count-1) after one texture.
BankLists CubeModels(int32_t count) {
    // The texture is entry 0, and each model's table refers to it by that index, so it has to stay
    // first. A count of 4 gives 9 entries: one texture, then four model and table pairs.
    std::vector<Bytes> list = {BankTextureEntry(0x80)};
    for (int32_t i = 0; i < count; ++i) {
        list.push_back(BankEntry("KMDL", TextureListModel(1)));
        list.push_back(BankEntry("KTTB", TablePayload({0})));
    }
    return {list};
}

}  // namespace

// Registers one object in two global slots; the destructor empties both, so two of these must not
// overlap in lifetime.
ArticlePlayers::ArticlePlayers() {
    PlayerMgr_SetQueries(this);
    PlayerMgr_SetEnemyHitHandler(this);
}

ArticlePlayers::~ArticlePlayers() {
    PlayerMgr_SetEnemyHitHandler(nullptr);
    PlayerMgr_SetQueries(nullptr);
}

void ArticlePlayers::Clear() {
    commands.clear();
    damages.clear();
    combos.clear();
}

// The node gets its world matrix before the body is created. The node and shape are each released
// once handed over, which drops only this constructor's own reference.
TestArticle::TestArticle(int32_t scriptId, int32_t type, int32_t marksHitThrough, const KaVector& at)
    : ArticleObject(scriptId, type, nullptr, 0, 0, marksHitThrough), m_Type(type) {
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = at.x;
    local.m[13] = at.y;
    local.m[14] = at.z;
    auto* node = new ::SceneNode(SceneMgr_GetRootNode(), local);
    node->Attach(this);
    node->UpdateWorldMatrix();
    node->Release();
    auto* shape = new SphereShape(1.0f);
    m_Collision = ArticleBody_Create(this, shape, this, -1, nullptr);
    shape->Release();
    // The body does not follow its node by itself here: the world matrix is refreshed first, then
    // copied into the body, so the article is hittable at its starting place.
    if (m_Collision != nullptr) {
        m_Collision->GetNode()->UpdateWorldMatrix();
        m_Collision->SyncBodyFromNode();
    }
}

TestArticle::~TestArticle() {
    ArticleBody_Release(this, &m_Collision);
}

// Counts every call, so a test can tell a single explosion from a repeated one.
void TestArticle::Explode() {
    ++explosions;
    SetDestroyed();
}

ArticleRig::ArticleRig(const KaVector& eye, const std::vector<int32_t>& extraEffects) {
    ShapeLibrary_Create();
    // Keyed by effect entry, so an extra effect that is already in the common list replaces its
    // set instead of adding a second one.
    std::map<int32_t, std::vector<uint8_t>> sets;
    for (const int32_t entry : kArticleRigEffects)
        sets[entry] = FinishingEffectSet(entry, kArticleRigEffectLife);
    for (const int32_t entry : extraEffects) sets[entry] = FinishingEffectSet(entry, kArticleRigEffectLife);
    EXPECT_TRUE(m_Effects.LoadCommonBank(sets));
    LoadBankNow(m_Effects.Folder(), 0, CubeModels(1));
    LoadBankNow(m_Effects.Folder(), 25, CubeModels(1));
    LoadBankNow(m_Effects.Folder(), 93, CubeModels(2));
    LoadBankNow(m_Effects.Folder(), kArticleMissileBank, CubeModels(4));
    LoadBankNow(m_Effects.Folder(), kArticleAllyRobotBank, CubeModels(9));
    LoadBankNow(m_Effects.Folder(), kArticleTorpedoBank, CubeModels(1));
    LoadBankNow(m_Effects.Folder(), kArticleStoneBank, CubeModels(19));
    LoadBankNow(m_Effects.Folder(), kArticleRubbleBank, CubeModels(1));
    LoadBankNow(m_Effects.Folder(), kArticleCoreBank, CubeModels(4));
    BankLists paths(1);
    paths[0].push_back(BankEntry("KMOT", MakeTranslationMotion(0, kArticlePathFrames, 10.0f)));
    LoadBankNow(m_Effects.Folder(), kArticlePathBank, paths);
    m_CameraTasks = std::make_unique<MlTaskSystem>();
    CamCtrlMgr_Create(new MlTask(m_CameraTasks.get()));
    if (KaCamera* camera = CameraTable_GetCamera(9)) {
        // Angles count 65536 to a full turn: 10923 * 360 / 65536 is about 60.
        camera->SetFovy(10923);  // 60 degrees
        camera->SetAspect(16.0f / 9.0f);
        camera->SetNear(0.1f);
        camera->SetFar(10000.0f);
        // Ten units down -z from the eye, so the view runs in the same direction as the shots.
        const KaVector target{eye.x, eye.y, eye.z - 10.0f, 1.0f};
        camera->SetPositionTarget(&eye, &target);
    } else {
        ADD_FAILURE() << "no game camera";
    }
    // The game screen as large as the scene layer's, centred.
    if (KaScreen* screen = CameraTable_GetScreen(9)) {
        screen->SetRect(0.0f, 0.0f, KaGetScreenWidth(), KaGetScreenHeight());
        screen->SetOffset(KaGetScreenWidth() / 2.0f, KaGetScreenHeight() / 2.0f);
    }
    // Channel 11 draws through the game camera, as the distance scale of the effects reads it.
    CameraTable_FillEnv(RenderChannel_GetEnv(11), 9);
    EXPECT_NE(g_ArticleObjectMgr, nullptr);
    Seed(1);
}

// Tears down in reverse order of creation: the scene goes while the camera tasks and shape library
// still exist.
ArticleRig::~ArticleRig() {
    m_Effects.ShutDownScene();
    m_CameraTasks.reset();
    ShapeLibrary_Destroy();
}

void ArticleRig::Script(const char* text) {
    EXPECT_TRUE(RunScriptString(text)) << text;
}

// The two generators get different seeds from one number: seed 1 gives 1 for floats and 10 for
// integers.
void ArticleRig::Seed(uint32_t seed) {
    KaMathSetFloatSeed(seed, 0);
    KaMathSetIntSeed(seed * 7u + 3u, 0);
}

// Scene tasks run before the physics step, so the step works with what they changed in the same
// frame.
void ArticleRig::Frame() {
    m_Effects.Frame();
    world.World().Step();
}

void ArticleRig::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

// The manager keeps the article after the release here, so the caller must not release the
// returned pointer. One frame has already passed on return.
TestArticle* ArticleRig::AddTestArticle(int32_t scriptId, int32_t type, int32_t marksHitThrough,
                                        const KaVector& at) {
    auto* article = new TestArticle(scriptId, type, marksHitThrough, at);
    g_ArticleObjectMgr->Add(article);
    article->Release();
    Frame();  // the body takes its node's place
    return article;
}

void ArticleRig::LoadSwordBank() {
    LoadBankNow(m_Effects.Folder(), kArticleSwordBank, CubeModels(16));
}

void ArticleRig::LoadFlyingRockBanks(int32_t meteorModels) {
    LoadBankNow(m_Effects.Folder(), kArticleMeteorBank, CubeModels(meteorModels));
    LoadBankNow(m_Effects.Folder(), kArticleCrateBank, CubeModels(23));
}

KaMotion* ArticleRig::PathMotion() const {
    return static_cast<KaMotion*>(DataMgr_GetCameraMotion(kArticlePathBank, 0));
}

// Casts a ray straight along -z and reports the first body's hit to its collision object. From
// fromZ 10 the length is 60, ending at z -50; fromZ must stay above -20, or the ray vanishes or
// turns round. True means the delegates were called, not that damage was done. False covers both a
// miss and a body whose owner is no CollisionObj, and leaves `reached` null.
bool ArticleRig::Shoot(float x, float y, int32_t player, float damage, E_RAYCAST_TYPE kind, float fromZ,
                       RigidBody** reached) {
    if (reached != nullptr) *reached = nullptr;
    ContactFilterNotMe filter(0xFFFFFFFFu, nullptr);
    Contact hit{};
    if (!PhysicsWorld_RayTest(D3DXVECTOR3(x, y, fromZ), D3DXVECTOR3(0, 0, -2.0f * fromZ - 40.0f), &filter,
                              &hit))
        return false;
    auto* collision =
        hit.secondBody != nullptr ? dynamic_cast<CollisionObj*>(hit.secondBody->GetOwner()) : nullptr;
    if (collision == nullptr) return false;
    if (reached != nullptr) *reached = hit.secondBody;
    ShotHitInfo shot;
    shot.direction[2] = -1.0f;
    shot.player = player;
    shot.damage = damage;
    collision->CallHitDelegates(kind, hit, &shot);
    return true;
}

// Skips the ray, so the hit arrives even if another body stands in front; `collision` must not be
// null.
void ArticleRig::ShootAt(CollisionObj* collision, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                         int32_t player, float damage, E_RAYCAST_TYPE kind) {
    Contact hit{};
    hit.point = point;
    hit.normal = normal;
    hit.secondBody = collision->GetBody();
    ShotHitInfo shot;
    shot.direction[2] = -1.0f;
    shot.player = player;
    shot.damage = damage;
    collision->CallHitDelegates(kind, hit, &shot);
}

// Compares whole lines, so item 25 is not mistaken for 251. The log is searched from its
// beginning, so an earlier start also counts.
bool ArticleRig::EffectStarted(int32_t item) const {
    const std::string start = "start " + std::to_string(item);
    for (const std::string& line : const_cast<EffectRig&>(m_Effects).Log().lines) {
        if (line == start) return true;
    }
    return false;
}

int32_t ArticleRig::CountSounds(int32_t sound) const {
    int32_t count = 0;
    for (const auto& play : sounds.plays) count += play.first == sound ? 1 : 0;
    return count;
}

}  // namespace testsupport
