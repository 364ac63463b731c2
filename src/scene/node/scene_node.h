// SceneNode: a node of the scene's transform hierarchy. It holds a local transform (a matrix, or
// a position and a rotation, converted lazily), a world matrix computed from its parent's, at
// most one attached SceneObj and its children in insertion order. The scene manager walks the
// tree once per frame (Pre, Main, LateMain, Draw, Post). Removal is deferred: a node is marked
// dead and its parent's next Main pass unlinks and releases it. Each node keeps which of the Pre
// and Post hooks may run anywhere in its subtree, so that those walks pass by the subtrees that
// have none (most of a stage's nodes) without touching them; and whether LateMain has anything
// to do there (a hook, or a world matrix to form again since the Main walk passed), so that
// LateMain passes by the subtrees that have nothing.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "app/delegate.h"
#include "app/grabable.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

// Local rotation in 16-bit angle units: x pitch, y yaw, z roll.
struct SceneNodeRotation {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

class alignas(64) SceneNode : public Grabable {
public:
    // The local matrix is taken as given; position and rotation are derived from it when read.
    SceneNode(SceneNode* parent, const KaMatrix& local);
    // The local matrix is built from position and rotation when first needed.
    SceneNode(SceneNode* parent, const KaVector& position, const SceneNodeRotation& rotation);
    // Releases every child, detaches the object, then emits the destroy signal.
    ~SceneNode() override;

    // Pre and Post enter a child only when a hook of that phase may run in its subtree; LateMain
    // only when a hook may run there or a world matrix there may need forming again.
    virtual void Pre();
    virtual void Main();
    virtual void LateMain();
    virtual void Draw();
    virtual void Post();
    // The matrix that this node's local matrix is placed in: the parent's world matrix as stored,
    // identity for a root.
    virtual void GetParentWorldMatrix(KaMatrix* out) const;
    virtual void UpdateWorldMatrix();

    // Takes a reference on the child and appends it. The child is not taken from a previous
    // parent: RemoveChild it there first.
    void AddChild(SceneNode* child);
    // Marks the first link holding the child removed and clears the child's parent; the link is
    // dropped by this node's next Main. Nothing for a node that is not a child.
    void RemoveChild(SceneNode* child);
    void SetParent(SceneNode* parent) { m_Parent = parent; }
    SceneNode* GetParent() const { return m_Parent; }

    void Attach(SceneObj* object);
    void Detach();
    SceneObj* GetObject() const { return m_Object; }
    // From a base hook of the attached object: the walks stop calling that hook. Nothing for an
    // object that is not the attached one.
    void NoteEmptyHook(const SceneObj* object, SceneObjHook hook) {
        if (object == m_Object) m_EmptyHooks |= hook;
    }
    // The walks call that hook of the attached object again, from the next walk of its phase on.
    void NoteHookInUse(const SceneObj* object, SceneObjHook hook);

    // Depth-first pre-order over the whole subtree, removed and dead branches included.
    SceneNode* FindByObjectName(const char* name);
    int32_t CountSubtree() const;
    int32_t GetChildCount() const { return m_ChildCount; }

    bool IsEnabled() const { return m_Enabled != 0; }
    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }
    bool IsDead() const { return m_Dead != 0; }
    void SetDead() { m_Dead = 1; }
    bool IsWorldDirty() const { return m_WorldDirty != 0; }
    void SetWorldDirty() {
        m_WorldDirty = 1;
        NoteLateWork();
    }
    // This node's world matrix may need forming again for a reason that the node's own flags do
    // not show (what a subclass forms it from changed): the next LateMain walk enters it.
    void NoteLateWork() {
        if ((m_SubtreeHooks & (kLateWork | kWalking)) == 0) WidenSubtreeHooks(kLateWork);
    }
    // The same for every child: what their world matrices are formed from changed here.
    void NoteChildrenLateWork();

    void SetLocalMatrix(const KaMatrix& matrix);
    void SetPosition(const KaVector& position);
    void SetRotation(const SceneNodeRotation& rotation);
    const KaVector& GetPosition();
    const SceneNodeRotation& GetRotation();
    const KaMatrix& GetLocalMatrix();
    void RebuildLocalMatrix();
    // As last computed; no refresh.
    const KaMatrix& GetWorldMatrix() const { return m_World; }

    K::UTILITY::Signal0& GetDestroySignal() { return m_DestroySignal; }
    K::UTILITY::Signal0& GetTransformChangedSignal() { return m_TransformChanged; }

    // Calls f(child) for every child whose link is not removed, in link order. Links f appends
    // are visited too.
    template <typename F>
    void ForEachLinkedChild(F&& f) const {
        for (size_t i = 0; i < m_Links.size(); ++i) {
            if (!m_Links[i].removed) f(m_Links[i].child);
        }
    }

protected:
    // Whether the world matrix update may do work on a clean node: the LateMain walk then enters
    // the node every time.
    virtual bool UpdatesWhenClean() const { return false; }

private:
    struct Link {
        SceneNode* child;
        uint8_t removed;
        // At least the child's m_SubtreeHooks while the link is live: the walk reads it here, in
        // the array it scans anyway, to pass the child by.
        uint16_t subtreeHooks;
    };

