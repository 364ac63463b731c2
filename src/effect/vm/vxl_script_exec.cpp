// The instruction loop of VxlScript: fetch, check and execute one opcode at a time.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "effect/core/qmx_math.h"
#include "effect/vm/vxl_dispatch.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_opcodes.h"
#include "effect/vm/vxl_script.h"
#include "effect/vm/vxl_script_frames.h"

namespace {

// Float divisors of this size or smaller count as zero, and DIV and MOD then give the left
// operand: 10 / 0 is 10.
constexpr float kDivisionEpsilon = 1.0e-7f;
// Used by float EQ and NE only, so 1.0 equals 1.0005. The ordering comparisons are exact.
constexpr float kEqualTolerance = 0.001f;

// Any type but FLOAT is read as a signed integer: the word 0xFFFFFFFF becomes -1.0.
float AsFloat(const VxlOperand& operand) {
    if (operand.type == QM_VARIANT_FLOAT) return std::bit_cast<float>(operand.value);
    return static_cast<float>(static_cast<int32_t>(operand.value));
}

uint32_t FloatWord(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Two cases are caught before the division because C++ leaves them undefined. A zero divisor gives
// the left operand, so 7 / 0 is 7, and the lowest integer divided by -1 stays as it is, which is
// also the wrapped result.
int32_t IntegerDivide(int32_t left, int32_t right) {
    if (right == 0) return left;
    if (left == std::numeric_limits<int32_t>::min() && right == -1) return left;
    return left / right;
}

int32_t IntegerRemainder(int32_t left, int32_t right) {
    if (right == 0) return left;
    // Every remainder by -1 is 0, and answering here avoids the undefined case of the lowest
    // integer.
    if (right == -1) return 0;
    return left % right;
}

}  // namespace

// Runs until an opcode changes the state, then returns that state. The program counter, the
// frames, the wait counter and the pending native instruction are members and are not reset here,
// so the next call continues where this one stopped.
int32_t VxlScript::Execute(VxlKernel* kernel) {
    m_Kernel = kernel;
    m_State = VXL_STATE_RUNNING;
    m_RunWork = 0;
    while (m_State == VXL_STATE_RUNNING) {
        // Bounds a script that loops without yielding. The count starts again with each run, so a
        // script that waits regularly can go on for any total length.
        if (m_RunWork++ >= VXL_RUN_INSTRUCTION_LIMIT) {
            Fail(VXL_STATE_FAILED, "instruction limit of one run reached without yielding");
            break;
        }
        Step();
    }
    return m_State;
}

// Reads the word at the program counter and moves past it. On failure the counter and the output
// stay untouched and the state is failed, so callers only need to return.
bool VxlScript::FetchOperand(uint16_t* word) {
    if (m_Pc >= m_Layout.codeWords) {
        Fail(VXL_STATE_FAILED, "operand past the end of the code");
        return false;
    }
    *word = vxl::Read16(m_Image + m_Layout.code + 2 * uint64_t{m_Pc});
    ++m_Pc;
    return true;
}

bool VxlScript::Constant(uint16_t index, uint32_t* value) {
    if (index >= m_Layout.constantCount) {
        Fail(VXL_STATE_FAILED, "constant index out of range");
        return false;
    }
    *value = vxl::Read32(m_Image + m_Layout.constants + 4 * uint32_t{index});
    return true;
}

// The one way control opcodes move the program counter to a new place. A target equal to the code
// length is already refused, and the counter then keeps its old value.
bool VxlScript::JumpTo(uint32_t target) {
    if (target >= m_Layout.codeWords) {
        Fail(VXL_STATE_FAILED, "jump outside the code");
        return false;
    }
    m_Pc = target;
    return true;
}

// Stores an operand in a variable through the setter of the operand's type. A failed string lookup
// leaves the variable as it was and sets the failed state, which callers can test. Types without a
// case change nothing.
void VxlScript::Assign(const VxlOperand& entry, QmVariant* variable) {
    switch (entry.type) {
        case QM_VARIANT_SINT:
            variable->SetInt(static_cast<int32_t>(entry.value));
            break;
        case QM_VARIANT_FLOAT:
            variable->SetFloat(std::bit_cast<float>(entry.value));
            break;
        case QM_VARIANT_STRING: {
            uint32_t index = entry.value & 0xFFFF;
            if (index >= m_Layout.stringCount) {
                Fail(VXL_STATE_FAILED, "string index out of range");
                return;
            }
            uint32_t offset = vxl::Read32(m_Image + m_Layout.stringOffsets + 4 * index);
            variable->SetString(reinterpret_cast<const char*>(m_Image + m_Layout.stringData + offset));
            // Set after the text so that the raw word ends up as the string index from the
            // operand.
            variable->SetRaw(entry.value);
            break;
        }
        case QM_VARIANT_FIXED:
            variable->SetFixed(static_cast<int32_t>(entry.value));
            break;
        case VXL_TYPE_POOLSTR: {
            // Pool strings travel as offsets, and the text is looked up only when it is stored.
            const char* text = GetPoolText(entry.value);
            if (text == nullptr) {
                Fail(VXL_STATE_FAILED, "string pool offset out of range");
                return;
            }
            variable->SetTextAs(text, VXL_TYPE_POOLSTR);
            variable->SetRaw(entry.value);
            break;
        }
        default:
            break;
    }
}

void VxlScript::Step() {
    if (m_Pc >= m_Layout.codeWords) {
        Fail(VXL_STATE_FAILED, "program counter outside the code");
        return;
    }
    const uint16_t op = vxl::Read16(m_Image + m_Layout.code + 2 * uint64_t{m_Pc});
    if (op >= VXL_OPCODE_COUNT) {
        Fail(VXL_STATE_FAILED, "unknown opcode");
        return;
    }
    // WAIT and NATIVE stay on their opcode while they yield.
    if (op == VXL_OP_WAIT) return ExecuteWait();
    if (op == VXL_OP_NATIVE) return ExecuteNative();
    // From here on the counter stands on the first operand word, which the handlers below rely on.
    ++m_Pc;
    if (op == VXL_OP_NOT || op == VXL_OP_NEG || op == VXL_OP_INC || op == VXL_OP_DEC || op == VXL_OP_ASSIGN)
        return ExecuteUnary(op);
    // The range tests go by opcode number and in this order, so the number given to a new opcode
    // decides which handler receives it. Whatever no test picks out falls through to
    // ExecuteVariable.
    if (op <= VXL_OP_LOR) return ExecuteArithmetic(op);
    if (op <= VXL_OP_LEAVE || op == VXL_OP_BREAK) return ExecuteControl(op);
    if (op == VXL_OP_RETURN) return ExecuteReturn();
    if (op == VXL_OP_CALL) return ExecuteCall();
    ExecuteVariable(op);
}

void VxlScript::ExecuteArithmetic(uint16_t op) {
    // The right operand was pushed last and comes off first: 7 - 2 arrives as 7, then 2.
    const VxlOperand right = Pop();
    const VxlOperand left = Pop();
    if (left.type == QM_VARIANT_SINT && right.type == QM_VARIANT_SINT) {
        const int32_t l = static_cast<int32_t>(left.value), r = static_cast<int32_t>(right.value);
        // Sums, differences and products use the unsigned words, so overflow wraps instead of
        // being undefined: 0x7FFFFFFF + 1 gives 0x80000000.
        const uint32_t ul = left.value, ur = right.value;
        uint32_t result = 0;
        switch (op) {
            case VXL_OP_ADD: result = ul + ur; break;
            case VXL_OP_SUB: result = ul - ur; break;
            case VXL_OP_MUL: result = ul * ur; break;
            case VXL_OP_DIV: result = static_cast<uint32_t>(IntegerDivide(l, r)); break;
            case VXL_OP_MOD: result = static_cast<uint32_t>(IntegerRemainder(l, r)); break;
            // The mask keeps the shift count in 0 to 31, as C++ requires for a 32-bit word. A
            // count of 33 shifts by 1.
            case VXL_OP_SHL: result = ul << (ur & 31); break;
            // Shifts the signed value, so the sign is kept: -8 >> 1 is -4.
            case VXL_OP_SHR: result = static_cast<uint32_t>(l >> (ur & 31)); break;
            case VXL_OP_BAND: result = ul & ur; break;
            case VXL_OP_BOR: result = ul | ur; break;
            case VXL_OP_LT: result = l < r; break;
            case VXL_OP_GT: result = l > r; break;
            case VXL_OP_EQ: result = l == r; break;
            case VXL_OP_NE: result = l != r; break;
            case VXL_OP_LE: result = l <= r; break;
            case VXL_OP_GE: result = l >= r; break;
            // Both operands were evaluated before this opcode ran, so there is no short circuit.
            case VXL_OP_LAND: result = l != 0 && r != 0; break;
            case VXL_OP_LOR: result = l != 0 || r != 0; break;
            default: break;
        }
        Push(result, QM_VARIANT_SINT);
        return;
    }
    if (op == VXL_OP_SHL || op == VXL_OP_SHR || op == VXL_OP_BAND || op == VXL_OP_BOR) {
        Push(left.value, QM_VARIANT_FLOAT);
        return;
    }
    // One float is enough to bring the pair here, and the other operand is converted: 3 + 0.5
    // gives 3.5.
    const float l = AsFloat(left), r = AsFloat(right);
    float value = 0.0f;
    switch (op) {
        case VXL_OP_ADD: value = l + r; break;
        case VXL_OP_SUB: value = l - r; break;
        case VXL_OP_MUL: value = l * r; break;
        case VXL_OP_DIV: value = std::fabs(r) > kDivisionEpsilon ? l / r : l; break;
        case VXL_OP_MOD: value = std::fabs(r) > kDivisionEpsilon ? QmxFmod(l, r) : l; break;
        // Comparisons and logic push an integer 0 or 1 and return, so they do not reach the float
        // push at the end.
        case VXL_OP_LT: return Push(l < r, QM_VARIANT_SINT);
        case VXL_OP_GT: return Push(l > r, QM_VARIANT_SINT);
        case VXL_OP_EQ: return Push(std::fabs(l - r) < kEqualTolerance, QM_VARIANT_SINT);
        case VXL_OP_NE: return Push(std::fabs(l - r) > kEqualTolerance, QM_VARIANT_SINT);
        case VXL_OP_LE: return Push(l <= r, QM_VARIANT_SINT);
        case VXL_OP_GE: return Push(l >= r, QM_VARIANT_SINT);
        case VXL_OP_LAND: return Push(l != 0.0f && r != 0.0f, QM_VARIANT_SINT);
        case VXL_OP_LOR: return Push(l != 0.0f || r != 0.0f, QM_VARIANT_SINT);
        default: break;
    }
    Push(FloatWord(value), QM_VARIANT_FLOAT);
}

void VxlScript::ExecuteUnary(uint16_t op) {
    if (op == VXL_OP_ASSIGN) {
        const VxlOperand value = Pop();
        const VxlOperand target = Pop();
        // Only operands that carry a variable can be assigned to. A constant or a computed value
        // cannot.
        if (target.variable == nullptr) return Fail(VXL_STATE_FAILED, "assignment to a value");
        Assign(value, target.variable);
        // Assign can fail on a bad string. Otherwise the variable itself is pushed, so the result
        // can feed another assignment, as in a = b = 3.
        if (m_State == VXL_STATE_RUNNING) PushVariable(target.variable);
        return;
    }
    const VxlOperand x = Pop();
    switch (op) {
        case VXL_OP_NOT:
            // The result keeps the operand's type: 0.0 gives 1.0 as a float, while integer 0 gives
            // integer 1.
            if (x.type == QM_VARIANT_FLOAT)
                Push(FloatWord(std::bit_cast<float>(x.value) == 0.0f ? 1.0f : 0.0f), QM_VARIANT_FLOAT);
            else if (x.type == QM_VARIANT_FIXED)
                Push(x.value == 0, QM_VARIANT_FIXED);
            else
                Push(x.value == 0, QM_VARIANT_SINT);
            break;
        case VXL_OP_NEG:
            // Unsigned subtraction lets the lowest integer wrap to itself without signed overflow.
            // A float is negated by flipping its sign bit, so 1.5 becomes -1.5.
            if (x.type == QM_VARIANT_SINT)
                Push(0u - x.value, QM_VARIANT_SINT);
            else
                Push(x.value ^ 0x80000000u, QM_VARIANT_FLOAT);
            break;
        // INC and DEC change the variable and then push it, so the expression sees the new value,
        // as with a prefix operator.
        default: {
            if (x.variable == nullptr) return Fail(VXL_STATE_FAILED, "increment of a value");
            const int32_t step = op == VXL_OP_INC ? 1 : -1;
            if (x.type == QM_VARIANT_SINT)
                x.variable->SetInt(static_cast<int32_t>(x.value + static_cast<uint32_t>(step)));
            else
                x.variable->SetFloat(std::bit_cast<float>(x.value) + static_cast<float>(step));
            PushVariable(x.variable);
            break;
        }
    }
}

// Jump operands are indices into the constant table, where the code positions are kept. Blocks
// push the places they may later leave for, each with a kind, and BREAK names the kind it wants.
void VxlScript::ExecuteControl(uint16_t op) {
    uint16_t a = 0, b = 0;
    uint32_t first = 0, second = 0;
    switch (op) {
        case VXL_OP_IF:
            if (!FetchOperand(&a) || !FetchOperand(&b) || !Constant(a, &first) || !Constant(b, &second)) return;
            if (!PushControl(second, VXL_CONTROL_IF_END)) return;
            // The end position is pushed before the test, so both branches can leave through it.
            // Peek leaves the condition on the operand frame.
            if (Peek().value == 0) JumpTo(first);
            return;
        case VXL_OP_SWITCH: {
            uint16_t count = 0;
            // The opcode is followed by the end position, the default position and the number of
            // cases, then by one value and target pair per case.
            if (!FetchOperand(&a) || !FetchOperand(&b) || !FetchOperand(&count)) return;
            if (!Constant(a, &first) || !Constant(b, &second)) return;
            if (!PushControl(first, VXL_CONTROL_SWITCH_END)) return;
            // Case values are single words, so only the low 16 bits are compared: -1 matches a
            // case word of 0xFFFF.
            const uint16_t key = static_cast<uint16_t>(Peek().value);
            for (uint32_t i = 0; i < count; ++i) {
                uint16_t value = 0, target = 0;
                if (!FetchOperand(&value) || !FetchOperand(&target)) return;
                // Each case read counts as an instruction: a switch of thousands of cases run in
                // a loop is that much work.
                ++m_RunWork;
                if (value != key) continue;
                uint32_t position = 0;
                // The first match wins, and its jump leaves the remaining pairs unread.
                if (Constant(target, &position)) JumpTo(position);
                return;
            }
            // A default position of 0 means there is none, and control goes to the end position
            // pushed above.
            JumpTo(second != 0 ? second : PopControl(VXL_CONTROL_SWITCH_END));
            return;
        }
        case VXL_OP_WHILE:
            if (!FetchOperand(&a) || !FetchOperand(&b) || !Constant(a, &first) || !Constant(b, &second)) return;
            // The exit entry goes on top, where a condition that is zero takes it straight off
            // again.
            if (!PushControl(first, VXL_CONTROL_CONTINUE) || !PushControl(second, VXL_CONTROL_EXIT)) return;
            if (Peek().value == 0) JumpTo(PopControl(VXL_CONTROL_EXIT));
            return;
        case VXL_OP_LOOP: {
            // Step has already moved past the opcode, so this is the position of LOOP itself. It
            // must be taken before the operand fetch moves the counter further.
            const uint32_t position = m_Pc - 1;
            if (!FetchOperand(&a) || !Constant(a, &first)) return;
            if (PushControl(position, VXL_CONTROL_CONTINUE)) PushControl(first, VXL_CONTROL_EXIT);
            return;
        }
        case VXL_OP_LEAVE:
            if (!FetchOperand(&a) || !Constant(a, &first)) return;
            while (m_ControlDepth > 0 && m_Control[m_ControlDepth - 1].kind != VXL_CONTROL_RETURN) --m_ControlDepth;
            JumpTo(first);
            return;
        case VXL_OP_BREAK:
            // Here the operand is the control kind itself, not a constant index.
            if (FetchOperand(&a)) JumpTo(PopControl(a));
            return;
        default:
            return;
    }
}

void VxlScript::ExecuteVariable(uint16_t op) {
    uint16_t operand = 0;
    // BEGIN, END and CLEAR stand alone. Every other opcode that arrives here is followed by one
    // word, which must be consumed to keep the counter on opcode boundaries.
    if (op != VXL_OP_BEGIN && op != VXL_OP_END && op != VXL_OP_CLEAR && !FetchOperand(&operand)) return;
    uint32_t constant = 0;
    switch (op) {
        case VXL_OP_PUSH_IMM:
            // Widened with its sign: the word 0xFFFF pushes -1.
            return Push(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(operand))), QM_VARIANT_SINT);
        case VXL_OP_PUSH_INT:
            if (Constant(operand, &constant)) Push(constant, QM_VARIANT_SINT);
            return;
        case VXL_OP_PUSH_FLOAT:
            if (Constant(operand, &constant)) Push(constant, QM_VARIANT_FLOAT);
            return;
        case VXL_OP_PUSH_FIXED:
            if (Constant(operand, &constant)) Push(constant, QM_VARIANT_FIXED);
            return;
        case VXL_OP_PUSH_STR:
            // Checked before the push. The operand then carries the index, not the text.
            if (operand >= m_Layout.stringCount) return Fail(VXL_STATE_FAILED, "string index out of range");
            return Push(operand, QM_VARIANT_STRING);
        case VXL_OP_PUSH_LOCAL:
        case VXL_OP_PUSH_GLOBAL: {
            QmVariant* variable = op == VXL_OP_PUSH_LOCAL ? GetLocal(operand) : GetGlobal(operand);
            if (variable == nullptr) return Fail(VXL_STATE_BAD_INDEX, "variable index out of range");
            return PushVariable(variable);
        }
        case VXL_OP_PUSH_LOCAL_AT:
        case VXL_OP_PUSH_GLOBAL_AT: {
            // The index lies in its own operand frame, so it has to be popped before the move back
            // to the frame that receives the variable.
            const VxlOperand index = Pop();
            MoveToOlderFrame();
            // The sum is cut to 16 bits, which makes negative offsets work: base 10 with index -1
            // gives 9.
            const uint16_t i = static_cast<uint16_t>(operand + index.value);
            QmVariant* variable = op == VXL_OP_PUSH_LOCAL_AT ? GetLocal(i) : GetGlobal(i);
            if (variable == nullptr) return Fail(VXL_STATE_BAD_INDEX, "indexed variable out of range");
            return PushVariable(variable);
        }
        case VXL_OP_BEGIN:
            MoveToNewerFrame();
            return;
        case VXL_OP_END:
            return MoveToOlderFrame();
        case VXL_OP_LOCALS:
            PushLocalFrame(operand);
            return;
        case VXL_OP_STORE_ARG: {
            const VxlOperand value = Pop();
            // Arguments go into the newest local frame, not the current one. ExecuteCall later
            // makes that frame current for the called module.
            if (m_LocalHead == nullptr || operand >= m_LocalHead->count)
                return Fail(VXL_STATE_BAD_INDEX, "argument index out of range");
            return Assign(value, &m_LocalHead->variables[operand]);
        }
        case VXL_OP_CLEAR:
            // Empties the current operand frame only. Older frames keep the entries of expressions
            // still in progress.
            if (m_OperandFrame != nullptr) m_OperandFrame->count = 0;
            return;
        case VXL_OP_LINE:
            return DebugLine(operand);
        default:
            return;
    }
}

