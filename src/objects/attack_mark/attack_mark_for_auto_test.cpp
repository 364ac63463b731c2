/*
 * Runs the ordinary mark update first and then, unless the mark is defeated, feeds it a player
 * shot along negative Z with a zeroed contact.
 */
#include "objects/attack_mark/attack_mark_for_auto_test.h"

#include "player/shot_hit_info.h"

void AttackMarkForAutoTest::Update() {
    AttackMark::Update();
    if (IsDefeated()) return;
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = kAutoTestShotDamage;
    shot.direction[2] = -1.0f;
    HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
}
