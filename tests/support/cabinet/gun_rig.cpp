/*
 * Brings up what the gun manager needs in dependency order: settings file, display size, system
 * data, scripted input, joystick, then the manager under a root task. The constructor touches
 * process-wide state such as an environment variable, the input hub and g_MouseInput, so two rigs
 * must not live at once. Frame then advances joystick and manager together.
 */
#include "support/cabinet/gun_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/display_mode.h"
#include "app/exec_options.h"
#include "app/mouse_input.h"
#include "cabinet/gun/gun_joystick.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "platform/dinput/input_hub.h"

namespace testsupport {

GunRig::GunRig(bool joystick, const std::string& shellDataIni) {
    // With only a program name in the arguments, no option is given and the parsers leave the
    // defaults; what they print is captured and dropped.
    const char* args[] = {"RI2_Dir"};
    App_ResetDisplayModeForTest();
    testing::internal::CaptureStderr();
    ParseExecOptions(1, args);
    ParseDisplayModeOptions(1, args);
    testing::internal::GetCapturedStderr();
    if (!shellDataIni.empty()) m_Folder.WriteShellDataIni(shellDataIni);
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    SysData_Create(width, height);
    g_MouseInput = MouseInput{};
    dinput::UseScriptedInput(true);
    dinput::Hub().Reset();
    if (joystick) {
        m_JoystickId = dinput::Hub().AddJoystick("Gun Board", 6, 4, 0);
        setenv(kGunJoystickVariable, "Gun Board", 1);
    }
    GunJoystick_Create(nullptr);
    m_Root = new MlTask(&m_Tasks);
    GunMgr_Create(m_Root);
    g_GunFrameCounter = 0;
}

GunRig::~GunRig() {
    // The task tree is torn down while the joystick and system data still exist.
    m_Tasks.KillRoots();
    m_Tasks.RunCleanUp();
    GunJoystick_Free();
    unsetenv(kGunJoystickVariable);
    dinput::Hub().Reset();
    SysData_Destroy();
    g_MouseInput = MouseInput{};
    App_ResetDisplayModeForTest();
}

void GunRig::SetGun1Axes(int16_t first, int16_t second) {
    GunJoystick_Get()->m_Gun1Axes[0] = first;
    GunJoystick_Get()->m_Gun1Axes[1] = second;
}

void GunRig::SetGun2Axes(int16_t first, int16_t second) {
    GunJoystick_Get()->m_Gun2Axes[0] = first;
    GunJoystick_Get()->m_Gun2Axes[1] = second;
}

void GunRig::Frame() {
    GunJoystick_Update();
    GunMgr_Get()->Main();
}

}  // namespace testsupport
