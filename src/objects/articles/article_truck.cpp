/*
 * Runs a vehicle on a path with two collision boxes, from creation to explosion. Hits start the
 * shake that Update advances, and attack marks are answered with sounds and a falling count.
 * AttackPlayer damages both players and sets m_Attacked, which GetExplosionMatrix reads later to
 * choose between a point before the camera and the middle of the bodies. The attack therefore has
 * to come before Explode for the blast to appear in front of the view.
 */
#include "objects/articles/article_truck.h"

#include <cstring>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_constants.h"
#include "objects/common/object_math.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/system/ka_system.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kTruckModelBank = 25;
constexpr int32_t kTruckModel = 0;
constexpr int32_t kTruckBlastEffect = 254;
constexpr int32_t kTruckBlastSound = 0x30000;  // package 3, cue 0
constexpr int32_t kTruckDamageSource = 5;
constexpr int32_t kTruckMarkHitSound = 0x80087;       // package 8, cue 135
constexpr int32_t kTruckMarkDefeatedFirst = 0x40001;  // package 4, cues 1 to 10
constexpr int32_t kTruckMarkDefeatedCount = 10;
constexpr float kTruckBlastDistance = 5.0f;

// One collision box: its size, its offset and the model node it is tied to. The second box uses
// node 7 and not the root node 0.
struct TruckBox {
    float extents[3];
    KaVector offset;
    int32_t modelNode;
};
constexpr TruckBox kTruckBoxes[Article_Truck::kBodyCount] = {
    {{1.5f, 2.0f, 2.0f}, {0.0f, 0.7f, -0.5f, 1.0f}, 0},
    {{1.5f, 2.0f, 7.5f}, {0.0f, 1.0f, -6.0f, 1.0f}, 7},
};

// Read once, during construction. CallProc reads the same parameter slot as a mark count, so the
// damage cannot be fetched later.
float TruckDamageAtCreation() {
    if (GetScriptExParamNum() >= 1) return static_cast<float>(GetScriptExParam(1));
    return GetTuningNumber("ARTICLE_TRUCK_DAMAGE");
}

}  // namespace

Article_Truck::Article_Truck(int32_t scriptId, KaMotion* path)
    : ArticleObject(scriptId, objects::ARTICLE_TYPE_TRUCK,
                    DataMgr_CreateObject3D(kTruckModelBank, kTruckModel), 1, 0, 0),
      m_TruckDamage(TruckDamageAtCreation()) {
    ArticleBody_FollowPath(this, path);
    for (int32_t i = 0; i < kBodyCount; ++i) {
        const TruckBox& box = kTruckBoxes[i];
        auto* shape = new BoxShape(box.extents[0], box.extents[1], box.extents[2]);
        // A slot may stay null; GetExplosionMatrix skips such slots.
        m_Collisions[i] = ArticleBody_Create(this, shape, this, box.modelNode, &box.offset);
        shape->Release();  // the body keeps it
    }
}

Article_Truck::~Article_Truck() {
    // Taken by reference so that ArticleBody_Release gets the address of the array slot and not of
    // a loop copy.
    for (ArticleCollision*& collision : m_Collisions) ArticleBody_Release(this, &collision);
    RemovePathEntityFromScene();
}

void Article_Truck::Update() {
    ArticleObject::Update();
    // Comes after the base update, so the shake has the last word on model node 0 within this
    // method.
    m_Shake.Update(this, FrameTimer_GetDeltaGS());
}

void Article_Truck::OnHitReaction(const Contact& contact) {
    m_Shake.Start(contact);
}

// The model and the path timer get the same motion, so that what is shown and how long it lasts
// stay matched.
void Article_Truck::SetMotion(KaMotion* motion) {
    PlayMotion(motion);
    SetPathMotion(motion, -1.0f);
}

void Article_Truck::AttackPlayer() {
    // Nothing in this class sets it back, so each later explosion matrix is placed before the
    // camera.
    m_Attacked = 1;
    // Both players are hit, so the screen centre serves as the position and nothing has to be
    // projected.
    const float centre[4] = {KaGetScreenWidth() / 2.0f, KaGetScreenHeight() / 2.0f, 0.0f, 1.0f};
    PlayerMgr_DamagePlayer(articles::kBothPlayers, -1, kTruckDamageSource,
                           ArticleTruncateToInt(m_TruckDamage), 0, centre, 0, 1.0f);
}

