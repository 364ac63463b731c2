/*
 * Builds the shared instance on the first call; C++ runs this static initialisation once, even
 * across threads.
 */
#include "enemy/weapon/weapon_none_object.h"

WeaponNoneObject* WeaponNoneObject::GetInstance() {
    static WeaponNoneObject* const instance = new WeaponNoneObject();
    return instance;
}
