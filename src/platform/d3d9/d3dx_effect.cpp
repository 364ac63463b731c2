/*
 * Turns a parsed effect file into compiled passes and drives a Direct3D 9 device with them.
 * Creation parses the data, then compiles each pass's vertex and pixel shader and keeps the
 * constant tables that map parameter names to registers. Set calls meet in Store, which keeps the
 * value in the parameter and, while a pass is active, sends it on to the device. Drawing runs
 * Begin, BeginPass, EndPass, End in that order: BeginPass sets states, shaders, samplers and
 * constants, and End puts back what was saved on the way. Techniques must not move once built,
 * because handles and the current technique and pass are pointers into them.
 */
#include "platform/d3d9/d3dx_effect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/win32/host_path.h"

namespace {

// The added zero lets callers read the buffer as a C string; it counts in the buffer's size.
ID3DXBuffer* EffectTextBuffer(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return new ID3DXBuffer(std::move(bytes));
}

// strnlen stops at the first zero or at the buffer's end, so text with or without a terminator
// reads correctly. A null or empty buffer gives an empty string.
std::string EffectBufferText(ID3DXBuffer* buffer) {
    if (buffer == nullptr || buffer->GetBufferSize() == 0) return {};
    const char* p = static_cast<const char*>(buffer->GetBufferPointer());
    return std::string(p, strnlen(p, buffer->GetBufferSize()));
}

// The compiler's first message as one line naming the file: its in-memory name "memory" becomes
// the file's, a message without a line gets the pass's line; then which pass and stage it was.
std::string EffectCompileError(const std::string& messages, const std::string& name, int passLine,
                               const std::string& where) {
    // With no newline, find gives npos and substr keeps the whole text.
    std::string line = messages.substr(0, messages.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    constexpr std::string_view kMemory = "memory(";
    // rfind with position 0 is a prefix test. With the name a.fx, "memory(12,5): error X" loses
    // its first 7 characters and becomes "a.fx(12,5): error X", keeping the compiler's own line
    // number.
    if (line.rfind(kMemory, 0) == 0) {
        line = name + "(" + line.substr(kMemory.size());
    } else {
        if (line.rfind("memory: ", 0) == 0) line = line.substr(8);
        if (line.rfind("error: ", 0) == 0) line = line.substr(7);
        line = name + "(" + std::to_string(passLine) + "): error: " + (line.empty() ? "the compile failed" : line);
    }
    return line + " (" + where + ")\n";
}

}  // namespace

ID3DXEffect::ID3DXEffect(IDirect3DDevice9* device) : m_Device(device) {
    m_Device->AddRef();
}

// Passes own one reference to each of their shaders and tables, and m_Compiled owns one more to
// each table but none to a shader, so the two loops release different references.
ID3DXEffect::~ID3DXEffect() {
    // An effect destroyed between Begin and End still restores the device and gives back the saved
    // shaders. This has to come first, while the device reference is held.
    if (m_InBegin) End();
    for (Technique& t : m_Techniques) {
        for (Pass& p : t.passes) {
            if (p.vertex) p.vertex->Release();
            if (p.pixel) p.pixel->Release();
            if (p.vertexTable) p.vertexTable->Release();
            if (p.pixelTable) p.pixelTable->Release();
        }
    }
    for (const auto& [key, shared] : m_Compiled) shared.table->Release();
    for (const std::unique_ptr<Parameter>& p : m_Parameters)
        if (p->texture) p->texture->Release();
    m_Device->Release();
}

// The count is copied to a local because the member is gone after the delete.
ULONG ID3DXEffect::Release() {
    const ULONG left = --m_RefCount;
    if (left == 0) delete this;
    return left;
}

// Parameters are copied before any pass is compiled, then techniques are built in file order. The
// first stage that fails ends the whole build, and its text is what *errors holds.
ID3DXEffect* ID3DXEffect::Create(IDirect3DDevice9* device, const d3d9::EffectFile& file, const std::string& name,
                                 const D3DXMACRO* defines, ID3DXInclude* include, std::string* errors) {
    // The destructor is private, so the guard drops the effect through Release. On an early return
    // this takes the initial count of 1 to 0 and frees whatever was built so far.
    std::unique_ptr<ID3DXEffect, void (*)(ID3DXEffect*)> effect(new ID3DXEffect(device),
                                                                [](ID3DXEffect* e) { e->Release(); });
    for (const d3d9::EffectFileParameter& fp : file.parameters) {
        auto parameter = std::make_unique<Parameter>();
        parameter->name = fp.name;
        parameter->declared = fp.kind;
        parameter->isMatrix = fp.IsMatrix();
        parameter->textureParameter = fp.texture;
        parameter->samplerStates = fp.samplerStates;
        // Without an initial value the kind stays None, and ApplyTable then sends nothing for the
        // parameter until a Set call stores something.
        if (!fp.initial.empty()) {
            parameter->kind = ValueKind::Floats;
            parameter->floats = fp.initial;
        }
        effect->m_Parameters.push_back(std::move(parameter));
    }
    for (const d3d9::EffectFileTechnique& ft : file.techniques) {
        Technique technique{ft.name, {}};
        for (const d3d9::EffectFilePass& fp : ft.passes) {
            Pass pass;
            pass.name = fp.name;
            pass.states = fp.states;
            const std::string where = "technique " + ft.name + ", pass " + fp.name;
            // The && skips the pixel stage when the vertex stage fails, so a second failure cannot
            // overwrite the first message.
            const bool compiled = effect->CompileStage(file, name, defines, include, where, fp, false, &pass, errors) &&
                                  effect->CompileStage(file, name, defines, include, where, fp, true, &pass, errors);
            // Pass has no destructor and copies raw pointers, so this copy takes over the
            // references. A pass is stored even when a stage failed, since its vertex shader may
            // already exist.
            technique.passes.push_back(pass);
            if (!compiled) {
                // The unfinished technique must join the effect before returning, because the
                // destructor finds the references to release by walking m_Techniques.
                effect->m_Techniques.push_back(std::move(technique));
                return nullptr;
            }
        }
        effect->m_Techniques.push_back(std::move(technique));
    }
    // Taken after the last push_back, as growing the vector would move the techniques and leave
    // this pointer dangling. The file must have at least one technique, since front() on an empty
    // vector is undefined.
    effect->m_Current = &effect->m_Techniques.front();
    // The initial reference passes to the caller, who ends it with Release.
    return effect.release();
}

// Passes that run the same entry with the same profile share its shader and table.
bool ID3DXEffect::CompileStage(const d3d9::EffectFile& file, const std::string& name, const D3DXMACRO* defines,
                               ID3DXInclude* include, const std::string& where, const d3d9::EffectFilePass& fp,
                               bool pixel, Pass* pass, std::string* errors) {
    const std::string& entry = pixel ? fp.pixelEntry : fp.vertexEntry;
    const std::string& profile = pixel ? fp.pixelProfile : fp.vertexProfile;
    // The key is the pair of entry and profile. Source, macros and include handler are the same
    // for every call within one Create, so they need no place in it.
    for (const auto& [key, shared] : m_Compiled) {
        if (key != std::make_pair(entry, profile)) continue;
        if (pixel) {
            pass->pixel = static_cast<IDirect3DPixelShader9*>(shared.shader);
            pass->pixel->AddRef();
            pass->pixelTable = shared.table;
        } else {
            pass->vertex = static_cast<IDirect3DVertexShader9*>(shared.shader);
            pass->vertex->AddRef();
            pass->vertexTable = shared.table;
        }
        // Each pass that shares a table takes its own reference, matching the destructor's one
        // release per pass.
        shared.table->AddRef();
        return true;
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    ID3DXConstantTable* table = nullptr;
    HRESULT hr = d3d9::CompileShaderUnlogged(file.source.data(), static_cast<UINT>(file.source.size()), defines,
                                             include, entry.c_str(), profile.c_str(), &code, &messages, &table);
    // The code buffer is read only after a successful compile. A failure to create the shader
    // lands in hr too, so it takes the same error path as a compile failure.
    if (hr == D3D_OK) {
        const DWORD* function = static_cast<const DWORD*>(code->GetBufferPointer());
        hr = pixel ? m_Device->CreatePixelShader(function, &pass->pixel)
                   : m_Device->CreateVertexShader(function, &pass->vertex);
    }
    if (hr == D3D_OK) {
        (pixel ? pass->pixelTable : pass->vertexTable) = table;
        // The reference from the compile goes to m_Compiled and this added one to the pass. The
        // new shader's single reference belongs to the pass, which keeps the bare pointer in
        // m_Compiled valid while the effect lives.
        table->AddRef();
        m_Compiled.push_back({{entry, profile},
                              {pixel ? static_cast<void*>(pass->pixel) : static_cast<void*>(pass->vertex), table}});
    } else {
        *errors = EffectCompileError(EffectBufferText(messages), name, fp.line, where + ", " +
                                                                                 (pixel ? "pixel" : "vertex") +
                                                                                 " shader " + entry);
        // Reached with a table when the compile worked but the device refused the shader; nothing
        // has stored the table yet, so it is released here.
        if (table) table->Release();
    }
    if (code) code->Release();
    if (messages) messages->Release();
    return hr == D3D_OK;
}

// Tries the handle as a pointer to a stored name first, then as text. With two techniques of the
// same name, a handle still finds its own one, while plain text finds the first.
const ID3DXEffect::Technique* ID3DXEffect::FindTechnique(D3DXHANDLE handle) const {
    if (handle == nullptr) return nullptr;
    for (const Technique& t : m_Techniques)
        if (handle == t.name.c_str()) return &t;
    for (const Technique& t : m_Techniques)
        if (t.name == handle) return &t;
    return nullptr;
}

// Same two steps as FindTechnique. Parameters sit behind unique_ptr, so the name pointers given
// out as handles stay put even if the vector grows.
ID3DXEffect::Parameter* ID3DXEffect::FindParameter(D3DXHANDLE handle) {
    if (handle == nullptr) return nullptr;
    for (const std::unique_ptr<Parameter>& p : m_Parameters)
        if (handle == p->name.c_str()) return p.get();
    for (const std::unique_ptr<Parameter>& p : m_Parameters)
        if (p->name == handle) return p.get();
    return nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(LPCSTR name) const {
    const Technique* t = FindTechnique(name);
    return t ? t->name.c_str() : nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechnique(UINT index) const {
    return index < m_Techniques.size() ? m_Techniques[index].name.c_str() : nullptr;
}

D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) const {
    if (parent != nullptr) return nullptr;
    // FindParameter is non-const because the setters need a writable result; here the parameter's
    // name is just read.
    Parameter* p = const_cast<ID3DXEffect*>(this)->FindParameter(name);
    return p ? p->name.c_str() : nullptr;
}

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE technique) {
    const Technique* t = FindTechnique(technique);
    // Refused between Begin and End, because the pass count returned by Begin and the active pass
    // belong to the current technique.
    if (t == nullptr || m_InBegin) return D3DERR_INVALIDCALL;
    m_Current = t;
    return D3D_OK;
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() const {
    return m_Current ? m_Current->name.c_str() : nullptr;
}

UINT ID3DXEffect::GetPassCount(D3DXHANDLE technique) const {
    const Technique* t = FindTechnique(technique);
    return t ? static_cast<UINT>(t->passes.size()) : 0;
}

// All setters end here. The checks come before any change, so a refused call leaves the old value
// in place.
HRESULT ID3DXEffect::Store(D3DXHANDLE handle, ValueKind kind, const float* floats, UINT count, INT intValue,
                           IDirect3DBaseTexture9* texture) {
    Parameter* p = FindParameter(handle);
    if (p == nullptr) return D3DERR_INVALIDCALL;
    // Textures go to parameters not declared Numeric and numbers to Numeric ones. SetInt on a
    // sampler is refused, and so is SetTexture on a float parameter.
    if ((kind == ValueKind::Texture) != p->IsTextureLike()) return D3DERR_INVALIDCALL;
    if (kind == ValueKind::Floats && (floats == nullptr || count == 0)) return D3DERR_INVALIDCALL;
    p->kind = kind;
    // For Int and Texture the range is empty, which clears earlier floats and makes a null pointer
    // harmless.
    p->floats.assign(floats, floats + (kind == ValueKind::Floats ? count : 0));
    p->intValue = intValue;
    d3d9::AssignRef(p->texture, texture);
    // Outside a pass the value is just kept; BeginPass sends it later through CommitChanges.
    if (m_ActivePass == nullptr) return D3D_OK;
    if (kind != ValueKind::Texture) {
        Apply(*m_ActivePass, *p);
    } else {
        // A texture reaches the samplers that name it.
        for (const std::unique_ptr<Parameter>& s : m_Parameters)
            if (s.get() == p || (s->declared == d3d9::EffectFileParameter::Kind::Sampler && s->textureParameter == p->name))
                Apply(*m_ActivePass, *s);
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE parameter, float value) {
    return Store(parameter, ValueKind::Floats, &value, 1, 0, nullptr);
}

HRESULT ID3DXEffect::SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) {
    return Store(parameter, ValueKind::Floats, values, count, 0, nullptr);
}

HRESULT ID3DXEffect::SetInt(D3DXHANDLE parameter, INT value) {
    return Store(parameter, ValueKind::Int, nullptr, 0, value, nullptr);
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    if (vector == nullptr) return D3DERR_INVALIDCALL;
    return Store(parameter, ValueKind::Floats, &vector->x, 4, 0, nullptr);
}

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    return Store(parameter, ValueKind::Floats, &matrix->_11, 16, 0, nullptr);
}

// Whole floats are copied and leftover bytes dropped: 10 bytes store 2 floats, and fewer than 4
// bytes are refused. The copy into a vector also means data needs no float alignment.
HRESULT ID3DXEffect::SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) {
    if (data == nullptr || bytes < sizeof(float)) return D3DERR_INVALIDCALL;
    std::vector<float> floats(bytes / sizeof(float));
    std::memcpy(floats.data(), data, floats.size() * sizeof(float));
    return Store(parameter, ValueKind::Floats, floats.data(), static_cast<UINT>(floats.size()), 0, nullptr);
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
    return Store(parameter, ValueKind::Texture, nullptr, 0, 0, texture);
}

HRESULT ID3DXEffect::GetFloatArray(D3DXHANDLE parameter, float* values, UINT count) {
    const Parameter* p = FindParameter(parameter);
    if (p == nullptr || values == nullptr || p->kind != ValueKind::Floats) return D3DERR_INVALIDCALL;
    // Copies the smaller of the two counts and leaves the rest of values untouched: asking for 8
    // when 4 are stored writes 4 and still returns D3D_OK.
    std::memcpy(values, p->floats.data(), std::min<size_t>(count, p->floats.size()) * sizeof(float));
    return D3D_OK;
}

HRESULT ID3DXEffect::GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    const Parameter* p = FindParameter(parameter);
    if (p == nullptr || matrix == nullptr || p->kind != ValueKind::Floats || p->floats.size() < 16)
        return D3DERR_INVALIDCALL;
    std::memcpy(&matrix->_11, p->floats.data(), 16 * sizeof(float));
    return D3D_OK;
}

