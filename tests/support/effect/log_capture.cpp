#include "support/effect/log_capture.h"

#include "platform/win32/debug_output.h"

namespace testsupport {

LogCapture::LogCapture() {
    win32::SetDebuggerOutputSink([this](std::string_view text) { m_Lines.emplace_back(text); });
}

LogCapture::~LogCapture() {
    win32::SetDebuggerOutputSink({});
}

std::string LogCapture::Text() const {
    std::string all;
    for (const std::string& line : m_Lines) all += line;
    return all;
}

}  // namespace testsupport
