// A running scene for the effect objects: the scene graphics layer with an effect-runtime heap and
// the runtime started (the logging node type registered), the 74 render channels, the camera table,
// the script manager, the pause manager, a stepping frame clock, the light manager, a scene manager
// (scene root, camera nodes, effect manager) and a bank folder whose bank 2 holds effect data sets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "support/effect/logging_node.h"
#include "datakit/scene_data_writer.h"

class KaContainer;
class MlTask;
class MlTaskSystem;

namespace testsupport {

class BankFolder;
class LayerSession;

// A data set of one tree whose root makes a child living `childLife` frames and then finishes
// the effect (-1: plays on). Data ids: root `id`, child `id` + 100.
std::vector<uint8_t> FinishingEffectSet(int32_t id, float childLife);
// A data set of one tree that plays on (its root's core never ends it).
std::vector<uint8_t> EndlessEffectSet(int32_t id);

class EffectRig {
public:
    // userParamCount: the user parameter vectors of every environment.
    explicit EffectRig(int32_t userParamCount = 4);
    ~EffectRig();
    EffectRig(const EffectRig&) = delete;
    EffectRig& operator=(const EffectRig&) = delete;

    // Writes bank 2 with each set at its entry index (missing indices are small plain entries)
    // and loads it, once per rig; true when loaded.
    bool LoadCommonBank(const std::map<int32_t, std::vector<uint8_t>>& sets);
    // Loads a bank file's bytes as bank 2, once per rig; true when loaded.
    bool LoadCommonBankBytes(const std::vector<uint8_t>& bytes);
    KaContainer* Data(int32_t index) const;

    // Pre, Main, Draw and Post of the task tree (the scene walk), then channel entries dropped.
    void Frame();
    // The two halves of Frame, for rigs that flush the channels between them.
    void RunTaskPhases();
    void EndLayerFrame();
    void Frames(int32_t count);
    void SetDelta(float frames);
    // Deletes the task tree (and with it the scene and its effects) ahead of the rest, for tests
    // whose pools must outlive every effect but not the runtime.
    void ShutDownScene();

    MlTask* Root() const { return m_Root; }
    NodeLog& Log() { return m_Log; }
    BankFolder& Folder() { return *m_Folder; }

private:
    std::unique_ptr<LayerSession> m_Layer;
    std::unique_ptr<BankFolder> m_Folder;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    NodeLog m_Log;
};

}  // namespace testsupport
