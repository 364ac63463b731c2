#include "support/framework/trap_catcher.h"

namespace testsupport {

namespace {
void ThrowingHook(int32_t trapClass, int32_t address) {
    throw TrapRaised(trapClass, address);
}
}  // namespace

TrapCatcher::TrapCatcher() : m_SavedHook(VoGetErrorTrapHook()) {
    VoSetErrorTrapHook(&ThrowingHook);
}

TrapCatcher::~TrapCatcher() {
    VoSetErrorTrapHook(m_SavedHook);
}

}  // namespace testsupport
