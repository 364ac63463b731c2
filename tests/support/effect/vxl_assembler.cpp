/*
 * Turns script text and builder calls into the bytes of a compiled script image. The builder calls
 * collect code words, constants, strings, modules and initialisers; labels and module names are
 * kept by name and resolved in ScriptBody, so code may refer to ones defined later. Build lays out
 * the script chunk, adds the optional second chunk, records where the sections landed and applies
 * the chosen damage last. Build is const and works on copies, so one assembler can build
 * repeatedly and be extended in between.
 */
#include "support/effect/vxl_assembler.h"

#include <bit>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "datakit/chunk_writer.h"

namespace testsupport {

namespace {

// The index in this table is the opcode number written to the image, so order matters: ADD is 2
// and PUSH_IMM is 31.
const char* const kOpcodeNames[] = {
    "ASSIGN", "NOT",        "ADD",         "SUB",         "MUL",    "DIV",       "MOD",          "NEG",
    "INC",    "DEC",        "SHL",         "SHR",         "BAND",   "BOR",       "LT",           "GT",
    "EQ",     "NE",         "LE",          "GE",          "LAND",   "LOR",       "IF",           "SWITCH",
    "WHILE",  "LOOP",       "LEAVE",       "RETURN",      "WAIT",   "CALL",      "NATIVE",       "PUSH_IMM",
    "PUSH_INT", "PUSH_FLOAT", "PUSH_FIXED", "PUSH_STR",   "PUSH_LOCAL", "PUSH_LOCAL_AT", "PUSH_GLOBAL",
    "PUSH_GLOBAL_AT", "BEGIN", "END",       "LOCALS",      "STORE_ARG", "CLEAR",  "BREAK",        "LINE",
};
// VxlOpcodeByName loops to the same 47, so both change together with the table.
static_assert(sizeof(kOpcodeNames) / sizeof(kOpcodeNames[0]) == 47);

// Writes low byte first and grows the vector when needed, so passing bytes.size() as the position
// appends. A position inside the vector overwrites.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2, 0);
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
    // 0x12345678 is stored as 78 56 34 12.
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Pads `bytes`, which starts at image offset `base`, to a multiple of `alignment` from the image start.
void AlignFromImage(std::vector<uint8_t>& bytes, uint64_t base, uint32_t alignment) {
    while ((base + bytes.size()) % alignment != 0) bytes.push_back(0);
}

// One chunk before it is written: the body excludes the 32-byte chunk header.
struct ChunkPiece {
    std::string tag;
    std::vector<uint8_t> body;
    bool fixups = false;
};

// The chunk file through the runtime's fixture writer with alignment 4: a "POF0" chunk after each
// piece that asks for one, "EOFC" last. `starts` receives each piece's header offset.
std::vector<uint8_t> EmitChunkFile(const std::vector<ChunkPiece>& pieces, std::vector<uint32_t>* starts) {
    // The writer is built afresh on each call, so Build can emit once to learn the offsets and
    // again with the final bodies.
    ChunkFileWriter writer(4);
    for (const ChunkPiece& piece : pieces) {
        ChunkSpec& chunk = writer.Add(piece.tag);
        chunk.body.Bytes(piece.body.data(), piece.body.size());
        chunk.fixups = piece.fixups ? Fixups::Always : Fixups::Never;
    }
    if (starts != nullptr) {
        for (size_t i = 0; i < pieces.size(); ++i) starts->push_back(writer.ChunkOffset(i));
    }
    return writer.Bytes();
}

}  // namespace

uint16_t VxlOpcodeByName(const std::string& name) {
    for (uint16_t i = 0; i < 47; ++i)
        if (name == kOpcodeNames[i]) return i;
    throw std::invalid_argument("unknown opcode " + name);
}

void VxlPut16(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
    Put16(image, offset, value);
}

void VxlPut32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    Put32(image, offset, value);
}

// Unlike the Put functions this never grows the image: at() throws std::out_of_range when one of
// the four bytes lies past the end.
uint32_t VxlGet32(const std::vector<uint8_t>& image, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(image.at(offset + i)) << (8 * i);
    return value;
}

// The module's entry is the code position at the moment of the call, so call this before adding
// the module's code. The result is its index in the module table.
uint16_t VxlAssembler::Module(const std::string& name, uint16_t locals) {
    m_Modules.push_back(ModuleSpec{name, Position(), locals});
    return static_cast<uint16_t>(m_Modules.size() - 1);
}

// Positions count 16-bit code words, not bytes. After "PUSH_IMM 3; ADD" the next label is at 3.
void VxlAssembler::Label(const std::string& name) {
    for (const auto& label : m_Labels)
        if (label.first == name) throw std::logic_error("label defined twice: " + name);
    m_Labels.emplace_back(name, Position());
}

