// The glslang side of the HLSL compile: preprocessing with D3DX's macros and include handler,
// the D3D9-compatible HLSL front end, SPIR-V out. (glslang's SPIR-V headers clash with
// SPIRV-Cross's, so the two sides are separate files.)
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/d3d9/d3dx_hlsl.h"
#include "platform/d3d9/d3dx_shader.h"

namespace d3d9::hlsl {
namespace {

constexpr size_t kMaxIncludeDepth = 16;
constexpr int kHlslVersion = 100;

// glslang keeps process-wide tables: set up once, and compiles run one at a time.
std::mutex& GlslangLock() {
    static std::mutex lock;
    static const bool ready = glslang::InitializeProcess();
    (void)ready;
    return lock;
}

bool IsIdentifier(const char* s) {
    if (!s || !(std::isalpha(static_cast<unsigned char>(*s)) || *s == '_')) return false;
    for (; *s; ++s) {
        if (!std::isalnum(static_cast<unsigned char>(*s)) && *s != '_') return false;
    }
    return true;
}

// The D3DX include handler behind glslang's #include.
class IncludeBridge : public glslang::TShader::Includer {
public:
    explicit IncludeBridge(ID3DXInclude* include) : m_Include(include) {}

    IncludeResult* includeLocal(const char* name, const char*, size_t depth) override {
        return Open(D3DXINC_LOCAL, name, depth);
    }
    IncludeResult* includeSystem(const char* name, const char*, size_t depth) override {
        return Open(D3DXINC_SYSTEM, name, depth);
    }
    void releaseInclude(IncludeResult* result) override {
        if (result) {
            delete static_cast<std::string*>(result->userData);
            delete result;
        }
    }

private:
    IncludeResult* Open(D3DXINCLUDE_TYPE type, const char* name, size_t depth) {
        if (!m_Include || depth > kMaxIncludeDepth) return nullptr;
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(m_Include->Open(type, name, nullptr, &data, &bytes)) || (!data && bytes)) return nullptr;
        auto* text = new std::string(static_cast<const char*>(data), bytes);
        m_Include->Close(data);
        return new IncludeResult(name, text->data(), text->size(), text);
    }

    ID3DXInclude* m_Include;
};

// glslang's first "ERROR: name:12: 'x' : text" line as "name(12): error: 'x' : text". The
// errors after it follow from it (glslang's parser does not recover), so they are left out.
std::string D3dxMessages(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("ERROR: ", 0) != 0) continue;
        const std::string rest = line.substr(7);
        // "name:12: text": the first colon followed by digits and a colon ends the name.
        for (size_t colon = rest.find(':'); colon != std::string::npos; colon = rest.find(':', colon + 1)) {
            size_t end = colon + 1;
            while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) ++end;
            if (end > colon + 1 && end + 1 < rest.size() && rest[end] == ':' && rest[end + 1] == ' ') {
                return rest.substr(0, colon) + "(" + rest.substr(colon + 1, end - colon - 1) + "): error: " +
                       rest.substr(end + 2) + "\n";
            }
        }
        return "error: " + rest + "\n";
    }
    std::string text = log.empty() ? "the shader does not compile" : log;
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return "error: " + text + "\n";
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipSpaceBack(const std::string& text, size_t at) {
    while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]))) --at;
    return at;
}

// The word ending at `end` (exclusive): its start, or `end` when there is none.
size_t WordBack(const std::string& text, size_t end) {
    size_t at = end;
    while (at > 0 && IsWordChar(text[at - 1])) --at;
    return at;
}

// `name [n] : SEMANTIC : register(c4)` declarations of the preprocessed text. A scan by hand, in
// one pass over the text, so that no input makes it slow.
std::vector<ExplicitRegister> ExplicitRegisters(const std::string& text) {
    std::vector<ExplicitRegister> out;
    static const std::string kWord = "register";
    for (size_t at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + kWord.size())) {
        if ((at > 0 && IsWordChar(text[at - 1])) || (at + kWord.size() < text.size() && IsWordChar(text[at + kWord.size()]))) {
            continue;
        }
        // Forward: ( c4 )
        size_t p = at + kWord.size();
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= text.size() || text[p] != '(') continue;
        ++p;
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= text.size()) continue;
        const char set = static_cast<char>(std::tolower(static_cast<unsigned char>(text[p])));
        if (set != 'c' && set != 's') continue;
        size_t digits = ++p;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && p - digits < 6) ++p;
        if (p == digits || p - digits > 5) continue;  // more digits than any register file has
        const uint32_t index = static_cast<uint32_t>(std::stoul(text.substr(digits, p - digits)));
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= text.size() || text[p] != ')') continue;
        // Backward: name [n] : SEMANTIC :
        size_t q = SkipSpaceBack(text, at);
        if (q == 0 || text[q - 1] != ':') continue;
        q = SkipSpaceBack(text, q - 1);
        const size_t semantic = WordBack(text, q);
        if (semantic < q) {
            const size_t before = SkipSpaceBack(text, semantic);
            if (before > 0 && text[before - 1] == ':') q = SkipSpaceBack(text, before - 1);
        }
        if (q > 0 && text[q - 1] == ']') {
            constexpr size_t kLongestSize = 64;
            size_t open = q - 1;
            while (open > 0 && text[open] != '[' && q - open < kLongestSize) --open;
            if (text[open] != '[') continue;
            q = SkipSpaceBack(text, open);
        }
        const size_t word = WordBack(text, q);
        if (word == q || std::isdigit(static_cast<unsigned char>(text[word]))) continue;
        std::string name = text.substr(word, q - word);
        out.push_back({std::move(name), set, index});
    }
    return out;
}

