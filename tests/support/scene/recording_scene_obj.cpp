/*
 * Turns each scene hook into a log entry, a remembered node and an optional reaction.
 */
#include "support/scene/recording_scene_obj.h"

namespace testsupport {

RecordingSceneObj::~RecordingSceneObj() {
    if (m_Log != nullptr) m_Log->push_back(GetObjectName() + ".destroyed");
}

void RecordingSceneObj::Hook(const char* hook) {
    if (m_Log != nullptr) m_Log->push_back(GetObjectName() + "." + hook);
    m_HookNodes.push_back(GetNode());
    // The node is stored before this, because removal may change what GetNode returns.
    if (m_RemoveOn == hook) RemoveFromScene();
    if (m_Action && m_ActionHook == hook) m_Action();
}

std::vector<std::string> HooksNamed(const SceneHookLog& log, const std::string& hook) {
    std::vector<std::string> out;
    const std::string suffix = "." + hook;
    for (const std::string& entry : log) {
        // The dot in the suffix keeps "Main" from matching "a.PreMain", and the strict size test
        // demands a non-empty name.
        if (entry.size() > suffix.size() &&
            entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(entry);
    }
    return out;
}

}  // namespace testsupport
