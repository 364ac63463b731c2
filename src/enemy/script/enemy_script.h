// The stage scripts' enemy entries: one per Lua function, with the Lua defaults, each addressing
// the enemies registered under a script id. Without a manager or a matching enemy an entry does
// nothing and returns its default. Angles arrive and leave in degrees. While the stage-script
// checking mode is on, an entry reports the request to the checker instead of doing it (the
// drawing switches, the wave-damage switches and a few others act without asking).
#pragma once

#include <cstdint>

// Creation, removal, existence.
void EnemyMgr_CreateEnemyWithoutPath(int32_t id, int32_t type, int32_t specialId = -1);
// The script's EnemyCreate: the id as the script gives it, refused with a message when it is not
// finite or its truncation no int32 holds. The path is motion (bank, index) of the resource
// banks; a pair that names none leaves no path, said once.
void EnemyMgr_CreateEnemy(double id, int32_t type, int32_t bank, int32_t index, int32_t specialId = -1);
void EnemyMgr_CreateEnemyNoPath(double id, int32_t type, int32_t specialId = -1);
// Every entry of the id, finished or not.
void EnemyMgr_RemoveEnemy(int32_t id);
bool EnemyMgr_IsCreated(int32_t id);
bool EnemyMgr_IsDead(int32_t id);
bool EnemyMgr_IsDefeated(int32_t id);
void EnemyMgr_ForceDie(int32_t id);

// Identity, state, hit points, pose.
int32_t EnemyMgr_GetType(int32_t id);
const char* EnemyMgr_GetFormName(int32_t id);
int32_t EnemyMgr_GetSpecialId(int32_t id);
int32_t EnemyMgr_GetState(int32_t id);
void EnemyMgr_SetState(int32_t id, int32_t state);
bool EnemyMgr_IsHumanoid(int32_t id);
float EnemyMgr_GetHP(int32_t id);
float EnemyMgr_GetMaxHP(int32_t id);
bool EnemyMgr_IsHurt(int32_t id);
bool EnemyMgr_IsHurtPlayEnded(int32_t id);
int32_t EnemyMgr_GetPose(int32_t id);
void EnemyMgr_SetPose(int32_t id, int32_t pose);
void EnemyMgr_EnableNewStandPose(int32_t id, bool enable);
bool EnemyMgr_E09GetIsAttachedToCamera(int32_t id);

// Damage, defeat and explosion settings.
void EnemyMgr_SetDamage(int32_t id, float damage);
void EnemyMgr_SetDamagePercent(int32_t id, float percent, float floorPercent = 0.0f);
void EnemyMgr_ForceReduceHpToPercent(int32_t id, float percent);
void EnemyMgr_SetEnableDamage(int32_t id, bool enable);
// Full percent damage on the first enemy, then the explosion of the first one still standing.
void EnemyMgr_Explode(int32_t id, int32_t kind = 0);
void EnemyMgr_BreakEnemy(int32_t id);
// A type outside 0..56 or without a registered form is refused with a message.
void EnemyMgr_Transform(int32_t id, int32_t type, int32_t pose);
void EnemyMgr_Impact(int32_t id, float rx, float ry, float rz, float strength, float value);
void EnemyMgr_BindImpactor(int32_t id, float sx, float sy, float sz, float ox, float oy, float oz);
void EnemyMgr_RemoveImpactor(int32_t id);
void EnemyMgr_SetDamageByEnergyWaveEnable(int32_t id, bool enable);
void EnemyMgr_SetDamageBodyPartByEnergyWaveEnable(int32_t id, bool enable);
void EnemyMgr_SetDamageAttackMarkByEnergyWaveEnable(int32_t id, bool enable);
void EnemyMgr_SetUseSpecialExplosionEffect(int32_t id, bool enable);
void EnemyMgr_SetSpecialWeaponTag(int32_t id, int32_t kind, float a, float b = 0.0f);
void EnemyMgr_SetFocusFall(bool enable);

// Path, placement, following.
void EnemyMgr_SetPath(int32_t id, int32_t bank, int32_t index);
void EnemyMgr_SetPathWithModel(int32_t id, int32_t modelBank, int32_t modelIndex, int32_t bank, int32_t index,
                               int32_t pathNode);
