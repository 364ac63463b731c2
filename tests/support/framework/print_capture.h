// Captures the debug printer's output pieces for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "framework/base/vo_debug.h"

namespace testsupport {

class PrintCapture {
public:
    // Routes output to the print hook only (unless other flags are given) at full verbosity.
    explicit PrintCapture(uint32_t flags = VO_OUTPUT_HOOK);
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    // Each VoDebugOutput call that reached the hook, in order.
    const std::vector<std::string>& Pieces() const;
    // All pieces joined.
    std::string Text() const;
    void Clear();

private:
    uint32_t m_SavedFlags;
    int32_t m_SavedVerbosity;
    VoPrintHook m_SavedHook;
};

}  // namespace testsupport
