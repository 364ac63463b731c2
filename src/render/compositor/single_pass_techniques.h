// The compositor techniques of one full-screen pass each: highlight border, colour filter, radial
// blur, refraction, sepia and soft particles. Every pass reads the input image first; the
// constants are float fields of the pass registered under their shader names.
#pragma once

#include <cstdint>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

// Outline of the objects drawn a second time into channel 55, where they lie in front of the
// scene depth. Inputs: image, depth of 11, colour of 55, depth of 55.
// A copy quad first gives every pixel the image, which is what the outline gives the pixels
// without a marked border texel where it looks; a mask quad marks the others in the target's
// stencil, and the outline quad shades the marked pixels only: a software rasterizer skips the
// blocks that fail an early stencil test, where a discarding shader would run to its end.
// Without the mask or the copy program the outline quad draws alone, unmasked, with the same
// result.
class BorderPass : public CompositionPass {
public:
    explicit BorderPass(CompositionTechnique* technique);
    ~BorderPass() override;
    void Release() override;

    const KaPostShader& GetMaskProgram() const { return m_MaskProgram; }
    const KaPostShader& GetImageProgram() const { return m_ImageProgram; }

protected:
    void SetupInputs() override;
    // Builds the mask and copy programs with the pass's definitions.
    void OnInitialized() override;
    void RecordQuads(KaEnv* env) override;

private:
    void ReleaseMaskPrograms();

    KaPostShader m_MaskProgram{};
    KaPostShader m_ImageProgram{};
};

class BorderTechnique : public CompositionTechnique {
public:
    explicit BorderTechnique(CompositorManager* manager);
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    ~BorderTechnique() override;
    // Forces the game camera's near distance, then the constant upload.
    void Update() override;
    // No border drawn: its depth lies at the far plane, so no pixel is covered or next to one.
    bool IsIdle() const override;
    // ENEMY_BORDER_WIDTH as read at construction; the shader takes no width.
    float GetBorderWidth() const { return m_BorderWidth; }

protected:
    void BuildPasses() override;

private:
    float m_BorderWidth = 0.0f;
};

class ColorFilterPass : public CompositionPass {
public:
    explicit ColorFilterPass(CompositionTechnique* technique);
    // Rebuilds the shaders when the colour-space switch changed since the last build.
    void UpdateConstants() override;
    void SetColorSpace(int32_t colorSpace) { m_ColorSpace = colorSpace; }
    int32_t GetColorSpace() const { return m_ColorSpace; }

    float red = 1.0f, green = 1.0f, blue = 1.0f;
    float brightness = 0.0f, contrast = 0.1f, gamma = 1.0f, saturation = 0.3f;

protected:
    void SetupInputs() override;

private:
    void DefineColorSpace();

    int32_t m_ColorSpace = 0;
    int32_t m_BuiltColorSpace = 0;
};

class ColorFilterTechnique : public CompositionTechnique {
public:
    explicit ColorFilterTechnique(CompositorManager* manager) : CompositionTechnique(manager, 8) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }

protected:
    void BuildPasses() override;
};

class RadialBlurPass : public CompositionPass {
public:
    explicit RadialBlurPass(CompositionTechnique* technique);

    float centerX = 0.5f, centerY = 0.5f, sampleDist = 0.4f, sampleStrength = 2.2f;

protected:
    void SetupInputs() override;
};

class RadialBlurTechnique : public CompositionTechnique {
public:
    explicit RadialBlurTechnique(CompositorManager* manager) : CompositionTechnique(manager, 7) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }

protected:
    void BuildPasses() override;
};

// Distorts the image by the refracting objects of channel 61; the two depth inputs are bound
// only while EnableDepthWritting is above one half.
class RefractionPass : public CompositionPass {
public:
    explicit RefractionPass(CompositionTechnique* technique);
    // Camera slot 56 takes the game camera's projection, then the constant upload.
    void UpdateConstants() override;

    float enableDepthWritting = 0.0f;

protected:
    void SetupInputs() override;
};

class RefractionTechnique : public CompositionTechnique {
public:
    explicit RefractionTechnique(CompositorManager* manager);
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }
    ~RefractionTechnique() override;

protected:
    void BuildPasses() override;
};

class SepiaPass : public CompositionPass {
public:
    explicit SepiaPass(CompositionTechnique* technique);

    float intensity = 0.12f, depth = 0.08f, rate = 0.0f;

protected:
    void SetupInputs() override;
};

class SepiaTechnique : public CompositionTechnique {
public:
    explicit SepiaTechnique(CompositorManager* manager) : CompositionTechnique(manager, 6) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }

protected:
    void BuildPasses() override;
};

// Composes the half-size particle layer of channel 13 over the image.
class SoftParticlesPass : public CompositionPass {
public:
    explicit SoftParticlesPass(CompositionTechnique* technique);

protected:
    void SetupInputs() override;
};

class SoftParticlesTechnique : public CompositionTechnique {
public:
    explicit SoftParticlesTechnique(CompositorManager* manager);
    ~SoftParticlesTechnique() override;
    // Channel 13's camera takes channel 11's projection and its clear colour becomes transparent
    // black, then the constant upload.
    void Update() override;
    // No particle drawn: the layer is transparent black.
    bool IsIdle() const override;
    // Composes its layer, a channel of the scene, over this frame's scene.
    bool KeepsNoPicture() const override { return true; }

protected:
    void BuildPasses() override;
};

// Sets the pass's target (display size) and appends it to the technique.
void SinglePassTechnique_AddPass(CompositionTechnique* technique, CompositionPass* pass, int32_t channel,
                                 int32_t cameraSlot);
// The colour texture of the pass's input image, with clamped addressing and linear filter.
void SinglePassTechnique_AddInputImage(CompositionPass* pass);
