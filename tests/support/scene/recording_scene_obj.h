// A scene object that appends every hook it receives, with its name, to a shared log and keeps
// the node it was attached to at each hook; it can be told to leave the scene, or run an action,
// from one of its hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/node/scene_obj.h"

namespace testsupport {

using SceneHookLog = std::vector<std::string>;

class RecordingSceneObj : public SceneObj {
public:
    RecordingSceneObj(const char* name, SceneHookLog* log) : SceneObj(name), m_Log(log) {}
    ~RecordingSceneObj() override;

    void Pre() override { Hook("Pre"); }
    void PreMain() override { Hook("PreMain"); }
    void Main() override { Hook("Main"); }
    void PostMain() override { Hook("PostMain"); }
    void LateMain() override { Hook("LateMain"); }
    void PreDraw() override { Hook("PreDraw"); }
    void Draw() override { Hook("Draw"); }
    void PostDraw() override { Hook("PostDraw"); }
    void Post() override { Hook("Post"); }

    // RemoveFromScene is called right after the named hook is logged.
    void RemoveOnHook(const std::string& hook) { m_RemoveOn = hook; }
    // Runs after the named hook is logged (e.g. to move another node).
    void OnHook(const std::string& hook, std::function<void()> action) {
        m_ActionHook = hook;
        m_Action = std::move(action);
    }

    // The object's node at each logged hook, in order.
    const std::vector<SceneNode*>& HookNodes() const { return m_HookNodes; }

private:
    void Hook(const char* hook);

    std::vector<SceneNode*> m_HookNodes;
    SceneHookLog* m_Log;
    std::string m_RemoveOn;
    std::string m_ActionHook;
    std::function<void()> m_Action;
};

// Logs "<name>.<hook>" entries matching one hook, in order.
std::vector<std::string> HooksNamed(const SceneHookLog& log, const std::string& hook);

}  // namespace testsupport
