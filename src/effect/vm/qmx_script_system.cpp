/*
 * Keeps one process-wide kernel behind static calls: Create makes it once and leaves an existing
 * one with its parameters alone, RunScript hands scripts to it, and Destroy deletes it, so a
 * pointer from GetKernel must not be kept beyond that.
 */
#include "effect/vm/qmx_script_system.h"

#include "effect/vm/vxl_kernel.h"

namespace {
QmxScriptSystem* g_ScriptSystem = nullptr;
}

QmxScriptSystem::QmxScriptSystem() : m_Kernel(new VxlKernel(QMX_SCRIPT_SYSTEM_PARAMS)) {}

QmxScriptSystem::~QmxScriptSystem() {
    delete m_Kernel;
}

int32_t QmxScriptSystem::Create() {
    if (g_ScriptSystem == nullptr) g_ScriptSystem = new QmxScriptSystem();
    return 1;
}

void QmxScriptSystem::Destroy() {
    delete g_ScriptSystem;
    g_ScriptSystem = nullptr;
}

QmxScriptSystem* QmxScriptSystem::Get() {
    return g_ScriptSystem;
}

VxlKernel* QmxScriptSystem::GetKernel() {
    return g_ScriptSystem != nullptr ? g_ScriptSystem->m_Kernel : nullptr;
}

int32_t QmxScriptSystem::RunScript(VxlScript* script) {
    VxlKernel* kernel = GetKernel();
    if (kernel == nullptr || script == nullptr) return 0;
    return kernel->Run(script);
}
