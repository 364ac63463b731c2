/*
 * Ends a stage's effects by calling each one's own remover in turn; nothing is kept here, so this
 * list is the sole record of what goes.
 */
#include "vfx/objects/stage_effect_removers.h"

#include "render/light/volume_light_mask.h"
#include "vfx/objects/battlefield_explosion.h"
#include "vfx/objects/fly_dust_effect.h"
#include "vfx/objects/jump_sea_effect.h"
#include "vfx/objects/light_updaters.h"
#include "vfx/objects/paper_effect.h"
#include "vfx/objects/sea_light_effect.h"

void StageEffects_RemoveAll() {
    PaperEffect_Remove();
    FlyDustEffect_Remove();
    VolumeLightMask_Remove();
    JumpSeaEffect_Remove();
    FollowCameraLightUpdaterObj_Remove();
    SeaLight_Destroy();
    BattleFieldExplosion_Remove();
}
