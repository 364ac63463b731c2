/*
 * Presents one hub device through the DirectInput 8 device interface. A Device listens to the hub
 * from its construction, and while it is acquired OnDeviceEvent turns events into press latches,
 * summed mouse motion or buffered records, which GetDeviceState and GetDeviceData then hand out.
 * SetDataFormat or SetActionMap must choose a format before Acquire succeeds, and both are refused
 * while the device is acquired. The free functions at the end supply the identity of a device and
 * count the actions it could serve.
 */
#include "platform/dinput/device.h"

#include <cstring>
#include <deque>
#include <vector>

#include "platform/dinput/action_map.h"
#include "platform/dinput/joystick_state.h"
#include "platform/win32/synch.h"

namespace dinput {

namespace {

constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
constexpr DWORD DIAH_UNMAPPED = 0x0;
constexpr DWORD DIAH_DEFAULT = 0x20;

// An action bound to an object of the device. appData goes back to the application in each record,
// and last is the value that a new one must differ from to be recorded.
struct Mapped {
    ObjectRef object;
    DWORD appData;
    DWORD last;
};

// Resolves every action of the format onto the device's objects, each object at most once.
std::vector<std::pair<int, ObjectRef>> ResolveActions(DeviceKind kind, const DIACTIONFORMATA& format) {
    // Each pair holds the action's position in the format and the object it resolved to, so
    // callers can get back to the action.
    std::vector<std::pair<int, ObjectRef>> result;
    int buttonOrdinal = 0;
    int povOrdinal = 0;
    for (DWORD i = 0; i < format.dwNumActions; ++i) {
        DWORD semantic = format.rgoAction[i].dwSemantic;
        ObjectRef object{};
        bool found = FindObjectForSemantic(kind, semantic, buttonOrdinal, povOrdinal, &object);
        // The ordinals advance after the lookup, so the first button semantic gets 0. They also
        // advance for semantics that found nothing or whose object is taken, because they count
        // positions in the format.
        if (IsGenreButtonSemantic(semantic)) ++buttonOrdinal;
        if (IsGenrePovSemantic(semantic)) ++povOrdinal;
        if (!found) continue;
        bool taken = false;
        for (const auto& [index, other] : result) {
            // axisAsButton is not compared: an axis read as a button and the same axis read as an
            // axis count as one object.
            taken = taken || (other.type == object.type && other.index == object.index);
        }
        if (!taken) result.emplace_back(static_cast<int>(i), object);
    }
    return result;
}

// CurrentValue indexes the device's vectors without a bounds check, so an object has to pass here
// before it enters m_Map.
bool ObjectExists(const HubDevice& device, const ObjectRef& object) {
    switch (object.type) {
        case ObjectType::Button:
            return object.index < device.buttons.size();
        case ObjectType::Axis:
            return object.index < device.axes.size();
        case ObjectType::Hat:
            return object.index < device.hats.size();
        case ObjectType::Key:
        case ObjectType::RelativeAxis:
            return true;
    }
    return false;
}

// A null action array is accepted only with zero actions, which lets the loops over rgoAction run
// without checks of their own.
bool ValidFormat(const DIACTIONFORMATA* format) {
    return format != nullptr && format->dwSize == DIACTIONFORMAT_SIZE &&
           format->dwActionSize == DIACTION_SIZE &&
           (format->dwNumActions == 0 || format->rgoAction != nullptr);
}

// The buttons of the standard joystick state.
constexpr int kJoystickLatchedButtons = 32;

// Reference counted, starting at 1 for the creator. The destructor is private, so the object ends
// only through Release.
class Device final : public IDirectInputDevice8A, public DeviceListener {
public:
    explicit Device(uint32_t hubId) : m_Id(hubId) { Hub().Listen(m_Id, this); }

    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override {
        // The count is copied because the member is gone once the object has deleted itself.
        ULONG left = --m_References;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) override {
        if (instance == nullptr || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr) return DIERR_UNPLUGGED;
        FillDeviceInstance(*device, instance);
        return DI_OK;
    }

