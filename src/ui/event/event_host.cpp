/*
 * Passes the events' input, LED, render and achievement requests on to the cabinet and game
 * services. UIEvent_Host picks the installed host or falls back to the static forwarding one, so
 * callers always get a usable reference.
 */
#include "ui/event/event_host.h"

#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "game/achievement/achievement_system.h"
#include "render/render_channel_services.h"

namespace {
UIEventHost g_ForwardingEventHost;
UIEventHost* g_InstalledEventHost = nullptr;
}  // namespace

// Any lever number other than 1 reads the second lever.
bool UIEventHost::IsLeverPressed(int32_t player, int32_t lever) {
    const auto gun = static_cast<uint8_t>(player);
    return (lever == 1 ? GunMgr_IsLever1Pressed(gun, 0) : GunMgr_IsLever2Pressed(gun, 0)) != 0;
}

bool UIEventHost::IsStartPressed(int32_t player) {
    return GunMgr_IsStartPressed(static_cast<uint8_t>(player), 0) != 0;
}

void UIEventHost::PlayLedPattern(int32_t pattern) {
    PanelMgr_PlayLedPattern(pattern);
}

bool UIEventHost::IsRenderChannelReady(int32_t channel) {
    return RenderChannel_IsReady(channel);
}

// The leading :: selects the free function; without it the method would call itself endlessly.
void UIEventHost::RaiseAchievementEvent(int32_t event, int32_t argument) {
    ::RaiseAchievementEvent(event, argument);
}

UIEventHost& UIEvent_Host() {
    return g_InstalledEventHost != nullptr ? *g_InstalledEventHost : g_ForwardingEventHost;
}

// Only the pointer is kept, so the host must outlive its installation.
void UIEvent_SetHost(UIEventHost* host) {
    g_InstalledEventHost = host;
}
