// What the two forms of the tank-and-robot boss share: the process-wide HP gauge both feed, the
// attack-mark reaction (camera shake, explosion, script callback, voice), the harmless bullet the
// script fires at a point, and the body-part lookups over a form's table.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "scenegfx/math/ka_math_types.h"

class Enemy;
class UIHPGauge;

inline constexpr int32_t kThuddTypeId = 12;
inline constexpr int32_t kThuddTankTypeId = 13;
inline constexpr int32_t kThuddMarkHitSound = 0x80087;
inline constexpr int32_t kThuddExplodeSound = 0x30000;
inline constexpr float kThuddExplodeVolume = 0.7f;
inline constexpr int32_t kThuddFeignBulletEffect = 406;
// The HP a form takes over when the other form does not exist.
inline constexpr float kThuddFallbackHp = 1000.0f;

// The boss HP bar both forms feed; null while there is none.
extern UIHPGauge* g_ThuddHpGauge;

// The bar at the robot's maximum HP on a new node under the scene root; nothing when one exists,
// without an enemy or without a scene root.
void ThuddHpGauge_Create(const Enemy* enemy);
// Removes the bar from the scene and drops it; nothing without one.
void ThuddHpGauge_Destroy();
// Shows the enemy's HP (truncated, clamped to 0..its maximum) while the enemy's node is enabled.
void ThuddHpGauge_Feed(const Enemy* enemy);

// The shake vector of THUDD_ATTACKMARK_CAM_SHAKE_* for a mark at `distance` from the camera:
// frequency (read as an integer), amplitude and attenuation halved nearer than 10 units; w 1.
KaVector ThuddAttackMarkShake(float distance);
// A mark of the form was shot down: camera shake, explosion at the part, the script's
// <scriptName>_OnAttackMarkDefeated(part) when defined, and one of the ten voices.
void ThuddOnAttackMarkDefeated(EnemyForm_Humanoid* form, int32_t part, const char* scriptName);

// A visual bullet (common effect 406) from the muzzle to the target at the speed, on a new node
// under the scene root turned along the flight. Nothing without the root or the effect.
void BossFireFeignBullet(const KaVector& muzzle, const KaVector& target, float speed);
// The script's point-and-speed shot: with at least four extra parameters, target (EX_PARAM1..3)
// and speed EX_PARAM4; the muzzle is (0, 0.5, 0) on the part's posed node, placed by the form's
// node. False when the parameters are missing.
bool ThuddFeignAttackFromPart(EnemyForm_Humanoid* form, int32_t part);

// Lookups over a form's table: raw node ids pass through, unknown parts answer node 0.
int32_t ThuddBodyPartNode(const EnemyForm_Humanoid_BodyPart& table, int32_t part);
// Identity moved by the part's offset, then turned Z-X-Y by its angles (identity for raw ids).
void ThuddBodyPartOffsetMatrix(const EnemyForm_Humanoid_BodyPart& table, KaMatrix* out, int32_t part);
// The world matrix of the form's node (identity without one).
KaMatrix BossFormNodeWorld(const EnemyForm_Humanoid* form);
