// The byte form of compiled shader code: what a D3DX code buffer holds and the shader create
// calls read back. Layout (little-endian u32 words unless stated):
//   0  magic "XWSH"      4  total bytes (multiple of 4)    8  1 = pixel shader, 0 = vertex
//   12 GLSL byte count n 16 GLSL bytes, padded to 4         then the constant count and, per
//   constant: name byte count m, name bytes padded to 4, register, register count, elements,
//   rows, columns, flags (1 sampler, 2 matrix, 4 int, 8 row-major matrix).
#include <cstring>

#include "platform/d3d9/d3d9_resources.h"

namespace d3d9 {
namespace {

constexpr uint32_t kMagic = 0x48535758;  // "XWSH"

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    PutWord(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4) {
        out.push_back(0);
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;

    uint32_t Word() {
        if (!ok || size - at < 4) {
            ok = false;
            return 0;
        }
        uint32_t value;
        std::memcpy(&value, data + at, 4);
        at += 4;
        return value;
    }
    std::string Text() {
        const uint32_t n = Word();
        if (!ok || n > size - at) {
            ok = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += (n + 3u) & ~3u;
        return text;
    }
};

// A struct member's name ("u_Light[2].diffuse") gives its struct an element count, and the
// constant table makes a handle per element: the index must be plain digits below the limit.
bool MemberIndexFits(const std::string& name, uint32_t limit) {
    const size_t dot = name.find('.');
    const size_t bracket = name.find('[');
    if (dot == std::string::npos || bracket == std::string::npos || bracket > dot) return true;
    uint64_t index = 0;
    size_t at = bracket + 1;
    for (; at < dot && name[at] >= '0' && name[at] <= '9'; ++at) {
        index = index * 10 + static_cast<uint32_t>(name[at] - '0');
        if (index >= limit) return false;
    }
    return at > bracket + 1 && at < dot && name[at] == ']';
}

}  // namespace

std::vector<uint8_t> PackShaderCode(const ShaderCode& code) {
    std::vector<uint8_t> out;
    PutWord(out, kMagic);
    PutWord(out, 0);
    PutWord(out, code.pixel ? 1 : 0);
    PutText(out, code.glsl);
    PutWord(out, static_cast<uint32_t>(code.constants.size()));
    for (const ShaderConstant& c : code.constants) {
        PutText(out, c.name);
        PutWord(out, c.registerIndex);
        PutWord(out, c.registerCount);
        PutWord(out, c.elements);
        PutWord(out, c.rows);
        PutWord(out, c.columns);
        PutWord(out, (c.isSampler ? 1u : 0u) | (c.isMatrix ? 2u : 0u) | (c.isInt ? 4u : 0u) | (c.isRowMajor ? 8u : 0u) |
                     (c.isBool ? 16u : 0u));
    }
    const auto total = static_cast<uint32_t>(out.size());
    std::memcpy(out.data() + 4, &total, 4);
    return out;
}

bool UnpackShaderCode(const void* data, ShaderCode* code) {
    if (!data) {
        return false;
    }
    uint32_t header[2];
    std::memcpy(header, data, sizeof header);
    if (header[0] != kMagic || header[1] < 24 || header[1] > (64u << 20)) {
        return false;
    }
    Reader r{static_cast<const uint8_t*>(data), header[1]};
    r.at = 8;
    ShaderCode result;
    result.pixel = r.Word() != 0;
    result.glsl = r.Text();
    const uint32_t count = r.Word();
    if (!r.ok || count > 4096) {
        return false;
    }
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        ShaderConstant c;
        c.name = r.Text();
        c.registerIndex = r.Word();
        c.registerCount = r.Word();
        c.elements = r.Word();
        c.rows = r.Word();
        c.columns = r.Word();
        const uint32_t flags = r.Word();
        c.isSampler = flags & 1;
        c.isMatrix = flags & 2;
        c.isInt = flags & 4;
        c.isRowMajor = flags & 8;
        c.isBool = flags & 16;
        // Code read back from disk may be damaged: shapes beyond any shader model are refused
        // (an element count of 0 would divide, a huge one would make a handle per element).
        constexpr UINT kMostRegisters = 4096;
        if (c.elements == 0 || c.elements > kMostRegisters || c.rows == 0 || c.rows > 4 || c.columns == 0 ||
            c.columns > 4 || c.registerCount > kMostRegisters || c.registerIndex > kMostRegisters ||
            (!c.isSampler && c.registerCount != c.elements * c.rows) || (c.isSampler && c.registerCount != c.elements) ||
            !MemberIndexFits(c.name, kMostRegisters)) {
            return false;
        }
        result.constants.push_back(std::move(c));
    }
    if (!r.ok) {
        return false;
    }
    *code = std::move(result);
    return true;
}

HRESULT Shader::GetFunction(void* data, UINT* size) const {
    if (!size) {
        return D3DERR_INVALIDCALL;
    }
    if (data) {
        if (*size < m_Blob.size()) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(data, m_Blob.data(), m_Blob.size());
    }
    *size = static_cast<UINT>(m_Blob.size());
    return D3D_OK;
}

}  // namespace d3d9
