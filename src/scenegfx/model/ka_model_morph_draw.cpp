/*
 * Turns morph weights into blended vertices and submits the result with a model's pose. A holder
 * needs a work object first, built by its SetTarget; without one the functions here return having
 * done nothing. For a motion-driven morph, evaluation at a frame fills the weights and goes
 * straight on to the blend, and the draw then only reads the work.
 */
#include "scenegfx/model/ka_model_morph_draw.h"

#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/morph/xw_morph_blend.h"
#include "xw/motion/xw_motion_channels.h"

namespace {

constexpr uint32_t kMorphSkipInstanceBit = 0x2;  // draw-flag bit 33: bit 1 of the high word

void MorphDrawWork(const KaMorphHolder* morph, const KaPoseResult* pose, const XwObjectInstance* instance) {
    const XwObject* work = morph != nullptr ? morph->GetWork() : nullptr;
    if (work == nullptr || pose == nullptr) return;
    const uint64_t flags = KaGetDrawFlags();
    const auto mode = uint32_t(flags);
    const auto options = uint32_t(flags >> 32);
    const uint32_t mask = KaGetDrawGroupMask();
    // The high word of the draw flags is the options word: flags 0x200000000 give options 0x2, and
    // the whole work object is drawn even when an instance is given.
    if (instance == nullptr || (options & kMorphSkipInstanceBit)) {
        xwDrawObject(work, pose->palette.get(), pose->nodeFlags.get(), mask, mode, options);
        return;
    }
    // With an instance the draw is split in two: the object call loses bit 0x200 of the group
    // mask, the instance-mesh call loses bit 0x100 of the mode.
    xwDrawObject(work, pose->palette.get(), pose->nodeFlags.get(), mask & ~0x200u, mode, options);
    xwDrawObjectInstanceMeshes(instance, nullptr, pose->nodeFlags.get(), mask, mode & ~0x100u, options);
}

}  // namespace

void KaModelBlendMorph(const KaMorphHolder* morph, const KaPoseResult*) {
    if (morph == nullptr || morph->GetWork() == nullptr) return;
    // The base is the object the work was built from, not GetModelObject(), which SetObject may
    // have changed since.
    xwBlendMorphTargets(morph->GetWork(), morph->GetWorkSource(), morph->GetTargets(), morph->GetWeights(),
                        XW_BLEND_ALL_COMPONENTS);
}

void KaModelEvalMorphMotion(KaMorphMotion* morphMotion, float frame, const KaPoseResult* pose) {
    if (morphMotion == nullptr || morphMotion->GetWork() == nullptr || morphMotion->GetMotion() == nullptr)
        return;
    xwEvalMorphMotion(morphMotion->GetWeights(), morphMotion->GetTargets(), morphMotion->GetMotion(), frame);
    KaModelBlendMorph(morphMotion, pose);
}

void KaModelDrawMorph(const KaMorph* morph, const KaPoseResult* pose, const XwObjectInstance* instance) {
    MorphDrawWork(morph, pose, instance);
}

void KaModelDrawMorphMotion(const KaMorphMotion* morphMotion, const KaPoseResult* pose,
                            const XwObjectInstance* instance) {
    MorphDrawWork(morphMotion, pose, instance);
}
