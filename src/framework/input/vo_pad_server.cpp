/*
 * Runs one global pad server through a step machine: it waits for a window, creates the device
 * manager, then on each update reads buffered device records into the ports' slots, steps the
 * ports and updates the linked clients. Device i in the manager's list feeds port i. The window is
 * kept apart from the server, so it may be set before or after the server is created, and
 * initialisation waits for it. The forwarding functions at the end print a warning and return a
 * fixed result when there is no server.
 */
#include "framework/input/vo_pad_server.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/input/vo_input_device.h"
#include "framework/input/vo_pad.h"
#include "framework/input/vo_pad_tables.h"
#include "framework/memory/vo_memory.h"
#include "framework/text/ml_hsl_text.h"

namespace {

VoPadServer* g_PadServer = nullptr;
HWND g_PadWindow = nullptr;

// DirectInput counts dead zones in ten-thousandths of the axis range, so 500 is 5 percent.
constexpr DWORD kDeadZone = 500;
// Limit per device and update. With 14 records queued, 10 are read now and 4 stay in the device's
// buffer for the next update.
constexpr DWORD kMaxRecords = 10;
// Same limits as the axis range set in InitInput, so a digital direction reads like a stick pushed
// fully over.
constexpr LONG kSlotLeftOrUp = -128;
constexpr LONG kSlotRightOrDown = 127;

bool NoServer() {
    if (g_PadServer != nullptr) return false;
    VoPrintWarning("pad server does not exist.");
    return true;
}

}  // namespace

VoPadServer::VoPadServer() {
    m_Tag = VO_TAG_PAD_SERVER;
    for (int i = 0; i < VO_PAD_PORT_COUNT; ++i) {
        m_Ports[i].Construct(i);
        m_Ports[i].SetStatus(VO_PAD_STATUS_BUILT);
    }
}

VoPadServer::~VoPadServer() {
    VoInputDetachClients(m_ClientHead);
    ReleaseDevices();
    delete m_Config;
    m_Config = nullptr;
    m_Tag = VO_TAG_DEAD;
}

int32_t VoPadServer::SetRepeatContinue(int32_t port, int32_t value) {
    if (!IsPort(port)) return 0;
    m_Ports[port].SetRepeatContinue(value);
    return 1;
}

int32_t VoPadServer::SetSupportRequireLevel(int32_t port, int32_t value) {
    if (!IsPort(port)) return 0;
    m_Ports[port].SetSupportRequireLevel(value);
    return 1;
}

// Fills the action format before creating the manager, because Create enumerates the devices
// before it returns and calls OnDeviceAdded from inside that enumeration.
HRESULT VoPadServer::InitInput(HWND window) {
    m_ActionMapGuid = g_VoPadActionMapGuid;
    m_Actions = g_VoPadActions;
    std::memset(&m_ActionFormat, 0, sizeof(m_ActionFormat));
    m_ActionFormat.dwSize = DIACTIONFORMAT_SIZE;
    m_ActionFormat.dwActionSize = DIACTION_SIZE;
    // DirectInput wants four bytes of data per action: 38 actions make 152.
    m_ActionFormat.dwDataSize = VO_PAD_ACTION_COUNT * 4;
    m_ActionFormat.dwNumActions = VO_PAD_ACTION_COUNT;
    // Points at the shared global table, not at a copy, so mapping results are written there.
    m_ActionFormat.rgoAction = m_Actions;
    m_ActionFormat.guidActionMap = m_ActionMapGuid;
    m_ActionFormat.dwGenre = DIVIRTUAL_FIGHTING_FPS;
    // GetDeviceData delivers records only from a device that has a buffer, so this must not be 0.
    m_ActionFormat.dwBufferSize = 16;
    m_ActionFormat.lAxisMin = -128;
    m_ActionFormat.lAxisMax = 127;
    m_Window = window;
    delete m_DeviceManager;
    m_DeviceManager = new VoPadUtil();
    HRESULT result = m_DeviceManager->Create(window, nullptr, &m_ActionFormat, OnDeviceAdded, this);
    if (FAILED(result)) {
        VoPrintWarning("m_pInputDeviceManager->Create() : error has occured.");
        return result;
    }
    return 0;
}