    HRESULT SetProperty(DIPROPGUID property, const DIPROPHEADER* header) override {
        // A range comes in a larger structure and may name a single axis, so it has to branch off
        // before the DIPROPDWORD size and DIPH_DEVICE checks.
        if (property == DIPROP_RANGE) return SetRange(header);
        if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
            header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) {
            return DIERR_INVALIDPARAM;
        }
        DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        switch (property) {
            case DIPROP_DEADZONE:
                // The dead zone is in ten-thousandths of the half range, so 1000 is 10%. Unlike
                // the buffer size, it can change while the device is acquired, and applies from
                // the next value computed.
                if (value > 10000) return DIERR_INVALIDPARAM;
                m_DeadZone = value;
                return DI_OK;
            case DIPROP_BUFFERSIZE:
                if (m_Acquired) return DIERR_ACQUIRED;
                m_BufferSize = value;
                return DI_OK;
            case DIPROP_AXISMODE:
                if (m_Acquired) return DIERR_ACQUIRED;
                if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL) return DIERR_INVALIDPARAM;
                m_AxisMode = value;
                return DI_OK;
            default:
                return DIERR_INVALIDPARAM;
        }
    }

    HRESULT Acquire() override {
        HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr || !device->attached) return DIERR_UNPLUGGED;
        // Counted before the refusals below, so attempts on an attached device that fail are
        // included.
        ++device->acquireCalls;
        if (m_Format == Format::None) return DIERR_INVALIDPARAM;
        if (device->acquireBlocked) return DIERR_OTHERAPPHASPRIO;
        if (device->acquireLost != 0) {
            // A positive acquireLost is the number of attempts still to fail: with 2, two calls
            // return DIERR_INPUTLOST and the third goes on. A negative one is not counted down and
            // keeps failing.
            if (device->acquireLost > 0) --device->acquireLost;
            return DIERR_INPUTLOST;
        }
        // Acquiring twice must stop here, or the second call would throw away buffered records and
        // latched presses not read yet.
        if (m_Acquired) return DI_NOEFFECT;
        m_Acquired = true;
        // Buffered data starts at the moment of acquisition: no records for the state already held.
        m_Buffer.clear();
        m_Overflow = false;
        // Seeding last with the present value means that a button held during acquisition yields
        // no record until its release changes 0x80 to 0.
        for (Mapped& mapped : m_Map) mapped.last = CurrentValue(*device, mapped.object);
        // Clears what an earlier acquisition left unread. m_LostPending is not reset, so a loss
        // from before this call still reaches the next read.
        std::memset(m_Motion, 0, sizeof(m_Motion));
        std::memset(m_ButtonLatch, 0, sizeof(m_ButtonLatch));
        std::memset(m_KeyLatch, 0, sizeof(m_KeyLatch));
        std::memset(m_JoystickLatch, 0, sizeof(m_JoystickLatch));
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!m_Acquired) return DI_NOEFFECT;
        m_Acquired = false;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (data == nullptr) return DIERR_INVALIDPARAM;
        // ReadStatus consumes a pending loss, so it must be called just once per read.
        HRESULT status = ReadStatus();
        if (FAILED(status)) return status;
        const HubDevice* device = Hub().Find(m_Id);
        if (device != nullptr && FAILED(device->readFailure)) return device->readFailure;
        if (m_Format == Format::Joystick && size == sizeof(DIJOYSTATE)) {
            DIJOYSTATE state;
            FillJoystickState(*device, m_Ranges, m_DeadZone, &state);
            for (int i = 0; i < kJoystickLatchedButtons; ++i) {
                if (m_JoystickLatch[i]) state.rgbButtons[i] = 0x80;
            }
            // Latches are cleared only by a read that delivers them. A call that fails, for
            // instance on a wrong size, leaves them for the next one.
            std::memset(m_JoystickLatch, 0, sizeof(m_JoystickLatch));
            std::memcpy(data, &state, sizeof(state));
            return DI_OK;
        }
        if (m_Format == Format::Keyboard && size == 256) {
            uint8_t keys[256];
            std::memcpy(keys, device->keys, 256);
            for (int code = 0; code < 256; ++code) {
                if (m_KeyLatch[code]) keys[code] = 0x80;
            }
            std::memset(m_KeyLatch, 0, sizeof(m_KeyLatch));
            std::memcpy(data, keys, 256);
            return DI_OK;
        }
        if (m_Format == Format::Mouse && size == sizeof(DIMOUSESTATE)) {
            DIMOUSESTATE state{};
            state.lX = m_Motion[0];
            state.lY = m_Motion[1];
            state.lZ = m_Motion[2];
            for (int i = 0; i < kMouseButtons && i < static_cast<int>(device->buttons.size()); ++i) {
                state.rgbButtons[i] = device->buttons[i] != 0 || m_ButtonLatch[i] ? 0x80 : 0;
            }
            std::memset(m_ButtonLatch, 0, sizeof(m_ButtonLatch));
            // Motion is relative to the previous successful read: events of 3, 4 and -2 read as 5,
            // and a second read with no event between gives 0.
            std::memset(m_Motion, 0, sizeof(m_Motion));
            std::memcpy(data, &state, sizeof(state));
            return DI_OK;
        }
        // Reached when the size does not fit the format, and for Format::Actions, whose values
        // come through GetDeviceData instead.
        return DIERR_INVALIDPARAM;
    }

    // inOut holds the capacity on entry and the number of records taken on return. It is set to 0
    // when the device is not acquired, was lost or has no buffer, so a caller that loops over it
    // sees no stale count.
    HRESULT GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD) override {
        if (objectDataSize != sizeof(DIDEVICEOBJECTDATA) || inOut == nullptr) return DIERR_INVALIDPARAM;
        HRESULT status = ReadStatus();
        if (FAILED(status)) {
            *inOut = 0;
            return status;
        }
        if (m_BufferSize == 0) {
            *inOut = 0;
            return DIERR_NOTBUFFERED;
        }
        DWORD count = 0;
        while (count < *inOut && !m_Buffer.empty()) {
            // Without a destination the records are still removed, so a null data pointer discards
            // up to *inOut of them.
            if (data != nullptr) data[count] = m_Buffer.front();
            m_Buffer.pop_front();
            ++count;
        }
        *inOut = count;
        // DI_BUFFEROVERFLOW is a success code: the records returned with it are valid, but later
        // ones were dropped. It is reported once and then reset.
        HRESULT result = m_Overflow ? DI_BUFFEROVERFLOW : DI_OK;
        m_Overflow = false;
        return result;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (m_Acquired) return DIERR_ACQUIRED;
        const HubDevice* device = Hub().Find(m_Id);
        // The format is recognised by its address, not its contents, so a copy of c_dfDIKeyboard
        // is refused. The device must also be of the matching kind.
        if (format == &c_dfDIKeyboard && device != nullptr && device->kind == DeviceKind::Keyboard) {
            m_Format = Format::Keyboard;
            return DI_OK;
        }
        if (format == &c_dfDIMouse && device != nullptr && device->kind == DeviceKind::Mouse) {
            m_Format = Format::Mouse;
            return DI_OK;
        }
        if (format == &c_dfDIJoystick && device != nullptr &&
            (device->kind == DeviceKind::Joystick || device->kind == DeviceKind::Gamepad)) {
            m_Format = Format::Joystick;
            // Sizes the ranges to the device's axes and puts each back to its default, so
            // DIPROP_RANGE has to be set after the format and again whenever the format is set
            // anew.
            m_Ranges.assign(device->axes.size(), AxisRange{});
            return DI_OK;
        }
        return DIERR_INVALIDPARAM;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
        bool shared = (flags & DISCL_NONEXCLUSIVE) != 0;
        bool foreground = (flags & DISCL_FOREGROUND) != 0;
        bool background = (flags & DISCL_BACKGROUND) != 0;
        // Equality means that both flags of a pair were given or neither was. Exactly one of each
        // pair is required.
        if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr || device->cooperativeLevelFails) return E_FAIL;
        return DI_OK;
    }

    HRESULT Poll() override {
        if (!m_Acquired) return DIERR_NOTACQUIRED;
        const HubDevice* device = Hub().Find(m_Id);
        if (device != nullptr && device->pollFails) return DIERR_INPUTLOST;
        return DI_NOEFFECT;  // changes arrive as they happen; nothing to poll
    }

    HRESULT BuildActionMap(DIACTIONFORMATA* format, LPCSTR, DWORD) override {
        if (!ValidFormat(format)) return DIERR_INVALIDPARAM;
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr) return DIERR_UNPLUGGED;
        GUID instance = InstanceGuid(m_Id);
        int mapped = 0;
        for (DWORD i = 0; i < format->dwNumActions; ++i) {
            // Clears this device's marks from an earlier build first, so that an action it no
            // longer serves does not stay mapped. Actions marked for other devices are left alone
            // in this pass.
            if (format->rgoAction[i].guidInstance == instance) format->rgoAction[i].dwHow = DIAH_UNMAPPED;
        }
        for (const auto& [index, object] : ResolveActions(device->kind, *format)) {
            if (!ObjectExists(*device, object)) continue;
            DIACTIONA& action = format->rgoAction[index];
            action.guidInstance = instance;
            action.dwObjID = ObjectId(object);
            action.dwHow = DIAH_DEFAULT;
            ++mapped;
        }
        // Only the caller's format has been changed. SetActionMap resolves the semantics afresh
        // and does not read the dwObjID or dwHow written here.
        return mapped > 0 ? DI_OK : DI_NOEFFECT;
    }

    HRESULT SetActionMap(DIACTIONFORMATA* format, LPCSTR, DWORD) override {
        if (!ValidFormat(format)) return DIERR_INVALIDPARAM;
        if (m_Acquired) return DIERR_ACQUIRED;
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr) return DIERR_UNPLUGGED;
        m_Map.clear();
        for (const auto& [index, object] : ResolveActions(device->kind, *format)) {
            if (!ObjectExists(*device, object)) continue;
            // The 0 for last is a placeholder. A map cannot be set while acquired, so Acquire
            // fills in the real value before any event is compared with it.
            m_Map.push_back(Mapped{object, static_cast<DWORD>(format->rgoAction[index].uAppData), 0});
        }
        m_Format = Format::Actions;
        // Replaces a buffer size set earlier through DIPROP_BUFFERSIZE. A size of 0 makes
        // GetDeviceData answer DIERR_NOTBUFFERED.
        m_BufferSize = format->dwBufferSize;
        m_AxisMin = format->lAxisMin;
        m_AxisMax = format->lAxisMax;
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags) override {
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr) return DIERR_UNPLUGGED;
        // For keyboards and mice the callback is not called, yet the enumeration succeeds as long
        // as one was given.
        if (device->kind != DeviceKind::Joystick && device->kind != DeviceKind::Gamepad) {
            return callback != nullptr ? DI_OK : DIERR_INVALIDPARAM;
        }
        return EnumerateJoystickObjects(*device, callback, reference, flags);
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (caps == nullptr || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr || !device->attached) return DIERR_UNPLUGGED;
        DIDEVICEINSTANCEA instance;
        FillDeviceInstance(*device, &instance);
        // This also wipes the dwSize just checked, so it is written again below.
        std::memset(caps, 0, sizeof(*caps));
        caps->dwSize = sizeof(DIDEVCAPS);
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = instance.dwDevType;
        if (device->kind == DeviceKind::Keyboard) {
            caps->dwButtons = 128;
        } else {
            caps->dwAxes = static_cast<DWORD>(device->axes.size());
            caps->dwButtons = static_cast<DWORD>(device->buttons.size());
            caps->dwPOVs = static_cast<DWORD>(device->hats.size());
        }
        return DI_OK;
    }

    HRESULT SetEventNotification(HANDLE event) override {
        if (m_Acquired) return DIERR_ACQUIRED;
        // The handle stays the caller's: it is signalled here but never closed. Null turns the
        // notification off.
        m_Event = event;
        return DI_OK;
    }

    void OnDeviceEvent(const DeviceEvent& event) override {
        if (!m_Acquired) return;
        // Signalled for each event that arrives while acquired, even one the format then ignores,
        // so a woken reader may find nothing new.
        if (m_Event != nullptr) SetEvent(m_Event);
        if (m_Format == Format::Mouse) {
            if (event.type == ObjectType::RelativeAxis && event.index < 3) {
                // Motion feeds both ways of reading: the sum for GetDeviceState and, if there is a
                // buffer, a record of its own. Taking one does not reduce the other.
                m_Motion[event.index] += event.value;
                BufferMouseData(DIMOFS_X + 4u * event.index, static_cast<DWORD>(event.value));
            } else if (event.type == ObjectType::Button && event.index < kMouseButtons) {
                // Only a press sets the latch, and a release does not clear it. A click that
                // begins and ends between two reads is therefore seen as down by the first of
                // them.
                if (event.value != 0) m_ButtonLatch[event.index] = true;
                BufferMouseData(DIMOFS_BUTTON0 + event.index, event.value != 0 ? 0x80u : 0u);
            }
            return;
        }
        if (m_Format == Format::Keyboard) {
            if (event.type == ObjectType::Key && event.value != 0) m_KeyLatch[event.index & 0xFF] = true;
            return;
        }
        if (m_Format == Format::Joystick) {
            if (event.type == ObjectType::Button && event.value != 0 && event.index < kJoystickLatchedButtons)
                m_JoystickLatch[event.index] = true;
            return;
        }
        if (m_Format != Format::Actions) return;
        const HubDevice* device = Hub().Find(m_Id);
        for (Mapped& mapped : m_Map) {
            if (mapped.object.type != event.type || mapped.object.index != event.index) continue;
            // CurrentValue gives 0 for a relative axis, so motion must come from the event. Other
            // objects are read from the hub device, which therefore has to hold the new state
            // before it notifies.
            DWORD value = event.type == ObjectType::RelativeAxis ? static_cast<DWORD>(event.value)
                                                                 : CurrentValue(*device, mapped.object);
            // A trigger read as a button that moves from 17000 to 20000 stays at 0x80 and adds no
            // record. Motion is exempt, since two equal moves are two separate movements.
            if (event.type != ObjectType::RelativeAxis && value == mapped.last) return;
            mapped.last = value;
            Record(mapped, value);
            // ResolveActions gives an object to one action at most, so no later entry can match.
            return;
        }
    }

    void OnInputLost() override {
        // Records already buffered stay until the next Acquire clears them, but cannot be read
        // before then.
        m_Acquired = false;
        m_LostPending = true;
    }