void VxlAssembler::Word(uint16_t word) {
    m_Code.push_back(word);
}

// Operands go in as raw words; no check is made that their number suits the opcode.
void VxlAssembler::Op(uint16_t opcode, const std::vector<uint16_t>& operands) {
    Word(opcode);
    for (uint16_t operand : operands) Word(operand);
}

// Each call adds a new entry, even for a value already present. The index is 16 bits wide, so it
// stays unique only up to 65536 constants.
uint16_t VxlAssembler::RawConstant(uint32_t word) {
    m_Constants.push_back(word);
    return static_cast<uint16_t>(m_Constants.size() - 1);
}

uint16_t VxlAssembler::IntConstant(int32_t value) {
    return RawConstant(static_cast<uint32_t>(value));
}

uint16_t VxlAssembler::FloatConstant(float value) {
    // Keeps the bit pattern rather than converting the number: 1.0f becomes 0x3F800000.
    return RawConstant(std::bit_cast<uint32_t>(value));
}

uint16_t VxlAssembler::FixedConstant(int32_t raw) {
    return RawConstant(static_cast<uint32_t>(raw));
}

// All uses of one label share a constant. It holds 0 until ScriptBody writes the label's position
// into its copy of the constants, which is what allows forward jumps.
uint16_t VxlAssembler::LabelConstant(const std::string& label) {
    for (const auto& [index, name] : m_LabelConstants)
        if (name == label) return index;
    uint16_t index = RawConstant(0);
    m_LabelConstants.emplace_back(index, label);
    return index;
}

uint16_t VxlAssembler::String(const std::string& text) {
    m_Strings.push_back(text);
    return static_cast<uint16_t>(m_Strings.size() - 1);
}

// Each initialiser is three consecutive words; the header count is therefore the vector size
// divided by 3.
void VxlAssembler::Init(uint16_t global, uint16_t kind, uint16_t operand) {
    m_Initialisers.insert(m_Initialisers.end(), {global, kind, operand});
}

// Calling this is enough to give the image a debug chunk, even if the returned spec is left
// unfilled. The reference stays tied to this assembler, so later edits show up in the next Build.
VxlDebugSpec& VxlAssembler::Debug() {
    m_HasDebug = true;
    return m_Debug;
}

// Turns one operand token into its code word, adding a constant or string where the prefix asks
// for one. The prefix form needs at least one character after '=', so a bare "s=" ends up in the
// number parser and throws.
uint16_t VxlAssembler::Operand(const std::string& token) {
    if (token.empty()) throw std::invalid_argument("empty operand");
    if (token[0] == '@') return LabelConstant(token.substr(1));
    if (token.size() > 2 && token[1] == '=') {
        std::string value = token.substr(2);
        switch (token[0]) {
            // Parsing as 64 bits lets "i=0xFFFFFFFF" through, which becomes -1; std::stoi would
            // throw on it. Base 0 also reads a leading 0 as octal.
            case 'i': return IntConstant(static_cast<int32_t>(std::stoll(value, nullptr, 0)));
            case 'f': return FloatConstant(std::stof(value));
            case 'x': return FixedConstant(static_cast<int32_t>(std::stoll(value, nullptr, 0)));
            case 's': return String(value);
            // Code() appends the operand right after this returns, so the current code size is the
            // index of the word to patch. The 0 is a placeholder.
            case 'm': m_ModuleRefs.push_back(Pending{m_Code.size(), value}); return 0;
            default: break;
        }
    }
    // The cast keeps the low 16 bits: -1 becomes 0xFFFF.
    return static_cast<uint16_t>(std::stol(token, nullptr, 0));
}

// Tokens are split at white space and statements at ';', so an "s=" text can hold neither. Use
// String() for such text and pass its index.
void VxlAssembler::Code(const std::string& text) {
    std::string statements = text;
    for (char& c : statements)
        if (c == ';') c = '\n';
    std::istringstream lines(statements);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream tokens(line);
        std::string token;
        bool first = true;
        while (tokens >> token) {
            // A label leaves `first` set, so an opcode can follow on the same line, as in "loop:
            // LOOP @done". A token ending in ':' counts as a label wherever it stands.
            if (token.back() == ':') {
                Label(token.substr(0, token.size() - 1));
                continue;
            }
            if (first) {
                Word(VxlOpcodeByName(token));
                first = false;
            } else {
                uint16_t operand = Operand(token);
                Word(operand);
            }
        }
    }
}

