/*
 * Feeds the input hub from SDL2. StartSdlInput registers a keyboard, a mouse and the connected
 * sticks as hub devices, then installs Watch, which translates each SDL event of interest into a
 * hub change. The Feed singleton holds the hub ids of keyboard and mouse and a table from SDL
 * instance id to open stick; Watch uses it to find the target device. StopSdlInput undoes the
 * hooks and removes the devices, after which the feed can be started again.
 */
#include "platform/dinput/sdl_input.h"

#include <SDL2/SDL.h>

#include <unordered_map>

#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "platform/win32/debug_output.h"

namespace dinput {

namespace {

// Exactly one of controller and joystick is set in a stored entry. Which one it is decides the
// family of SDL events the device listens to and the close function it needs.
struct OpenStick {
    uint32_t hubId;
    SDL_GameController* controller;
    SDL_Joystick* joystick;
    uint32_t dpad;  // SDL_HAT_* bits of the held d-pad buttons
};

// Sticks are keyed by SDL instance id, which stays with a device while it is connected; device
// indexes shift as others come and go.
struct Feed {
    bool started = false;
    uint32_t keyboard = 0;
    uint32_t mouse = 0;
    std::unordered_map<SDL_JoystickID, OpenStick> sticks;
};

Feed& TheFeed() {
    static Feed feed;
    return feed;
}

// Takes a device index, not an instance id. A device whose instance id is already in the table is
// skipped, so a repeated arrival notice does not create a second hub device. If SDL cannot open
// the device, neither the hub nor the table changes.
void OpenDevice(int deviceIndex) {
    Feed& feed = TheFeed();
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (instance < 0 || feed.sticks.count(instance) != 0) return;
    OpenStick stick{};
    if (SDL_IsGameController(deviceIndex)) {
        stick.controller = SDL_GameControllerOpen(deviceIndex);
        if (stick.controller == nullptr) return;
        const char* name = SDL_GameControllerName(stick.controller);
        // SDL may have no name for a device, and a null pointer must not reach the std::string
        // parameter.
        stick.hubId = Hub().AddDevice(DeviceKind::Gamepad, name != nullptr ? name : "Game controller");
    } else {
        stick.joystick = SDL_JoystickOpen(deviceIndex);
        if (stick.joystick == nullptr) return;
        const char* name = SDL_JoystickName(stick.joystick);
        stick.hubId =
            Hub().AddJoystick(name != nullptr ? name : "Joystick", SDL_JoystickNumButtons(stick.joystick),
                              SDL_JoystickNumAxes(stick.joystick), SDL_JoystickNumHats(stick.joystick));
    }
    feed.sticks[instance] = stick;
}

// SDL reports the unplugging of a game controller both as a controller and as a joystick event.
// The first one erases the entry and the second finds nothing, so the handles are closed once.
void CloseDevice(SDL_JoystickID instance) {
    Feed& feed = TheFeed();
    auto found = feed.sticks.find(instance);
    if (found == feed.sticks.end()) return;
    Hub().RemoveDevice(found->second.hubId);
    if (found->second.controller != nullptr) SDL_GameControllerClose(found->second.controller);
    if (found->second.joystick != nullptr) SDL_JoystickClose(found->second.joystick);
    feed.sticks.erase(found);
}

// SDL also sends plain joystick events for a device opened as a game controller. Requiring the
// matching kind keeps a pad's input from reaching the hub twice under two numberings. The pointer
// is good until the entry is erased.
OpenStick* Stick(SDL_JoystickID instance, bool controller) {
    auto found = TheFeed().sticks.find(instance);
    if (found == TheFeed().sticks.end()) return nullptr;
    if ((found->second.controller != nullptr) != controller) return nullptr;
    return &found->second;
}

// The SDL_HAT_* values equal the hub's hat bits, so the result can go into SetHat unchanged. 0
// means the button is not part of the d-pad.
uint32_t DpadBit(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return SDL_HAT_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return SDL_HAT_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return SDL_HAT_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return SDL_HAT_RIGHT;
        default:
            return 0;
    }
}

// SDL numbers the middle button before the right one, while the hub puts right at 1 and middle at
// 2, so a plain subtraction would swap them. -1 marks buttons the hub mouse does not have.
int MouseButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        default:
            return -1;
    }
}

// On focus loss the block is set before LoseInput, so a listener that tries to acquire again at
// once is refused. Regaining focus only lifts the block; objects that lost their input have to be
// acquired again.
void SetFocus(bool focused) {
    InputHub& hub = Hub();
    for (uint32_t id : hub.EnumerationOrder()) {
        hub.SetAcquireBlocked(id, !focused);
        if (!focused) hub.LoseInput(id);
    }
}

