/*
 * Loads a compiled script image into a runnable instance and owns the storage it runs on. The
 * constructor checks the image, builds the module table and the globals, starts "main" and reads
 * the debug tables, then makes the operand frames and the control stack. Operands can point
 * straight at globals and locals, so a variable array is deleted only after ForgetReferences has
 * cleared the operands naming it. Names and constants are read in place from the image, while
 * texts made at run time go to a pool and are known by offset. Running out of a resource goes
 * through Fail, which records a state and leaves it to the caller to stop.
 */
#include "effect/vm/vxl_script.h"

#include <bit>
#include <cstring>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/vm/qmx_script_debug_server.h"
#include "effect/vm/vxl_dispatch.h"
#include "effect/vm/vxl_opcodes.h"
#include "effect/vm/vxl_script_frames.h"

namespace {

constexpr char kScriptSource[] = "vxl_script";
constexpr int32_t kInitialOperandFrames = 8;
// Has to equal the starting value of m_ControlCapacity in the class: the first block is allocated
// from this constant, but PushControl judges when to grow by the member.
constexpr uint16_t kInitialControl = 8;
constexpr uint16_t kControlGrowth = 4;
constexpr uint32_t kPoolGrowth = 128;
constexpr uint64_t kInternBytesPerInstruction = 64;
constexpr size_t kTraceSize = 64;
constexpr size_t kTraceNameLimit = 48;

// Images the program built are trusted up to their end chunk.
constexpr uint64_t kTrustedLimit = uint64_t{1} << 32;

}  // namespace

VxlScript::VxlScript(const void* image, uint64_t size, const char* name, VxlTraceCallback trace, int32_t level) {
    Construct(image, size, name, trace, level);
}

VxlScript::VxlScript(const void* image, const char* name, VxlTraceCallback trace, int32_t level) {
    // The size comes from walking the image itself, so a null image is given size 0 instead of
    // being read.
    uint64_t size = image != nullptr ? VxlImageExtent(static_cast<const uint8_t*>(image), kTrustedLimit) : 0;
    Construct(image, size, name, trace, level);
}

void VxlScript::Construct(const void* image, uint64_t size, const char* name, VxlTraceCallback trace,
                          int32_t level) {
    SetTag(QMX_TAG_VXL_SCRIPT);
    m_TraceLevel = level;
    m_Image = static_cast<const uint8_t*>(image);
    // The name is copied before loading so that a refusal message can already say which script it
    // concerns. LoadDebug may later put the image's source reference in its place.
    if (name != nullptr) {
        size_t length = std::strlen(name);
        m_DebugText = static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(length + 1), 0, kScriptSource, __LINE__));
        if (m_DebugText == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        std::memcpy(m_DebugText, name, length + 1);
    }
    ClearFlags(QMX_FLAG_READY);
    Load(size);
    // Stored only now, so the start of "main" while loading is never traced.
    m_TraceCallback = trace;
    // Operand frames are made even after a failed load, while the control stack is not.
    // PushControl therefore tests for a missing stack.
    if (!MakeOperandFrames()) AddFlags(QMX_FLAG_FAILED);
    if (!IsFailed()) {
        m_Control = static_cast<ControlEntry*>(
            QmxWorkAlloc(sizeof(ControlEntry) * kInitialControl, 0, kScriptSource, __LINE__));
        if (m_Control == nullptr) AddFlags(QMX_FLAG_FAILED);
    }
}

VxlScript::~VxlScript() {
    // The server is asked for again because it may have gone since the script registered with it
    // at load.
    if (m_DebugRegistered && QmxScriptDebugServer::Get() != nullptr) QmxScriptDebugServer::Get()->Unregister(m_DebugName);
    if (m_DebugText != nullptr) QmxWorkFree(m_DebugText, kScriptSource, __LINE__);
    if (m_Pending != nullptr) delete m_Pending;
    if (m_Control != nullptr) QmxWorkFree(m_Control, kScriptSource, __LINE__);
    if (m_Pool != nullptr) QmxWorkFree(m_Pool, kScriptSource, __LINE__);
    // Must come before FreeOperandFrames: dropping globals and local frames walks the operand
    // frames to clear references into them.
    ReleaseLoad();
    FreeOperandFrames();
}

