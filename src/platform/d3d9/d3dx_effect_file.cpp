#include "platform/d3d9/d3dx_effect_file.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace d3d9 {

namespace {

constexpr size_t kEffectFileMaxTechniques = 64;
constexpr size_t kEffectFileMaxPasses = 16;
constexpr size_t kEffectFileMaxStates = 64;
constexpr DWORD kEffectFileMaxStateId = 255;

struct EffectFileName {
    const char* name;
    DWORD value;
};

constexpr EffectFileName kEffectStateNames[] = {
    {"ZENABLE", D3DRS_ZENABLE},
    {"FILLMODE", D3DRS_FILLMODE},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE},
    {"SRCBLEND", D3DRS_SRCBLEND},
    {"DESTBLEND", D3DRS_DESTBLEND},
    {"CULLMODE", D3DRS_CULLMODE},
    {"ZFUNC", D3DRS_ZFUNC},
    {"ALPHAREF", D3DRS_ALPHAREF},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE},
    {"BLENDOP", D3DRS_BLENDOP},
    {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE},
    {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA},
    {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA},
    {"BLENDOPALPHA", D3DRS_BLENDOPALPHA},
};

constexpr EffectFileName kEffectValueNames[] = {
    {"FALSE", 0},
    {"TRUE", 1},
    {"ZERO", D3DBLEND_ZERO},
    {"ONE", D3DBLEND_ONE},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},
    {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"SRCALPHA", D3DBLEND_SRCALPHA},
    {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"DESTALPHA", D3DBLEND_DESTALPHA},
    {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR},
    {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {"NONE", D3DCULL_NONE},
    {"CW", D3DCULL_CW},
    {"CCW", D3DCULL_CCW},
    {"NEVER", D3DCMP_NEVER},
    {"LESS", D3DCMP_LESS},
    {"EQUAL", D3DCMP_EQUAL},
    {"LESSEQUAL", D3DCMP_LESSEQUAL},
    {"GREATER", D3DCMP_GREATER},
    {"NOTEQUAL", D3DCMP_NOTEQUAL},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
    {"ALWAYS", D3DCMP_ALWAYS},
    {"ADD", D3DBLENDOP_ADD},
    {"SUBTRACT", D3DBLENDOP_SUBTRACT},
    {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {"MIN", D3DBLENDOP_MIN},
    {"MAX", D3DBLENDOP_MAX},
};

bool EffectFileIsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Decimal or 0x-hex into 32 bits, the whole word.
bool EffectFileNumber(const std::string& word, DWORD* out) {
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || v > 0xffffffffull) return false;
    *out = static_cast<DWORD>(v);
    return true;
}

template <size_t N>
bool EffectFileLookup(const EffectFileName (&table)[N], const std::string& word, DWORD* out) {
    for (const EffectFileName& entry : table) {
        if (word == entry.name) {
            *out = entry.value;
            return true;
        }
    }
    return EffectFileNumber(word, out);
}

class EffectFileParser {
public:
    EffectFileParser(EffectFile* out, std::string* error) : m_Out(out), m_Error(error) {}

    bool Line(int number, const std::string& line) {
        m_Line = number;
        if (line.empty() || line[0] != '%') {
            if (m_InSource) {
                m_Out->source += line;
                m_Out->source += '\n';
                return true;
            }
            if (line.find_first_not_of(" \t\r") == std::string::npos) return true;
            return Fail("text outside the source block");
        }
        std::istringstream words(line.substr(1));
        std::string directive, a, b, extra;
        words >> directive >> a >> b >> extra;
        if (directive == "#") return true;
        if (!m_SawHeader) {
            if (directive != "effect" || a != "1" || !b.empty()) return Fail("the file does not start with %effect 1");
            m_SawHeader = true;
            return true;
        }
        m_InSource = false;
        if (directive == "source") return Source(a);
        if (!extra.empty()) return Fail("too many words");
        if (directive == "technique") return Technique(a, b);
        if (directive == "pass") return Pass(a, b);
        if (directive == "vertex" || directive == "pixel") return Entry(directive == "pixel", a, b);
        if (directive == "state") return State(a, b);
        return Fail("unknown directive %" + directive);
    }

