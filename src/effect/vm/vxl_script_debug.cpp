// The machine's side of the script debugger: registration of the debug name, the LINE hook with
// breakpoints and steps, queued variable writes and the variable report to the tool.
#include <cstdio>

#include "effect/core/qmx_message_buffer.h"
#include "effect/vm/qmx_script_debug_server.h"
#include "effect/vm/vxl_script.h"
#include "effect/vm/vxl_script_frames.h"

void VxlScript::RegisterDebugName() {
    QmxScriptDebugServer* server = QmxScriptDebugServer::Get();
    if (server == nullptr) return;
    const int32_t added = server->Register(m_DebugName);
    // Read back from the server instead of taken from Register's result, so the flag is also set
    // when the name was already known there.
    m_DebugRegistered = server->IsRegistered(m_DebugName) != 0;
    // The breakpoints go over only when Register reports an addition. On zero the server's own
    // list for this name is left alone.
    if (added == 0) return;
    for (uint32_t i = 0; i < GetBreakpointCount(); ++i)
        server->AddBreakpoint(m_DebugName, static_cast<int32_t>(GetBreakpoint(i)));
}

uint32_t VxlScript::GetLocalCount() const {
    return m_CurrentLocal != nullptr ? m_CurrentLocal->count : 0;
}

// Returns true when the server has this script paused, and marks the machine stopped at the same
// time. Without a server or the debug run flag it never holds.
bool VxlScript::HoldForDebugger() {
    QmxScriptDebugServer* server = QmxScriptDebugServer::Get();
    if (server == nullptr || IsRunFlagSet(VXL_RUN_HAS_DEBUG) == 0) return false;
    m_DebugState = server->GetState(m_DebugName);
    if (m_DebugState != QMX_SDBG_PAUSED) return false;
    m_State = VXL_STATE_STOPPED;
    return true;
}

// Runs for each LINE opcode. The state is read afresh from the server, may change in the switch,
// and a line that ends up paused sends the variables.
void VxlScript::DebugLine(uint32_t line) {
    m_CurrentLine = line;
    QmxScriptDebugServer* server = QmxScriptDebugServer::Get();
    if (server == nullptr || IsRunFlagSet(VXL_RUN_HAS_DEBUG) == 0) return;
    // Queued writes go in before the state is handled, so a report sent from this line already
    // shows the new values.
    ApplyDebugWrites();
    const char* text = m_DebugText != nullptr ? m_DebugText : "";
    const auto current = static_cast<int32_t>(line);
    m_DebugState = server->GetState(m_DebugName);
    switch (m_DebugState) {
        case QMX_SDBG_RUNNING:
            m_DebugState = server->CheckLine(m_DebugName, text, current);
            if (m_DebugState == QMX_SDBG_PAUSED) {
                m_State = VXL_STATE_STOPPED;
                // Both modules are set from the program counter, which gives a later step over its
                // point of reference.
                m_CurrentModule = FindModuleByPc(m_Pc);
                m_StepModule = m_CurrentModule;
            }
            break;
        case QMX_SDBG_PAUSED:
            // Only the local copy changes here: the machine keeps running and no report goes out.
            m_DebugState = QMX_SDBG_RESUME;
            break;
        case QMX_SDBG_CONTINUE:
        case QMX_SDBG_RESUME:
            // The server is set to running first. CheckLine can then pause the script again on
            // this same line.
            server->SetState(m_DebugName, text, QMX_SDBG_RUNNING, -1);
            m_DebugState = server->CheckLine(m_DebugName, text, current);
            if (m_DebugState == QMX_SDBG_PAUSED) m_State = VXL_STATE_STOPPED;
            break;
        case QMX_SDBG_STEP_OVER:
            // Lines of other modules run on while the request stays pending on the server.
            // Stepping over a call from module 2 to module 5 skips the lines of 5 and stops at the
            // next line of 2.
            if (m_CurrentModule != m_StepModule) break;
            server->SetState(m_DebugName, text, QMX_SDBG_PAUSED, current);
            m_State = VXL_STATE_STOPPED;
            m_DebugState = QMX_SDBG_PAUSED;
            break;
        case QMX_SDBG_STEP_INTO:
            server->SetState(m_DebugName, text, QMX_SDBG_PAUSED, current);
            m_State = VXL_STATE_STOPPED;
            m_DebugState = QMX_SDBG_PAUSED;
            m_StepModule = m_CurrentModule;
            break;
        default:
            break;
    }
    if (m_DebugState == QMX_SDBG_PAUSED) SendVariables();
}

void VxlScript::ApplyDebugWrites() {
    QmxScriptDebugServer* server = QmxScriptDebugServer::Get();
    if (server == nullptr) return;
    QmxScriptParamWriteList write;
    for (;;) {
        // Reset before each take, so an entry that arrives without an index is skipped below.
        write.index = -1;
        if (server->TakeWrite(m_DebugName, &write) == 0) return;
        if (write.index < 0) continue;
        const auto index = static_cast<uint32_t>(write.index);
        // One index covers both kinds, globals first. With 10 globals, index 12 is local 2. If
        // GetLocal gives null the write is dropped.
        if (index < m_Layout.globalCount) {
            m_Globals[index] = write.value;
        } else if (QmVariant* local = GetLocal(index - m_Layout.globalCount)) {
            *local = write.value;
        }
    }
}

bool VxlScript::SendVariable(const char* name, int32_t element, int32_t elements, QmVariant* variable) {
    char shown[QMX_SCRIPT_DEBUG_NAME_SIZE + 16];
    // Only arrays get a subscript: a name with three elements is sent as pos[0], pos[1] and
    // pos[2], a single one as pos.
    if (elements > 1) std::snprintf(shown, sizeof shown, "%s[%d]", name, element);
    else std::snprintf(shown, sizeof shown, "%s", name);
    return QmxScriptDebugPost(QMX_SDBG_VARIABLE, QmVariant(m_DebugName), QmVariant(shown),
                              QmVariant(variable->GetType()), QmVariant(variable->GetString())) != 0;
}

void VxlScript::SendVariables() {
    if (QmxScriptDebugSendBuffer() == nullptr) return;
    struct Group {
        const VxlVariableName* names;
        uint16_t nameCount;
        uint32_t count;
        bool global;
    };
    const Group groups[2] = {
        {m_GlobalNames, m_GlobalNameCount, m_Layout.globalCount, true},
        {GetVariableNames(m_CurrentModule), GetVariableNameCount(m_CurrentModule), GetLocalCount(), false},
    };
    for (const Group& group : groups) {
        // Counts variables across names, not names. A single variable followed by an array of
        // three takes indices 0 and then 1 to 3. The bound on count ends the walk when the names
        // cover more than the frame holds.
        uint32_t variable = 0;
        for (uint16_t n = 0; n < group.nameCount && variable < group.count; ++n) {
            const VxlVariableName& name = group.names[n];
            for (uint16_t k = 0; k < name.elements && variable < group.count; ++k, ++variable) {
                QmVariant* value = group.global ? GetGlobal(variable) : GetLocal(variable);
                // A missing value or a refused message ends the whole report, including the group
                // still to come.
                if (value == nullptr || !SendVariable(name.name, k, name.elements, value)) return;
            }
        }
    }
}
