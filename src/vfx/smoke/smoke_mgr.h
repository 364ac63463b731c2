// The smoke manager: a task that updates every smoke puff in Main, collects one particle per puff
// in Draw, sorts them back to front and builds the frame's vertex and index arrays, which its
// renderer draws in one call from render channel 11.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "vfx/smoke/smoke.h"
#include "vfx/smoke/smoke_puff_calls.h"

class SmokeRenderer;
struct KaMatrix;

// Takes the player gun's smoke puffs while it lives.
class SmokeMgr : public MlTask, public SmokePuffCalls {
public:
    static constexpr size_t kPoolLimit = 65536;
    // 65,536 vertices and 16-bit indices: the particles one draw can carry.
    static constexpr size_t kDrawLimit = 16384;

    explicit SmokeMgr(MlTask* parent);
    ~SmokeMgr() override;

    void Main() override;
    void Draw() override;

    // Appended unless the pool is full (dropped without a message).
    void AddParticle(const SmokeParticle& particle);
    // Takes ownership; null is ignored.
    void AddSmoke(Smoke* smoke);
    void SetViewMatrix(const KaMatrix* view);
    void BuildVertices();
    // One puff of the gun's trail: an under-water puff that moves along the shot in the game
    // camera's space, its ray offsets as the extra drift.
    void AddSmokePuff(const SmokePuffRequest& request) override;

    SmokeRenderer* GetRenderer() const { return m_Renderer.get(); }
    size_t GetPuffCount() const { return m_Puffs.size(); }
    const std::vector<SmokeParticle>& GetPool() const { return m_Pool; }

private:
    // Deletes finished puffs and calls Update or Emit on the others.
    void WalkPuffs(bool emit);

    std::unique_ptr<SmokeRenderer> m_Renderer;
    std::vector<SmokeParticle> m_Pool;
    std::vector<std::unique_ptr<Smoke>> m_Puffs;
};

extern SmokeMgr* g_SmokeMgr;

// The arrays of the last build; the draw callback reads them later in the frame.
const std::vector<SmokeVertex>& SmokeMgr_GetVertices();
const std::vector<uint16_t>& SmokeMgr_GetIndices();

void SmokeMgr_AddParticle(const SmokeParticle& particle);