// Undoes Load, whether it finished or stopped halfway. Each pointer is tested and then reset, so a
// second call does nothing. The loops take their counts from m_Layout, so the layout may be
// cleared only after this has run.
void VxlScript::ReleaseLoad() {
    if (m_GlobalNames != nullptr) QmxWorkFree(m_GlobalNames, kScriptSource, __LINE__);
    m_GlobalNames = nullptr;
    m_GlobalNameCount = 0;
    if (m_Modules != nullptr) {
        for (uint32_t i = 0; i < m_Layout.moduleCount; ++i)
            if (m_Modules[i].names != nullptr) QmxWorkFree(m_Modules[i].names, kScriptSource, __LINE__);
        QmxWorkFree(m_Modules, kScriptSource, __LINE__);
    }
    m_Modules = nullptr;
    PopAllLocalFrames();
    if (m_Globals != nullptr) {
        ForgetReferences(m_Globals, m_Layout.globalCount);
        delete[] m_Globals;
    }
    m_Globals = nullptr;
}

int32_t VxlScript::Load(uint64_t size) {
    if (IsFailed()) return 0;
    const char* why = nullptr;
    // Fills m_Layout on success. The steps after this use its offsets and counts to address the
    // image directly, so nothing may read the image before the check has passed.
    if (!VxlCheckImage(m_Image, size, &m_Layout, &why)) {
        QmxLogPrintf("[VXL]Script %s refused: %s.\n", m_DebugText != nullptr ? m_DebugText : "(unnamed)", why);
        m_Layout = VxlImageLayout{};
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    const uint32_t moduleCount = m_Layout.moduleCount;
    bool ok = true;
    if (moduleCount > 0) {
        m_Modules = static_cast<Module*>(QmxWorkAlloc(sizeof(Module) * moduleCount, 0, kScriptSource, __LINE__));
        ok = m_Modules != nullptr;
    }
    if (ok) {
        // Module names lie back to back, each ending in NUL, in the order of the 8-byte table
        // entries. An entry holds the code position in its first four bytes and the local count in
        // the next two, so module 2 is read at moduleTable + 16. The names are not copied, hence
        // the image must outlive the script.
        const char* name = reinterpret_cast<const char*>(m_Image + m_Layout.moduleNames);
        for (uint32_t i = 0; i < moduleCount; ++i) {
            const uint8_t* entry = m_Image + m_Layout.moduleTable + 8 * i;
            // The names pointer starts as null in each entry so that ReleaseLoad can test them
            // all, even when LoadDebug stops after the first few modules.
            m_Modules[i] = Module{name, nullptr, 0, vxl::Read32(entry), vxl::Read16(entry + 4)};
            name += std::strlen(name) + 1;
        }
    }
    if (ok && m_Layout.globalCount > 0) {
        m_Globals = new QmVariant[m_Layout.globalCount];
        ok = m_Globals != nullptr;
        if (ok) ApplyInitialisers();
    }
    if (ok) {
        // The result is not looked at: an image without "main" still loads, only without the ready
        // flag, and another module can be started later. Failing to make the local frame does set
        // the failed flag, and that ends the load.
        StartModule("main");
        ok = !IsFailed();
    }
    if (ok && m_Layout.hasDebug) ok = LoadDebug();
    if (!ok) {
        QmxLogPrintf("[VXL]Script %s refused: out of memory.\n", m_DebugText != nullptr ? m_DebugText : "(unnamed)");
        // Released before the layout is reset, because the counts are still needed. The ready flag
        // is cleared as well, since StartModule may have set it before the debug tables failed.
        ReleaseLoad();
        m_Layout = VxlImageLayout{};
        ClearFlags(QMX_FLAG_READY);
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    return 1;
}

// Walks 6-byte records of variable index, kind and operand, 16 bits each. The operand is the value
// itself, an index into the constants or a string number, depending on the kind. Variables without
// a record keep what their constructor gave them.
void VxlScript::ApplyInitialisers() {
    for (uint32_t i = 0; i < m_Layout.initialiserCount; ++i) {
        const uint8_t* init = m_Image + m_Layout.initialisers + 6 * i;
        QmVariant& variable = m_Globals[vxl::Read16(init)];
        uint16_t operand = vxl::Read16(init + 4);
        // Read before the kind is known, so the operand may not be a constant index at all. The
        // range test keeps an immediate such as 5000 from reading past the constant table.
        uint32_t constant = operand < m_Layout.constantCount ? vxl::Read32(m_Image + m_Layout.constants + 4 * operand) : 0;
        switch (vxl::Read16(init + 2)) {
            case VXL_INIT_IMMEDIATE:
                // The cast restores the sign: an operand of 0xFFFF becomes -1, not 65535.
                variable.SetInt(static_cast<int16_t>(operand));
                break;
            case VXL_INIT_INT:
                variable.SetInt(static_cast<int32_t>(constant));
                break;
            case VXL_INIT_FLOAT:
                // The constant holds the bits of the float, not a number to convert: 0x3F800000
                // gives 1.0.
                variable.SetFloat(std::bit_cast<float>(constant));
                break;
            case VXL_INIT_FIXED:
                variable.SetFixed(static_cast<int32_t>(constant));
                break;
            case VXL_INIT_STRING: {
                uint32_t offset = vxl::Read32(m_Image + m_Layout.stringOffsets + 4 * operand);
                // The variable points at the text inside the image. Setting the raw word
                // afterwards records the string's number, since PushVariable takes a string's
                // operand value from there.
                variable.SetString(reinterpret_cast<const char*>(m_Image + m_Layout.stringData + offset));
                variable.SetRaw(operand);
                break;
            }
            default:
                break;
        }
    }
}

// Reads one table of variable names into a new array whose texts stay in the image. The end
// position is set before anything can fail or return early, so the caller can go on to the table
// that follows, even after an empty one.
bool VxlScript::ReadNameTable(uint32_t position, VxlVariableName** names, uint16_t* count, uint32_t* end) {
    VxlNameTablePlace place;
    // Checked by VxlCheckImage already.
    VxlPlaceNameTable(m_Image, position, ~uint64_t{0}, m_Layout.alignment, &place);
    *end = place.end;
    *count = 0;
    *names = nullptr;
    if (place.count == 0) return true;
    *names = static_cast<VxlVariableName*>(QmxWorkAlloc(sizeof(VxlVariableName) * place.count, 0, kScriptSource, __LINE__));
    if (*names == nullptr) return false;
    const char* text = reinterpret_cast<const char*>(m_Image + place.names);
    for (uint32_t i = 0; i < place.count; ++i) {
        const uint8_t* entry = m_Image + place.entries + 4 * i;
        (*names)[i] = VxlVariableName{text, vxl::Read16(entry)};
        // The second half of an entry is the distance to the next name. With distances 6 and 4 the
        // names start at 0 and 6, and a third would start at 10.
        text += vxl::Read16(entry + 2);
    }
    *count = static_cast<uint16_t>(place.count);
    return true;
}

bool VxlScript::LoadDebug() {
    m_RunFlags |= VXL_RUN_HAS_DEBUG;
    // A name filling all 48 bytes is cut so that it ends inside them.
    std::memcpy(m_DebugName, m_Image + m_Layout.debugStart, VXL_DEBUG_NAME_SIZE);
    m_DebugName[VXL_DEBUG_NAME_SIZE - 1] = 0;
    if (m_Layout.sourceSize > 0) {
        // One byte more than the reference, so the copy stays terminated whatever the image holds.
        uint32_t size = m_Layout.sourceSize + 1;
        char* text = static_cast<char*>(QmxWorkAlloc(size, 0, kScriptSource, __LINE__));
        if (text == nullptr) return false;
        std::memset(text, 0, size);
        std::memcpy(text, m_Image + m_Layout.source, m_Layout.sourceSize);
        // The old text is freed only once the copy exists, so a failed allocation still leaves a
        // name for the message in Load.
        if (m_DebugText != nullptr) QmxWorkFree(m_DebugText, kScriptSource, __LINE__);
        m_DebugText = text;
    }
    // The tables follow one another without an index: the globals' first, then one for each module
    // in order. Each call moves the position to the next table. Without globals their table is
    // skipped entirely and the first module's starts here.
    uint32_t position = m_Layout.debugNames;
    if (m_Layout.globalCount > 0 && !ReadNameTable(position, &m_GlobalNames, &m_GlobalNameCount, &position))
        return false;
    for (uint32_t i = 0; i < m_Layout.moduleCount; ++i) {
        Module& module = m_Modules[i];
        if (!ReadNameTable(position, &module.names, &module.nameCount, &position)) return false;
    }
    // Comes last, so a script whose debug tables could not be read is never registered.
    RegisterDebugName();
    return true;
}

// Makes the named module current and gives it a fresh base frame. An unknown name returns 0 before
// anything has changed. Otherwise the local frames of whatever ran before are dropped, so this is
// a fresh start and not a call that can return.
int32_t VxlScript::StartModule(const char* name) {
    if (name == nullptr || m_Modules == nullptr) return 0;
    uint32_t index = 0;
    while (index < m_Layout.moduleCount && std::strcmp(m_Modules[index].name, name) != 0) ++index;
    if (index == m_Layout.moduleCount) return 0;
    m_CurrentModule = static_cast<uint16_t>(index);
    m_Pc = m_Modules[index].entry;
    PopAllLocalFrames();
    if (!PushLocalFrame(m_Modules[index].locals)) return 0;
    m_CurrentLocal = m_LocalHead;
    // Marks where MoveCurrentToOlderBase stops when it walks down the chain.
    m_CurrentLocal->flags |= VXL_LOCAL_BASE;
    AddFlags(QMX_FLAG_READY);
    m_RunFlags &= ~VXL_RUN_ENDED;
    Trace(1, "Module Start  : ", m_Modules[index].name);
    return 1;
}

// Returns the machine to the start of "main" with empty operand frames and control stack. Globals
// and the string pool keep their contents, and the failed flag is not cleared.
void VxlScript::Restart() {
    ClearFlags(QMX_FLAG_READY);
    if (m_Pending != nullptr) delete m_Pending;
    m_Pending = nullptr;
    for (OperandFrame* frame = m_OldestFrame; frame != nullptr; frame = frame->newer) frame->count = 0;
    m_OperandFrame = m_OldestFrame;
    m_ControlDepth = 0;
    // Set before StartModule, because a failure in there records its own state, which must not be
    // overwritten.
    m_State = VXL_STATE_RUNNING;
    StartModule("main");
    m_DebugState = 0;
    m_StepModule = 0;
    m_CurrentLine = 0;
}

// Relies on the module table being in ascending order of entry. With entries 0, 40 and 90,
// position 50 belongs to module 1. Starting from index 1 makes module 0 the answer for positions
// below the other entries.
uint16_t VxlScript::FindModuleByPc(uint32_t pc) const {
    uint16_t found = 0;
    for (uint32_t i = 1; i < m_Layout.moduleCount; ++i)
        if (m_Modules[i].entry <= pc) found = static_cast<uint16_t>(i);
    return found;
}

const char* VxlScript::GetModuleName(uint32_t module) const {
    return m_Modules != nullptr && module < m_Layout.moduleCount ? m_Modules[module].name : nullptr;
}

// Only records and reports the failure. Control returns to the caller, which has to leave its own
// work undone and return.
void VxlScript::Fail(int32_t state, const char* reason) {
    AddFlags(QMX_FLAG_FAILED);
    m_State = state;
    const char* module = GetModuleName(m_CurrentModule);
    QmxLogPrintf("[VXL]Script %s failed in module %s: %s.\n", m_DebugText != nullptr ? m_DebugText : "(unnamed)",
                 module != nullptr ? module : "(none)", reason);
}

// The prefix is copied uncut and must be shorter than the 64-byte buffer; only the name is
// shortened.
void VxlScript::Trace(int32_t level, const char* prefix, const char* name) const {
    if (m_TraceCallback == nullptr || m_TraceLevel < level) return;
    char text[kTraceSize] = {};
    size_t used = std::strlen(prefix);
    std::memcpy(text, prefix, used);
    if (name != nullptr) {
        // At most 48 characters of the name, and never the last byte: the text stays terminated.
        size_t room = kTraceSize - 1 - used;
        // "Module Start  : " takes 16 bytes, leaving room for 47, so a name of 60 characters is
        // cut to 47 here and not to 48.
        size_t length = std::strlen(name);
        if (length > kTraceNameLimit) length = kTraceNameLimit;
        if (length > room) length = room;
        std::memcpy(text + used, name, length);
    }
    m_TraceCallback(text);
}

// The pool is a run of NUL-terminated texts, searched from the front. Null counts as the empty
// text. Offsets stay valid when the pool grows, but pointers from GetPoolText do not, because the
// block is replaced. The 0 returned on failure is also the first text's offset, so callers must
// look at the failed flag to tell them apart.
uint32_t VxlScript::InternString(const char* text) {
    if (text == nullptr) text = "";
    const uint64_t length = std::strlen(text);
    // The pool is searched and the text copied: the run is charged an instruction for every
    // kInternBytesPerInstruction bytes read.
    ChargeWork((uint64_t{m_PoolUsed} + length) / kInternBytesPerInstruction);
    for (uint32_t offset = 0; offset < m_PoolUsed;) {
        const char* held = m_Pool + offset;
        if (std::strcmp(held, text) == 0) return offset;
        offset += static_cast<uint32_t>(std::strlen(held)) + 1;
    }
    const uint64_t needed = uint64_t{m_PoolUsed} + length + 1;
    // Growth keeps at least one byte spare beyond the last terminator. With 120 of 128 bytes used,
    // a 7-character text needs exactly 128 and so takes the pool to 256.
    if (needed >= m_PoolCapacity) {
        uint64_t capacity = m_PoolCapacity;
        while (capacity <= needed) capacity += kPoolGrowth;
        // The sums are 64-bit, so they cannot wrap before this comparison. A pool too large for
        // 32-bit offsets is treated like a failed allocation.
        char* grown = capacity <= UINT32_MAX
                          ? static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(capacity), 0, kScriptSource, __LINE__))
                          : nullptr;
        if (grown == nullptr) {
            Fail(VXL_STATE_NO_MEMORY, "string pool cannot grow");
            return 0;
        }
        std::memset(grown, 0, capacity);
        if (m_Pool != nullptr) {
            std::memcpy(grown, m_Pool, m_PoolUsed);
            QmxWorkFree(m_Pool, kScriptSource, __LINE__);
        }
        m_Pool = grown;
        m_PoolCapacity = static_cast<uint32_t>(capacity);
    }
    uint32_t offset = m_PoolUsed;
    std::memcpy(m_Pool + offset, text, length + 1);
    m_PoolUsed = static_cast<uint32_t>(needed);
    return offset;
}

