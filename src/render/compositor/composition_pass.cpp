/*
 * Runs one full-screen shader pass: it compiles a vertex and a pixel shader, ties named constants
 * to floats owned elsewhere, and records a textured quad into the output channel's environment.
 * Source names, defines, target size and constants are set first, then Init makes the target and
 * builds the program. UpdateConstants copies the current floats into the program, and Draw gathers
 * the inputs and records the quad. Handles and values are matched only by slot number, which is
 * the place of the name in a sorted map, so both sides must be filled from the same set of names.
 */
#include "render/compositor/composition_pass.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "render/compositor/composition_technique.h"
#include "render/render_channel_services.h"
#include "render/shader/shader_program_compile.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace {

// The answer of GetInput for an index out of range; its 3 and 2 are the values AddInput gives a
// bare texture.
constexpr CompositionPassInput kCompositionNoInput{nullptr, 3, 2};

template <typename T>
void CompositionReleaseObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// The map is sorted by name, so a location's place in this list is its slot, the same one
// CompositionResolveHandles counts. Registering "b" and then "a" puts a in slot 0 and b in slot 1.
void CompositionListLocations(const std::map<std::string, float*>& constants, std::vector<float*>* locations) {
    locations->clear();
    for (const auto& [name, location] : constants) locations->push_back(location);
}

// Insert or replace; a new name beyond the program's 32 slots is refused. True when the map
// changed.
bool CompositionRegister(std::map<std::string, float*>* constants, const char* name, float* location,
                         const char* stage) {
    if (name == nullptr || location == nullptr) return false;
    auto found = constants->find(name);
    if (found != constants->end()) {
        if (found->second == location) return false;
        found->second = location;
        return true;
    }
    // Tested after the lookup, so a known name can still move to another location when all slots
    // are taken.
    if (constants->size() >= static_cast<size_t>(KA_POST_SHADER_SLOTS)) {
        VoPrintWarning("CompositionPass: more than %d %s constants, \"%s\" ignored", KA_POST_SHADER_SLOTS, stage,
                       name);
        return false;
    }
    constants->emplace(name, location);
    return true;
}

// Copies the bits unconverted into the registered float: 0x3F800000 arrives as 1.0f. The program
// sees it at the next UpdateConstants.
bool CompositionWrite(const std::map<std::string, float*>& constants, const char* name, uint32_t bits) {
    if (name == nullptr) return false;
    auto found = constants.find(name);
    if (found == constants.end()) return false;
    std::memcpy(found->second, &bits, sizeof bits);
    return true;
}

// A name the compiled shader does not have gets a null handle but still uses up its slot, so the
// names after it stay in step with their values.
void CompositionResolveHandles(const std::map<std::string, float*>& constants, const ID3DXConstantTable* table,
                               D3DXHANDLE* handles) {
    int32_t slot = 0;
    for (const auto& [name, location] : constants) {
        handles[slot++] = table != nullptr ? table->GetConstantByName(nullptr, name.c_str()) : nullptr;
    }
}

void CompositionCopyValues(const std::vector<float*>& locations, float* values) {
    int32_t slot = 0;
    for (const float* location : locations) values[slot++] = *location;
}

// The filter is set on the texture's own record, so inputs that share a texture share the filter
// set last.
void CompositionSetFilter(KaTextureSurface* texture, int32_t filter) {
    KaTextureUnit* unit = texture != nullptr ? texture->GetUnit() : nullptr;
    if (unit == nullptr || unit->m_Holder.record == nullptr) return;
    xwSetTextureFilterModes(unit->m_Holder.record, static_cast<uint32_t>(filter), static_cast<uint32_t>(filter));
}

}  // namespace

CompositionPass::CompositionPass(CompositionTechnique* technique, int32_t passId)
    : m_Technique(technique), m_PassId(passId) {}

// Frees only the program; the channel's target is given up by Release.
CompositionPass::~CompositionPass() { ReleaseShaders(); }

