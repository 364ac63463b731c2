// The soldier's hurt performers: upper-body overlays, leg hurts on the overlay or the base slot,
// whole-body staggers, their lengths and the hurt cool-down.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_motion_select.h"
#include "enemy/soldier/e01_pickers.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "scene/entity/motion_slot.h"
#include "scenegfx/math/ka_random.h"

using namespace enemy;

namespace e01_hurts {

constexpr float kBlendSlotFadeOut = 20.0f;
constexpr float kShortSlotFadeIn = 5.0f;
constexpr float kShortSlotFadeOut = 3.0f;
constexpr float kLegSlotFadeOut = 5.0f;
constexpr float kBaseHurtBlend = 10.0f;
constexpr float kAttackCameraLimit = 0.17453292f;  // 10 degrees

// Picked outside the attack states. In them the range narrows to 2..9, so nodes 10..13 stay out of
// the hurt.
int32_t UpperBodyNodes(int32_t node) {
    return node >= 2 && node <= 13 ? 1 : 0;
}

int32_t AttackUpperBodyNodes(int32_t node) {
    return node >= 2 && node <= 9 ? 1 : 0;
}

// Rejects just nodes 10..13, the same four that AttackUpperBodyNodes leaves out, so neither hurt
// filter of the attack states accepts them.
int32_t AttackLegNodes(int32_t node) {
    return node < 10 || node > 13 ? 1 : 0;
}

KaMotion* Motion(int32_t index) {
    return DataMgr_GetNodeMotion(kE01MotionBank, index);
}

// The probe slot exists only to ask MotionSlot for the end frame; a null motion counts as length
// 0.
float EndFrameOf(KaMotion* motion) {
    MotionSlot probe;
    probe.motion = motion;
    return motion != nullptr ? probe.EndFrame() : 0.0f;
}

float Now() {
    return static_cast<float>(GmMgr_GetGameTimeGS());
}

// Asked each time a blend slot is built, so a changed setting takes effect from the next such
// hurt.
Speeder* HurtSpeeder() {
    if (GmMgr_GetSpeedAffectsHurtDeadMotion()) return SpeederGS::Instance();
    return SpeederNOGS::GetInstance();
}

// The random length of a whole-body hurt, or end - 1.
float WholeBodyLength(KaMotion* motion, int32_t counter, bool random) {
    const float last = EndFrameOf(motion) - 1.0f;
    // PerformHurt steps the counter 1, 2, 3, 0, so every fourth request keeps the full length even
    // with the script switch on.
    if (!random || counter == 0 ||
        !GetScriptGlobalBool("ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME"))
        return last;
    // With last 39, a maximum of 30 and a minimum of 10, the result is 10 plus a random part of up
    // to 20. If the motion ends before the minimum, the random range is held at 0 instead of going
    // negative, and the result starts from the minimum, not from last.
    const float hi = std::min(last, GetTuningNumber("ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MAX"));
    const float lo = GetTuningNumber("ENEMY_E01_PERFORM_WHOLE_BODY_HURT_FRAME_MIN");
    return lo + KaMathRandFloat(std::max(hi - lo, 0.0f));
}

}  // namespace e01_hurts

// A range test: it relies on the attack states standing next to each other in the enum, with
// EFS_ATTACK_IN first and EFS_ATTACK_OUT last. A state inserted between them counts as attacking.
bool EnemyForm_E01::InAttackStates() const {
    const int32_t state = GetState();
    return state >= EFS_ATTACK_IN && state <= EFS_ATTACK_OUT;
}

MotionSlot EnemyForm_E01::HurtBlendSlot(KaMotion* motion) const {
    using namespace e01_hurts;
    MotionSlot slot(motion, 0);
    // The slot starts before frame 0 and must first run through the delay: a delay of 6 starts it
    // at frame -6.
    slot.frame = -GetTuningNumber("ENEMY_HURT_MOTION_BLEND_DELAY_FRAME");
    slot.speed = GetTuningNumber("ENEMY_HURT_MOTION_BLEND_MOTION_SPEED");
    slot.timeSource = HurtSpeeder();
    slot.fadeOut = kBlendSlotFadeOut;
    slot.allChannelsFilter = InAttackStates() ? &AttackUpperBodyNodes : &UpperBodyNodes;
    return slot;
}