const char* VxlScript::GetPoolText(uint32_t offset) const {
    // Offsets from InternString give whole texts; one that falls inside a text gives the rest of
    // it.
    return offset < m_PoolUsed ? m_Pool + offset : nullptr;
}

// ---- Operand frames ----

bool VxlScript::MakeOperandFrames() {
    for (int32_t i = 0; i < kInitialOperandFrames; ++i) {
        auto* frame = new OperandFrame;
        if (frame == nullptr) return false;
        // While the chain is built m_OperandFrame serves as its tail. It goes back to the oldest
        // frame at the end, where execution begins.
        if (m_OperandFrame != nullptr) {
            m_OperandFrame->newer = frame;
            frame->older = m_OperandFrame;
        } else {
            m_OldestFrame = frame;
        }
        m_OperandFrame = frame;
        ++m_OperandFrameCount;
    }
    m_OperandFrame = m_OldestFrame;
    return true;
}

void VxlScript::FreeOperandFrames() {
    OperandFrame* frame = m_OldestFrame;
    while (frame != nullptr) {
        OperandFrame* newer = frame->newer;
        delete frame;
        frame = newer;
    }
    m_OldestFrame = m_OperandFrame = nullptr;
    m_OperandFrameCount = 0;
}

// Allocates only at the end of the chain. Frames left behind by MoveToOlderFrame stay linked and
// are used again, with their count and entries as they were left.
bool VxlScript::MoveToNewerFrame() {
    if (m_OperandFrame == nullptr) {
        Fail(VXL_STATE_FAILED, "no operand frames");
        return false;
    }
    if (m_OperandFrame->newer == nullptr) {
        if (m_OperandFrameCount >= VXL_MAX_OPERAND_FRAMES) {
            Fail(VXL_STATE_NO_MEMORY, "operand frames exhausted");
            return false;
        }
        auto* frame = new OperandFrame;
        if (frame == nullptr) {
            Fail(VXL_STATE_NO_MEMORY, "out of memory for an operand frame");
            return false;
        }
        frame->older = m_OperandFrame;
        m_OperandFrame->newer = frame;
        ++m_OperandFrameCount;
    }
    m_OperandFrame = m_OperandFrame->newer;
    return true;
}

