// ID3DXConstantTable: constants by handle or name (array elements as "Name[3]") written into
// the device's float4 registers as D3DX lays them out, or into shadows of them.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xmmintrin.h>

#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/d3dx_shader.h"

namespace {

// The largest register file a write can reach; a longer write is refused as the device would.
constexpr UINT kMaxRegisters = std::max(d3d9::kVertexConstants, d3d9::kPixelConstants);
using RegisterBuffer = std::array<float, kMaxRegisters * 4>;

// "u_LightSource[2].diffuse" -> ("u_LightSource", 2); "u_Fog.color" -> ("u_Fog", -1). False for a
// name that is not a struct member.
bool SplitMember(const std::string& name, std::string* parent, int* element) {
    // The first dot splits the name, so in "a.b.c" the parent is "a" and the member is "b.c".
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    *parent = name.substr(0, dot);
    *element = -1;
    const size_t bracket = parent->find('[');
    if (bracket != std::string::npos) {
        *element = std::atoi(parent->c_str() + bracket + 1);
        // The index has to be read before this cut removes it; atoi stops at the closing bracket.
        parent->resize(bracket);
    }
    return true;
}

// Packs `count` registers with pack(out) where the target keeps them: straight into a shadow's
// registers, or through a buffer for the device (a function of its own, so that the packing
// into shadows, which every draw does, has no buffer of the register file's size on its stack).
template <typename Pack>
[[gnu::noinline]] HRESULT PackThroughBuffer(d3d9::ConstantTarget target, bool pixel, UINT start, UINT count, Pack pack) {
    // The buffer is not initialised, so pack has to write all count * 4 floats, and the caller
    // must have limited count to kMaxRegisters.
    RegisterBuffer data;
    pack(data.data());
    return target.Write(pixel, start, data.data(), count);
}

}  // namespace

// The setters that compute their register contents go through here, so one pack function serves
// both kinds of target. It must fill each register it is given, because neither destination is
// cleared first.
template <typename Pack>
HRESULT ID3DXConstantTable::PackRegisters(d3d9::ConstantTarget target, UINT start, UINT count, Pack pack) const {
    if (target.ToShadows()) {
        float* out = target.Reserve(m_Pixel, start, count);
        // A null result also stands for an empty range, which is a successful write of nothing;
        // only a non-empty range that cannot be reserved is an error.
        if (out == nullptr) return count == 0 ? D3D_OK : D3DERR_INVALIDCALL;
        pack(out);
        return D3D_OK;
    }
    return PackThroughBuffer(target, m_Pixel, start, count, pack);
}