    bool Finish() {
        if (!m_SawHeader) return Fail("the file does not start with %effect 1");
        if (!m_SawSource) return Fail("no %source block");
        if (m_Out->techniques.empty()) return Fail("no technique");
        for (const EffectFileTechnique& t : m_Out->techniques) {
            if (t.passes.empty()) return Fail("technique " + t.name + " has no pass");
            for (const EffectFilePass& p : t.passes)
                if (p.vertexEntry.empty() || p.pixelEntry.empty())
                    return Fail("pass " + p.name + " of " + t.name + " lacks a vertex or pixel entry");
        }
        return true;
    }

private:
    bool Fail(const std::string& why) {
        *m_Error = "line " + std::to_string(m_Line) + ": " + why;
        return false;
    }

    bool Source(const std::string& a) {
        if (!a.empty()) return Fail("%source takes no words");
        if (m_SawSource) return Fail("a second %source block");
        if (!m_Out->techniques.empty()) return Fail("%source after a technique");
        m_SawSource = m_InSource = true;
        return true;
    }

    bool Technique(const std::string& name, const std::string& b) {
        if (!EffectFileIsIdentifier(name) || !b.empty()) return Fail("%technique needs one name");
        if (m_Out->techniques.size() >= kEffectFileMaxTechniques) return Fail("too many techniques");
        for (const EffectFileTechnique& t : m_Out->techniques)
            if (t.name == name) return Fail("technique " + name + " given twice");
        m_Out->techniques.push_back({name, {}});
        return true;
    }

    EffectFilePass* CurrentPass() {
        if (m_Out->techniques.empty() || m_Out->techniques.back().passes.empty()) return nullptr;
        return &m_Out->techniques.back().passes.back();
    }

    bool Pass(const std::string& name, const std::string& b) {
        if (m_Out->techniques.empty()) return Fail("%pass outside a technique");
        if (!EffectFileIsIdentifier(name) || !b.empty()) return Fail("%pass needs one name");
        std::vector<EffectFilePass>& passes = m_Out->techniques.back().passes;
        if (passes.size() >= kEffectFileMaxPasses) return Fail("too many passes");
        passes.push_back({name, {}, {}, {}});
        return true;
    }

    bool Entry(bool pixel, const std::string& entry, const std::string& b) {
        EffectFilePass* pass = CurrentPass();
        if (pass == nullptr) return Fail("entry outside a pass");
        if (!EffectFileIsIdentifier(entry) || !b.empty()) return Fail("an entry needs one name");
        std::string& slot = pixel ? pass->pixelEntry : pass->vertexEntry;
        if (!slot.empty()) return Fail("a second entry of the stage");
        slot = entry;
        return true;
    }

    bool State(const std::string& state, const std::string& value) {
        EffectFilePass* pass = CurrentPass();
        if (pass == nullptr) return Fail("%state outside a pass");
        DWORD id = 0, v = 0;
        if (!EffectFileLookup(kEffectStateNames, state, &id) || id == 0 || id > kEffectFileMaxStateId)
            return Fail("unknown render state " + state);
        if (value.empty() || !EffectFileLookup(kEffectValueNames, value, &v)) return Fail("bad state value " + value);
        if (pass->states.size() >= kEffectFileMaxStates) return Fail("too many states");
        pass->states.push_back({static_cast<D3DRENDERSTATETYPE>(id), v});
        return true;
    }

    EffectFile* m_Out;
    std::string* m_Error;
    int m_Line = 0;
    bool m_SawHeader = false;
    bool m_SawSource = false;
    bool m_InSource = false;
};

}  // namespace

bool ParseEffectFile(const char* data, size_t size, EffectFile* out, std::string* error) {
    *out = EffectFile{};
    if (data == nullptr || size == 0) {
        *error = "empty effect file";
        return false;
    }
    if (size > kEffectFileMaxBytes) {
        *error = "effect file larger than 1 MiB";
        return false;
    }
    const std::string_view text(data, size);
    if (text.find('\0') != std::string_view::npos) {
        *error = "effect file holds a NUL byte";
        return false;
    }
    EffectFileParser parser(out, error);
    size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!parser.Line(++number, line)) return false;
        at = end + 1;
    }
    return parser.Finish();
}

}  // namespace d3d9
