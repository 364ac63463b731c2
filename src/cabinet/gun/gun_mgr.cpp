/*
 * Builds one input record per player each frame from the mouse or the gun joystick, merges in the
 * keyboard's START keys and the levers, and reports trigger and swing changes to the statistics.
 * Bank 0 is updated in place and then handed to the demo step; bank 1 is a copy taken just before
 * that. The manager registers itself in a global when constructed, and the free functions reach
 * the records through it.
 */
#include "cabinet/gun/gun_mgr.h"

#include <cmath>
#include <cstring>

#include "app/display_mode.h"
#include "app/mouse_input.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "cabinet/gun/gun_joystick.h"
#include "cabinet/gun/gun_keyboard.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_mgr_services.h"

int32_t g_GunFrameCounter = 0;

namespace {

CGunMgr* g_CGunMgr = nullptr;

// Joystick button slots per player: trigger, start.
constexpr int32_t kGunTriggerSlot[2] = {2, 3};
constexpr int32_t kGunStartSlot[2] = {0, 1};
constexpr int32_t kGunLever1Slot = 4;
constexpr int32_t kGunLever2Slot = 5;

// The axis is reversed: lo gives 255 and hi gives 0. With lo 55 and hi 155, a value of 105 gives
// 255 - 2.55 * 50 = 127.5, cut to 127.
uint8_t GunCalibAxis(uint8_t value, uint8_t lo, uint8_t hi) {
    // The byte cast makes a hi below lo wrap: lo 200 and hi 100 give a range of 156. A value of
    // 220 is then clamped to 100, scales to about 418 and ends as 162.
    uint8_t range = static_cast<uint8_t>(hi - lo);
    if (range == 0) return 128;
    uint8_t x = value < lo ? lo : (value > hi ? hi : value);
    float scaled = 255.0f - (255.0f / static_cast<float>(range)) * static_cast<float>(x - lo);
    // Through a 32-bit integer: a wrapped range leaves [0, 255] and wraps as a byte.
    return static_cast<uint8_t>(static_cast<int32_t>(std::trunc(scaled)));
}

}  // namespace

// UpdateRecord picks the device by source, so a zeroed source would leave the gun without mouse or
// joystick input. The aim bytes do go to 0.
void GunRecord_Clear(GunRecord* record) {
    int32_t source = record->source;
    int32_t shotPress = record->ShotPress;
    int32_t reloadPress = record->ReloadPress;
    std::memset(record, 0, sizeof(*record));
    record->source = source;
    record->ShotPress = shotPress;
    record->ReloadPress = reloadPress;
}

void GunCalib_Apply(uint8_t a, uint8_t b, const uint8_t calibration[4], uint8_t* shotX, uint8_t* shotY) {
    *shotX = GunCalibAxis(a, calibration[0], calibration[1]);
    *shotY = GunCalibAxis(b, calibration[2], calibration[3]);
}

CGunMgr::CGunMgr(MlTask* parent) : MlTask(parent) {
    g_CGunMgr = this;
    GunKeyboard_Reset();
    std::memset(m_Records, 0, sizeof(m_Records));
    std::memset(&m_Import, 0, sizeof(m_Import));
    // The device is picked here for both banks. Without a joystick player 0 gets the mouse and
    // player 1 has no device.
    bool joystick = GunJoystick_IsPresent() != 0;
    for (auto& bank : m_Records) {
        bank[0].source = joystick ? GUN_SOURCE_JOYSTICK : GUN_SOURCE_MOUSE;
        bank[1].source = joystick ? GUN_SOURCE_JOYSTICK : GUN_SOURCE_NONE;
    }
    for (int32_t player = 0; player < 2; ++player) {
        GunAutoAimState& state = m_AutoAim[player];
        state.ringCounter = 0;
        state.cycleTimer = 0.0f;
        state.point[0] = player == 0 ? 64.0f : 192.0f;
        state.point[1] = 128.0f;
        for (auto& entry : state.ring) {
            entry[0] = state.point[0];
            entry[1] = state.point[1];
        }
    }
}

