/*
 * Runs one script at a time and gives it parameters and native functions. Run makes the script
 * current and hands it this kernel before executing it; instructions made through
 * CreateInstruction carry the kernel as owner and find the current script through it. Parameters
 * belong to the kernel, so they persist from one script to the next until they are remade.
 */
#include "effect/vm/vxl_kernel.h"

#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_dispatch.h"
#include "effect/vm/vxl_opcodes.h"
#include "effect/vm/vxl_script.h"

VxlKernel::VxlKernel(int32_t paramCount) {
    SetTag(QMX_TAG_VXL_KERNEL);
    SetParamCount(paramCount);
    m_Dispatch = new VxlDispatchManager;
    if (m_Dispatch == nullptr || m_Dispatch->IsFailed()) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    auto* builtins = new VxlDispatchDefault;
    // Ownership passes to the manager only when registration succeeds, so a handle of 0 leaves the
    // object to be deleted here.
    if (builtins != nullptr && AddDispatch(builtins, 1) == 0) delete builtins;
}

VxlKernel::~VxlKernel() {
    // Also deletes the owned sources; the current script is not the kernel's to delete.
    delete m_Dispatch;
    FreeParams();
}

void VxlKernel::FreeParams() {
    delete[] m_Params;
    m_Params = nullptr;
    m_ParamCount = 0;
}

int32_t VxlKernel::Run(VxlScript* script) {
    if (script == nullptr) return VXL_STATE_FAILED;
    if (!script->IsReady()) return VXL_STATE_NOT_READY;
    // Set before the state tests, so an ended or failed script still becomes current, while one
    // that is not ready leaves the previous script in place.
    m_Script = script;
    script->SetKernel(this);
    if (script->IsRunFlagSet(VXL_RUN_ENDED) != 0) return VXL_STATE_ENDED;
    if (script->IsFailed()) return VXL_STATE_FAILED;
    if (script->HoldForDebugger()) return VXL_STATE_STOPPED;
    return script->Execute(this);
}

QmVariant* VxlKernel::GetParam(int32_t i) const {
    // An index of -1 becomes 65535, which is past even the largest possible count.
    uint16_t index = static_cast<uint16_t>(i);
    return m_Params != nullptr && index < m_ParamCount ? &m_Params[index] : nullptr;
}

int32_t VxlKernel::SetParamCount(int32_t n) {
    // Old values are lost even when the count stays the same.
    FreeParams();
    uint16_t count = static_cast<uint16_t>(n);
    if (count == 0) return 1;
    m_Params = new QmVariant[count];
    if (m_Params == nullptr) return 0;
    m_ParamCount = count;
    return 1;
}

void VxlKernel::ResetParams() {
    m_Script = nullptr;
    // The count is passed by value, so it survives FreeParams setting the member to 0.
    SetParamCount(m_ParamCount);
}

void VxlKernel::SetParam(int32_t i, QmVariant& value) {
    QmVariant* param = GetParam(i);
    if (param == nullptr) return;
    switch (value.GetType()) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
            // Unsigned values are stored as signed, so 4294967295 reads back as -1.
            param->SetInt(static_cast<int32_t>(value.GetRaw()));
            break;
        case QM_VARIANT_FLOAT:
            param->SetFloat(value.GetFloat());
            break;
        case QM_VARIANT_STRING:
        case VXL_TYPE_POOLSTR:
            param->SetString(value.GetString());
            break;
        case QM_VARIANT_FIXED:
            param->SetFixed(static_cast<int32_t>(value.GetRaw()));
            break;
        default:
            break;
    }
}

int32_t VxlKernel::AddDispatch(VxlDispatchBase* source, int32_t owned) {
    if (m_Dispatch == nullptr || source == nullptr) return 0;
    return m_Dispatch->AddDispatch(source, owned, VXL_RANGE_FROM_TABLE, VXL_RANGE_FROM_TABLE);
}

void VxlKernel::RemoveDispatch(int32_t handle) {
    if (m_Dispatch != nullptr) m_Dispatch->RemoveDispatch(handle);
}

VxlInstBase* VxlKernel::CreateInstruction(uint16_t id) {
    return m_Dispatch != nullptr ? m_Dispatch->CreateInstruction(id, this) : nullptr;
}