// Runs inside VoPadUtil::AddDevice, before the action map is built for the device. A failing
// result makes AddDevice stop before that step.
HRESULT VoPadServer::OnDeviceAdded(VoPadDeviceEntry* entry, const DIDEVICEINSTANCEA*, void*) {
    DIPROPDWORD deadZone{};
    deadZone.diph.dwSize = sizeof(DIPROPDWORD);
    deadZone.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // With DIPH_DEVICE the object must be 0, and the property then applies to the whole device.
    deadZone.diph.dwObj = 0;
    deadZone.diph.dwHow = DIPH_DEVICE;
    deadZone.dwData = kDeadZone;
    entry->device->SetProperty(DIPROP_DEADZONE, &deadZone.diph);
    // The server owns this block. VoPadUtil does not free it, so PollDevices and ReleaseDevices do
    // so before the entries are dropped.
    entry->userData = VoMemAlloc(4);
    if (entry->userData == nullptr) return E_FAIL;
    std::memset(entry->userData, 0, 4);
    return S_OK;
}

// Direction is 0 up, 1 down, 2 left, 3 right. Of two opposite directions held together the later
// press wins, and releasing it falls back to the other. Left then right gives -128 then 127;
// releasing right gives -128 again, and releasing left gives 0.
void VoPadServer::SetDirection(int32_t port, int direction, bool down) {
    bool* held = m_DirectionHeld[port];
    uint32_t* order = m_DirectionOrder[port];
    held[direction] = down;
    if (down) order[direction] = ++m_DirectionClock;
    // Clearing the lowest bit finds the first of the pair: 3 (right) gives 2 and 3, 1 (down) gives
    // 0 and 1.
    int negative = direction & ~1;  // up or left
    int positive = negative + 1;    // down or right
    int32_t value = 0;
    if (held[negative] && held[positive]) {
        value = order[negative] > order[positive] ? kSlotLeftOrUp : kSlotRightOrDown;
    } else if (held[negative]) {
        value = kSlotLeftOrUp;
    } else if (held[positive]) {
        value = kSlotRightOrDown;
    }
    m_Ports[port].slot[negative == 0 ? VO_PAD_ACTION_AXIS1_UD : VO_PAD_ACTION_AXIS1_LR] = value;
}

void VoPadServer::HandleRecord(int32_t port, DWORD id, DWORD value) {
    int32_t* slot = m_Ports[port].slot;
    // Digital directions drive the first stick from the held state, record by record, so that
    // any order of presses and releases within one buffer ends on the direction still held.
    if (id >= VO_PAD_ACTION_UP && id <= VO_PAD_ACTION_RIGHT)
        SetDirection(port, static_cast<int>(id - 1), value == 128);
    // The id is the uAppData of a row in g_VoPadActions. Buttons become 1 or 0, axes keep their
    // value and other ids are dropped, which keeps the index below VO_PAD_SLOT_COUNT. Directions
    // pass here too: id 4 pressed sets slot 4 to 1 and slot 66 to 127.
    if ((id >= 1 && id <= 14) || (id >= 33 && id <= 44)) {
        slot[id] = value == 128 ? 1 : 0;
    } else if (id >= 65 && id <= 75) {
        slot[id] = static_cast<int32_t>(value);
    }
}

void VoPadServer::ReadDeviceData() {
    if (m_DeviceManager == nullptr) return;
    VoPadDeviceEntry* devices = nullptr;
    int32_t count = 0;
    if (FAILED(m_DeviceManager->GetDevices(&devices, &count))) return;
    for (int32_t i = 0; i < count && i < m_PortCount; ++i) {
        IDirectInputDevice8A* device = devices[i].device;
        if (device == nullptr) continue;
        // Acquiring is repeated on each read because a foreground device is lost when its window
        // loses focus. S_FALSE means it was already acquired.
        HRESULT result = device->Acquire();
        if (result != DI_OK && result != S_FALSE) continue;
        device->Poll();
        DIDEVICEOBJECTDATA records[kMaxRecords];
        // Goes in as the room in the array and comes back as the number of records delivered.
        DWORD read = kMaxRecords;
        result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &read, 0);
        // A buffer overflow is reported as a success code, so the records that did arrive are
        // still handled.
        if (FAILED(result) || read == 0) continue;
        for (DWORD k = 0; k < read && k < kMaxRecords; ++k)
            HandleRecord(i, records[k].uAppData, records[k].dwData);
    }
}

