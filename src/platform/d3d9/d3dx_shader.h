// The D3DX shader compile call and constant tables.
//
// Sources are HLSL, Shader Model 2 and 3 (see d3dx_hlsl.h for the compile and the register
// rules). The compiled code is GLSL 4.50 for the GL back end: the half-pixel shift to Direct3D 9
// pixel centres and the fixed-function alpha test are added to it, and stage inputs and outputs
// meet at the locations of their semantics (see AttributeLocation in gl_backend.h). With a GL
// context the GL compiler validates the code as well.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3dx_constant_shadow.h"
#include "platform/d3d9/d3dx_math.h"

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

enum D3DXINCLUDE_TYPE : DWORD { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1 };

class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes) = 0;
    virtual HRESULT Close(LPCVOID data) = 0;

protected:
    ~ID3DXInclude() = default;
};

class ID3DXBuffer {
public:
    explicit ID3DXBuffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    void* GetBufferPointer() { return m_Bytes.data(); }
    DWORD GetBufferSize() const { return static_cast<DWORD>(m_Bytes.size()); }
    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

private:
    std::vector<uint8_t> m_Bytes;
    ULONG m_RefCount = 1;
};

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer);

using D3DXHANDLE = const char*;

enum D3DXREGISTER_SET : DWORD { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };
enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};
enum D3DXPARAMETER_TYPE : DWORD { D3DXPT_BOOL = 1, D3DXPT_INT = 2, D3DXPT_FLOAT = 3, D3DXPT_SAMPLER2D = 12, D3DXPT_SAMPLERCUBE = 14 };

struct D3DXCONSTANT_DESC {
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    LPCVOID DefaultValue;
};

struct D3DXCONSTANTTABLE_DESC {
    LPCSTR Creator;
    DWORD Version;
    UINT Constants;
};

namespace d3d9 {

// Where a constant table's writes go: the device's registers, or shadows of them that are
// uploaded later (a stand-in service).
class ConstantTarget {
public:
    ConstantTarget(IDirect3DDevice9* device) : m_Device(device) {}  // NOLINT: the D3DX form passes a device
    ConstantTarget(std::nullptr_t) {}                               // NOLINT
    ConstantTarget(ConstantShadows* shadows) : m_Shadows(shadows) {}  // NOLINT
    // The shadow case inline: a draw's uniform writes nearly all go to shadows.
    HRESULT Write(bool pixel, UINT start, const float* data, UINT count) const {
        if (m_Shadows) {
            ConstantShadow& shadow = pixel ? m_Shadows->pixel : m_Shadows->vertex;
            return shadow.Store(start, data, count) ? D3D_OK : D3DERR_INVALIDCALL;
        }
        return WriteDevice(pixel, start, data, count);
    }

    bool ToShadows() const { return m_Shadows != nullptr; }
    // The shadow registers to fill in place (marked as stored), or null (see ConstantShadow::Reserve).
    float* Reserve(bool pixel, UINT start, UINT count) const {
        return (pixel ? m_Shadows->pixel : m_Shadows->vertex).Reserve(start, count);
    }

private:
    HRESULT WriteDevice(bool pixel, UINT start, const float* data, UINT count) const;

    IDirect3DDevice9* m_Device = nullptr;
    ConstantShadows* m_Shadows = nullptr;
};

}  // namespace d3d9