// Leaves the argument frame, saves the return position, opens an operand frame for the module and
// makes the newest local frame current. ExecuteReturn undoes these steps.
void VxlScript::ExecuteCall() {
    uint16_t module = 0;
    if (!FetchOperand(&module)) return;
    if (module >= m_Layout.moduleCount) return Fail(VXL_STATE_FAILED, "module index out of range");
    MoveToOlderFrame();
    m_CurrentModule = module;
    // The counter is already past the module operand, so this is the opcode to continue with after
    // the return.
    if (!PushControl(m_Pc, VXL_CONTROL_RETURN) || !MoveToNewerFrame()) return;
    m_OperandFrame->count = 0;
    // A module that leaves its operand frame untouched returns this integer 0.
    Push(0, QM_VARIANT_SINT);
    m_CurrentLocal = m_LocalHead;
    if (m_CurrentLocal != nullptr) m_CurrentLocal->flags |= VXL_LOCAL_BASE;
    if (JumpTo(m_Modules[module].entry)) Trace(3, "Module Call   : ", m_Modules[module].name);
}

void VxlScript::ExecuteReturn() {
    if (LocalFrame* current = m_CurrentLocal) {
        // Read before the pops, because the frame is gone after them.
        const bool base = (current->flags & VXL_LOCAL_BASE) != 0;
        // Frames made after the current one and never handed to a call go with it.
        while (m_LocalHead != nullptr && m_LocalHead != current) PopHeadFrame();
        PopHeadFrame();
        if (base) MoveCurrentToOlderBase();
    }
    // An older operand frame means there is a caller to go back to. Without one the script itself
    // ends.
    if (m_OperandFrame != nullptr && m_OperandFrame->older != nullptr) {
        Trace(4, "Module Return : ", GetModuleName(m_CurrentModule));
        // Taken before the frame changes, since the result lies in the module's own frame.
        const VxlOperand result = Pop();
        MoveToOlderFrame();
        OperandFrame* caller = m_OperandFrame;
        if (caller->count < VXL_OPERAND_FRAME_SIZE) caller->entries[caller->count++] = result;
        if (!JumpTo(PopControl(VXL_CONTROL_RETURN))) return;
        // The control entry holds only a position, so the module is found again from it. Moving
        // the step module along lets a step over the end of a module stop in the caller.
        m_CurrentModule = FindModuleByPc(m_Pc);
        m_StepModule = m_CurrentModule;
        return;
    }
    Trace(2, "Module End    : ", GetModuleName(m_CurrentModule));
    m_RunFlags |= VXL_RUN_ENDED;
    m_State = VXL_STATE_ENDED;
}