// Writes a full matrix to `out` on each path. After an attack it holds a position without
// rotation; otherwise it is built from the bodies, or from the entity when there are none.
void Article_Truck::GetExplosionMatrix(KaMatrix* out) const {
    if (m_Attacked != 0) {
        D3DXVECTOR3 direction(0.0f, 0.0f, -1.0f);
        ScreenPointToViewDirection(KaGetScreenWidth() / 2.0f, KaGetScreenHeight() / 2.0f,
                                   articles::kGameCameraSlot, &direction);
        KaMatrix view;
        KaMatrixIdentity(&view);
        CamCtrlMgr_GetViewMatrix(&view);
        D3DXMATRIX d3dView, inverse;
        // Both matrix types hold 16 floats in the same order, with the translation in elements 12
        // to 14.
        std::memcpy(d3dView.m, view.m, sizeof d3dView.m);
        MatrixInverse(&inverse, d3dView);
        D3DXVECTOR3 ahead, world;
        // The point is built in view space and taken to the world by the inverse view. A centre
        // direction of (0, 0, -1) becomes (0, 0, -5); for an unrotated camera at (0, 2, 10) that
        // is (0, 2, 5) in the world.
        VectorScaled(direction, kTruckBlastDistance, &ahead);
        D3DXVec3TransformCoord(&world, &ahead, &inverse);
        KaMatrixIdentity(out);
        out->m[12] = world.x;
        out->m[13] = world.y;
        out->m[14] = world.z;
        return;
    }
    float sum[16] = {};
    int32_t bodies = 0;
    for (const ArticleCollision* collision : m_Collisions) {
        if (collision == nullptr || collision->GetBody() == nullptr) continue;
        const D3DXMATRIX world = collision->GetBody()->GetWorldMatrix();
        // Element i sits in row i / 4 and column i % 4: 13 is row 3, column 1, the y position.
        for (int i = 0; i < 16; ++i) sum[i] += world.m[i / 4][i % 4];
        ++bodies;
    }
    // With no body to average, the entity's own matrix is used, which also keeps an all-zero sum
    // from getting out.
    if (bodies == 0) {
        GetWorldMatrix(out);
        return;
    }
    // One body alone stands for both.
    const float scale = bodies == kBodyCount ? 0.5f : 1.0f;
    // Two bodies at z = 4 and z = -2 put the explosion at z = 1.
    for (int i = 0; i < 16; ++i) out->m[i] = sum[i] * scale;
}

// The matrix is fetched first, because it needs the bodies in place before the truck leaves the
// scene. The wave source decides only about the effect; the sound and the removal happen without
// it. A second call returns at once.
void Article_Truck::Explode() {
    if (IsDestroyed()) return;
    KaMatrix at;
    GetExplosionMatrix(&at);
    if (GetEnergyWaveSource() != 0) {
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kTruckBlastEffect);
        blast.clock = SpeederNOGS::GetInstance();
        ArticleBlast_Spawn(at, blast);
    }
    ArticleBlast_PlaySound(kTruckBlastSound, KaVector{at.m[12], at.m[13], at.m[14], 1.0f});
    SetDestroyed();
    RemoveFromScene();
}

// A hit that does not defeat the mark is only heard; the count stays as it is.
void Article_Truck::OnAttackMarkHit(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    SoundMgr_PlaySE(kTruckMarkHitSound, 1.0f);
}

void Article_Truck::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
    // The random number is added to the first cue: a draw of 9 gives 0x4000A, cue 10.
    SoundMgr_PlaySE(kTruckMarkDefeatedFirst + KaMathRandInt(kTruckMarkDefeatedCount), 1.0f);
}

void Article_Truck::CallProc(int32_t proc) {
    // Without a parameter the count keeps its value instead of being set from an absent one.
    if (proc == objects::ARTICLE_PROC_SET_ATTACKMARK_NUM && GetScriptExParamNum() >= 1) {
        SetRemainingMarkCount(GetScriptExParam(1));
    }
}
