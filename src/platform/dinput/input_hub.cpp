/*
 * Keeps the device records and turns state changes into events for the listeners registered on
 * each device. A setter finds the record, drops changes that are invalid or alter nothing, stores
 * the new value and then passes an event to every listener. Records are only marked detached, not
 * erased, and ids keep counting up, so an old id cannot come to mean a different device. Listener
 * pointers are borrowed: whoever calls Listen has to call Unlisten before the listener dies.
 */
#include "platform/dinput/input_hub.h"

#include <algorithm>

#include "platform/dinput/sdl_input.h"

namespace dinput {

namespace {

bool g_Scripted = false;

// The group number is the sort key of EnumerationOrder, which walks groups 0 to 2. The final 3
// covers values outside the enum and keeps them out of that list.
int GroupOf(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Gamepad:
        case DeviceKind::Joystick:
            return 0;
        case DeviceKind::Keyboard:
            return 1;
        case DeviceKind::Mouse:
            return 2;
    }
    return 3;
}

// Returns true only when a value was really stored. The setters emit on true, so repeated values
// and bad indexes produce no event.
bool Change(std::vector<int32_t>& values, int index, int32_t value) {
    if (index < 0 || static_cast<size_t>(index) >= values.size() || values[index] == value) return false;
    values[index] = value;
    return true;
}

}  // namespace

InputHub& Hub() {
    static InputHub hub;
    return hub;
}

// The flag is set before the feed stops. Switching scripting off does not restart the feed; the
// next successful DirectInput8Create does.
void UseScriptedInput(bool scripted) {
    g_Scripted = scripted;
    if (scripted) StopSdlInput();
}
bool IsScriptedInput() {
    return g_Scripted;
}

// The returned reference points into m_Devices and lasts only until the next Append, which may
// move the whole vector.
HubDevice& InputHub::Append(DeviceKind kind, const std::string& name) {
    HubDevice device;
    device.id = m_NextId++;
    device.kind = kind;
    device.name = name;
    m_Devices.push_back(std::move(device));
    return m_Devices.back();
}

uint32_t InputHub::AddDevice(DeviceKind kind, const std::string& name) {
    if (kind == DeviceKind::Joystick) return AddJoystick(name, 0, 0, 0);
    HubDevice& device = Append(kind, name);
    if (kind == DeviceKind::Gamepad) {
        device.buttons.assign(kGamepadButtons, 0);
        device.axes.assign(kGamepadAxes, 0);
        device.hats.assign(1, 0);
    } else if (kind == DeviceKind::Mouse) {
        device.buttons.assign(kMouseButtons, 0);
    }
    return device.id;
}

uint32_t InputHub::AddJoystick(const std::string& name, int buttons, int axes, int hats) {
    HubDevice& device = Append(DeviceKind::Joystick, name);
    // Negative counts become 0; passed on as they are, they would turn into huge unsigned sizes.
    device.buttons.assign(std::max(buttons, 0), 0);
    device.axes.assign(std::max(axes, 0), 0);
    device.hats.assign(std::max(hats, 0), 0);
    return device.id;
}

void InputHub::RemoveDevice(uint32_t id) {
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached) return;
    // Cleared before listeners are told, so one that looks at the record during the callback
    // already sees it detached. A second removal returns early and does not notify again.
    device->attached = false;
    // Listeners may unlisten while being told; walk a copy.
    std::vector<DeviceListener*> listeners = device->listeners;
    for (DeviceListener* listener : listeners) listener->OnInputLost();
}

void InputHub::Emit(HubDevice& device, const DeviceEvent& event) {
    std::vector<DeviceListener*> listeners = device.listeners;
    for (DeviceListener* listener : listeners) listener->OnDeviceEvent(event);
}

// The new value is in the record before Emit runs, so a listener that reads the device state sees
// the same value as the event carries.
void InputHub::SetButton(uint32_t id, int index, bool down) {
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached || !Change(device->buttons, index, down ? 1 : 0)) return;
    Emit(*device, DeviceEvent{ObjectType::Button, static_cast<uint16_t>(index), down ? 1 : 0});
}

void InputHub::SetAxis(uint32_t id, int index, int32_t raw) {
    // Clamping comes before the comparison: 40000 followed by 50000 both store 32767, and the
    // second call emits nothing.
    raw = std::clamp(raw, -32768, 32767);
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached || !Change(device->axes, index, raw)) return;
    Emit(*device, DeviceEvent{ObjectType::Axis, static_cast<uint16_t>(index), raw});
}

void InputHub::SetHat(uint32_t id, int index, uint32_t hatBits) {
    int32_t bits = static_cast<int32_t>(hatBits & 0xF);
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached || !Change(device->hats, index, bits)) return;
    Emit(*device, DeviceEvent{ObjectType::Hat, static_cast<uint16_t>(index), bits});
}

void InputHub::SetKey(uint32_t id, int scanCode, bool down) {
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached || device->kind != DeviceKind::Keyboard) return;
    if (scanCode <= 0 || scanCode > 255) return;
    // The stored state uses bit 7 (0x80) for a held key, as in a DirectInput key array, while the
    // event carries plain 1 or 0.
    uint8_t value = down ? 0x80 : 0;
    if (device->keys[scanCode] == value) return;
    device->keys[scanCode] = value;
    Emit(*device, DeviceEvent{ObjectType::Key, static_cast<uint16_t>(scanCode), down ? 1 : 0});
}

