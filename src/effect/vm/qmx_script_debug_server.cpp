/*
 * Runs the runtime side of script debugging on one global server object. Messages from the tool
 * are drained by ProcessMessages, which changes an entry's state and breakpoints or queues
 * variable writes. The script side meets those changes through CheckLine, GetState and TakeWrite,
 * and CheckLine reports a reached breakpoint back through SetState. Entries, breakpoints and
 * writes are doubly linked lists with new items at the head, and everything is looked up by a name
 * cut to the fixed name size. An entry must exist before CheckLine or SetState has any effect on a
 * name.
 */
#include "effect/vm/qmx_script_debug_server.h"

#include <cstring>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_message_buffer.h"

namespace script_debug {

constexpr char kDebugServerSource[] = "qmx_script_debug_server";
// Owned here: only Create and Destroy change it, so a pointer obtained from Get is dead after
// either call.
QmxScriptDebugServer* g_ScriptDebugServer = nullptr;

// No constructor runs, so this suits only plain structs such as Entry and Breakpoint, whose links
// start null through the zero fill. A queued write holds a QmVariant and is therefore made with
// new instead.
template <class T>
T* AllocZeroed() {
    auto* block = static_cast<T*>(QmxWorkAlloc(sizeof(T), 0, kDebugServerSource, __LINE__));
    if (block != nullptr) std::memset(block, 0, sizeof(T));
    return block;
}

void FreeBlock(void* block) {
    QmxWorkFree(block, kDebugServerSource, __LINE__);
}

QmxPontel* ToolLink() {
    return g_QmxEnv != nullptr ? g_QmxEnv->GetLink() : nullptr;
}

// The type code arrives in a message as a bare integer, so AddWrite asks here before casting it to
// QmVariantType.
bool IsWritableType(int32_t type) {
    switch (type) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
        case QM_VARIANT_FLOAT:
        case QM_VARIANT_STRING:
        case QM_VARIANT_FIXED:
            return true;
        default:
            return false;
    }
}

}  // namespace script_debug

QmxMessageBuffer* QmxScriptDebugSendBuffer() {
    QmxPontel* link = script_debug::ToolLink();
    return link != nullptr ? link->GetSendBuffer() : nullptr;
}

// The sender is fixed and a fifth value of 0 is added to every message, so callers supply just
// four.
int32_t QmxScriptDebugPost(int32_t code, const QmVariant& v1, const QmVariant& v2, const QmVariant& v3,
                           const QmVariant& v4) {
    QmxMessageBuffer* buffer = QmxScriptDebugSendBuffer();
    if (buffer == nullptr) return 0;
    return buffer->Post(QMX_SDBG_TO_TOOL, code, QMX_SDBG_SENDER, v1, v2, v3, v4, QmVariant(0));
}

QmxScriptDebugServer::QmxScriptDebugServer() = default;

QmxScriptDebugServer::~QmxScriptDebugServer() {
    Clear();
}

// The old server goes first, and with it all breakpoints, states and queued writes; nothing
// carries over to the new one.
int32_t QmxScriptDebugServer::Create() {
    Destroy();
    auto* server = new QmxScriptDebugServer;
    if (server == nullptr) return 0;
    script_debug::g_ScriptDebugServer = server;
    return 1;
}

void QmxScriptDebugServer::Destroy() {
    delete script_debug::g_ScriptDebugServer;
    script_debug::g_ScriptDebugServer = nullptr;
}

QmxScriptDebugServer* QmxScriptDebugServer::Get() {
    return script_debug::g_ScriptDebugServer;
}

int32_t QmxScriptDebugServer::Update() {
    if (script_debug::g_ScriptDebugServer == nullptr) return 0;
    script_debug::g_ScriptDebugServer->ProcessMessages();
    return 1;
}

