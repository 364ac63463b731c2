// SceneMgr: the task that owns the scene tree (a root, a node that follows the game camera and
// one that follows the UI camera), creates a stage's object managers as its child tasks, drives
// the tree through the frame phases with pause handling, keeps the banks the scene asked to keep
// and holds the material palette and the draw flags that entities copy. One exists at a time,
// reached through g_SceneMgr and the free functions of scene_mgr_services.h.
#pragma once

#include <cstdint>
#include <set>

#include "framework/task/ml_task.h"
#include "scenegfx/math/ka_math_types.h"

class SceneNode;

inline constexpr int32_t kSceneMgrPaletteSize = 16;
inline constexpr int32_t kSceneMgrDrawFlagCount = 3;

class SceneMgr : public MlTask {
public:
    explicit SceneMgr(MlTask* parent);
    // Releases the camera nodes and the root (which tears the tree down). Banks stay loaded.
    ~SceneMgr() override;

    void Pre() override;
    void Main() override;
    // LateMain of the tree, after the child managers ran their Main.
    void MainAfterChildren() override;
    void Draw() override;
    void Post() override;

    // Installs the script interface's named constants in the current Lua state (nothing without
    // one). Needs no scene manager object.
    static void RegisterScriptConstants();

    SceneNode* GetRootNode() const { return m_Root; }
    SceneNode* GetCameraNode() const { return m_CameraNode; }
    SceneNode* GetUICameraNode() const { return m_UICameraNode; }
    // -1 for an index outside 0..2.
    int32_t GetDrawFlag(int32_t index) const;
    // Outside 0..2: ignored.
    void SetDrawFlag(int32_t index, int32_t value);
    // (0, 0, 0, 0) for an index outside 0..15.
    void GetPaletteColor(KaVector* out, int32_t index) const;
    // From 0xRRGGBB, alpha 1; an index outside 0..15 is ignored.
    void SetPaletteColor(int32_t index, uint32_t rgb);

    // A fresh tree with new camera nodes; the kept banks are freed in ascending order and the
    // track marks deleted. Child managers, palette and draw flags stay.
    void ResetScene();

    std::set<int32_t>& GetSceneBanks() { return m_SceneBanks; }

private:
    void BuildTree();
    void ReleaseTree();

    std::set<int32_t> m_SceneBanks;
    SceneNode* m_Root = nullptr;
    SceneNode* m_CameraNode = nullptr;
    SceneNode* m_UICameraNode = nullptr;
    KaVector m_Palette[kSceneMgrPaletteSize] = {};
    int32_t m_DrawFlags[kSceneMgrDrawFlagCount] = {};
    int32_t m_MainRan = 0;
    int32_t m_WasRunning = 0;
};

extern SceneMgr* g_SceneMgr;