// Carries the leg hurts played as an overlay. Outside the attack states it has no node filter,
// unlike HurtBlendSlot, which is limited to the upper body in both cases.
MotionSlot EnemyForm_E01::HurtShortSlot(KaMotion* motion) const {
    using namespace e01_hurts;
    MotionSlot slot(motion, 0);
    slot.fadeIn = kShortSlotFadeIn;
    slot.fadeOut = kShortSlotFadeOut;
    slot.allChannelsFilter = InAttackStates() ? &AttackLegNodes : nullptr;
    return slot;
}

// Used in place of the overlay when m_LinkOn is 0. It replaces whatever slot 0 was playing and
// does not start a cross fade itself; PerformLegHurt does that just before the call.
void EnemyForm_E01::PlayBaseSlotHurt(KaMotion* motion) {
    using namespace e01_hurts;
    SetSlotMotion(0, motion);
    SetSlotFrame(0, 0.0f);
    SetSlotLoop(0, 0);
    SetSlotFilter(0, InAttackStates() ? &AttackLegNodes : nullptr);
    SetBlendFrames(kBaseHurtBlend);
}

// Besides answering the length it changes the slot: with the random switch on, fadeOut becomes 0,
// also for the full-length hurt at counter 0. So it must run before the slot is handed to
// PlayOverlayMotion. Pass null to leave a slot's fade alone.
float EnemyForm_E01::UpBodyHurtLength(KaMotion* motion, MotionSlot* slot) {
    using namespace e01_hurts;
    const float end = EndFrameOf(motion);
    if (!GetScriptGlobalBool("ENABLE_ENEMY_E01_PERFORM_UP_BODY_HURT_RANDOM_FRAME")) return end;
    const float hi = std::min(end, GetTuningNumber("ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MAX"));
    const float lo = GetTuningNumber("ENEMY_E01_PERFORM_UP_BODY_HURT_FRAME_MIN");
    float length = lo + KaMathRandFloat(std::max(hi - lo, 0.0f));
    if (m_HurtCounter == 0) length = end;
    if (slot != nullptr) slot->fadeOut = 0.0f;
    return length;
}

// Answers the value from before the growth. With a cool-down of 10, a delta of 5 and a maximum of
// 30 it returns 10 and stores 15; once 30 is reached it returns and keeps 30.
float EnemyForm_E01::GrowHurtCoolDown() {
    const float current = m_HurtMotionCooldown;
    m_HurtMotionCooldown =
        std::min(m_HurtMotionCooldown + GetTuningNumber("ENEMY_E01_HURT_MOTION_CD_DELTA"),
                 GetTuningNumber("ENEMY_E01_HURT_MOTION_CD_MAX"));
    return current;
}

// Sets the time before which further hurts are refused. A hurt no longer than the cool-down takes
// the grown value and grows it again: with cool-down 10, delta 5 and length 8, the end lies 15
// after now and 20 is stored. The length is added straight to Now(), so both must use the same
// unit. m_HurtFrameLength keeps the unadjusted length.
float EnemyForm_E01::ApplyHurtCoolDown(float length) {
    const float coolDown = GrowHurtCoolDown();
    if (length <= coolDown) length = GrowHurtCoolDown();
    m_HurtEndTime = e01_hurts::Now() + length;
    return length;
}

// Does not test m_HurtEndTime; both callers do so first. Each call advances the picker's rotation,
// so it must run once per hurt that is really played.
void EnemyForm_E01::StartWholeBodyHurt(int32_t type, bool randomLength) {
    using namespace e01_hurts;
    StartCrossFade(1);
    // Type 4 takes set A; any other type, in practice 5, takes set B.
    const int32_t index = PickHurtMotion(GetTypeId(), type == 4 ? E01HurtPicker::SetA : E01HurtPicker::SetB);
    KaMotion* motion = Motion(index);
    SetSlotMotion(0, motion);
    SetSlotSpeed(0, 1.0f);
    SetSlotLoop(0, 0);
    SetSlotSpeeder(0, SpeederNOGS::GetInstance());
    SetSlotFrame(0, 0.0f);
    SetSlotWeight(0, 1.0f);
    SetBlendFrames(kBaseHurtBlend);
    RotationsOff();
    m_HurtMotion = motion;
    m_HurtType = type;
    MarkHurtTime();
    // The counter matters only with randomLength set; PerformHurtSnipe passes false and gets the
    // end frame minus 1.
    m_HurtFrameLength = WholeBodyLength(motion, m_HurtCounter, randomLength);
    ApplyHurtCoolDown(m_HurtFrameLength);
}

