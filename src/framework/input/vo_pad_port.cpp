/*
 * Turns one port's raw slot values into a 64-bit button mask and analog values. Construct must run
 * first; each Step then brings the port up if needed and rebuilds both outputs while it is active.
 * BuildButtons runs before BuildAnalog, which adds the hat's direction bits to the same mask.
 */
#include <cmath>
#include <cstring>

#include "framework/input/vo_pad_types.h"
#include "scenegfx/math/ka_math_scalar.h"

namespace {

// Covers what BuildButtons can set: fourteen low bits for ids 1 to 14, and 0x100 and 0x200 in the
// high word.
constexpr uint64_t kDefaultSupported = VoPadMask(0x3fff, 0x300);

int16_t Low16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// Leaves the port number, the raw slots and the repeat settings as they are.
void Reset(VoPadPort& port) {
    port.ClearStatus(VO_PAD_STATUS_ACTIVE);
    port.step = 0;
    port.buttons = 0;
    port.supported = 0;
    port.defaultSupported = 0;
    port.supportLevel = 0;
    std::memset(port.analogPresent, 0, sizeof(port.analogPresent));
    std::memset(port.defaultAnalogPresent, 0, sizeof(port.defaultAnalogPresent));
    port.reserved = 0;
}

}  // namespace

void VoPadPort::Construct(int number) {
    std::memset(this, 0, sizeof(*this));
    port = static_cast<uint8_t>(number);
    repeatContinue = 1;
    supportRequireLevel = 1;
    // A hat value of 0 is a real direction, so the centered state needs -1.
    slot[VO_PAD_ACTION_HAT] = -1;
}

// The cases fall through on purpose: a new port at step 0 goes through reset, defaults and
// activation to 1001 in a single call and then stays there. An unknown step becomes -1, which
// lands in the default case again, so the port keeps returning 0.
int32_t VoPadPort::Step() {
    switch (step) {
        case 1002:
            step = 1003;
            [[fallthrough]];
        case 0:
        case 1003:
            Reset(*this);
            [[fallthrough]];
        case 300:
            defaultSupported = kDefaultSupported;
            std::memset(defaultAnalogPresent, 1, sizeof(defaultAnalogPresent));
            step = 301;
            supportLevel = 1;
            [[fallthrough]];
        case 301:
        case 1000:
            SetStatus(VO_PAD_STATUS_RESTARTED | VO_PAD_STATUS_ACTIVE);
            supported = defaultSupported;
            std::memcpy(analogPresent, defaultAnalogPresent, sizeof(analogPresent));
            step = 1001;
            [[fallthrough]];
        case 1001:
            if (IsActive()) {
                buttons = 0;
                BuildButtons();
                BuildAnalog();
            }
            return 1;
        default:
            step = -1;
            return 0;
    }
}

void VoPadPort::BuildButtons() {
    if (!IsActive()) return;
    uint32_t low = 0;
    uint32_t high = 0;
    for (int id = 1; id <= 14; ++id) {
        if (slot[id] != 0) low |= 1u << (id - 1);
    }
    if (slot[VO_PAD_ACTION_L2] != 0) high |= 0x100;
    if (slot[VO_PAD_ACTION_R2] != 0) high |= 0x200;
    buttons |= VoPadMask(low, high);
}

void VoPadPort::BuildAnalog() {
    analog[0] = static_cast<int16_t>(-slot[VO_PAD_ACTION_AXIS1_UD]);
    analog[1] = static_cast<int16_t>(slot[VO_PAD_ACTION_AXIS1_LR]);
    analog[2] = static_cast<int16_t>(-slot[VO_PAD_ACTION_AXIS2_UD]);
    analog[3] = static_cast<int16_t>(slot[VO_PAD_ACTION_AXIS2_LR]);
    for (int i = 4; i <= 7; ++i) analog[i] = static_cast<int16_t>(slot[65 + i]);
    analog[8] = static_cast<int16_t>(slot[73]);
    analog[9] = static_cast<int16_t>(-slot[73]);
    analog[10] = static_cast<int16_t>(slot[74]);
    analog[11] = static_cast<int16_t>(-slot[74]);

    int32_t hat = slot[VO_PAD_ACTION_HAT];
    // Only the low 16 bits decide, so both -1 and 65535 mean centered.
    if ((hat & 0xFFFF) == 0xFFFF) {
        analog[12] = analog[13] = analog[14] = 0;
        return;
    }
    int16_t hundredths = Low16(hat);
    analog[12] = hundredths;
    // Hundredths of a degree become radians, then angle units of 65536 per turn. A hat at 9000 is
    // 90 degrees or about 16384 units, giving x near 127 and y 0, which sets only bit 0x8.
    float units = static_cast<float>(hundredths) / 100.0f * 0.017453292f * 10430.378f;
    int32_t angle = static_cast<int32_t>(units);
    int16_t x = static_cast<int16_t>(std::trunc(127.0f * KaMathSinAng(angle)));
    int16_t y = static_cast<int16_t>(std::trunc(127.0f * KaMathCosAng(angle)));
    analog[14] = x;
    analog[13] = y;
    uint32_t low = 0;
    // These are the bits BuildButtons gives to ids 1 to 4; a diagonal sets two of them.
    if (x > 0) low |= 0x8;
    if (x < 0) low |= 0x4;
    if (y > 0) low |= 0x1;
    if (y < 0) low |= 0x2;
    buttons |= low;
}
