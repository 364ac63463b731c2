// What the lever and combo events and the intro panels ask of the cabinet, the renderer and the
// achievement system, behind one replaceable host. The default forwards to the gun manager, the
// panel manager, the render channels and the achievement system; tests install a recorder.
#pragma once

#include <cstdint>

class UIEventHost {
public:
    virtual ~UIEventHost() = default;
    // A new press of the player's first (lever 1) or second (lever 2) lever contact.
    virtual bool IsLeverPressed(int32_t player, int32_t lever);
    virtual bool IsStartPressed(int32_t player);
    virtual void PlayLedPattern(int32_t pattern);
    virtual bool IsRenderChannelReady(int32_t channel);
    virtual void RaiseAchievementEvent(int32_t event, int32_t argument);
};

// The installed host; the forwarding one when none (or null) was installed.
UIEventHost& UIEvent_Host();
void UIEvent_SetHost(UIEventHost* host);
