// Compiled effect scripts ("VSCR" images, with an optional "VDBG" chunk): the checked load the
// behaviours use, then a few frames on a kernel with the built-in natives under the machine's
// instruction budget, each module started once, the debug tables read back and a restart.
#include <bit>
#include <cstring>
#include <sstream>
#include <string>

#include "datakit/chunk_writer.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_opcodes.h"
#include "effect/vm/vxl_script.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "fuzz_target.h"

namespace fuzz_effect_script {

// An entry's position is the opcode word that Assembler::Code emits, so "ADD" gives 2. The order
// has to follow the machine's own numbering, and a list shorter than VXL_OPCODE_COUNT would leave
// null entries that the string comparison there can't take.
const char* const kOpcodeNames[VXL_OPCODE_COUNT] = {
    "ASSIGN", "NOT", "ADD", "SUB", "MUL", "DIV", "MOD", "NEG", "INC", "DEC", "SHL", "SHR",
    "BAND", "BOR", "LT", "GT", "EQ", "NE", "LE", "GE", "LAND", "LOR", "IF", "SWITCH",
    "WHILE", "LOOP", "LEAVE", "RETURN", "WAIT", "CALL", "NATIVE", "PUSH_IMM", "PUSH_INT",
    "PUSH_FLOAT", "PUSH_FIXED", "PUSH_STR", "PUSH_LOCAL", "PUSH_LOCAL_AT", "PUSH_GLOBAL",
    "PUSH_GLOBAL_AT", "BEGIN", "END", "LOCALS", "STORE_ARG", "CLEAR", "BREAK", "LINE",
};

// Stores low byte first and grows the buffer with zeros when the value ends past it. Writing at
// bytes.size() therefore appends, while a smaller offset patches a field in place.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, 0);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Pads by position in the whole image, not in this buffer: base is the image offset of bytes[0].
// With base 132, 68 bytes held and alignment 16, position 200 gets 8 zeros to reach 208. The
// alignment must not be zero, as it is the divisor.
void AlignFromImage(std::vector<uint8_t>& bytes, uint64_t base, uint32_t alignment) {
    while ((base + bytes.size()) % alignment != 0) bytes.push_back(0);
}

// The seeds' assembler (the layout of vxl_image_format.h): code text of opcode names with labels
// ("name:"), "@label" constants, "i=" / "f=" constants, "s=" strings and "m=" modules.
class Assembler {
public:
    explicit Assembler(uint16_t alignment = 4) : m_Alignment(alignment) {}
    // The entry point is the number of code words emitted so far, so a module must be declared
    // just before its own Code call. The order of declaration also gives the index that "m="
    // operands resolve to.
    void Module(const std::string& name, uint16_t locals) {
        m_Modules.push_back({name, static_cast<uint16_t>(m_Code.size()), locals});
    }
    void Globals(uint16_t count) { m_GlobalCount = count; }
    // Adds three words for each initialiser; ScriptBody divides by 3 to get the count. The operand
    // is an index, not a value: callers pass the result of Int, Float or String.
    void Init(uint16_t global, uint16_t kind, uint16_t operand) {
        m_Initialisers.insert(m_Initialisers.end(), {global, kind, operand});
    }
    // Returns an index into the constant pool, which integers, float bit patterns and label
    // targets share. Equal values are not merged, so each call adds an entry.
    uint16_t Int(int32_t value) { return Constant(static_cast<uint32_t>(value)); }
    uint16_t Float(float value) { return Constant(std::bit_cast<uint32_t>(value)); }
    uint16_t String(const std::string& text) {
        m_Strings.push_back(text);
        return static_cast<uint16_t>(m_Strings.size() - 1);
    }
    void Debug(const std::string& name, std::vector<uint32_t> breakpoints, const std::string& source,
               std::vector<std::pair<uint16_t, std::string>> globalNames) {
        m_HasDebug = true;
        m_DebugName = name;
        m_Breakpoints = std::move(breakpoints);
        m_Source = source;
        m_GlobalNames = std::move(globalNames);
    }
    // Each statement is an opcode name followed by its operands, one 16-bit word apiece. Labels
    // and the pool carry over between calls, so label names must be unique across all modules of a
    // script; on a repeat, the last definition wins for every reference.
    void Code(const std::string& text) {
        std::string statements = text;
        for (char& c : statements) c = c == ';' ? '\n' : c;
        std::istringstream lines(statements);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream tokens(line);
            std::string token;
            bool first = true;
            while (tokens >> token) {
                // A label emits nothing and leaves first alone, so in "else: CLEAR" the next token
                // is still read as an opcode. Its offset counts words from the start of all code,
                // not from its module.
                if (token.back() == ':') {
                    m_Labels.emplace_back(token.substr(0, token.size() - 1), m_Code.size());
                } else if (first) {
                    uint16_t op = 0;
                    while (op < VXL_OPCODE_COUNT && token != kOpcodeNames[op]) ++op;
                    // A name not in the table leaves op at VXL_OPCODE_COUNT, and that word is
                    // emitted without an error.
                    m_Code.push_back(op);
                    first = false;
                } else {
                    m_Code.push_back(Operand(token));
                }
            }
        }
    }

