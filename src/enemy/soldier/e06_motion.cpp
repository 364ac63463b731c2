// The E06's motions carry their own travel. Whenever a motion is replaced the placeholder is moved
// by the distance the old motion covered, and loops are restarted by the form one cycle at a time
// so that each cycle is added.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "game/data_mgr.h"
#include "scene/entity/motion_slot.h"

using namespace enemy;

namespace e06_motion {

constexpr float kPi = 3.14159265f;

// The travel of one motion: a turn about Y first (radians), then the translation.
struct CatchUpRow {
    int32_t motion;
    float yaw;
    float x, y, z;
    bool turnInPlace;  // the replacement starts from the in-place run
};

constexpr CatchUpRow kCatchUp[] = {
    {42, 0.0f, 0.0f, 0.0f, 8.0f, false},        {34, 0.0f, 0.0f, 0.0f, 7.0f, false},
    {36, 0.0f, 0.0f, 0.0f, 7.0f, false},        {38, 0.0f, 0.0f, 0.0f, 7.0f, false},
    {40, 0.0f, 0.0f, 0.0f, 7.0f, false},        {35, 0.0f, -2.0f, 0.0f, 2.0f, false},
    {39, 0.0f, 2.0f, 0.0f, 2.0f, false},        {44, 0.0f, 0.0f, 0.0f, 4.0f, false},
    {11, 0.0f, 0.0f, 0.0f, 4.0f, false},        {45, 0.0f, 0.0f, 0.0f, 4.0f, false},
    {19, kPi, 2.0f, 0.0f, 0.0f, false},         {20, kPi, 2.0f, 0.0f, 0.0f, false},
    {12, kPi / 2.0f, 1.0f, 0.0f, 0.5f, true},   {13, -kPi / 2.0f, -1.0f, 0.0f, 0.5f, true},
};

constexpr int32_t kInPlace[] = {6, 32, 33, kE06MotionRunInPlace, kE06MotionWalkInPlace};

bool Is(const KaMotion* motion, int32_t index) {
    return motion != nullptr && motion == DataMgr_GetNodeMotion(kE06Bank, index);
}

// The root nodes 0 and 1 carry the travel; the placeholder has it once the motion is replaced.
int32_t NodesAboveRoot(int32_t node) {
    return node > 1 ? 1 : 0;
}

}  // namespace e06_motion

bool E06IsInPlaceMotion(const KaMotion* motion) {
    for (int32_t index : e06_motion::kInPlace)
        if (e06_motion::Is(motion, index)) return true;
    return false;
}

D3DXMATRIX E06CatchUpMove(const KaMotion* old, bool* turnInPlace) {
    D3DXMATRIX move;
    D3DXMatrixIdentity(&move);
    if (turnInPlace != nullptr) *turnInPlace = false;
    for (const e06_motion::CatchUpRow& row : e06_motion::kCatchUp) {
        if (!e06_motion::Is(old, row.motion)) continue;
        if (row.yaw != 0.0f) D3DXMatrixRotationY(&move, row.yaw);
        move._41 = row.x;
        move._42 = row.y;
        move._43 = row.z;
        if (turnInPlace != nullptr) *turnInPlace = row.turnInPlace;
        break;
    }
    return move;
}

MotionSlotFilter E06RootFilter() {
    return &e06_motion::NodesAboveRoot;
}

void EnemyForm_E06::SetMotion(KaMotion* motion, int32_t blendFrames) {
    KaMotion* old = GetBaseSlot(0).motion;
    if (old != nullptr) {
        bool turnInPlace = false;
        const D3DXMATRIX move = E06CatchUpMove(old, &turnInPlace);
        if (turnInPlace) {
            old = DataMgr_GetNodeMotion(kE06Bank, kE06MotionRunInPlace);
            SetSlotMotion(0, old);
            SetSlotFrame(0, 0.0f);
        }
        MovePlaceholder(move);
    }
    const float speed = m_Substate == E06_SUBSTATE_RUNING || m_Substate == E06_SUBSTATE_RUN_ON_ATTACK_LINE
                            ? m_MoveSpeed
                            : 1.0f;
    // The filter stays with the fading copy.
    if (!E06IsInPlaceMotion(old)) SetSlotFilter(0, E06RootFilter());
    StartCrossFade(1);
    SetSlotMotion(0, motion);
    MotionSlot probe;
    probe.motion = motion;
    SetSlotFrame(0, motion != nullptr ? probe.StartFrame() : 0.0f);
    SetSlotSpeed(0, speed);
    SetSlotSpeeder(0, SpeederGS::Instance());
    SetSlotWeight(0, 1.0f);
    SetSlotLoop(0, 0);
    if (blendFrames > 0) SetBlendFrames(static_cast<float>(blendFrames));
    m_LoopMotion = 0;
}

void EnemyForm_E06::SetMotionLoop(KaMotion* motion, int32_t blendFrames) {
    SetMotion(motion, blendFrames);
    m_LoopMotion = 1;
}

void EnemyForm_E06::SetState(int32_t state) {
    const int32_t current = GetState();
    if (current == EFS_EXPLOSION_WAVE && state != EFS_FALLING_DOWN) return;
    if (state == current) return;
    // The base refuses every state but EFS_FALLEN while thrown; this form lets a wave fall down and
    // an impact go anywhere, so it steps the stored state off the thrown one first.
    if (current == EFS_EXPLOSION_WAVE || current == EFS_IMPACT)
        ForceState(state == EFS_NONE ? EFS_MOVING : EFS_NONE);
    EnemyForm_Humanoid::SetState(state);
}