// With free false the pass is emptied but stays allocated; with true it must have come from new
// and may not be touched after the call.
void CompositionPass::DeleteThis(bool free) {
    Release();
    m_Defines.clear();
    m_VertexConstants.clear();
    m_PixelConstants.clear();
    m_VertexLocations.clear();
    m_PixelLocations.clear();
    ++m_ConstantChanges;
    m_Inputs.clear();
    if (free) delete this;
}

// Only stores the values. The target, screen rectangle and camera aspect follow at the next Init,
// and Release destroys the target of whichever channel is stored at that time.
void CompositionPass::SetTarget(int32_t outputChannel, int32_t cameraSlot, uint32_t width, uint32_t height) {
    m_OutputChannel = outputChannel;
    m_CameraSlot = cameraSlot;
    m_Width = width;
    m_Height = height;
}

void CompositionPass::SetVertexShaderSource(const char* file, const char* entry) {
    m_VertexShaderFile = file != nullptr ? file : "";
    m_VertexShaderEntry = entry != nullptr ? entry : "";
}

void CompositionPass::SetPixelShaderSource(const char* file, const char* entry) {
    m_PixelShaderFile = file != nullptr ? file : "";
    m_PixelShaderEntry = entry != nullptr ? entry : "";
}

// A repeated name replaces its value, and null becomes an empty one. A change reaches the shaders
// when they are next built.
void CompositionPass::SetDefine(const char* name, const char* value) {
    if (name == nullptr) return;
    m_Defines[name] = value != nullptr ? value : "";
}

void CompositionPass::ClearDefines() { m_Defines.clear(); }

// For 1280 by 720 the text is "float2(1.0 / 1280, 1.0 / 720)"; the division is left to the shader
// compiler, so no digits are lost in the text.
std::string CompositionPixelSizeText(uint32_t width, uint32_t height) {
    return "float2(1.0 / " + std::to_string(width) + ", 1.0 / " + std::to_string(height) + ")";
}

// The address is kept, not the value: the float must stay alive while it is registered. A name
// added after BuildShaders needs another build, since handles and slot counts are fixed there.
void CompositionPass::RegisterVertexConstant(const char* name, float* location) {
    if (!CompositionRegister(&m_VertexConstants, name, location, "vertex")) return;
    CompositionListLocations(m_VertexConstants, &m_VertexLocations);
    ++m_ConstantChanges;
}

void CompositionPass::RegisterPixelConstant(const char* name, float* location) {
    if (!CompositionRegister(&m_PixelConstants, name, location, "pixel")) return;
    CompositionListLocations(m_PixelConstants, &m_PixelLocations);
    ++m_ConstantChanges;
}

bool CompositionPass::SetVertexConstant(const char* name, uint32_t bits) {
    return CompositionWrite(m_VertexConstants, name, bits);
}

bool CompositionPass::SetPixelConstant(const char* name, uint32_t bits) {
    return CompositionWrite(m_PixelConstants, name, bits);
}

float* CompositionPass::FindPixelConstant(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = m_PixelConstants.find(name);
    return found != m_PixelConstants.end() ? found->second : nullptr;
}

void CompositionPass::AddInput(KaTextureSurface* texture) { m_Inputs.push_back({texture, 3, 2}); }

void CompositionPass::AddInput(const CompositionPassInput& input) { m_Inputs.push_back(input); }

CompositionPassInput CompositionPass::GetInput(int32_t i) const {
    return i >= 0 && i < GetInputCount() ? m_Inputs[static_cast<size_t>(i)] : kCompositionNoInput;
}

int32_t CompositionPass::GetInputChannel() const {
    return m_Technique != nullptr ? m_Technique->GetInputChannel() : kCompositionDefaultInputChannel;
}

void CompositionPass::CreateTarget() {
    RenderChannel_CreateTarget(m_OutputChannel, static_cast<int32_t>(m_Width), static_cast<int32_t>(m_Height), 0);
}

