// Raw DirectInput states turned into the runtime devices' records.
#include <cstring>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_dik.h"

namespace {

// The code is used as an index into a 256-byte record, so entries must keep it between 0 and 255.
struct RuntimeKey {
    int32_t code;
    uint8_t scanCode;
};

// Runtime key code -> DirectInput scan code; every other code is never set.
constexpr RuntimeKey kRuntimeKeys[] = {
    {0, DIK_0},          {1, DIK_1},          {2, DIK_2},         {3, DIK_3},         {4, DIK_4},
    {5, DIK_5},          {6, DIK_6},          {7, DIK_7},         {8, DIK_8},         {9, DIK_9},
    {10, DIK_NUMPAD0},   {11, DIK_NUMPAD1},   {12, DIK_NUMPAD2},  {13, DIK_NUMPAD3},  {14, DIK_NUMPAD4},
    {15, DIK_NUMPAD5},   {16, DIK_NUMPAD6},   {17, DIK_NUMPAD7},  {18, DIK_NUMPAD8},  {19, DIK_NUMPAD9},
    {20, DIK_A},         {21, DIK_B},         {22, DIK_C},        {23, DIK_D},        {24, DIK_E},
    {25, DIK_F},         {26, DIK_G},         {27, DIK_H},        {28, DIK_I},        {29, DIK_J},
    {30, DIK_K},         {31, DIK_L},         {32, DIK_M},        {33, DIK_N},        {34, DIK_O},
    {35, DIK_P},         {36, DIK_Q},         {37, DIK_R},        {38, DIK_S},        {39, DIK_T},
    {40, DIK_U},         {41, DIK_V},         {42, DIK_W},        {43, DIK_X},        {44, DIK_Y},
    {45, DIK_Z},         {50, DIK_RETURN},    {51, DIK_SPACE},    {52, DIK_ESCAPE},   {53, DIK_LSHIFT},
    {54, DIK_RSHIFT},    {55, DIK_LCONTROL},  {56, DIK_RCONTROL}, {57, DIK_UP},       {58, DIK_DOWN},
    {59, DIK_LEFT},      {60, DIK_RIGHT},     {61, DIK_INSERT},   {62, DIK_DELETE},   {63, DIK_HOME},
    {64, DIK_END},       {65, DIK_PRIOR},     {66, DIK_NEXT},     {80, DIK_F1},       {81, DIK_F2},
    {82, DIK_F3},        {83, DIK_F4},        {84, DIK_F5},       {85, DIK_F6},       {86, DIK_F7},
    {87, DIK_F8},        {88, DIK_F9},        {89, DIK_F10},      {90, DIK_F11},      {91, DIK_F12},
    {92, DIK_F13},       {93, DIK_F14},       {94, DIK_F15},
};

}  // namespace

uint8_t QmxInputScanCodeOfKey(int32_t code) {
    for (const RuntimeKey& key : kRuntimeKeys) {
        if (key.code == code) return key.scanCode;
    }
    // 0 can stand for no key here, since no entry has the scan code 0.
    return 0;
}

// Raw is indexed by scan code, the record by runtime code. DirectInput marks a held key with bit
// 0x80, so a byte ends up as 0x80 or 0. The record is cleared before raw is read, so the two
// arrays must not overlap.
void QmxInputKeyboardRecordFromRaw(const uint8_t raw[256], uint8_t record[256]) {
    std::memset(record, 0, QMX_KEY_CODES);
    for (const RuntimeKey& key : kRuntimeKeys) record[key.code] = raw[key.scanCode] & 0x80;
}

// DirectInput gives the angle in hundredths of a degree, clockwise from up. A shared bound sets
// two bits, so 4500 is up and right; the centred value 0xFFFFFFFF falls in no range and gives 0.
uint32_t QmxInputPovDirections(uint32_t pov) {
    uint32_t bits = 0;
    // 31500 lies on the far side of 0, so the test against 4500 cannot catch it.
    if (pov == 31500 || pov <= 4500) bits |= QMX_PAD_UP;
    if (pov >= 4500 && pov <= 13500) bits |= QMX_PAD_RIGHT;
    if (pov >= 13500 && pov <= 21500) bits |= QMX_PAD_DOWN;
    if (pov >= 21500 && pov <= 31500) bits |= QMX_PAD_LEFT;
    return bits;
}

void QmxInputPadRecordFromRaw(const DIJOYSTATE& raw, QmxPadState* record) {
    uint32_t bits = QmxInputPovDirections(raw.rgdwPOV[0]);
    for (int32_t button = 0; button < QMX_PAD_BUTTONS; ++button) {
        if (raw.rgbButtons[button] & 0x80) bits |= kQmxPadButtonBits[button];
    }
    record->bits = bits;
    record->axes[0] = raw.lX;
    // DirectInput's Y values grow downwards, so the sign is turned to make up positive. Negating
    // in 64 bits avoids the signed overflow that -2147483648 would cause in 32.
    record->axes[1] = static_cast<int32_t>(-static_cast<int64_t>(raw.lY));
    record->axes[2] = raw.lZ;
    record->axes[3] = static_cast<int32_t>(-static_cast<int64_t>(raw.lRz));
}