// Builds the handle table in three passes: constants with their elements, then their register
// layout, then structs. Handles given to callers are addresses inside m_Handles, so the vector
// must not grow or be reordered after construction.
ID3DXConstantTable::ID3DXConstantTable(bool pixel, std::vector<d3d9::ShaderConstant> constants)
    : m_Pixel(pixel), m_Constants(std::move(constants)) {
    // The stand-in's own uniforms (the register file of HLSL code) are no constants of the game.
    std::erase_if(m_Constants, [](const d3d9::ShaderConstant& c) { return c.name.rfind("xw_", 0) == 0; });
    for (UINT i = 0; i < m_Constants.size(); ++i) {
        // The whole constant comes first, directly followed by its elements in order;
        // GetConstantElement relies on this. An array of 3 gives elements -1, 0, 1, 2, while a
        // constant with one element gets just the -1 record.
        m_Handles.push_back({i, -1});
        for (UINT e = 0; e < m_Constants[i].elements && m_Constants[i].elements > 1; ++e) {
            m_Handles.push_back({i, static_cast<int>(e)});
        }
        std::string parent;
        int element = -1;
        if (!SplitMember(m_Constants[i].name, &parent, &element)) continue;
        auto it = std::find_if(m_Structs.begin(), m_Structs.end(), [&](const StructRecord& r) { return r.name == parent; });
        if (it == m_Structs.end()) {
            // An element count of 0 marks a struct that is not an array; it stays 0 unless a
            // member name carries an index.
            m_Structs.push_back({parent, 0, {}});
            it = m_Structs.end() - 1;
        }
        // The size is the highest index seen plus one, so a struct known only through "[2]" counts
        // as 3 elements.
        if (element >= 0) it->elements = std::max(it->elements, static_cast<UINT>(element) + 1);
        it->members.push_back(i);
    }
    // This pass has to run before the struct handles are added, since their index refers to
    // m_Structs and would pick an unrelated entry of m_Constants here.
    for (HandleRecord& h : m_Handles) {
        const d3d9::ShaderConstant& c = m_Constants[h.constant];
        const UINT perElement = c.registerCount / std::max<UINT>(c.elements, 1);
        h.isSampler = c.isSampler;
        h.isMatrix = c.isMatrix;
        h.isRowMajor = c.isRowMajor;
        // For 4 matrices in 16 registers perElement is 4, so element 2 begins 8 registers after
        // the constant's first and spans 4.
        h.first = c.registerIndex + (h.element >= 0 ? perElement * static_cast<UINT>(h.element) : 0);
        h.registers = h.element >= 0 ? perElement : c.registerCount;
        h.columns = c.isMatrix ? 4 : c.columns;
        // For a matrix this is the number of registers one matrix takes. Other constants get 4, so
        // a matrix can also be written over an array of at least four vector registers.
        h.rows = c.isMatrix ? c.rows : 4;
    }
    // Struct handles after the constants', all made here so that none moves later.
    for (UINT k = 0; k < m_Structs.size(); ++k) {
        m_Handles.push_back({k, -1, true});
        for (UINT e = 0; e < m_Structs[k].elements; ++e) m_Handles.push_back({k, static_cast<int>(e), true});
    }
}

ULONG ID3DXConstantTable::Release() {
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --m_RefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ID3DXConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* desc) const {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = {"xw glsl", m_Pixel ? D3DPS_VERSION(3, 0) : D3DVS_VERSION(3, 0), static_cast<UINT>(m_Constants.size())};
    return D3D_OK;
}

// A handle may be either the address of a record or a name string. An address inside m_Handles is
// taken as a record and anything else is read as a zero-terminated name, so a handle from another
// table must not be passed in.
const ID3DXConstantTable::HandleRecord* ID3DXConstantTable::Resolve(D3DXHANDLE handle) const {
    if (!handle) {
        return nullptr;
    }
    const auto* record = reinterpret_cast<const HandleRecord*>(handle);
    if (!m_Handles.empty() && record >= m_Handles.data() && record < m_Handles.data() + m_Handles.size()) {
        return record;
    }
    return reinterpret_cast<const HandleRecord*>(GetConstantByName(nullptr, handle));
}

// The setters use this in place of Resolve to keep struct handles out: those have no register
// layout, and their index does not refer to m_Constants.
const ID3DXConstantTable::HandleRecord* ID3DXConstantTable::Leaf(D3DXHANDLE handle) const {
    const HandleRecord* record = Resolve(handle);
    return record && !record->isStruct ? record : nullptr;
}

// Element -1 asks for the struct as a whole, and an element without a record gives null.
const ID3DXConstantTable::HandleRecord* ID3DXConstantTable::StructHandle(UINT index, int element) const {
    for (const HandleRecord& h : m_Handles) {
        if (h.isStruct && h.constant == index && h.element == element) return &h;
    }
    return nullptr;
}

// Lists top-level constants only, so a non-null parent gives null. The index counts the constants
// left after the constructor dropped the "xw_" names, and the result is the whole constant, not an
// element.
D3DXHANDLE ID3DXConstantTable::GetConstant(D3DXHANDLE parent, UINT index) const {
    if (parent || index >= m_Constants.size()) {
        return nullptr;
    }
    for (const HandleRecord& h : m_Handles) {
        if (!h.isStruct && h.constant == index && h.element < 0) {
            return reinterpret_cast<D3DXHANDLE>(&h);
        }
    }
    return nullptr;
}