// Builds the script chunk in image coordinates, with 32 bytes left for the chunk header, so that
// alignment and the recorded places count from the image start. Alignment 0 is laid out as 1,
// since the padding takes a remainder by it.
std::vector<uint8_t> VxlAssembler::ScriptBody(VxlImagePlacement* place) const {
    const uint32_t a = m_Alignment == 0 ? 1 : m_Alignment;
    std::vector<uint32_t> constants = m_Constants;
    for (const auto& [index, name] : m_LabelConstants) {
        bool found = false;
        for (const auto& label : m_Labels)
            if (label.first == name) constants[index] = label.second, found = true;
        if (!found) throw std::logic_error("undefined label " + name);
    }
    // Labels and module names are resolved in copies, leaving the assembler unchanged.
    std::vector<uint16_t> code = m_Code;
    for (const Pending& ref : m_ModuleRefs) {
        size_t i = 0;
        while (i < m_Modules.size() && m_Modules[i].name != ref.module) ++i;
        if (i == m_Modules.size()) throw std::logic_error("undefined module " + ref.module);
        code[ref.word] = static_cast<uint16_t>(i);
    }
    std::string stringData;
    std::vector<uint32_t> stringOffsets;
    for (const std::string& text : m_Strings) {
        // Offsets are relative to the string data: "ab" and "c" get 0 and 3, and the data takes 5
        // bytes with both terminators.
        stringOffsets.push_back(static_cast<uint32_t>(stringData.size()));
        stringData += text;
        stringData.push_back('\0');
    }

    // The fixed fields end at offset 68. With alignment 4 the module table starts there; with 16
    // it starts at 80.
    std::vector<uint8_t> img(68, 0);
    Put32(img, 48, m_Version);
    Put32(img, 52, static_cast<uint32_t>(stringData.size()));
    Put16(img, 56, static_cast<uint16_t>(m_Modules.size()));
    Put16(img, 58, m_GlobalCount);
    Put16(img, 60, static_cast<uint16_t>(constants.size()));
    Put16(img, 62, static_cast<uint16_t>(m_Strings.size()));
    Put16(img, 64, static_cast<uint16_t>(m_Initialisers.size() / 3));
    Put16(img, 66, m_Alignment);
    AlignFromImage(img, 0, a);
    place->moduleTable = static_cast<uint32_t>(img.size());
    // Each module takes 8 bytes: entry, local count and a zero word. Names follow in the same
    // order, with no padding between table and names.
    for (const ModuleSpec& module : m_Modules) {
        size_t at = img.size();
        Put32(img, at, module.entry);
        Put16(img, at + 4, module.locals);
        Put16(img, at + 6, 0);
    }
    place->moduleNames = static_cast<uint32_t>(img.size());
    for (const ModuleSpec& module : m_Modules) {
        img.insert(img.end(), module.name.begin(), module.name.end());
        img.push_back(0);
    }
    AlignFromImage(img, 0, a);
    place->constants = static_cast<uint32_t>(img.size());
    for (uint32_t word : constants) Put32(img, img.size(), word);
    AlignFromImage(img, 0, a);
    place->stringOffsets = static_cast<uint32_t>(img.size());
    for (uint32_t offset : stringOffsets) Put32(img, img.size(), offset);
    place->stringData = static_cast<uint32_t>(img.size());
    img.insert(img.end(), stringData.begin(), stringData.end());
    AlignFromImage(img, 0, a);
    place->initialisers = static_cast<uint32_t>(img.size());
    for (uint16_t word : m_Initialisers) Put16(img, img.size(), word);
    AlignFromImage(img, 0, a);
    place->code = static_cast<uint32_t>(img.size());
    for (uint16_t word : code) Put16(img, img.size(), word);
    // Drops the space kept for the chunk header, which the chunk writer supplies.
    return std::vector<uint8_t>(img.begin() + 32, img.end());
}

