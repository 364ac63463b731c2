/*
 * Holds the parts of a scene object that need the full node type: each request goes to the
 * attached node and is dropped while there is none.
 */
#include "scene/node/scene_obj.h"

#include "scene/node/scene_node.h"

SceneObj::SceneObj(const char* name) : m_Name(name != nullptr ? name : "") {}

SceneObj::~SceneObj() {
    m_OnDestroy.Emit();
    m_Name.clear();
    m_Name.shrink_to_fit();
}

void SceneObj::RemoveFromScene() {
    if (m_Node != nullptr) m_Node->SetDead();
}

void SceneObj::NoteEmptyHook(SceneObjHook hook) {
    if (m_Node != nullptr) m_Node->NoteEmptyHook(this, hook);
}

void SceneObj::NoteHookInUse(SceneObjHook hook) {
    if (m_Node != nullptr) m_Node->NoteHookInUse(this, hook);
}
