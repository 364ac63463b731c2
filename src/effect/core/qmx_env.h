// The runtime's one global environment, as far as the numeric code needs it: the global pointer
// that names it and the screen size it carries. The environment's stacks, lights, servers and
// tool link are added with the runtime's start-up.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

inline constexpr uint32_t QMX_TAG_ENV = VoMakeTag("QMSB");

class QmxEnv : public QmxBase {
public:
    QmxEnv();
    ~QmxEnv() override = default;

    // Either output may be null.
    void GetScreenSize(uint32_t* width, uint32_t* height) const;

protected:
    uint32_t m_ScreenWidth;
    uint32_t m_ScreenHeight;
};

// Names the environment between its opening and its closing; null otherwise.
extern QmxEnv* g_QmxEnv;

// The screen size of the global environment; 0 by 0 while there is none.
void QmxGetEnvScreenSize(uint32_t* width, uint32_t* height);