    // Leaves the assembler unchanged, since label and module references are resolved in copies.
    // Call it after the last Module, Code and Debug call, because references may point forward.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> script = ScriptBody();
        testsupport::ChunkFileWriter first(4);
        first.Add("VSCR").body.Bytes(script.data(), script.size());
        first.Chunk(0).fixups = testsupport::Fixups::Never;
        if (!m_HasDebug) return first.Bytes();
        // The debug chunk aligns from the image start: its body is made once its start is known.
        const uint32_t start = first.EndOffset();
        const std::vector<uint8_t> debug = DebugBody(start);
        // The VSCR chunk is written again with the same body and settings as in the first writer,
        // which keeps the measured start valid for the VDBG chunk behind it.
        testsupport::ChunkFileWriter both(4);
        both.Add("VSCR").body.Bytes(script.data(), script.size());
        both.Chunk(0).fixups = testsupport::Fixups::Never;
        both.Add("VDBG").body.Bytes(debug.data(), debug.size());
        both.Chunk(1).fixups = testsupport::Fixups::Never;
        return both.Bytes();
    }

private:
    struct ModuleSpec {
        std::string name;
        uint16_t entry;
        uint16_t locals;
    };

    uint16_t Constant(uint32_t word) {
        m_Constants.push_back(word);
        return static_cast<uint16_t>(m_Constants.size() - 1);
    }
    uint16_t Operand(const std::string& token) {
        if (token[0] == '@') {
            // The target may not be defined yet, so a zero constant holds its place and the code
            // word carries that constant's index. ScriptBody fills in the offset later.
            m_LabelRefs.emplace_back(Constant(0), token.substr(1));
            return m_LabelRefs.back().first;
        }
        if (token.size() > 2 && token[1] == '=') {
            const std::string value = token.substr(2);
            // Parsing as 64-bit before narrowing lets a full 32-bit pattern through: i=0xFFFFFFFF
            // becomes -1.
            if (token[0] == 'i') return Int(static_cast<int32_t>(std::stoll(value, nullptr, 0)));
            if (token[0] == 'f') return Float(std::stof(value));
            if (token[0] == 's') return String(value);
            if (token[0] == 'm') {
                // Code appends the returned word only after this call, so m_Code.size() is exactly
                // where the operand will land. The 0 is replaced once all modules are known.
                m_ModuleRefs.emplace_back(m_Code.size(), value);
                return 0;
            }
        }
        // Base 0 accepts decimal, hex and octal, and the result is cut to 16 bits, so -1 becomes
        // 0xFFFF. Text that doesn't start as a number makes stol throw.
        return static_cast<uint16_t>(std::stol(token, nullptr, 0));
    }

    std::vector<uint8_t> ScriptBody() const {
        const uint32_t a = m_Alignment;
        std::vector<uint32_t> constants = m_Constants;
        // A label that was never defined leaves its constant at 0, the first code word; an unknown
        // module name likewise leaves index 0.
        for (const auto& [index, name] : m_LabelRefs) {
            for (const auto& label : m_Labels)
                if (label.first == name) constants[index] = static_cast<uint32_t>(label.second);
        }
        std::vector<uint16_t> code = m_Code;
        for (const auto& [word, name] : m_ModuleRefs) {
            for (size_t i = 0; i < m_Modules.size(); ++i)
                if (m_Modules[i].name == name) code[word] = static_cast<uint16_t>(i);
        }
        std::string stringData;
        std::vector<uint32_t> stringOffsets;
        for (const std::string& text : m_Strings) {
            // Offsets count from the start of the string data, terminators included: "glob",
            // "text" and "more" get 0, 5 and 10, with a total size of 15.
            stringOffsets.push_back(static_cast<uint32_t>(stringData.size()));
            stringData += text;
            stringData.push_back('\0');
        }
        // The buffer begins 32 bytes before the chunk body so that its offsets equal image offsets
        // and padding comes out right; those bytes are dropped on return. The sections must stay
        // in the order written here, each aligned where the code pads. With alignment 8 and
        // modules "main" and "twice", the module table starts at 72, the names at 88 and the
        // constants at 104.
        std::vector<uint8_t> img(68, 0);
        Put32(img, 48, VXL_IMAGE_VERSION);
        Put32(img, 52, static_cast<uint32_t>(stringData.size()));
        Put16(img, 56, static_cast<uint16_t>(m_Modules.size()));
        Put16(img, 58, m_GlobalCount);
        Put16(img, 60, static_cast<uint16_t>(constants.size()));
        Put16(img, 62, static_cast<uint16_t>(m_Strings.size()));
        Put16(img, 64, static_cast<uint16_t>(m_Initialisers.size() / 3));
        Put16(img, 66, m_Alignment);
        AlignFromImage(img, 0, a);
        for (const ModuleSpec& module : m_Modules) {
            // Fixed before the first write, because Put32 grows the image and img.size() would
            // then no longer point at this 8-byte record.
            const size_t at = img.size();
            Put32(img, at, module.entry);
            Put16(img, at + 4, module.locals);
            Put16(img, at + 6, 0);
        }
        for (const ModuleSpec& module : m_Modules) {
            img.insert(img.end(), module.name.begin(), module.name.end());
            img.push_back(0);
        }
        AlignFromImage(img, 0, a);
        for (uint32_t word : constants) Put32(img, img.size(), word);
        AlignFromImage(img, 0, a);
        for (uint32_t offset : stringOffsets) Put32(img, img.size(), offset);
        img.insert(img.end(), stringData.begin(), stringData.end());
        AlignFromImage(img, 0, a);
        for (uint16_t word : m_Initialisers) Put16(img, img.size(), word);
        AlignFromImage(img, 0, a);
        for (uint16_t word : code) Put16(img, img.size(), word);
        return std::vector<uint8_t>(img.begin() + 32, img.end());
    }

    std::vector<uint8_t> DebugBody(uint32_t chunkStart) const {
        const uint32_t a = m_Alignment;
        // Image offset of the body's first byte, past the 32 bytes ahead of it in the chunk. It is
        // passed as the base for all padding below.
        const uint64_t d = uint64_t{chunkStart} + 32;
        std::vector<uint8_t> body(64, 0);
        // The name field is 48 bytes, already zeroed. A longer name is cut, and one of 48 or more
        // characters fills the field with no terminator.
        std::memcpy(body.data(), m_DebugName.data(), std::min<size_t>(m_DebugName.size(), 48));
        Put32(body, 48, static_cast<uint32_t>(m_Breakpoints.size()));
        const uint32_t sourceSize = m_Source.empty() ? 0 : static_cast<uint32_t>(m_Source.size() + 1);
        Put32(body, 52, sourceSize);
        for (uint32_t line : m_Breakpoints) Put32(body, body.size(), line);
        AlignFromImage(body, d, a);
        if (sourceSize > 0) {
            body.insert(body.end(), m_Source.begin(), m_Source.end());
            body.push_back(0);
            AlignFromImage(body, d, a);
        }
        // Writes a count, then one pair of element count and name length per variable, then the
        // names. Lengths include the terminator, so "g0" is stored as 3. An empty table is the
        // bare count, without padding.
        const auto table = [&](const std::vector<std::pair<uint16_t, std::string>>& names) {
            Put16(body, body.size(), static_cast<uint16_t>(names.size()));
            if (names.empty()) return;
            for (const auto& [elements, name] : names) {
                const size_t at = body.size();
                Put16(body, at, elements);
                Put16(body, at + 2, static_cast<uint16_t>(name.size() + 1));
            }
            AlignFromImage(body, d, a);
            for (const auto& name : names) {
                body.insert(body.end(), name.second.begin(), name.second.end());
                body.push_back(0);
            }
            AlignFromImage(body, d, a);
        };
        // The globals table exists only when the script has globals; after it comes one table per
        // module, in module order. Each module gets a single made-up name, whatever its number of
        // locals, so "spare" has one with none declared.
        if (m_GlobalCount > 0) table(m_GlobalNames);
        for (size_t i = 0; i < m_Modules.size(); ++i) table({{1, "local" + std::to_string(i)}});
        return body;
    }

    uint16_t m_Alignment;
    std::vector<ModuleSpec> m_Modules;
    std::vector<uint16_t> m_Code;
    std::vector<std::pair<std::string, size_t>> m_Labels;
    std::vector<uint32_t> m_Constants;
    // Pairs a constant's index with the label whose offset it will receive.
    std::vector<std::pair<uint16_t, std::string>> m_LabelRefs;
    // Pairs a position in m_Code with the module whose index belongs there.
    std::vector<std::pair<size_t, std::string>> m_ModuleRefs;
    std::vector<std::string> m_Strings;
    std::vector<uint16_t> m_Initialisers;
    uint16_t m_GlobalCount = 0;
    bool m_HasDebug = false;
    std::string m_DebugName;
    std::vector<uint32_t> m_Breakpoints;
    std::string m_Source;
    std::vector<std::pair<uint16_t, std::string>> m_GlobalNames;
};