void VxlScript::MoveToOlderFrame() {
    // At the oldest frame this stays where it is, so the current frame never becomes null by
    // moving back.
    if (m_OperandFrame != nullptr && m_OperandFrame->older != nullptr) m_OperandFrame = m_OperandFrame->older;
}

// Leaves the entry's variable pointer as an earlier push set it. A push onto a full frame is
// dropped without failing the script.
void VxlScript::Push(uint32_t value, int32_t type) {
    OperandFrame* frame = m_OperandFrame;
    if (frame == nullptr || frame->count >= VXL_OPERAND_FRAME_SIZE) return;
    VxlOperand& entry = frame->entries[frame->count++];
    entry.value = value;
    entry.type = type;
}

void VxlScript::PushVariable(QmVariant* variable) {
    OperandFrame* frame = m_OperandFrame;
    if (frame == nullptr || frame->count >= VXL_OPERAND_FRAME_SIZE) return;
    VxlOperand& entry = frame->entries[frame->count++];
    entry.variable = variable;
    // Type and value are copied at the time of the push, so a later change to the variable does
    // not show in them; the pointer still leads to the live variable. For types outside the list
    // the entry keeps its old value word.
    entry.type = variable->GetType();
    switch (entry.type) {
        case QM_VARIANT_SINT:
        case QM_VARIANT_FLOAT:
        case QM_VARIANT_STRING:
        case QM_VARIANT_FIXED:
        case VXL_TYPE_POOLSTR:
            entry.value = variable->GetRaw();
            break;
        default:
            break;
    }
}