// The buffer must hold the full 48 bytes. At most 47 characters are copied, so the zero fill
// always leaves a terminator.
void QmxScriptDebugServer::CopyName(char* out, const char* name) {
    std::memset(out, 0, QMX_SCRIPT_DEBUG_NAME_SIZE);
    if (name != nullptr) std::strncpy(out, name, QMX_SCRIPT_DEBUG_NAME_SIZE - 1);
}

// The searched name is cut exactly as stored names are, otherwise a name of 48 or more characters
// would never match its own entry. Two names that agree in their first 47 characters therefore
// share one entry.
QmxScriptDebugServer::Entry* QmxScriptDebugServer::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    char key[QMX_SCRIPT_DEBUG_NAME_SIZE];
    CopyName(key, name);
    for (Entry* e = m_Entries; e != nullptr; e = e->next)
        if (std::strcmp(e->name, key) == 0) return e;
    return nullptr;
}

void QmxScriptDebugServer::ProcessMessages() {
    QmxPontel* link = script_debug::ToolLink();
    QmxMessageBuffer* incoming = link != nullptr ? link->GetReceiveBuffer() : nullptr;
    if (incoming == nullptr) return;
    // Each search starts again from position 0, so a message must be released before the next
    // round or it would be found again. Every case has to leave by break to reach that Release;
    // unknown codes are released too.
    for (;;) {
        int32_t position = 0;
        QmxMessageBlock* message = incoming->FindNext(QMX_SDBG_TO_RUNTIME, &position);
        if (message == nullptr) return;
        // Kept as a named local because the name pointer comes from it and is used until the end
        // of the round.
        QmVariant first = message->GetValue(1);
        const char* name = first.GetString();
        Entry* entry = Find(name);
        switch (message->GetCode()) {
            case QMX_SDBG_ADD_BREAKPOINT:
                AddBreakpoint(name, message->GetValue(2).GetInt());
                break;
            case QMX_SDBG_REMOVE_BREAKPOINT:
                RemoveBreakpoint(name, message->GetValue(2).GetInt());
                break;
            // Continue and resume act in any state, while the two step requests count only when
            // the entry is paused. Step into keeps the stop line; continue and step over reset it
            // to -1.
            case QMX_SDBG_DO_CONTINUE:
                if (entry != nullptr) {
                    entry->state = QMX_SDBG_CONTINUE;
                    entry->stopLine = -1;
                }
                break;
            case QMX_SDBG_DO_STEP_INTO:
                if (entry != nullptr && entry->state == QMX_SDBG_PAUSED) entry->state = QMX_SDBG_STEP_INTO;
                break;
            case QMX_SDBG_DO_STEP_OVER:
                if (entry != nullptr && entry->state == QMX_SDBG_PAUSED) {
                    entry->state = QMX_SDBG_STEP_OVER;
                    entry->stopLine = -1;
                }
                break;
            case QMX_SDBG_DO_RESUME:
                if (entry != nullptr) entry->state = QMX_SDBG_RESUME;
                break;
            case QMX_SDBG_ASK_POSITION:
                if (entry != nullptr)
                    QmxScriptDebugPost(QMX_SDBG_STOP_POSITION, QmVariant(entry->name), QmVariant(entry->stopLine),
                                       QmVariant(0), QmVariant(0));
                break;
            case QMX_SDBG_WRITE_VARIABLE: {
                QmVariant text = message->GetValue(4);
                AddWrite(name, message->GetValue(2).GetInt(), message->GetValue(3).GetInt(), text.GetString());
                break;
            }
            case QMX_SDBG_SET_NEW_FLAG:
                if (entry != nullptr) entry->newFlag = 1;
                break;
            default:
                break;
        }
        incoming->Release(message);
    }
}

int32_t QmxScriptDebugServer::Register(const char* name) {
    // A script registered again goes back to RUNNING but keeps its breakpoints, stop line and new
    // flag.
    if (Entry* known = Find(name)) {
        ++known->registrations;
        known->state = QMX_SDBG_RUNNING;
        return 0;
    }
    auto* entry = script_debug::AllocZeroed<Entry>();
    if (entry == nullptr) return 0;
    entry->state = QMX_SDBG_RUNNING;
    entry->stopLine = -1;
    entry->registrations = 1;
    entry->newFlag = 1;
    CopyName(entry->name, name);
    entry->next = m_Entries;
    if (m_Entries != nullptr) m_Entries->prev = entry;
    m_Entries = entry;
    return 1;
}

