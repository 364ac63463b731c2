/*
 * Forwards the game manager's background requests to whichever target is registered, so callers
 * need not know the background manager.
 */
#include "render/background_game_calls.h"

#include "framework/base/neighbour_calls.h"

const char* g_BackgroundMoviePath = nullptr;

namespace {
// constinit has it initialised before any dynamic initialiser runs, so a target set during
// start-up is not overwritten by a later construction.
constinit NeighbourCalls<BackgroundGameCalls> g_BackgroundGameCalls;
}  // namespace

void BackgroundGame_SetCalls(BackgroundGameCalls* calls) { g_BackgroundGameCalls.Set(calls); }
BackgroundGameCalls* BackgroundGame_GetCalls() { return g_BackgroundGameCalls.Get(); }

void BackgroundMgr_AddObj(int32_t id, int32_t bank, int32_t model, const KaVector& position, const KaVector& rotation) {
    g_BackgroundGameCalls->AddObj(id, bank, model, position, rotation);
}
int32_t BackgroundMgr_CallProc(int32_t id, int32_t procedure) { return g_BackgroundGameCalls->CallProc(id, procedure); }
void BackgroundMgr_SetEnableDraw(int32_t id, int32_t flag) { g_BackgroundGameCalls->SetEnableDraw(id, flag); }
void BackgroundMgr_Remove(int32_t id) { g_BackgroundGameCalls->Remove(id); }
