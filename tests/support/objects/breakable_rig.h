// A scene for the breakable-prop tests: the article rig (scene manager with the breakable
// manager, shape library, physics world, game camera at (0, 0, 20) looking down -z, the player
// seam, sounds, special items, the effect log) plus the props' model banks with their break
// motions and the effects the props play, a Lua difficulty table per prop type and the game
// manager's stage and scene. The boulder (133, 134), glass (45) and wood (132) banks hold
// their models and motions; the wood's intact model has kWoodModelNodes nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/node/scene_node.h"
#include "scene/mgr/scene_mgr_services.h"

#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "support/objects/article_rig.h"

namespace testsupport {

// Frames of every break motion in the banks.
inline constexpr float kBreakableMotionFrames = 30.0f;
// Nodes of the wooden structure's intact model (node k >= 3 sits at x = k, node 2 at x = -2).
inline constexpr int32_t kWoodModelNodes = 10;

class BreakableRig : public ArticleRig {
public:
    // Without `propBanks` the props' banks stay unloaded.
    explicit BreakableRig(bool propBanks = true);
    ~BreakableRig();

    // The only prop under the id (null unless exactly one).
    BreakableObj* Only(int32_t id) const;
    const BreakableObjMgr::PropList& List(int32_t id) const;
    // "<type>_Difficulty_Tbl = { Hp = {{...5 levels, one player}, {...two players}}, Score = s }".
    void DifficultyTable(const char* type, float oneBase, float twoBase, int32_t score);
    // A player shot along -z through (x, y) from z = 20 (ray cast in the world).
    bool ShootProp(float x, float y, int32_t player, float damage, E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER) {
        return Shoot(x, y, player, damage, kind);
    }
    // A shot handed straight to a prop's collision at a point with normal +z, direction -z.
    static void ShotAt(BreakableObjSimpleBase* prop, const D3DXVECTOR3& point, int32_t player, float damage,
                       E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER);
    // The alpha of each frame of a break motion (kBreakableMotionFrames long) until its removal:
    // full for two thirds, then falling, never rising, nearly gone at the end.
    static void ExpectFadeOverLastThird(const std::vector<float>& alpha);
    int32_t CountCommand(int32_t player, int32_t command) const;
    // Sounds whose id lies in [first, first + count).
    int32_t CountSoundsIn(int32_t first, int32_t count) const;
    // Bank 125 of bullet-mark models.
    void LoadMarkBank();
    // Achievement events raised since the rig began (event, argument).
    const std::vector<std::pair<int32_t, int32_t>>& Achievements() const;

    // Every live object of the type in the scene, depth first.
    template <typename T>
    static std::vector<T*> SceneObjects() {
        std::vector<T*> found;
        Collect(SceneMgr_GetRootNode(), [&found](SceneObj* object) {
            if (auto* t = dynamic_cast<T*>(object)) found.push_back(t);
        });
        return found;
    }

private:
    void LoadPropBanks();
    template <typename F>
    static void Collect(::SceneNode* node, F&& f) {
        if (node == nullptr || node->IsDead()) return;
        if (node->GetObject() != nullptr) f(node->GetObject());
        node->ForEachLinkedChild([&f](::SceneNode* child) { Collect(child, f); });
    }
};

}  // namespace testsupport
