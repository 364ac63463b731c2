// The soldier's death blow: explosion sound and blast, the falling-down motion with its velocities
// and the hand-over to the falling-down or fallen state.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_pickers.h"
#include "enemy/weapon/weapon.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "scene/entity/motion_slot.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace e01_explode {

constexpr int32_t kSpecialMotions[] = {17, 222, 223, 224, 225, 232, 233, 234, 235};
constexpr int32_t kDefaultLimitMotion = 144;
constexpr int32_t kHeadPart = 2;
constexpr int32_t kRootNode = 1;
constexpr float kFadeFrames = 80.0f;

// Motions are compared by pointer. Null is refused first, because a lookup that also returned null
// would otherwise count as a match.
bool IsSpecial(const KaMotion* motion) {
    if (motion == nullptr) return false;
    for (int32_t index : kSpecialMotions)
        if (DataMgr_GetNodeMotion(kE01MotionBank, index) == motion) return true;
    return false;
}

// Nodes 0 and 1 stay where the special motion left them.
int32_t NodesBelowTheRoot(int32_t node) {
    return node > kRootNode ? 1 : 0;
}

}  // namespace e01_explode

// Reads what the dying soldier was playing, starts the fall, and only then changes the state.
// StartFall therefore asks for the falling motion by its kind instead of relying on the current
// state.
void EnemyForm_E01::Explode(int32_t /*kind*/) {
    using namespace e01_explode;
    Enemy* enemy = GetEnemy();
    PlayExplodeSe();
    if (GetWaveReaction() != 0)
        SpawnExplosion(1.0f, KaVector{m_LastHitOffset[0], m_LastHitOffset[1], m_LastHitOffset[2], 1.0f});
    AttachLaserSightEffect();
    const bool explosionHits = enemy != nullptr && enemy->HasExplosionHits();
    if (explosionHits && m_Traits.hasExplosionDeathFlag) m_ExplosionDeath = 1;
    // Taken before StartFall, which replaces the motion in slot 0.
    KaMotion* current = GetBaseSlot(0).motion;
    const bool special = IsSpecial(current);
    // The fall is skipped only when both hold: explosion hits and a special motion. That motion
    // then plays on, while the state still changes below.
    if (!(explosionHits && special)) StartFall(current, special);
    // StartFall works out the same condition to pick the motion. The two must agree, or a
    // laser-sight motion would run in the wrong state.
    const bool laserSightDeath = m_Traits.laserSightFalls && m_LaserSightKill != 0;
    if (laserSightDeath) {
        // The tuning value comes on top of the 80 frames, so it sets the wait before the fade: a
        // value of 40 gives a timer of 120.
        m_FadeOutTimer =
            GetTuningNumber("ENEMY_E01_FALLING_DOWN_MOTION_FRAME_BY_LASERSIGHT") + kFadeFrames;
        SetState(EFS_FALLEN);
    } else {
        SetState(EFS_FALLING_DOWN);
    }
    if (GmMgr_GetStageNo() == 3 && GmMgr_GetSceneNo() == 3) m_FallingSkip = 1;
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
    UnmountEyeEffects();
}

void EnemyForm_E01::StartFall(KaMotion* current, bool special) {
    using namespace e01_explode;
    Enemy* enemy = GetEnemy();
    // The speed at the moment of death, before the fixed speed is switched off.
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    // Without an enemy v stays zero, and the soldier falls with no carried speed.
    if (enemy != nullptr) enemy->GetMoveVelocity(&v);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (enemy != nullptr) enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    // A special motion may have carried the root away from the path node. The root's translation,
    // without its rotation, is moved into the placeholder's node so that the body does not jump
    // back when the falling motion replaces the special one. This has to happen while slot 0 still
    // holds the old motion and frame.
    if (special && enemy != nullptr && enemy->GetPlaceholder() != nullptr) {
        EntityObj* placeholder = enemy->GetPlaceholder();
        const int32_t anchor = enemy->GetPathNodeIndex();
        KaMatrix root, shift, override, moved;
        GetMotionNodeMatrix(&root, current, GetBaseSlot(0).frame, kRootNode);
        KaMatrixIdentity(&shift);
        const KaVector t{root.m[12], root.m[13], root.m[14], 1.0f};
        KaMatrixSetTranslation(&shift, &t);
        placeholder->GetNodeMatrix(&override, anchor, 0);
        KaMatrixMultiplyAffine(&moved, &shift, &override);
        placeholder->SetNodeMatrix(anchor, &moved, 0);
        placeholder->UpdateNodeMatrices();
    }
    StopOverlayMotions();
    KaMotion* motion = nullptr;
    // With the limit set, the chosen motion wins and motion 144 stands in when there is none. A
    // laser-sight death overrides either choice below.
    if (m_DeadMotionLimit != 0)
        motion = m_DeadMotionLimitMotion != nullptr
                     ? m_DeadMotionLimitMotion
                     : DataMgr_GetNodeMotion(kE01MotionBank, kDefaultLimitMotion);
    else
        motion = GetActionMotion(EFS_FALLING_DOWN, -1.0f, -1, -1);
    const bool laserSightDeath = m_Traits.laserSightFalls && m_LaserSightKill != 0;
    if (laserSightDeath) motion = DataMgr_GetNodeMotion(kE01MotionBank, PickLaserSightFallingMotion());
    if (GetScriptGlobalBool("SNIPE_IS_ENABLE") && m_LastHitPart == kHeadPart) SpawnFlyingHead();
    m_FallingStartFrame = GetLastFallingStartFrame(GetTypeId());
    // The whole speed goes into Z whatever direction the soldier moved in: a velocity of (3, 0, 4)
    // gives (0, 0, 5).
    m_FallVelocity[0] = D3DXVECTOR3(0.0f, 0.0f, speed);
    m_FallVelocity[1] =
        D3DXVECTOR3(0.0f, GetTuningNumber("ENEMY_E01_EXPLODE_INIT_VERTICAL_VELOCITY"), 0.0f);
    PlayMotion(motion);
    SetMotionSpeed(GetScriptGlobalNumber(laserSightDeath ? "ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BY_LASERSIGHT"
                                                         : "ENEMY_E01_FALLING_DOWN_MOTION_SPEED_BASE"));
    if (GmMgr_GetSpeedAffectsHurtDeadMotion())
        SetMotionSpeeder(SpeederGS::Instance());
    else
        SetMotionSpeeder(SpeederNOGS::GetInstance());
    SetBlendFrames(GetTuningNumber("ENEMY_E01_FALLING_DOWN_FADEIN_FRAME"));
    // Starting a motion clears the slot's filter: it is set on the falling motion itself.
    if (special) SetSlotFilter(0, &NodesBelowTheRoot);
}
