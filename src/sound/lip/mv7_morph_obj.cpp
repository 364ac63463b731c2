/*
 * Attaches a new morph to a 3D object and keeps a local array of weights for it. SetWeight() and
 * UpdateFromLipData() change only that array; Apply() must follow to pass the weights to the
 * morph. If binding fails, all three do nothing.
 */
#include "sound/lip/mv7_morph_obj.h"

#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/lip/mv7_lip_data.h"

Mv7MorphObj::Mv7MorphObj(KaObject3D* object, KaMorphTarget* targets) {
    if (object != nullptr && targets != nullptr) {
        m_Morph = new KaMorph();
        if (!m_Morph->IsFailed()) {
            object->SetMorph(m_Morph);
            m_Morph->SetTarget(targets);
            m_Targets = targets;
            m_WeightCount = MV7_MORPH_WEIGHTS;
            for (float& w : m_Weights) w = 0.0f;
            AddFlags(VO_FLAG_READY);
            return;
        }
    }
    AddFlags(VO_FLAG_FAILED);
}

Mv7MorphObj::~Mv7MorphObj() {
    if (m_Morph != nullptr) m_Morph->Release();
    m_Morph = nullptr;
    m_Tag = VO_TAG_DEAD;
}

void Mv7MorphObj::SetWeight(int32_t index, float value) {
    if (!IsBound() || index < 0 || index >= m_WeightCount) return;
    m_Weights[index] = value;
}

float Mv7MorphObj::GetWeight(int32_t index) const {
    return index >= 0 && index < MV7_MORPH_WEIGHTS ? m_Weights[index] : 0.0f;
}

void Mv7MorphObj::UpdateFromLipData(float frame) {
    if (!IsBound() || m_LipData == nullptr) return;
    const int32_t tracks = m_LipData->GetTrackCount();
    // With fewer tracks than weights, the remaining weights keep their values; surplus tracks are
    // ignored.
    for (int32_t i = 0; i < tracks && i < m_WeightCount; ++i) m_Weights[i] = m_LipData->Evaluate(frame, i);
}

void Mv7MorphObj::Apply() {
    if (!IsBound()) return;
    for (int32_t i = 0; i < m_WeightCount; ++i) m_Morph->SetWeight(i, m_Weights[i]);
}
