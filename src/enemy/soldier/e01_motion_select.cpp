/*
 * Turns an action kind into a motion of the soldier's bank. GetActionMotion takes the pose from
 * the enemy if none is given, derives a speed class from the move velocity and passes both, with
 * the aim variant, to E01MotionIndex. That function picks one helper per kind and answers an index
 * or kE01NoMotion, which becomes a null motion. Falling down goes another way: it advances a
 * rotating picker, so each request for it changes shared state. The stored speed class is only
 * read here, as the starting point for the hysteresis.
 */
#include "enemy/soldier/e01_motion_select.h"

#include <cmath>

#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e01_pickers.h"
#include "game/data_mgr.h"
#include "scene/entity/motion_slot.h"
#include "scenegfx/math/ka_random.h"

using namespace enemy;

namespace e01_motions {

constexpr int32_t kPoseCrouch = 3;
constexpr int32_t kPoseCoverCrouch = 8;
constexpr int32_t kCoverCrouchAttacking = 51;
constexpr int32_t kColumns = 6;

// Variant 0..8 to its column of the aim tables (0, 1, 2..4, 5, 6, 7..8); -1 for none.
int32_t AimColumn(int32_t aim) {
    constexpr int32_t kColumnOf[9] = {0, 1, 2, 2, 2, 3, 4, 5, 5};
    // The default is replaced before the range check, so -1 reads column 0. The check then guards
    // the array read: aim 6 gives column 4, aim 9 gives -1.
    if (aim == -1) aim = 0;
    return aim >= 0 && aim <= 8 ? kColumnOf[aim] : -1;
}

// Groups both crouching poses for the kinds that treat them alike. TransformIn and AttackingColumn
// test kPoseCrouch alone, so check both forms when adding a pose.
bool Crouching(int32_t pose) {
    return pose == kPoseCrouch || pose == kPoseCoverCrouch;
}

// Attack-in rows.
constexpr int32_t kAttackInStandPose0[kColumns] = {25, 27, 26, 30, 28, 29};
constexpr int32_t kAttackInStandPose1[kColumns] = {195, 194, 193, 196, 197, 198};
// A pose with a single motion still fills all six columns, so that callers can index any row by
// aim column without a special case.
constexpr int32_t kAttackInStandPose2[kColumns] = {91, 91, 91, 91, 91, 91};
constexpr int32_t kAttackInRun[kColumns] = {156, 155, 154, 157, 158, 159};
constexpr int32_t kAttackInWalk[kColumns] = {76, 75, 74, 77, 78, 79};
constexpr int32_t kAttackInSprint[kColumns] = {128, 127, 126, 129, 130, 131};

// Attacking columns.
constexpr int32_t kAttackingCrouch[kColumns] = {108, 107, 106, 109, 110, 111};
constexpr int32_t kAttackingStandPose0[kColumns] = {19, 21, 20, 24, 22, 23};
constexpr int32_t kAttackingStandPose1[kColumns] = {205, 204, 203, 206, 207, 208};
constexpr int32_t kAttackingStandPose2[kColumns] = {162, 161, 160, 163, 164, 165};
constexpr int32_t kAttackingPose6[kColumns] = {41, 41, 41, 41, 41, 41};
constexpr int32_t kAttackingPose7[kColumns] = {42, 42, 42, 42, 42, 42};
constexpr int32_t kAttackingWalk[kColumns] = {214, 213, 212, 215, 216, 217};
constexpr int32_t kAttackingRun[kColumns] = {150, 149, 148, 151, 152, 153};
constexpr int32_t kAttackingSprint[kColumns] = {122, 121, 120, 123, 124, 125};

// Pose 3 comes first, so crouching wins over speed. Moving soldiers and poses outside 0..2, pose 8
// among them, share 103; standing poses 0 and 1 give 185.
int32_t TransformIn(int32_t s, int32_t pose) {
    if (pose == kPoseCrouch) return 104;
    if (s > 0 || pose < 0 || pose > 2) return 103;
    return pose == 2 ? 183 : 185;
}

// Crouching is tested before speed, so a crouched soldier keeps 105 even while moving. Standing
// poses not listed below, including -1, fall back to 147, the running motion.
int32_t Moving(int32_t s, int32_t pose) {
    if (Crouching(pose)) return 105;
    switch (s) {
        case kE01SpeedStand:
            if (pose == 0 || pose == 1) return 192;
            if (pose == 2) return 238;
            if (pose == 7) return 42;
            return 147;
        case kE01SpeedWalk:
            return 210;
        case kE01SpeedRun:
            return 147;
        default:
            return 119;
    }
}

// Never answers null: standing poses outside 0..2 use the running row, and any class above running
// uses the sprint row. Crouching poses do not get this far, as E01MotionIndex answers no motion
// for them first.
const int32_t* AttackInRow(int32_t s, int32_t pose) {
    switch (s) {
        case kE01SpeedStand:
            if (pose == 0) return kAttackInStandPose0;
            if (pose == 1) return kAttackInStandPose1;
            if (pose == 2) return kAttackInStandPose2;
            return kAttackInRun;
        case kE01SpeedWalk:
            return kAttackInWalk;
        case kE01SpeedRun:
            return kAttackInRun;
        default:
            return kAttackInSprint;
    }
}

// Pose 3 is settled before the speed class, so it has one row for all speeds. Pose 8 is answered
// by the caller with its own index and must stay handled there: standing, it would end up in the
// running row here.
const int32_t* AttackingColumn(int32_t s, int32_t pose) {
    if (pose == kPoseCrouch) return kAttackingCrouch;
    switch (s) {
        case kE01SpeedStand:
            switch (pose) {
                case 0:
                    return kAttackingStandPose0;
                case 1:
                    return kAttackingStandPose1;
                case 2:
                    return kAttackingStandPose2;
                case 6:
                    return kAttackingPose6;
                case 7:
                    return kAttackingPose7;
                default:
                    return kAttackingRun;
            }
        case kE01SpeedWalk:
            return kAttackingWalk;
        case kE01SpeedRun:
            return kAttackingRun;
        default:
            return kAttackingSprint;
    }
}

// Crouching poses have no motion for leaving an attack, at any speed. For the others only the
// standing class looks at the pose.
int32_t AttackOut(int32_t s, int32_t pose) {
    if (Crouching(pose)) return kE01NoMotion;
    switch (s) {
        case kE01SpeedStand:
            if (pose == 0 || pose == 1) return 86;
            return pose == 2 ? 90 : 146;
        case kE01SpeedWalk:
            return 211;
        case kE01SpeedRun:
            return 146;
        default:
            return 112;
    }
}

// The order of the tests matters: crouching poses give none even while moving, then movement or a
// negative pose gives 145. Only standing soldiers reach the last two lines, where poses 0 and 1
// have no motion.
int32_t TransformOut(int32_t s, int32_t pose) {
    if (Crouching(pose)) return kE01NoMotion;
    if (s > 0 || pose < 0) return 145;
    if (pose == 0 || pose == 1) return kE01NoMotion;
    return pose == 2 ? 184 : 145;
}

}  // namespace e01_motions

