// Volume light (technique type 12): a half-size light image, one screen-space beam per player
// drawn from it from the light source on the gun towards the aim point, and both beams added to
// the input image in channel 42. The players' guns feed the beams every frame.
#pragma once

#include <cstdint>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"

class KaTextureSurface;

inline constexpr int32_t kVolumeLightBank = 12;
inline constexpr int32_t kVolumeLightModel = 5;

class VLDrawLightPass : public CompositionPass {
public:
    explicit VLDrawLightPass(CompositionTechnique* technique);
    ~VLDrawLightPass() override;
    void UpdateConstants() override;

    KaTextureSurface* GetLightTexture() const { return m_LightTexture; }

    float lightSourcePosX = 0.0f, lightSourcePosY = 0.0f;
    float lightSourcePosX2 = 0.0f, lightSourcePosY2 = 0.0f;
    float renderTargetWidth = 0.0f, renderTargetHeight = 0.0f;

protected:
    // Takes texture 0 of the bank's model on first use; without it the input is null (untextured)
    // and the next frame tries again.
    void SetupInputs() override;

private:
    KaTextureSurface* m_LightTexture = nullptr;
    bool m_MissingLogged = false;
};

// One player's beam.
class VLVolumeLightPass : public CompositionPass {
public:
    VLVolumeLightPass(CompositionTechnique* technique, int32_t passId);
    void UpdateConstants() override;

    float renderTargetWidth = 0.0f, renderTargetHeight = 0.0f;
    float lightSourcePosX = 0.0f, lightSourcePosY = 0.0f;
    float spotLightDirX = 0.0f, spotLightDirY = 0.0f;
    float spotLightMaxAngle = 0.0f;
    float intensity = 2.0f;
    float scaleAttenuation = 20.0f;
    float maxRadius = 0.0f;
    int32_t beamEnabled = 1;

protected:
    // A beam switched off draws with radius 0.
    void SetupInputs() override;
};

class VLVolumeLightP1Pass : public VLVolumeLightPass {
public:
    explicit VLVolumeLightP1Pass(CompositionTechnique* technique);
    ~VLVolumeLightP1Pass() override;
};

class VLVolumeLightP2Pass : public VLVolumeLightPass {
public:
    explicit VLVolumeLightP2Pass(CompositionTechnique* technique);
    ~VLVolumeLightP2Pass() override;
};

class VLComposePass : public CompositionPass {
public:
    explicit VLComposePass(CompositionTechnique* technique);

    float volumeLightIntensity = 1.0f;

protected:
    void SetupInputs() override;
};

class VolumeLightTechnique : public CompositionTechnique {
public:
    explicit VolumeLightTechnique(CompositorManager* manager) : CompositionTechnique(manager, 12) {}
    // Its passes read this frame's images alone.
    int32_t FramesToSettle() const override { return 0; }

protected:
    void BuildPasses() override;
};

// The existing passes, or null.
VLDrawLightPass* VolumeLight_GetDrawLightPass();
VLVolumeLightPass* VolumeLight_GetBeamPass(int32_t player);

// Feeding functions: player 0 or 1; any other player, or no technique, changes nothing.
void VolumeLight_SetBeamEnabled(int32_t player, int32_t enabled);
void VolumeLight_SetSpotDirection(int32_t player, float x, float y);
// Normalised screen coordinates, x from the left and y from the top.
void VolumeLight_SetLightSourcePos(int32_t player, float x, float y);
// Pixels from the light source to the aim point.
void VolumeLight_SetMaxRadius(int32_t player, float radius);

inline void VolumeLight_SetPlayerOn(int32_t player, int32_t on) {
    VolumeLight_SetBeamEnabled(player, on);
}
inline void VolumeLight_SetPlayerPoint(int32_t player, float x, float y) {
    VolumeLight_SetLightSourcePos(player, x, y);
}
inline void VolumeLight_SetPlayerLength(int32_t player, float length) {
    VolumeLight_SetMaxRadius(player, length);
}
inline void VolumeLight_SetPlayerDirection(int32_t player, float x, float y) {
    VolumeLight_SetSpotDirection(player, x, y);
}
