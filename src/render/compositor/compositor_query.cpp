/*
 * Answers questions about which channels the compositor reads and writes, without changing it.
 * Channel queries go to an installed callback if there is one, otherwise to the live manager; the
 * idle query uses the manager alone. The answers follow the links and enabled flags as they stand
 * at the call, so they describe the current frame only once the techniques have been linked.
 */
#include "render/compositor/compositor_query.h"

#include <algorithm>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"

namespace {

constexpr int32_t kCompositorSmaaType = 5;

CompositorChannelQuery g_CompositorChannelQuery = nullptr;

bool CompositorManagerChannels(CompositorChannels* out) {
    const CompositorManager* manager = CompositorMgr_Get();
    if (manager == nullptr) return false;
    const int32_t output = manager->GetOutputChannel();
    // With no enabled technique giving an output, the final image is the default input channel,
    // 11.
    out->finalChannel = output >= 0 ? output : kCompositionDefaultInputChannel;
    // The anti-aliasing input is the image its technique reads: the output of the enabled
    // technique before it, or the main scene.
    out->smaaInputChannel = -1;
    // The -1 set above stays when no such technique is listed; a listed one gives a channel
    // whether or not it is enabled.
    if (const CompositionTechnique* smaa = manager->FindTechnique(kCompositorSmaaType)) {
        const CompositionTechnique* previous = smaa->GetPrevious();
        const CompositionPass* last = previous != nullptr ? previous->GetLastPass() : nullptr;
        out->smaaInputChannel = last != nullptr ? last->GetOutputChannel() : kCompositionDefaultInputChannel;
    }
    return true;
}

// The passes of the next enabled technique after the one at `index`: they read its output.
CompositorReaders CompositorNextReaders(const CompositorManager* manager, int32_t index, int32_t output) {
    CompositorReaders readers;
    for (int32_t i = index + 1; i < manager->GetTechniqueCount(); ++i) {
        const CompositionTechnique* next = manager->GetTechniqueAt(i);
        if (next->IsEnabled() == 0) continue;
        for (int32_t k = 0; k < next->GetPassCount(); ++k) {
            const CompositionPass* pass = next->GetPass(k);
            if (!pass->IsEnabled()) continue;
            // Splits the readers by channel number and keeps the highest on each side. For output
            // 20, passes writing 14, 17 and 25 offer 17 to `before` and 25 to `after`; a pass
            // writing 20 itself counts as after.
            int32_t& latest = pass->GetOutputChannel() < output ? readers.before : readers.after;
            latest = std::max(latest, pass->GetOutputChannel());
        }
        // Stops at the first enabled technique, even if none of its passes is enabled, because
        // later ones are linked to it or to one behind it.
        break;
    }
    return readers;
}

}  // namespace

bool Compositor_QueryChannels(CompositorChannels* out) {
    // Stands in for a null `out`, so a caller can ask just for the result.
    CompositorChannels ignored{};
    if (out == nullptr) out = &ignored;
    return g_CompositorChannelQuery != nullptr ? g_CompositorChannelQuery(out) : CompositorManagerChannels(out);
}

void Compositor_SetChannelQuery(CompositorChannelQuery query) { g_CompositorChannelQuery = query; }

bool Compositor_IsChannelIdle(int32_t channel, int32_t* copyFrom, CompositorReaders* readers) {
    const CompositorManager* manager = CompositorMgr_Get();
    if (manager == nullptr) return false;
    for (int32_t i = 0; i < manager->GetTechniqueCount(); ++i) {
        const CompositionTechnique* technique = manager->GetTechniqueAt(i);
        if (technique->IsEnabled() == 0) continue;
        for (int32_t k = 0; k < technique->GetPassCount(); ++k) {
            const CompositionPass* pass = technique->GetPass(k);
            // The first enabled pass writing the channel decides the answer, and later writers are
            // not looked at. `copyFrom` must not be null; it and `readers` are written only when
            // the answer is true. A pass other than its technique's last gives -1, as only the
            // last one's target stands for the whole effect.
            if (!pass->IsEnabled() || pass->GetOutputChannel() != channel) continue;
            if (!technique->IsIdle()) return false;
            *copyFrom = pass == technique->GetLastPass() ? technique->GetInputChannel() : -1;
            if (readers != nullptr) *readers = CompositorNextReaders(manager, i, channel);
            return true;
        }
    }
    return false;
}
