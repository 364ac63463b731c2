// MethodUpdaterObj: a scene object that calls a callback with itself once per frame until the
// callback answers true, carrying a table of named values in which the callback keeps its state.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/delegate.h"
#include "scene/node/scene_obj.h"

class MethodUpdaterObj;

using MethodUpdaterDelegate = K::UTILITY::Delegate1<MethodUpdaterObj*, bool>;

class MethodUpdaterObj : public SceneObj {
public:
    // Values are wide enough for a pointer; the callers store ints.
    using Value = intptr_t;

    explicit MethodUpdaterObj(const MethodUpdaterDelegate& callback);

    // Runs the callback; true (or no callback at all) takes the object off the scene.
    void Main() override;

    // An existing key keeps its old value.
    void AddValue(const std::string& key, Value value);
    // 0 for a missing key.
    Value GetValue(const std::string& key) const;
    // A missing key is ignored, not inserted.
    void SetValue(const std::string& key, Value value);
    size_t GetValueCount() const { return m_Values.size(); }

private:
    MethodUpdaterDelegate m_Callback;
    std::map<std::string, Value> m_Values;
};

// A new updater on its own node under the scene root; the caller holds the returned reference.
// Null without a scene.
MethodUpdaterObj* MethodUpdaterObj_Create(const MethodUpdaterDelegate& callback);
