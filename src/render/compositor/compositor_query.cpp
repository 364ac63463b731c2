#include "render/compositor/compositor_query.h"

namespace {

CompositorChannelQuery g_CompositorChannelQuery = nullptr;

bool CompositorManagerChannels(CompositorChannels*) {
    // The manager answers once it exists; until then there is nothing to present.
    return CompositorMgr_Get() != nullptr;
}

}  // namespace

CompositorManager* CompositorMgr_Get() { return nullptr; }

bool Compositor_QueryChannels(CompositorChannels* out) {
    CompositorChannels ignored{};
    if (out == nullptr) out = &ignored;
    return g_CompositorChannelQuery != nullptr ? g_CompositorChannelQuery(out) : CompositorManagerChannels(out);
}

void Compositor_SetChannelQuery(CompositorChannelQuery query) { g_CompositorChannelQuery = query; }
