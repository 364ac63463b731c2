/*
 * Writes the layer before queueing, and queues the batch even when the channel has no environment.
 * A sort group of -2 is stored as 65534.
 */
#include "vfx/vfx_callback_batch.h"

#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"

void VfxSubmitCallbackBatch(int32_t channel, int16_t sortGroup, void (*callback)()) {
    if (KaEnv* env = RenderChannel_GetEnv(channel)) env->CopyAttrOnWrite()->layer = static_cast<uint16_t>(sortGroup);
    RenderChannel_QueueCallbackBatch(channel, 1, callback);
}
