// The keyboard server (the system keyboard read in immediate mode once per frame) and its
// clients, which keep per-key hold counts, edges and a frame-counted repeat.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/dinput/dinput.h"

inline constexpr uint32_t VO_TAG_KEYBD_SERVER = VoMakeTag("KBDS");
inline constexpr uint32_t VO_TAG_KEYBD_CLIENT = VoMakeTag("KBDC");

class VoKeybd;

class VoKeybdServer : public VoBase {
public:
    VoKeybdServer();
    ~VoKeybdServer() override;

    // Once per frame: opens the device on the first call (reading nothing), then reads the key
    // state and updates every client. 0 after a failed start or a lost keyboard.
    int32_t Update();
    const uint8_t* GetKeyState() const { return m_KeyState; }
    void CopyKeyState(uint8_t* destination) const;

    VoKeybd* m_ClientHead = nullptr;

private:
    uint8_t m_KeyState[256];
    int32_t m_State = 0;  // 0 new, 1 running, -1 failed
    IDirectInput8A* m_Input = nullptr;
    IDirectInputDevice8A* m_Device = nullptr;
};

class VoKeybd : public VoBase {
public:
    VoKeybd();
    ~VoKeybd() override;

    void Update();
    void DetachServer() { m_Server = nullptr; }
    int32_t IsDown(int key) const;
    int32_t IsPressed(int key) const;
    int32_t IsReleased(int key) const;
    int32_t IsRepeat(int key) const;
    void GetRepeat(int32_t* delay, int32_t* interval) const;
    int32_t SetRepeat(int32_t delay, int32_t interval);
    int32_t GetHoldCount(int key) const { return InRange(key) ? m_HoldCount[key] : 0; }

    VoKeybd* m_Next = nullptr;
    VoKeybd* m_Previous = nullptr;

private:
    static bool InRange(int key) { return key >= 0 && key < 256; }
    const uint8_t* Current() const { return m_Buffers[m_Index]; }
    const uint8_t* Last() const { return m_Buffers[m_Index ^ 1]; }

    int32_t m_HoldCount[256];
    int32_t m_RepeatInterval = 1;
    int32_t m_RepeatDelay = 0;
    VoKeybdServer* m_Server = nullptr;
    uint8_t m_Index = 1;
    uint8_t m_Buffers[2][256];
};

int32_t VoKeybdSetWindow(HWND window);
int32_t VoKeybdServerCreate();
VoKeybdServer* VoKeybdServerGet();
int32_t VoKeybdServerUpdate();
int32_t VoKeybdServerDestroy();
int32_t VoKeybdServerEnd();
// The server's 256-byte key state, or null (with a message) without a server.
const uint8_t* VoKeybdGetKeyState();
