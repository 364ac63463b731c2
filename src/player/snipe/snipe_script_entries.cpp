/*
 * Forwards the stage script's calls to the snipe core and its camera controller, looking both up
 * afresh on each call because they exist only while a gun does. Camera moves pass through
 * AllFinite before they start. The shot queries read flags that a shot sets and that stay set
 * until the script calls the matching reset, so a script must reset a flag before it waits for the
 * next shot.
 */
#include "player/snipe/snipe_script_entries.h"

#include <cmath>
#include <initializer_list>

#include "framework/base/vo_debug.h"
#include "player/snipe/snipe_camera_ctrl.h"
#include "player/snipe/snipe_gun_core.h"

namespace {

SnipeGunCameraCtrl* SnipeCamera() {
    SnipeGunCore* core = SnipeGunCore_Get();
    return core != nullptr ? core->GetCameraCtrl() : nullptr;
}

// Stops at the first NaN or infinity and names the entry in the warning. Zero and negative values
// pass, so the controller has to cope with them.
bool AllFinite(const char* entry, std::initializer_list<float> values) {
    for (float value : values) {
        if (std::isfinite(value)) continue;
        VoPrintWarning("[Snipe] %s refused: an argument is no finite number", entry);
        return false;
    }
    return true;
}

}  // namespace

void Weapon_SnipeAddEnemy(int32_t enemyId) {
    // The id is appended without a check for duplicates, and the list grows until
    // Weapon_SnipeClearEnemy empties it.
    if (SnipeGunCameraCtrl* camera = SnipeCamera()) camera->AddEnemy(enemyId);
}

void Weapon_SnipeClearEnemy() {
    if (SnipeGunCameraCtrl* camera = SnipeCamera()) camera->ClearEnemies();
}

void Weapon_SnipeRotate(float frames, float side, float height) {
    SnipeGunCameraCtrl* camera = SnipeCamera();
    // The camera is tested first, so a call without a snipe gun is dropped silently, even with bad
    // arguments.
    if (camera == nullptr || !AllFinite("Weapon_SnipeRotate", {frames, side, height})) return;
    camera->StartRotate(frames, side, height);
}

void Weapon_SnipeZoomIn(float stopDistance, float frames) {
    SnipeGunCameraCtrl* camera = SnipeCamera();
    if (camera == nullptr || !AllFinite("Weapon_SnipeZoomIn", {stopDistance, frames})) return;
    camera->StartZoomIn(stopDistance, frames);
}

void Weapon_SnipeZoomOut(float frames) {
    SnipeGunCameraCtrl* camera = SnipeCamera();
    if (camera == nullptr || !AllFinite("Weapon_SnipeZoomOut", {frames})) return;
    camera->StartZoomOut(frames);
}

void Weapon_SnipeEnableRandomShake(float distance, float startFrames, float cycleFrames, float maxWidth,
                                   float minWidth, float maxHeight, float minHeight) {
    SnipeGunCameraCtrl* camera = SnipeCamera();
    if (camera == nullptr || !AllFinite("Weapon_SnipeEnableRandomShake", {distance, startFrames, cycleFrames,
                                                                           maxWidth, minWidth, maxHeight, minHeight}))
        return;
    camera->StartSway(distance, startFrames, cycleFrames, maxWidth, minWidth, maxHeight, minHeight);
}

void Weapon_SnipeDisableRandomShake() {
    // StopSway sets the controller to idle whatever its mode is, so this also ends a turn or zoom
    // that is under way.
    if (SnipeGunCameraCtrl* camera = SnipeCamera()) camera->StopSway();
}

bool Weapon_SnipeIsShoot() {
    const SnipeGunCore* core = SnipeGunCore_Get();
    return core != nullptr && core->IsShot();
}

bool Weapon_SnipeIsShoot1P() {
    const SnipeGunCore* core = SnipeGunCore_Get();
    return core != nullptr && core->IsShot1P();
}

bool Weapon_SnipeIsShoot2P() {
    const SnipeGunCore* core = SnipeGunCore_Get();
    return core != nullptr && core->IsShot2P();
}

void Weapon_SnipeResetHitState() {
    // Clears only the flag shared by both players; the flags for 1P and 2P keep their values and
    // need their own resets.
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->ResetShot();
}

void Weapon_SnipeResetShoot1P() {
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->ResetShot1P();
}

void Weapon_SnipeResetShoot2P() {
    if (SnipeGunCore* core = SnipeGunCore_Get()) core->ResetShot2P();
}
