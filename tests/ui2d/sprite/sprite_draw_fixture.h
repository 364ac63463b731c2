// A started scene layer with render channels 9 and 69 on environments of their own, the texture
// cache over it and the current screen layout at 13, for the sprite queue's tests: they queue
// entities, run the layer step and read the runs back from the environment's batch.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scenegfx/prim/ka_prim_batch.h"
#include "support/scenegfx/draw_fixture.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/texture_cache.h"

namespace spritetest {

// An entity that runs a probe when drawn and counts its deletions.
class ProbeEntity : public spr::Interface {
public:
    ProbeEntity(int32_t* deleted, std::function<void()> probe) : m_Deleted(deleted), m_Probe(std::move(probe)) {}
    ~ProbeEntity() override { ++*m_Deleted; }
    void Draw() override {
        if (m_Probe) m_Probe();
    }

private:
    int32_t* m_Deleted;
    std::function<void()> m_Probe;
};

// A sprite (for mask chains) that counts its deletions.
class CountedSprite : public spr::Sprite::Entity {
public:
    CountedSprite(int32_t* deleted, TextureEntry* entry, const spr::SourceRect& rect, const SpriteDrawFields& fields)
        : Entity(entry, rect, fields), m_Deleted(deleted) {}
    ~CountedSprite() override { ++*m_Deleted; }

private:
    int32_t* m_Deleted;
};

class SpriteDrawTest : public testsupport::LayerDrawTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A cache entry with a texture of w x h pixels (key distinct per call).
    TextureEntry* MakeEntry(uint32_t width, uint32_t height);
    // The runs of the batches the layer steps left in an environment, in order.
    static std::vector<const KaPrimRun*> Runs(const KaEnv* env);
    static const KaPrimStoredPCT* Vertices(const KaPrimRun* run) {
        return static_cast<const KaPrimStoredPCT*>(run->vertices);
    }
    // Draws one sprite block from its entry on layer 0 and returns the runs of channel 69.
    std::vector<const KaPrimRun*> DrawOne(const SpriteParam& param);

    KaEnv* m_OtherEnv = nullptr;  // channel 69; m_Env is channel 9
    uint32_t m_NextKey = 0x100;
};

}  // namespace spritetest
