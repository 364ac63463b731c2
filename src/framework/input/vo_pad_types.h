// Records of the pad layer: the port record, the analog filter record and the tables' entries.
#pragma once

#include <cstdint>

inline constexpr int VO_PAD_PORT_COUNT = 4;
inline constexpr int VO_PAD_ANALOG_COUNT = 15;
// Slots are indexed by action id, so this is the highest id, 75, plus one.
inline constexpr int VO_PAD_SLOT_COUNT = 76;
// Must match the rows of g_VoPadActions; InitInput also derives the size of the action data from
// it.
inline constexpr int VO_PAD_ACTION_COUNT = 38;
inline constexpr int VO_PAD_KEYMAP_MAX = 256;

// Port status bits.
inline constexpr uint8_t VO_PAD_STATUS_BUILT = 0x04;
inline constexpr uint8_t VO_PAD_STATUS_RESTARTED = 0x20;
inline constexpr uint8_t VO_PAD_STATUS_ACTIVE = 0x40;
// Set on the ports once InitInput has succeeded and cleared by ReleaseDevices.
inline constexpr uint8_t VO_PAD_STATUS_INPUT_READY = 0x80;

// Action ids that the device data carries.
inline constexpr int VO_PAD_ACTION_UP = 1;
// The four direction ids must stay consecutive from 1: HandleRecord subtracts 1 to get an index
// from 0 to 3, and SetDirection finds opposite directions by the lowest bit.
inline constexpr int VO_PAD_ACTION_DOWN = 2;
inline constexpr int VO_PAD_ACTION_LEFT = 3;
inline constexpr int VO_PAD_ACTION_RIGHT = 4;
inline constexpr int VO_PAD_ACTION_L2 = 41;
inline constexpr int VO_PAD_ACTION_R2 = 42;
// This slot and the next have two sources, the axis itself and the digital directions through
// SetDirection; the later record wins.
inline constexpr int VO_PAD_ACTION_AXIS1_UD = 65;
inline constexpr int VO_PAD_ACTION_AXIS1_LR = 66;
inline constexpr int VO_PAD_ACTION_AXIS2_UD = 67;
inline constexpr int VO_PAD_ACTION_AXIS2_LR = 68;
inline constexpr int VO_PAD_ACTION_HAT = 75;

// A 64-bit button mask as its two words.
struct VoPadBits {
    uint32_t low;
    uint32_t high;
};

// The cast must come before the shift, because shifting a 32-bit value by 32 is undefined. Low 0x1
// and high 0x8 give 0x800000001.
constexpr uint64_t VoPadMask(uint32_t low, uint32_t high) {
    return static_cast<uint64_t>(high) << 32 | low;
}

// The first six fields have the same order and types as VoPadAnalogDefault.
struct VoPadAnalog {
    int16_t center;
    int16_t deadZone;
    int16_t hysteresis;
    int16_t threshold;
    uint64_t positiveBits;
    uint64_t negativeBits;
    int16_t value;
    int16_t filtered;
    float scaled;
    float scaledFiltered;
};

struct VoPadScale {
    int16_t inMin;
    int16_t inMax;
    float outMin;
    float outMax;
};

struct VoPadCombo {
    uint32_t maskLow;
    uint32_t maskHigh;
    uint32_t outputLow;
    uint32_t outputHigh;
};

struct VoPadKeyMap {
    uint32_t scanCode;
    uint32_t bits;
};

struct VoPadPort {
    uint8_t port;
    uint8_t spare;
    uint8_t status;
    uint8_t reserved;
    int16_t step;
    int32_t repeatContinue;
    uint64_t buttons;
    int16_t analog[VO_PAD_ANALOG_COUNT];
    uint64_t supported;
    uint8_t analogPresent[VO_PAD_ANALOG_COUNT];
    uint64_t defaultSupported;
    uint8_t defaultAnalogPresent[VO_PAD_ANALOG_COUNT];
    int32_t supportLevel;
    int32_t supportRequireLevel;
    // Written by HandleRecord, indexed by action id. Buffered data reports changes only, so a slot
    // must keep its value until the next record for it arrives.
    int32_t slot[VO_PAD_SLOT_COUNT];

    // Everything as the server's constructor leaves it.
    void Construct(int number);

    bool IsRestarted() const { return (status & VO_PAD_STATUS_RESTARTED) != 0; }
    bool IsActive() const { return (status & VO_PAD_STATUS_ACTIVE) != 0; }
    bool IsInputReady() const { return (status & VO_PAD_STATUS_INPUT_READY) != 0; }
    void SetStatus(uint8_t bits) { status |= bits; }
    // The complement is computed as an int; the cast cuts it back to the eight status bits.
    void ClearStatus(uint8_t bits) { status &= static_cast<uint8_t>(~bits); }
    // True if at least one of the given bits is supported, not only if all are; an empty mask
    // gives false.
    bool IsSupported(uint32_t low, uint32_t high) const { return (supported & VoPadMask(low, high)) != 0; }
    bool HasAnalog(int i) const { return i >= 0 && i < VO_PAD_ANALOG_COUNT && analogPresent[i] != 0; }
    // An index out of range reads as 0, the same as an analog at 0; HasAnalog tells the two apart.
    int16_t GetAnalog(int i) const { return i >= 0 && i < VO_PAD_ANALOG_COUNT ? analog[i] : 0; }
    uint64_t GetButtons() const { return buttons; }
    int32_t GetSupportLevel() const { return supportLevel; }
    int32_t GetSupportRequireLevel() const { return supportRequireLevel; }
    void SetSupportRequireLevel(int32_t level) { supportRequireLevel = level; }
    int32_t GetRepeatContinue() const { return repeatContinue; }
    void SetRepeatContinue(int32_t value) { repeatContinue = value; }
    void SetPort(int number) { port = static_cast<uint8_t>(number); }

    // The port's per-frame step machine; 1, or 0 for an unknown step value.
    int32_t Step();
    void BuildButtons();
    void BuildAnalog();
};
