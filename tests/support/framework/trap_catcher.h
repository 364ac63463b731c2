// Turns the error trap into an exception for the lifetime of the object, so tests observe traps.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "framework/base/vo_debug.h"

namespace testsupport {

struct TrapRaised : std::runtime_error {
    TrapRaised(int32_t trapClass, int32_t address)
        : std::runtime_error("error trap"), trapClass(trapClass), address(address) {}
    int32_t trapClass;
    int32_t address;
};

class TrapCatcher {
public:
    TrapCatcher();
    ~TrapCatcher();
    TrapCatcher(const TrapCatcher&) = delete;
    TrapCatcher& operator=(const TrapCatcher&) = delete;

private:
    VoErrorTrapHook m_SavedHook;
};

}  // namespace testsupport
