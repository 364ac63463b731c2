// The Cragwheel actor: the evil Cragwheel's two gun bullets.
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/robot_actor_forms.h"

namespace {

constexpr int32_t kCragwheelTextureSet = 5;

}  // namespace

EnemyForm* EnemyForm_CRAGWHEEL_Create(Enemy* owner) {
    return new EnemyForm_CRAGWHEEL(owner);
}

EnemyForm_CRAGWHEEL::EnemyForm_CRAGWHEEL(Enemy* enemy)
    : EnemyForm_RobotActor(enemy, "EnemyForm_CRAGWHEEL", &EnemyForm_CRAGWHEEL_BodyPart::Get,
                           kCragwheelActorBank, kCragwheelActorModel, kCragwheelTextureSet) {}

void EnemyForm_CRAGWHEEL::CallProc(int32_t proc) {
    // Qualified: in a batch with the enemy procedure enumeration in view the plain names are ambiguous.
    if (proc == ::ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION ||
        proc == ::ENEMY_PROC_CUSTOM_FEIGN_ATTACK)
        FireCragwheelGunBullet(this, proc, "Cragwheel");
}
