// The post-processing compositor: a task owning the techniques in their running order and the
// render targets several of them share. Pre links each enabled technique to the enabled one
// before it, Main updates the enabled techniques' constants, Draw records their passes.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"

class CompositionTechnique;

class CompositorManager : public MlTask {
public:
    // Creates the shared targets and registers with the render-target viewer.
    explicit CompositorManager(MlTask* parent);
    // The viewer, every technique (in list order), then the shared targets.
    ~CompositorManager() override;

    void Pre() override { LinkTechniques(); }
    void Main() override { UpdateTechniques(); }
    void Draw() override { DrawTechniques(); }

    void LinkTechniques();
    void UpdateTechniques();
    void DrawTechniques();

    // Builds and initialises the class of the type and inserts it at position (-1: the end).
    // A type already listed is not built again: the listed technique is answered. Null for a
    // type without a class.
    CompositionTechnique* AddTechnique(int32_t type, int32_t position);
    CompositionTechnique* FindTechnique(int32_t type) const;
    CompositionTechnique* GetTechniqueAt(int32_t i) const;
    int32_t GetTechniqueCount() const { return static_cast<int32_t>(m_Techniques.size()); }
    void DisableAll();
    // The last enabled technique's last pass's channel; -1 for an empty list, nothing enabled
    // or a last enabled technique without passes.
    int32_t GetOutputChannel() const;
    void RemoveAllTechniques();
    void RemoveTechnique(int32_t type);

private:
    std::vector<CompositionTechnique*> m_Techniques;
};

// The manager while it exists, else null.
CompositorManager* CompositorMgr_Get();
// Constructs the manager under the parent when none exists; answers the instance.
CompositorManager* CompositorMgr_Create(MlTask* parent);
bool CompositorMgr_Exists();

// Nothing without the manager or a technique of the type.
void CompositorMgr_EnableTechnique(int32_t type);
void CompositorMgr_DisableTechnique(int32_t type);
// The game manager's switch: enabled non-zero enables.
void CompositorMgr_EnableTechnique(int32_t type, int32_t enabled);
// The value is the 32-bit pattern of a float.
void CompositorMgr_SetConstant(int32_t type, const char* name, uint32_t bits);

// The boot's and the game manager's calls (nothing without the manager).
void CompositorManager_AddTechnique(int32_t type, int32_t position);
void CompositorManager_DisableAll();
inline void CompositorManager_Reset() { CompositorManager_DisableAll(); }
