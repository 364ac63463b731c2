// Weapon kinds, player selectors, screen halves and partner-robot kinds. Stage scripts name them by the enumerators' own names.
#pragma once

namespace player {

// Player weapon kinds.
enum WeaponType : int {
    WT_Gatling = 0,
    WT_MiniMissile,
    WT_Lightening,
    WT_Laser,
    WT_Default,
    WT_Snipe,
    WT_MachineGun,
    WT_LaserSight,
    WT_GatlingViewSpace,
    WT_Max,
};

// Player selectors: the two players, both, or none.
enum PlayerId : int {
    PID_Non = -1,
    PID_One,
    PID_Two,
    PID_Both,
    PID_MAX,
};

// Screen halves.
enum ScreenSide : int {
    SCREEN_SIDE_UNKNOW = -1,
    LEFT_HALF_SCREEN,
    RIGHT_HALF_SCREEN,
    WHOLE_SCREEN,
};

// Partner-robot kinds.
enum PartnerType : int {
    PARTNER_TYPE_NONE = 0,
    PARTNER_TYPE_ZEPHYRKIN_ROBOT,
    PARTNER_TYPE_ZEPHYRKIN_CAR,
    PARTNER_TYPE_CRAGWHEEL_ROBOT,
    PARTNER_TYPE_CRAGWHEEL_CAR,
    PARTNER_TYPE_VALORIN_ROBOT,
    PARTNER_TYPE_VALORIN_CAR,
    PARTNER_TYPE_MAX,
};

}  // namespace player
