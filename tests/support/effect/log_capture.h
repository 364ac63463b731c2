// Collects what the effect runtime writes to the debugger output (QmxLogPrintf and the heap
// messages) for the capture's lifetime.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // One entry per OutputDebugStringA call, in order.
    const std::vector<std::string>& Lines() const { return m_Lines; }
    std::string Text() const;
    void Clear() { m_Lines.clear(); }

private:
    std::vector<std::string> m_Lines;
};

}  // namespace testsupport