    // The hooks whose presence in a subtree is kept. For LateMain the bit also stands for a
    // world matrix that may need forming again.
    static constexpr uint16_t kLateWork = kSceneObjHookLateMain;
    static constexpr uint16_t kSummarisedHooks = kSceneObjHookPre | kSceneObjHookPost | kLateWork;
    // In m_SubtreeHooks (no hook's bit): a Main or LateMain walk is inside this node, and forms
    // its LateMain summary again from its own state and its links as it leaves.
    static constexpr uint16_t kWalking = 1u << 15;

    // The summarised hooks the walks call on this node's own object.
    uint16_t OwnHooks() const {
        return m_Object != nullptr ? static_cast<uint16_t>(kSummarisedHooks & ~m_EmptyHooks) : 0;
    }
    // Adds hooks to this node's subtree summary and to its ancestors' (and their links), up to
    // the first that holds them already; the LateMain bit up to a node a walk is inside.
    void WidenSubtreeHooks(uint16_t hooks);
    // As a Main or LateMain walk leaves the node: the LateMain bit from what is left to do here
    // and below.
    void FormLateSummary();
    // The child's LateMain bit into its link, as a walk leaves the child.
    static void TakeLateBit(Link& link) {
        link.subtreeHooks = static_cast<uint16_t>((link.subtreeHooks & ~kLateWork) | (link.child->m_SubtreeHooks & kLateWork));
    }
    // The parent's live link to this node, or null.
    Link* LinkInParent();
    // Whether the walk of these hooks enters link i's child (false past the end).
    bool WalksLink(size_t i, uint16_t hooks) const;
    // Pre or Post: the object's hook, then every child whose subtree may run that hook. The
    // summary of the phase is formed again on the way: the walk sees every hook that is left.
    void WalkSummarised(SceneObjHook hook, void (SceneObj::*call)(), void (SceneNode::*walk)());

    // The child of link i when the link is not removed and the child is not dead, else null.
    SceneNode* LiveChild(size_t i) const {
        const Link& link = m_Links[i];
        return !link.removed && !link.child->IsDead() ? link.child : nullptr;
    }
    // Asks, while link i's child runs, for what the walk reads a few links on, one level of
    // pointers a step: so that over many siblings the misses overlap instead of coming one after
    // another. `hooks` are the walk's hook bits; objects that leave them all empty are not fetched.
    void PrefetchAfter(size_t i, uint16_t hooks) const;
    // Whether the walk calls one of these hooks of the attached object.
    bool CallsAnyOf(uint16_t hooks) const;
    // The node's object's first lines, when the walk will call one of its hooks.
    void PrefetchObject(uint16_t hooks) const;
    // What those hooks read beyond the object's first lines (the object's line is there by then).
    void PrefetchHookState(uint16_t hooks) const;
    // The attached object's hook, unless the object left it empty.
    void CallHook(SceneObjHook hook, void (SceneObj::*call)()) {
        if (m_Object != nullptr && (m_EmptyHooks & hook) == 0) (m_Object->*call)();
    }
    void MarkLinkedChildrenDirty();
    // Position and rotation hold the transform; the matrix is rebuilt from them when next needed.
    void MarkLocalPartsCurrent();

    // Read for every node in every phase walk: kept together in the node's first cache line (the
    // node is aligned to one), and the links in one array, so a walk over many nodes touches few
    // cache lines. The walks index the array and
    // re-read its size, since a hook may append to it.
    int32_t m_Enabled = 1;
    int32_t m_Dead = 0;
    int32_t m_WorldDirty = 1;
    int32_t m_LocalRebuild = 0;
    uint16_t m_EmptyHooks = 0;  // SceneObjHook bits of the attached object
    // kSummarisedHooks bits that may run on this node or below: never missing one that does;
    // one that no longer does is dropped by the next walk of its phase (LateMain's by the Main
    // and LateMain walks). Outside a walk a node that holds a bit has it in its link too.
    uint16_t m_SubtreeHooks = 0;
    SceneObj* m_Object = nullptr;
    std::vector<Link> m_Links;
    // What a world matrix update reads and writes, on the three lines after the first: the
    // matrices each on a line of their own, then the parent, the link hint the Main walk sets
    // and the signal the update emits.
    KaMatrix m_World;
    KaMatrix m_Local;
    SceneNode* m_Parent = nullptr;
    // Where this node's link was in its parent's array when last set (checked before use).
    uint32_t m_LinkIndexHint = 0;
    int32_t m_ChildCount = 0;
    K::UTILITY::Signal0 m_TransformChanged;
    int32_t m_PositionStale = 0;
    int32_t m_RotationStale = 0;
    KaVector m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    SceneNodeRotation m_Rotation;
    K::UTILITY::Signal0 m_DestroySignal;
};
