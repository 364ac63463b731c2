// Special-item kinds. Stage scripts name them by the enumerators' own names.
#pragma once

namespace vfx {

// Special-item kinds; 2 to 5 switch the collecting player to a weapon, 6 adds ITEM_SCORE.
enum SpecialWeaponTag : int {
    SWT_None = -1,
    SWT_SuperTripleshot,
    SWT_PickedItem,
    SWT_Gatling,
    SWT_MiniMissile,
    SWT_LaserSight,
    SWT_MachineGun,
    SWT_Score,
    SWT_MAX,
};

}  // namespace vfx
