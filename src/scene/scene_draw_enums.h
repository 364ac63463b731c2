// Scene draw-setting slots and shadow flags. Stage scripts name them by the enumerators' own names.
#pragma once

namespace scene {

// Slots of the scene draw settings.
enum SceneDrawSetting : int {
    SDS_SHADOW = 0,
    SDS_MATERIAL_PALETTE_ENABLE,
    SDS_MATERIAL_PALETTE_ID,
    SDF_MAX,
};

// Shadow flags (bits: receiver and caster of shadow maps 0 and 1).
enum SceneShadowFlag : int {
    SSF_NONE = 0,
    SSF_SHADOWRECEIVER0,
    SSF_SHADOWCASTER0,
    SSF_SHADOWRECEIVER1 = 4,
    SSF_SHADOWCASTER1 = 8,
    SSF_MAX,
};

}  // namespace scene
