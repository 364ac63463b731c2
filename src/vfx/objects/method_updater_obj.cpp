/*
 * Drives a callback from the scene's update: Main hands it the object, and the callback reads and
 * writes the named values between calls until it asks to stop.
 */
#include "vfx/objects/method_updater_obj.h"

#include "scene/node/scene_node.h"
#include "vfx/objects/scene_effect_helpers.h"

MethodUpdaterObj::MethodUpdaterObj(const MethodUpdaterDelegate& callback) : SceneObj(""), m_Callback(callback) {}

void MethodUpdaterObj::Main() {
    // The empty test must stay on the left, so that an empty delegate is not called.
    if (m_Callback.IsEmpty() || m_Callback(this)) RemoveFromScene();
}

void MethodUpdaterObj::AddValue(const std::string& key, Value value) {
    // AddValue sets a starting value, and later changes go through SetValue.
    m_Values.emplace(key, value);
}

MethodUpdaterObj::Value MethodUpdaterObj::GetValue(const std::string& key) const {
    const auto found = m_Values.find(key);
    // A result of 0 can mean a missing key or a stored 0.
    return found != m_Values.end() ? found->second : 0;
}

void MethodUpdaterObj::SetValue(const std::string& key, Value value) {
    const auto found = m_Values.find(key);
    if (found != m_Values.end()) found->second = value;
}

MethodUpdaterObj* MethodUpdaterObj_Create(const MethodUpdaterDelegate& callback) {
    SceneNode* node = SceneEffect_NewRootNode();
    if (node == nullptr) return nullptr;
    auto* updater = new MethodUpdaterObj(callback);
    node->Attach(updater);
    node->Release();
    return updater;
}
