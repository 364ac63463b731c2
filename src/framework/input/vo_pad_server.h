// The pad server: up to four pad ports fed once per frame from the devices that match the game's
// action map, and the global entries of the pad layer.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "framework/input/vo_pad_types.h"
#include "framework/input/vo_pad_util.h"
#include "platform/dinput/dinput.h"

class MlHslRoot;
class VoPad;

inline constexpr uint32_t VO_TAG_PAD_SERVER = VoMakeTag("PADS");
inline constexpr uint32_t VO_PAD_SERVER_INPUT_READY = 0x80000000u;

class VoPadServer : public VoBase {
public:
    VoPadServer();
    ~VoPadServer() override;

    // Once per frame; 1 unless a port step or a client update failed.
    int32_t Update();
    HRESULT InitInput(HWND window);
    void PollDevices();
    void ReadDeviceData();
    static HRESULT OnDeviceAdded(VoPadDeviceEntry* entry, const DIDEVICEINSTANCEA* instance, void* userData);
    // 0 pad, 1 keyboard, 2 mouse, 3 other, 4 none.
    int32_t GetDeviceKind(int32_t index);
    int32_t LoadConfig(const char* text);
    int32_t FreeConfig();
    void ReleaseDevices();

    VoPadPort* GetPort(int32_t port) { return IsPort(port) ? &m_Ports[port] : nullptr; }
    int32_t GetRepeatContinue(int32_t port) const {
        return IsPort(port) ? m_Ports[port].GetRepeatContinue() : 0;
    }
    int32_t SetRepeatContinue(int32_t port, int32_t value);
    int32_t GetSupportRequireLevel(int32_t port) const {
        return IsPort(port) ? m_Ports[port].GetSupportRequireLevel() : 0;
    }
    int32_t SetSupportRequireLevel(int32_t port, int32_t value);
    bool IsInputReady() const { return (m_ServerFlags & VO_PAD_SERVER_INPUT_READY) != 0; }
    void SetInputReady() { m_ServerFlags |= VO_PAD_SERVER_INPUT_READY; }
    void ClearInputReady() { m_ServerFlags &= ~VO_PAD_SERVER_INPUT_READY; }
    int32_t IsConfigureRequested() const { return m_ConfigureRequest; }
    void RequestConfigure() { m_ConfigureRequest = 1; }
    void CancelConfigure() { m_ConfigureRequest = 0; }
    int32_t GetState() const { return m_State; }
    const MlHslRoot* GetConfig() const { return m_Config; }

    VoPad* m_ClientHead = nullptr;

private:
    bool IsPort(int32_t port) const { return port >= 0 && port < m_PortCount; }
    void HandleRecord(int32_t port, DWORD id, DWORD value);
    void SetDirection(int32_t port, int direction, bool down);

    VoPadPort m_Ports[VO_PAD_PORT_COUNT];
    int32_t m_PortCount = VO_PAD_PORT_COUNT;
    uint32_t m_ServerFlags = 0;
    int32_t m_State = 0;
    int32_t m_InitWord = 0;
    const char* m_ConfigText = nullptr;
    MlHslRoot* m_Config = nullptr;
    VoPadUtil* m_DeviceManager = nullptr;
    DIACTIONFORMATA m_ActionFormat{};
    HWND m_Window = nullptr;
    GUID m_ActionMapGuid{};
    DIACTIONA* m_Actions = nullptr;
    int32_t m_ConfigureRequest = 0;
    // Held digital directions per port (up, down, left, right) and the order they were pressed
    // in, from which the first stick's slots are derived.
    bool m_DirectionHeld[VO_PAD_PORT_COUNT][4] = {};
    uint32_t m_DirectionOrder[VO_PAD_PORT_COUNT][4] = {};
    uint32_t m_DirectionClock = 0;
};

int32_t VoPadSetWindow(HWND window);
HWND VoPadGetWindow();
int32_t VoPadServerClear();
int32_t VoPadServerCreate();
VoPadServer* VoPadServerGet();
int32_t VoPadServerUpdate();
int32_t VoPadServerDestroy();
int32_t VoPadServerLoadConfig(const char* text);
int32_t VoPadServerFreeConfig();
int32_t VoPadGetDeviceKind(int32_t index);
void VoPadRequestConfigure();
void VoPadCancelConfigure();
int32_t VoPadIsConfigureRequested();
int32_t VoPadGetRepeatContinue(int32_t port);
int32_t VoPadSetRepeatContinue(int32_t port, int32_t value);
int32_t VoPadGetSupportRequireLevel(int32_t port);
int32_t VoPadSetDefaultSupportRequireLevel();