// The first pass takes the count and yields, and each later run counts down by one. With a count
// of 2, run 1 stores 2, run 2 leaves 1, and run 3 reaches 0, moves past the opcode and goes on
// executing.
void VxlScript::ExecuteWait() {
    if (m_WaitCounter <= 0) {
        const VxlOperand count = Pop();
        m_WaitCounter = count.type == QM_VARIANT_FLOAT ? qmx::TruncateToInt32(std::bit_cast<float>(count.value))
                                                       : static_cast<int32_t>(count.value);
        m_State = VXL_STATE_WAITING;
        return;
    }
    if (m_WaitCounter-- == 1) {
        ++m_Pc;
        return;
    }
    m_State = VXL_STATE_WAITING;
}

// The first pass creates the instruction and hands over its arguments. Later runs find it pending
// and only call it again until it has a result.
void VxlScript::ExecuteNative() {
    if (m_Pending == nullptr) {
        if (uint64_t{m_Pc} + 1 >= m_Layout.codeWords) return Fail(VXL_STATE_FAILED, "operand past the end of the code");
        // The id is read without moving the counter, which must stay on the opcode while the
        // instruction blocks.
        const uint16_t id = vxl::Read16(m_Image + m_Layout.code + 2 * (uint64_t{m_Pc} + 1));
        MoveToOlderFrame();
        VxlInstBase* instruction = m_Kernel != nullptr ? m_Kernel->CreateInstruction(id) : nullptr;
        if (instruction == nullptr) return Fail(VXL_STATE_FAILED, "native function not served");
        if (LocalFrame* arguments = m_LocalHead) {
            if (arguments->count > VXL_MAX_ARGS) {
                // Not yet stored in m_Pending, so it has to be deleted here.
                delete instruction;
                return Fail(VXL_STATE_FAILED, "more than 16 arguments for a native function");
            }
            for (uint32_t i = 0; i < arguments->count; ++i)
                instruction->SetArg(arguments->variables[i], static_cast<int32_t>(i));
            // If the argument frame is also the current one, the current pointer moves to an older
            // base first. Otherwise it would point to a freed frame after the pop.
            if (arguments == m_CurrentLocal) {
                m_CurrentLocal = arguments->older;
                MoveCurrentToOlderBase();
            }
            PopHeadFrame();
        }
        Trace(5, "Instruction   : ", instruction->GetName() != nullptr ? instruction->GetName() : "");
        m_Pending = instruction;
    }
    m_Pending->Call();
    if ((m_Pending->GetInstFlags() & VXL_INST_RESULT_SET) == 0) {
        // The counter has not moved, so the next run comes back to this opcode.
        m_State = VXL_STATE_BLOCKED;
        return;
    }
    if ((m_Pending->GetInstFlags() & VXL_INST_END_REQUESTED) != 0) m_RunFlags |= VXL_RUN_ENDED;
    QmVariant& result = m_Pending->GetResult();
    if (result.GetType() == QM_VARIANT_STRING) {
        // The text is copied to the string pool and the result becomes its offset, since an
        // operand holds one word and the instruction is deleted below.
        const uint32_t offset = InternString(result.GetString());
        if (m_State != VXL_STATE_RUNNING) return;
        result.SetTextAs(GetPoolText(offset), VXL_TYPE_POOLSTR);
        result.SetRaw(offset);
    }
    switch (result.GetType()) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_UINT:
            Push(result.GetRaw(), QM_VARIANT_SINT);
            break;
        case QM_VARIANT_FLOAT:
        case QM_VARIANT_FIXED:
        case VXL_TYPE_POOLSTR:
            Push(result.GetRaw(), result.GetType());
            break;
        default:
            break;
    }
    // Only now, because result refers to a member of the instruction.
    delete m_Pending;
    m_Pending = nullptr;
    // Skips the opcode and its id word together.
    m_Pc += 2;
}
