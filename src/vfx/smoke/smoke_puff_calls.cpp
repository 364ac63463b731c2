/*
 * Keeps one replaceable receiver for smoke puff requests and forwards each request to it, dropping
 * those made while none is set.
 */
#include "vfx/smoke/smoke_puff_calls.h"

namespace {
SmokePuffCalls* g_PuffCalls = nullptr;
}  // namespace

void SmokeMgr_SetPuffCalls(SmokePuffCalls* calls) { g_PuffCalls = calls; }
SmokePuffCalls* SmokeMgr_GetPuffCalls() { return g_PuffCalls; }

void SmokeMgr_AddSmokePuff(const SmokePuffRequest& request) {
    if (g_PuffCalls != nullptr) g_PuffCalls->AddSmokePuff(request);
}
