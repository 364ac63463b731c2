#include "objects/article_game_calls.h"

#include "framework/base/neighbour_calls.h"

namespace {
constinit NeighbourCalls<ArticleGameCalls> g_ArticleGameCalls;
}  // namespace

void ArticleGlobals_SetGameCalls(ArticleGameCalls* calls) { g_ArticleGameCalls.Set(calls); }

void ArticleGlobals_Reset() { g_ArticleGameCalls->ResetGlobals(); }
void ArticleGlobals_ClearBoostFlag() { g_ArticleGameCalls->ClearBoostFlag(); }
