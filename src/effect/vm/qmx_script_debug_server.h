// QmxScriptDebugServer: the runtime side of the authoring tool's script debugger. One entry per
// script debug name keeps the debug state, the breakpoint lines and the stop line; a queue holds
// the variable writes the tool asked for. The machine consults it at every LINE instruction; the
// tool's messages arrive through the tool link of the current environment and are carried out by
// Update. The runtime never makes the server: without one every hook does nothing.
#pragma once

#include <cstdint>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_base.h"

inline constexpr int32_t QMX_SCRIPT_DEBUG_NAME_SIZE = 48;

// Debug states of an entry.
enum QmxScriptDebugState : int32_t {
    QMX_SDBG_RUNNING = 0,
    QMX_SDBG_PAUSED = 1,
    QMX_SDBG_CONTINUE = 2,
    QMX_SDBG_STEP_OVER = 3,
    QMX_SDBG_STEP_INTO = 4,
    QMX_SDBG_RESUME = 5,
};

// Routing of the debugger's messages: the tool sends to 6, the runtime to 3 from 6.
inline constexpr int32_t QMX_SDBG_TO_RUNTIME = 6;
inline constexpr int32_t QMX_SDBG_TO_TOOL = 3;
inline constexpr int32_t QMX_SDBG_SENDER = 6;

enum QmxScriptDebugCode : int32_t {
    QMX_SDBG_ADD_BREAKPOINT = 1202,
    QMX_SDBG_REMOVE_BREAKPOINT = 1204,
    QMX_SDBG_STOP_POSITION = 1205,
    QMX_SDBG_DO_CONTINUE = 1206,
    QMX_SDBG_DO_STEP_INTO = 1207,
    QMX_SDBG_DO_STEP_OVER = 1208,
    QMX_SDBG_DO_RESUME = 1209,
    QMX_SDBG_ASK_POSITION = 1211,
    QMX_SDBG_WRITE_VARIABLE = 1212,
    QMX_SDBG_VARIABLE = 1213,
    QMX_SDBG_SET_NEW_FLAG = 1214,
    QMX_SDBG_STOPPED = 2100,
};

// Writes queued beyond this many are dropped: the queue is filled by the peer.
inline constexpr int32_t QMX_SCRIPT_DEBUG_MAX_WRITES = 64;

class QmxMessageBuffer;

// One queued variable write (also the object TakeWrite fills).
class QmxScriptParamWriteList : public QmxBase {
public:
    QmxScriptParamWriteList() = default;
    QmxScriptParamWriteList(const QmxScriptParamWriteList&) = delete;
    QmxScriptParamWriteList& operator=(const QmxScriptParamWriteList&) = delete;

    QmVariant value;
    QmxScriptParamWriteList* prev = nullptr;
    QmxScriptParamWriteList* next = nullptr;
    char name[QMX_SCRIPT_DEBUG_NAME_SIZE] = {};
    // Globals first, then the locals of the module current when the write is applied.
    int32_t index = 0;
};

class QmxScriptDebugServer : public QmxBase {
public:
    struct Breakpoint {
        Breakpoint* prev;
        Breakpoint* next;
        int32_t line;
    };
    struct Entry {
        Entry* prev;
        Entry* next;
        Breakpoint* breakpoints;
        int32_t state;
        int32_t stopLine;  // -1: none
        int32_t registrations;
        int32_t newFlag;
        char name[QMX_SCRIPT_DEBUG_NAME_SIZE];
    };

    QmxScriptDebugServer();
    ~QmxScriptDebugServer() override;
    QmxScriptDebugServer(const QmxScriptDebugServer&) = delete;
    QmxScriptDebugServer& operator=(const QmxScriptDebugServer&) = delete;

    // Replaces an existing server by a new one; 0 when it cannot be made.
    static int32_t Create();
    static void Destroy();
    static QmxScriptDebugServer* Get();
    // Carries out the tool's messages; 0 without a server, else 1.
    static int32_t Update();

    void ProcessMessages();
    // 1 for a new entry; 0 for a known name (counted again, state 0) or a failed allocation.
    int32_t Register(const char* name);
    // 1 when the last registration went and the entry was freed, else 0.
    int32_t Unregister(const char* name);
    // -1 for an unregistered name.
    int32_t GetState(const char* name) const;
    int32_t IsRegistered(const char* name) const { return Find(name) != nullptr ? 1 : 0; }
    int32_t TakeNewFlag(const char* name);
    void AddBreakpoint(const char* name, int32_t line);
    // A negative line removes all of the name's breakpoints.
    void RemoveBreakpoint(const char* name, int32_t line);
    int32_t CheckLine(const char* name, const char* sourceText, int32_t line);
    void SetState(const char* name, const char* sourceText, int32_t state, int32_t line);
    // Queues a write whose value is the text read in the type; SINT, UINT, FLOAT, STRING and FIXED
    // only, at most QMX_SCRIPT_DEBUG_MAX_WRITES queued.
    void AddWrite(const char* name, int32_t index, int32_t type, const char* valueText);
    // Moves the newest write of the name into `out` (index and value) and deletes it; 0 when none.
    int32_t TakeWrite(const char* name, QmxScriptParamWriteList* out);
    Entry* Find(const char* name) const;
    void Clear();

    int32_t CountWrites() const;
    int32_t CountBreakpoints(const char* name) const;

private:
    static void CopyName(char* out, const char* name);
    void FreeEntry(Entry* entry);
    static void FreeBreakpoints(Entry* entry);

    Entry* m_Entries = nullptr;
    QmxScriptParamWriteList* m_Writes = nullptr;
    bool m_QueueFullReported = false;
};

// Sends one message of the debugger to the tool; 0 without the link or when the buffer is full.
int32_t QmxScriptDebugPost(int32_t code, const QmVariant& v1, const QmVariant& v2, const QmVariant& v3,
                           const QmVariant& v4);
// The tool link's send buffer, or null.
QmxMessageBuffer* QmxScriptDebugSendBuffer();
