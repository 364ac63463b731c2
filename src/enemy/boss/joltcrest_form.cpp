/*
 * Builds the JoltCrest boss on top of EnemyForm_NamedBoss and adds its cannon sound, its reaction
 * to explosion waves and a feigned shot. The script reaches the shot through CallProc, with its
 * node, target and speed passed in the numbered script parameters. Waves go to the attack marks
 * and not to the enemy's HP.
 */
#include <cmath>

#include "enemy/boss/echopulse_form.h"
#include "enemy/boss/thudd_shared.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/named_robot_kit.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace {

constexpr const char* kJoltCrestWaveKey = "ENEMY_JOLTCREST_HIT_BY_ENERGY_WAVE_PERCENT";

}  // namespace

EnemyForm* EnemyForm_JOLTCREST_Create(Enemy* owner) {
    return new EnemyForm_JOLTCREST(owner);
}

// The model is created while the base is being built, so the texture set can be applied to it
// here. The enemy settings are skipped for a null enemy.
EnemyForm_JOLTCREST::EnemyForm_JOLTCREST(Enemy* enemy)
    : EnemyForm_NamedBoss(enemy, CreateEnemyModel(enemy, nullptr, kJoltCrestBank, 0), &EnemyForm_JOLTCREST_BodyPart::Get,
                          1.3f) {
    if (enemy != nullptr) {
        enemy->SetKillable(0);
        enemy->SetEnergyWaveDamage(1);
    }
    DPTex_Apply(this, kJoltCrestTextureSet);
}

// Adds the sound for attack 23 only; the base then deals the damage, asking AttackDamageKind,
// which answers 1 for that attack and 5 for others.
void EnemyForm_JOLTCREST::Attack(int32_t kind) {
    if (kind == kJoltCrestCannonAttack) SoundMgr_PlaySE(kJoltCrestCannonSound, 1.0f);
    EnemyForm_NamedBoss::Attack(kind);
}

void EnemyForm_JOLTCREST::CallProc(int32_t proc) {
    if (proc == ENEMY_PROC_FEIGN_ATTACK_TO_COBOT) FireFeignBullet();
}

void EnemyForm_JOLTCREST::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                             float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kJoltCrestWaveKey, direction, kind, energy, waveId, reaction);
}

bool EnemyForm_JOLTCREST::FireFeignBullet() {
    const double node = static_cast<double>(GetExParamNumber(5));
    // The range is tested on the double, before the cast to an integer. NaN needs the isfinite
    // test, since it would pass both comparisons.
    if (!std::isfinite(node) || node < 0.0 || node >= static_cast<double>(GetNodeCount())) {
        VoPrintf("[JoltCrest]feign bullet refused: node %g is not a node of the model\n", node);
        return false;
    }
    const KaVector target{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f};
    KaMatrix pose, placed;
    GetNodeMatrix(&pose, static_cast<int32_t>(node), 1);
    const KaMatrix world = BossFormNodeWorld(this);
    // Node pose first, then the form's world matrix; the muzzle position is then the translation
    // in elements 12 to 14.
    KaMatrixMultiplyAffine(&placed, &pose, &world);
    BossFireFeignBullet(KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f}, target, GetExParamNumber(4));
    return true;
}