void VoPadServer::PollDevices() {
    ReadDeviceData();
    if (m_ConfigureRequest == 0 || m_DeviceManager == nullptr) return;
    // Cleared before the dialog opens, so one request opens it once.
    m_ConfigureRequest = 0;
    VoPadDeviceEntry* devices = nullptr;
    int32_t count = 0;
    if (SUCCEEDED(m_DeviceManager->GetDevices(&devices, &count))) {
        // Must come before ConfigureDevices: its new enumeration drops the entries without freeing
        // userData, and OnDeviceAdded allocates new blocks.
        for (int32_t i = 0; i < count; ++i) {
            VoMemFree(devices[i].userData);
            devices[i].userData = nullptr;
        }
    }
    // The devices are enumerated anew: no direction is known to be held on them.
    std::memset(m_DirectionHeld, 0, sizeof(m_DirectionHeld));
    m_DeviceManager->ConfigureDevices(m_Window, nullptr, nullptr, DICD_EDIT, nullptr);
}

// Frees the userData blocks while the manager still lists them, then deletes the manager, which
// releases the devices. Without a manager only the ready flags are cleared.
void VoPadServer::ReleaseDevices() {
    if (m_DeviceManager != nullptr) {
        VoPadDeviceEntry* devices = nullptr;
        int32_t count = 0;
        if (SUCCEEDED(m_DeviceManager->GetDevices(&devices, &count))) {
            for (int32_t i = 0; i < count; ++i) {
                VoMemFree(devices[i].userData);
                devices[i].userData = nullptr;
            }
        }
        delete m_DeviceManager;
        m_DeviceManager = nullptr;
    }
    for (VoPadPort& port : m_Ports) port.ClearStatus(VO_PAD_STATUS_INPUT_READY);
    ClearInputReady();
}

int32_t VoPadServer::GetDeviceKind(int32_t index) {
    if (m_DeviceManager == nullptr || index < 0) return 4;
    VoPadDeviceEntry* devices = nullptr;
    int32_t count = 0;
    if (FAILED(m_DeviceManager->GetDevices(&devices, &count)) || index >= count) return 4;
    if (devices[index].device == nullptr) return 4;
    DIDEVICEINSTANCEA instance{};
    instance.dwSize = sizeof(instance);
    if (FAILED(devices[index].device->GetDeviceInfo(&instance))) return 4;
    // The low byte holds the device type and the next one the subtype, so 0x0215 is compared as
    // 0x15.
    switch (instance.dwDevType & 0xFF) {
        case DI8DEVTYPE_MOUSE:
        case DI8DEVTYPE_SCREENPOINTER:
            return 2;
        case DI8DEVTYPE_KEYBOARD:
            return 1;
        case DI8DEVTYPE_JOYSTICK:
        case DI8DEVTYPE_GAMEPAD:
        case DI8DEVTYPE_DRIVING:
        case DI8DEVTYPE_FLIGHT:
        case DI8DEVTYPE_1STPERSON:
            return 0;
        default:
            return 3;
    }
}

// A text that does not parse is rejected (the parser prints why) and the tree held stays.
int32_t VoPadServer::LoadConfig(const char* text) {
    if (text == nullptr) return 0;
    MlHslRoot* tree = MlHslParse(text);
    if (tree == nullptr) return 0;
    delete m_Config;
    m_Config = tree;
    // Only the pointer is stored; the text stays the caller's.
    m_ConfigText = text;
    return 1;
}

int32_t VoPadServer::FreeConfig() {
    delete m_Config;
    m_Config = nullptr;
    m_ConfigText = nullptr;
    return 1;
}