// Looks for an exact constant name first, then for a constant with the index cut off, and last for
// a struct. With a parent, the full member name is built and the search starts again from the top.
D3DXHANDLE ID3DXConstantTable::GetConstantByName(D3DXHANDLE parent, LPCSTR name) const {
    if (!name) {
        return nullptr;
    }
    if (parent) {
        const HandleRecord* p = Resolve(parent);
        if (!p || !p->isStruct) return nullptr;
        const StructRecord& s = m_Structs[p->constant];
        if (s.elements > 0 && p->element < 0) return nullptr;  // members hang below an element
        // Element 2 of "u_LightSource" with the name "diffuse" becomes "u_LightSource[2].diffuse",
        // the form in which the constant itself is named.
        const std::string full =
            s.name + (p->element >= 0 ? "[" + std::to_string(p->element) + "]" : std::string()) + "." + name;
        return GetConstantByName(nullptr, full.c_str());
    }
    // The exact match must come before the bracket is cut, because a struct member's own name can
    // contain an index.
    for (UINT i = 0; i < m_Constants.size(); ++i) {
        if (m_Constants[i].name == name) return GetConstant(nullptr, i);
    }
    std::string base = name;
    int element = -1;
    const size_t bracket = base.find('[');
    if (bracket != std::string::npos) {
        // "Bones[3]" becomes base "Bones" and element 3; without a bracket the element stays -1
        // and the whole constant or struct is returned.
        element = std::atoi(name + bracket + 1);
        base.resize(bracket);
    }
    for (UINT i = 0; i < m_Constants.size(); ++i) {
        if (m_Constants[i].name == base) {
            const D3DXHANDLE whole = GetConstant(nullptr, i);
            return element < 0 ? whole : GetConstantElement(whole, static_cast<UINT>(element));
        }
    }
    for (UINT k = 0; k < m_Structs.size(); ++k) {
        if (m_Structs[k].name == base) {
            if (element >= 0 && static_cast<UINT>(element) >= m_Structs[k].elements) return nullptr;
            return reinterpret_cast<D3DXHANDLE>(StructHandle(k, element));
        }
    }
    return nullptr;
}

// Only a whole constant or struct has elements, so a handle that already names an element gives
// null, as does an index past the end.
D3DXHANDLE ID3DXConstantTable::GetConstantElement(D3DXHANDLE handle, UINT index) const {
    const HandleRecord* record = Resolve(handle);
    if (!record || record->element >= 0) {
        return nullptr;
    }
    if (record->isStruct) {
        const StructRecord& s = m_Structs[record->constant];
        // A struct that is not an array acts as its own element 0.
        if (s.elements == 0) return index == 0 ? reinterpret_cast<D3DXHANDLE>(record) : nullptr;
        return index < s.elements ? reinterpret_cast<D3DXHANDLE>(StructHandle(record->constant, static_cast<int>(index)))
                                  : nullptr;
    }
    if (index >= m_Constants[record->constant].elements) {
        return nullptr;
    }
    // A constant with one element has no element records, so stepping past its record would land
    // on a different handle.
    if (m_Constants[record->constant].elements == 1) {
        return index == 0 ? reinterpret_cast<D3DXHANDLE>(record) : nullptr;
    }
    // Skips the whole-constant record: index 0 is the next record, index 2 the third after it.
    return reinterpret_cast<D3DXHANDLE>(record + 1 + index);
}

