// UIGatlingMarker: the allied cannons' marker, an effect on a node under the UI camera placed
// along the view direction of a fixed screen point.
#pragma once

#include <cstdint>

class PlixEffect;
class SceneNode;

inline constexpr int32_t kGatlingMarkerEffect = 352;
inline constexpr int32_t kGatlingMarkerLayer = 70;
// View-space depth of the marker's node.
inline constexpr float kGatlingMarkerDepth = -120.0f;

class UIGatlingMarker {
public:
    UIGatlingMarker();
    // Removes the effect from the scene.
    ~UIGatlingMarker();
    UIGatlingMarker(const UIGatlingMarker&) = delete;
    UIGatlingMarker& operator=(const UIGatlingMarker&) = delete;

    // The cannon's per-frame call.
    void Update();
    // The screen point (pixels) the marker sits on; (640, 320) until set.
    void SetPoint(float x, float y) {
        m_Point[0] = x;
        m_Point[1] = y;
    }
    float GetPointX() const { return m_Point[0]; }
    float GetPointY() const { return m_Point[1]; }

    // Recorded for the cannons; the marker does not use them.
    void SetState(int32_t state) { m_State = state; }
    void SetScale(int32_t index, float value);
    void SetFlag(int32_t flag) { m_Flag = flag; }

    int32_t GetState() const { return m_State; }
    float GetScale(int32_t index) const { return index >= 0 && index < 6 ? m_Scales[index] : 0.0f; }
    PlixEffect* GetEffect() const { return m_Effect; }
    bool IsEffectRunning() const { return m_Running != 0; }

private:
    int32_t m_State = 0;
    float m_Point[2] = {640.0f, 320.0f};
    float m_Scales[6] = {0.35f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Flag = 0;
    PlixEffect* m_Effect = nullptr;
    int32_t m_Running = 0;
};

// The partner cannons' name for the marker.
using CobotAimMarker = UIGatlingMarker;
