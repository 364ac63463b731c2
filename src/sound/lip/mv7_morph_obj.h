// Binds a morph to a 3D object and drives its five mouth-shape weights from lip-sync curves.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class KaObject3D;
class KaMorph;
class KaMorphTarget;
class Mv7LipData;

inline constexpr int32_t MV7_MORPH_WEIGHTS = 5;

class Mv7MorphObj : public VoBase {
public:
    // Unbound (failed flag) unless both are given and the morph was created.
    Mv7MorphObj(KaObject3D* object, KaMorphTarget* targets);
    ~Mv7MorphObj() override;

    void SetLipData(const Mv7LipData* lipData) { m_LipData = lipData; }
    void SetWeight(int32_t index, float value);
    float GetWeight(int32_t index) const;
    int32_t GetWeightCount() const { return m_WeightCount; }
    void UpdateFromLipData(float frame);
    void Apply();
    KaMorph* GetMorph() const { return m_Morph; }

private:
    bool IsBound() const { return IsReady(); }

    int32_t m_WeightCount = 0;
    float m_Weights[MV7_MORPH_WEIGHTS] = {};
    KaMorph* m_Morph = nullptr;
    KaMorphTarget* m_Targets = nullptr;
    const Mv7LipData* m_LipData = nullptr;
};
