/*
 * Supplies the fixed data of the pad layer. InitInput hands the action table to DirectInput; a
 * row's id comes back in the device records, where HandleRecord uses it as a slot index. The
 * analog default and scale tables run in parallel, one row per analog index, while the combination
 * and key tables carry no length and end in a zero row.
 */
#include "framework/input/vo_pad_tables.h"

// DirectInput files saved mappings under this id, so changing it leaves mappings saved earlier
// unused.
const GUID g_VoPadActionMapGuid = {
    0xA1BEE1E6, 0xE0C6, 0x49FA, {0xA2, 0x42, 0x1C, 0xCD, 0x91, 0x3F, 0xBD, 0x21}};

namespace {

// The fields not set here stay zero until DirectInput fills in the device and object that it maps
// to the action.
constexpr DIACTIONA Action(uintptr_t id, DWORD semantic, const char* name) {
    DIACTIONA action{};
    action.uAppData = id;
    action.dwSemantic = semantic;
    action.dwFlags = 0;
    action.lptszActionName = name;
    return action;
}

}  // namespace

// An id may stand in several rows with different semantics: both rows with id 5 end in slot 5. New
// ids must lie in the ranges that HandleRecord accepts. Keep the row count equal to
// VO_PAD_ACTION_COUNT, since missing rows would become zeroed actions that are still counted in
// the format.
DIACTIONA g_VoPadActions[VO_PAD_ACTION_COUNT] = {
    Action(65, 0x09010202, "Axis1 Up/Down"),
    Action(66, 0x09008201, "Axis1 Left/Right"),
    Action(67, 0x09018203, "Axis2 Up/Down"),
    Action(68, 0x09024204, "Axis2 Left/Right"),
    Action(1, 0x090144E0, "UP      (Forward)"),
    Action(2, 0x090144E8, "DOWN    (Backward)"),
    Action(3, 0x0900C4E4, "LEFT    (Rotate Left)"),
    Action(4, 0x0900C4EC, "RIGHT   (Rotate Right)"),
    Action(5, 0x09000403, "A       (Strike)"),
    Action(6, 0x09000406, "B       (Jump)"),
    Action(8, 0x09000401, "X       (Shoot)"),
    Action(9, 0x09000405, "Y       (Dash)"),
    Action(11, 0x09000402, "L       (Camera)"),
    Action(41, 0x09000407, "L2      (Fire)"),
    Action(12, 0x09004409, "R       (Lock on)"),
    Action(42, 0x09004408, "R2      (Lock on Select)"),
    Action(13, 0x090004FD, "START   (Menu)"),
    Action(14, 0x09000404, "SELECT  (Select)"),
    Action(7, 0x0900440A, "C       (Ext0)"),
    Action(10, 0x0900440B, "Z       (Ext1)"),
    Action(75, 0x09004601, "HatSwitch"),
    Action(1, 0x810004C8, "Up"),
    Action(2, 0x810004D0, "Down"),
    Action(3, 0x810004CB, "Left"),
    Action(4, 0x810004CD, "Right"),
    Action(5, 0x8100041E, "A"),
    Action(6, 0x81000430, "B"),
    Action(7, 0x8100042E, "C"),
    Action(8, 0x8100042D, "X"),
    Action(9, 0x81000415, "Y"),
    Action(10, 0x8100042C, "Z"),
    Action(11, 0x810004C9, "L1"),
    Action(12, 0x810004D1, "R1"),
    Action(13, 0x81000439, "Start"),
    Action(14, 0x81000401, "Escape"),
    Action(66, 0x82000300, "Rotate left/right"),
    Action(65, 0x82000304, "Move"),
    Action(67, 0x82000308, "Up/Down"),
};

// The masks use the high word only: VoPadMask(0, 0x1) is 0x100000000. Rows 0 to 3, 13 and 14 have
// direction bits; the others have none.
const VoPadAnalogDefault g_VoPadAnalogDefaults[VO_PAD_ANALOG_COUNT] = {
    {0, 16, 2, 64, VoPadMask(0, 0x1), VoPadMask(0, 0x2)},
    {0, 16, 2, 64, VoPadMask(0, 0x8), VoPadMask(0, 0x4)},
    {0, 16, 2, 64, VoPadMask(0, 0x10), VoPadMask(0, 0x20)},
    {0, 16, 2, 64, VoPadMask(0, 0x80), VoPadMask(0, 0x40)},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 128, 0, 0},
    {0, 0, 2, 64, 0, 0},
    {0, 16, 2, 64, VoPadMask(0, 0x1000), VoPadMask(0, 0x2000)},
    {0, 16, 2, 64, VoPadMask(0, 0x8000), VoPadMask(0, 0x4000)},
};

// Row 12 is the one-sided case, with input from 0 to 127 and output from 0 to 1.
const VoPadScale g_VoPadScales[VO_PAD_ANALOG_COUNT] = {
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
    {0, 127, 0.0f, 1.0f},     {-128, 127, -1.0f, 1.0f}, {-128, 127, -1.0f, 1.0f},
};

// Each output is a bit of its own, from bit 24 to bit 31. A zero high mask alone does not end the
// table, as the first two rows show.
const VoPadCombo g_VoPadDefaultCombos[] = {
    {0xa0, 0, 0x01000000, 0},      {0x110, 0, 0x02000000, 0},    {0x400, 0x500, 0x04000000, 0},
    {0x800, 0xa00, 0x08000000, 0}, {0x1, 0x1011, 0x10000000, 0}, {0x2, 0x2022, 0x20000000, 0},
    {0x4, 0x4044, 0x40000000, 0},  {0x8, 0x8088, 0x80000000, 0}, {0, 0, 0, 0},
};

// Each key has its own bit, so the bits of several keys can be combined without clashing. Add new
// keys before the zero row.
const VoPadKeyMap g_VoPadDefaultKeyMap[] = {
    {0x1e, 0x10},  {0x30, 0x20},  {0x2e, 0x40},   {0x2d, 0x80},   {0x15, 0x100},
    {0x2c, 0x200}, {0x26, 0x400}, {0x13, 0x800},  {0xc8, 0x1},    {0xd0, 0x2},
    {0xcb, 0x4},   {0xcd, 0x8},   {0x1c, 0x1000}, {0x0e, 0x2000}, {0, 0},
};
