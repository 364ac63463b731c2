/*
 * Shared steps for setting up passes and feeding them channel images. A technique first has its
 * passes given a target and appended in list order, which is also their drawing order; each frame
 * a pass can then take a channel's colour or depth texture as input, or ask what an undrawn layer
 * was cleared to.
 */
#include "render/compositor/composition_pass_targets.h"

#include "app/display_mode.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"

void CompositionAppendPasses(CompositionTechnique* technique,
                             std::initializer_list<CompositionPassTarget> targets) {
    for (const CompositionPassTarget& target : targets) {
        target.pass->SetTarget(target.channel, target.cameraSlot, target.width, target.height);
        technique->AddPass(target.pass, -1);
    }
}

CompositionDisplaySize CompositionGetDisplaySize() {
    CompositionDisplaySize size{0, 0};
    App_GetDisplayModeSize(&size.width, &size.height);
    return size;
}

void CompositionAddChannelColour(CompositionPass* pass, int32_t channel, int32_t filter) {
    pass->AddInput(CompositionPassInput{RenderChannel_GetTexture(channel, 0), 3, filter});
}

// A non-null colour implies a non-null env, so the last call needs no check of its own. A clear
// colour of (0, 0, 0, 1) answers black but not transparent.
CompositionLayerClear CompositionGetLayerClear(int32_t channel) {
    const KaEnv* env = RenderChannel_GetEnv(channel);
    const float* colour = env != nullptr ? env->GetShownClearColour() : nullptr;
    if (colour == nullptr) return {};
    return {true, colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f, colour[3] == 0.0f,
            env->ClearShownWithDepth()};
}

void CompositionAddChannelDepth(CompositionPass* pass, int32_t channel) {
    pass->AddInput(CompositionPassInput{RenderChannel_GetDepthTexture(channel), 3, 2});
}