// Builds the call text: a frame with one local per argument, each argument's code followed by
// STORE_ARG with its position, then NATIVE. The text ends without a semicolon, so callers must add
// one before the next statement.
std::string Native(uint16_t id, const std::vector<std::string>& args) {
    std::string code = "BEGIN; LOCALS " + std::to_string(args.size()) + "; ";
    for (size_t i = 0; i < args.size(); ++i) code += args[i] + "; STORE_ARG " + std::to_string(i) + "; ";
    return code + "NATIVE " + std::to_string(id);
}

std::vector<FuzzSeed> Seeds() {
    std::vector<FuzzSeed> seeds;
    {
        Assembler a;
        a.Module("main", 1);
        // Here else resolves to word 24 and end to word 29, so the pool is {24, 29} and the IF
        // operands are the indices 0 and 1.
        a.Code("LINE 1; PUSH_LOCAL 0; PUSH_IMM 3; PUSH_IMM 4; ADD; ASSIGN; CLEAR;"
               "PUSH_LOCAL 0; PUSH_IMM 7; EQ; IF @else @end; CLEAR; PUSH_IMM 10; BREAK 1;"
               "else: CLEAR; PUSH_IMM 20; BREAK 1; end: RETURN");
        seeds.push_back({"arithmetic.vscr", a.Build()});
    }
    {
        Assembler a(8);
        a.Module("main", 0);
        // SWITCH takes the end and default labels, a case count of 2, then a value and a label per
        // case. CALL names "twice" before it is declared, which works because Build resolves it to
        // index 1.
        a.Code("PUSH_IMM 2; SWITCH @end @default 2 1 @one 2 @two;"
               "one: CLEAR; PUSH_IMM 100; BREAK 4; two: CLEAR; PUSH_IMM 200; BREAK 4;"
               "default: CLEAR; PUSH_IMM 300; BREAK 4; end: BEGIN; LOCALS 1; PUSH_IMM 20; STORE_ARG 0;"
               "CALL m=twice; PUSH_IMM 2; WAIT; RETURN");
        a.Module("twice", 1);
        a.Code("CLEAR; PUSH_LOCAL 0; PUSH_IMM 2; MUL; RETURN");
        seeds.push_back({"switch_call_wait.vscr", a.Build()});
    }
    {
        Assembler a;
        a.Module("main", 2);
        a.Globals(3);
        // The integer and float operands index the constant pool (0 and 1), while the string's
        // operand is 0 in the separate string list.
        a.Init(0, VXL_INIT_INT, a.Int(-5));
        a.Init(1, VXL_INIT_FLOAT, a.Float(2.5f));
        a.Init(2, VXL_INIT_STRING, a.String("glob"));
        a.Code("LINE 2; PUSH_LOCAL 1; PUSH_IMM 0; ASSIGN; CLEAR;"
               "top: CLEAR; PUSH_LOCAL 1; PUSH_IMM 5; LT; WHILE @top @out; CLEAR; PUSH_LOCAL 1; INC; CLEAR;"
               "PUSH_GLOBAL 1; PUSH_FLOAT f=0.5; MUL; LINE 3; BREAK 2; out: CLEAR;"
               "PUSH_LOCAL 0; PUSH_STR s=text; ASSIGN; CLEAR; PUSH_GLOBAL 2; PUSH_STR s=more; ADD; CLEAR;" +
               Native(VXL_FN_SQRT, {"PUSH_FLOAT f=16"}) + "; CLEAR;" +
               Native(VXL_FN_PARAM_SET, {"PUSH_IMM 0", "PUSH_FLOAT f=7.5"}) + "; CLEAR;" +
               Native(VXL_FN_PARAM_GET_F32, {"PUSH_IMM 0"}) + "; CLEAR;" +
               Native(VXL_FN_RANDOM_I, {"PUSH_IMM 10"}) + "; CLEAR;" + Native(VXL_FN_MAX, {"PUSH_IMM 3", "PUSH_INT i=9"}) +
               "; RETURN");
        // Nothing in "main" calls this module; it runs when Run starts modules by name. Both IF
        // targets are the same label.
        a.Module("spare", 0);
        a.Code("LOOP @done; PUSH_IMM 1; IF @y @y; y: LEAVE @done; done: PUSH_IMM 1; WAIT; RETURN");
        // Breakpoints 2 and 3 match the LINE statements in "main", and the three names match the
        // count given to Globals.
        a.Debug("debugged", {2, 3}, "main.vxs", {{1, "g0"}, {1, "g1"}, {1, "g2"}});
        seeds.push_back({"globals_loop_debug.vscr", a.Build()});
    }
    {
        Assembler a(16);
        a.Module("main", 0);
        // Code follows the native call, so the image still holds words past the point where the
        // script is asked to end. Alignment 16 also moves the module table from 68 to 80.
        a.Code(Native(VXL_FN_SCRIPT_END, {"PUSH_IMM 1"}) + "; PUSH_IMM 99; RETURN");
        seeds.push_back({"script_end.vscr", a.Build()});
    }
    return seeds;
}