// Registrations are counted: after two Register calls the first Unregister leaves 1 and returns 0,
// the second reaches 0 and frees the entry together with its breakpoints.
int32_t QmxScriptDebugServer::Unregister(const char* name) {
    Entry* entry = Find(name);
    if (entry == nullptr) return 0;
    if (--entry->registrations > 0) return 0;
    FreeEntry(entry);
    return 1;
}

void QmxScriptDebugServer::FreeBreakpoints(Entry* entry) {
    // The head moves on before the block is freed, since the next link lives inside that block.
    while (Breakpoint* b = entry->breakpoints) {
        entry->breakpoints = b->next;
        script_debug::FreeBlock(b);
    }
}

void QmxScriptDebugServer::FreeEntry(Entry* entry) {
    FreeBreakpoints(entry);
    // An entry without a predecessor is the list head, so m_Entries has to move instead of a
    // neighbour's link.
    if (entry->prev != nullptr) entry->prev->next = entry->next;
    else m_Entries = entry->next;
    if (entry->next != nullptr) entry->next->prev = entry->prev;
    script_debug::FreeBlock(entry);
}

int32_t QmxScriptDebugServer::GetState(const char* name) const {
    const Entry* entry = Find(name);
    return entry != nullptr ? entry->state : -1;
}

// Reading clears the flag, so a caller sees it once per new entry or per request of the tool.
int32_t QmxScriptDebugServer::TakeNewFlag(const char* name) {
    Entry* entry = Find(name);
    if (entry == nullptr) return 0;
    const int32_t flag = entry->newFlag;
    entry->newFlag = 0;
    return flag;
}