HRESULT ID3DXConstantTable::StructDesc(const HandleRecord& record, D3DXCONSTANT_DESC* desc) const {
    const StructRecord& s = m_Structs[record.constant];
    // The prefix is left empty for the whole struct, so the members of all its elements are
    // counted; for one element it limits the loop to names beginning like "u_LightSource[2].".
    const std::string prefix =
        record.element >= 0 ? s.name + "[" + std::to_string(record.element) + "]." : std::string();
    D3DXCONSTANT_DESC d{};
    d.Name = s.name.c_str();
    d.RegisterSet = D3DXRS_FLOAT4;
    d.Class = D3DXPC_STRUCT;
    d.Elements = record.element >= 0 ? 1 : std::max<UINT>(1, s.elements);
    bool first = true;
    std::vector<std::string> names;
    for (UINT i : s.members) {
        const d3d9::ShaderConstant& c = m_Constants[i];
        if (!prefix.empty() && c.name.compare(0, prefix.size(), prefix) != 0) continue;
        // The lowest register of the members is reported. The first member is taken as it is,
        // because the zero from the initialisation would otherwise win every comparison.
        d.RegisterIndex = first ? c.registerIndex : std::min(d.RegisterIndex, c.registerIndex);
        // Counts are summed, so registers lying between members are not included.
        d.RegisterCount += c.registerCount;
        d.Bytes += c.rows * c.columns * 4 * c.elements;
        first = false;
        const std::string member = c.name.substr(c.name.find('.') + 1);
        // The same member occurs once per array element: "u_LightSource[0].diffuse" and
        // "u_LightSource[1].diffuse" make one struct member.
        if (std::find(names.begin(), names.end(), member) == names.end()) names.push_back(member);
    }
    d.StructMembers = static_cast<UINT>(names.size());
    *desc = d;
    return D3D_OK;
}

// Fills at most one description. With a null desc or a *count of 0 nothing is described, but
// *count is still set to 1, so a caller can ask for the number first.
HRESULT ID3DXConstantTable::GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) const {
    const HandleRecord* record = Resolve(handle);
    if (!record || !count) {
        return D3DERR_INVALIDCALL;
    }
    if (desc && *count >= 1 && record->isStruct) {
        StructDesc(*record, desc);
    } else if (desc && *count >= 1) {
        const d3d9::ShaderConstant& c = m_Constants[record->constant];
        const bool element = record->element >= 0;
        D3DXCONSTANT_DESC d{};
        d.Name = c.name.c_str();
        d.RegisterSet = c.isSampler ? D3DXRS_SAMPLER : D3DXRS_FLOAT4;
        const UINT perElement = c.registerCount / c.elements;
        d.RegisterIndex = c.registerIndex + (element ? perElement * static_cast<UINT>(record->element) : 0);
        d.RegisterCount = element ? perElement : c.registerCount;
        // The order of the tests matters: a sampler is an object whatever its dimensions, and a
        // matrix must be recognised before its column count would make it a vector.
        d.Class = c.isSampler ? D3DXPC_OBJECT
                  : c.isMatrix ? (c.isRowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS)
                  : c.columns > 1 ? D3DXPC_VECTOR
                                  : D3DXPC_SCALAR;
        d.Type = c.isSampler ? D3DXPT_SAMPLER2D : c.isInt ? D3DXPT_INT : c.isBool ? D3DXPT_BOOL : D3DXPT_FLOAT;
        // A column-major matrix's registers are its columns, each holding a row's worth of floats.
        const bool columns = c.isMatrix && !c.isRowMajor;
        // A column-major constant with c.rows 3 and c.columns 4 is reported as 4 rows by 3
        // columns; its size is 48 bytes either way.
        d.Rows = columns ? c.columns : c.rows;
        d.Columns = columns ? c.rows : c.columns;
        d.Elements = element ? 1 : c.elements;
        d.Bytes = c.rows * c.columns * 4 * d.Elements;
        *desc = d;
    }
    *count = 1;
    return D3D_OK;
}

// Returns the largest UINT for an unknown name, a struct or a constant that is not a sampler, so
// callers must test for that before using the result as an index.
UINT ID3DXConstantTable::GetSamplerIndex(D3DXHANDLE handle) const {
    const HandleRecord* record = Leaf(handle);
    if (!record || !m_Constants[record->constant].isSampler) {
        return static_cast<UINT>(-1);
    }
    const d3d9::ShaderConstant& c = m_Constants[record->constant];
    // Each sampler element takes one index: element 2 of an array at register 4 is 6. Element -1,
    // the whole array, gives the first.
    return c.registerIndex + (record->element > 0 ? static_cast<UINT>(record->element) : 0);
}

