/*
 * Answers questions about a player's gun by reading the record that GunMgr_GetRecord returns.
 * Integer fields go through GunField, where a pointer to member selects the field; positions and
 * the swing rate have other types and fetch the record themselves. Nothing is cached here, so an
 * answer holds until the manager next changes the record.
 */
#include <cstdint>

#include "app/display_mode.h"
#include "cabinet/gun/gun_mgr.h"
#include "player/player_mgr_services.h"

namespace {

int32_t GunField(uint8_t player, int32_t bank, int32_t GunRecord::*field) {
    const GunRecord* record = GunMgr_GetRecord(player, bank);
    return record != nullptr ? record->*field : 0;
}

}  // namespace

// Dividing by 255 makes both ends reachable: on a width of 640, byte 51 gives 128 and byte 255
// gives 640, one past the last pixel column.
void GunMgr_GetShotPosition(float* x, float* y, uint8_t player, int32_t bank) {
    const GunRecord* record = GunMgr_GetRecord(player, bank);
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    *x = record != nullptr ? static_cast<float>(record->ShotX) / 255.0f * static_cast<float>(width) : 0.0f;
    *y = record != nullptr ? static_cast<float>(record->ShotY) / 255.0f * static_cast<float>(height) : 0.0f;
}

void GunMgr_GetShotPositionNormalized(float* x, float* y, uint8_t player, int32_t bank) {
    const GunRecord* record = GunMgr_GetRecord(player, bank);
    *x = record != nullptr ? static_cast<float>(record->ShotX) / 255.0f : 0.0f;
    *y = record != nullptr ? static_cast<float>(record->ShotY) / 255.0f : 0.0f;
}

void GunMgr_GetShotBytes(uint8_t* x, uint8_t* y, uint8_t player, int32_t bank) {
    const GunRecord* record = GunMgr_GetRecord(player, bank);
    *x = record != nullptr ? record->ShotX : 0;
    *y = record != nullptr ? record->ShotY : 0;
}

int32_t GunMgr_IsShotOn(uint8_t player, int32_t bank, int32_t autoPull) {
    // Checked first so that the automatic trigger is not asked about a player other than 0 and 1,
    // or without the manager.
    if (GunMgr_GetRecord(player, bank) == nullptr) return 0;
    if (GunField(player, bank, &GunRecord::ShotOn)) return 1;
    // The automatic trigger does not depend on the bank, so it can answer 1 for either.
    return autoPull != 0 && PlayerMgr_IsAutoTriggerOn(player) ? 1 : 0;
}

// Gives the stored value unchanged and ignores the automatic trigger.
int32_t GunMgr_IsShotPressed(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::ShotPress);
}
int32_t GunMgr_IsReloadOn(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::ReloadOn);
}
int32_t GunMgr_IsReloadPressed(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::ReloadPress);
}
int32_t GunMgr_IsSwingOn(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::SWOn);
}
// UpdateRecord zeroes this flag each frame, and neither the mouse nor the joystick reader sets it.
int32_t GunMgr_IsSwing(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::Swing);
}
int32_t GunMgr_IsYSwing(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::YSwing);
}
int32_t GunMgr_IsStartOn(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::StartOn);
}
int32_t GunMgr_IsStartPressed(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::StartPress);
}
int32_t GunMgr_IsLever1On(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::Lever1On);
}
int32_t GunMgr_IsLever1Pressed(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::Lever1Press);
}
int32_t GunMgr_IsLever2On(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::Lever2On);
}
int32_t GunMgr_IsLever2Pressed(uint8_t player, int32_t bank) {
    return GunField(player, bank, &GunRecord::Lever2Press);
}

// UpdateRecord does not zero the rate itself, so a value can remain from an earlier frame.
float GunMgr_GetSwingRate(uint8_t player, int32_t bank) {
    const GunRecord* record = GunMgr_GetRecord(player, bank);
    return record != nullptr ? record->SwingRate : 0.0f;
}
