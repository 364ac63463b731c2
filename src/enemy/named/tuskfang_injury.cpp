// The Tuskfang's injuries: overlay motions of the face, head or tail chosen by region code and
// part, opened on the real-time clock, and the pain voices with their cool-down.
#include "app/frame_timer.h"
#include "enemy/named/tuskfang_form.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "scene/entity/motion_slot.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kTuskfangFaceCode = 20;
constexpr int32_t kTuskfangTailCode = 30;
constexpr int32_t kTuskfangHeadCode = 50;
constexpr int32_t kTuskfangVoiceOnlyCode = 60;
constexpr int32_t kTuskfangInjuryHeadPart = 2;
constexpr float kTuskfangInjurySpeed = 0.7f;
constexpr float kTuskfangVoiceCoolDown = 90.0f;
constexpr float kTuskfangVoiceVolume = 1.3f;
// Played in this order and then from the start again. NextInjureVoice wraps with a literal 3, so a
// longer or shorter list needs a change there too.
constexpr int32_t kTuskfangVoices[3] = {0x10020, 0x10021, 0x1001F};

// Jaw, tooth, cheek and eye marks belong to neither mouth group. With the face code they start no
// motion, though a voice may still be heard.
bool IsTuskfangLeftMouthMark(int32_t part) {
    return part == BODY_PART_TUSKFANG_MARK_LEFT_ANGULUS_ORIS || part == BODY_PART_TUSKFANG_MARK_LEFT_PALATE ||
           part == BODY_PART_TUSKFANG_MARK_LEFT_MAXILLA;
}

bool IsTuskfangRightMouthMark(int32_t part) {
    return part == BODY_PART_TUSKFANG_MARK_RIGHT_ANGULUS_ORIS || part == BODY_PART_TUSKFANG_MARK_RIGHT_PALATE ||
           part == BODY_PART_TUSKFANG_MARK_RIGHT_MAXILLA;
}

}  // namespace

// Used as an overlay filter, with both bounds included. The range does not meet that of the tail
// filter, and the head motion uses it as well.
int32_t IsTuskfangFaceNode(int32_t node) {
    return node >= 2 && node <= 42 ? 1 : 0;
}

int32_t IsTuskfangTailNode(int32_t node) {
    return node >= 58 && node <= 66 ? 1 : 0;
}

float GetTuskfangHurtMotionParam(int32_t code, int32_t k) {
    return GetNamedHurtMotionParam("TUSKFANG_HURT_MOTION_PARAM", code, k);
}

// Face and tail share the one counter. From 0, a hit on the head part gives the right face motion,
// a tail hit then gives the upward one, and the next head part hit gives the right face motion
// again.
int32_t EnemyForm_TUSKFANG::NextInjureMotion(int32_t even, int32_t odd) {
    const int32_t value = (m_InjuryMotionCounter & 1) == 0 ? even : odd;
    m_InjuryMotionCounter = (m_InjuryMotionCounter + 1) & 1;
    return value;
}

int32_t EnemyForm_TUSKFANG::NextInjureVoice() {
    const int32_t voice = kTuskfangVoices[m_InjuryVoiceCounter % 3];
    m_InjuryVoiceCounter = (m_InjuryVoiceCounter + 1) % 3;
    return voice;
}

// Motion and voice have separate gates on separate clocks. A call that comes too early for a new
// motion can still play a voice, and the other way round.
void EnemyForm_TUSKFANG::Injured(int32_t code, int32_t part) {
    const double now = GmMgr_GetGameTimeNOGS();
    if (now >= static_cast<double>(m_InjuryEndTime)) {
        int32_t motionIndex = -1;
        MotionSlotFilter filter = &IsTuskfangFaceNode;
        if (code == kTuskfangFaceCode) {
            if (part == kTuskfangInjuryHeadPart) motionIndex = NextInjureMotion(kTuskfangFaceWoundedR, kTuskfangFaceWoundedL);
            else if (IsTuskfangLeftMouthMark(part)) motionIndex = kTuskfangFaceWoundedR;
            else if (IsTuskfangRightMouthMark(part)) motionIndex = kTuskfangFaceWoundedL;
        } else if (code == kTuskfangTailCode) {
            motionIndex = NextInjureMotion(kTuskfangTailWoundedD, kTuskfangTailWoundedU);
            filter = &IsTuskfangTailNode;
        } else if (code == kTuskfangHeadCode) {
            motionIndex = kTuskfangHeadWounded;
        }
        // An unmatched part or code, including the voice-only one, leaves the index at -1. No
        // motion is then looked up and the end time stays as it was.
        KaMotion* motion = motionIndex >= 0 ? DataMgr_GetNodeMotion(kTuskfangBank, motionIndex) : nullptr;
        if (motion != nullptr) {
            // Sets the moment from which the next motion is accepted. At time 1000, with a length
            // of 40 and a parameter of 20, it is 1060: a call at 1059 is refused, one at 1060
            // passes.
            m_InjuryEndTime = static_cast<float>(now + GetMotionLength(motion) + GetTuskfangHurtMotionParam(code, 3));
            MotionSlot slot(motion, 0);
            slot.speed = kTuskfangInjurySpeed;
            slot.timeSource = SpeederNOGS::GetInstance();
            slot.fadeIn = GetTuskfangHurtMotionParam(code, 1);
            slot.fadeOut = GetTuskfangHurtMotionParam(code, 2);
            slot.allChannelsFilter = filter;
            PlayOverlayMotion(slot);
        }
    }
    const double gameNow = GmMgr_GetGameTimeGS();
    const bool voiced = code == kTuskfangFaceCode || code == kTuskfangTailCode || code == kTuskfangHeadCode || code == kTuskfangVoiceOnlyCode;
    // Unknown codes stay silent. The voice list moves on only when a voice is played, so refused
    // calls skip no entry; after a voice at 500 the next can come at 590.
    if (voiced && gameNow >= static_cast<double>(m_VoiceCoolDownEnd)) {
        SoundMgr_PlaySE(NextInjureVoice(), kTuskfangVoiceVolume);
        m_VoiceCoolDownEnd = static_cast<float>(gameNow + kTuskfangVoiceCoolDown);
    }
}

bool EnemyForm_TUSKFANG::IsInjuring() const {
    return static_cast<double>(m_InjuryEndTime) - GmMgr_GetGameTimeGS() > 0.0;
}
