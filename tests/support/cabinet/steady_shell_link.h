// The game's shell link for tests that read what a step sent: its send budget runs on a clock
// that stands still, so every packet goes out when it is sent however slow the machine is, and
// no packet waits for a poll the test does not make.
#pragma once

#include <cstdint>

#include "cabinet/shell/shell_mgr.h"

namespace testsupport {

inline void CreateSteadyShellLink(uint16_t port) {
    ShellMgr_Create(port);
    if (CShellMgr* link = ShellMgr_Get()) link->SetSendClock([] { return uint64_t{0}; });
}

}  // namespace testsupport
