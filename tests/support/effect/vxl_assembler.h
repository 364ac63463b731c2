// Test assembler for compiled script images: code by opcode name with labels, constants, strings,
// modules, globals with initialisers, an optional "VDBG" debug chunk with variable-name tables,
// a "POF0" chunk after the script chunk when asked, and the closing "EOFC".
//
// Usage:
//   VxlAssembler a;
//   a.Module("main", 1);
//   a.Code("PUSH_IMM 3; PUSH_IMM 4; ADD; loop: LOOP @done; BREAK 2; done: RETURN");
//   std::vector<uint8_t> image = a.Build();
//
// Code text: statements separated by ';' or new lines. "name:" defines a label at the next word.
// Operands: numbers (decimal, 0x hex, negative as 16-bit), "@label" (index of a constant holding
// the label's code position), "i=N" / "f=X" / "x=RAW" (index of a new int, float or fixed
// constant), "s=text" (index of a new string), "m=name" (index of a module).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Opcode by name ("PUSH_IMM"); throws for an unknown name.
uint16_t VxlOpcodeByName(const std::string& name);

struct VxlVariableNameSpec {
    uint16_t elements;
    std::string name;
    uint16_t length = 0;  // bytes the name occupies; 0: its text and NUL
};

// Damage applied to a built image, for the refusal and mutation tests.
enum class VxlDamage {
    None,
    ZeroAlignment,      // header alignment word 0 (the sections are laid out with 1)
    SectionPastEnd,     // the string data size reaches past the script chunk
    ModuleNamePastEnd,  // the module names run to the end of the chunk without a terminator
    DebugNamePastEnd,   // the first debug variable name claims 0xFFFF bytes
};

struct VxlDebugSpec {
    std::string name;  // up to 48 bytes; a 48-byte name leaves no terminator
    std::vector<uint32_t> breakpoints;
    std::string source;  // written with its NUL when not empty
    std::vector<VxlVariableNameSpec> globalNames;
    std::vector<std::vector<VxlVariableNameSpec>> moduleNames;  // missing modules get count 0
};

// Byte positions in the built image, for tests that damage it.
struct VxlImagePlacement {
    uint32_t moduleTable, moduleNames, constants, stringOffsets, stringData, initialisers, code, chunkEnd;
    uint32_t debugChunk;  // 0 without a debug chunk
    uint32_t debugNames;  // the first name table
    uint32_t size;
};

class VxlAssembler {
public:
    uint16_t Module(const std::string& name, uint16_t locals);
    void Label(const std::string& name);
    void Code(const std::string& text);
    void Op(uint16_t opcode, const std::vector<uint16_t>& operands = {});
    void Word(uint16_t word);
    uint16_t Position() const { return static_cast<uint16_t>(m_Code.size()); }

    uint16_t IntConstant(int32_t value);
    uint16_t FloatConstant(float value);
    uint16_t FixedConstant(int32_t raw);
    uint16_t RawConstant(uint32_t word);
    uint16_t LabelConstant(const std::string& label);
    uint16_t String(const std::string& text);

    void Globals(uint16_t count) { m_GlobalCount = count; }
    void Init(uint16_t global, uint16_t kind, uint16_t operand);

    // Alignment A of the sections (header offset 66).
    void Alignment(uint16_t alignment) { m_Alignment = alignment; }
    void Version(uint32_t version) { m_Version = version; }
    VxlDebugSpec& Debug();
    // A "POF0" chunk between the script chunk and the debug chunk.
    void FixupChunk(bool on) { m_Fixup = on; }
    // A chunk with this tag in place of the debug chunk.
    void OtherChunk(const std::string& tag) { m_OtherTag = tag; }
    void Damage(VxlDamage damage) { m_Damage = damage; }

    std::vector<uint8_t> Build(VxlImagePlacement* place = nullptr) const;
    VxlImagePlacement Place() const;

private:
    struct Pending {
        size_t word;
        std::string module;
    };
    struct ModuleSpec {
        std::string name;
        uint16_t entry;
        uint16_t locals;
    };
    uint16_t Operand(const std::string& token);
    std::vector<uint8_t> ScriptBody(VxlImagePlacement* place) const;
    std::vector<uint8_t> DebugBody(uint32_t chunkStart, uint32_t* namesAt) const;

    std::vector<ModuleSpec> m_Modules;
    std::vector<uint16_t> m_Code;
    std::vector<std::pair<std::string, uint16_t>> m_Labels;
    std::vector<uint32_t> m_Constants;
    std::vector<std::pair<uint16_t, std::string>> m_LabelConstants;
    std::vector<Pending> m_ModuleRefs;
    std::vector<std::string> m_Strings;
    std::vector<uint16_t> m_Initialisers;
    uint16_t m_GlobalCount = 0;
    uint16_t m_Alignment = 4;
    uint32_t m_Version = 2000;
    bool m_HasDebug = false;
    VxlDebugSpec m_Debug;
    bool m_Fixup = false;
    std::string m_OtherTag;
    VxlDamage m_Damage = VxlDamage::None;
};

// Little-endian edits of a built image.
void VxlPut16(std::vector<uint8_t>& image, size_t offset, uint16_t value);
void VxlPut32(std::vector<uint8_t>& image, size_t offset, uint32_t value);
uint32_t VxlGet32(const std::vector<uint8_t>& image, size_t offset);

// Source of one native call: "BEGIN; LOCALS n; <arg>; STORE_ARG i ...; NATIVE id".
std::string VxlNativeCallCode(uint16_t id, const std::vector<std::string>& args);

}  // namespace testsupport
