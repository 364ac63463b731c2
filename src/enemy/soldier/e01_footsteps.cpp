// The soldier's walk steps: the phase-keeping swap of the walk or attack motion when the speed
// class changes, the two footstep cues of the walk cycle and the dust where a foot lands.
#include <cmath>
#include <new>

#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "game/data_mgr.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_variants.h"

using namespace enemy;

namespace e01_footsteps {

constexpr int32_t kFirstStepSound = 393416;   // SND_SE_ENVIRONMENT_ZEZ2_FEET_E01_NEW_01
constexpr int32_t kSecondStepSound = 393417;  // SND_SE_ENVIRONMENT_ZEZ2_FEET_E01_NEW_02
constexpr float kFirstStepFrame = 8.0f;
constexpr float kSecondStepFrame = 23.0f;
constexpr float kStandingSpeed = 0.0001f;
constexpr float kSwapBlendFrames = 10.0f;

constexpr int32_t kFootNodes[2] = {17, 21};
// The two feet mirror each other: the Y and Z offsets change sign.
constexpr float kFootDustOffset[2][3] = {{0.0f, -0.35f, 0.35f}, {0.0f, 0.35f, -0.35f}};
constexpr float kFootDownSpeed = -1.5f;
constexpr int32_t kFootLandingFrames = 5;
constexpr float kGroundProbeLift = 0.15f;
constexpr float kGroundProbeReach = 0.35f;
constexpr uint32_t kGroundProbeMask = 1u << 23;
constexpr float kDustEmission = 60.0f;
constexpr float kDustLifeFrames = 60.0f;
constexpr int32_t kDustLayer = 11;

bool WalkingState(int32_t state) {
    return state == EFS_MOVING || state == EFS_ATTACKING;
}

// A missing enemy gives 0, which UpdateFootstepSound treats as standing.
float Speed(const Enemy* enemy) {
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (enemy != nullptr) enemy->GetMoveVelocity(&v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace e01_footsteps

// Common effect of the dust for a ground attribute (bits 4..7); -1 for ground that raises none.
int32_t E01FootDustEffect(uint32_t attribute) {
    // Only bits 4 to 7 count: 0x1234 masks to 0x30 and gives effect 327. The values 0x00 and 0x70
    // share one effect.
    switch (attribute & 0xF0u) {
        case 0x00u:
            return 329;
        case 0x30u:
            return 327;
        case 0x50u:
            return 328;
        case 0x70u:
            return 329;
        default:
            return -1;
    }
}

// Acts only when the speed class has changed. Outside the walking states it records the new class
// and leaves the motion alone.
void EnemyForm_E01::SyncMoveMotion() {
    const int32_t speedClass = GetSpeedClass();
    if (speedClass == m_SpeedClass) return;
    const int32_t state = GetState();
    if (e01_footsteps::WalkingState(state)) {
        KaMotion* next = GetActionMotion(state, -1.0f, -1, -1);
        KaMotion* current = GetBaseSlot(0).motion;
        if (next != nullptr && next != current) {
            const float currentLength = GetMotionLength(current);
            // A zero-length current motion has no phase to keep: the new one starts at its start.
            MotionSlot probe;
            probe.motion = next;
            // Keeps the same fraction of the cycle, so the feet do not jump: frame 12 of a
            // 48-frame motion becomes frame 8 of a 32-frame one. The length test also guards the
            // division.
            const float frame = currentLength > 0.0f
                                    ? GetBaseSlot(0).frame * GetMotionLength(next) / currentLength
                                    : probe.StartFrame();
            // The cross-fade starts while slot 0 still holds the old motion; setting the new
            // motion first would leave nothing to fade from.
            StartCrossFade(0);
            SetSlotMotion(0, next);
            SetSlotFrame(0, frame);
            SetSlotLoop(0, 1);
            SetBlendFrames(e01_footsteps::kSwapBlendFrames);
        }
    }
    // Stored after the motion is chosen and in every state, so the next call compares against the
    // class last handled.
    m_SpeedClass = GetSpeedClass();
}

void EnemyForm_E01::UpdateFootstepSound() {
    using namespace e01_footsteps;
    // Returns before m_LastWalkFrame is updated, so the frame from the last moving update is kept
    // while the soldier stands.
    if (Speed(GetEnemy()) < kStandingSpeed) return;
    const float frame = GetBaseSlot(0).frame;
    const float last = m_LastWalkFrame;
    // A cue plays when the frame crosses its mark between two updates: from 7.4 to 8.1 plays the
    // first. The wrap at the end of the cycle, say from 29 to 1, reaches neither mark and stays
    // silent. One update plays at most one cue.
    if (last < kFirstStepFrame && frame >= kFirstStepFrame)
        SoundMgr_PlaySE(kFirstStepSound, 1.0f);
    else if (last < kSecondStepFrame && frame >= kSecondStepFrame)
        SoundMgr_PlaySE(kSecondStepSound, 1.0f);
    m_LastWalkFrame = frame;
}

void EnemyForm_E01::UpdateFootstepEffects() {
    using namespace e01_footsteps;
    if (!WalkingState(GetState())) return;
    const int32_t speedClass = GetSpeedClass();
    if (speedClass < 1 || speedClass > 3) return;
    for (int32_t foot = 0; foot < 2; ++foot) {
        KaVector v;
        GetMotionNodeVelocity(&v, kFootNodes[foot]);
        // Counts updates in a row in which the foot moves down faster than 1.5. Five such updates
        // followed by a slower one count as a landing; after four, the counter is just cleared.
        if (v.y < kFootDownSpeed) {
            ++m_FootDown[foot];
            continue;
        }
        if (m_FootDown[foot] >= kFootLandingFrames && GetNode() != nullptr) {
            // The ray starts 0.15 above the origin of the soldier's own node, not at the foot, so
            // both feet test the same ground.
            const KaMatrix& world = GetNode()->GetWorldMatrix();
            const D3DXVECTOR3 start(world.m[12], world.m[13] + kGroundProbeLift, world.m[14]);
            const D3DXVECTOR3 direction(0.0f, -kGroundProbeReach, 0.0f);
            ContactFilterNotMe filter(kGroundProbeMask, nullptr);
            Contact hit{};
            if (PhysicsWorld_RayTest(start, direction, &filter, &hit)) {
                const int32_t effect = E01FootDustEffect(hit.secondAttribute);
                if (effect >= 0) SpawnFootDust(foot, effect);
            }
        }
        m_FootDown[foot] = 0;
    }
}

// The emitter hangs on a binder that follows the foot's node. Missing effect data ends the call
// before anything is allocated.
void EnemyForm_E01::SpawnFootDust(int32_t foot, int32_t effect) {
    using namespace e01_footsteps;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (data == nullptr) return;
    const float* offset = kFootDustOffset[foot];
    auto* binder = new EntityNodeBinder(this, kFootNodes[foot],
                                        KaVector{offset[0], offset[1], offset[2], 1.0f}, SceneNodeRotation{});
    // The allocation may give null. The binder is released in both cases, so the failure costs
    // only the dust.
    auto* dust = new (std::nothrow) PlixEmitter(0, data, kDustEmission);
    if (dust != nullptr) {
        binder->Attach(dust);
        dust->SetDrawLayer(kDustLayer);
        dust->Start();
        dust->SetLifeTime(kDustLifeFrames);
        // Lets the emitter go by itself when its life is over, since no pointer to it is kept
        // here.
        dust->m_AutoRemove = 1;
        dust->Release();
    }
    binder->Release();
}