void ID3DXEffect::ApplyTable(ID3DXConstantTable* table, const Parameter& p) const {
    if (table == nullptr) return;
    // Each stage has its own table, so the lookup is repeated for each one. A null handle means
    // this shader has no such constant, which is normal for a parameter used by the other stage
    // alone.
    const D3DXHANDLE h = table->GetConstantByName(nullptr, p.name.c_str());
    if (h == nullptr) return;
    switch (p.kind) {
        case ValueKind::None:
            break;
        case ValueKind::Floats:
            // The size is divided into groups of 16, so 32 floats go out as 2 matrices. A matrix
            // parameter holding fewer than 16 floats is sent as plain floats instead.
            if (p.isMatrix && p.floats.size() >= 16)
                table->SetMatrixArray(m_Device, h, reinterpret_cast<const D3DMATRIX*>(p.floats.data()),
                                      static_cast<UINT>(p.floats.size() / 16));
            else
                table->SetFloatArray(m_Device, h, p.floats.data(), static_cast<UINT>(p.floats.size()));
            break;
        case ValueKind::Int:
            table->SetInt(m_Device, h, p.intValue);
            break;
        // Textures have no constant to write; ApplySampler binds them to a slot.
        case ValueKind::Texture:
            break;
    }
}

// Binds the sampler's texture and, when setStates is true, its sampler states. BeginPass asks for
// the states once; later value changes go through Apply, which passes false and touches just the
// texture.
void ID3DXEffect::ApplySampler(ID3DXConstantTable* table, bool vertex, const Parameter& sampler, bool setStates) {
    if (table == nullptr || sampler.declared != d3d9::EffectFileParameter::Kind::Sampler) return;
    const D3DXHANDLE h = table->GetConstantByName(nullptr, sampler.name.c_str());
    if (h == nullptr) return;
    // Vertex texture samplers have their own range of device slots starting at
    // D3DVERTEXTEXTURESAMPLER0, which is 257, so vertex register 1 becomes slot 258 while pixel
    // register 1 stays slot 1.
    const DWORD slot = table->GetSamplerIndex(h) + (vertex ? D3DVERTEXTEXTURESAMPLER0 : 0);
    const Parameter* source = &sampler;
    // A texture set directly on the sampler wins over the texture parameter it names.
    if (sampler.kind != ValueKind::Texture && !sampler.textureParameter.empty())
        source = FindParameter(sampler.textureParameter.c_str());
    // A texture that was set to null still has the kind Texture, so it unbinds the slot. If
    // nothing was ever set, the slot keeps what it had.
    if (source != nullptr && source->kind == ValueKind::Texture) m_Device->SetTexture(slot, source->texture);
    if (!setStates) return;
    for (const d3d9::EffectFileSamplerState& s : sampler.samplerStates) {
        const auto key = std::make_pair(slot, s.state);
        // Saved once per slot and state between Begin and End. If a first pass changes a value
        // from 1 to 2 and a second to 3, the map keeps 1; saving again would make End restore 2.
        if (!(m_BeginFlags & D3DXFX_DONOTSAVESTATE) && m_SavedSamplerStates.find(key) == m_SavedSamplerStates.end()) {
            DWORD old = 0;
            m_Device->GetSamplerState(slot, s.state, &old);
            m_SavedSamplerStates[key] = old;
        }
        m_Device->SetSamplerState(slot, s.state, s.value);
    }
}

