/*
 * Fires a shell by preparing a real shot from the stored target, player and power, then launching
 * a bullet from the origin of the shot's camera-space frame.
 */
#include "enemy/weapon/weapon_cannon.h"

#include "enemy/enemy_form.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/light_gun_aim.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "scenegfx/math/ka_vector.h"

WeaponCannon::WeaponCannon(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : SceneObj(""), m_Form(form), m_BodyPart(bodyPart) {
    AttachWeaponToBodyPart(this, form, bodyPart, offset);
}

void WeaponCannon::Attack(int32_t kind) {
    RealShot shot = PrepareRealShot(GetNode(), m_Form, m_TargetPoint, m_TargetPlayer, m_AttackPower,
                                    CannonSideCounters());
    // The damage is cleared after the preparation, so a harmless shell still gets its aim and
    // player in the usual way.
    if (kind == kHarmlessAttackKind) shot.damage = 0;
    const KaVector origin{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector start;
    KaVecTransformCoord(&start, &shot.cameraFrame, &origin);
    LaunchRealShot(shot, new CannonBullet(start, shot.aim, shot.player, shot.damage,
                                          m_Form != nullptr ? m_Form->GetTypeId() : 0));
}
