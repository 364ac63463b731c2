// The robot's hurt reaction: an overlay motion of the head or an arm chosen by part and hurt code,
// opened on the real-time clock and timed by the script's hurt table, and a pain voice from the
// code's list with its own 90-frame gap on the game clock.
#include <cstddef>

#include "app/frame_timer.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_robot_form.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "scene/entity/motion_slot.h"
#include "sound/sound_mgr.h"

namespace {

// Motion indices in the kTyrantorBank bank; Injured picks one of them for a hit on the head or an
// arm.
constexpr int32_t kRobotHurtLeftHand = 8;
constexpr int32_t kRobotHurtLeftHand2 = 9;
constexpr int32_t kRobotHurtRightHand = 10;
constexpr int32_t kRobotHurtRightHand2 = 11;
constexpr int32_t kRobotHurtHeadLeft = 12;
constexpr int32_t kRobotHurtHeadRight = 13;
constexpr float kRobotHurtSpeed = 0.7f;
constexpr float kRobotVoiceVolume = 1.3f;

constexpr int32_t kRobotVoicesLight[] = {0xF0077, 0xF0078, 0xF0079, 0xF007A, 0xF007E};
constexpr int32_t kRobotVoicesMiddle[] = {0xF0080, 0xF0081, 0xF0082, 0xF0083};
constexpr int32_t kRobotVoicesHeavy[] = {0xF008E, 0xF008F, 0xF0092, 0xF0093, 0xF0094,
                                    0xF0095, 0xF0096, 0xF0097, 0xF0098};

// Slot filter that keeps an overlay to nodes 19 to 29. It returns int32_t rather than bool so that
// its address fits MotionSlotFilter, like the two arm filters.
int32_t IsRobotHeadNode(int32_t node) {
    return node >= 19 && node <= 29 ? 1 : 0;
}

int32_t IsRobotLeftArmNode(int32_t node) {
    return node >= 4 && node <= 17 ? 1 : 0;
}

int32_t IsRobotRightArmNode(int32_t node) {
    return node >= 31 && node <= 36 ? 1 : 0;
}

// Gate for the motions. RobotVoicesOf has a list for the same six codes, so a code added only here
// would move the robot in silence.
bool IsRobotHurtCode(int32_t code) {
    return code == 10 || code == 20 || code == 40 || code == 60 || code == 70 || code == 80;
}

// Injured tests parts 3 and 4 separately, because they fix the side of the head motion instead of
// alternating it.
bool IsRobotHeadPart(int32_t part) {
    return part == 2 || (part >= BODY_PART_TYRANTOR_ROBOT_FOREHEAD && part <= BODY_PART_TYRANTOR_ROBOT_NECK);
}

bool IsRobotLeftArmPart(int32_t part) {
    return part == 9 || part == 11 || part == 15 || (part >= BODY_PART_TYRANTOR_LEFT_FINGER_01_01 && part <= 373);
}

bool IsRobotRightArmPart(int32_t part) {
    return part == 10 || part == 12 || part == 16 ||
           (part >= BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD && part <= BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD4);
}

struct RobotVoiceList {
    const int32_t* cues;
    size_t count;
};

// An unknown code gets a count of 0, which Injured must rule out before it takes the counter
// modulo the count.
RobotVoiceList RobotVoicesOf(int32_t code) {
    switch (code) {
        case 10:
        case 20:
        case 40:
            return {kRobotVoicesLight, std::size(kRobotVoicesLight)};
        case 60:
            return {kRobotVoicesMiddle, std::size(kRobotVoicesMiddle)};
        case 70:
        case 80:
            return {kRobotVoicesHeavy, std::size(kRobotVoicesHeavy)};
        default:
            return {nullptr, 0};
    }
}

}  // namespace