CGunMgr::~CGunMgr() {
    if (m_DemoRecorder != nullptr) m_DemoRecorder->Close();
    // A newer manager may have taken over the global in its constructor, so it is cleared only if
    // it still points here.
    if (g_CGunMgr == this) g_CGunMgr = nullptr;
}

// The order matters: the keyboard update must come before UpdateRecord, which reads its START
// flags, and bank 1 must be copied before DemoStep is given bank 0's record.
void CGunMgr::Main() {
    if (++g_GunFrameCounter > GUN_FRAME_COUNTER_LIMIT) g_GunFrameCounter = 0;
    TakeDemoRequest();
    GunKeyboard_Update();
    UpdateRecord(&m_Records[0][0], 0);
    UpdateRecord(&m_Records[0][1], 1);
    m_Records[1][0] = m_Records[0][0];
    m_Records[1][1] = m_Records[0][1];
    DemoStep(&m_Records[0][0]);
}

void CGunMgr::ReadMouse(GunRecord* record) const {
    // With the override set, the aim stays as GunMgr_SetAimBytes wrote it, because UpdateRecord
    // does not clear ShotX and ShotY. A display size of zero keeps the last aim too.
    if (m_AimOverride == 0) {
        MouseInputPoint cursor{};
        MouseInput::GetCursorPosition(&cursor);
        uint32_t width = 0;
        uint32_t height = 0;
        App_GetDisplayModeSize(&width, &height);
        if (width != 0 && height != 0) {
            // Scaling to 65535 before dividing by 256 keeps the far edge inside a byte: x 640 of
            // 640 gives 255, and x 320 gives 32767 / 256 = 127.
            record->ShotX = static_cast<uint8_t>(static_cast<int32_t>(cursor.x / static_cast<float>(width) * 65535.0f) / 256);
            record->ShotY = static_cast<uint8_t>(static_cast<int32_t>(cursor.y / static_cast<float>(height) * 65535.0f) / 256);
        }
    }
    record->ShotOn = MouseInput::IsButtonHeld(0);
    record->ShotPress = MouseInput::IsButtonPressed(0);
    record->ReloadOn = MouseInput::IsButtonHeld(1);
    record->ReloadPress = MouseInput::IsButtonPressed(1);
    // Button 0 serves as the swing contact as well as the trigger.
    record->SWOn = MouseInput::IsButtonHeld(0);
    record->StartOn = MouseInput::IsButtonHeld(2);
    record->StartPress = MouseInput::IsButtonPressed(2);
}

// The player indexes two-entry tables, so it must be 0 or 1; UpdateRecord checks this before
// calling. Reload and swing fields are not written and stay at the 0 set there.
void CGunMgr::ReadJoystick(GunRecord* record, int32_t player) const {
    int16_t axes[2] = {};
    if (player == 0) {
        GunJoystick_GetGun1Axes(&axes[0], &axes[1]);
    } else {
        GunJoystick_GetGun2Axes(&axes[0], &axes[1]);
    }
    record->ShotOn = GunJoystick_IsButtonOn(kGunTriggerSlot[player]);
    record->ShotPress = GunJoystick_IsButtonPressed(kGunTriggerSlot[player]);
    record->StartOn = GunJoystick_IsButtonOn(kGunStartSlot[player]);
    record->StartPress = GunJoystick_IsButtonPressed(kGunStartSlot[player]);
    const uint8_t* calibration = SysData_GetGunCalibration(player);
    static const uint8_t kGunCalibFallback[4] = {55, 155, 55, 155};
    // Only the low byte of each axis enters the calibration.
    GunCalib_Apply(static_cast<uint8_t>(axes[0]), static_cast<uint8_t>(axes[1]),
                   calibration != nullptr ? calibration : kGunCalibFallback, &record->ShotX, &record->ShotY);
}

