// Auto-panel, character-info and quick-time event kinds. Stage scripts name them by the enumerators' own names.
#pragma once

namespace ui {

// Kinds that UICreateAutoUI takes; any other value creates nothing.
enum AutoUIType : int {
    AUTOUI_LEVER_RESULT = 0,
    AUTOUI_DROP_MASK,
    AUTOUI_BEATGAME_RESULT,
    AUTOUI_ENUM_MAX,
};

// Character-info kinds: the allied characters (0-3), then the hostile ones.
enum CharacterIntroType : int {
    CIT_ORDANIX_ZEPHYRKIN = 0,
    CIT_ORDANIX_VALORIN,
    CIT_ORDANIX_CRAGWHEEL,
    CIT_VASK,
    CIT_MORVANE_JOLTCREST,
    CIT_MORVANE_TUSKFANG,
    CIT_MORVANE_MRVN_SHIP,
    CIT_MORVANE_GORVEX,
    CIT_MORVANE_SKELDRA,
    CIT_EVIL_ZEPHYRKIN,
    CIT_MORVANE_AEROLIS,
    CIT_MORVANE_VOIDSHRIEK,
    CIT_MORVANE_TEMPESTCRASHER,
    CIT_MORVANE_TYRANTOR,
    CIT_MORVANE_UNKNOWN,
    CIT_MAX,
};

// Quick-time event kinds.
enum QteType : int {
    ENUM_QTE_TYPE_NULL = 0,
    ENUM_QTE_TYPE_PRESS_START,
    ENUM_QTE_TYPE_DIRECTION,
    ENUM_QTE_TYPE_MAX,
};

}  // namespace ui
