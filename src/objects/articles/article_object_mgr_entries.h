// The article manager's script entry points. Without the manager each does nothing and a query
// answers 0 or false. Unless said otherwise each first asks the stage-script checker: while it
// checks, the entry only reports the id (an access to the entity) and a query answers 0 for a
// position and true for a yes/no question.
#pragma once

#include <cstdint>

class KaMotion;

// (script id, ARTICLE_PROC_ request) to every live article with the id.
void ArticleObjectMgr_CallProc(int32_t scriptId, int32_t proc);
// An article of the type on the path motion (item `index` of bank `bank`; none when either is
// negative). Checker: a new entity.
// The script's ArticleCreate. This and the other creating functions below that take the id as a
// double take it as the script gives it and refuse, with a message, one that is not finite or
// whose truncation no int32 holds.
void ArticleObjectMgr_Create(double scriptId, int32_t type, int32_t bank = -1, int32_t index = -1);
// A MISSILE_BOSS_ORNAMENTAL_BIG without its trail emitter on the path motion (as Create). Checker:
// a new entity.
void ArticleObjectMgr_CreateMissileNoSmoke(double scriptId, int32_t bank, int32_t index);
inline void ArticleCreateMissileNoSmoke(int32_t scriptId, int32_t bank, int32_t index) {
    ArticleObjectMgr_CreateMissileNoSmoke(scriptId, bank, index);
}
// A huge missile's sub-missile (index 1 to 4 of its split) on the path motion from `startFrame`,
// with the mark of a split: a one-flash mark of 100000 hit points and radius 3, lasting until 10
// frames before the motion ends. Checker: a new entity.
void ArticleObjectMgr_CreateHugeSubMissile(int32_t scriptId, KaMotion* path, float startFrame, int32_t index);
// An attack mark on every live article with the id; any type but the invisible one switches the
// article's attack on.
void ArticleObjectMgr_CreateAttackMark(int32_t scriptId, int32_t nodeIndex, int32_t type, float hp,
                                       float timeLimit, float radius, int32_t score,
                                       bool ownCollision = false, float x = 0.0f, float y = 0.0f,
                                       float z = 0.0f, float gaugeHp = -1.0f);
// The highlight border (colour and width) on every live article with the id, attack switched on.
void ArticleObjectMgr_CreateHighlightBorder(int32_t scriptId, float red = 1.0f, float green = 0.0f,
                                            float blue = 0.0f, float width = 0.8f);
// The first non-invisible mark of every live article with the id fades out. Checker: quietly.
void ArticleObjectMgr_FadeoutAttackMark(int32_t scriptId);
// The first live article's node position; 0 without one.
float ArticleObjectMgr_GetArticlePosX(int32_t scriptId);
float ArticleObjectMgr_GetArticlePosY(int32_t scriptId);
float ArticleObjectMgr_GetArticlePosZ(int32_t scriptId);
// Articles of the type in the list, destroyed ones included. No checker test.
int32_t ArticleObjectMgr_GetSpecArticleNum(int32_t type);
bool ArticleObjectMgr_HasAttackMark(int32_t scriptId);
// A live article with the id has HP above 0.
bool ArticleObjectMgr_IsAlive(int32_t scriptId);
bool ArticleObjectMgr_IsCoreAppear(int32_t scriptId);
bool ArticleObjectMgr_IsCoreBroken(int32_t scriptId);
// A live article with the id exists, whatever its HP.
bool ArticleObjectMgr_IsMissileAlive(int32_t scriptId);
// Every article with the id, live or not, leaves at once. Checker: a removed entity.
void ArticleObjectMgr_RemoveArticle(int32_t scriptId);
// With `all` false the invisible marks stay. Checker: quietly.
void ArticleObjectMgr_RemoveAttackMark(int32_t scriptId, bool all = true);
// The first live article with the id only.
void ArticleObjectMgr_RemoveHighlightBorder(int32_t scriptId);
void ArticleObjectMgr_SetEnableAttack(int32_t scriptId, bool enable);
void ArticleObjectMgr_SetEnableDamage(int32_t scriptId, bool enable);
void ArticleObjectMgr_SetEnableDamageByEnergyWave(int32_t scriptId, bool enable);
void ArticleObjectMgr_SetEndPos(int32_t scriptId, float x, float y, float z);
// The motion plays on the article's own model. Checker: the bank in slot 1.
void ArticleObjectMgr_SetMotion(int32_t scriptId, int32_t bank, int32_t index);
void ArticleObjectMgr_SetMotionFrame(int32_t scriptId, float frame);
void ArticleObjectMgr_SetMotionSpeed(int32_t scriptId, float speed);
// The motion plays on the path carrier (the life timer keeps running); articles without a carrier
// are left alone. Checker: the bank in slot 2.
void ArticleObjectMgr_SetPathMotion(int32_t scriptId, int32_t bank, int32_t index);
void ArticleObjectMgr_SetPathMotionSpeed(int32_t scriptId, float speed);
void ArticleObjectMgr_SetPosition(int32_t scriptId, float x = 0.0f, float y = 0.0f, float z = 0.0f);
// Degrees; each becomes degrees x 182.04443 truncated (16-bit angle units).
void ArticleObjectMgr_SetRotation(int32_t scriptId, float x = 0.0f, float y = 0.0f, float z = 0.0f);
void ArticleObjectMgr_SetSpecialWeaponTag(int32_t scriptId, int32_t kind, float value, float value2 = 0.0f);
void ArticleObjectMgr_SetStartPos(int32_t scriptId, float x, float y, float z);

// Debris with model `index` of bank `bank` (none when either is negative) on a new node under the
// scene root. Checker: a new entity.
void ArticleObjectMgr_CreateDebris(double scriptId, int32_t bank, int32_t index);
// A giant meteor on a new node under the scene root with its collision, at half size. The value is
// not read. Checker: a new entity.
void ArticleObjectMgr_CreateDivideMeteo(double scriptId, int32_t value);
// Some live crate hovers at its end point. No checker test.
bool ArticleObjectMgr_IsCrateFloating();
// The first live article with the id: a meteor's divide flag; false for other types.
bool ArticleObjectMgr_NeedDivide(int32_t scriptId);
// Without an id: the need-divide flag a giant meteor raised. No checker test.
bool ArticleObjectMgr_NeedDivide();
// The first live meteor or giant meteor with the id: its current camera-space position; 0 for
// other types or without one.
float ArticleObjectMgr_GetMeteoViewPosX(int32_t scriptId);
float ArticleObjectMgr_GetMeteoViewPosY(int32_t scriptId);
float ArticleObjectMgr_GetMeteoViewPosZ(int32_t scriptId);
// The energy wave last recorded on a giant meteor's destruction (-1 in a new play), and the
// need-divide flag read and cleared. No checker test.
int32_t ArticleMeteorolite_GetSafeEnergyId();
bool ArticleMeteorolite_IsDivideRequested();
void ArticleMeteorolite_ResetDivideRequest();
// The camera's debris sphere switched on (a previous one stays in the scene) and off. While the
// checker runs, nothing.
void CameraCollision_Create();
void CameraCollision_Remove();

// One frame of an explosion or shock wave (the weapons call it; no checker test).
void ArticleObjectMgr_ApplyEnergyWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                      float power, int32_t waveId, int32_t* hitBudget);
// Degrees to the 16-bit angle units of ArticleObjectMgr_SetRotation.
int32_t ArticleDegreesToAngle16(float degrees);