// Builds the debug chunk's body. `d` is the image offset of its first byte, so padding depends on
// where the chunk starts; `namesAt` receives an image offset, not a body offset.
std::vector<uint8_t> VxlAssembler::DebugBody(uint32_t chunkStart, uint32_t* namesAt) const {
    const uint32_t a = m_Alignment == 0 ? 1 : m_Alignment;
    const uint64_t d = uint64_t{chunkStart} + 32;
    std::vector<uint8_t> body(64, 0);
    // A longer name is cut at 48 bytes; a shorter one keeps the zero fill behind it.
    std::memcpy(body.data(), m_Debug.name.data(), m_Debug.name.size() < 48 ? m_Debug.name.size() : 48);
    Put32(body, 48, static_cast<uint32_t>(m_Debug.breakpoints.size()));
    uint32_t sourceSize = m_Debug.source.empty() ? 0 : static_cast<uint32_t>(m_Debug.source.size() + 1);
    Put32(body, 52, sourceSize);
    for (uint32_t line : m_Debug.breakpoints) Put32(body, body.size(), line);
    AlignFromImage(body, d, a);
    if (sourceSize > 0) {
        body.insert(body.end(), m_Debug.source.begin(), m_Debug.source.end());
        body.push_back(0);
        AlignFromImage(body, d, a);
    }
    *namesAt = static_cast<uint32_t>(d + body.size());
    // Writes a count, then an element count and length per name, padding, the name bytes and
    // padding again. With alignment 4, one name "hp" from an aligned start takes 6 bytes, padded
    // to 8, then 3 bytes, padded to 12. An empty table is just its count, without padding.
    auto table = [&](const std::vector<VxlVariableNameSpec>& names) {
        Put16(body, body.size(), static_cast<uint16_t>(names.size()));
        if (names.empty()) return;
        for (const VxlVariableNameSpec& n : names) {
            size_t at = body.size();
            Put16(body, at, n.elements);
            Put16(body, at + 2, n.length != 0 ? n.length : static_cast<uint16_t>(n.name.size() + 1));
        }
        AlignFromImage(body, d, a);
        for (const VxlVariableNameSpec& n : names) {
            // An explicit length wins over the text: a shorter one cuts the name and leaves no
            // terminator, a longer one is filled with zeros.
            size_t length = n.length != 0 ? n.length : n.name.size() + 1;
            std::vector<uint8_t> bytes(length, 0);
            std::memcpy(bytes.data(), n.name.data(), n.name.size() < length ? n.name.size() : length);
            body.insert(body.end(), bytes.begin(), bytes.end());
        }
        AlignFromImage(body, d, a);
    };
    // Global names are left out altogether unless Globals() set a count above 0. Each module gets
    // a table regardless.
    if (m_GlobalCount > 0) table(m_Debug.globalNames);
    for (size_t i = 0; i < m_Modules.size(); ++i)
        table(i < m_Debug.moduleNames.size() ? m_Debug.moduleNames[i] : std::vector<VxlVariableNameSpec>{});
    return body;
}

std::vector<uint8_t> VxlAssembler::Build(VxlImagePlacement* place) const {
    VxlImagePlacement local{};
    if (place == nullptr) place = &local;
    *place = VxlImagePlacement{};
    std::vector<ChunkPiece> pieces{{"VSCR", ScriptBody(place), m_Fixup}};
    // A tag from OtherChunk takes precedence over the debug data, and that chunk has an empty
    // body.
    const bool second = m_HasDebug || !m_OtherTag.empty();
    if (second) pieces.push_back({m_OtherTag.empty() ? "VDBG" : m_OtherTag, {}, false});
    std::vector<uint32_t> starts;
    std::vector<uint8_t> bytes = EmitChunkFile(pieces, &starts);
    if (second && m_OtherTag.empty()) {
        // The debug chunk aligns from the image start, so its body is made once its start is known.
        uint32_t namesAt = 0;
        // The first emit had an empty debug body. Filling it moves neither chunk's start, because
        // only what comes before a chunk decides its offset, so starts[1] still holds.
        pieces[1].body = DebugBody(starts[1], &namesAt);
        bytes = EmitChunkFile(pieces, nullptr);
        place->debugChunk = starts[1];
        place->debugNames = namesAt;
    }
    place->chunkEnd = 32 + VxlGet32(bytes, 4);
    place->size = static_cast<uint32_t>(bytes.size());
    switch (m_Damage) {
        case VxlDamage::ZeroAlignment:
            Put16(bytes, 66, 0);
            break;
        case VxlDamage::SectionPastEnd:
            // The string data starts after the header, so a size equal to the chunk's end must
            // overrun it: data at 100 in a chunk ending at 200 would reach 300.
            Put32(bytes, 52, place->chunkEnd);
            break;
        case VxlDamage::ModuleNamePastEnd:
            // This also overwrites every section after the names, code included.
            std::memset(bytes.data() + place->moduleNames, 'n', place->chunkEnd - place->moduleNames);
            break;
        case VxlDamage::DebugNamePastEnd:
            if (place->debugNames == 0) throw std::logic_error("no debug names to damage");
            // Skips the table's count and the first name's element count, 2 bytes each, to reach
            // its length.
            Put16(bytes, place->debugNames + 4, 0xFFFF);
            break;
        case VxlDamage::None:
            break;
    }
    return bytes;
}

// Runs a full Build, so it throws for undefined labels and modules too.
VxlImagePlacement VxlAssembler::Place() const {
    VxlImagePlacement place;
    Build(&place);
    return place;
}

// Each argument is source text that should leave one value to store. Id 7 with "PUSH_IMM 3" gives
// "BEGIN; LOCALS 1; PUSH_IMM 3; STORE_ARG 0; NATIVE 7".
std::string VxlNativeCallCode(uint16_t id, const std::vector<std::string>& args) {
    std::string code = "BEGIN; LOCALS " + std::to_string(args.size()) + "; ";
    for (size_t i = 0; i < args.size(); ++i) code += args[i] + "; STORE_ARG " + std::to_string(i) + "; ";
    return code + "NATIVE " + std::to_string(id);
}

}  // namespace testsupport
