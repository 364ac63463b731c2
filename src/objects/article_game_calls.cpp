/*
 * Forwards the article resets to one replaceable ArticleGameCalls object. All the free functions
 * go through the same holder, so an installed replacement receives every later reset.
 */
#include "objects/article_game_calls.h"

#include "framework/base/neighbour_calls.h"
#include "objects/articles/article_play_values.h"
#include "objects/articles/camera_collision.h"

namespace {
// Constant initialization makes the holder ready before any dynamic initializer can run.
constinit NeighbourCalls<ArticleGameCalls> g_ArticleGameCalls;
}  // namespace

void ArticleGameCalls::ResetGlobals() {
    ArticlePlayValues_Reset();
    // The scene owns the collision object; a new play only forgets it.
    CameraCollision_DropPointer();
}

void ArticleGlobals_SetGameCalls(ArticleGameCalls* calls) { g_ArticleGameCalls.Set(calls); }
ArticleGameCalls* ArticleGlobals_GetGameCalls() { return g_ArticleGameCalls.Get(); }

void ArticleGlobals_Reset() { g_ArticleGameCalls->ResetGlobals(); }
void ArticleGlobals_ClearBoostFlag() { g_ArticleGameCalls->ClearBoostFlag(); }
