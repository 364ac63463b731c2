// DirectInput 8: the interfaces, records and constants that the framework's input layer calls,
// with their documented values. Devices come from the input hub (input_hub.h), which SDL2 feeds
// in the program and tests feed directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32_types.h"
#include "platform/win32/window_metrics.h"

using REFGUID = const GUID&;
using REFIID = const GUID&;
bool operator==(const GUID& a, const GUID& b);

extern const GUID IID_IDirectInput8A;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
// The joystick that carries the light guns: the first attached plain joystick (never a game
// controller) whose name is listed in VO_GUN_JOYSTICKS (names separated by commas). Without the
// variable no device answers to it, and the game falls back to the mouse.
extern const GUID GUID_Joystick;
inline constexpr const char* kGunJoystickVariable = "VO_GUN_JOYSTICKS";

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
inline constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
inline constexpr HRESULT DI_POLLEDDEVICE = 2;
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);

inline constexpr DWORD DISCL_EXCLUSIVE = 0x1;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
inline constexpr DWORD DISCL_FOREGROUND = 0x4;
inline constexpr DWORD DISCL_BACKGROUND = 0x8;
inline constexpr DWORD DISCL_NOWINKEY = 0x10;

// Device types (low byte of dwDevType).
inline constexpr DWORD DI8DEVTYPE_DEVICE = 0x11;
inline constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
inline constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
inline constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
inline constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
inline constexpr DWORD DI8DEVTYPE_DRIVING = 0x16;
inline constexpr DWORD DI8DEVTYPE_FLIGHT = 0x17;
inline constexpr DWORD DI8DEVTYPE_1STPERSON = 0x18;
inline constexpr DWORD DI8DEVTYPE_SCREENPOINTER = 0x1A;

// Device classes of EnumDevices.
inline constexpr DWORD DI8DEVCLASS_ALL = 0;
inline constexpr DWORD DI8DEVCLASS_DEVICE = 1;
inline constexpr DWORD DI8DEVCLASS_POINTER = 2;
inline constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
inline constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
inline constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;

inline constexpr BOOL DIENUM_STOP = 0;
inline constexpr BOOL DIENUM_CONTINUE = 1;
inline constexpr DWORD DIEDBSFL_ATTACHEDONLY = 0x0;
inline constexpr DWORD DIDBAM_DEFAULT = 0x0;
inline constexpr DWORD DIDSAM_DEFAULT = 0x0;
inline constexpr DWORD DICD_DEFAULT = 0x0;
inline constexpr DWORD DICD_EDIT = 0x1;
inline constexpr DWORD DIPH_DEVICE = 0;

// Genre of the first-person-shooter action set.
inline constexpr DWORD DIVIRTUAL_FIGHTING_FPS = 0x09000000;
// Semantic fields.
inline constexpr DWORD DISEM_TYPE_MASK = 0x00000600;
inline constexpr DWORD DISEM_TYPE_AXIS = 0x00000200;
inline constexpr DWORD DISEM_TYPE_BUTTON = 0x00000400;
inline constexpr DWORD DISEM_TYPE_POV = 0x00000600;
inline constexpr DWORD DISEM_INDEX_MASK = 0x000000FF;
inline constexpr DWORD DIKEYBOARD_GENRE = 0x81000000;
inline constexpr DWORD DIMOUSE_GENRE = 0x82000000;

// Properties are small integers passed in place of a GUID reference.
using DIPROPGUID = uintptr_t;
inline constexpr DIPROPGUID DIPROP_BUFFERSIZE = 1;
inline constexpr DIPROPGUID DIPROP_AXISMODE = 2;
inline constexpr DWORD DIPROPAXISMODE_ABS = 0;
inline constexpr DWORD DIPROPAXISMODE_REL = 1;
inline constexpr DIPROPGUID DIPROP_RANGE = 4;
inline constexpr DIPROPGUID DIPROP_DEADZONE = 5;
inline constexpr DWORD DIPH_BYOFFSET = 1;
inline constexpr DWORD DIPH_BYID = 2;

// Object type bits of an enumerated object (dwType) and of EnumObjects' filter.
inline constexpr DWORD DIDFT_ALL = 0x0;
inline constexpr DWORD DIDFT_ABSAXIS = 0x1;
inline constexpr DWORD DIDFT_RELAXIS = 0x2;
inline constexpr DWORD DIDFT_AXIS = 0x3;
inline constexpr DWORD DIDFT_PSHBUTTON = 0x4;
inline constexpr DWORD DIDFT_BUTTON = 0xC;
inline constexpr DWORD DIDFT_POV = 0x10;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) {
    return (n & 0xFFFF) << 8;
}
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) {
    return (type >> 8) & 0xFFFF;
}

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};
static_assert(sizeof(DIPROPRANGE) == 24);