void CGunMgr::UpdateRecord(GunRecord* record, int32_t player) {
    // Saved before the clearing below, since ReportStatistics needs last frame's state to find the
    // changes. The record is reused from frame to frame, and the aim bytes and SwingRate are not
    // cleared here.
    const int32_t wasShotOn = record->ShotOn;
    const int32_t wasSwingOn = record->SWOn;
    record->ShotOn = record->ShotPress = record->ReloadOn = record->ReloadPress = 0;
    record->SWOn = record->Swing = record->YSwing = 0;
    record->StartOn = record->StartPress = 0;
    record->Lever1On = record->Lever1Press = record->Lever2On = record->Lever2Press = 0;
    if (record->source == GUN_SOURCE_MOUSE) {
        ReadMouse(record);
    } else if (record->source == GUN_SOURCE_JOYSTICK && (player == 0 || player == 1)) {
        ReadJoystick(record, player);
    }
    // Without a shell the keyboard's START keys stand in beside the gun's own button.
    record->StartOn |= GunKeyboard_IsStartOn(player);
    record->StartPress |= GunKeyboard_IsStartPressed(player);
    // Both players read the same two lever slots, whatever their source.
    if (GunJoystick_IsPresent()) {
        record->Lever1On = GunJoystick_IsButtonOn(kGunLever1Slot);
        record->Lever1Press = GunJoystick_IsButtonPressed(kGunLever1Slot);
        record->Lever2On = GunJoystick_IsButtonOn(kGunLever2Slot);
        record->Lever2Press = GunJoystick_IsButtonPressed(kGunLever2Slot);
    }
    // Runs after the devices are read and before the statistics, which therefore see the record as
    // AutoAim leaves it.
    if (GmMgr_IsAutoPlay()) AutoAim(record, player);
    ReportStatistics(*record, player, wasShotOn, wasSwingOn);
}

void CGunMgr::ReportStatistics(const GunRecord& record, int32_t player, int32_t wasShotOn,
                               int32_t wasSwingOn) const {
    if (CabinetMode().GetMode() != GUN_GAME_MODE) return;
    // Trigger and swing-end events come from comparing two frames, so a held trigger is reported
    // once. Swing is reported on each frame its flag is set.
    if (record.ShotOn && !wasShotOn) SysData_OnTriggerDown(player);
    if (!record.ShotOn && wasShotOn) SysData_OnTriggerUp(player);
    if (!record.SWOn && wasSwingOn) SysData_OnSwingEnd(player);
    if (record.Swing) SysData_OnSwing(player);
}

MlTask* GunMgr_Create(MlTask* parent) {
    return new CGunMgr(parent);
}

void GunMgr_Kill() {
    if (g_CGunMgr != nullptr) g_CGunMgr->Kill();
}

CGunMgr* GunMgr_Get() {
    return g_CGunMgr;
}

// The pointer leads into the manager's own records: its contents change with the next Main, and it
// must not outlive the manager.
const GunRecord* GunMgr_GetRecord(uint8_t player, int32_t bank) {
    if (g_CGunMgr == nullptr || player > 1) return nullptr;
    return &g_CGunMgr->m_Records[bank != 0 ? 1 : 0][player];
}

// Clears both banks so that readers of either agree. Input still held on the device returns with
// the next update.
void GunMgr_ResetPlayer(uint8_t player) {
    if (g_CGunMgr == nullptr || player > 1) return;
    GunRecord_Clear(&g_CGunMgr->m_Records[0][player]);
    GunRecord_Clear(&g_CGunMgr->m_Records[1][player]);
}

void GunMgr_ResetAutoPull(uint8_t) {}

// Writes bank 0 only; bank 1 follows with the copy in Main. The override flag is shared by both
// players and only ReadMouse heeds it, so a joystick gun's aim is replaced at its next update.
void GunMgr_SetAimBytes(uint8_t x, uint8_t y, uint8_t player) {
    if (g_CGunMgr == nullptr || player > 1) return;
    g_CGunMgr->m_Records[0][player].ShotX = x;
    g_CGunMgr->m_Records[0][player].ShotY = y;
    g_CGunMgr->m_AimOverride = 1;
}

void GunMgr_ClearAimOverride() {
    if (g_CGunMgr != nullptr) g_CGunMgr->m_AimOverride = 0;
}
