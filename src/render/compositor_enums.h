// Post-processing technique numbers. Stage scripts name them by the enumerators' own names.
#pragma once

namespace render {

// Post-processing technique numbers.
enum TechniqueNo : int {
    TN_HDR = 0,
    TN_ScarEmission,
    TN_MaterialGlare,
    TN_WeaponCompose,
    TN_WaterWave,
    TN_SMAA,
    TN_Sepia,
    TN_RadialBlur,
    TN_ColorFilter,
    TN_SoftParticles,
    TN_DepthOfField,
    TN_Border,
    TN_VolumeLight,
    TN_Refraction,
    TN_Depth,
    TN_MAX,
};

}  // namespace render
