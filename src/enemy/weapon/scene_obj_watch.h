// SceneObjWatch: a weak pointer to a scene object (or to another face of the same object) that
// turns null when the object is destroyed, through its destroy signal. Not copyable: the signal
// holds the watch's address.
#pragma once

#include "scene/node/scene_obj.h"

template <typename T>
class SceneObjWatch {
public:
    // `object` is the scene-object face of `pointer`'s object (null for none).
    SceneObjWatch(T* pointer, SceneObj* object) : m_Pointer(object != nullptr ? pointer : nullptr), m_Object(object) {
        if (m_Object != nullptr) m_Object->GetOnDestroySignal().Connect(Listener());
    }
    ~SceneObjWatch() {
        if (m_Object != nullptr) m_Object->GetOnDestroySignal().Disconnect(Listener());
    }
    SceneObjWatch(const SceneObjWatch&) = delete;
    SceneObjWatch& operator=(const SceneObjWatch&) = delete;

    T* Get() const { return m_Pointer; }

private:
    K::UTILITY::Delegate0<void> Listener() { return K::UTILITY::Delegate0<void>(this, &SceneObjWatch::OnDestroyed); }
    void OnDestroyed() {
        m_Pointer = nullptr;
        m_Object = nullptr;
    }

    T* m_Pointer;
    SceneObj* m_Object;
};
