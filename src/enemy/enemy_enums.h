// Enemy form states, attack kinds, sub-states, reference frames and poses. Stage scripts name them by the enumerators' own names.
#pragma once

namespace enemy {

// States of an enemy form; 6, 7, 10, 11 and 14 belong to a downed or dead form.
enum ENEMY_FORM_STATE : int {
    EFS_NONE = 0,
    EFS_TRANSFORM_IN,
    EFS_MOVING,
    EFS_ATTACK_IN,
    EFS_ATTACKING,
    EFS_ATTACK_OUT,
    EFS_FALLING_DOWN,
    EFS_FALLEN,
    EFS_TRANSFORM_OUT,
    EFS_TRANSFORM_OUT_END,
    EFS_TRANSFORM_DEAD,
    EFS_TRANSFORM_DEAD_END,
    EFS_EXPLOSION_WAVE,
    EFS_IMPACT,
    EFS_EVILZEPHYRKIN_DECOY_END,
    EFS_MAX,
};

// Enemy attack kinds.
enum EnemyAttackType : int {
    ATTACK_NORMAL = 0,
    ATTACK_NORMAL_TR,
    ATTACK_NORMAL_EX_READY,
    ATTACK_NORMAL_EX,
    ATTACK_NORMAL_EX_RETURN_READY,
    ATTACK_NORMAL_EX_RETURN,
    ATTACK_NORMAL_TO_JUMP,
    ATTACK_NORMAL_NEAR,
    ATTACK_JUMP_NORMAL,
    ATTACK_JUMP_NORMAL_TR,
    ATTACK_JUMP_EX_READY,
    ATTACK_JUMP_EX,
    ATTACK_CRACK,
    ATTACK_SCRATCH,
    ATTACK_CUT,
    ATTACK_CLAW_LEFT,
    ATTACK_CLAW_RIGHT,
    ATTACK_NIB_LEFT,
    ATTACK_NIB_RIGHT,
    ATTACK_PINCER_LEFT,
    ATTACK_PINCER_RIGHT,
    ATTACK_PINCER_BOTH,
    ATTACK_TAIL,
    ATTACK_BULLET,
    ATTACK_MISS,
};

// Kinds of feigned attacks.
enum FeignAttackType : int {
    FEIGN_ATTACK_TYPE_NORMAL = 0,
    FEIGN_ATTACK_TYPE_NORMAL_TR,
    FEIGN_ATTACK_TYPE_PATH_CONTROL,
};

// Generic sub-states of an attack.
enum EnemySubState : int {
    SUB_STATE_NONE = 0,
    SUB_STATE_ATTACK_IN,
    SUB_STATE_ATTACKING,
    SUB_STATE_ATTACK_OUT,
};

// Reference frames: world or camera.
enum ReferTo : int {
    REFER_TO_WORLD = 0,
    REFER_TO_CAMERA,
};

// Enemy poses; -1 when the enemy does not exist.
enum EnemyPose : int {
    ENEMY_POSE_UNKNOWN = -1,
    ENEMY_POSE_NEW_SLANT_STAND,
    ENEMY_POSE_SLANT_STAND,
    ENEMY_POSE_FORWARD_STAND,
    ENEMY_POSE_CROUCH,
    ENEMY_POSE_JUMP,
    ENEMY_POSE_JUMP_TR,
    ENEMY_POSE_COVER_STAND_LEFT,
    ENEMY_POSE_COVER_STAND_RIGHT,
    ENEMY_POSE_COVER_CROUCH,
    ENEMY_POSE_TURN_LEFT,
    ENEMY_POSE_TURN_RIGHT,
    ENEMY_POSE_TURN_BACK,
    ENEMY_POSE_LOOK_AROUND,
    ENEMY_POSE_PROWL_RIGHT,
    ENEMY_POSE_HOLD_ON,
};

}  // namespace enemy
