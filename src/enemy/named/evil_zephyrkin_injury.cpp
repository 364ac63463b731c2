// The evil Zephyrkin's hurt overlay motions: code 41 alternates two wounded motions, code 70 plays
// the one of being hit by its own attack.
#include "app/frame_timer.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "scene/entity/motion_slot.h"

namespace {

// Slot speed shared by the three hurt motions; Injured applies it whichever code was given.
constexpr float kEvilZephyrkinHurtSpeed = 0.7f;
constexpr int32_t kEvilZephyrkinHurtWounded = 41;
constexpr int32_t kEvilZephyrkinHurtOwnAttack = 70;
constexpr int32_t kEvilZephyrkinMotionOwnAttack = 10;
constexpr int32_t kEvilZephyrkinMotionWoundedEven = 11;
constexpr int32_t kEvilZephyrkinMotionWoundedOdd = 12;

}  // namespace

// Both ends count: nodes 2 and 54 answer 1, while nodes 1 and 55 answer 0.
int32_t IsEvilZephyrkinHurtNode(int32_t node) {
    return node >= 2 && node <= 54 ? 1 : 0;
}

float GetEvilZephyrkinHurtMotionParam(int32_t code, int32_t k) {
    return GetNamedHurtMotionParam("EVILZEPHYRKIN_HURT_MOTION_PARAM", code, k);
}

void EnemyForm_EVILZEPHYRKIN::Injured(int32_t code) {
    const double now = GmMgr_GetGameTimeNOGS();
    // A hit that lands before the stored end time is dropped here, ahead of the counter, so it
    // does not disturb the alternation.
    if (now < static_cast<double>(m_HurtUntil)) return;
    int32_t index = -1;
    if (code == kEvilZephyrkinHurtWounded) {
        // Counting comes before the parity test: a count going from 0 to 1 picks motion 12, and
        // the next hit picks 11.
        ++m_HurtCount;
        index = m_HurtCount % 2 == 0 ? kEvilZephyrkinMotionWoundedEven : kEvilZephyrkinMotionWoundedOdd;
    } else if (code == kEvilZephyrkinHurtOwnAttack) {
        index = kEvilZephyrkinMotionOwnAttack;
    } else {
        return;
    }
    KaMotion* motion = DataMgr_GetNodeMotion(kEvilZephyrkinBank, index);
    if (motion == nullptr) return;
    // The end time is written once the motion is found, so a missing motion does not block later
    // hits. Code 41 reads its extra time from entry [4][1][3] of the table and code 70 from
    // [7][1][3]; a missing entry adds 0.
    m_HurtUntil = static_cast<float>(now + GetMotionLength(motion) + GetEvilZephyrkinHurtMotionParam(code, 3));
    MotionSlot slot(motion, 0);
    slot.speed = kEvilZephyrkinHurtSpeed;
    slot.timeSource = SpeederNOGS::GetInstance();
    slot.fadeIn = GetEvilZephyrkinHurtMotionParam(code, 1);
    slot.fadeOut = GetEvilZephyrkinHurtMotionParam(code, 2);
    slot.allChannelsFilter = &IsEvilZephyrkinHurtNode;
    PlayOverlayMotion(slot);
}

bool EnemyForm_EVILZEPHYRKIN::IsInjuring() const {
    return static_cast<double>(m_HurtUntil) - GmMgr_GetGameTimeGS() > 0.0;
}
