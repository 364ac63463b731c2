// Scripted input for the framework's input tests: a hub with only the devices a test adds, a
// captured debug printer and a registered game window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/input/vo_keybd.h"
#include "framework/input/vo_mouse.h"
#include "framework/input/vo_pad_server.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/window_metrics.h"
#include "support/framework/print_capture.h"

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        win32::SetWindowPlacement(m_Window, win32::WindowPlacement{WS_POPUP, 0, 0, 640, 480, 0});
        VoPadServerClear();
        VoPadSetWindow(m_Window);
        VoKeybdSetWindow(m_Window);
        VoMouseSetWindow(m_Window);
    }

    void TearDown() override {
        delete VoPadServerGet();
        VoPadServerClear();
        VoKeybdServerDestroy();
        delete VoMouseServerGet();
        VoMouseSetWindow(nullptr);
        win32::RemoveWindowPlacement(m_Window);
        dinput::Hub().Reset();
    }

    bool Printed(const std::string& text) const { return m_Print.Text().find(text) != std::string::npos; }

    dinput::InputHub& Hub() { return dinput::Hub(); }

    HWND m_Window = reinterpret_cast<HWND>(0x7100);
    testsupport::PrintCapture m_Print;
};