HRESULT d3d9::ConstantTarget::WriteDevice(bool pixel, UINT start, const float* data, UINT count) const {
    if (!m_Device) {
        return D3DERR_INVALIDCALL;
    }
    return pixel ? m_Device->SetPixelShaderConstantF(start, data, count)
                 : m_Device->SetVertexShaderConstantF(start, data, count);
}

// Writes nothing and reports success, so registers keep what they held.
HRESULT ID3DXConstantTable::SetDefaults(d3d9::ConstantTarget) const { return D3D_OK; }

HRESULT ID3DXConstantTable::SetFloat(d3d9::ConstantTarget target, D3DXHANDLE handle, float value) const {
    return SetFloatArray(target, handle, &value, 1);
}

// Ints are held in float registers; the GL side converts them back for int uniforms.
HRESULT ID3DXConstantTable::SetInt(d3d9::ConstantTarget target, D3DXHANDLE handle, int value) const {
    // A float holds integers exactly only up to 2^24 in magnitude; 16777217 becomes 16777216.
    const float f = static_cast<float>(value);
    return SetFloatArray(target, handle, &f, 1);
}

// Floats fill the used columns of each register in turn, as D3DX packs scalars and vectors.
HRESULT ID3DXConstantTable::SetFloatArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const float* values,
                                          UINT count) const {
    const HandleRecord* record = Leaf(handle);
    if (!record || !values || record->isSampler) {
        return D3DERR_INVALIDCALL;
    }
    const UINT columns = record->columns;
    // Rounds up to whole registers and clips to the constant's size: 5 floats at 3 columns need (5
    // + 2) / 3 = 2 registers. The sum is made in 64 bits so that a very large count cannot wrap.
    const UINT written = std::min<UINT>(record->registers, static_cast<UINT>((uint64_t{count} + columns - 1) / columns));
    if (written > kMaxRegisters) {
        return D3DERR_INVALIDCALL;
    }
    return PackRegisters(target, record->first, written, [&](float* out) {
        // Unused columns and a partly filled last register must read as zero, since the target
        // still holds old or uninitialised floats. Five values at 3 columns give v0 v1 v2 0 and v3
        // v4 0 0.
        std::fill_n(out, written * 4, 0.0f);
        UINT used = 0;
        for (UINT r = 0; r < written; ++r) {
            for (UINT k = 0; k < columns && used < count; ++k) out[r * 4 + k] = values[used++];
        }
    });
}

HRESULT ID3DXConstantTable::SetVector(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DXVECTOR4* vector) const {
    return SetVectorArray(target, handle, vector, 1);
}

HRESULT ID3DXConstantTable::SetVectorArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DXVECTOR4* vectors,
                                           UINT count) const {
    const HandleRecord* record = Leaf(handle);
    if (!record || !vectors || record->isSampler) {
        return D3DERR_INVALIDCALL;
    }
    // Each vector fills one register with all four floats, whatever the constant's column count;
    // vectors beyond the constant's registers are dropped.
    return WriteRegisters(target, record->first, &vectors[0].x, std::min(count, record->registers));
}

// All matrix setters end here except the direct path in SetMatrix. The transpose flag says whether
// the caller wants the matrix transposed, and is then combined with the constant's own storage
// order to choose between copying rows and gathering columns.
HRESULT ID3DXConstantTable::SetMatrices(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrices,
                                        UINT count, bool transpose) const {
    const HandleRecord* record = Leaf(handle);
    if (!record || !matrices || record->isSampler) {
        return D3DERR_INVALIDCALL;
    }
    const UINT rows = record->rows;
    // Only whole matrices are written: 8 registers at 4 rows take 2 even if count is 5. A single
    // vector register gives 1 / 4 = 0 and the call is refused, as is a count of 0.
    const UINT fitting = rows != 0 ? std::min<UINT>(count, record->registers / rows) : 0;
    if (fitting == 0 || fitting * rows > kMaxRegisters) {
        return D3DERR_INVALIDCALL;
    }
    // A row-major constant's registers hold the rows: what the transpose of a column-major one holds.
    transpose = transpose != record->isRowMajor;
    return PackRegisters(target, record->first, fitting * rows, [&](float* out) {
        // The choice made once, outside the loops: a draw sets several matrices this way.
        if (transpose) {
            // The matrix's rows lie one after another in memory, so a single copy fills its
            // registers; with 3 rows the fourth is left out.
            for (UINT m = 0; m < fitting; ++m, out += rows * 4) std::memcpy(out, matrices[m].m, rows * 4 * sizeof(float));
            return;
        }
        for (UINT m = 0; m < fitting; ++m) {
            const auto& e = matrices[m].m;
            // Column-major constants hold the matrix's columns in their registers.
            for (UINT r = 0; r < rows; ++r, out += 4) {
                // Register r takes column r, so for row-vector matrices the translation in e[3]
                // lands in the fourth component. With 3 rows the last column is not stored.
                out[0] = e[0][r];
                out[1] = e[1][r];
                out[2] = e[2][r];
                out[3] = e[3][r];
            }
        }
    });
}

