// The cabinet's light-gun joystick: both guns' axes, triggers, start buttons and the two lever
// contacts arrive as one DirectInput joystick. Read once per frame into a double-buffered state;
// recoil requests of the guns are reported to the shell.
#pragma once

#include <cstdint>

#include "platform/dinput/dinput.h"

// Button slots of the state: 0/1 first/second player's start, 2/3 first/second gun's trigger,
// 4/5 first/second lever contact.
inline constexpr int32_t GUN_JOYSTICK_SLOTS = 6;
// Acquire attempts per frame while the device reports lost input, so a device that stays lost
// cannot stall the frame.
inline constexpr int32_t GUN_JOYSTICK_ACQUIRE_ATTEMPTS = 4;

class GunJoystick {
public:
    explicit GunJoystick(HWND window);
    ~GunJoystick();
    GunJoystick(const GunJoystick&) = delete;
    GunJoystick& operator=(const GunJoystick&) = delete;

    void Update();
    bool IsPresent() const { return m_Device != nullptr; }
    bool IsButtonOn(int32_t slot) const;
    bool IsButtonPressed(int32_t slot) const;
    void RequestRecoil(int32_t gun, uint8_t pattern);
    void RequestRecoil(int32_t gun);

    IDirectInput8A* m_Input = nullptr;
    IDirectInputDevice8A* m_Device = nullptr;
    uint8_t m_Buttons[2][GUN_JOYSTICK_SLOTS] = {};
    uint8_t m_Current = 1;
    int16_t m_Gun1Axes[2] = {};  // from the Y axis, then the X axis
    int16_t m_Gun2Axes[2] = {};  // from Rx, then Z
    int32_t m_Recoil1 = 0;
    int32_t m_LastRecoil1 = 0;
    int32_t m_Recoil2 = 0;
    int32_t m_LastRecoil2 = 0;
    uint8_t m_RecoilPattern = 0;

private:
    void ReportRecoil(int32_t gunNumber, int32_t* request, int32_t* last) const;
    bool Reacquire();
    bool m_LostReported = false;
};

// The single object. Without it every query answers 0 and leaves outputs unchanged.
void GunJoystick_Create(HWND window);
void GunJoystick_Free();
void GunJoystick_Update();
int32_t GunJoystick_IsPresent();
void GunJoystick_GetGun1Axes(int16_t* first, int16_t* second);
void GunJoystick_GetGun2Axes(int16_t* first, int16_t* second);
int32_t GunJoystick_IsButtonOn(int32_t slot);
int32_t GunJoystick_IsButtonPressed(int32_t slot);
void GunJoystick_RequestRecoil(int32_t gun, uint8_t pattern);
void GunJoystick_RequestRecoil1();
void GunJoystick_RequestRecoil2();
GunJoystick* GunJoystick_Get();

// The application object's names for the same steps.
inline void GunJoystick_Destroy() { GunJoystick_Free(); }
inline void GunMgr_ReportRecoil() { GunJoystick_Update(); }
