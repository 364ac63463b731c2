/*
 * Builds the static collision of a stage mesh and answers the shots that hit it. Each ray hit is
 * first gathered into a WorldHitSituation from the contact, the camera distance, the script
 * globals and the shooting player's weapons. PlanWorldHit turns that into a plan, and the rest of
 * the handler only carries it out as effects, blast, ricochet and cues. The build function checks
 * the mesh name, finds or loads the shape and passes the references on, leaving the caller one on
 * the collision.
 */
#include "render/background/background_collision.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <string>

#include "enemy/vehicle/vehicle_node_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/polygons_shape.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "player/weapon_mgr_services.h"
#include "render/background/world_hit_effects.h"
#include "render/background/world_hit_table.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_random.h"
#include "game/data_mgr.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/marks/bullet_mark_mgr.h"

namespace {

constexpr int32_t kMachineGunPowerUp = 5;
constexpr char kCollisionFolder[] = "fs/collision/";

float DistanceToCamera(const D3DXVECTOR3& point) {
    // The start value keeps the distance defined, measured from the origin, should the call leave
    // eye unwritten.
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const float dx = point.x - eye.x;
    const float dy = point.y - eye.y;
    const float dz = point.z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

BackgroundCollision::BackgroundCollision(int32_t id, RigidBody* body, int32_t kinematic)
    : CollisionObj(body, kinematic), m_Id(id) {
    HitSignal::Connect(GetHitListeners(), HitListener(this, &BackgroundCollision::OnRayHit));
}

void BackgroundCollision::OnRayHit(E_RAYCAST_TYPE type, const Contact& contact, void* hitInfo) {
    // A void pointer carries no type to check, so whoever raises a ray hit must pass a ShotHitInfo
    // or null. The reads of info below test for null first.
    const auto* info = static_cast<const ShotHitInfo*>(hitInfo);
    const float normal[3] = {contact.normal.x, contact.normal.y, contact.normal.z};
    WorldHitPlacement placement;
    placement.position = KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f};
    placement.rotation = WorldHit_SurfaceRotation(normal);

    WorldHitSituation s;
    s.rayType = type;
    s.attribute = contact.secondAttribute;
    s.distance = DistanceToCamera(contact.point);
    // The farther the hit, the later the impact shows: the bullet's flight.
    s.delay = GetScriptGlobalNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * s.distance / 50.0f;
    // With a script value of 10, a hit 100 units from the camera gets a delay of 10 * 100 / 50 =
    // 20. The mark takes the same delay that goes into the plan.
    BulletMarkMgr_AddMark(type, contact, s.delay);

    s.stage = GmMgr_GetStageNo();
    s.scene = GmMgr_GetSceneNo();
    // Only a player's own shot has a player whose weapons count.
    const int32_t player = ShotHitInfo_ShootingPlayer(info);
    if (player != kShotPlayerNone) {
        s.machineGunPowerUp = PlayerMgr_HasPowerUpWeapon(player, kMachineGunPowerUp);
        // Without a weapon manager the kind is 9, so this stays false instead of passing for kind
        // 0.
        s.weaponKindZero = WeaponMgr_GetWeaponKind(player) == 0;
    }
    s.snipe = info != nullptr && info->mode == kShotModeSnipe;
    s.bossMachineGun = info != nullptr && info->source == ShotSource::BossMachineGun;
    s.blastNumDelta = GetScriptGlobalInt("MACHINEGUN_BLAST_NUM_DELTA");

    const WorldHitPlan plan = PlanWorldHit(s, WorldHit_Counters());
    for (int32_t i = 0; i < plan.effectCount; ++i) {
        const WorldHitEffect& effect = plan.effects[i];
        // Real-time effects take their own spawn path with the surface rotation; the unrotated
        // flag is not looked at for them.
        if (effect.realTime) {
            HitEffectPlacement(placement.position, placement.rotation, effect.delay)
                .Spawn(DataMgr_GetCameraMotion(kCommonEffectBank, effect.id), 1.0f);
            continue;
        }
        // A fresh copy for each effect, so clearing the rotation for one does not affect later
        // effects or the blast.
        WorldHitPlacement at = placement;
        if (effect.unrotated) at.rotation = SceneNodeRotation{};
        WorldHit_SpawnEffect(effect.id, at, effect.delay);
    }
    if (plan.blast) SpawnMachineGunBlast(placement, 1.0f, plan.blastDelay);
    if (plan.ricochet) PlayRicochet();
    WorldHit_PlayCueSet(plan.cues, plan.cueCount, plan.volume);
}

void BackgroundCollision::PlayRicochet() {
    int32_t index = KaMathRandInt(kWorldHitRicochetCount);
    // Avoids playing the same cue twice running by stepping to the next one: with three cues,
    // drawing 2 after 2 gives (2 + 1) % 3 = 0. The initial -1 matches no index, so the first draw
    // stands.
    if (index == m_LastRicochet) index = (index + 1) % kWorldHitRicochetCount;
    m_LastRicochet = index;
    SoundMgr_PlaySE(kWorldHitRicochetFirstCue + index, kWorldHitRicochetVolume);
}

bool BackgroundCollision_IsPlainMeshName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    const std::string text(name);
    // A colon is refused at any position, not only after a drive letter.
    if (text.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of("/\\", start);
        // Whole parts are compared, so "town/../x" is refused at its second part while "town..x"
        // passes.
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

BackgroundCollision* BackgroundCollision_Build(int32_t id, const char* meshName, const D3DXMATRIX& matrix) {
    // Checked first, so a refused name creates no node and never becomes part of a file path.
    if (!BackgroundCollision_IsPlainMeshName(meshName)) {
        VoPrintWarning("BackgroundAddCollision: refused collision mesh name \"%s\" (a plain relative name "
                       "below %s is expected)",
                       meshName != nullptr ? meshName : "(null)", kCollisionFolder);
        return nullptr;
    }
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return nullptr;
    // The node sits at the origin without rotation; the mesh's placement comes from the matrix
    // given to the body.
    SceneNode* node = NewSceneNodeWithPosRot(root, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});

    CollisionShape* shape = ShapeLibrary_FindShape(meshName);
    PolygonsShape* loaded = nullptr;
    if (shape == nullptr) {
        const std::string path = std::string(kCollisionFolder) + meshName;
        loaded = NewPolygonsShape(path.c_str(), ShapeLibrary::kPolygonAttributeMask);
        shape = loaded;
    }
    auto* body = new RigidBody(0.0f, shape, matrix);
    body->SetCollisionCategories(kBackgroundCollisionGroup, kBackgroundCollisionMask);
    body->GetLibraryBody()->setFriction(0.7f);
    body->GetLibraryBody()->setRestitution(0.2f);
    auto* collision = new BackgroundCollision(id, body, 0);
    node->Attach(collision);
    body->Release();
    // Only a shape loaded here carries a construction reference to drop. One found in the shape
    // library was not created here and is left alone.
    if (loaded != nullptr) loaded->Release();
    node->Release();
    return collision;
}