// Injured reads k = 1 as the fade-in, 2 as the fade-out and 3 as the time added to the motion's
// length.
float GetTyrantorRobotHurtMotionParam(int32_t code, int32_t k) {
    return GetNamedHurtMotionParam("TYRANTOR_ROBOT_HURT_MOTION_PARAM", code, k);
}

// Motion and voice have separate gates, so one hit can start both, either or neither; a hit on a
// part without a motion can still be heard.
void EnemyForm_TYRANTOR_ROBOT::Injured(int32_t code, int32_t part) {
    const double now = GmMgr_GetGameTimeNOGS();
    if (IsRobotHurtCode(code) && now >= static_cast<double>(m_HurtEndTime)) {
        int32_t motionIndex = -1;
        MotionSlotFilter filter = nullptr;
        if (IsRobotHeadPart(part)) {
            // The counter flips between 0 and 1, so repeated head hits alternate: motion 13, then
            // 12, then 13 again.
            motionIndex = m_HeadMotionCounter % 2 == 0 ? kRobotHurtHeadRight : kRobotHurtHeadLeft;
            m_HeadMotionCounter = (m_HeadMotionCounter + 1) % 2;
            filter = &IsRobotHeadNode;
        } else if (part == 3) {
            motionIndex = kRobotHurtHeadLeft;
            filter = &IsRobotHeadNode;
        } else if (part == 4) {
            motionIndex = kRobotHurtHeadRight;
            filter = &IsRobotHeadNode;
        } else if (IsRobotLeftArmPart(part)) {
            // Only code 70 takes the second left-hand motion; the right arm's second one belongs
            // to code 60.
            motionIndex = code == 70 ? kRobotHurtLeftHand2 : kRobotHurtLeftHand;
            filter = &IsRobotLeftArmNode;
        } else if (IsRobotRightArmPart(part)) {
            motionIndex = code == 60 ? kRobotHurtRightHand2 : kRobotHurtRightHand;
            filter = &IsRobotRightArmNode;
        }
        // An index still at -1 means the part has no motion. Then, as with a null motion,
        // m_HurtEndTime keeps its value and does not hold back the next hit.
        KaMotion* motion = motionIndex >= 0 ? DataMgr_GetNodeMotion(kTyrantorBank, motionIndex) : nullptr;
        if (motion != nullptr) {
            // Hurt motions are refused until this time. At time 1000, with a length of 40 and a
            // table value of 10, it becomes 1050.
            m_HurtEndTime =
                static_cast<float>(now + GetMotionLength(motion) + GetTyrantorRobotHurtMotionParam(code, 3));
            MotionSlot slot(motion, 0);
            slot.speed = kRobotHurtSpeed;
            slot.timeSource = SpeederNOGS::GetInstance();
            slot.fadeIn = GetTyrantorRobotHurtMotionParam(code, 1);
            slot.fadeOut = GetTyrantorRobotHurtMotionParam(code, 2);
            slot.allChannelsFilter = filter;
            PlayOverlayMotion(slot);
        }
    }
    const RobotVoiceList voices = RobotVoicesOf(code);
    const double gameNow = GmMgr_GetGameTimeGS();
    if (voices.count != 0 && gameNow >= static_cast<double>(m_VoiceEndTime)) {
        // One counter serves all three lists: at 6 the light list plays index 6 % 5 = 1, the
        // middle one 6 % 4 = 2 and the heavy one 6 % 9 = 6.
        ++m_VoiceCounter;
        SoundMgr_PlaySE(voices.cues[static_cast<size_t>(m_VoiceCounter) % voices.count], kRobotVoiceVolume);
        // Only a voice that plays starts a new gap; hits inside the gap are dropped, not queued.
        m_VoiceEndTime = static_cast<float>(gameNow + kTyrantorRobotVoiceGap);
    }
}

bool EnemyForm_TYRANTOR_ROBOT::IsInjuring() const {
    return static_cast<double>(m_HurtEndTime) > GmMgr_GetGameTimeGS();
}
