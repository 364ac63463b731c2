// The evil Cragwheel's hurt overlay motions on the hands and legs.
#include "app/frame_timer.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "scene/entity/motion_slot.h"

namespace {

constexpr float kEvilCragwheelHurtSpeed = 0.7f;

}  // namespace

// Serves as the channel filter of the hurt overlay. Both ends are included: nodes 2 and 46 take
// part, 1 and 47 do not.
int32_t IsEvilCragwheelHurtNode(int32_t node) {
    return node >= 2 && node <= 46 ? 1 : 0;
}

float GetEvilCragwheelHurtMotionParam(int32_t code, int32_t k) {
    return GetNamedHurtMotionParam("EVILCRAGWHEEL_HURT_MOTION_PARAM", code, k);
}

// Code 10 reaches only the legs, while 30 and 50 share one set of hand and leg motions. For
// example, part 17 gives motion 16 under code 30 but -1 under code 10.
int32_t EvilCragwheelHurtMotion(int32_t code, int32_t part) {
    if (code == 10) {
        if (part == 23) return kEvilCragwheelLegWoundedL;
        if (part == 24) return kEvilCragwheelLegWoundedR;
        return -1;
    }
    if (code == 30 || code == 50) {
        switch (part) {
            case 17: return kEvilCragwheelHandWoundedL;
            case 18: return kEvilCragwheelHandWoundedR;
            case 23: return kEvilCragwheelLegWoundedL;
            case 24: return kEvilCragwheelLegWoundedR;
            default: return -1;
        }
    }
    return -1;
}

void EnemyForm_EVILCRAGWHEEL::Injured(int32_t code, int32_t part) {
    // A new hurt is dropped, not queued, until the recorded end time; at exactly that time it is
    // accepted.
    if (GmMgr_GetGameTimeNOGS() < static_cast<double>(m_InjureEndTime)) return;
    const int32_t index = EvilCragwheelHurtMotion(code, part);
    // This exit and the one for a missing motion come before the end time is written, so a hurt
    // that plays nothing does not block the next one.
    if (index < 0) return;
    KaMotion* motion = DataMgr_GetNodeMotion(kEvilCragwheelBank, index);
    if (motion == nullptr) return;
    // The blocked span is the motion length plus parameter 3 of the code. At time 100, a length of
    // 2 and a parameter of 0.5 give an end time of 102.5.
    m_InjureEndTime = static_cast<float>(GmMgr_GetGameTimeNOGS() + GetMotionLength(motion) +
                                         GetEvilCragwheelHurtMotionParam(code, 3));
    MotionSlot slot(motion, 0);
    slot.speed = kEvilCragwheelHurtSpeed;
    slot.timeSource = SpeederNOGS::GetInstance();
    slot.fadeIn = GetEvilCragwheelHurtMotionParam(code, 1);
    slot.fadeOut = GetEvilCragwheelHurtMotionParam(code, 2);
    slot.allChannelsFilter = &IsEvilCragwheelHurtNode;
    PlayOverlayMotion(slot);
}

bool EnemyForm_EVILCRAGWHEEL::IsInjuring() const {
    return static_cast<double>(m_InjureEndTime) - GmMgr_GetGameTimeGS() > 0.0;
}