VxlOperand VxlScript::Pop() {
    OperandFrame* frame = m_OperandFrame;
    if (frame == nullptr) return VxlOperand{nullptr, 0, QM_VARIANT_SINT};
    // Keeps the index from going below zero: popping an empty frame gives entry 0 as it stands and
    // leaves the count at 0.
    if (frame->count == 0) frame->count = 1;
    return frame->entries[--frame->count];
}

VxlOperand VxlScript::Peek() {
    OperandFrame* frame = m_OperandFrame;
    if (frame == nullptr) return VxlOperand{nullptr, 0, QM_VARIANT_SINT};
    // Unlike Pop, this leaves the count at 1 when the frame was empty, so a Pop that follows
    // returns the same entry.
    if (frame->count == 0) frame->count = 1;
    return frame->entries[frame->count - 1];
}

// Has to run before a variable array is deleted. It looks at whole frames, not just up to their
// count, because popped entries keep their pointers and Push does not clear them. Frames newer
// than the current one are covered too.
void VxlScript::ForgetReferences(const QmVariant* first, uint32_t count) {
    if (first == nullptr || count == 0) return;
    const QmVariant* last = first + count;
    for (OperandFrame* frame = m_OldestFrame; frame != nullptr; frame = frame->newer)
        for (VxlOperand& entry : frame->entries)
            if (entry.variable >= first && entry.variable < last) entry.variable = nullptr;
}

