// CSky: the sky dome, a background that fades its colour on request and, in the first stage,
// turns slowly about the vertical axis. Skies draw whatever the manager's draw flag says, in the
// compositor's background channel (10) when there is a compositor.
#pragma once

#include <cstdint>

#include "render/background/background.h"

class KaCameraMotion;

class CSky : public CBackground {
public:
    CSky(int32_t id, KaObject3D* model, int32_t ownsModel);

    void Main() override;
    void Draw() override;

    // Fades from the current colour to (r, g, b, 1) over `frames` game frames; a fade that runs
    // restarts from where it is. Zero frames (or less) reach the colour at the next Main.
    void SetColorOffset(float r, float g, float b, float frames);

    int32_t IsFading() const { return m_FadeActive; }
    float GetTurnAngle() const { return m_TurnAngle; }
    const KaMatrix& GetTurnMatrix() const { return m_TurnMatrix; }

private:
    int32_t m_FadeActive = 0;
    float m_FadeStart[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_FadeTarget[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_FadeDuration = 0.0f;
    float m_FadeElapsed = 0.0f;
    float m_TurnAngle = 0.0f;
    KaMatrix m_TurnMatrix;
};

inline constexpr int32_t kSkyChannel = 10;

// Always under the scene root; the caller holds one reference. Null without a scene.
CSky* NewSky(int32_t id, KaObject3D* model, int32_t ownsModel, const KaVector& position,
             const SceneNodeRotation& rotation);

// Channel 10's camera follows channel 11's: same projection and direction, placed on the vertical
// axis at the game camera's height, with no far limit; the motion is multiplied in (by `frame`)
// while the camera control manager plays a motion. Nothing without both cameras.
void SkyCamera_Sync(KaCameraMotion* motion, float frame);
inline void SkyCamera_Update(KaCameraMotion* offsetMotion, float scale) {
    SkyCamera_Sync(offsetMotion, scale);
}
