/*
 * Builds one loose chain link: fixed HP and score, a small body with a model, an impulse that
 * throws and spins it, and an optional flash that hangs on the body's node and so moves with it.
 */
#include "objects/breakables/breakable_chain_piece.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kRobotBank = 147;
constexpr int32_t kLinkModel = 2;
constexpr int32_t kFlashEffect = 163;

BreakablePropDesc ChainDesc() {
    BreakablePropDesc desc;
    desc.bodyOffsetY = 0.3f;
    desc.shape = 36;
    desc.mass = 5.0f;
    desc.mask = 0x15808000u;
    desc.settings = BreakableSleepySettings(0.7f, 1.0f, 0.1f, 0.35f);
    desc.obstacleKind = 14;
    desc.bank = kRobotBank;
    desc.model = kLinkModel;
    return desc;
}

}  // namespace

BreakableChainPiece::BreakableChainPiece(int32_t id, const D3DXMATRIX& placement, const D3DXVECTOR3& impulse,
                                         bool withEffect)
    : BreakableObjSimpleBase(id) {
    // ChainDesc names no type, so BuildProp reads no script table and these values stay.
    SetHpAndMax(100.0f);
    SetScore(100);
    SetWaveDamageEnabled(0);
    BuildProp(ChainDesc(), placement, HitListener(this, &BreakableChainPiece::OnHit));
    if (GetBody() != nullptr && GetBody()->GetLibraryBody() != nullptr) {
        // The offsets, each within 0.05 of the centre, make the push slightly off-centre: an
        // impulse of (0, 10, 0) at x 0.05 adds an angular impulse of 0.5 about Z.
        const float z = KaMathRandFloat(0.1f) - 0.05f;
        const float y = KaMathRandFloat(0.1f) - 0.05f;
        const float x = KaMathRandFloat(0.1f) - 0.05f;
        GetBody()->GetLibraryBody()->applyImpulse(btVector3(impulse.x, impulse.y, impulse.z), btVector3(x, y, z));
    }
    // The body node is null when there was no scene root to build under.
    if (!withEffect || GetBodyNode() == nullptr) return;
    SceneNode* node = NewSceneNode(GetBodyNode());
    SpawnBlastFlash(node, kFlashEffect);
    node->Release();
}
