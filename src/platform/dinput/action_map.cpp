/*
 * Turns action semantics into device objects, and raw axis and hat readings into the values
 * reported for them. FindObjectForSemantic computes the object from the low byte for keyboards and
 * mice, looks it up in kGamepad for gamepads, and for joysticks combines a small axis table with
 * ordinals. No state is kept here: the caller counts those ordinals itself, using the two genre
 * predicates, while it walks the format.
 */
#include "platform/dinput/action_map.h"

#include <cmath>

#include "platform/dinput/dinput.h"

namespace dinput {

namespace {

struct GamepadEntry {
    DWORD semantic;
    ObjectType type;
    uint16_t index;
    bool axisAsButton;
};

// SDL game-controller numbering: buttons A 0, B 1, X 2, Y 3, BACK 4, START 6, LEFTSTICK 7,
// RIGHTSTICK 8, LEFTSHOULDER 9, RIGHTSHOULDER 10; axes LEFTX 0, LEFTY 1, RIGHTX 2, RIGHTY 3,
// TRIGGERLEFT 4, TRIGGERRIGHT 5.
constexpr GamepadEntry kGamepad[] = {
    {0x09010202, ObjectType::Axis, 1, false},    {0x09008201, ObjectType::Axis, 0, false},
    {0x09018203, ObjectType::Axis, 3, false},    {0x09024204, ObjectType::Axis, 2, false},
    {0x09000403, ObjectType::Button, 0, false},  {0x09000406, ObjectType::Button, 1, false},
    {0x09000401, ObjectType::Button, 2, false},  {0x09000405, ObjectType::Button, 3, false},
    {0x09000402, ObjectType::Button, 9, false},  {0x09000407, ObjectType::Axis, 4, true},
    {0x09004409, ObjectType::Button, 10, false}, {0x09004408, ObjectType::Axis, 5, true},
    {0x090004FD, ObjectType::Button, 6, false},  {0x09000404, ObjectType::Button, 4, false},
    {0x0900440A, ObjectType::Button, 7, false},  {0x0900440B, ObjectType::Button, 8, false},
    {0x09004601, ObjectType::Hat, 0, false},
};

// Pairs of semantic and axis index.
constexpr DWORD kJoystickAxes[][2] = {{0x09010202, 1}, {0x09008201, 0}, {0x09018203, 3}, {0x09024204, 2}};

bool IsGenre(DWORD semantic) {
    return (semantic & 0xFF000000u) == DIVIRTUAL_FIGHTING_FPS;
}

}  // namespace

bool IsGenreButtonSemantic(DWORD semantic) {
    // The index limit keeps 0x090004FD out of a joystick's button numbering, while a gamepad still
    // finds it in kGamepad by exact match.
    return IsGenre(semantic) && (semantic & DISEM_TYPE_MASK) == DISEM_TYPE_BUTTON &&
           (semantic & DISEM_INDEX_MASK) < 0xE0;
}

bool IsGenrePovSemantic(DWORD semantic) {
    return IsGenre(semantic) && (semantic & DISEM_TYPE_MASK) == DISEM_TYPE_POV;
}

bool FindObjectForSemantic(DeviceKind kind, DWORD semantic, int genreButtonOrdinal, int genrePovOrdinal,
                           ObjectRef* out) {
    switch (kind) {
        case DeviceKind::Keyboard:
            if ((semantic & 0xFF000000u) != DIKEYBOARD_GENRE || (semantic & 0xFF) == 0) return false;
            *out = ObjectRef{ObjectType::Key, static_cast<uint16_t>(semantic & 0xFF), false};
            return true;
        case DeviceKind::Mouse: {
            if ((semantic & 0xFF000000u) != DIMOUSE_GENRE) return false;
            DWORD offset = semantic & 0xFF;
            // Offsets 0, 4 and 8 become relative axes 0, 1 and 2. An offset inside one of these
            // fields, such as 5, matches nothing.
            if (offset == 0 || offset == 4 || offset == 8) {
                *out = ObjectRef{ObjectType::RelativeAxis, static_cast<uint16_t>(offset / 4), false};
                return true;
            }
            if (offset >= 12 && offset < 12 + kMouseButtons) {
                *out = ObjectRef{ObjectType::Button, static_cast<uint16_t>(offset - 12), false};
                return true;
            }
            return false;
        }
        case DeviceKind::Gamepad:
            for (const GamepadEntry& entry : kGamepad) {
                if (entry.semantic == semantic) {
                    *out = ObjectRef{entry.type, entry.index, entry.axisAsButton};
                    return true;
                }
            }
            return false;
        case DeviceKind::Joystick:
            for (const auto& axis : kJoystickAxes) {
                if (axis[0] == semantic) {
                    *out = ObjectRef{ObjectType::Axis, static_cast<uint16_t>(axis[1]), false};
                    return true;
                }
            }
            // The ordinal becomes the button index unchecked, so the third button semantic gives
            // button 2 even on a device with two buttons. The caller has to test that the object
            // exists.
            if (IsGenreButtonSemantic(semantic)) {
                *out = ObjectRef{ObjectType::Button, static_cast<uint16_t>(genreButtonOrdinal), false};
                return true;
            }
            if (IsGenrePovSemantic(semantic)) {
                *out = ObjectRef{ObjectType::Hat, static_cast<uint16_t>(genrePovOrdinal), false};
                return true;
            }
            return false;
    }
    return false;
}

DWORD AxisValue(int32_t raw, DWORD deadZone, LONG axisMin, LONG axisMax) {
    // The two halves have different divisors so that -32768 gives exactly -1.0 and 32767 exactly
    // 1.0.
    double n = raw < 0 ? raw / 32768.0 : raw / 32767.0;
    double zone = (deadZone > 10000 ? 10000 : deadZone) / 10000.0;
    double magnitude = std::fabs(n);
    // A zone of 1.0 must be caught here, as the rescaling below would divide by zero.
    if (magnitude <= zone || zone >= 1.0) {
        n = 0.0;
    } else {
        // With a dead zone of 2000, a magnitude of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5, so the
        // value grows from 0 at the zone's edge without a jump.
        n = std::copysign((magnitude - zone) / (1.0 - zone), n);
    }
    // The sum is taken in 64 bits so that extreme ranges do not overflow. For -128..127 it is -1,
    // which halves to a centre of 0 and leaves spans of 128 below and 127 above.
    LONG centre = static_cast<LONG>((static_cast<int64_t>(axisMin) + axisMax) / 2);
    double span = n < 0 ? static_cast<double>(centre) - axisMin : static_cast<double>(axisMax) - centre;
    return static_cast<DWORD>(static_cast<LONG>(centre + std::lround(n * span)));
}

DWORD HatValue(uint32_t hatBits) {
    int dy = ((hatBits & kHatDown) ? 1 : 0) - ((hatBits & kHatUp) ? 1 : 0);
    int dx = ((hatBits & kHatRight) ? 1 : 0) - ((hatBits & kHatLeft) ? 1 : 0);
    // Indexed by (dy + 1) * 3 + (dx + 1).
    static constexpr DWORD kAngles[9] = {31500, 0, 4500, 27000, 0xFFFFFFFFu, 9000, 22500, 18000, 13500};
    // Up and right together give dy -1 and dx 1, so index 2 and 4500. No direction gives index 4,
    // the centred value.
    return kAngles[(dy + 1) * 3 + (dx + 1)];
}

}  // namespace dinput
