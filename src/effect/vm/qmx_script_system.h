// QmxScriptSystem: the optional process-wide script kernel shared by scripts that bring none of
// their own. The runtime never makes it: a host that wants it calls Create at start-up and
// Destroy at shutdown, and until then every user of it finds none and skips its work.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class VxlKernel;
class VxlScript;

inline constexpr int32_t QMX_SCRIPT_SYSTEM_PARAMS = 32;

// Where the debug displays draw: the debug text and rectangles of the screen unless replaced.
struct QmxScriptDisplayOutput {
    void (*setFontSize)(float width, float height);
    void (*drawRect)(float x, float y, float width, float height, uint32_t colour);
    void (*print)(int32_t column, int32_t row, const char* text);
};
// Null restores the screen.
void QmxScriptSetDisplayOutput(const QmxScriptDisplayOutput* output);

class QmxScriptSystem : public QmxBase {
public:
    QmxScriptSystem();
    ~QmxScriptSystem() override;
    QmxScriptSystem(const QmxScriptSystem&) = delete;
    QmxScriptSystem& operator=(const QmxScriptSystem&) = delete;

    // Makes the system when there is none; 1 (also when it could not be allocated).
    static int32_t Create();
    static void Destroy();
    // The current system, or null.
    static QmxScriptSystem* Get();
    // The current system's kernel, or null.
    static VxlKernel* GetKernel();
    // The script's state after a run on the shared kernel; 0 when nothing runs.
    static int32_t RunScript(VxlScript* script);
    // Debug displays: the shared kernel's parameters, and a script's globals and current locals.
    static void DrawKernelParams(int32_t column, int32_t row);
    static void DrawScriptParams(VxlScript* script, int32_t column, int32_t row);

    VxlKernel* Kernel() const { return m_Kernel; }

private:
    VxlKernel* m_Kernel = nullptr;
};
