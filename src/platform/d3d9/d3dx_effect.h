// The D3DX effect interface over HLSL effect files (d3dx_effect_file.h): techniques of passes,
// each pass a vertex and a pixel shader compiled from the file's source plus render states.
//
// Parameters are the file's global parameters, found by name; a value set on a parameter reaches
// every stage that uses it. A texture parameter reaches the samplers whose Texture state names
// it, with their sampler states, in the sampler (or vertex texture sampler) of their register.
// Initial values in the file are the parameters' values until something else is set. Between BeginPass and EndPass a Set* call
// goes straight to the device, so it applies at the next draw (CommitChanges re-sends them all).
// Begin saves, and End restores, the render states and shaders the passes change unless the
// flags say otherwise. Handles are the stored names; a name is accepted wherever a handle is.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx_effect_file.h"
#include "platform/d3d9/d3dx_shader.h"

inline constexpr DWORD D3DXSHADER_DEBUG = 0x00000001;
inline constexpr DWORD D3DXFX_DONOTSAVESTATE = 0x00000001;
inline constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 0x00000002;

// Shared-parameter pools are not offered; the argument must be null.
class ID3DXEffectPool;

class ID3DXEffect {
public:
    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    D3DXHANDLE GetTechniqueByName(LPCSTR name) const;
    D3DXHANDLE GetTechnique(UINT index) const;
    // Parameters have no structure here: parent must be null. Null for a name the file does not declare.
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) const;
    HRESULT SetTechnique(D3DXHANDLE technique);
    D3DXHANDLE GetCurrentTechnique() const;
    UINT GetPassCount(D3DXHANDLE technique) const;

    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count);
    HRESULT SetInt(D3DXHANDLE parameter, INT value);
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
    // Raw floats; a matrix parameter takes them as matrices in Direct3D's row order.
    HRESULT SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes);
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture);
    // The floats last set (count at most); D3DERR_INVALIDCALL for a parameter without floats.
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, UINT count);
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix);

    HRESULT Begin(UINT* passes, DWORD flags);
    HRESULT BeginPass(UINT pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    HRESULT OnLostDevice() { return D3D_OK; }
    HRESULT OnResetDevice() { return D3D_OK; }

    // Builds the effect of a parsed file named `name`; null with the first compile error, one
    // line naming the file and line, in *errors.
    static ID3DXEffect* Create(IDirect3DDevice9* device, const d3d9::EffectFile& file, const std::string& name,
                               const D3DXMACRO* defines, ID3DXInclude* include, std::string* errors);

private:
    enum class ValueKind { None, Floats, Int, Texture };
    struct Parameter {
        std::string name;
        d3d9::EffectFileParameter::Kind declared = d3d9::EffectFileParameter::Kind::Numeric;
        bool isMatrix = false;
        std::string textureParameter;  // a sampler's texture parameter
        std::vector<d3d9::EffectFileSamplerState> samplerStates;
        ValueKind kind = ValueKind::None;
        std::vector<float> floats;
        INT intValue = 0;
        IDirect3DBaseTexture9* texture = nullptr;
        bool IsTextureLike() const { return declared != d3d9::EffectFileParameter::Kind::Numeric; }
    };
    struct Pass {
        std::string name;
        IDirect3DVertexShader9* vertex = nullptr;
        IDirect3DPixelShader9* pixel = nullptr;
        ID3DXConstantTable* vertexTable = nullptr;
        ID3DXConstantTable* pixelTable = nullptr;
        std::vector<d3d9::EffectFileState> states;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };

    explicit ID3DXEffect(IDirect3DDevice9* device);
    ~ID3DXEffect();
    const Technique* FindTechnique(D3DXHANDLE handle) const;
    Parameter* FindParameter(D3DXHANDLE handle);
    bool CompileStage(const d3d9::EffectFile& file, const std::string& name, const D3DXMACRO* defines,
                      ID3DXInclude* include, const std::string& where, const d3d9::EffectFilePass& fp, bool pixel,
                      Pass* pass, std::string* errors);
    HRESULT Store(D3DXHANDLE handle, ValueKind kind, const float* floats, UINT count, INT intValue,
                  IDirect3DBaseTexture9* texture);
    void Apply(const Pass& pass, const Parameter& parameter);
    void ApplyTable(ID3DXConstantTable* table, const Parameter& parameter) const;
    void ApplySampler(ID3DXConstantTable* table, bool vertex, const Parameter& sampler, bool setStates);

    IDirect3DDevice9* m_Device;
    struct Compiled {
        void* shader;  // owned by the passes that use it
        ID3DXConstantTable* table;
    };
    std::vector<Technique> m_Techniques;
    std::vector<std::pair<std::pair<std::string, std::string>, Compiled>> m_Compiled;
    std::vector<std::unique_ptr<Parameter>> m_Parameters;
    const Technique* m_Current = nullptr;
    bool m_InBegin = false;
    const Pass* m_ActivePass = nullptr;
    DWORD m_BeginFlags = 0;
    std::map<D3DRENDERSTATETYPE, DWORD> m_SavedStates;
    std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD> m_SavedSamplerStates;
    bool m_ShadersSaved = false;
    IDirect3DVertexShader9* m_SavedVertex = nullptr;
    IDirect3DPixelShader9* m_SavedPixel = nullptr;
    ULONG m_RefCount = 1;
};

// Parses and compiles effect file data. Failure: D3DXERR_INVALIDDATA with the reason (parser or
// compiler text) in *errors when errors is given.
// Messages name the data "memory".
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT size, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);
// The file is opened through win32::ResolveHostPath; a missing or unreadable file gives
// D3DERR_NOTFOUND with a message in *errors. Messages name the file by the path given.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
