// SceneObj: the root of everything that lives in the scene. An object is inert by itself: the
// node it is attached to calls its per-phase hooks while the scene tree is walked. Reference
// counted; the node it is attached to holds one reference.
#pragma once

#include <string>

#include "app/delegate.h"
#include "app/grabable.h"

class SceneNode;

class SceneObj : public Grabable {
public:
    explicit SceneObj(const char* name);
    // Emits the on-destroy signal first, while the name is still held.
    ~SceneObj() override;

    virtual void Pre() {}
    virtual void PreMain() {}
    virtual void Main() {}
    // After every child of the node ran its Main.
    virtual void PostMain() {}
    // In the second Main pass, after the node's world matrix was refreshed.
    virtual void LateMain() {}
    virtual void PreDraw() {}
    virtual void Draw() {}
    // After the node's children were drawn.
    virtual void PostDraw() {}
    virtual void Post() {}
    // Called by SceneNode::Attach with the node and by SceneNode::Detach with null.
    virtual void SetNode(SceneNode* node) { m_Node = node; }
    virtual SceneNode* GetNode() const { return m_Node; }

    // Marks the node dead; its parent's next Main pass unlinks and releases it. Nothing without a
    // node.
    void RemoveFromScene();

    const std::string& GetObjectName() const { return m_Name; }
    K::UTILITY::Signal0& GetOnDestroySignal() { return m_OnDestroy; }

private:
    K::UTILITY::Signal0 m_OnDestroy;
    SceneNode* m_Node = nullptr;
    std::string m_Name;
};