// Speeds are in metres per second. At 10 a walking soldier stays walking, since 10 is not above
// 11.11, while a running one keeps running, since 10 is above 9.72. Without that gap a speed near
// the limit would switch motions back and forth.
int32_t E01SpeedClass(float v, int32_t storedClass) {
    constexpr float kMoving = 0.0001f;
    constexpr float kRunFromWalk = 11.111112f;    // 40 km/h
    constexpr float kSprintFromRun = 23.611113f;  // 85 km/h
    constexpr float kRunKept = 9.722222f;         // 35 km/h
    constexpr float kSprintKept = 20.833334f;     // 75 km/h
    switch (storedClass) {
        case kE01SpeedStand:
        case kE01SpeedWalk:
            // Sprinting cannot be reached from here in one call: at 30 this answers running, and
            // only a call with running stored answers sprinting.
            if (v > kRunFromWalk) return kE01SpeedRun;
            return v > kMoving ? kE01SpeedWalk : kE01SpeedStand;
        case kE01SpeedRun:
            if (v > kSprintFromRun) return kE01SpeedSprint;
            if (v > kRunKept) return kE01SpeedRun;
            return v > kMoving ? kE01SpeedWalk : kE01SpeedStand;
        case kE01SpeedSprint:
            if (v > kSprintKept) return kE01SpeedSprint;
            // Slowing down also goes by one class, so a sprinter at 5 is first running and becomes
            // walking on a call with running stored. Only a speed of practically 0 leads straight
            // to standing.
            return v > kMoving ? kE01SpeedRun : kE01SpeedStand;
        default:
            return kE01SpeedStand;
    }
}

