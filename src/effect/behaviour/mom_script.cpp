/*
 * Builds a script from an image found on the node and runs it once per Apply, on a private kernel
 * or the shared one. For the length of a run the node holds a pointer to the caller's matrix, and
 * a status bit tells Apply whether a node function changed it. When the script reports its end,
 * the optional commands are sent and the behaviour is marked finished.
 */
#include "effect/behaviour/mom_script.h"

#include "effect/behaviour/mom_time_state.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"

namespace mom_script {

constexpr int32_t kScriptTraceLevel = 4;

struct ScriptImage {
    const void* data = nullptr;
    uint64_t size = 0;
};

// A script essence wins even if its data is null; the chunk is tried only when there is no such
// essence.
ScriptImage FindImage(QmxQuimbel* node, uint32_t chunkItem) {
    if (auto* script = static_cast<EscScript*>(node->FindEssence(EscScript::kTypeId, 0)))
        return {script->GetScript(), script->GetScriptSize()};
    auto* chunk = static_cast<EscChunk*>(node->FindEssence(EscChunk::kTypeId, 0));
    if (chunk == nullptr || chunkItem >= chunk->GetItemCount()) return {};
    const auto item = static_cast<int32_t>(chunkItem);
    return {chunk->GetItemResource(item), chunk->GetItemSize(item)};
}

}  // namespace mom_script

MomScript::MomScript(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MSCR"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomScriptParams>("parameter block");
    if (m_Params == nullptr || node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_EndCommands = access.Array(m_Params->endCommands, m_Params->endCommandCount, "end commands");
    if (access.Refused()) return;
    const mom_script::ScriptImage image = mom_script::FindImage(node, m_Params->chunkItem);
    if (image.data == nullptr) {
        access.Refuse("script image", "is missing");
        return;
    }
    m_Script = new VxlScript(image.data, image.size, node->GetTreeName(), nullptr, mom_script::kScriptTraceLevel);
    if (m_Script == nullptr || m_Script->IsFailed()) {
        Release();
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Node functions reach their node through the script, so it must be set before the first run.
    m_Script->SetNode(node);
    // Leaving m_Kernel null is what later sends Apply to the shared kernel.
    if (m_Params->sharedKernel != 0) return;
    m_Kernel = new VxlKernel(QMX_SCRIPT_SYSTEM_PARAMS);
    if (m_Kernel == nullptr || m_Kernel->IsFailed()) {
        Release();
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    auto* functions = new MomScriptDispatch;
    if (functions != nullptr && m_Kernel->AddDispatch(functions, 1) == 0) delete functions;
}

MomScript::~MomScript() {
    Release();
}

// Clearing both pointers lets the destructor call this again after a failed construction.
void MomScript::Release() {
    delete m_Script;
    m_Script = nullptr;
    delete m_Kernel;
    m_Kernel = nullptr;
}

void MomScript::Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) {
    if (IsFinished() || m_Script == nullptr || node == nullptr) return;
    // Cleared before the run so that a bit left from earlier is not taken for a write by this
    // script.
    node->SetStatus(node->GetStatus() & ~QMX_ST_SCRIPT_MATRIX_WRITTEN);
    node->SetScriptMatrix(matrix);
    if (m_Kernel != nullptr) m_Kernel->Run(m_Script);
    else QmxScriptSystem::RunScript(m_Script);
    if ((node->GetStatus() & QMX_ST_SCRIPT_MATRIX_WRITTEN) != 0 && flag != nullptr) *flag = 1;
    node->SetStatus(node->GetStatus() & ~QMX_ST_SCRIPT_MATRIX_WRITTEN);
    // The matrix belongs to the caller, so the node must not keep the pointer once the run is
    // over.
    node->SetScriptMatrix(nullptr);
    // Until the script has ended, the next frame runs it again; the end commands below are
    // therefore sent at most once.
    if (m_Script->IsRunFlagSet(VXL_RUN_ENDED) == 0) return;
    if (m_Params->runEndCommands != 0) MomSendCommands(node, m_EndCommands, m_Params->endCommandCount);
    AddFlags(QMX_MOM_FLAG_FINISHED);
}

VxlFunctionRecord* MomScriptDispatch::GetFunctionTable() {
    return MomScriptInst::Table();
}

VxlInstBase* MomScriptDispatch::CreateInstance(VxlKernel* owner) {
    if (owner == nullptr) return nullptr;
    return new MomScriptInst(owner);
}
