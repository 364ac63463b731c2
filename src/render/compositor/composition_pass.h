// One full-screen shader step of the post-processing compositor: a target-sized quad drawn into
// the pass's own render channel with a run-time built vertex and pixel shader, up to eight input
// textures and named scalar constants whose values live in the pass or its technique.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scenegfx/post/ka_post_shader.h"

class CompositionTechnique;
class KaEnv;
class KaTextureSurface;

struct CompositionPassInput {
    KaTextureSurface* texture;
    int32_t addressing;  // batch addressing bits: bit 1 clamps U, bit 0 clamps V
    int32_t filter;      // minification and magnification filter of the texture
};

inline constexpr int32_t kCompositionPassMaxInputs = 8;

// Releases both stages' shaders and constant tables and leaves them null.
void CompositionReleaseProgram(KaPostShader* program);
// Whether both stages of the program loaded.
inline bool CompositionProgramLoaded(const KaPostShader& program) {
    return program.vertexShader != nullptr && program.pixelShader != nullptr;
}

// Attribute stencil codes: compare "equal" and "always"; write modes "keep" and "replace". A
// masked pass marks its mask with kCompositionMaskStencil (the target's stencil is cleared to 0
// each frame).
inline constexpr int32_t kCompositionStencilEqual = 5;
inline constexpr int32_t kCompositionStencilAlways = 7;
inline constexpr int32_t kCompositionStencilKeep = 0;
inline constexpr int32_t kCompositionStencilReplace = 1;
inline constexpr int32_t kCompositionMaskStencil = 1;
// The stencil test of the quads recorded next into the environment, against kCompositionMaskStencil.
void CompositionSetStencil(KaEnv* env, int32_t compare, int32_t writeMode);

inline constexpr int32_t kCompositionDefaultInputChannel = 11;

// The texel size of a width x height image as HLSL text for a define, "float2(1.0 / W, 1.0 / H)":
// Shader Model 3 has no query of a texture's size.
std::string CompositionPixelSizeText(uint32_t width, uint32_t height);

class alignas(64) CompositionPass {
public:
    CompositionPass(CompositionTechnique* technique, int32_t passId);
    virtual ~CompositionPass();
    CompositionPass(const CompositionPass&) = delete;
    CompositionPass& operator=(const CompositionPass&) = delete;

    // Releases, then deletes itself when `free` is set.
    virtual void DeleteThis(bool free);
    // Screen, camera and shaders; the target too once the technique has its targets.
    virtual void Init();
    // The output channel's target of the pass's size.
    void CreateTarget();
    virtual void UpdateConstants();
    virtual void Draw();
    virtual void Release();

    void SetTarget(int32_t outputChannel, int32_t cameraSlot, uint32_t width, uint32_t height);
    void SetVertexShaderSource(const char* file, const char* entry);
    void SetPixelShaderSource(const char* file, const char* entry);
    void SetDefine(const char* name, const char* value);
    void ClearDefines();
    // Insert or replace; handles are resolved by the next BuildShaders (Init).
    void RegisterVertexConstant(const char* name, float* location);
    void RegisterPixelConstant(const char* name, float* location);
    // Writes the 32-bit pattern into the registered location: true, or false for an unknown name.
    bool SetVertexConstant(const char* name, uint32_t bits);
    bool SetPixelConstant(const char* name, uint32_t bits);
    // The location registered for the name, or null.
    float* FindPixelConstant(const char* name) const;
    void AddInput(KaTextureSurface* texture);
    void AddInput(const CompositionPassInput& input);
    // A copy of input i, or {null, 3, 2} out of range.
    CompositionPassInput GetInput(int32_t i) const;
    int32_t GetInputCount() const { return static_cast<int32_t>(m_Inputs.size()); }
    // The previous technique's last pass's output channel, or 11 without one.
    int32_t GetInputChannel() const;
    CompositionTechnique* GetTechnique() const { return m_Technique; }
    void BuildShaders();

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    int32_t GetPassId() const { return m_PassId; }
    int32_t GetOutputChannel() const { return m_OutputChannel; }
    int32_t GetCameraSlot() const { return m_CameraSlot; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    const KaPostShader& GetProgram() const { return m_Program; }
    const std::string& GetVertexShaderFile() const { return m_VertexShaderFile; }
    const std::string& GetVertexShaderEntry() const { return m_VertexShaderEntry; }
    const std::string& GetPixelShaderFile() const { return m_PixelShaderFile; }
    const std::string& GetPixelShaderEntry() const { return m_PixelShaderEntry; }
    const std::map<std::string, std::string>& GetDefines() const { return m_Defines; }
    // Counts the changes to the registered constants (a name added, a location replaced, all
    // cleared): registering again the names and locations registered at a count that still
    // holds changes nothing.
    uint32_t GetConstantChanges() const { return m_ConstantChanges; }

protected:
    // Appends this frame's inputs (at least one) and refreshes constant values.
    virtual void SetupInputs() = 0;
    virtual void OnInitialized() {}
    // Records this frame's quads into the selected channel: the pass's program over the target.
    virtual void RecordQuads(KaEnv* env);
    // One target-sized quad with the inputs, drawn by the program without depth test or writes.
    // The program has no constant handle past the first vertexSlots and pixelSlots of its stages.
    void RecordQuad(KaEnv* env, const KaPostShader* program, int32_t vertexSlots, int32_t pixelSlots);
    // Loads the pass's vertex shader and the given entry of its pixel-shader file, with its defines.
    void LoadProgram(KaPostShader* program, const char* pixelEntry) const;

private:
    void ReleaseShaders();

    // First, on the object's first line: what a frame's Update and Draw read of each pass.
    CompositionTechnique* m_Technique;
    std::vector<CompositionPassInput> m_Inputs;
    bool m_Enabled = true;
    // A full temporary area is said once: the pass misses every frame it stays full.
    bool m_ReportedFullTempArea = false;
    int32_t m_OutputChannel = -1;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    // The slots BuildShaders resolved handles into: the first ones of each stage.
    int32_t m_VertexSlots = 0;
    int32_t m_PixelSlots = 0;
    // The maps' locations in the maps' (the slots') order, for the copy every frame without a
    // walk of the maps' nodes.
    std::vector<float*> m_VertexLocations;
    std::vector<float*> m_PixelLocations;
    int32_t m_PassId;
    int32_t m_CameraSlot = -1;
    uint32_t m_ConstantChanges = 0;
    std::string m_VertexShaderFile = "PostProcessing";
    std::string m_VertexShaderEntry = "main";
    std::string m_PixelShaderFile;
    std::string m_PixelShaderEntry;
    std::map<std::string, std::string> m_Defines;
    // On a line boundary: a program with a few constants per stage reads four of its lines a frame.
    alignas(64) KaPostShader m_Program{};
    std::map<std::string, float*> m_VertexConstants;
    std::map<std::string, float*> m_PixelConstants;
};
