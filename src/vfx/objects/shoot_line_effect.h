// ShootLineEffect: the snipe gun's aiming line, an effect stretched along its local +Z axis from a
// fixed point near the player's view through the player's aim reticle, in UI-camera space.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kShootLineCommonEffect[2] = {390, 391};
inline constexpr int32_t kShootLineLayer = 67;

// The UI camera's projection and the display size the reticle is measured in.
struct ShootLineView {
    float fovy;  // radians
    float aspect;
    float nearZ;
    float farZ;
    float width;
    float height;
};
// The line's local matrix: +Z turned towards the point where the reticle's view ray meets the far
// plane, placed at the origin.
D3DXMATRIX ShootLine_AimMatrix(const ShootLineView& view, float reticleX, float reticleY,
                               const D3DXVECTOR3& origin);

class ShootLineEffect : public PlixEffect {
public:
    explicit ShootLineEffect(int32_t player);

    // Turns the node towards the reticle's far-plane point, then runs the effect's Main.
    void Main() override;
    int32_t GetPlayer() const { return m_Player; }

private:
    int32_t m_Player;
};

// A started line under the UI camera node; the caller holds the construction reference. Null
// without a UI camera node.
ShootLineEffect* ShootLineEffect_Create(int32_t player);
