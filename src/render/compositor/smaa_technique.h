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

class DepthEdgeDetectionPass;

// The luma and colour detections: their quads are left out while the depth pass runs all three.
class SMAAImageEdgePass : public SMAAPass {
public:
    using SMAAPass::SMAAPass;

protected:
    void RecordQuads(KaEnv* env) override;
};

class LumaEdgeDetectionPass : public SMAAImageEdgePass {
public:
    explicit LumaEdgeDetectionPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

class ColorEdgeDetectionPass : public SMAAImageEdgePass {
public:
    explicit ColorEdgeDetectionPass(CompositionTechnique* technique);

protected:
    void AddInputs() override;
};

// Draws last into the edge target. With the all-in-one detection entry of the shader source it
// draws the edges of the three detections in one quad (what the three quads would leave there),
// reading the input image after the depth, and marks the pixels it writes in the stencil; the
// luma and colour passes record nothing then. Without that entry it draws the depth edges alone.
class DepthEdgeDetectionPass : public SMAAPass {
public:
    explicit DepthEdgeDetectionPass(CompositionTechnique* technique);
    ~DepthEdgeDetectionPass() override;
    void Release() override;

    // Whether this pass runs the three detections (enabled, with the all-in-one program).
    bool DetectsAll() const;
    const KaPostShader& GetDetectionProgram() const { return m_Detection; }

protected:
    void OnInitialized() override;
    void AddInputs() override;
    void RecordQuads(KaEnv* env) override;

private:
    KaPostShader m_Detection{};
};

// The depth pass of the technique when it runs the three detections, else null.
const DepthEdgeDetectionPass* SMAA_FindAllInOneDetection(const CompositionTechnique* technique);

// Edges, then the area and search tables of an SMAATechnique (edges only under another technique).
// Its target is cleared to zero weights each frame, so that the shader can skip (discard) the
// pixels without an edge. After the all-in-one detection it shades only the pixels that pass
// marked (its target's clear keeps the stencil they share).
class BlendWeightCalculationPass : public SMAAPass {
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