void InputHub::SetKeys(uint32_t id, const uint8_t keys[256]) {
    for (int code = 1; code < 256; ++code) SetKey(id, code, (keys[code] & 0x80) != 0);
}

// Movement is not kept in the record. Each nonzero delta is one event, so two moves of 5 arrive as
// two events and not as an unchanged value.
void InputHub::Move(uint32_t id, int axis, int32_t delta) {
    HubDevice* device = Find(id);
    if (device == nullptr || !device->attached || device->kind != DeviceKind::Mouse) return;
    if (axis < 0 || axis > 2 || delta == 0) return;
    Emit(*device, DeviceEvent{ObjectType::RelativeAxis, static_cast<uint16_t>(axis), delta});
}

// Unlike RemoveDevice this leaves the device attached, so it stays in the enumeration.
void InputHub::LoseInput(uint32_t id) {
    HubDevice* device = Find(id);
    if (device == nullptr) return;
    std::vector<DeviceListener*> listeners = device->listeners;
    for (DeviceListener* listener : listeners) listener->OnInputLost();
}

// Only stores the flag and tells no listener. To take input away from objects already acquired,
// LoseInput has to be called as well, as the SDL feed does on focus loss.
void InputHub::SetAcquireBlocked(uint32_t id, bool blocked) {
    if (HubDevice* device = Find(id)) device->acquireBlocked = blocked;
}

void InputHub::SetCooperativeLevelFails(uint32_t id, bool fails) {
    if (HubDevice* device = Find(id)) device->cooperativeLevelFails = fails;
}

void InputHub::SetPollFails(uint32_t id, bool fails) {
    if (HubDevice* device = Find(id)) device->pollFails = fails;
}

void InputHub::SetAcquireLost(uint32_t id, int32_t count) {
    if (HubDevice* device = Find(id)) device->acquireLost = count;
}

void InputHub::SetReadFailure(uint32_t id, HRESULT result) {
    if (HubDevice* device = Find(id)) device->readFailure = result;
}

// m_NextId is deliberately left alone, so devices added afterwards get fresh ids. A listener must
// not add devices while being told here, because the loop is still walking m_Devices.
void InputHub::Reset() {
    for (HubDevice& device : m_Devices) {
        device.attached = false;
        std::vector<DeviceListener*> listeners = device.listeners;
        for (DeviceListener* listener : listeners) listener->OnInputLost();
    }
    // Open objects keep their device id; removed devices stay as unattached records so that those
    // objects keep failing instead of reading a newcomer.
    m_CreateResult = 0;
    m_EnumerateResult = 0;
    m_CreateDeviceFails = false;
}

// One pass per group keeps arrival order inside each group. Keyboard 1, mouse 2 and pads 3 and 4
// give 3, 4, 1, 2.
std::vector<uint32_t> InputHub::EnumerationOrder() const {
    std::vector<uint32_t> order;
    for (int group = 0; group < 3; ++group) {
        for (const HubDevice& device : m_Devices) {
            if (device.attached && GroupOf(device.kind) == group) order.push_back(device.id);
        }
    }
    return order;
}

uint32_t InputHub::FirstOfKind(DeviceKind kind) const {
    for (const HubDevice& device : m_Devices) {
        if (device.attached && device.kind == kind) return device.id;
    }
    return 0;
}

// For "Gun A, Gun B" the comma at 5 ends the first piece; the second, " Gun B", is trimmed to "Gun
// B". Blank pieces are dropped, so a stray comma cannot match a nameless joystick. Names must
// match exactly, and when several joysticks qualify, arrival order decides, not the order of the
// list.
uint32_t InputHub::FirstJoystickNamed(const std::string& names) const {
    std::vector<std::string> wanted;
    size_t start = 0;
    for (;;) {
        size_t end = std::min(names.find(',', start), names.size());
        std::string piece = names.substr(start, end - start);
        size_t first = piece.find_first_not_of(' ');
        if (first != std::string::npos) wanted.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        if (end == names.size()) break;
        start = end + 1;
    }
    for (const HubDevice& device : m_Devices) {
        if (!device.attached || device.kind != DeviceKind::Joystick) continue;
        if (std::find(wanted.begin(), wanted.end(), device.name) != wanted.end()) return device.id;
    }
    return 0;
}

// Detached records are found too, so callers that need a live device have to test attached. The
// pointer is valid only until a device is added.
HubDevice* InputHub::Find(uint32_t id) {
    for (HubDevice& device : m_Devices) {
        if (device.id == id) return &device;
    }
    return nullptr;
}

void InputHub::Listen(uint32_t id, DeviceListener* listener) {
    if (HubDevice* device = Find(id)) device->listeners.push_back(listener);
}

// Removes every entry of this listener, including one registered twice. It also works on a
// detached device, so objects can sign off after an unplug.
void InputHub::Unlisten(uint32_t id, DeviceListener* listener) {
    HubDevice* device = Find(id);
    if (device == nullptr) return;
    auto& list = device->listeners;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

}  // namespace dinput