// Standing soldiers get an overlay chosen by pose, moving ones a motion chosen by speed class.
// Only the moving branch records m_HurtType and m_HurtMotion, and it also demands that no hurt
// type is set.
void EnemyForm_E01::PerformLegHurt(int32_t type) {
    using namespace e01_hurts;
    const bool ready = Now() >= m_HurtEndTime;
    const int32_t speedClass = GetSpeedClass();
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    if (speedClass == kE01SpeedStand) {
        if (!ready) return;
        int32_t index = -1;
        if (pose == 0 || pose == 1) index = 99;
        if (pose == 2) index = type == 2 ? 94 : 93;
        // Poses other than 0, 1 and 2 have no standing leg motion: the hurt time is marked, but
        // nothing plays and the end time stays as it was.
        if (index < 0) {
            MarkHurtTime();
            return;
        }
        KaMotion* motion = Motion(index);
        const float coolDown = GrowHurtCoolDown();
        const float motionLength = GetMotionLength(motion);
        // The same rule as in ApplyHurtCoolDown: a motion that does not outlast the cool-down
        // makes it grow a second time.
        const float length = motionLength > coolDown ? motionLength : GrowHurtCoolDown();
        m_HurtEndTime = Now() + length;
        PlayOverlayMotion(HurtShortSlot(motion));
        MarkHurtTime();
        return;
    }
    if (m_HurtType != -1 || !ready) return;
    static constexpr int32_t kMovingLegHurts[2][3] = {{237, 172, 168}, {236, 171, 166}};
    // The clamp keeps the column in 0..2. Type 3 at running speed (class 2) reads row 1, column 1:
    // motion 171.
    const int32_t column = std::clamp(speedClass, kE01SpeedWalk, kE01SpeedSprint) - 1;
    KaMotion* motion = Motion(kMovingLegHurts[type == 2 ? 0 : 1][column]);
    m_HurtType = type;
    if (m_LinkOn != 0) {
        PlayOverlayMotion(HurtShortSlot(motion));
    } else {
        StartCrossFade(1);
        PlayBaseSlotHurt(motion);
    }
    MarkHurtTime();
    m_HurtMotion = motion;
    m_HurtEndTime = Now() + EndFrameOf(motion);
}

// The callers pass 172 with type 2 and 171 with type 3, the running column of the table in
// PerformLegHurt. The end time is the plain motion length; the cool-down is neither used nor
// grown.
void EnemyForm_E01::PerformRunningHurt(int32_t type, int32_t index) {
    KaMotion* motion = e01_hurts::Motion(index);
    m_HurtType = type;
    m_HurtMotion = motion;
    if (m_LinkOn != 0)
        PlayOverlayMotion(HurtShortSlot(motion));
    else
        PlayBaseSlotHurt(motion);
    MarkHurtTime();
    m_HurtEndTime = e01_hurts::Now() + e01_hurts::EndFrameOf(motion);
}