void CompositionPass::Init() {
    // A pass with no technique makes its own target; otherwise the technique decides.
    if (m_Technique == nullptr || m_Technique->HasTargets()) CreateTarget();
    // For 1280 by 720 the screen offset is the centre, 640 and 360, and the camera's aspect is
    // half the ratio, about 0.889.
    const float width = static_cast<float>(m_Width), height = static_cast<float>(m_Height);
    KaEnv* env = RenderChannel_GetEnv(m_OutputChannel);
    if (KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr) {
        screen->SetRect(0.0f, 0.0f, width, height);
        screen->SetOffset(width * 0.5f, height * 0.5f);
    }
    // A target of height 0 has no aspect; the camera keeps its own.
    if (KaCamera* camera = CameraTable_GetCamera(m_CameraSlot); camera != nullptr && m_Height != 0)
        camera->SetAspect(width / height * 0.5f);
    // Built before the hook runs, so OnInitialized finds the program and its slots in place.
    BuildShaders();
    OnInitialized();
}

// Leaves the four pointers null, so releasing a program twice, as DeleteThis and then the
// destructor do, is harmless.
void CompositionReleaseProgram(KaPostShader* program) {
    CompositionReleaseObject(program->vertexShader);
    CompositionReleaseObject(program->vertexConstants);
    CompositionReleaseObject(program->pixelShader);
    CompositionReleaseObject(program->pixelConstants);
}

void CompositionSetStencil(KaEnv* env, int32_t compare, int32_t writeMode) {
    KaAttr* attr = env != nullptr ? env->CopyAttrOnWrite() : nullptr;
    if (attr == nullptr) return;
    attr->stencilFunction = compare;
    attr->stencilWriteMode = writeMode;
    attr->stencilReference = kCompositionMaskStencil;
    attr->stencilMask = 0xFFFFFFFFu;
}

void CompositionPass::ReleaseShaders() { CompositionReleaseProgram(&m_Program); }

// The macros point into the strings of m_Defines, so the array is good only while that map is
// unchanged. The pair of nulls ends the list, as D3DX expects. The pixel entry is a parameter, so
// other programs can be loaded with the same files and defines.
void CompositionPass::LoadProgram(KaPostShader* program, const char* pixelEntry) const {
    std::vector<D3DXMACRO> defines;
    defines.reserve(m_Defines.size() + 1);
    for (const auto& [name, value] : m_Defines) defines.push_back({name.c_str(), value.c_str()});
    defines.push_back({nullptr, nullptr});
    ShaderProgram_LoadVertexShader(program, m_VertexShaderFile.c_str(), m_VertexShaderEntry.c_str(), defines.data());
    ShaderProgram_LoadPixelShader(program, m_PixelShaderFile.c_str(), pixelEntry, defines.data());
}

void CompositionPass::BuildShaders() {
    ReleaseShaders();
    LoadProgram(&m_Program, m_PixelShaderEntry.c_str());
    // Clears all slots, as the resolving below fills only as many as there are names and would
    // leave handles of an earlier build in the rest.
    std::memset(m_Program.vertexHandles, 0, sizeof m_Program.vertexHandles);
    std::memset(m_Program.pixelHandles, 0, sizeof m_Program.pixelHandles);
    CompositionResolveHandles(m_VertexConstants, m_Program.vertexConstants, m_Program.vertexHandles);
    CompositionResolveHandles(m_PixelConstants, m_Program.pixelConstants, m_Program.pixelHandles);
    m_VertexSlots = static_cast<int32_t>(m_VertexConstants.size());
    m_PixelSlots = static_cast<int32_t>(m_PixelConstants.size());
}

// Follows the present lists, while the handles date from the last build. If "a" and "c" were built
// and "b" is added, slot 1 holds the value of b but still the handle of c until BuildShaders runs
// again.
void CompositionPass::UpdateConstants() {
    CompositionCopyValues(m_VertexLocations, m_Program.vertexValues);
    CompositionCopyValues(m_PixelLocations, m_Program.pixelValues);
}

void CompositionPass::Draw() {
    // Inputs last for one draw: those added before this call are dropped, so SetupInputs has to
    // add them each time.
    m_Inputs.clear();
    SetupInputs();
    // Selected after SetupInputs, so the quad goes to the output channel even if that step
    // selected another.
    KaEnv* env = RenderChannel_Select(m_OutputChannel);
    if (env == nullptr) {
        VoPrintWarning("CompositionPass %d: channel %d has no environment", m_PassId, m_OutputChannel);
        return;
    }
    if (m_Inputs.empty()) {
        VoPrintWarning("CompositionPass %d: no input", m_PassId);
        return;
    }
    RecordQuads(env);
}

