// SMAA anti-aliasing (technique type 5): edge detection by luma, colour and depth into channel 63,
// blending weights from the edges and the area and search tables into 64, and neighbourhood
// blending of the input into 65. The shaders take everything from preprocessor definitions.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

class KaTextureSurface;

inline constexpr const char* kSMAAPresets[] = {"SMAA_PRESET_LOW", "SMAA_PRESET_MEDIUM", "SMAA_PRESET_HIGH",
                                               "SMAA_PRESET_ULTRA", "SMAA_PRESET_CUSTOM"};

// The passes' common input set-up: their channel's attributes, then the inputs.
class SMAAPass : public CompositionPass {
public:
    SMAAPass(CompositionTechnique* technique, int32_t passId, const char* vertexEntry, const char* pixelEntry);

protected:
    void SetupInputs() override;
    virtual void AddInputs() = 0;
};

// A pass whose shader discards most pixels: a mask quad (colour writes off) first marks the
// pixels its mask entry keeps in the target's stencil, and the pass's quad then shades the
// marked pixels only: a software rasterizer runs a discarding shader to its end, but skips the
// blocks that fail an early stencil test. The mask keeps at least the pixels the pass draws.
// Without the mask program the pass's quad draws alone, unmasked, with the same result.
class SMAAMaskedPass : public SMAAPass {
public:
    SMAAMaskedPass(CompositionTechnique* technique, int32_t passId, const char* vertexEntry, const char* pixelEntry,
                   const char* maskEntry);
    ~SMAAMaskedPass() override;
    void Release() override;

    const KaPostShader& GetMaskProgram() const { return m_MaskProgram; }

protected:
    // Builds the mask program with the pass's definitions.
    void OnInitialized() override;
    void RecordQuads(KaEnv* env) override;

private:
    std::string m_MaskEntry;
    KaPostShader m_MaskProgram{};
};

class LumaEdgeDetectionPass : public SMAAMaskedPass {
public:
    explicit LumaEdgeDetectionPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

class ColorEdgeDetectionPass : public SMAAMaskedPass {
public:
    explicit ColorEdgeDetectionPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

class DepthEdgeDetectionPass : public SMAAPass {
public:
    explicit DepthEdgeDetectionPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

// Edges, then the area and search tables of an SMAATechnique (edges only under another technique).
// Its target is cleared to zero weights each frame, so that the shader can skip (discard) the
// pixels without an edge; its mask keeps the edge pixels.
class BlendWeightCalculationPass : public SMAAMaskedPass {
public:
    explicit BlendWeightCalculationPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
    void AddInputs() override;
};

class NeighborhoodBlendingPass : public SMAAPass {
public:
    explicit NeighborhoodBlendingPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

class SMAATechnique : public CompositionTechnique {
public:
    explicit SMAATechnique(CompositorManager* manager) : CompositionTechnique(manager, 5) {}
    ~SMAATechnique() override;
    // New lookup textures (an earlier Init's are released first), then the base's Init.
    void Init() override;
    bool KeepsNoPicture() const override { return true; }

    KaTextureSurface* GetAreaTexture() const { return m_AreaTexture; }
    KaTextureSurface* GetSearchTexture() const { return m_SearchTexture; }
    const std::map<std::string, std::string>& GetDefines() const { return m_Defines; }
    int32_t GetPresetIndex() const { return m_PresetIndex; }

protected:
    // The five passes, then the definitions applied to each.
    void BuildPasses() override;

private:
    void ReleaseLookupTextures();
    void ApplyDefines();

    int32_t m_PresetIndex = 2;
    // Kept as given; nothing reads them.
    int32_t m_SettingA = 2;
    int32_t m_SettingB = 1;
    KaTextureSurface* m_AreaTexture = nullptr;
    KaTextureSurface* m_SearchTexture = nullptr;
    std::map<std::string, std::string> m_Defines;
};

// "float2(1.0 / W, 1.0 / H)".
std::string SMAA_PixelSizeText(uint32_t width, uint32_t height);