private:
    enum class Format { None, Keyboard, Mouse, Joystick, Actions };

    // DIPROP_RANGE of one axis (DIPH_BYID) or of every axis (DIPH_DEVICE) of the joystick format.
    HRESULT SetRange(const DIPROPHEADER* header) {
        if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
            header->dwSize != sizeof(DIPROPRANGE)) {
            return DIERR_INVALIDPARAM;
        }
        // The dwSize check above makes this cast valid, as the header is the start of a full
        // DIPROPRANGE.
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        const HubDevice* device = Hub().Find(m_Id);
        if (device == nullptr) return DIERR_UNPLUGGED;
        if (m_Format != Format::Joystick || range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        if (m_Acquired) return DIERR_ACQUIRED;
        if (header->dwHow == DIPH_DEVICE) {
            for (AxisRange& axis : m_Ranges) axis = AxisRange{range->lMin, range->lMax};
            return DI_OK;
        }
        if (header->dwHow != DIPH_BYID) return DIERR_INVALIDPARAM;
        int index = AxisIndexFromObjectId(*device, header->dwObj);
        // The id comes from the caller, so the index is checked against m_Ranges, which
        // SetDataFormat sized.
        if (index < 0 || static_cast<size_t>(index) >= m_Ranges.size()) return DIERR_INVALIDPARAM;
        m_Ranges[index] = AxisRange{range->lMin, range->lMax};
        return DI_OK;
    }

    // Without this the hub would go on sending events to a deleted object.
    ~Device() override { Hub().Unlisten(m_Id, this); }

    // A loss is reported by the first read after it, even when the object was acquired again in
    // between, so that a reader sees every loss once.
    HRESULT ReadStatus() {
        if (m_LostPending) {
            // Clearing the flag makes the loss appear once. Dropping the acquisition as well means
            // that the caller must acquire again, even if it already had done so after the loss.
            m_LostPending = false;
            m_Acquired = false;
            return DIERR_INPUTLOST;
        }
        return m_Acquired ? DI_OK : DIERR_NOTACQUIRED;
    }

    // The object must have passed ObjectExists for this device. Axes are scaled with the action
    // format's limits, not with m_Ranges, which serves the joystick format.
    DWORD CurrentValue(const HubDevice& device, const ObjectRef& object) const {
        switch (object.type) {
            case ObjectType::Button:
                return ButtonValue(device.buttons[object.index] != 0);
            case ObjectType::Key:
                return ButtonValue((device.keys[object.index] & 0x80) != 0);
            case ObjectType::Axis:
                if (object.axisAsButton) return ButtonValue(device.axes[object.index] >= kTriggerPressed);
                return AxisValue(device.axes[object.index], m_DeadZone, m_AxisMin, m_AxisMax);
            case ObjectType::Hat:
                return HatValue(static_cast<uint32_t>(device.hats[object.index]));
            case ObjectType::RelativeAxis:
                return 0;
        }
        return 0;
    }

    static DWORD ObjectId(const ObjectRef& object) {
        // The type plus one goes in the high word, so no id is 0: a type of value 0 with index 3
        // gives 0x10003. BuildActionMap and Record both use this form, so an application can match
        // records to its actions.
        return (static_cast<DWORD>(object.type) + 1) << 16 | object.index;
    }

    // Buffered data of the standard mouse format, by DIMOFS_* offset; kept only with a buffer size.
    void BufferMouseData(DWORD offset, DWORD value) {
        // An unbuffered mouse is normal, so this returns before the overflow test and no loss is
        // flagged.
        if (m_BufferSize == 0) return;
        if (m_Buffer.size() >= m_BufferSize) {
            m_Overflow = true;
            return;
        }
        DIDEVICEOBJECTDATA record{};
        record.dwOfs = offset;
        record.dwData = value;
        // Numbers are given only to records that are stored, and Acquire does not restart them, so
        // they keep rising across acquisitions.
        record.dwSequence = ++m_Sequence;
        m_Buffer.push_back(record);
    }

    void Record(const Mapped& mapped, DWORD value) {
        // With a size of 2 and three changes before a read, the first two are kept and the third
        // only sets m_Overflow.
        if (m_Buffer.size() >= m_BufferSize) {
            m_Overflow = true;  // the newest data is lost, as DirectInput does
            return;
        }
        DIDEVICEOBJECTDATA record{};
        record.dwOfs = ObjectId(mapped.object);
        record.dwData = value;
        record.dwTimeStamp = 0;
        record.dwSequence = ++m_Sequence;
        record.uAppData = mapped.appData;
        m_Buffer.push_back(record);
    }

    // Only the id is kept. Methods look the device up in the hub at each call and have to expect a
    // null result.
    uint32_t m_Id;
    ULONG m_References = 1;
    bool m_Acquired = false;
    bool m_LostPending = false;
    bool m_Overflow = false;
    Format m_Format = Format::None;
    std::vector<Mapped> m_Map;
    std::vector<AxisRange> m_Ranges;
    std::deque<DIDEVICEOBJECTDATA> m_Buffer;
    DWORD m_BufferSize = 0;
    DWORD m_DeadZone = 0;
    LONG m_AxisMin = 0;
    LONG m_AxisMax = 0xFFFF;
    DWORD m_Sequence = 0;
    // X, Y and wheel motion, summed since the last successful mouse read.
    LONG m_Motion[3] = {};
    // A button or key pressed since the last immediate-state read reads as down once, so that a
    // press released again before the frame's read is not lost.
    bool m_ButtonLatch[kMouseButtons] = {};
    bool m_KeyLatch[256] = {};
    bool m_JoystickLatch[kJoystickLatchedButtons] = {};
    DWORD m_AxisMode = DIPROPAXISMODE_ABS;
    HANDLE m_Event = nullptr;
};