// `name : SHADOWMAP` declarations of the preprocessed text.
std::vector<std::string> ShadowMapNames(const std::string& text) {
    std::vector<std::string> out;
    static const std::string kWord = "SHADOWMAP";
    for (size_t at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + kWord.size())) {
        if ((at > 0 && IsWordChar(text[at - 1])) || (at + kWord.size() < text.size() && IsWordChar(text[at + kWord.size()]))) {
            continue;
        }
        size_t q = SkipSpaceBack(text, at);
        if (q == 0 || text[q - 1] != ':') continue;
        q = SkipSpaceBack(text, q - 1);
        const size_t word = WordBack(text, q);
        if (word == q || std::isdigit(static_cast<unsigned char>(text[word]))) continue;
        out.push_back(text.substr(word, q - word));
    }
    return out;
}

}  // namespace

bool AppendMacroDefines(const D3DXMACRO* defines, std::string* out, std::string* errors) {
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) {
        if (!IsIdentifier(m->Name)) {
            *errors += std::string("macro name '") + m->Name + "' is not an identifier\n";
            return false;
        }
        std::string value = m->Definition ? m->Definition : "1";
        for (char& c : value) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        *out += std::string("#define ") + m->Name + " " + value + "\n";
    }
    return true;
}

bool CompileToSpirv(const std::string& source, const std::string& sourceName, const D3DXMACRO* defines,
                    ID3DXInclude* include, const std::string& entry, bool pixel, Spirv* out, std::string* errors) {
    if (!IsIdentifier(entry.c_str())) {
        *errors += "entry point '" + entry + "' is not a function name\n";
        return false;
    }
    std::string preamble;
    if (!AppendMacroDefines(defines, &preamble, errors)) return false;
    const EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
    const auto messages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization);
    const std::lock_guard<std::mutex> hold(GlslangLock());
    const auto setUp = [&](glslang::TShader& shader, const char* const* text, const char* const* names) {
        shader.setStringsWithLengthsAndNames(text, nullptr, names, 1);
        shader.setPreamble(preamble.c_str());
        shader.setEntryPoint(entry.c_str());
        shader.setSourceEntryPoint(entry.c_str());
        shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, kHlslVersion);
        shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        shader.setEnvTargetHlslFunctionality1();  // keeps the semantics on the stage's inputs and outputs
        shader.setAutoMapLocations(true);
        shader.setAutoMapBindings(true);
    };
    const char* text = source.c_str();
    const char* name = sourceName.c_str();
    IncludeBridge includer(include);
    // The registers the source names, read from the preprocessed text (macros may spell them).
    {
        glslang::TShader scan(stage);
        setUp(scan, &text, &name);
        std::string expanded;
        if (!scan.preprocess(GetDefaultResources(), kHlslVersion, ENoProfile, false, false, messages, &expanded,
                             includer)) {
            *errors += D3dxMessages(scan.getInfoLog());
            return false;
        }
        out->registers = ExplicitRegisters(expanded);
        out->shadowMaps = ShadowMapNames(expanded);
    }
    glslang::TShader shader(stage);
    setUp(shader, &text, &name);
    if (!shader.parse(GetDefaultResources(), kHlslVersion, false, messages, includer)) {
        *errors += D3dxMessages(shader.getInfoLog());
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    const bool linked = program.link(messages) && program.mapIO();
    // A missing entry point is only a warning to glslang.
    if (std::string(program.getInfoLog()).find("Entry point not found") != std::string::npos) {
        *errors += "error: entry point '" + entry + "' not found\n";
        return false;
    }
    if (!linked) {
        *errors += D3dxMessages(program.getInfoLog());
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false;  // HLSL needs the legalization passes (samplers passed to functions)
    options.validate = false;
    spv::SpvBuildLogger logger;
    out->words.clear();
    glslang::GlslangToSpv(*program.getIntermediate(stage), out->words, &logger, &options);
    if (out->words.empty()) {
        *errors += "error: no SPIR-V was produced: " + logger.getAllMessages() + "\n";
        return false;
    }
    return true;
}

}  // namespace d3d9::hlsl
