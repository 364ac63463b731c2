// Bank 12 for the volume light: six small models, model 5 with one texture (every pixel byte
// `fill`) when `textured`, without any otherwise.
#pragma once

#include "render/compositor/volume_light_technique.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/game/textured_model_bank.h"

namespace compositortest {

inline void LoadVolumeLightBank(testsupport::BankFolder& folder, bool textured, uint8_t fill) {
    testsupport::BankLists lists;
    for (int32_t model = 0; model < kVolumeLightModel; ++model) lists.push_back(testsupport::TexturedModelList(0));
    lists.push_back(testsupport::TexturedModelList(textured ? 1 : 0, fill));
    testsupport::LoadBankNow(folder, kVolumeLightBank, lists);
}

// Texture 0 of the banked light model, or null.
inline KaTextureUnit* LightModelUnit() {
    KaObject3D* model = DataMgr_GetModel(kVolumeLightBank, kVolumeLightModel);
    return model != nullptr && model->GetTexture() != nullptr ? model->GetTexture()->GetUnit(0) : nullptr;
}

}  // namespace compositortest
