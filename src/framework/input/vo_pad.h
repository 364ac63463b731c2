// A pad client bound to one port: 64-bit button, edge and repeat masks and fifteen filtered
// analog inputs, updated by the pad server once per frame.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "framework/input/vo_pad_types.h"

class VoKeybd;
class VoPadServer;

inline constexpr uint32_t VO_TAG_PAD_CLIENT = VoMakeTag("PADC");

class VoPad : public VoBase {
public:
    explicit VoPad(int32_t port);
    ~VoPad() override;

    // 0 when the construction failed, else 1.
    virtual int32_t Update();
    virtual uint64_t GetButtonBits();
    virtual int16_t GetAnalog(int32_t index);

    // The server is gone: the client fails its updates from now on.
    void DetachServer() {
        m_Server = nullptr;
        AddFlags(VO_FLAG_FAILED);
    }
    int32_t SetMode(int32_t value);
    // Creates a keyboard client whose keys, through the map (null: the default map), add low-word
    // buttons. Call it once.
    int32_t EnableKeyboard(const VoPadKeyMap* keyMap);
    int32_t ReleaseKeyboard();
    bool IsSupported(uint32_t low, uint32_t high) const;
    bool HasAnalog(int32_t index) const;
    int32_t IsActive() const;
    int32_t GetSupportLevel() const;

    VoPadServer* m_Server = nullptr;
    VoPad* m_Next = nullptr;
    VoPad* m_Previous = nullptr;
    int32_t m_Port;
    float m_RepeatTime = 0.0f;
    float m_RepeatStep = -1.0f;
    float m_RepeatTick = 1.0f;
    float m_RepeatDelay = 26.0f;
    float m_RepeatInterval = 4.0f;
    int32_t m_RepeatContinue = 1;
    int32_t m_Mode = 0;
    int32_t m_Enabled = 1;
    int32_t m_ForceRead = 0;
    uint64_t m_Buttons = 0;
    uint64_t m_Pressed = 0;
    uint64_t m_Released = 0;
    uint64_t m_Repeat = 0;
    uint64_t m_PreviousButtons = 0;
    VoPadAnalog m_Analog[VO_PAD_ANALOG_COUNT];
    int16_t m_Initial[VO_PAD_ANALOG_COUNT] = {};
    int32_t m_Moved[VO_PAD_ANALOG_COUNT] = {};
    const VoPadCombo* m_Combos;
    int32_t m_RequireLevel = 1;
    VoKeybd* m_Keyboard = nullptr;
    const VoPadKeyMap* m_KeyMap = nullptr;

private:
    VoPadPort* Port() const;
    uint64_t FilterAnalog(VoPadAnalog& record) const;
    void UpdateRepeat();
};
