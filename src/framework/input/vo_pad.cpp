/*
 * Builds a pad client's frame from its port: raw buttons, filtered analog inputs, mapped keys and
 * combos are merged into one 64-bit mask, from which press, release and repeat masks follow. The
 * port record belongs to the pad server and is looked up through it on each use. A client that
 * failed to construct or lost its server carries the failed flag, and the methods that use the
 * port without a null test check that flag first. Keyboard keys come from a separate keyboard
 * client, so they change only when the keyboard server is updated.
 */
#include "framework/input/vo_pad.h"

#include <cstdlib>

#include "framework/base/vo_debug.h"
#include "framework/input/vo_input_device.h"
#include "framework/input/vo_keybd.h"
#include "framework/input/vo_pad_server.h"
#include "framework/input/vo_pad_tables.h"

namespace {

float Scale(int16_t value, const VoPadScale& scale) {
    // Zero is kept exact, since the formula can miss it on an uneven range: mapping -128..127 to
    // -1..1 would turn 0 into about 0.004.
    if (value == 0) return 0.0f;
    return static_cast<float>(value - scale.inMin) / static_cast<float>(scale.inMax - scale.inMin) *
               (scale.outMax - scale.outMin) +
           scale.outMin;
}

}  // namespace

VoPad::VoPad(int32_t port) : m_Port(port), m_Combos(g_VoPadDefaultCombos) {
    m_Tag = VO_TAG_PAD_CLIENT;
    m_Server = VoPadServerGet();
    for (int i = 0; i < VO_PAD_ANALOG_COUNT; ++i) {
        const VoPadAnalogDefault& source = g_VoPadAnalogDefaults[i];
        m_Analog[i] = VoPadAnalog{source.center,
                                  source.deadZone,
                                  source.hysteresis,
                                  source.threshold,
                                  source.positiveBits,
                                  source.negativeBits,
                                  0,
                                  0,
                                  0.0f,
                                  0.0f};
    }
    if (port < 0 || port >= VO_PAD_PORT_COUNT) {
        VoPrintWarning("Illegal port number.");
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    if (m_Server == nullptr) {
        VoPrintWarning("Pad server does not exist.");
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    VoInputLinkClient(m_Server->m_ClientHead, this);
    VoPadPort* record = Port();
    m_RequireLevel = record->GetSupportRequireLevel();
    m_RepeatContinue = record->GetRepeatContinue();
    for (int i = 0; i < VO_PAD_ANALOG_COUNT; ++i) {
        // The values at construction serve as a baseline: Update ignores an input until it differs
        // from this.
        m_Initial[i] = record->HasAnalog(i) ? record->GetAnalog(i) : 0;
        m_Moved[i] = 0;
    }
    // Inside the constructor this virtual call runs VoPad's own Update, not an override in a
    // derived class.
    Update();
}

VoPad::~VoPad() {
    // The server pointer is only kept for a client that was linked into the server's list.
    if (m_Server != nullptr && !IsFailed()) VoInputUnlinkClient(m_Server->m_ClientHead, this);
    ReleaseKeyboard();
    m_Tag = VO_TAG_DEAD;
}

VoPadPort* VoPad::Port() const {
    return m_Server != nullptr ? m_Server->GetPort(m_Port) : nullptr;
}

// Update fetches buttons through this virtual method and analog values through GetAnalog, so a
// derived class can supply another source.
uint64_t VoPad::GetButtonBits() {
    const VoPadPort* record = Port();
    return record != nullptr ? record->GetButtons() : 0;
}

int16_t VoPad::GetAnalog(int32_t index) {
    const VoPadPort* record = Port();
    return record != nullptr ? record->GetAnalog(index) : 0;
}

int32_t VoPad::SetMode(int32_t value) {
    m_Mode = value | 0x80;
    return 1;
}

int32_t VoPad::EnableKeyboard(const VoPadKeyMap* keyMap) {
    m_Keyboard = new VoKeybd();
    // The map is only borrowed: it must outlive its use here, and ReleaseKeyboard does not free
    // it.
    m_KeyMap = keyMap != nullptr ? keyMap : g_VoPadDefaultKeyMap;
    return 1;
}

int32_t VoPad::ReleaseKeyboard() {
    delete m_Keyboard;
    m_Keyboard = nullptr;
    m_KeyMap = nullptr;
    return 1;
}

bool VoPad::IsSupported(uint32_t low, uint32_t high) const {
    // Tested before Port(), which returns null once DetachServer has cleared the server and set
    // the failed flag.
    if (IsFailed()) return false;
    return Port()->IsSupported(low, high);
}

bool VoPad::HasAnalog(int32_t index) const {
    if (IsFailed()) return false;
    return Port()->HasAnalog(index);
}

int32_t VoPad::IsActive() const {
    if (IsFailed()) return 0;
    const VoPadPort* record = Port();
    return record->GetSupportLevel() >= m_RequireLevel && record->IsActive() ? 1 : 0;
}

int32_t VoPad::GetSupportLevel() const {
    return IsFailed() ? 0 : Port()->GetSupportLevel();
}

// Snaps small deflections to the center, then lets filtered follow only changes larger than the
// hysteresis, and returns the button bits for the side past the threshold. With center 0, dead
// zone 10, hysteresis 4 and threshold 64, a move from 60 to 66 sets the positive bits; falling
// back to 63 keeps them, as filtered stays at 66.
uint64_t VoPad::FilterAnalog(VoPadAnalog& r) const {
    if (std::abs(r.value - r.center) <= r.deadZone) r.value = r.filtered = r.center;
    if (std::abs(r.value - r.filtered) > r.hysteresis) r.filtered = r.value;
    int d = r.filtered - r.center;
    if (d > 0) return d >= r.threshold ? r.positiveBits : 0;
    return d <= -r.threshold ? r.negativeBits : 0;
}

int32_t VoPad::Update() {
    if (IsFailed()) return 0;
    VoPadPort* record = Port();
    bool active = record->GetSupportLevel() >= m_RequireLevel && m_Enabled != 0;
    bool read = active || m_ForceRead != 0;

    // Taken before the new mask is built; it holds the previous frame's full result, with key,
    // combo and analog bits.
    m_PreviousButtons = m_Buttons;
    m_Buttons = read ? GetButtonBits() : 0;

    uint64_t analogMask = 0;
    for (int i = 0; i < VO_PAD_ANALOG_COUNT; ++i) {
        VoPadAnalog& r = m_Analog[i];
        bool taken = false;
        if (record->HasAnalog(i) && read) {
            int16_t v = GetAnalog(i);
            // Once an input has moved, it counts for good, even when it returns to its initial
            // value. Until then it is treated as centered, so an axis resting off center presses
            // nothing.
            if (m_Moved[i] != 0 || v != m_Initial[i]) {
                m_Moved[i] = 1;
                r.value = v;
                analogMask |= FilterAnalog(r);
                taken = true;
            }
        }
        if (!taken) r.value = r.filtered = r.center;
        r.scaled = Scale(r.value, g_VoPadScales[i]);
        r.scaledFiltered = Scale(r.filtered, g_VoPadScales[i]);
    }

    if (m_Keyboard != nullptr && m_KeyMap != nullptr) {
        for (int i = 0; i < VO_PAD_KEYMAP_MAX; ++i) {
            const VoPadKeyMap& entry = m_KeyMap[i];
            // An entry with neither scan code nor bits ends the map early.
            if (entry.scanCode == 0 && entry.bits == 0) break;
            if (m_Keyboard->IsDown(static_cast<int>(entry.scanCode))) m_Buttons |= entry.bits;
        }
    }

    // Combos test this snapshot, so one combo's output cannot trigger another. A single matching
    // bit of a combo's mask is enough.
    uint64_t all = m_Buttons | analogMask;
    uint64_t combined = 0;
    if (m_Combos != nullptr) {
        for (const VoPadCombo* combo = m_Combos; combo->maskLow != 0 || combo->maskHigh != 0; ++combo) {
            uint32_t low = static_cast<uint32_t>(all);
            uint32_t high = static_cast<uint32_t>(all >> 32);
            if (((low & combo->maskLow) | (high & combo->maskHigh)) != 0) {
                combined |= VoPadMask(combo->outputLow, combo->outputHigh);
            }
        }
    }
    m_Buttons = m_Buttons | combined | analogMask;

    // After a port restart the current buttons also become the previous ones, so buttons already
    // held do not show up as new presses.
    if (record->IsRestarted()) {
        record->ClearStatus(VO_PAD_STATUS_RESTARTED);
        m_Pressed = m_Released = 0;
        m_PreviousButtons = m_Buttons;
    } else {
        // With 0011 before and 0110 now, pressed is 0100 and released is 0001.
        m_Pressed = m_Buttons & ~m_PreviousButtons;
        m_Released = m_PreviousButtons & ~m_Buttons;
    }
    UpdateRepeat();
    return 1;
}

// A press is reported at once; held buttons repeat each time the whole part of the step changes.
// With tick 1, delay 26 and interval 4, nothing comes up to time 26, then hits at 27 (step 0.25),
// 30, 34 and 38. The step starts at -1 so that the first whole part, 0, already counts as a
// change.
void VoPad::UpdateRepeat() {
    m_Repeat = 0;
    if (m_Pressed != 0) {
        m_Repeat = m_Pressed;
        // With m_RepeatContinue set, pressing another button while one is held leaves the running
        // timer alone.
        if (m_RepeatContinue == 0) {
            m_RepeatStep = -1.0f;
            m_RepeatTime = 0.0f;
        }
    } else if (m_Buttons != 0) {
        m_RepeatTime += m_RepeatTick;
        if (m_RepeatTime > m_RepeatDelay) {
            float step = (m_RepeatTime - m_RepeatDelay) / m_RepeatInterval;
            if (static_cast<int32_t>(step) != static_cast<int32_t>(m_RepeatStep)) m_Repeat = m_Buttons;
            m_RepeatStep = step;
        }
    } else {
        m_RepeatStep = -1.0f;
        m_RepeatTime = 0.0f;
    }
}
