// The light set an environment captures with every draw-list entry: an ambient light and up to
// eight lights, with the layer light slot each light is loaded into.
#pragma once

#include <cstdint>

class KaLight;
struct KaMatrix;

inline constexpr int32_t KA_ENV_LIGHT_SLOTS = 8;
// Bit 0 ambient, bits 2 to 9 lights 0 to 7.
inline constexpr uint32_t KA_ENV_LIGHT_MASK_ALL = 1023u;
// Shader slot of the first renumbered light (slot 1 is the ambient light's).
inline constexpr int32_t KA_ENV_LIGHT_FIRST_SHADER_SLOT = 3;

class KaEnvLightSet {
public:
    // Empty, every light enabled by the mask.
    KaEnvLightSet();

    // Stores light (or null) in slot 0 to 7 and re-types its record from its kind; other slots
    // are ignored.
    void SetLight(int32_t slot, KaLight* light);
    void SetAmbientLight(KaLight* light) { ambient = light; }
    // Gives the lights of kinds 2 to 7 consecutive shader slots from 3 in slot order.
    void Renumber();

    // Draw-time application into the layer's light slots with the view matrix for lighting:
    // slots 1-10 off, then the ambient light (mask bit 0) into slot 1 and light i (bit i + 2) into
    // its shader slot, for the bits also set in the light mask.
    void Load(const KaMatrix* view, uint32_t mask) const;
    // As Load, without loading the records or the view matrix.
    void Enable(uint32_t mask) const;

    uint32_t lightMask;
    KaLight* ambient;
    uint32_t unusedWord;
    KaLight* lights[KA_ENV_LIGHT_SLOTS];
    int32_t shaderSlots[KA_ENV_LIGHT_SLOTS];

private:
    void Apply(const KaMatrix* view, uint32_t mask, bool load) const;
};
