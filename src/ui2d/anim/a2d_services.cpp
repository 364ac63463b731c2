/*
 * Answers the 2D animation calls when there is no animation database: loading a set reports false,
 * and the set-up, release and step calls do nothing. The slot operations are passed on to one
 * registered A2dSlotCalls object. Until A2dMgr_SetSlotCalls installs it, slot commands are dropped
 * and the two queries answer false and 0.
 */
#include "ui2d/anim/a2d_services.h"

namespace a2d {
void InitDatabase() {}
void ReleaseSet(uint32_t) {}
void FreeDatabase() {}
bool LoadSet(uint32_t) { return false; }
bool IsSetLoading(uint32_t) { return false; }
}  // namespace a2d

MlTask* TaskA2dManager_Create(MlTask*) { return nullptr; }
namespace {
A2dSlotCalls* g_A2dSlotCalls = nullptr;
}  // namespace

void A2dMgr_SetSlotCalls(A2dSlotCalls* calls) {
    // Only the pointer is kept and nothing here deletes it, so the object must outlive its
    // registration; passing null returns to the empty answers.
    g_A2dSlotCalls = calls;
}

void A2dMgr_CreateSlot(int32_t slot, int32_t flags, int32_t variant, const char* name) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->CreateSlot(slot, flags, variant, name);
}

void A2dMgr_ReleaseSlot(int32_t slot) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->ReleaseSlot(slot);
}

void A2dMgr_SetHidden(int32_t slot, int32_t hidden) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->SetHidden(slot, hidden);
}

void A2dMgr_PlayFrames(int32_t slot, float start, float end) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->PlayFrames(slot, start, end);
}

void A2dMgr_PlayTo(int32_t slot, float frame) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->PlayTo(slot, frame);
}

void A2dMgr_SetLoop(int32_t slot, int32_t on) {
    if (g_A2dSlotCalls != nullptr) g_A2dSlotCalls->SetLoop(slot, on);
}

bool A2dMgr_IsSlotUsed(int32_t slot) {
    return g_A2dSlotCalls != nullptr && g_A2dSlotCalls->IsSlotUsed(slot);
}

float A2dMgr_GetEndFrame(int32_t slot) {
    return g_A2dSlotCalls != nullptr ? g_A2dSlotCalls->GetEndFrame(slot) : 0.0f;
}

void A2dMgr_InitSlots() {}
void A2dMgr_Step() {}