// State 0 or 300 leads to 301, which waits for a window, then to 302 and 1000, the running state.
// With a window set, the first call initialises and the second is the first to poll.
int32_t VoPadServer::Update() {
    switch (m_State) {
        case 0:
        case 300:
            m_InitWord = 16;
            m_State = 301;
            [[fallthrough]];
        case 301: {
            HWND window = g_PadWindow;
            if (window == nullptr) return 1;
            if (FAILED(InitInput(window))) {
                VoPrintWarning("DirectInput init error.");
                // State -1 falls into the default branch from now on, so initialisation is not
                // tried again and later updates do nothing but return 1.
                m_State = -1;
                return 1;
            }
            SetInputReady();
            for (VoPadPort& port : m_Ports) port.SetStatus(VO_PAD_STATUS_INPUT_READY);
            m_State = 302;
            return 1;
        }
        case 302:
        case 1000: {
            m_State = 1000;
            PollDevices();
            bool portFailed = false;
            // Step stands left of the ||, so the remaining ports are still stepped after one has
            // failed. The client loop below does the same.
            for (int32_t i = 0; i < m_PortCount; ++i) portFailed = m_Ports[i].Step() == 0 || portFailed;
            if (portFailed) VoPrintWarning("pad port processing error.");
            bool clientFailed = false;
            // The next link is read after the client's Update, so a client must still exist when
            // its Update returns.
            for (VoPad* client = m_ClientHead; client != nullptr; client = client->m_Next) {
                clientFailed = client->Update() == 0 || clientFailed;
            }
            if (clientFailed) VoPrintWarning("pad client processing error.");
            return portFailed || clientFailed ? 0 : 1;
        }
        default:
            m_State = -1;
            return 1;
    }
}

// The server reads this window only in state 301 and keeps its own copy, so a later change does
// not reach a running server.
int32_t VoPadSetWindow(HWND window) {
    g_PadWindow = window;
    return 1;
}

HWND VoPadGetWindow() {
    return g_PadWindow;
}

// Forgets the server without deleting it, unlike VoPadServerDestroy.
int32_t VoPadServerClear() {
    g_PadServer = nullptr;
    return 1;
}

int32_t VoPadServerCreate() {
    if (g_PadServer != nullptr) {
        VoPrintWarning("pad server already exists.");
        return 0;
    }
    g_PadServer = new VoPadServer();
    return 1;
}

VoPadServer* VoPadServerGet() {
    return g_PadServer;
}

int32_t VoPadServerUpdate() {
    return NoServer() ? 0 : g_PadServer->Update();
}

int32_t VoPadServerDestroy() {
    if (NoServer()) return 0;
    delete g_PadServer;
    g_PadServer = nullptr;
    return 1;
}

int32_t VoPadServerLoadConfig(const char* text) {
    return NoServer() ? 0 : g_PadServer->LoadConfig(text);
}
int32_t VoPadServerFreeConfig() {
    return NoServer() ? 0 : g_PadServer->FreeConfig();
}

int32_t VoPadGetDeviceKind(int32_t index) {
    return NoServer() ? 4 : g_PadServer->GetDeviceKind(index);
}

// Only sets a flag. The dialog opens in the next PollDevices, so a cancel before then withdraws
// the request.
void VoPadRequestConfigure() {
    if (!NoServer()) g_PadServer->RequestConfigure();
}

void VoPadCancelConfigure() {
    if (!NoServer()) g_PadServer->CancelConfigure();
}

int32_t VoPadIsConfigureRequested() {
    return NoServer() ? 0 : g_PadServer->IsConfigureRequested();
}

int32_t VoPadGetRepeatContinue(int32_t port) {
    return NoServer() ? 0 : g_PadServer->GetRepeatContinue(port);
}

int32_t VoPadSetRepeatContinue(int32_t port, int32_t value) {
    return NoServer() ? 0 : g_PadServer->SetRepeatContinue(port, value);
}

int32_t VoPadGetSupportRequireLevel(int32_t port) {
    return NoServer() ? 0 : g_PadServer->GetSupportRequireLevel(port);
}

int32_t VoPadSetDefaultSupportRequireLevel() {
    VoPrintInfo("VoPadSetDefaultSupportRequireLevel() is not supported.");
    return 1;
}
