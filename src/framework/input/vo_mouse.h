// The mouse server (the system mouse read in immediate mode once per frame) and its clients:
// motion, wheel total, three buttons with hold counts and repeat, and the cursor in the
// coordinates of the game window's client area.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/dinput/dinput.h"

inline constexpr uint32_t VO_TAG_MOUSE_SERVER = VoMakeTag("MUSS");
inline constexpr uint32_t VO_TAG_MOUSE_CLIENT = VoMakeTag("MUSC");

class VoMouse;

class VoMouseServer : public VoBase {
public:
    VoMouseServer();
    ~VoMouseServer() override;

    // The first call only opens the device; later calls read it and update the clients. Returns 0
    // after a failed open or while the device has to be acquired again.
    int32_t Update();
    HWND GetWindow() const;
    // Clients hold on to this address, so the state must stay in place for as long as the server
    // lives.
    const DIMOUSESTATE* GetState() const { return &m_MouseState; }

    // Newest client first, because linking inserts at the head.
    VoMouse* m_ClientHead = nullptr;

private:
    int16_t m_State = 0;  // 0 new, 1 running, -1 failed
    IDirectInput8A* m_Input = nullptr;
    IDirectInputDevice8A* m_Device = nullptr;
    DIMOUSESTATE m_MouseState{};
};

class VoMouse : public VoBase {
public:
    VoMouse();
    ~VoMouse() override;

    int32_t Update();
    // Both pointers go together: without m_Server the destructor skips the unlink, and without
    // m_State the deltas return 0 instead of reading the freed server.
    void DetachServer() {
        m_Server = nullptr;
        m_State = nullptr;
    }
    // The deltas read the server's state directly, so they change as soon as the server reads the
    // device, before this client's Update runs.
    int32_t GetDeltaX() const { return m_State != nullptr ? m_State->lX : 0; }
    int32_t GetDeltaY() const { return m_State != nullptr ? m_State->lY : 0; }
    int32_t GetDeltaZ() const { return m_State != nullptr ? m_State->lZ : 0; }
    // Any of the three pointers may be null and is then skipped.
    void GetPosition(float* x, float* y, float* wheel) const;
    int32_t GetX() const { return m_CursorX; }
    int32_t GetY() const { return m_CursorY; }
    int32_t GetWheel() const { return m_WheelTotal; }
    int32_t IsDown(int button) const;
    int32_t IsPressed(int button) const;
    int32_t IsReleased(int button) const;
    int32_t IsRepeat(int button) const;
    void GetRepeat(int32_t* delay, int32_t* interval) const;
    int32_t SetRepeat(int32_t delay, int32_t interval);
    void SetPosition(int32_t x, int32_t y, int32_t wheel);

    VoMouse* m_Next = nullptr;
    VoMouse* m_Previous = nullptr;

private:
    // One button's state in this update and the one before, and the number of updates in a row it
    // has been down.
    struct Button {
        int32_t down;
        int32_t previousDown;
        int32_t holdCount;
    };
    // Guards m_Buttons, which has three entries although DIMOUSESTATE reports four buttons.
    static bool InRange(int button) { return button >= 0 && button < 3; }

    HWND m_Window = nullptr;
    const DIMOUSESTATE* m_State = nullptr;
    int32_t m_FrameX = 0;
    int32_t m_FrameY = 0;
    VoMouseServer* m_Server = nullptr;
    Button m_Buttons[3] = {};
    int32_t m_RepeatDelay = 0;
    // Divisor in IsRepeat; SetRepeat keeps it at 1 or more.
    int32_t m_RepeatInterval = 1;
    int32_t m_CursorX = 0;
    int32_t m_CursorY = 0;
    int32_t m_WheelTotal = 0;
};

int32_t VoMouseSetWindow(HWND window);
int32_t VoMouseServerCreate();
VoMouseServer* VoMouseServerGet();
int32_t VoMouseServerUpdate();
int32_t VoMouseServerDestroy();
int32_t VoMouseServerEnd();