void CopyName(CHAR (&out)[MAX_PATH], const std::string& name) {
    std::memset(out, 0, sizeof(out));
    // Copying at most MAX_PATH - 1 bytes into the zeroed array leaves a terminator even when the
    // name is cut.
    std::memcpy(out, name.data(), name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1);
}

}  // namespace

IDirectInputDevice8A* CreateDevice(uint32_t hubId) {
    // The new object holds one reference, which the caller gives back with Release.
    return new Device(hubId);
}

GUID InstanceGuid(uint32_t hubId) {
    // Depends on the hub id alone, so the same device gets an equal GUID each time. BuildActionMap
    // relies on this to recognise its own earlier marks.
    return GUID{0x56490000u + hubId, 0x4944, 0x4E50, {0x55, 0x54, 0x48, 0x55, 0x42, 0x00, 0x00, 0x01}};
}

void FillDeviceInstance(const HubDevice& device, DIDEVICEINSTANCEA* out) {
    std::memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(DIDEVICEINSTANCEA);
    out->guidInstance = InstanceGuid(device.id);
    DWORD type = DI8DEVTYPE_DEVICE;
    switch (device.kind) {
        case DeviceKind::Gamepad:
            type = DI8DEVTYPE_GAMEPAD;
            break;
        case DeviceKind::Joystick:
            type = DI8DEVTYPE_JOYSTICK;
            break;
        case DeviceKind::Keyboard:
            type = DI8DEVTYPE_KEYBOARD;
            break;
        case DeviceKind::Mouse:
            type = DI8DEVTYPE_MOUSE;
            break;
    }
    out->dwDevType = type;
    // Built from the device type only: two gamepads share a product GUID and differ in their
    // instance GUID.
    out->guidProduct =
        GUID{0x56500000u + type, 0x4944, 0x4E50, {0x55, 0x54, 0x50, 0x52, 0x4F, 0x44, 0x00, 0x01}};
    CopyName(out->tszInstanceName, device.name);
    CopyName(out->tszProductName, device.name);
}

int CountMappableActions(const HubDevice& device, const DIACTIONFORMATA& format) {
    if (!ValidFormat(&format)) return 0;
    int count = 0;
    // Uses the same resolution and existence test as BuildActionMap, so the count equals the
    // number of actions that one would map, without writing to the format.
    for (const auto& [index, object] : ResolveActions(device.kind, format))
        count += ObjectExists(device, object);
    return count;
}

}  // namespace dinput