HRESULT ID3DXConstantTable::SetMatrix(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrix) const {
    const HandleRecord* record = Leaf(handle);
    // A whole 4 x 4 matrix into the shadows, which every mesh draw stores several of: the columns
    // by one transpose, straight into the reserved registers.
    if (record && matrix && !record->isSampler && !record->isRowMajor && record->rows == 4 && record->registers >= 4 && target.ToShadows()) {
        // Reserving marks the four registers as stored at once, so all 16 floats have to be
        // written below.
        float* out = target.Reserve(m_Pixel, record->first, 4);
        if (out == nullptr) return D3DERR_INVALIDCALL;
        // Unaligned loads and stores are needed because neither the caller's matrix nor the
        // register array is required to be 16-byte aligned.
        __m128 c0 = _mm_loadu_ps(matrix->m[0]);
        __m128 c1 = _mm_loadu_ps(matrix->m[1]);
        __m128 c2 = _mm_loadu_ps(matrix->m[2]);
        __m128 c3 = _mm_loadu_ps(matrix->m[3]);
        // Afterwards c0 holds m[0][0], m[1][0], m[2][0], m[3][0], the same layout as the column
        // loop in SetMatrices; the two paths must keep giving equal registers.
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        _mm_storeu_ps(out, c0);
        _mm_storeu_ps(out + 4, c1);
        _mm_storeu_ps(out + 8, c2);
        _mm_storeu_ps(out + 12, c3);
        return D3D_OK;
    }
    // Null arguments, unknown handles, samplers, row-major or smaller matrices and device targets
    // take the general path, which also does the refusing.
    return SetMatrices(target, handle, matrix, 1, false);
}

HRESULT ID3DXConstantTable::SetMatrixArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrices,
                                           UINT count) const {
    return SetMatrices(target, handle, matrices, count, false);
}

// Puts the rows into the registers of a column-major constant and the columns into those of a
// row-major one, the reverse of SetMatrix.
HRESULT ID3DXConstantTable::SetMatrixTranspose(d3d9::ConstantTarget target, D3DXHANDLE handle,
                                               const D3DMATRIX* matrix) const {
    return SetMatrices(target, handle, matrix, 1, true);
}

// The constant's kind decides how the bytes are read. Samplers pass this check but are refused by
// the setters called below.
HRESULT ID3DXConstantTable::SetValue(d3d9::ConstantTarget target, D3DXHANDLE handle, LPCVOID data, UINT bytes) const {
    const HandleRecord* record = Leaf(handle);
    if (!record || !data) {
        return D3DERR_INVALIDCALL;
    }
    if (record->isMatrix) {
        // Counts whole 64-byte matrices: 100 bytes write one, and fewer than 64 give a count of 0,
        // which SetMatrices refuses.
        return SetMatrixArray(target, handle, static_cast<const D3DMATRIX*>(data), bytes / sizeof(D3DMATRIX));
    }
    // The bytes are taken as floats with no conversion, unlike SetInt, and a remainder shorter
    // than one float is ignored.
    return SetFloatArray(target, handle, static_cast<const float*>(data), bytes / sizeof(float));
}