void Trace(const char* text) {
    // Measuring the length reads the text up to its terminator, and the volatile store keeps the
    // compiler from removing that read.
    volatile size_t sink = strlen(text);
    (void)sink;
}

// Frames the way a behaviour runs its script: one kernel run per frame until it ends or fails.
void RunFrames(VxlKernel& kernel, VxlScript& script, int32_t frames) {
    for (int32_t frame = 0; frame < frames; ++frame) {
        const int32_t state = kernel.Run(&script);
        // Only these three states earn another frame; any other ends the loop early, so frames is
        // an upper limit.
        if (state != VXL_STATE_WAITING && state != VXL_STATE_BLOCKED && state != VXL_STATE_RUNNING) break;
    }
}

// Reads every table the script exposes and folds the values into one sum. The sum has no meaning;
// being unsigned, it may wrap freely.
void Inspect(const VxlScript& script) {
    uint32_t sum = 0;
    // Index -1 asks for the globals' names and the rest for each module's locals, which is why the
    // module name is read only from 0 up.
    for (int32_t module = -1; module < script.GetModuleCount(); ++module) {
        const VxlVariableName* names = script.GetVariableNames(module);
        const uint16_t count = script.GetVariableNameCount(module);
        for (uint16_t i = 0; names != nullptr && i < count; ++i) {
            if (names[i].name != nullptr) sum += static_cast<uint32_t>(strlen(names[i].name)) + names[i].elements;
        }
        if (module >= 0 && script.GetModuleName(static_cast<uint32_t>(module)) != nullptr)
            sum += static_cast<uint32_t>(strlen(script.GetModuleName(static_cast<uint32_t>(module))));
    }
    for (uint32_t i = 0; i < script.GetBreakpointCount(); ++i) sum += script.GetBreakpoint(i);
    sum += static_cast<uint32_t>(strlen(script.GetDebugName()));
    for (int32_t i = 0; i < script.GetOperandCount(); ++i) sum += script.GetOperand(i).value;
    volatile uint32_t sink = sum;
    (void)sink;
}