int32_t E01MotionIndex(int32_t kind, int32_t s, int32_t pose, int32_t aim) {
    using namespace e01_motions;
    switch (kind) {
        case EFS_TRANSFORM_IN:
            return TransformIn(s, pose);
        case EFS_MOVING:
            return Moving(s, pose);
        case EFS_ATTACK_IN: {
            const int32_t column = AimColumn(aim);
            if (Crouching(pose) || column < 0) return kE01NoMotion;
            return AttackInRow(s, pose)[column];
        }
        case EFS_ATTACKING: {
            const int32_t column = AimColumn(aim);
            // The aim is checked before the pose, so an aim out of range gives no motion even for
            // pose 8, whose index ignores aim. For a plain case, walking in pose 0 with aim 6
            // reads column 4 of the walking row: 216.
            if (column < 0) return kE01NoMotion;
            if (pose == kPoseCoverCrouch) return kCoverCrouchAttacking;
            return AttackingColumn(s, pose)[column];
        }
        case EFS_ATTACK_OUT:
            return AttackOut(s, pose);
        case EFS_TRANSFORM_OUT:
            return TransformOut(s, pose);
        case EFS_TRANSFORM_DEAD:
            return 182;
        default:
            return kE01NoMotion;
    }
}

int32_t EnemyForm_E01::GetSpeedClass() const {
    // Starts at zero, so without an enemy the speed is 0 and the class is standing, whatever class
    // is stored.
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (Enemy* enemy = GetEnemy()) enemy->GetMoveVelocity(&v);
    return E01SpeedClass(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), m_SpeedClass);
}

KaMotion* EnemyForm_E01::GetActionMotion(int32_t kind, float /*direction*/, int32_t aim, int32_t pose) {
    // Pose -1 asks the enemy for its pose; it stays -1 if there is no enemy, and the helpers then
    // use their fallback motions.
    if (pose == -1) pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    const int32_t speedClass = GetSpeedClass();
    if (kind == EFS_FALLING_DOWN) {
        // Run also covers walking and sprinting; only crouching and standing soldiers choose at
        // random between falling back and forward.
        E01FallingDownPicker picker = E01FallingDownPicker::Run;
        if (e01_motions::Crouching(pose))
            picker = KaMathRandInt(2) == 1 ? E01FallingDownPicker::CrouchBack
                                           : E01FallingDownPicker::CrouchForward;
        else if (speedClass == kE01SpeedStand)
            picker =
                KaMathRandInt(2) == 1 ? E01FallingDownPicker::StandBack : E01FallingDownPicker::StandForward;
        return DataMgr_GetNodeMotion(kE01MotionBank, PickFallingDownMotion(GetTypeId(), picker));
    }
    const int32_t index = E01MotionIndex(kind, speedClass, pose, aim);
    return index != kE01NoMotion ? DataMgr_GetNodeMotion(kE01MotionBank, index) : nullptr;
}

// Both lengths measure the transform-out motion; a pose without one answers 0.
float EnemyForm_E01::GetAttackInMotionLength() {
    return GetMotionLength(GetActionMotion(EFS_TRANSFORM_OUT, -1.0f, 0, -1));
}

float EnemyForm_E01::GetAttackOutMotionLength() {
    return GetAttackInMotionLength();
}