void EnemyForm_E01::PerformHurt(int32_t type) {
    using namespace e01_hurts;
    if (m_HurtEnabled == 0) return;
    // Steps even if the hurt is then refused by the end time, so the fourth request, not the
    // fourth hurt played, gets counter 0 and its full length.
    m_HurtCounter = (m_HurtCounter + 1) % 4;
    const bool attacking = InAttackStates();
    const int32_t speedClass = GetSpeedClass();
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    switch (type) {
        case 0:
            if (Now() < m_HurtEndTime) break;
            if (speedClass != kE01SpeedRun) {
                m_HurtType = 0;
                // The camera side is asked only while attacking; outside the attack states the
                // motion is 178.
                const bool turnedAway = attacking && IsCameraOnMinusSide(kAttackCameraLimit);
                KaMotion* motion = Motion(turnedAway ? 180 : 178);
                m_HurtMotion = motion;
                MotionSlot slot = HurtBlendSlot(motion);
                m_HurtFrameLength = UpBodyHurtLength(motion, &slot);
                ApplyHurtCoolDown(m_HurtFrameLength);
                PlayOverlayMotion(slot);
                MarkHurtTime();
            } else {
                PerformRunningHurt(2, 172);
            }
            break;
        case 1:
            // Three gates come before a leg reaction: the leg switch, the end time and a roll of
            // 0. A pose of -1, when there is no enemy, passes the pose test below.
            if (m_LegHurtEnabled != 0 && Now() >= m_HurtEndTime && KaMathRandInt(3) == 0) {
                if (speedClass == kE01SpeedStand && pose < 2) {
                    m_HurtType = 1;
                    KaMotion* motion = Motion(100);
                    m_HurtMotion = motion;
                    MotionSlot slot = HurtShortSlot(motion);
                    slot.fadeOut = kLegSlotFadeOut;
                    m_HurtFrameLength = UpBodyHurtLength(motion, &slot);
                    ApplyHurtCoolDown(m_HurtFrameLength);
                    PlayOverlayMotion(slot);
                    MarkHurtTime();
                } else if (speedClass == kE01SpeedRun) {
                    PerformRunningHurt(3, 171);
                }
            }
            // Tested again because the branch above may have moved the end time past now, which
            // keeps this second reaction out. It serves the calls where the roll or a condition
            // failed, with motion 100 on the upper body only.
            if (Now() >= m_HurtEndTime) {
                KaMotion* motion = Motion(100);
                m_HurtMotion = motion;
                // Outside the attack states the type keeps its old value; if that is -1, a moving
                // leg hurt can still follow.
                if (attacking) m_HurtType = 1;
                m_HurtEndTime = Now() + GrowHurtCoolDown();
                PlayOverlayMotion(HurtBlendSlot(motion));
                MarkHurtTime();
                // The slot has already been handed over, so null is passed and its fade-out stays
                // at 20.
                m_HurtFrameLength = UpBodyHurtLength(motion, nullptr);
                ApplyHurtCoolDown(m_HurtFrameLength);
            }
            break;
        case 2:
        case 3:
            if (m_LegHurtEnabled != 0) PerformLegHurt(type);
            break;
        case 4:
        case 5:
            if (Now() >= m_HurtEndTime) StartWholeBodyHurt(type, true);
            break;
        default:
            break;
    }
    m_PreviousHurtType = m_HurtType;
}

// Takes the full end frame for types 0 to 3 and never a random length. The counter is zeroed even
// when the end time refuses the hurt, so the next PerformHurt runs with counter 1.
void EnemyForm_E01::PerformHurtSnipe(int32_t type) {
    using namespace e01_hurts;
    if (m_HurtEnabled == 0) return;
    m_HurtCounter = 0;
    if (Now() >= m_HurtEndTime) {
        switch (type) {
            case 0: {
                m_HurtType = 0;
                KaMotion* motion = Motion(178);
                m_HurtMotion = motion;
                m_HurtFrameLength = EndFrameOf(motion);
                ApplyHurtCoolDown(m_HurtFrameLength);
                PlayOverlayMotion(HurtBlendSlot(motion));
                MarkHurtTime();
                break;
            }
            case 1:
            case 2:
            case 3: {
                // Indexed by type - 1, so type 2 plays 99. All three are recorded as hurt type 1.
                static constexpr int32_t kMotions[3] = {100, 99, 94};
                m_HurtType = 1;
                KaMotion* motion = Motion(kMotions[type - 1]);
                m_HurtMotion = motion;
                MotionSlot slot = HurtShortSlot(motion);
                slot.fadeOut = kLegSlotFadeOut;
                m_HurtFrameLength = EndFrameOf(motion);
                ApplyHurtCoolDown(m_HurtFrameLength);
                PlayOverlayMotion(slot);
                MarkHurtTime();
                break;
            }
            case 4:
            case 5:
                StartWholeBodyHurt(type, false);
                break;
            default:
                break;
        }
    }
    m_PreviousHurtType = m_HurtType;
}

void EnemyForm_E01::PerformAttackHurt() {
    using namespace e01_hurts;
    if (m_LegHurtEnabled == 0 || Now() < m_HurtEndTime || KaMathRandInt(3) != 0) return;
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    if (GetSpeedClass() != kE01SpeedStand || pose >= 2) return;
    m_HurtType = 1;
    KaMotion* motion = Motion(100);
    m_HurtMotion = motion;
    // Built directly instead of through HurtShortSlot, so the AttackLegNodes filter is not set
    // here even in the attack states.
    MotionSlot slot(motion, 0);
    slot.fadeIn = kShortSlotFadeIn;
    slot.fadeOut = 0.0f;
    m_HurtFrameLength = EndFrameOf(motion);
    ApplyHurtCoolDown(m_HurtFrameLength);
    PlayOverlayMotion(slot);
    MarkHurtTime();
}