class ID3DXConstantTable {
public:
    ID3DXConstantTable(bool pixel, std::vector<d3d9::ShaderConstant> constants);
    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) const;
    // Handles are stable for the table's life; a name ("Weights", or "Weights[3]" for an
    // element) is accepted wherever a handle is. Null for an absent constant. A struct uniform
    // has a handle of its own, per element when it is an array; its members are found by name
    // below it (GetConstantByName(parent, "diffuse")).
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) const;
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) const;
    D3DXHANDLE GetConstantElement(D3DXHANDLE handle, UINT index) const;
    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) const;
    UINT GetSamplerIndex(D3DXHANDLE handle) const;

    HRESULT SetDefaults(d3d9::ConstantTarget target) const;
    HRESULT SetFloat(d3d9::ConstantTarget target, D3DXHANDLE handle, float value) const;
    HRESULT SetInt(d3d9::ConstantTarget target, D3DXHANDLE handle, int value) const;
    HRESULT SetFloatArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const float* values, UINT count) const;
    HRESULT SetVector(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DXVECTOR4* vector) const;
    HRESULT SetVectorArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DXVECTOR4* vectors, UINT count) const;
    HRESULT SetMatrix(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrix) const;
    HRESULT SetMatrixArray(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrices, UINT count) const;
    HRESULT SetMatrixTranspose(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrix) const;
    HRESULT SetValue(d3d9::ConstantTarget target, D3DXHANDLE handle, LPCVOID data, UINT bytes) const;

    const std::vector<d3d9::ShaderConstant>& Constants() const { return m_Constants; }

private:
    struct HandleRecord {
        UINT constant;  // a constant, or for struct handles a struct
        int element;    // -1 for the whole constant
        bool isStruct = false;
        // A constant's registers as its writes use them, worked out once so that a write reads
        // the handle alone: the first register, how many the handle covers, the floats used of
        // each register and the registers of one matrix (4 for vectors).
        bool isSampler = false;
        bool isMatrix = false;
        bool isRowMajor = false;
        UINT first = 0;
        UINT registers = 0;
        UINT columns = 4;
        UINT rows = 4;
    };
    // A struct uniform: its name, element count (0 when not an array) and the constants of
    // its members.
    struct StructRecord {
        std::string name;
        UINT elements = 0;
        std::vector<UINT> members;
    };
    const HandleRecord* Resolve(D3DXHANDLE handle) const;
    const HandleRecord* Leaf(D3DXHANDLE handle) const;
    const HandleRecord* StructHandle(UINT index, int element) const;
    HRESULT StructDesc(const HandleRecord& record, D3DXCONSTANT_DESC* desc) const;
    template <typename Pack>
    HRESULT PackRegisters(d3d9::ConstantTarget target, UINT start, UINT count, Pack pack) const;
    HRESULT WriteRegisters(d3d9::ConstantTarget target, UINT start, const float* data, UINT count) const {
        return target.Write(m_Pixel, start, data, count);
    }
    HRESULT SetMatrices(d3d9::ConstantTarget target, D3DXHANDLE handle, const D3DMATRIX* matrices, UINT count,
                        bool transpose) const;

    bool m_Pixel;
    std::vector<d3d9::ShaderConstant> m_Constants;
    std::vector<HandleRecord> m_Handles;
    std::vector<StructRecord> m_Structs;
    ULONG m_RefCount = 1;
};

HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          LPCSTR entry, LPCSTR profile, DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants);
HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constants);

namespace d3d9 {

// D3DXCompileShader without its log line on failure, for callers that report the error in
// their own words (the effect loader). Main thread only, like every compile.
HRESULT CompileShaderUnlogged(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                              LPCSTR entry, LPCSTR profile, ID3DXBuffer** shader, ID3DXBuffer** errors,
                              ID3DXConstantTable** constants);

// What a live GL context says about a stage's source: false with the compiler's log, or true
// with the names of the active uniforms. Installed by the GL back end while it runs.
using ShaderReflector = bool (*)(bool pixel, const std::string& glsl, std::vector<std::string>* active,
                                 std::string* log);
void SetShaderReflector(ShaderReflector reflector);

// GLSL of the alpha test that every pixel program carries: uniform ivec2 xw_AlphaTest
// (compare function or 0, reference) and xw_ApplyAlphaTest(alpha).
const char* AlphaTestGlsl();

// A pixel program's GLSL with its alpha test compiled out (xw_ApplyAlphaTest does nothing), or
// empty when the source does not end with AlphaTestGlsl(). A shader that may discard loses the
// early depth and stencil tests and costs more on every pixel, so draws with the test off use it.
std::string WithoutAlphaTest(const std::string& glsl);

}  // namespace d3d9