void Run(const uint8_t* data, size_t size) {
    QmxHeapTrace& heap = FuzzEffectHeap();
    // Taken before anything is created, so the check at the end covers the kernel, the script and
    // whatever they allocate from this heap.
    const int32_t before = heap.GetBytesInUse();
    {
        // The image is used in place: an exact-size copy, so that reads past it are seen.
        const std::vector<uint8_t> image(data, data + size);
        auto* kernel = new VxlKernel(32);
        // The script points into image, so it must be deleted before the inner scope ends and
        // frees the bytes.
        auto* script = new VxlScript(image.data(), image.size(), "fuzz", &Trace, 6);
        if (!script->IsFailed()) {
            RunFrames(*kernel, *script, 4);
            Inspect(*script);
            const uint16_t modules = script->GetModuleCount();
            // Starts at most three further modules, 1 to 3, leaving out module 0. A zero from
            // StartModule means there is nothing new to run.
            for (uint16_t m = 1; m < modules && m < 4; ++m) {
                const char* name = script->GetModuleName(m);
                if (name != nullptr && script->StartModule(name) != 0) RunFrames(*kernel, *script, 2);
            }
            // Restarting after the extra modules have run exercises a reset from a used state, and
            // the second Inspect reads the tables again afterwards.
            script->Restart();
            RunFrames(*kernel, *script, 2);
            Inspect(*script);
        }
        delete script;
        delete kernel;
    }
    // Failed loads reach this check too, so a rejected image must also give back all it took. Any
    // difference stops the process.
    if (heap.GetBytesInUse() != before) __builtin_trap();
}

}  // namespace fuzz_effect_script

VO_FUZZ_TARGET(effect_script)
