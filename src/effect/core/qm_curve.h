// A key-frame curve: 28-byte key records with room to grow, bound to a controller that evaluates
// them, and the conversion of authored tangent handles into the controller's slope and weight.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_controller.h"

// One key (28 bytes), the layout of the key arrays of the effect data's curve records.
struct QmCurveKey {
    float value;      // 0
    float time;       // 4
    float inSlope;    // 8: in the effect data, the incoming handle's time extent
    float inWeight;   // 12: the incoming handle's value extent
    float outSlope;   // 16: the outgoing handle's time extent
    float outWeight;  // 20: the outgoing handle's value extent
    uint32_t extra;   // 24: moved with the key
};
static_assert(sizeof(QmCurveKey) == 28);

class QmCurve : public QmxBase {
public:
    // n keys (zeroed) with room for 2n; no storage for n <= 0 or when the block cannot be had.
    explicit QmCurve(int32_t n);
    ~QmCurve() override;
    QmCurve(const QmCurve&) = delete;
    QmCurve& operator=(const QmCurve&) = delete;

    // n zeroed keys before position (limited to the key count).
    int32_t InsertKeys(int32_t position, int32_t n);
    // Keys position ... position + n - 1 (limited to the last key); returns the number removed.
    int32_t RemoveKeys(int32_t position, int32_t n);

    int32_t GetKeyTime(int32_t key, float* out) const { return m_Controller.GetKeyTime(key, out); }
    int32_t GetKeyValue(int32_t key, float* out) const;
    void SetInterpolation(uint8_t mode) { m_Controller.SetInterpolation(mode); }
    void SetLoopMode(uint8_t mode) { m_Controller.SetLoopMode(mode); }

    // Tangents from authored handles (dx along time, dy along value).
    int32_t SetInHandle(int32_t key, float dx, float dy);
    int32_t SetOutHandle(int32_t key, float dx, float dy);

    int32_t SetInTangentStandard(int32_t key) { return SetAutoTangent(key, 0, true); }
    int32_t SetOutTangentStandard(int32_t key) { return SetAutoTangent(key, 0, false); }
    int32_t SetInTangentHalf(int32_t key) { return SetAutoTangent(key, 1, true); }
    int32_t SetOutTangentHalf(int32_t key) { return SetAutoTangent(key, 1, false); }
    int32_t SetInTangentDouble(int32_t key) { return SetAutoTangent(key, 2, true); }
    int32_t SetOutTangentDouble(int32_t key) { return SetAutoTangent(key, 2, false); }
    int32_t SetInTangentFlat(int32_t key) { return SetAutoTangent(key, 3, true); }
    int32_t SetOutTangentFlat(int32_t key) { return SetAutoTangent(key, 3, false); }

    // Slope of the straight line through the key's neighbours, weight 1.
    void GetLinearSlope(int32_t key, QmxTangent* out) const;
    // Acts only while clampMode is 0 or 1: mode 0 clamps *a and *b into [lower, upper], mode 1
    // raises *b to at least upper and *a to at least lower.
    void ClampRange(float* a, float* b, int32_t mode) const;

    QmxController& GetController() { return m_Controller; }
    const QmxController& GetController() const { return m_Controller; }
    QmCurveKey* GetKeys() const { return m_Keys; }
    int32_t GetKeyCount() const { return m_KeyCount; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetChannel() const { return m_Channel; }
    void SetChannel(int32_t channel) { m_Channel = channel; }
    void SetClamp(float lower, float upper, int32_t clampMode) {
        m_Lower = lower;
        m_Upper = upper;
        m_ClampMode = clampMode;
    }

private:
    void BindController();
    int32_t SetAutoTangent(int32_t key, int32_t kind, bool incoming);
    QmCurveKey* AllocKeys(int32_t count);

    QmxController m_Controller;
    QmCurveKey* m_Keys = nullptr;
    int32_t m_KeyCount = 0;
    int32_t m_Capacity = 0;
    int32_t m_Channel = 0;
    uint32_t m_Reserved[6] = {};
    float m_Upper = 0.0f;
    float m_Lower = 0.0f;
    int32_t m_ClampMode = 0;
};