int32_t VxlScript::GetOperandCount() const {
    return m_OperandFrame != nullptr ? m_OperandFrame->count : 0;
}

VxlOperand VxlScript::GetOperand(int32_t i) const {
    // Tested against the frame size and not the count, so entries above the top can be read as
    // well. GetOperandCount tells which ones are in use.
    if (m_OperandFrame == nullptr || i < 0 || i >= VXL_OPERAND_FRAME_SIZE) return VxlOperand{nullptr, 0, 0};
    return m_OperandFrame->entries[i];
}

// ---- Local frames ----

bool VxlScript::PushLocalFrame(uint32_t count) {
    // Bounds runaway recursion: a script that keeps adding frames fails here instead of using up
    // memory.
    if (m_LocalDepth >= VXL_MAX_LOCAL_FRAMES) {
        Fail(VXL_STATE_NO_MEMORY, "local frames exhausted");
        return false;
    }
    auto* frame = new LocalFrame;
    if (frame == nullptr) {
        Fail(VXL_STATE_NO_MEMORY, "out of memory for a local frame");
        return false;
    }
    if (count > 0) {
        frame->variables = new QmVariant[count];
        // A frame whose variables cannot be made still exists, with none.
        if (frame->variables != nullptr) frame->count = static_cast<uint16_t>(count);
    }
    // The new frame becomes the head but not the current one. GetLocal goes on reading the old
    // frame until the caller moves m_CurrentLocal, as StartModule does.
    frame->older = m_LocalHead;
    m_LocalHead = frame;
    ++m_LocalDepth;
    return true;
}

void VxlScript::PopHeadFrame() {
    LocalFrame* frame = m_LocalHead;
    if (frame == nullptr) return;
    // If the current frame is the one being removed, the next older one takes its place, so
    // m_CurrentLocal is not left pointing at deleted memory.
    if (m_CurrentLocal == frame) m_CurrentLocal = frame->older;
    m_LocalHead = frame->older;
    ForgetReferences(frame->variables, frame->count);
    delete[] frame->variables;
    delete frame;
    --m_LocalDepth;
}