void QmxScriptDebugServer::AddBreakpoint(const char* name, int32_t line) {
    Entry* entry = Find(name);
    if (entry == nullptr) {
        if (Register(name) == 0) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        entry = Find(name);
        // The tool may set a breakpoint before the script registers. Its entry starts at 0
        // registrations so that the script's own Register makes it 1 and the matching Unregister
        // frees it; left at 1, it would outlive the script.
        entry->registrations = 0;
    }
    // A line is stored once, which lets RemoveBreakpoint stop at its first match.
    for (const Breakpoint* b = entry->breakpoints; b != nullptr; b = b->next)
        if (b->line == line) return;
    auto* added = script_debug::AllocZeroed<Breakpoint>();
    if (added == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    added->line = line;
    added->next = entry->breakpoints;
    if (entry->breakpoints != nullptr) entry->breakpoints->prev = added;
    entry->breakpoints = added;
}

void QmxScriptDebugServer::RemoveBreakpoint(const char* name, int32_t line) {
    Entry* entry = Find(name);
    if (entry == nullptr) return;
    if (line < 0) {
        FreeBreakpoints(entry);
    } else {
        for (Breakpoint* b = entry->breakpoints; b != nullptr; b = b->next) {
            if (b->line != line) continue;
            if (b->prev != nullptr) b->prev->next = b->next;
            else entry->breakpoints = b->next;
            if (b->next != nullptr) b->next->prev = b->prev;
            script_debug::FreeBlock(b);
            // Leaving here also keeps the loop from reading the next link of the freed block.
            break;
        }
    }
    // Losing the last breakpoint clears the stop line but not the state, so a paused entry stays
    // paused until the tool sends it on.
    if (entry->breakpoints == nullptr) entry->stopLine = -1;
}

int32_t QmxScriptDebugServer::CheckLine(const char* name, const char* sourceText, int32_t line) {
    Entry* entry = Find(name);
    if (entry == nullptr) return 0;
    if (entry->state > 0) return entry->state;
    for (const Breakpoint* b = entry->breakpoints; b != nullptr; b = b->next) {
        if (b->line != line) continue;
        SetState(name, sourceText, QMX_SDBG_PAUSED, line);
        return entry->state;
    }
    return 0;
}

// Only PAUSED sends messages: first the stop with the source text, then the position. RUNNING
// clears the stop line, and the remaining states leave it as it was.
void QmxScriptDebugServer::SetState(const char* name, const char* sourceText, int32_t state, int32_t line) {
    Entry* entry = Find(name);
    if (entry == nullptr) return;
    entry->state = state;
    if (state == QMX_SDBG_RUNNING) entry->stopLine = -1;
    if (state != QMX_SDBG_PAUSED) return;
    const QmVariant none(0);
    QmxScriptDebugPost(QMX_SDBG_STOPPED, QmVariant(sourceText != nullptr ? sourceText : ""), QmVariant(entry->name),
                       none, none);
    QmxScriptDebugPost(QMX_SDBG_STOP_POSITION, QmVariant(entry->name), QmVariant(line), none, none);
    entry->stopLine = line;
}

void QmxScriptDebugServer::AddWrite(const char* name, int32_t index, int32_t type, const char* valueText) {
    if (!script_debug::IsWritableType(type)) {
        QmxLogPrintf("[VXL]Debugger write to %s refused: type code %d.\n", name != nullptr ? name : "", type);
        return;
    }
    if (CountWrites() >= QMX_SCRIPT_DEBUG_MAX_WRITES) {
        // One log line covers a whole run of dropped writes; TakeWrite rearms it when it makes
        // room.
        if (!m_QueueFullReported)
            QmxLogPrintf("[VXL]Debugger writes dropped: %d are queued already.\n", QMX_SCRIPT_DEBUG_MAX_WRITES);
        m_QueueFullReported = true;
        return;
    }
    auto* write = new QmxScriptParamWriteList;
    if (write == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    write->value = QmVariant(valueText != nullptr ? valueText : "", static_cast<QmVariantType>(type));
    CopyName(write->name, name);
    write->index = index;
    write->next = m_Writes;
    if (m_Writes != nullptr) m_Writes->prev = write;
    m_Writes = write;
}

int32_t QmxScriptDebugServer::TakeWrite(const char* name, QmxScriptParamWriteList* out) {
    if (name == nullptr || out == nullptr) return 0;
    char key[QMX_SCRIPT_DEBUG_NAME_SIZE];
    CopyName(key, name);
    for (QmxScriptParamWriteList* w = m_Writes; w != nullptr; w = w->next) {
        if (std::strcmp(w->name, key) != 0) continue;
        // Index and value are copied out before the node is deleted; the name and links of the
        // caller's object stay untouched.
        out->index = w->index;
        out->value = w->value;
        if (w->prev != nullptr) w->prev->next = w->next;
        else m_Writes = w->next;
        if (w->next != nullptr) w->next->prev = w->prev;
        delete w;
        m_QueueFullReported = false;
        return 1;
    }
    return 0;
}

int32_t QmxScriptDebugServer::CountWrites() const {
    int32_t count = 0;
    for (const QmxScriptParamWriteList* w = m_Writes; w != nullptr; w = w->next) ++count;
    return count;
}

int32_t QmxScriptDebugServer::CountBreakpoints(const char* name) const {
    const Entry* entry = Find(name);
    int32_t count = 0;
    if (entry != nullptr)
        for (const Breakpoint* b = entry->breakpoints; b != nullptr; b = b->next) ++count;
    return count;
}

// FreeEntry advances m_Entries itself, which is what ends the first loop. Writes came from new and
// so go through delete, not FreeBlock.
void QmxScriptDebugServer::Clear() {
    while (m_Entries != nullptr) FreeEntry(m_Entries);
    while (QmxScriptParamWriteList* w = m_Writes) {
        m_Writes = w->next;
        delete w;
    }
}