void EnemyMgr_ResetPath(int32_t id);
void EnemyMgr_SetPathFrame(int32_t id, float frame);
float EnemyMgr_GetPathFrame(int32_t id);
void EnemyMgr_SetPathSpeed(int32_t id, float speed);
bool EnemyMgr_HasPath(int32_t id);
bool EnemyMgr_IsPathMotionEnd(int32_t id);
void EnemyMgr_SetPos(int32_t id, float x, float y, float z);
void EnemyMgr_SetRot(int32_t id, float rx, float ry, float rz);
// The body part's place in the world; part -1 is part 0.
float EnemyMgr_GetPosX(int32_t id, int32_t bodyPart = -1);
float EnemyMgr_GetPosY(int32_t id, int32_t bodyPart = -1);
float EnemyMgr_GetPosZ(int32_t id, int32_t bodyPart = -1);
float EnemyMgr_GetPosInWorldX(int32_t id);
float EnemyMgr_GetPosInWorldY(int32_t id);
float EnemyMgr_GetPosInWorldZ(int32_t id);
float EnemyMgr_GetRotX(int32_t id);
float EnemyMgr_GetRotY(int32_t id);
float EnemyMgr_GetRotZ(int32_t id);
// The body part's place relative to the enemy.
float EnemyMgr_GetBodyPartOffsetX(int32_t id, int32_t bodyPart);
float EnemyMgr_GetBodyPartOffsetY(int32_t id, int32_t bodyPart);
float EnemyMgr_GetBodyPartOffsetZ(int32_t id, int32_t bodyPart);
// Answers in the Lua globals RETURN_VALUE1..3 (the point untransformed without an enemy).
void EnemyMgr_EnemySpaceToWorldSpace(int32_t id, float x, float y, float z, float w = 1.0f);
void EnemyMgr_SetFixSpeed(int32_t id, bool enable, float x = 0.0f, float y = 0.0f, float z = 0.0f);
void EnemyMgr_SetTrackYOffset(int32_t id, float offset);
// Every live enemy of followerId follows each live enemy of leaderId in turn: the last one wins.
void EnemyMgr_FollowEnemy(int32_t leaderId, int32_t followerId);
void EnemyMgr_FollowCancel(int32_t id);
bool EnemyMgr_IsInFollowing(int32_t id);
void EnemyMgr_SetFollowPosOffset(int32_t id, float x, float y, float z);
void EnemyMgr_SetFollowRotOffset(int32_t id, float rx, float ry, float rz);

// Motion of the form's main model (bank -1 or index -1: no motion, silently).
void EnemyMgr_SetMotionWithoutState(int32_t id, int32_t bank, int32_t index);
void EnemyMgr_SetMotion(int32_t id, int32_t bank, int32_t index, int32_t state, bool loop = false,
                        float blendFrames = 0.0f);
inline void EnemyMgr_SetMotionOnly(int32_t id, int32_t bank, int32_t index) { EnemyMgr_SetMotionWithoutState(id, bank, index); }
void EnemyMgr_ResetMotion(int32_t id);
void EnemyMgr_SetMotionFrame(int32_t id, float frame);
float EnemyMgr_GetMotionFrame(int32_t id);
float EnemyMgr_GetMaxMotionFrame(int32_t id);
void EnemyMgr_SetMotionSpeed(int32_t id, float speed);
bool EnemyMgr_IsMotionEnd(int32_t id);

// Behaviour.
void EnemyMgr_Attack(int32_t id, int32_t attack);
void EnemyMgr_StartFeignAttack(int32_t id);
void EnemyMgr_StopFeignAttack(int32_t id);
// An ENEMY_PROC_* request; its inputs and outputs travel in EX_PARAM<n> and RETURN_VALUE<n>.
void EnemyMgr_CallProc(int32_t id, int32_t proc);
void EnemyMgr_SetDirectPlayer(int32_t id, bool enable);
void EnemyMgr_SetDirectEnemy(int32_t id, bool enable, int32_t targetId, int32_t bodyPart = 0);
void EnemyMgr_SetEnableCollision(int32_t id, bool enable);

