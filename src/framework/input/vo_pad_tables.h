// The pad layer's fixed tables: the action map, the default analog records, the scale table, the
// default combination table and the default key map.
#pragma once

#include "framework/input/vo_pad_types.h"
#include "platform/dinput/dinput.h"

struct VoPadAnalogDefault {
    int16_t center;
    int16_t deadZone;
    int16_t hysteresis;
    int16_t threshold;
    uint64_t positiveBits;
    uint64_t negativeBits;
};

extern const GUID g_VoPadActionMapGuid;
// Mutable: the device manager writes each action's mapping into it.
extern DIACTIONA g_VoPadActions[VO_PAD_ACTION_COUNT];
extern const VoPadAnalogDefault g_VoPadAnalogDefaults[VO_PAD_ANALOG_COUNT];
extern const VoPadScale g_VoPadScales[VO_PAD_ANALOG_COUNT];
// Ended by an entry whose two masks are 0.
extern const VoPadCombo g_VoPadDefaultCombos[];
// Ended by {0, 0}.
extern const VoPadKeyMap g_VoPadDefaultKeyMap[];