void VxlScript::PopAllLocalFrames() {
    while (m_LocalHead != nullptr) PopHeadFrame();
    m_CurrentLocal = nullptr;
}

// Does not move when the current frame is already a base frame. It ends at null when no older
// frame carries the flag.
void VxlScript::MoveCurrentToOlderBase() {
    while (m_CurrentLocal != nullptr && (m_CurrentLocal->flags & VXL_LOCAL_BASE) == 0)
        m_CurrentLocal = m_CurrentLocal->older;
}

QmVariant* VxlScript::GetGlobal(uint32_t i) const {
    return m_Globals != nullptr && i < m_Layout.globalCount ? &m_Globals[i] : nullptr;
}

QmVariant* VxlScript::GetLocal(uint32_t i) const {
    return m_CurrentLocal != nullptr && i < m_CurrentLocal->count ? &m_CurrentLocal->variables[i] : nullptr;
}

uint32_t VxlScript::GetLocalFrameDepth() const {
    return m_LocalDepth;
}

// ---- Control stack ----

bool VxlScript::PushControl(uint32_t value, uint16_t kind) {
    if (m_Control == nullptr) {
        Fail(VXL_STATE_NO_MEMORY, "no control stack");
        return false;
    }
    // One slot always stays unused: with a capacity of 8 the eighth push, at depth 7, grows the
    // stack to 12. At the limit of 0x8000 this keeps the depth at 32767 or less, the most its
    // signed 16-bit field can hold.
    if (m_ControlDepth + 1 >= m_ControlCapacity) {
        uint32_t capacity = uint32_t{m_ControlCapacity} + kControlGrowth;
        if (capacity > VXL_MAX_CONTROL_CAPACITY) {
            Fail(VXL_STATE_NO_MEMORY, "control stack exhausted");
            return false;
        }
        auto* grown = static_cast<ControlEntry*>(QmxWorkAlloc(sizeof(ControlEntry) * capacity, 0, kScriptSource, __LINE__));
        if (grown == nullptr) {
            Fail(VXL_STATE_NO_MEMORY, "out of memory for the control stack");
            return false;
        }
        std::memcpy(grown, m_Control, sizeof(ControlEntry) * m_ControlDepth);
        QmxWorkFree(m_Control, kScriptSource, __LINE__);
        m_Control = grown;
        m_ControlCapacity = static_cast<uint16_t>(capacity);
    }
    m_Control[m_ControlDepth++] = ControlEntry{value, kind};
    return true;
}

// Discards entries of other kinds on the way down, which closes blocks left early. With continue,
// exit and if-end stacked, asking for exit drops the if-end, takes the exit value and removes the
// continue entry too. If the kind is not found, the stack ends up empty and the result is 0.
uint32_t VxlScript::PopControl(uint16_t kind) {
    while (m_ControlDepth > 0) {
        ControlEntry entry = m_Control[--m_ControlDepth];
        if (entry.kind != kind) continue;
        // A loop's exit entry sits on its continue entry; both go.
        if (kind == VXL_CONTROL_EXIT && m_ControlDepth > 0) --m_ControlDepth;
        return entry.value;
    }
    return 0;
}

// ---- Debug tables ----

uint16_t VxlScript::GetVariableNameCount(int32_t module) const {
    if (module < 0) return m_GlobalNameCount;
    return static_cast<uint32_t>(module) < m_Layout.moduleCount && m_Modules != nullptr ? m_Modules[module].nameCount : 0;
}

const VxlVariableName* VxlScript::GetVariableNames(int32_t module) const {
    if (module < 0) return m_GlobalNames;
    return static_cast<uint32_t>(module) < m_Layout.moduleCount && m_Modules != nullptr ? m_Modules[module].names
                                                                                         : nullptr;
}

uint32_t VxlScript::GetBreakpointCount() const {
    return m_Layout.hasDebug ? m_Layout.breakpointCount : 0;
}

uint32_t VxlScript::GetBreakpoint(uint32_t i) const {
    if (!m_Layout.hasDebug || i >= m_Layout.breakpointCount) return 0;
    // The positions are 32-bit words directly behind the debug header, so breakpoint 2 lies 8
    // bytes past the header's end.
    return vxl::Read32(m_Image + m_Layout.debugStart + VXL_DEBUG_HEADER_SIZE + 4 * i);
}
