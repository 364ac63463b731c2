// The light-gun side for gun-manager tests: the default display mode, the system data with a cabinet
// settings file, optionally the gun joystick on a scripted hub device, and the manager in a
// task tree. Everything is undone in reverse order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "support/cabinet/cabinet_folder.h"

namespace testsupport {

class GunRig {
public:
    // The default display mode (1920 x 1080); shellDataIni: the settings file's text.
    explicit GunRig(bool joystick, const std::string& shellDataIni = "");
    ~GunRig();
    GunRig(const GunRig&) = delete;
    GunRig& operator=(const GunRig&) = delete;

    // The joystick's state as the next gun-manager frame reads it (byte values and slots).
    void SetGun1Axes(int16_t first, int16_t second);
    void SetGun2Axes(int16_t first, int16_t second);
    uint32_t JoystickId() const { return m_JoystickId; }
    // One frame: the joystick poll, then the manager's Main.
    void Frame();
    const CabinetFolder& Folder() const { return m_Folder; }

private:
    CabinetFolder m_Folder;
    uint32_t m_JoystickId = 0;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace testsupport
