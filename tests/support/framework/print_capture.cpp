#include "support/framework/print_capture.h"

namespace testsupport {

namespace {

std::vector<std::string> g_pieces;

int32_t CaptureHook(const char* text) {
    g_pieces.emplace_back(text);
    return static_cast<int32_t>(g_pieces.back().size());
}

}  // namespace

PrintCapture::PrintCapture(uint32_t flags)
    : m_SavedFlags(VoGetOutputFlags()), m_SavedVerbosity(VoGetVerbosity()), m_SavedHook(VoGetPrintHook()) {
    g_pieces.clear();
    VoSetOutputFlags(flags);
    VoSetVerbosity(4);
    VoSetPrintHook(&CaptureHook);
}

PrintCapture::~PrintCapture() {
    VoSetOutputFlags(m_SavedFlags);
    VoSetVerbosity(m_SavedVerbosity);
    VoSetPrintHook(m_SavedHook);
}

const std::vector<std::string>& PrintCapture::Pieces() const {
    return g_pieces;
}

std::string PrintCapture::Text() const {
    std::string all;
    for (const std::string& piece : g_pieces) all += piece;
    return all;
}

void PrintCapture::Clear() {
    g_pieces.clear();
}

}  // namespace testsupport
