/*
 * Maps a technique type id to a function that constructs its class. The id is the index into one
 * table, so the order of the rows is part of the contract: a row moved or left out would build the
 * wrong class for every id after it. Lookup and replacement share one range check and the same
 * mutable table, so a replacement holds for later lookups until another one is made.
 */
#include "render/compositor/compositor_factory.h"

#include "render/compositor/composition_technique.h"
#include "render/compositor/depth_of_field_technique.h"
#include "render/compositor/depth_technique.h"
#include "render/compositor/hdr_technique.h"
#include "render/compositor/material_glare_technique.h"
#include "render/compositor/scar_weapon_techniques.h"
#include "render/compositor/single_pass_techniques.h"
#include "render/compositor/smaa_technique.h"
#include "render/compositor/volume_light_technique.h"
#include "render/compositor/water_wave_technique.h"

namespace {

// Gives each class a plain function of the one signature the table stores. The class needs a
// constructor that takes the manager alone, and the caller owns the new object, which is not
// initialised here.
template <typename T>
CompositionTechnique* CompositorFactoryMake(CompositorManager* manager) {
    return new T(manager);
}

// One line per technique class; types without a line are skipped by the manager.
CompositionTechniqueFactory g_CompositorFactories[kCompositionTechniqueTypes] = {
    /* 0 HDR */ CompositorFactoryMake<HDRTechnique>,
    /* 1 ScarEmission */ CompositorFactoryMake<ScarEmissionTechnique>,
    /* 2 MaterialGlare */ CompositorFactoryMake<MaterialGlareTechnique>,
    /* 3 WeaponCompose */ CompositorFactoryMake<WeaponComposeTechnique>,
    /* 4 WaterWave */ CompositorFactoryMake<WaterWaveTechnique>,
    /* 5 SMAA */ CompositorFactoryMake<SMAATechnique>,
    /* 6 Sepia */ CompositorFactoryMake<SepiaTechnique>,
    /* 7 RadialBlur */ CompositorFactoryMake<RadialBlurTechnique>,
    /* 8 ColorFilter */ CompositorFactoryMake<ColorFilterTechnique>,
    /* 9 SoftParticles */ CompositorFactoryMake<SoftParticlesTechnique>,
    /* 10 DepthOfField */ CompositorFactoryMake<DepthOfFieldTechnique>,
    /* 11 Border */ CompositorFactoryMake<BorderTechnique>,
    /* 12 VolumeLight */ CompositorFactoryMake<VolumeLightTechnique>,
    /* 13 Refraction */ CompositorFactoryMake<RefractionTechnique>,
    /* 14 Depth */ CompositorFactoryMake<DepthTechnique>,
};

bool CompositorFactoryInRange(int32_t type) { return type >= 0 && type < kCompositionTechniqueTypes; }

}  // namespace

CompositionTechniqueFactory CompositorFactory_Find(int32_t type) {
    // The range test comes before the indexing, so an id such as -1 or 15 gives null and does not
    // read past the table.
    return CompositorFactoryInRange(type) ? g_CompositorFactories[type] : nullptr;
}

CompositionTechniqueFactory CompositorFactory_Replace(int32_t type, CompositionTechniqueFactory factory) {
    if (!CompositorFactoryInRange(type)) return nullptr;
    // Hand the returned factory back to this function to restore the row. A null factory is stored
    // as given and makes the type count as one without a class.
    const CompositionTechniqueFactory previous = g_CompositorFactories[type];
    g_CompositorFactories[type] = factory;
    return previous;
}