void ID3DXEffect::Apply(const Pass& pass, const Parameter& parameter) {
    ApplyTable(pass.vertexTable, parameter);
    ApplyTable(pass.pixelTable, parameter);
    ApplySampler(pass.vertexTable, true, parameter, false);
    ApplySampler(pass.pixelTable, false, parameter, false);
}

// Changes nothing on the device: it records the flags, counts the passes and takes the current
// shaders. States are saved later, just before a pass first changes them.
HRESULT ID3DXEffect::Begin(UINT* passes, DWORD flags) {
    if (m_Current == nullptr || m_InBegin) return D3DERR_INVALIDCALL;
    m_InBegin = true;
    m_BeginFlags = flags;
    m_SavedStates.clear();
    m_SavedSamplerStates.clear();
    if (passes != nullptr) *passes = static_cast<UINT>(m_Current->passes.size());
    if (!(flags & D3DXFX_DONOTSAVESHADERSTATE)) {
        // The getters add a reference to the shader they return, which End releases.
        m_Device->GetVertexShader(&m_SavedVertex);
        m_Device->GetPixelShader(&m_SavedPixel);
        m_ShadersSaved = true;
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::BeginPass(UINT index) {
    // Passes cannot nest, so EndPass must come before the next BeginPass. An index equal to the
    // pass count is already out of range.
    if (!m_InBegin || m_ActivePass != nullptr || index >= m_Current->passes.size()) return D3DERR_INVALIDCALL;
    const Pass& pass = m_Current->passes[index];
    for (const d3d9::EffectFileState& s : pass.states) {
        // As with sampler states, the first value seen since Begin is the one kept for End.
        if (!(m_BeginFlags & D3DXFX_DONOTSAVESTATE) && m_SavedStates.find(s.state) == m_SavedStates.end()) {
            DWORD old = 0;
            m_Device->GetRenderState(s.state, &old);
            m_SavedStates[s.state] = old;
        }
        m_Device->SetRenderState(s.state, s.value);
    }
    m_Device->SetVertexShader(pass.vertex);
    m_Device->SetPixelShader(pass.pixel);
    for (const std::unique_ptr<Parameter>& p : m_Parameters) {
        ApplySampler(pass.vertexTable, true, *p, true);
        ApplySampler(pass.pixelTable, false, *p, true);
    }
    // Must be set before CommitChanges, which refuses to run without an active pass.
    m_ActivePass = &pass;
    return CommitChanges();
}

HRESULT ID3DXEffect::CommitChanges() {
    if (m_ActivePass == nullptr) return D3DERR_INVALIDCALL;
    for (const std::unique_ptr<Parameter>& p : m_Parameters) Apply(*m_ActivePass, *p);
    return D3D_OK;
}

// Leaves the device as the pass set it; restoring waits for End, so states carry over into the
// next pass unless that pass sets them.
HRESULT ID3DXEffect::EndPass() {
    if (m_ActivePass == nullptr) return D3DERR_INVALIDCALL;
    m_ActivePass = nullptr;
    return D3D_OK;
}

HRESULT ID3DXEffect::End() {
    if (!m_InBegin) return D3DERR_INVALIDCALL;
    // Clearing the pass here lets End work even when EndPass was not called.
    m_ActivePass = nullptr;
    m_InBegin = false;
    for (const auto& [state, value] : m_SavedStates) m_Device->SetRenderState(state, value);
    m_SavedStates.clear();
    for (const auto& [key, value] : m_SavedSamplerStates) m_Device->SetSamplerState(key.first, key.second, value);
    m_SavedSamplerStates.clear();
    // A flag is needed because a null saved shader is a valid value to restore, meaning none was
    // set before Begin.
    if (m_ShadersSaved) {
        m_Device->SetVertexShader(m_SavedVertex);
        m_Device->SetPixelShader(m_SavedPixel);
        if (m_SavedVertex) m_SavedVertex->Release();
        if (m_SavedPixel) m_SavedPixel->Release();
        m_SavedVertex = nullptr;
        m_SavedPixel = nullptr;
        m_ShadersSaved = false;
    }
    return D3D_OK;
}

namespace {

// Shared by both entry points, with name used in messages. *errors is cleared before the argument
// checks, so a refused call leaves it null, and *effect is null after a failed parse or compile.
HRESULT CreateNamedEffect(IDirect3DDevice9* device, LPCVOID data, UINT size, const std::string& name,
                          const D3DXMACRO* defines, ID3DXInclude* include, ID3DXEffectPool* pool, ID3DXEffect** effect,
                          ID3DXBuffer** errors) {
    if (errors != nullptr) *errors = nullptr;
    if (effect == nullptr || device == nullptr || data == nullptr || pool != nullptr) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    d3d9::EffectFile file;
    std::string text;
    if (!d3d9::ParseEffectFile(static_cast<const char*>(data), size, name, &file, &text)) {
        // Parser text gets its newline here, while text from Create already ends with one.
        text += '\n';
    } else if ((*effect = ID3DXEffect::Create(device, file, name, defines, include, &text)) != nullptr) {
        return D3D_OK;
    }
    if (errors != nullptr) *errors = EffectTextBuffer(text);
    return D3DXERR_INVALIDDATA;
}

}  // namespace

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT size, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors) {
    return CreateNamedEffect(device, data, size, "memory", defines, include, pool, effect, errors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors) {
    if (errors != nullptr) *errors = nullptr;
    if (effect == nullptr || path == nullptr) return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::vector<char> bytes;
    std::FILE* file = std::fopen(win32::ResolveHostPath(path).c_str(), "rb");
    if (file != nullptr) {
        char chunk[4096];
        size_t got = 0;
        // The size is tested before each append, so bytes can pass the limit by at most one chunk
        // of 4096 before reading stops.
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= d3d9::kEffectFileMaxBytes)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    // An empty file is reported just like one that cannot be opened. This also ensures that data
    // is not null in the call below.
    if (file == nullptr || bytes.empty()) {
        if (errors != nullptr) *errors = EffectTextBuffer(std::string(path) + ": cannot open the effect file\n");
        return D3DERR_NOTFOUND;
    }
    (void)flags;
    return CreateNamedEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), path, defines, include, pool, effect,
                             errors);
}
