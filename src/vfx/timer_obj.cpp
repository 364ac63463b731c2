/*
 * Counts a delay down by one step per Main call, then fires a delegate and leaves the scene.
 * CreateTimerObj gives each timer a node of its own under the scene root.
 */
#include "vfx/timer_obj.h"

#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

TimerObj::TimerObj(const K::UTILITY::Delegate0<void>& delegate, float delay, float rate,
                   const Speeder* speeder)
    : SceneObj(""), m_Delegate(delegate), m_Remaining(delay), m_Rate(rate), m_Speeder(speeder) {}

void TimerObj::Main() {
    // Without a speeder the plain rate is taken off: delay 3 and rate 1 fire on the third call.
    m_Remaining -= m_Speeder != nullptr ? m_Speeder->Scale(m_Rate) : m_Rate;
    if (m_Remaining > 0.0f) return;
    if (!m_Delegate.IsEmpty()) m_Delegate();
    RemoveFromScene();
}

TimerObj** CreateTimerObj(TimerObj** out, const K::UTILITY::Delegate0<void>& delegate, float delay,
                          float rate, const Speeder* speeder) {
    if (out == nullptr) return out;
    *out = nullptr;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) {
        VoPrintWarning("CreateTimerObj: no scene; the timer is not made");
        return out;
    }
    auto* timer = new TimerObj(delegate, delay, rate, speeder);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    node->Attach(timer);
    // This reference is the caller's. The releases below give up the creation references, leaving
    // the attached node and timer to the scene.
    timer->Grab();
    *out = timer;
    timer->Release();
    node->Release();
    return out;
}
