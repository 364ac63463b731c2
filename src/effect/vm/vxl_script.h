// VxlScript: one loaded instance of a compiled script image, with its variables, operand frames,
// local frames, control stack, run-time string pool and program counter. VxlKernel::Run drives it.
// The image stays in place and unchanged for the instance's lifetime.
#pragma once

#include <cstdint>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_base.h"
#include "effect/vm/vxl_image_format.h"

class VxlKernel;
class VxlInstBase;
class QmxQuimbel;

inline constexpr uint32_t QMX_TAG_VXL_SCRIPT = VoMakeTag("VSCR");

// The text is NUL-terminated and at most 63 characters long.
using VxlTraceCallback = void (*)(const char* text);

enum VxlState : int32_t {
    VXL_STATE_RUNNING = 1,
    VXL_STATE_WAITING = 2,
    VXL_STATE_BLOCKED = 3,
    VXL_STATE_ENDED = 4,
    VXL_STATE_STOPPED = 5,
    VXL_STATE_FAILED = -1,
    VXL_STATE_BAD_INDEX = -2,
    VXL_STATE_NO_MEMORY = -3,
    VXL_STATE_NOT_READY = -4,
};

inline constexpr uint32_t VXL_RUN_ENDED = 1;
inline constexpr uint32_t VXL_RUN_HAS_DEBUG = 2;

// Work one VxlKernel::Run may do, in instructions; a native whose cost grows with an argument
// charges that cost too. A script that needs more is stuck in a loop.
inline constexpr uint32_t VXL_RUN_INSTRUCTION_LIMIT = 1u << 20;
// Growth bounds of the operand-frame chain, the local frames and the control stack.
inline constexpr uint32_t VXL_MAX_OPERAND_FRAMES = 4096;
inline constexpr uint32_t VXL_MAX_LOCAL_FRAMES = 4096;
inline constexpr uint32_t VXL_MAX_CONTROL_CAPACITY = 0x8000;
inline constexpr int32_t VXL_OPERAND_FRAME_SIZE = 8;
inline constexpr uint16_t VXL_LOCAL_BASE = 1;

struct VxlOperand {
    QmVariant* variable;  // the variable a push named, or what an earlier push left
    uint32_t value;
    int32_t type;
};

struct VxlVariableName {
    const char* name;
    uint16_t elements;
};

class VxlScript : public QmxBase {
public:
    // Checked form for images from data: everything is checked against `size` before use.
    VxlScript(const void* image, uint64_t size, const char* name, VxlTraceCallback trace, int32_t level);
    // For images the program built: the size is taken from the image's chunk chain.
    VxlScript(const void* image, const char* name, VxlTraceCallback trace, int32_t level);
    ~VxlScript() override;
    VxlScript(const VxlScript&) = delete;
    VxlScript& operator=(const VxlScript&) = delete;

    void SetNode(QmxQuimbel* node) { m_Node = node; }
    QmxQuimbel* GetNode() const { return m_Node; }
    uint32_t IsRunFlagSet(uint32_t mask) const { return m_RunFlags & mask; }
    int32_t StartModule(const char* name);
    void Restart();
    // Offset of an equal text in the run-time pool, appending it when absent; 0 with the script
    // failed (state -3) when the pool cannot grow.
    uint32_t InternString(const char* text);
    // The module holding a code position: the last whose entry is not above it, module 0 at least.
    uint16_t FindModuleByPc(uint32_t pc) const;

    // Executes from the program counter until the state leaves "running"; used by VxlKernel::Run.
    int32_t Execute(VxlKernel* kernel);
    // Adds a native's work, in instructions, to the current run's count.
    void ChargeWork(uint64_t units) { m_RunWork += units; }
    uint64_t GetRunWork() const { return m_RunWork; }

    int32_t GetState() const { return m_State; }
    uint32_t GetPc() const { return m_Pc; }
    uint16_t GetCurrentModule() const { return m_CurrentModule; }
    const char* GetModuleName(uint32_t module) const;
    uint16_t GetModuleCount() const { return m_Layout.moduleCount; }
    int32_t GetWaitCounter() const { return m_WaitCounter; }
    uint32_t GetCurrentLine() const { return m_CurrentLine; }
    int32_t GetNativeId() const { return m_NativeId; }
    void SetNativeId(int32_t id) { m_NativeId = id; }
    VxlKernel* GetKernel() const { return m_Kernel; }
    void SetKernel(VxlKernel* kernel) { m_Kernel = kernel; }
    VxlInstBase* GetPendingInstruction() const { return m_Pending; }
    const char* GetDebugText() const { return m_DebugText; }
    // The debug chunk's name, cut to end inside its 48 bytes; "" without debug information.
    const char* GetDebugName() const { return m_DebugName; }
    const VxlImageLayout& GetLayout() const { return m_Layout; }

