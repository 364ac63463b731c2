/*
 * Describes one soldier type as data and makes it available to the form factory. The behaviour
 * comes from the E01 class; what differs is the set of traits built here, which the E03
 * constructor hands to its base. Registration gives the factory a pointer to the create function,
 * which makes a new form for the owner it is passed.
 */
#include "enemy/soldier/e03_form.h"

#include "enemy/enemy_form_factory.h"
#include "enemy/soldier/e01_body_parts.h"

// Built on the first call and returned by reference from then on, so E03 forms share one constant
// set and do not depend on the order in which the program's statics are set up.
const SoldierFormTraits& E03Traits() {
    static const SoldierFormTraits traits{.typeId = ENEMY_FORM_TYPE_E03,
                                          .modelBank = kE03ModelBank,
                                          .table = &E03BodyPartTable::Get,
                                          .eyeEffect = 96,
                                          .eyeCount = 4,
                                          .eyeParts = {3, 4, 27, 28},
                                          .dpTexGroup = 11,
                                          .dpTexLast = true,
                                          .hidesHeadCover = true,
                                          .ignoresDamageOnAttack = true,
                                          .hasShotReactionSwitch = false,
                                          .hasExplosionDeathFlag = false,
                                          .shieldKeyForm = "E03",
                                          .landingVolumeScale = 1.2f,
                                          .landingVolumeFloor = 0.7f,
                                          .explodeVolumeScale = 0.65f,
                                          .bodyShotDamageBonus = 0.0f,
                                          .quietExplosionScene = false,
                                          .notifiesWeaponKills = false,
                                          .raisesKillAchievement = false,
                                          .laserSightFalls = false,
                                          .shieldBlocksHurts = false,
                                          .laserSightBlastEffect = 164,
                                          .ragdollPoseByExplosionDeath = false,
                                          .deathHeadSkippedInStage2Scene5 = false};
    return traits;
}

EnemyForm* EnemyForm_E03_Create(Enemy* owner) {
    return new EnemyForm_E03(owner);
}

// Has to run before the factory is asked for this type.
void EnemyForm_E03_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_E03, &EnemyForm_E03_Create);
}
