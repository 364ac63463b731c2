// One post-processing effect of the compositor: an ordered list of owned passes identified by a
// technique type id (0..14). The manager links each enabled technique to the enabled one before
// it (`previous`), which is where its passes read their input image.
#pragma once

#include <cstdint>
#include <vector>

class CompositionPass;
class CompositorManager;

inline constexpr int32_t kCompositionTechniqueTypes = 15;

class CompositionTechnique {
public:
    CompositionTechnique(CompositorManager* manager, int32_t type);
    virtual ~CompositionTechnique();
    CompositionTechnique(const CompositionTechnique&) = delete;
    CompositionTechnique& operator=(const CompositionTechnique&) = delete;

    // Deletes every pass; deletes itself when `free` is set.
    virtual void DeleteThis(bool free);
    // BuildPasses, then Init of every pass in list order.
    virtual void Init();
    // UpdateConstants / Draw of every enabled pass in list order.
    virtual void Update();
    virtual void Draw();
    // Release of every pass, enabled or not.
    virtual void Release();
    virtual void SetEnabled(int32_t enabled) { m_Enabled = enabled; }
    // Makes the passes' targets, once: at the first Draw (a technique never drawn holds no render
    // target) or earlier for a technique that writes them when it is switched on.
    void MakeTargets();
    bool HasTargets() const { return m_HasTargets; }

    // Inserts at position (-1 or past the end: append); the technique owns the pass.
    void AddPass(CompositionPass* pass, int32_t position);
    CompositionPass* GetPass(int32_t i) const;
    CompositionPass* FindPass(int32_t passId) const;
    CompositionPass* GetLastPass() const;
    int32_t GetPassCount() const { return static_cast<int32_t>(m_Passes.size()); }
    // The type's name, "" outside 0..14.
    const char* GetName() const;
    // The first pass that has the name, vertex constant before pixel constant; false when none.
    bool SetConstant(const char* name, uint32_t bits);
    // Whether, at the channel flush, this frame's passes would give back their input image
    // unchanged (the layer they lay over holds nothing): the flush then copies the input to the
    // last pass's target instead of drawing the passes.
    virtual bool IsIdle() const { return false; }
    // Whether this frame's picture depends on this frame's inputs alone: no pass reads an output
    // of an earlier frame (an adaptation, an after-image). A still scene may then be shown again.
    virtual bool KeepsNoPicture() const { return false; }
    // The frames this technique's picture takes to reach a fixed point once its input stands
    // still: 0 when no pass reads an output of an earlier frame, -1 when it may never get there.
    virtual int32_t FramesToSettle() const { return KeepsNoPicture() ? 0 : -1; }
    // The channel the technique's image comes from: the previous enabled technique's output,
    // else the main scene.
    int32_t GetInputChannel() const;

    CompositorManager* GetManager() const { return m_Manager; }
    int32_t IsEnabled() const { return m_Enabled; }
    int32_t GetViewerFlag() const { return m_ViewerFlag; }
    void SetViewerFlag(int32_t flag) { m_ViewerFlag = flag; }
    int32_t GetType() const { return m_Type; }
    CompositionTechnique* GetPrevious() const { return m_Previous; }
    void SetPrevious(CompositionTechnique* previous) { m_Previous = previous; }

protected:
    // Creates the passes, sets their targets and appends them.
    virtual void BuildPasses() = 0;

private:
    CompositorManager* m_Manager;
    int32_t m_Enabled = 1;
    bool m_HasTargets = false;
    int32_t m_ViewerFlag = 0;
    int32_t m_Type;
    std::vector<CompositionPass*> m_Passes;
    CompositionTechnique* m_Previous = nullptr;
};