    QmVariant* GetGlobal(uint32_t i) const;
    // Variable i of the current local frame, none when out of range.
    QmVariant* GetLocal(uint32_t i) const;
    uint32_t GetLocalFrameDepth() const;
    int32_t GetOperandCount() const;
    VxlOperand GetOperand(int32_t i) const;
    int32_t GetControlDepth() const { return m_ControlDepth; }
    uint32_t GetPoolUsed() const { return m_PoolUsed; }
    const char* GetPoolText(uint32_t offset) const;
    // Debug variable names: the global table (module -1) or a module's.
    uint16_t GetVariableNameCount(int32_t module) const;
    const VxlVariableName* GetVariableNames(int32_t module) const;
    uint32_t GetBreakpointCount() const;
    uint32_t GetBreakpoint(uint32_t i) const;
    // Size of the current local frame.
    uint32_t GetLocalCount() const;
    int32_t GetDebugState() const { return m_DebugState; }

    // The debug server's side of the machine (nothing without a server or debug information).
    // True when the server holds the script paused: the run stops at once with state 5.
    bool HoldForDebugger();
    // At each LINE instruction: the current line, queued writes, breakpoints and steps.
    void DebugLine(uint32_t line);
    void ApplyDebugWrites();
    // Every global and then every local of the current module to the tool.
    void SendVariables();

private:
    struct OperandFrame;
    struct LocalFrame;
    struct ControlEntry {
        uint32_t value;
        uint16_t kind;
    };
    struct Module {
        const char* name;
        VxlVariableName* names;
        uint16_t nameCount;
        uint32_t entry;
        uint16_t locals;
    };

    void Construct(const void* image, uint64_t size, const char* name, VxlTraceCallback trace, int32_t level);
    int32_t Load(uint64_t size);
    bool LoadDebug();
    void RegisterDebugName();
    bool SendVariable(const char* name, int32_t element, int32_t elements, QmVariant* variable);
    bool ReadNameTable(uint32_t position, VxlVariableName** names, uint16_t* count, uint32_t* end);
    void ReleaseLoad();
    void ApplyInitialisers();

    // Failure: failed flag, state and one message naming the script and its module.
    void Fail(int32_t state, const char* reason);
    void Trace(int32_t level, const char* prefix, const char* name) const;

    // Operand frames.
    bool MakeOperandFrames();
    void FreeOperandFrames();
    bool MoveToNewerFrame();
    void MoveToOlderFrame();
    void Push(uint32_t value, int32_t type);
    void PushVariable(QmVariant* variable);
    VxlOperand Pop();
    VxlOperand Peek();
    // Forgets references into variables that are about to be deleted.
    void ForgetReferences(const QmVariant* first, uint32_t count);

    // Local frames.
    bool PushLocalFrame(uint32_t count);
    void PopHeadFrame();
    void PopAllLocalFrames();
    void MoveCurrentToOlderBase();

    // Control stack.
    bool PushControl(uint32_t value, uint16_t kind);
    uint32_t PopControl(uint16_t kind);

    // Instruction helpers: each fails the script and returns false on damaged code.
    bool FetchOperand(uint16_t* word);
    bool Constant(uint16_t index, uint32_t* value);
    bool JumpTo(uint32_t target);
    void Assign(const VxlOperand& entry, QmVariant* variable);
    void Step();
    void ExecuteArithmetic(uint16_t op);
    void ExecuteUnary(uint16_t op);
    void ExecuteControl(uint16_t op);
    void ExecuteVariable(uint16_t op);
    void ExecuteCall();
    void ExecuteReturn();
    void ExecuteWait();
    void ExecuteNative();

    const uint8_t* m_Image = nullptr;
    VxlImageLayout m_Layout{};
    QmVariant* m_Globals = nullptr;
    LocalFrame* m_CurrentLocal = nullptr;
    LocalFrame* m_LocalHead = nullptr;
    uint32_t m_LocalDepth = 0;
    Module* m_Modules = nullptr;
    OperandFrame* m_OperandFrame = nullptr;
    OperandFrame* m_OldestFrame = nullptr;
    uint32_t m_OperandFrameCount = 0;
    ControlEntry* m_Control = nullptr;
    uint16_t m_ControlCapacity = 8;
    int16_t m_ControlDepth = 0;
    VxlKernel* m_Kernel = nullptr;
    char* m_Pool = nullptr;
    uint32_t m_PoolUsed = 0;
    uint32_t m_PoolCapacity = 0;
    VxlInstBase* m_Pending = nullptr;
    VxlTraceCallback m_TraceCallback = nullptr;
    int32_t m_TraceLevel = 0;
    int32_t m_WaitCounter = 0;
    int32_t m_State = VXL_STATE_RUNNING;
    uint32_t m_RunFlags = 0;
    uint32_t m_Pc = 0;
    uint64_t m_RunWork = 0;
    uint16_t m_CurrentModule = 0;
    QmxQuimbel* m_Node = nullptr;
    int32_t m_NativeId = -1;
    char* m_DebugText = nullptr;
    char m_DebugName[VXL_DEBUG_NAME_SIZE] = {};
    VxlVariableName* m_GlobalNames = nullptr;
    uint16_t m_GlobalNameCount = 0;
    int32_t m_DebugState = 0;
    uint16_t m_StepModule = 0;
    uint32_t m_CurrentLine = 0;
    // The debug name was registered with the server that existed at load.
    bool m_DebugRegistered = false;
};
