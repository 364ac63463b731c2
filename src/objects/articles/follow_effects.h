// Effects that ride with another node: the sparks and hit flashes that stay on a moving crate or
// meteor, and the electric arc drawn from an enemy's body part to a crate.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

class ArticleCrate;
class SceneNode;

// Each frame, after the effect's own update, its node moves to the followed node's position plus
// the offset; a followed node hanging under the camera node gives its world position, any other
// its local one. When the followed node dies, so does the effect's.
class NodeFollowingEffect : public PlixEffect {
public:
    NodeFollowingEffect(int32_t tag, const PlixEffectData* data) : PlixEffect(tag, data) {}
    ~NodeFollowingEffect() override;
    void Main() override;
    // Holds a reference on the node.
    void SetFollow(SceneNode* followed, const KaVector& offset);
    SceneNode* GetFollowed() const { return m_Followed; }
    const KaVector& GetOffset() const { return m_Offset; }

private:
    SceneNode* m_Followed = nullptr;
    KaVector m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
};

class FollowEffectForCrate : public NodeFollowingEffect {
public:
    using NodeFollowingEffect::NodeFollowingEffect;
};

class FollowEffectNoRot : public NodeFollowingEffect {
public:
    using NodeFollowingEffect::NodeFollowingEffect;
};

// The arc from body part 65545 of the enemy with script id 1751 to a crate, stretched over the
// distance. The enemy is looked up each frame, so an enemy that is gone leaves the arc in place.
class CrateElecEffect : public PlixEffect {
public:
    static constexpr int32_t kEnemyScriptId = 1751;
    static constexpr int32_t kEnemyBodyPart = 65545;

    CrateElecEffect(int32_t tag, const PlixEffectData* data, ArticleCrate* crate);
    ~CrateElecEffect() override;
    void Main() override;
    // The crate is going: the arc stops at its next update and forgets the crate.
    void Detach();
    bool IsDetached() const { return m_Detached; }
    ArticleCrate* GetCrate() const { return m_Crate; }

private:
    ArticleCrate* m_Crate;  // not counted: the crate and the arc clear each other's link
    bool m_Detached = false;
};

// Places a following effect of the common bank's item on a new node under the scene root: draw
// layer 11, scale 1, started, removed when finished, on the real-time clock. Null without the
// scene root or the item's data.
NodeFollowingEffect* SpawnFollowEffectForCrate(int32_t item, const KaMatrix& at, SceneNode* followed,
                                               const KaVector& offset);
NodeFollowingEffect* SpawnFollowEffectNoRot(int32_t item, const KaMatrix& at, SceneNode* followed,
                                            const KaVector& offset);
