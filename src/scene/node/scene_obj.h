// SceneObj: the root of everything that lives in the scene. An object is inert by itself: the
// node it is attached to calls its per-phase hooks while the scene tree is walked. Reference
// counted; the node it is attached to holds one reference.
#pragma once

#include <cstdint>
#include <string>

#include "app/delegate.h"
#include "app/grabable.h"

class SceneNode;

// One bit per per-phase hook, for SceneNode's record of the hooks its object left empty.
enum SceneObjHook : uint16_t {
    kSceneObjHookPre = 1u << 0,
    kSceneObjHookPreMain = 1u << 1,
    kSceneObjHookMain = 1u << 2,
    kSceneObjHookPostMain = 1u << 3,
    kSceneObjHookLateMain = 1u << 4,
    kSceneObjHookPreDraw = 1u << 5,
    kSceneObjHookDraw = 1u << 6,
    kSceneObjHookPostDraw = 1u << 7,
    kSceneObjHookPost = 1u << 8,
};

class SceneObj : public Grabable {
public:
    explicit SceneObj(const char* name);
    // Emits the on-destroy signal first, while the name is still held.
    ~SceneObj() override;

    // Called by SceneNode::Attach with the node and by SceneNode::Detach with null.
    virtual void SetNode(SceneNode* node) { m_Node = node; }
    virtual SceneNode* GetNode() const { return m_Node; }

    // Marks the node dead; its parent's next Main pass unlinks and releases it. Nothing without a
    // node.
    void RemoveFromScene();

    const std::string& GetObjectName() const { return m_Name; }
    K::UTILITY::Signal0& GetOnDestroySignal() { return m_OnDestroy; }

protected:
    // An override that has nothing to do for a while may say so (the node stops calling the hook)
    // and ask for it again when there is; the base hooks note themselves empty.
    void NoteEmptyHook(SceneObjHook hook);
    void NoteHookInUse(SceneObjHook hook);

private:
    friend class SceneNode;

    // The per-phase hooks. The base ones do nothing and tell the node so, which then stops
    // calling them (and touching the object for them): every frame walks every node several
    // times. They are private so that an override cannot call them as if they were its base
    // class's work.
    virtual void Pre() { NoteEmptyHook(kSceneObjHookPre); }
    virtual void PreMain() { NoteEmptyHook(kSceneObjHookPreMain); }
    virtual void Main() { NoteEmptyHook(kSceneObjHookMain); }
    // After every child of the node ran its Main.
    virtual void PostMain() { NoteEmptyHook(kSceneObjHookPostMain); }
    // In the second Main pass, after the node's world matrix was refreshed.
    virtual void LateMain() { NoteEmptyHook(kSceneObjHookLateMain); }
    virtual void PreDraw() { NoteEmptyHook(kSceneObjHookPreDraw); }
    virtual void Draw() { NoteEmptyHook(kSceneObjHookDraw); }
    // After the node's children were drawn.
    virtual void PostDraw() { NoteEmptyHook(kSceneObjHookPostDraw); }
    virtual void Post() { NoteEmptyHook(kSceneObjHookPost); }
    // Asked by the node's walk a few siblings before it calls this object's hooks of the given
    // bits: prefetches the memory those hooks read first beyond the object's own first lines.
    virtual void PrefetchHookState(uint16_t /*hooks*/) const {}

    K::UTILITY::Signal0 m_OnDestroy;
    SceneNode* m_Node = nullptr;
    std::string m_Name;
};
