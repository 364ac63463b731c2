#include "effect/core/qmx_env.h"

QmxEnv* g_QmxEnv = nullptr;

QmxEnv::QmxEnv() : m_ScreenWidth(1024), m_ScreenHeight(768) {
    SetTag(QMX_TAG_ENV);
}

void QmxEnv::GetScreenSize(uint32_t* width, uint32_t* height) const {
    if (width != nullptr) *width = m_ScreenWidth;
    if (height != nullptr) *height = m_ScreenHeight;
}

void QmxGetEnvScreenSize(uint32_t* width, uint32_t* height) {
    uint32_t w = 0;
    uint32_t h = 0;
    if (g_QmxEnv != nullptr) g_QmxEnv->GetScreenSize(&w, &h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}
