// The pieces every named robot form shares (the Tuskfang, the evil copies, the mark carrier, the
// flyers and the bosses): the camera shake at a part, the stage script's mark-defeated callback,
// the random body-hit sound, the explosion wave that wears down the attack marks, the hurt-motion
// timings read from a script table, the boss HP gauge and the reduced collision mask of the part
// bodies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "game/script_statement.h"
#include "scenegfx/math/ka_math_types.h"

class Enemy;
class RigidBody;
class UIHPGauge;

// Mask bits the named robots take off their part bodies (two groups they must not meet).
inline constexpr uint32_t kNamedPartMaskRemoved = 0x8000u | 0x800000u;
inline constexpr uint32_t kNamedPartMask = kHumanoidPartMask & ~kNamedPartMaskRemoved;

// How the camera distance of the shaking part scales the shake.
enum class NamedShakeRule : int32_t {
    HalfWhenNear,     // halved when nearer than 10 units
    QuarterWhenFar,   // quartered when farther than 12 units (the evil Valorin)
};

struct NamedCameraShake {
    KaVector vector{0.0f, 0.0f, 0.0f, 1.0f};
    float frames = 0.0f;
};

// The shake of the five keys <prefix>_CAM_SHAKE_FREQUENCY (read as an integer), _AMPLITUDE,
// _ATTENUATION, _RATE (factor of the three components) and _FRAME (duration), scaled for a part at
// `distance` from the camera; w stays 1.
NamedCameraShake BuildNamedCameraShake(const char* prefix, float distance, NamedShakeRule rule);
// The centre of the part's volume in the world: offset x posed node x the form node's world.
KaVector NamedPartWorldPosition(EnemyForm_Humanoid* form, int32_t part);
// A point on a model node in the world: translation (offset) x the node's posed matrix x the form
// node's world matrix (the identity without a form node).
KaVector NamedMuzzlePoint(const EnemyForm_Humanoid* form, int32_t node, const KaVector& offset);
// Shakes the game camera (parameter 512, kind 6, no delay) for the part.
void NamedShakeCameraAtPart(EnemyForm_Humanoid* form, int32_t part, const char* prefix,
                            NamedShakeRule rule = NamedShakeRule::HalfWhenNear);

// "<name>_OnAttackMarkDefeated(<part>)"; false (out empty) when it does not fit.
bool FormatAttackMarkDefeatedStatement(char (&out)[SCRIPT_STATEMENT_SIZE], const char* scriptName, int32_t part);
// Runs the callback when the script defines the global <name>_OnAttackMarkDefeated; true when run.
bool RunAttackMarkDefeatedCallback(const char* scriptName, int32_t part);

// One of the ten body-hit sounds 0x40001..0x4000A at random, volume 1.3.
void PlayNamedBodyHitSound();

// An explosion wave on the form's attack marks: nothing for a wave that hit the enemy before or
// while its HP is 0 or less; otherwise the form keeps the wave's explosion-effect flag, every mark
// loses the percent of `percentKey` (read per mark) and the players' shock wave opens when any
// mark reports itself defeated. The enemy's HP is left alone. True when the wave was taken.
bool ApplyExplosionWaveToMarks(EnemyForm_Humanoid* form, const char* percentKey, const float direction[3],
                               int32_t kind, float energy, int32_t waveId, int32_t reaction);

// Entry k of the hurt table `table` for a hurt code (act = code / 10, round = code % 10 or 1 for 0);
// 0 for a missing table, act, round or entry and for a value that is not a finite number. Every probe clears its result global first, so a
// failing statement reads 0 and never an earlier call's value.
float GetNamedHurtMotionParam(const char* table, int32_t code, int32_t k);

// The boss HP bar of a named form, on a node under the form's own node.
class NamedBossGauge {
public:
    NamedBossGauge() = default;
    ~NamedBossGauge() { Destroy(); }
    NamedBossGauge(const NamedBossGauge&) = delete;
    NamedBossGauge& operator=(const NamedBossGauge&) = delete;

    // Kind 2 with the enemy's maximum HP as both values; nothing when one exists or without a
    // form node.
    void Create(EnemyForm_Humanoid* form);
    // Removes the bar from the scene and lets it go; nothing without one.
    void Destroy();
    // Shows the enemy's HP truncated and clamped to 0..its maximum (truncated).
    void Sync(const Enemy* enemy);
    UIHPGauge* Get() const { return m_Gauge; }

private:
    UIHPGauge* m_Gauge = nullptr;
};

// The gauge value for an HP and a maximum HP: truncated, negative (and NaN) to 0, capped at the
// truncated maximum.
uint32_t NamedGaugeValue(float hp, float maxHp);

// A part body of the record with the reduced mask, attached to the enemy as the part's collision;
// the caller takes the returned reference. Null for a record without shape.
RigidBody* NewNamedPartBody(Enemy* enemy, int32_t part, const BodyPartRecord& record);
// Clears the two removed bits on every body (the humanoid switch restores the full mask).
void ClearNamedPartMaskBits(const EnemyForm_Humanoid::PartBodyMap& bodies);

// The attack-mark anchor of the named tables: the form, the part's node and the identity moved by
// the part's offset and turned by its angles in X-Y-Z order.
void NamedAttackMarkAnchor(EntityObj* form, const EnemyForm_Humanoid_BodyPart& table, int32_t part,
                           EntityObj** entity, int32_t* node, KaMatrix* matrix);