// Attack marks of the enemy's form, described by the script's arguments (movement none).
void EnemyMgr_CreateAttackMark(int32_t id, int32_t bodyPart, int32_t type, float hp, float appearDelay,
                               float holdTime, float timeLimit, float markerTime, int32_t score, bool bind,
                               float markerValue, bool markerFlag, bool cooperation = false, float extra = 0.0f);
void EnemyMgr_RemoveAttackMark(int32_t id, int32_t bodyPart = -1);
bool EnemyMgr_IsAttackMarkExist(int32_t id, int32_t bodyPart = -1);
bool EnemyMgr_IsAttackMarkDefeated(int32_t id, int32_t bodyPart = -1);
bool EnemyMgr_IsAttackMarkPlayEnded(int32_t id, int32_t bodyPart = -1);
void EnemyMgr_SetAttackMarkLast(int32_t id, int32_t bodyPart, bool last);

// Link attack marks of the manager, under a link id of the script's choosing.
void EnemyMgr_CreateAttackMarkLink(int32_t linkId, int32_t enemyId, int32_t type, int32_t movement, float hp,
                                   float appearDelay, float timeLimit, float markerTime, int32_t score, bool bind,
                                   float markerValue, float extra);
void EnemyMgr_AddAttackMarkLinkPoint(int32_t linkId, int32_t enemyId, int32_t bodyPart, float x, float y, float z,
                                     bool flag);
void EnemyMgr_RemoveAttackMarkLink(int32_t linkId);
bool EnemyMgr_IsAttackMarkLinkExist(int32_t linkId);
bool EnemyMgr_IsAttackMarkLinkDefeated(int32_t linkId);
bool EnemyMgr_IsAttackMarkLinkPlayEnded(int32_t linkId);
void EnemyMgr_SetAttackMarkLinkLast(int32_t linkId, bool last);

// Highlight border.
void EnemyMgr_CreateHighlightBorder(int32_t id, float a = 1.0f, float b = 0.0f, float c = 0.0f, float d = 0.8f);
void EnemyMgr_RemoveHighlightBorder(int32_t id);
bool EnemyMgr_IsHighLightFinished(int32_t id);

// Mounted objects; each returns the form's mount id, -1 when nothing was mounted (in checking
// mode the checker's equipment index).
int32_t EnemyMgr_MountPFB(int32_t id, int32_t bank, int32_t effect, int32_t bodyPart, float x = 0.0f,
                          float y = 0.0f, float z = 0.0f, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f,
                          float scale = 1.0f, bool realTime = false, float value = 1.0f, int32_t sortGroup = -1,
                          int32_t mode = 0, bool eye = false);
int32_t EnemyMgr_MountLIT(int32_t id, int32_t light, int32_t bodyPart, float x = 0.0f, float y = 0.0f,
                          float z = 0.0f, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f);
int32_t EnemyMgr_MountMDL(int32_t id, int32_t bank, int32_t model, int32_t bodyPart, float x = 0.0f, float y = 0.0f,
                          float z = 0.0f, float rx = 0.0f, float ry = 0.0f, float rz = 0.0f, float sx = 1.0f,
                          float sy = 1.0f, float sz = 1.0f);
void EnemyMgr_Unmount(int32_t id, int32_t mountId);
void EnemyMgr_UnmountNotKill(int32_t id, int32_t mountId);

// Appearance of the form's main model.
void EnemyMgr_SetEnableDraw(int32_t id, bool enable);
// A node outside the model is refused by the model (its range error), nothing set.
void EnemyMgr_SetBodyPartEnableDraw(int32_t id, int32_t node, bool enable);
void EnemyMgr_SetEnableCastShadowOnBackground(int32_t id, bool enable);
void EnemyMgr_SetEnableCastShadowOnCharacter(int32_t id, bool enable);
void EnemyMgr_ReflectSet(int32_t id, bool enable);
void EnemyMgr_RefractSet(int32_t id, bool enable);
void EnemyMgr_SetEnableMaterialGlare(int32_t id, bool enable);
void EnemyMgr_SetEnableRGBAddForMaterialGlare(int32_t id, bool enable);
void EnemyMgr_SetRGBAddColor(int32_t id, float r, float g, float b);
void EnemyMgr_SetMaterialOffset(int32_t id, float a, float b, float c);
void EnemyMgr_SetSortGroup(int32_t id, int32_t group);