void CompositionPass::RecordQuads(KaEnv* env) { RecordQuad(env, &m_Program, m_VertexSlots, m_PixelSlots); }

// Needs at least one input, which Draw has checked, because the first is read without a test. The
// matrix push and pop and the primitive begin and end must stay paired on every path.
void CompositionPass::RecordQuad(KaEnv* env, const KaPostShader* program, int32_t vertexSlots,
                                 int32_t pixelSlots) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    env->PushMatrix();
    env->LoadMatrix(&identity);
    if (KaAttr* attr = env->CopyAttrOnWrite()) {
        // The quad covers the target whatever its depth surface holds, and leaves that depth as it
        // was.
        for (int32_t kind = 0; kind < 3; ++kind) {
            attr->depthTestOn[kind] = 0;
            attr->depthWriteOff[kind] = 1;
        }
    }
    KaPrimBegin();
    KaPrimSetShaderParamSlots(program, vertexSlots, pixelSlots);
    KaPrimSetType(21, 0);
    const CompositionPassInput& first = m_Inputs.front();
    KaPrimSetTexture(first.texture);
    KaPrimSetTexAddress(first.addressing);
    CompositionSetFilter(first.texture, first.filter);
    // The first input is the primitive's own texture and the rest go to stages numbered from 0, so
    // input 2 lands in stage 1. Inputs past the maximum are ignored, and only the first one's
    // addressing is used.
    const int32_t count = GetInputCount() < kCompositionPassMaxInputs ? GetInputCount() : kCompositionPassMaxInputs;
    if (count > 1) {
        KaPrimSetStageCount(count - 1);
        for (int32_t k = 1; k < count; ++k) {
            CompositionSetFilter(m_Inputs[static_cast<size_t>(k)].texture, m_Inputs[static_cast<size_t>(k)].filter);
            KaPrimSetStageTexture(m_Inputs[static_cast<size_t>(k)].texture, k - 1);
        }
    }
    // The device puts pixel centres on whole coordinates (Direct3D 9), half a pixel from the
    // quad's texel centres: moving the texture coordinates by half a target pixel has each pixel
    // read its own texel, so that a pass neither blends nor moves its input.
    const float halfU = m_Width != 0 ? 0.5f / static_cast<float>(m_Width) : 0.0f;
    // At a width of 1280 the shift is 0.5 / 1280, about 0.00039, so u runs from 0.00039 to
    // 1.00039. A size of 0 gives no shift instead of a division by zero.
    const float halfV = m_Height != 0 ? 0.5f / static_cast<float>(m_Height) : 0.0f;
    KaPrimVertexPCT quad[4];
    // Bit 0 of i picks the right side and bit 1 the bottom, giving top left, top right, bottom
    // left, bottom right.
    for (int32_t i = 0; i < 4; ++i) {
        const bool right = (i & 1) != 0, bottom = (i & 2) != 0;
        quad[i] = {right ? static_cast<float>(m_Width) : 0.0f,
                   bottom ? static_cast<float>(m_Height) : 0.0f,
                   -1.0f,
                   (right ? 1.0f : 0.0f) + halfU,
                   (bottom ? 1.0f : 0.0f) + halfV,
                   0xFFFFFFFFu};
    }
    // The flag keeps a pass that fails every frame from repeating the warning; recording still
    // runs on to its end and pop.
    if (KaPrimAddVerticesPCT(quad, 4, 4, &identity) == 0 && !m_ReportedFullTempArea) {
        VoPrintWarning("CompositionPass %d (%s %s): the temporary area is full, the pass draws nothing", m_PassId,
                       m_PixelShaderFile.c_str(), m_PixelShaderEntry.c_str());
        m_ReportedFullTempArea = true;
    }
    KaPrimEnd();
    env->PopMatrix();
}

// Constants, defines and source names stay, so Init can bring the pass back.
void CompositionPass::Release() {
    ReleaseShaders();
    RenderChannel_DestroyTarget(m_OutputChannel);
}
