#include "app/pause_mgr.h"

#include "framework/base/vo_debug.h"

CPauseMgr g_CPauseMgr;
uint8_t AutoPauseRequest = 0;

void CPauseMgr::Init() {
    m_Top = 0;
    m_Levels[0] = 0;
    m_Enabled = 1;
    m_AutoPauseActive = 0;
    m_ToggleRequest = 0;
}

uint16_t CPauseMgr::GetLevel() const {
    return m_Levels[m_Top];
}

void CPauseMgr::SetLevel(uint16_t level) {
    m_Levels[m_Top] = level;
}

void CPauseMgr::Update() {
    if (m_AutoPauseActive) {
        if (m_ToggleRequest) {
            if (m_Top > 0) --m_Top;
            m_AutoPauseActive = 0;
            m_ToggleRequest = 0;
        }
        return;
    }
    if (m_ToggleRequest) {
        // The stack holds four levels; a full stack keeps its top instead of writing past it.
        if (m_Top + 1 < kDepth) {
            ++m_Top;
        } else {
            VoPrintWarning("CPauseMgr: pause stack full");
        }
        m_Levels[m_Top] = 3;
        m_AutoPauseActive = 1;
        m_ToggleRequest = 0;
    } else if (m_Enabled && AutoPauseRequest) {
        AutoPauseRequest = 0;
        m_ToggleRequest = 1;
    }
}