// SDL calls an event watch as each event is added to its queue, so the hub is updated without the
// program polling for these events here. Watching does not consume them.
int Watch(void*, SDL_Event* event) {
    Feed& feed = TheFeed();
    InputHub& hub = Hub();
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is not a change of key state, so repeated key-down events are left out.
            if (event->key.repeat == 0) {
                uint8_t code = DikFromSdlScancode(event->key.keysym.scancode);
                if (code != 0) hub.SetKey(feed.keyboard, code, event->type == SDL_KEYDOWN);
            }
            break;
        case SDL_MOUSEMOTION:
            // The hub gets the relative motion, while the cursor emulation gets the absolute
            // position within the window. Move ignores a zero delta, so purely horizontal motion
            // gives a single event.
            hub.Move(feed.mouse, 0, event->motion.xrel);
            hub.Move(feed.mouse, 1, event->motion.yrel);
            win32::NoteCursorMotion(event->motion.windowID, event->motion.x, event->motion.y);
            break;
        case SDL_MOUSEWHEEL: {
            // With a flipped ("natural") wheel SDL reports the opposite sign. Undoing that turns y
            // = -1 into one notch up, sent as 120.
            int notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
            hub.Move(feed.mouse, 2, notches * 120);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = MouseButton(event->button.button);
            if (button >= 0) hub.SetButton(feed.mouse, button, event->type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OpenDevice(event->cdevice.which);
            break;
        case SDL_JOYDEVICEADDED:
            // A game controller triggers both arrival events. It is left to the controller event
            // above, and only other joysticks are opened here.
            if (!SDL_IsGameController(event->jdevice.which)) OpenDevice(event->jdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEREMOVED:
            // In removal events which is an instance id, whereas in arrival events it is a device
            // index. Controller and joystick device events share one layout, so reading jdevice is
            // valid for both.
            CloseDevice(event->jdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (OpenStick* stick = Stick(event->cbutton.which, true)) {
                bool down = event->type == SDL_CONTROLLERBUTTONDOWN;
                uint32_t bit = DpadBit(event->cbutton.button);
                if (bit != 0) {
                    // SDL reports d-pad directions as separate buttons but the hub wants one hat
                    // value, so the held bits are gathered. Holding up gives 1, adding right gives
                    // 3, and letting go of up leaves 2.
                    stick->dpad = down ? (stick->dpad | bit) : (stick->dpad & ~bit);
                    hub.SetHat(stick->hubId, 0, stick->dpad);
                } else {
                    // SDL's numbers below the d-pad are the hub's numbers as they stand. Extra
                    // buttons numbered 15 or higher lie beyond kGamepadButtons, and the hub
                    // ignores them.
                    hub.SetButton(stick->hubId, event->cbutton.button, down);
                }
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (OpenStick* stick = Stick(event->caxis.which, true)) {
                hub.SetAxis(stick->hubId, event->caxis.axis, event->caxis.value);
            }
            break;
        case SDL_JOYAXISMOTION:
            if (OpenStick* stick = Stick(event->jaxis.which, false)) {
                hub.SetAxis(stick->hubId, event->jaxis.axis, event->jaxis.value);
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (OpenStick* stick = Stick(event->jbutton.which, false)) {
                hub.SetButton(stick->hubId, event->jbutton.button, event->type == SDL_JOYBUTTONDOWN);
            }
            break;
        case SDL_JOYHATMOTION:
            if (OpenStick* stick = Stick(event->jhat.which, false)) {
                // A joystick hat arrives as one value with its directions already combined, so no
                // held bits need tracking as for the pad's d-pad.
                hub.SetHat(stick->hubId, event->jhat.hat, event->jhat.value);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                win32::NoteForegroundWindow(nullptr);
                SetFocus(false);
            }
            if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                // The foreground window is noted before the devices are unblocked, so a window
                // lookup made after acquiring finds the new one.
                win32::NoteForegroundWindow(win32::FindWindowBySdlId(event->window.windowID, nullptr));
                SetFocus(true);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Prefers window coordinates; when the id is 0 or SDL no longer knows the window, it falls back to
// the screen position.
void Warp(uint32_t sdlWindowId, int clientX, int clientY, int screenX, int screenY) {
    SDL_Window* window = sdlWindowId != 0 ? SDL_GetWindowFromID(sdlWindowId) : nullptr;
    if (window != nullptr) {
        SDL_WarpMouseInWindow(window, clientX, clientY);
    } else {
        SDL_WarpMouseGlobal(screenX, screenY);
    }
}

void ShowPointer(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

// Setting started first makes further calls return at once. SDL failures are only logged, and the
// keyboard and mouse records are added either way, so they can still be enumerated and created.
void StartSdlInput() {
    Feed& feed = TheFeed();
    if (feed.started) return;
    feed.started = true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        OutputDebugStringA("dinput: SDL events unavailable; no keyboard, mouse or pads.\n");
    }
    feed.keyboard = Hub().AddDevice(DeviceKind::Keyboard, "Keyboard");
    feed.mouse = Hub().AddDevice(DeviceKind::Mouse, "Mouse");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        OutputDebugStringA("dinput: SDL game controllers unavailable; keyboard and mouse only.\n");
    } else {
        // Sticks already connected are opened here in device index order, which fixes their order
        // in the hub's enumeration. They come after the keyboard in the records but still
        // enumerate first, because the hub sorts by group.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenDevice(i);
    }
    // Installed last, when the keyboard and mouse ids are known; before that, Watch would address
    // id 0, which the hub ignores.
    SDL_AddEventWatch(Watch, nullptr);
    win32::SetCursorWarpHook(Warp);
    win32::SetCursorVisibilityHook(ShowPointer);
}

// The watch goes first, so no SDL event can reopen a stick during the teardown. The loop takes the
// first entry afresh each time because CloseDevice erases it from the table.
void StopSdlInput() {
    Feed& feed = TheFeed();
    if (!feed.started) return;
    SDL_DelEventWatch(Watch, nullptr);
    win32::SetCursorWarpHook(nullptr);
    win32::SetCursorVisibilityHook(nullptr);
    while (!feed.sticks.empty()) CloseDevice(feed.sticks.begin()->first);
    Hub().RemoveDevice(feed.keyboard);
    Hub().RemoveDevice(feed.mouse);
    // Clears started and the old ids, so a later start adds new hub devices; the removed ones stay
    // detached in the hub.
    feed = Feed{};
}

// Maps physical key positions, so the keyboard layout chosen in the system plays no part. SDL
// numbers the letters alphabetically, but DirectInput codes follow the rows of the keyboard, hence
// the table.
uint8_t DikFromSdlScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        static constexpr uint8_t kLetters[26] = {
            DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I, DIK_J, DIK_K, DIK_L, DIK_M,
            DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R, DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
        return kLetters[scancode - SDL_SCANCODE_A];
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return static_cast<uint8_t>(DIK_1 + (scancode - SDL_SCANCODE_1));  // 1..9, 0 are consecutive in both
    }
    // Only F1 to F10 are consecutive in DirectInput: F3 is DIK_F1 + 2. F11 and up have codes
    // elsewhere and are handled in the switch.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return static_cast<uint8_t>(DIK_F1 + (scancode - SDL_SCANCODE_F1));
    }
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
            return DIK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return DIK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return DIK_BACK;
        case SDL_SCANCODE_TAB:
            return DIK_TAB;
        case SDL_SCANCODE_SPACE:
            return DIK_SPACE;
        case SDL_SCANCODE_MINUS:
            return DIK_MINUS;
        case SDL_SCANCODE_EQUALS:
            return DIK_EQUALS;
        case SDL_SCANCODE_LEFTBRACKET:
            return DIK_LBRACKET;
        case SDL_SCANCODE_RIGHTBRACKET:
            return DIK_RBRACKET;
        case SDL_SCANCODE_BACKSLASH:
            return DIK_BACKSLASH;
        // Shares its code with the backslash key, so on a keyboard that reports both, the two act
        // as one key in the hub.
        case SDL_SCANCODE_NONUSHASH:
            return DIK_BACKSLASH;
        case SDL_SCANCODE_SEMICOLON:
            return DIK_SEMICOLON;
        case SDL_SCANCODE_APOSTROPHE:
            return DIK_APOSTROPHE;
        case SDL_SCANCODE_GRAVE:
            return DIK_GRAVE;
        case SDL_SCANCODE_COMMA:
            return DIK_COMMA;
        case SDL_SCANCODE_PERIOD:
            return DIK_PERIOD;
        case SDL_SCANCODE_SLASH:
            return DIK_SLASH;
        case SDL_SCANCODE_CAPSLOCK:
            return DIK_CAPITAL;
        case SDL_SCANCODE_F11:
            return DIK_F11;
        case SDL_SCANCODE_F12:
            return DIK_F12;
        case SDL_SCANCODE_F13:
            return DIK_F13;
        case SDL_SCANCODE_F14:
            return DIK_F14;
        case SDL_SCANCODE_F15:
            return DIK_F15;
        case SDL_SCANCODE_PRINTSCREEN:
            return DIK_SYSRQ;
        case SDL_SCANCODE_SCROLLLOCK:
            return DIK_SCROLL;
        case SDL_SCANCODE_PAUSE:
            return DIK_PAUSE;
        case SDL_SCANCODE_INSERT:
            return DIK_INSERT;
        case SDL_SCANCODE_HOME:
            return DIK_HOME;
        case SDL_SCANCODE_PAGEUP:
            return DIK_PRIOR;
        case SDL_SCANCODE_DELETE:
            return DIK_DELETE;
        case SDL_SCANCODE_END:
            return DIK_END;
        case SDL_SCANCODE_PAGEDOWN:
            return DIK_NEXT;
        case SDL_SCANCODE_RIGHT:
            return DIK_RIGHT;
        case SDL_SCANCODE_LEFT:
            return DIK_LEFT;
        case SDL_SCANCODE_DOWN:
            return DIK_DOWN;
        case SDL_SCANCODE_UP:
            return DIK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return DIK_NUMLOCK;
        case SDL_SCANCODE_KP_DIVIDE:
            return DIK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY:
            return DIK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS:
            return DIK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS:
            return DIK_ADD;
        // Has a code apart from the main Enter key, so a program can tell the two apart.
        case SDL_SCANCODE_KP_ENTER:
            return DIK_NUMPADENTER;
        case SDL_SCANCODE_KP_1:
            return DIK_NUMPAD1;
        case SDL_SCANCODE_KP_2:
            return DIK_NUMPAD2;
        case SDL_SCANCODE_KP_3:
            return DIK_NUMPAD3;
        case SDL_SCANCODE_KP_4:
            return DIK_NUMPAD4;
        case SDL_SCANCODE_KP_5:
            return DIK_NUMPAD5;
        case SDL_SCANCODE_KP_6:
            return DIK_NUMPAD6;
        case SDL_SCANCODE_KP_7:
            return DIK_NUMPAD7;
        case SDL_SCANCODE_KP_8:
            return DIK_NUMPAD8;
        case SDL_SCANCODE_KP_9:
            return DIK_NUMPAD9;
        case SDL_SCANCODE_KP_0:
            return DIK_NUMPAD0;
        case SDL_SCANCODE_KP_PERIOD:
            return DIK_DECIMAL;
        case SDL_SCANCODE_KP_EQUALS:
            return DIK_NUMPADEQUALS;
        case SDL_SCANCODE_KP_COMMA:
            return DIK_NUMPADCOMMA;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return DIK_OEM_102;
        case SDL_SCANCODE_APPLICATION:
            return DIK_APPS;
        case SDL_SCANCODE_POWER:
            return DIK_POWER;
        case SDL_SCANCODE_SLEEP:
            return DIK_SLEEP;
        case SDL_SCANCODE_MUTE:
            return DIK_MUTE;
        case SDL_SCANCODE_VOLUMEUP:
            return DIK_VOLUMEUP;
        case SDL_SCANCODE_VOLUMEDOWN:
            return DIK_VOLUMEDOWN;
        case SDL_SCANCODE_AUDIONEXT:
            return DIK_NEXTTRACK;
        case SDL_SCANCODE_AUDIOPREV:
            return DIK_PREVTRACK;
        case SDL_SCANCODE_AUDIOSTOP:
            return DIK_MEDIASTOP;
        case SDL_SCANCODE_AUDIOPLAY:
            return DIK_PLAYPAUSE;
        case SDL_SCANCODE_INTERNATIONAL1:
            return DIK_ABNT_C1;
        case SDL_SCANCODE_INTERNATIONAL2:
            return DIK_KANA;
        case SDL_SCANCODE_INTERNATIONAL3:
            return DIK_YEN;
        case SDL_SCANCODE_INTERNATIONAL4:
            return DIK_CONVERT;
        case SDL_SCANCODE_INTERNATIONAL5:
            return DIK_NOCONVERT;
        case SDL_SCANCODE_LCTRL:
            return DIK_LCONTROL;
        case SDL_SCANCODE_LSHIFT:
            return DIK_LSHIFT;
        case SDL_SCANCODE_LALT:
            return DIK_LMENU;
        case SDL_SCANCODE_LGUI:
            return DIK_LWIN;
        case SDL_SCANCODE_RCTRL:
            return DIK_RCONTROL;
        case SDL_SCANCODE_RSHIFT:
            return DIK_RSHIFT;
        case SDL_SCANCODE_RALT:
            return DIK_RMENU;
        case SDL_SCANCODE_RGUI:
            return DIK_RWIN;
        // 0 means the key has no DirectInput code. Watch drops such events, and SetKey refuses
        // code 0 as well.
        default:
            return 0;
    }
}

}  // namespace dinput