struct DIACTIONA {
    uintptr_t uAppData;
    DWORD dwSemantic;
    DWORD dwFlags;
    union {
        LPCSTR lptszActionName;
        UINT uResIdString;
    };
    GUID guidInstance;
    DWORD dwObjID;
    DWORD dwHow;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct DIACTIONFORMATA {
    DWORD dwSize;
    DWORD dwActionSize;
    DWORD dwDataSize;
    DWORD dwNumActions;
    DIACTIONA* rgoAction;
    GUID guidActionMap;
    DWORD dwGenre;
    DWORD dwBufferSize;
    LONG lAxisMin;
    LONG lAxisMax;
    HINSTANCE hInstString;
    FILETIME ftTimeStamp;
    DWORD dwCRC;
    CHAR tszActionMap[MAX_PATH];
};

// dwSize and dwActionSize carry the sizes of the 32-bit records, which callers fill in and the
// stand-in checks; the host records are wider because of their pointer fields.
inline constexpr DWORD DIACTIONFORMAT_SIZE = 328;
inline constexpr DWORD DIACTION_SIZE = 40;

struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    DWORD uAppData;  // the action's application value (32 bits, as on the 32-bit system)
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 20);

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);
// Offsets in DIMOUSESTATE: the dwOfs of the standard mouse format's buffered data.
inline constexpr DWORD DIMOFS_X = 0;
inline constexpr DWORD DIMOFS_Y = 4;
inline constexpr DWORD DIMOFS_Z = 8;
inline constexpr DWORD DIMOFS_BUTTON0 = 12;
inline constexpr DWORD DIMOFS_BUTTON1 = 13;
inline constexpr DWORD DIMOFS_BUTTON2 = 14;
inline constexpr DWORD DIMOFS_BUTTON3 = 15;

// The immediate state of c_dfDIJoystick: absolute axes in their DIPROP_RANGE (0..65535 until
// set), POVs in hundredths of a degree (0xFFFFFFFF centred), buttons with bit 7 set while down.
struct DIJOYSTATE {
    LONG lX;  // 0
    LONG lY;  // 4
    LONG lZ;  // 8
    LONG lRx;  // 12
    LONG lRy;  // 16
    LONG lRz;  // 20
    LONG rglSlider[2];  // 24
    DWORD rgdwPOV[4];  // 32
    BYTE rgbButtons[32];  // 48
};
static_assert(sizeof(DIJOYSTATE) == 80);

struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;  // the object's offset in the data format's state
    DWORD dwType;  // DIDFT_* type bits and DIDFT_MAKEINSTANCE(index): the id of DIPH_BYID
    DWORD dwFlags;
    CHAR tszName[MAX_PATH];
    DWORD dwFFMaxForce;
    DWORD dwFFForceResolution;
    WORD wCollectionNumber;
    WORD wDesignatorIndex;
    WORD wUsagePage;
    WORD wUsage;
    DWORD dwDimension;
    WORD wExponent;
    WORD wReportId;
};
static_assert(sizeof(DIDEVICEOBJECTINSTANCEA) == 316);

struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
static_assert(sizeof(DIDEVCAPS) == 44);
inline constexpr DWORD DIDC_ATTACHED = 0x1;
inline constexpr DWORD DIDC_POLLEDDEVICE = 0x2;

using LPDIENUMDEVICEOBJECTSCALLBACKA = BOOL (*)(const DIDEVICEOBJECTINSTANCEA* object, void* reference);

struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const void* rgodf;
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

struct DICOLORSET {
    DWORD dwSize;
    DWORD cTextFore, cTextHighlight, cCalloutLine, cCalloutHighlight, cBorder, cControlFill, cHighlightFill,
        cAreaFill;
};

struct DICONFIGUREDEVICESPARAMSA {
    DWORD dwSize;
    DWORD dwcUsers;
    LPSTR lptszUserNames;
    DWORD dwcFormats;
    DIACTIONFORMATA* lprgFormats;
    HWND hwnd;
    DICOLORSET dics;
    void* lpUnkDDSTarget;
};
inline constexpr DWORD DICONFIGUREDEVICESPARAMS_SIZE = 64;  // the 32-bit record

class IDirectInputDevice8A {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;
    virtual HRESULT SetProperty(DIPROPGUID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    virtual HRESULT GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut,
                                  DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Poll() = 0;
    virtual HRESULT BuildActionMap(DIACTIONFORMATA* format, LPCSTR userName, DWORD flags) = 0;
    virtual HRESULT SetActionMap(DIACTIONFORMATA* format, LPCSTR userName, DWORD flags) = 0;
    // The device's objects of the DIDFT_* kinds in flags (DIDFT_ALL: every object): axes, then
    // buttons, then POVs, each in index order; stops when the callback returns DIENUM_STOP.
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags) = 0;
    // dwSize must be sizeof(DIDEVCAPS); the object counts of the device (a mouse's wheel is an axis).
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    // The event is set whenever the device's state changes while it is acquired; null stops
    // notification. Refused while acquired.
    virtual HRESULT SetEventNotification(HANDLE event) = 0;

protected:
    virtual ~IDirectInputDevice8A() = default;
};

using LPDIENUMDEVICESBYSEMANTICSCBA = BOOL (*)(const DIDEVICEINSTANCEA* instance,
                                               IDirectInputDevice8A* device, DWORD flags, DWORD remaining,
                                               void* reference);
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* reference);
using LPDICONFIGUREDEVICESCALLBACK = BOOL (*)(void* target, void* reference);

class IDirectInput8A {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) = 0;
    // Attached devices of the class (DI8DEVCLASS_*) in the hub's enumeration order; the game
    // controller class holds gamepads and joysticks. Stops when the callback returns DIENUM_STOP.
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* reference,
                                DWORD flags) = 0;
    virtual HRESULT EnumDevicesBySemantics(LPCSTR userName, DIACTIONFORMATA* format,
                                           LPDIENUMDEVICESBYSEMANTICSCBA callback, void* reference,
                                           DWORD flags) = 0;
    virtual HRESULT ConfigureDevices(LPDICONFIGUREDEVICESCALLBACK callback, DICONFIGUREDEVICESPARAMSA* params,
                                     DWORD flags, void* reference) = 0;

protected:
    virtual ~IDirectInput8A() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, void* outer);
